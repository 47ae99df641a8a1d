#include "http_test_server.h"

#include <QTcpSocket>
#include <QTimer>
#include <memory>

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
  if (reply.flood) {
    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n");
    Flood(socket, reply.body);
    return;
  }
  if (reply.trickleMs > 0) {
    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                  QByteArray::number(reply.body.size()) + "\r\nConnection: close\r\n\r\n");
    Trickle(socket, reply.body, reply.trickleMs);
    return;
  }
  if (reply.chunked) {
    QByteArray response = "HTTP/1.1 " + QByteArray::number(reply.status) + (reply.status == 200 ? " OK" : " Error") +
                          "\r\nContent-Type: " + reply.contentType + "\r\nTransfer-Encoding: chunked";
    for (const QByteArray& line : reply.extraHeaders) response += "\r\n" + line;
    response += "\r\nConnection: close\r\n\r\n";
    for (qsizetype at = 0; at < reply.body.size(); at += 100) {
      const QByteArray piece = reply.body.mid(at, 100);
      response += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
    }
    response += "0\r\n\r\n";
    socket->write(response);
    socket->disconnectFromHost();
    return;
  }
  QByteArray response = "HTTP/1.1 " + QByteArray::number(reply.status) + (reply.status == 200 ? " OK" : " Error") +
                        "\r\nContent-Type: " + reply.contentType +
                        "\r\nContent-Length: " + QByteArray::number(reply.body.size());
  for (const QByteArray& line : reply.extraHeaders) response += "\r\n" + line;
  response += "\r\nConnection: close\r\n\r\n" + (reply.shortBody ? reply.body.left(reply.body.size() / 2) : reply.body);
  socket->write(response);
  socket->disconnectFromHost();
}

// Keeps about a megabyte in the socket's buffer until the client goes.
void HttpTestServer::Flood(QTcpSocket* socket, const QByteArray& chunk) {
  QByteArray block;
  while (block.size() < 64 * 1024) block += chunk.isEmpty() ? QByteArray("flood ") : chunk;
  auto top = [socket, block] {
    while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 1024 * 1024)
      socket->write(block);
  };
  connect(socket, &QTcpSocket::bytesWritten, socket, top);
  top();
}

void HttpTestServer::Trickle(QTcpSocket* socket, const QByteArray& body, int everyMs) {
  auto* timer = new QTimer(socket);
  auto sent = std::make_shared<qsizetype>(0);
  connect(timer, &QTimer::timeout, socket, [socket, timer, body, sent] {
    if (*sent >= body.size() || socket->state() != QAbstractSocket::ConnectedState) {
      timer->stop();
      return;
    }
    socket->write(body.mid((*sent)++, 1));
  });
  timer->start(everyMs);
}

}  // namespace testing_support
