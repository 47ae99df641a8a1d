#include "http_test_server.h"

#include <QTcpSocket>

namespace testing_support {

HttpTestServer::HttpTestServer() {
  server_.listen(QHostAddress::LocalHost, 0);
  connect(&server_, &QTcpServer::newConnection, this, [this] {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
      connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Answer(socket); });
      connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
  });
}

QString HttpTestServer::Url() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }

void HttpTestServer::Answer(QTcpSocket* socket) {
  QByteArray request = socket->property("request").toByteArray() + socket->readAll();
  socket->setProperty("request", request);
  if (!request.contains("\r\n\r\n")) return;  // headers not complete yet
  const QList<QByteArray> first = request.left(request.indexOf("\r\n")).split(' ');
  const QByteArray path = first.value(1);
  requests_ << path;
  const Reply reply = routes_.value(path, Reply{404, "<html><body>Not Found</body></html>", "text/html"});
  if (reply.hold) {
    held_.append({path, QPointer<QTcpSocket>(socket)});
    return;
  }
  Send(socket, reply);
}

void HttpTestServer::Release(const QByteArray& path) {
  Reply reply = routes_.value(path);
  reply.hold = false;
  for (qsizetype i = held_.size() - 1; i >= 0; --i) {
    if (held_[i].first != path) continue;
    if (held_[i].second) Send(held_[i].second, reply);
    held_.removeAt(i);
  }
}

void HttpTestServer::Send(QTcpSocket* socket, const Reply& reply) {
  QByteArray response = "HTTP/1.1 " + QByteArray::number(reply.status) + (reply.status == 200 ? " OK" : " Error") +
                        "\r\nContent-Type: " + reply.contentType +
                        "\r\nContent-Length: " + QByteArray::number(reply.body.size()) +
                        "\r\nConnection: close\r\n\r\n" + reply.body;
  socket->write(response);
  socket->disconnectFromHost();
}

}  // namespace testing_support
