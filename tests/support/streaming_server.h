#pragma once
// A hostile HTTP server on 127.0.0.1: every request is answered with a
// reply that never ends, written from threads of its own as fast as the
// client takes it (the client's event loop cannot slow it down).  The reply
// is chunked without a last chunk, or announces a huge Content-Length, or
// is HTTP/1.0 with no length at all.  It may also keep to a pace, so that
// data never stops coming but no cap is reached for a while.

#include <QByteArray>
#include <QList>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace testing_support {

class StreamingServer {
 public:
  enum class Mode {
    Chunked,     // HTTP/1.1, Transfer-Encoding: chunked, chunks without end
    HugeLength,  // HTTP/1.1, Content-Length: 4 GiB, then bytes without end
    NoLength,    // HTTP/1.0, no length: the body ends when the connection does
  };

  // bytesPerSecond: the pace of each reply's body; 0 for as fast as the
  // client takes it.
  explicit StreamingServer(Mode mode, qint64 bytesPerSecond = 0);
  ~StreamingServer();
  StreamingServer(const StreamingServer&) = delete;
  StreamingServer& operator=(const StreamingServer&) = delete;

  bool Started() const { return listener_ >= 0; }
  QString Url() const;  // http://127.0.0.1:<port>
  // The request paths so far, oldest first.
  QList<QByteArray> Requests() const;
  // Body bytes handed to the sockets so far, all connections together.
  qint64 BytesSent() const { return sent_.load(); }

 private:
  void Accept();
  void Serve(int socket);

  Mode mode_;
  qint64 bytesPerSecond_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<qint64> sent_{0};
  mutable std::mutex mutex_;
  std::condition_variable stopped_;  // told when stop_ is set
  QList<QByteArray> requests_;
  std::vector<int> sockets_;
  std::vector<std::thread> threads_;
  std::thread acceptor_;
};

}  // namespace testing_support
