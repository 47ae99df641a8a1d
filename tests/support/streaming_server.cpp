/*
 * Serves each connection on a thread of its own. The acceptor thread polls the listener every 100
 * ms so that it sees stop_, and adds each accepted socket and its Serve thread under mutex_. Serve
 * reads the request head, records its path, then sends the mode's head and its block over and over
 * until a send fails or the server stops. The destructor sets stop_ and shuts the sockets down so
 * that blocked sends return. It joins the acceptor before the serving threads, because the
 * acceptor is what adds to threads_.
 */
#include "streaming_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace testing_support {

namespace {

// Sends all of bytes; false once the client has gone (or the server stops).
bool SendAll(int socket, const QByteArray& bytes, const std::atomic<bool>& stop) {
  qsizetype at = 0;
  while (at < bytes.size()) {
    if (stop.load()) return false;
    // MSG_NOSIGNAL turns a client that has gone into an error return, where it would otherwise be
    // a SIGPIPE that ends the test process; a short send carries on from at.
    const ssize_t n = ::send(socket, bytes.constData() + at, size_t(bytes.size() - at), MSG_NOSIGNAL);
    if (n <= 0) return false;
    at += n;
  }
  return true;
}

}  // namespace

StreamingServer::StreamingServer(Mode mode, qint64 bytesPerSecond) : mode_(mode), bytesPerSecond_(bytesPerSecond) {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0) return;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose a free port, which getsockname then reads back into address.
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 16) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(listener);
    return;
  }
  listener_ = listener;
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { Accept(); });
}

StreamingServer::~StreamingServer() {
  {
    // Wakes the threads blocked in send() or recv(), and those keeping to the pace.
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
    // Shut down under mutex_, so that any socket the acceptor adds afterwards sees stop_ and is
    // closed there instead.
    for (int socket : sockets_) ::shutdown(socket, SHUT_RDWR);
  }
  stopped_.notify_all();
  if (acceptor_.joinable()) acceptor_.join();
  for (std::thread& t : threads_) t.join();
  // Closed only after every Serve thread has been joined, so that no thread still uses a
  // descriptor number that has been freed.
  for (int socket : sockets_) ::close(socket);
  if (listener_ >= 0) ::close(listener_);
}

QString StreamingServer::Url() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }

QList<QByteArray> StreamingServer::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

void StreamingServer::Accept() {
  while (!stop_.load()) {
    pollfd wait{listener_, POLLIN, 0};
    if (::poll(&wait, 1, 100) <= 0) continue;
    const int socket = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (socket < 0) continue;
    std::lock_guard<std::mutex> lock(mutex_);
    // Checked again under mutex_: a socket accepted after the destructor's shutdown pass would
    // never be shut down, so it is closed here.
    if (stop_.load()) {
      ::close(socket);
      break;
    }
    sockets_.push_back(socket);
    threads_.emplace_back([this, socket] { Serve(socket); });
  }
}

void StreamingServer::Serve(int socket) {
  // The request line and headers.
  QByteArray request;
  char buffer[4096];
  while (!request.contains("\r\n\r\n")) {
    if (stop_.load()) return;
    pollfd wait{socket, POLLIN, 0};
    if (::poll(&wait, 1, 100) <= 0) continue;
    const ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
    if (n <= 0) return;
    request.append(buffer, n);
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The path is the second word of the request line, e.g. "GET /a HTTP/1.1" gives "/a"; a line
    // with no space gives an empty entry.
    requests_ << request.left(request.indexOf("\r\n")).split(' ').value(1);
  }

  QByteArray piece(64 * 1024, 'x');
  // A newline every 64 bytes gives 1024 lines of 63 'x's per piece, so a line-based reader never
  // meets an endless line.
  for (qsizetype i = 0; i < piece.size(); i += 64) piece[i] = '\n';
  QByteArray head;
  QByteArray block;
  switch (mode_) {
    case Mode::Chunked:
      head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\n\r\n";
      // The chunk size is in hex: 65536 becomes "10000". No zero-size chunk is ever sent, so the
      // body never ends.
      block = QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
      break;
    case Mode::HugeLength:
      head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 4294967296\r\n\r\n";
      block = piece;
      break;
    case Mode::NoLength:
      head = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n";
      block = piece;
      break;
  }
  if (!SendAll(socket, head, stop_)) return;
  const auto start = std::chrono::steady_clock::now();
  qint64 sent = 0;
  while (SendAll(socket, block, stop_)) {
    sent += piece.size();
    sent_ += piece.size();
    if (bytesPerSecond_ <= 0) continue;
    // Keeps to the pace: waits until the time for what was sent has come.
    const auto due = start + std::chrono::milliseconds(sent * 1000 / bytesPerSecond_);
    std::unique_lock<std::mutex> lock(mutex_);
    // wait_until returns the predicate, so true means stop was asked for during the wait.
    if (stopped_.wait_until(lock, due, [this] { return stop_.load(); })) return;
  }
}

}  // namespace testing_support
