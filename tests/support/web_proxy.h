#pragma once
// A web proxy on 127.0.0.1 for the tests, as a user's network may have one:
// a client set to use it sends it absolute addresses ("GET
// http://host/path") and, for https, "CONNECT host:443".  Each request
// goes to the tests' server that stands for the host and port it names
// (the scheme's own port when it names none), so that a test reaches its
// servers under addresses with the standard ports 80 and 443; a host and
// port without a server get "502 Bad Gateway".  One request per connection
// (the request forwarded carries "Connection: close").

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTcpServer>

class QTcpSocket;

namespace testing_support {

class WebProxy : public QObject {
 public:
  // Listens on a free port of 127.0.0.1.
  explicit WebProxy(QObject* parent = nullptr);
  bool IsListening() const { return server_.isListening(); }
  quint16 Port() const { return server_.serverPort(); }

  // Requests for hostPort ("127.0.0.1:80") go to localPort of 127.0.0.1.
  void Route(const QString& hostPort, quint16 localPort) { routes_.insert(hostPort.toLower(), localPort); }
  // What the clients asked for, in order: "GET http://127.0.0.1/weather/KDMX.zip", "CONNECT 127.0.0.1:443".
  QStringList Requests() const { return requests_; }

 private:
  void Read(QTcpSocket* client);
  void Forward(QTcpSocket* client, quint16 port, const QByteArray& firstBytes, bool tunnel);
  QTcpServer server_;
  QHash<QString, quint16> routes_;
  QStringList requests_;
};

}  // namespace testing_support
