/*
 * Puts TLS in front of a plain local server. For each TLS connection it opens a plain socket to
 * the backend and copies bytes both ways. The plain socket is a child of the client socket, so the
 * two go together when the client is deleted after disconnecting.
 */
#include "tls_relay.h"

#include <QFile>
#include <QHostAddress>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpSocket>

#include "script_server.h"

namespace testing_support {

namespace {

QByteArray FileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

TlsRelay::TlsRelay(quint16 backendPort, const CertificateFiles& certificate, QObject* parent)
    : QObject(parent), backend_(backendPort) {
  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  // FileBytes gives an empty array for a file it cannot open.
  tls.setLocalCertificate(QSslCertificate(FileBytes(certificate.cert)));
  tls.setPrivateKey(QSslKey(FileBytes(certificate.key), QSsl::Rsa));
  tls.setPeerVerifyMode(QSslSocket::VerifyNone);
  server_.setSslConfiguration(tls);
  connect(&server_, &QTcpServer::pendingConnectionAvailable, this, [this] { Relay(); });
  server_.listen(QHostAddress::LocalHost);
}

QString TlsRelay::Url() const { return QStringLiteral("https://127.0.0.1:%1").arg(Port()); }

void TlsRelay::Relay() {
  while (QTcpSocket* accepted = server_.nextPendingConnection()) {
    QPointer<QTcpSocket> client = accepted;
    // Parented to client, so the deleteLater on the client's disconnect also deletes it.
    auto* plain = new QTcpSocket(client);
    // What the client sends before the plain server answers the connection
    // waits in the socket's buffer.
    connect(client, &QTcpSocket::readyRead, plain, [client, plain] { plain->write(client->readAll()); });
    connect(plain, &QTcpSocket::readyRead, client, [client, plain] { client->write(plain->readAll()); });
    // Whatever the backend sent last is passed on before the TLS side is closed.
    connect(plain, &QTcpSocket::disconnected, client, [client, plain] {
      client->write(plain->readAll());
      client->disconnectFromHost();
    });
    connect(client, &QTcpSocket::disconnected, client, [client] { client->deleteLater(); });
    plain->connectToHost(QHostAddress::LocalHost, backend_);
    // Bytes that arrived before these connections were made would wait for another readyRead, so
    // they are sent now.
    if (client->bytesAvailable() > 0) plain->write(client->readAll());
  }
}

void TrustTestCertificate() {
  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  // fromPath may give several certificates; all of them are added alongside the existing ones.
  tls.addCaCertificates(QSslCertificate::fromPath(TestCertificate().cert));
  QSslConfiguration::setDefaultConfiguration(tls);
}

}  // namespace testing_support
