#pragma once
// A small real HTTP server on 127.0.0.1 for the tests: each path answers
// with the status and body it was given; other paths get 404.

#include <QByteArray>
#include <QMap>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

namespace testing_support {

class HttpTestServer : public QObject {
 public:
  struct Reply {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "text/plain";
    bool hold = false;  // keep the client waiting until Release()
    // A hostile server: sends the body again and again without end (flood),
    // or one byte of it every trickleMs milliseconds.
    bool flood = false;
    int trickleMs = 0;
    // Announces the whole body but sends only its first half, then hangs up.
    bool shortBody = false;
    // Sends the body in chunks of 100 bytes with no Content-Length.
    bool chunked = false;
    // Further header lines ("Last-Modified: ...").
    QByteArrayList extraHeaders = {};
  };

  HttpTestServer();
  QString Url() const;  // http://127.0.0.1:<port>
  void Serve(const QByteArray& path, Reply reply) { routes_[path] = std::move(reply); }
  QList<QByteArray> Requests() const { return requests_; }
  // Answers the held requests of a path.
  void Release(const QByteArray& path);
  int Held() const { return int(held_.size()); }

 private:
  void Answer(QTcpSocket* socket);
  void Send(QTcpSocket* socket, const Reply& reply);
  void Flood(QTcpSocket* socket, const QByteArray& chunk);
  void Trickle(QTcpSocket* socket, const QByteArray& body, int everyMs);
  QTcpServer server_;
  QMap<QByteArray, Reply> routes_;
  QList<QByteArray> requests_;
  QList<QPair<QByteArray, QPointer<QTcpSocket>>> held_;
};

}  // namespace testing_support
