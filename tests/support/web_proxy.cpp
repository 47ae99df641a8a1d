#include "web_proxy.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpSocket>
#include <QUrl>

namespace testing_support {

namespace {

constexpr qsizetype kMaxRequestHead = 64 * 1024;

void Refuse(QTcpSocket* client, const QByteArray& status) {
  client->write("HTTP/1.1 " + status + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  client->disconnectFromHost();
}

}  // namespace

WebProxy::WebProxy(QObject* parent) : QObject(parent) {
  connect(&server_, &QTcpServer::newConnection, this, [this] {
    while (QTcpSocket* client = server_.nextPendingConnection()) {
      connect(client, &QTcpSocket::readyRead, this, [this, client] { Read(client); });
      connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
    }
  });
  server_.listen(QHostAddress::LocalHost);
}

void WebProxy::Read(QTcpSocket* client) {
  // A partial head is kept on the socket itself between readyRead calls.
  const QByteArray head = client->property("gcHead").toByteArray() + client->readAll();
  const qsizetype end = head.indexOf("\r\n\r\n");
  if (end < 0) {
    // A head still without its blank line after 64 KiB ends the connection.
    if (head.size() > kMaxRequestHead) {
      client->abort();
    } else {
      client->setProperty("gcHead", head);
    }
    return;
  }
  // The rest of the connection is the forwarder's.
  disconnect(client, &QTcpSocket::readyRead, this, nullptr);
  const QList<QByteArray> first = head.left(head.indexOf("\r\n")).split(' ');
  const QByteArray method = first.value(0), target = first.value(1);
  requests_ << QString::fromLatin1(method + ' ' + target);
  // The request is recorded even when its first line does not have three words.
  if (first.size() != 3) return Refuse(client, "400 Bad Request");

  if (method == "CONNECT") {
    // Routes are keyed by lower-case "host:port", e.g. "CONNECT A.test:443" looks up "a.test:443".
    const auto port = routes_.constFind(QString::fromLatin1(target).toLower());
    if (port == routes_.cend()) return Refuse(client, "502 Bad Gateway");
    // What follows the request's head is already the tunnel's.
    return Forward(client, port.value(), head.mid(end + 4), true);
  }
  const QUrl url(QString::fromLatin1(target));
  const int standard = url.scheme() == QLatin1String("https") ? 443 : 80;
  const QString hostPort = url.host() + QLatin1Char(':') + QString::number(url.port(standard));
  const auto port = routes_.constFind(hostPort.toLower());
  if (!url.isValid() || url.scheme() != QLatin1String("http") || port == routes_.cend())
    return Refuse(client, "502 Bad Gateway");
  // The request in the form a server takes ("GET /path HTTP/1.1"), for
  // this one request only.
  QByteArray path = url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority);
  // toEncoded with scheme and authority removed leaves path and query, e.g. "/x?y=1"; a bare host
  // gives empty, which becomes "/".
  if (path.isEmpty()) path = "/";
  QByteArray request = method + ' ' + path + ' ' + first[2];
  // Header lines after the request line; trimming drops each "\r". The connection headers are
  // replaced by one Connection: close, so the backend ends after this reply.
  for (const QByteArray& line : head.left(end).split('\n').mid(1)) {
    const QByteArray name = line.left(line.indexOf(':')).trimmed().toLower();
    if (name == "connection" || name == "proxy-connection" || name == "keep-alive") continue;
    request += "\r\n" + line.trimmed();
  }
  // Body bytes that came in with the head follow it.
  request += "\r\nConnection: close\r\n\r\n" + head.mid(end + 4);
  Forward(client, port.value(), request, false);
}

void WebProxy::Forward(QTcpSocket* client, quint16 port, const QByteArray& firstBytes, bool tunnel) {
  QPointer<QTcpSocket> guarded = client;
  // A child of client, so the deleteLater on the client's disconnect also deletes it.
  auto* backend = new QTcpSocket(client);
  // Nothing reaches the backend before it connects; the client's bytes that arrived meanwhile are
  // still in its buffer and go out with firstBytes.
  connect(backend, &QTcpSocket::connected, client, [guarded, backend, firstBytes, tunnel] {
    if (!guarded) return;
    if (tunnel) guarded->write("HTTP/1.1 200 Connection established\r\n\r\n");
    backend->write(firstBytes + guarded->readAll());
    connect(guarded, &QTcpSocket::readyRead, backend, [guarded, backend] { backend->write(guarded->readAll()); });
  });
  connect(backend, &QTcpSocket::readyRead, client, [guarded, backend] {
    if (guarded) guarded->write(backend->readAll());
  });
  // A refusal before connecting becomes a 502; any other error, such as the backend closing,
  // flushes what it sent and closes the client.
  connect(backend, &QTcpSocket::errorOccurred, client, [guarded, backend](QAbstractSocket::SocketError error) {
    if (!guarded) return;
    if (error == QAbstractSocket::ConnectionRefusedError && backend->state() != QAbstractSocket::ConnectedState) {
      Refuse(guarded, "502 Bad Gateway");
      return;
    }
    guarded->write(backend->readAll());
    guarded->disconnectFromHost();
  });
  // The backend is dropped as soon as the client leaves.
  connect(client, &QTcpSocket::disconnected, backend, [backend] { backend->abort(); });
  backend->connectToHost(QHostAddress::LocalHost, port);
}

}  // namespace testing_support
