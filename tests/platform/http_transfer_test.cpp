// The HTTP transfer against a real server on 127.0.0.1: results, headers,
// busy, cancel, and servers that flood, stream without end or trickle.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>

#include <sys/socket.h>

#include "platform/http_transfer.h"
#include "support/http_test_server.h"
#include "support/script_server.h"
#include "support/streaming_server.h"
#include "support/tls_relay.h"
#include "support/wait.h"

using platform::HttpTransfer;
using platform::TransferFailure;
using platform::TransferLimits;
using platform::TransferResult;
using platform::TransferStatus;
using testing_support::Await;
using testing_support::HttpTestServer;
using testing_support::StreamingServer;
using Reply = testing_support::HttpTestServer::Reply;

namespace {

TEST(HttpTransfer, RepliesAndFailures) {
  HttpTestServer server;
  server.Serve("/ok.txt", {200, "body\r\n"});
  server.Serve("/gone.txt", {404, "<html>gone</html>", "text/html"});
  HttpTransfer transfer;

  const TransferResult ok = Await(transfer.Get(QUrl(server.Url() + "/ok.txt")));
  EXPECT_EQ(ok.status, TransferStatus::Ok);
  EXPECT_EQ(ok.httpStatus, 200);
  EXPECT_EQ(ok.body, "body\r\n");
  EXPECT_EQ(ok.Header("content-length"), "6");
  EXPECT_FALSE(transfer.StillExecuting());

  const TransferResult gone = Await(transfer.Get(QUrl(server.Url() + "/gone.txt")));
  EXPECT_EQ(gone.status, TransferStatus::HttpError);
  EXPECT_EQ(gone.httpStatus, 404);
  EXPECT_EQ(gone.body, "<html>gone</html>");

  // A port nobody listens on.
  const int port = testing_support::ClosedLocalPort();
  const TransferResult refused = Await(transfer.Get(QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(port))));
  EXPECT_EQ(refused.status, TransferStatus::ConnectFailed);
}

TEST(HttpTransfer, BusyCancelAndDestruction) {
  HttpTestServer server;
  server.Serve("/held.txt", {200, "late", "text/plain", true});
  HttpTransfer transfer;
  QCoro::Task<TransferResult> first = transfer.Get(QUrl(server.Url() + "/held.txt"));
  ASSERT_TRUE(testing_support::WaitUntil([&] { return server.Held() == 1; }));
  EXPECT_TRUE(transfer.StillExecuting());
  EXPECT_EQ(Await(transfer.Get(QUrl(server.Url() + "/held.txt"))).status, TransferStatus::Busy);
  transfer.Cancel();
  EXPECT_EQ(Await(std::move(first)).status, TransferStatus::Cancelled);
  EXPECT_FALSE(transfer.StillExecuting());

  // A transfer destroyed while its task waits: the task ends as cancelled.
  auto gone = std::make_unique<HttpTransfer>();
  QCoro::Task<TransferResult> orphan = gone->Get(QUrl(server.Url() + "/held.txt"));
  ASSERT_TRUE(testing_support::WaitUntil([&] { return server.Held() == 2; }));
  gone.reset();
  EXPECT_EQ(Await(std::move(orphan)).status, TransferStatus::Cancelled);
}

// A server that never stops sending is cut off at the cap; one that sends
// a byte now and then is cut off at the deadline.
TEST(HttpTransfer, FloodingAndTricklingServersEndInBoundedSizeAndTime) {
  HttpTestServer server;
  server.Serve("/flood.txt", {200, "xxxxxxxxxxxxxxxx", "text/plain", false, true});
  server.Serve("/trickle.txt", {200, QByteArray(1000, 't'), "text/plain", false, false, 100});
  HttpTransfer transfer;

  TransferLimits capped;
  capped.maxBytes = 2 * 1024 * 1024;
  QElapsedTimer clock;
  clock.start();
  const TransferResult flood = Await(transfer.Get(QUrl(server.Url() + "/flood.txt"), capped));
  EXPECT_EQ(flood.status, TransferStatus::TooLarge);
  EXPECT_TRUE(flood.body.isEmpty());
  EXPECT_LT(clock.elapsed(), 15000);

  TransferLimits deadline;
  deadline.inactivitySeconds = 30;
  deadline.deadlineSeconds = 1;
  clock.restart();
  const TransferResult trickle = Await(transfer.Get(QUrl(server.Url() + "/trickle.txt"), deadline));
  EXPECT_EQ(trickle.status, TransferStatus::Timeout);
  EXPECT_LT(clock.elapsed(), 15000) << "the deadline ends it, not the inactivity time";
  EXPECT_FALSE(transfer.StillExecuting());
}

// A line of /proc/self/status in kB ("VmRSS", "VmHWM").
qint64 StatusKb(const QByteArray& field) {
  QFile status("/proc/self/status");
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith(field + ':')) return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong();
  return -1;
}

// Starts the peak resident memory (VmHWM) afresh from what is resident now.
bool ResetPeakMemory() {
  QFile refs("/proc/self/clear_refs");
  return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

// A server that streams without end, at full speed from threads of its own:
// the transfer ends at the cap or the deadline, within the deadline, and the
// memory it takes is bounded by the cap, not by what the server sends.
TEST(HttpTransfer, EndlessRepliesEndWithinTheDeadlineInBoundedMemory) {
  using Mode = StreamingServer::Mode;
  enum Ends { AtTheCap, AtTheDeadline, AtEither };
  struct Case {
    const char* name;
    Mode mode;
    qint64 bytesPerSecond;  // 0: as fast as it goes
    qint64 cap;
    int deadlineSeconds;
    Ends ends;
  } const cases[] = {
      {"chunked without end", Mode::Chunked, 0, 1024 * 1024, 20, AtTheCap},
      {"4 GiB announced", Mode::HugeLength, 0, 1024 * 1024, 20, AtTheCap},
      {"HTTP/1.0 without a length", Mode::NoLength, 0, 1024 * 1024, 20, AtTheCap},
      {"chunked, the usual cap, a short deadline", Mode::Chunked, 0, TransferLimits{}.maxBytes, 3, AtEither},
      {"chunked at 4 MB a second, the usual cap", Mode::Chunked, 4 * 1024 * 1024, TransferLimits{}.maxBytes, 2,
       AtTheDeadline},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StreamingServer server(c.mode, c.bytesPerSecond);
    ASSERT_TRUE(server.Started());
    HttpTransfer transfer;
    TransferLimits limits;
    limits.maxBytes = c.cap;
    limits.inactivitySeconds = 30;
    limits.deadlineSeconds = c.deadlineSeconds;
    ASSERT_TRUE(ResetPeakMemory());
    const qint64 before = StatusKb("VmRSS");
    QElapsedTimer clock;
    clock.start();
    const TransferResult result =
        Await(transfer.Get(QUrl(server.Url() + "/DATETIME.TXT"), limits), (c.deadlineSeconds + 10) * 1000);
    const qint64 took = clock.elapsed();
    const qint64 peak = StatusKb("VmHWM");
    const qint64 grown = peak - before;
    if (c.ends == AtEither) {
      EXPECT_TRUE(result.status == TransferStatus::TooLarge || result.status == TransferStatus::Timeout)
          << platform::TransferStatusWord(result.status).toStdString();
    } else {
      EXPECT_EQ(result.status, c.ends == AtTheCap ? TransferStatus::TooLarge : TransferStatus::Timeout);
    }
    if (result.status == TransferStatus::TooLarge) {
      EXPECT_TRUE(result.body.isEmpty());
    }
    EXPECT_LT(took, c.deadlineSeconds * 1000 + 2000);
    EXPECT_FALSE(transfer.StillExecuting());
    // What the reply may hold, and a little more: never what the server pushed.
    EXPECT_LT(grown, c.cap / 1024 + 32 * 1024) << "kB; the server sent " << server.BytesSent() / 1024 << " kB";
    EXPECT_LT(peak, 200 * 1024) << "kB";
  }
}

// A reply that announces more than the cap ends at its headers, before any
// of its body has come.
TEST(HttpTransfer, AnAnnouncedLengthPastTheCapEndsAtTheHeaders) {
  QTcpServer server;
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
  QObject::connect(&server, &QTcpServer::newConnection, &server, [&server] {
    QTcpSocket* socket = server.nextPendingConnection();
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
      if (!socket->readAll().contains("\r\n\r\n")) return;
      socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/zip\r\nContent-Length: 4294967296\r\n\r\n");
    });
  });
  HttpTransfer transfer;
  TransferLimits limits;
  limits.maxBytes = 32 * 1024 * 1024;
  limits.inactivitySeconds = 20;
  limits.deadlineSeconds = 20;
  QElapsedTimer clock;
  clock.start();
  const TransferResult result =
      Await(transfer.Get(QUrl(QStringLiteral("http://127.0.0.1:%1/KDMX.zip").arg(server.serverPort())), limits), 25000);
  EXPECT_EQ(result.status, TransferStatus::TooLarge);
  EXPECT_LT(clock.elapsed(), 10000) << "not the deadline";
  EXPECT_EQ(result.Header("Content-Length"), "4294967296");
  EXPECT_FALSE(transfer.StillExecuting());
}

// A body cut short of its Content-Length is no success, and a caller that
// sees from the headers that it needs no body ends the request there.
TEST(HttpTransfer, ShortBodiesFailAndHeaderChecksCanSkipTheBody) {
  HttpTestServer server;
  Reply cut{200, QByteArray(4000, 'z')};
  cut.shortBody = true;
  server.Serve("/cut.zip", cut);
  Reply big{200, QByteArray(8 * 1024 * 1024, 'b')};
  big.extraHeaders = {"Last-Modified: Mon, 14 Dec 2026 10:00:00 GMT"};
  server.Serve("/big.zip", big);
  HttpTransfer transfer;

  const TransferResult shortened = Await(transfer.Get(QUrl(server.Url() + "/cut.zip")));
  EXPECT_EQ(shortened.status, TransferStatus::ShortBody);

  TransferLimits skip;
  QString seen;
  skip.onHeaders = [&seen](const TransferResult& head) {
    seen = head.Header("Last-Modified");
    return false;
  };
  const TransferResult headOnly = Await(transfer.Get(QUrl(server.Url() + "/big.zip"), skip));
  EXPECT_EQ(headOnly.status, TransferStatus::Ok);
  EXPECT_TRUE(headOnly.stoppedAfterHeaders);
  EXPECT_TRUE(headOnly.body.isEmpty());
  EXPECT_EQ(seen, "Mon, 14 Dec 2026 10:00:00 GMT");
  EXPECT_EQ(headOnly.Header("Last-Modified"), seen);

  TransferLimits keep;
  keep.onHeaders = [](const TransferResult&) { return true; };
  const TransferResult whole = Await(transfer.Get(QUrl(server.Url() + "/big.zip"), keep));
  EXPECT_EQ(whole.status, TransferStatus::Ok);
  EXPECT_FALSE(whole.stoppedAfterHeaders);
  EXPECT_EQ(whole.body.size(), 8 * 1024 * 1024);
}

// A transfer that takes redirects on its own server only follows one there
// (and a chain of them) and refuses one to another host or port, saying
// where it pointed; the other transfers follow both.
TEST(HttpTransfer, RedirectsToAnotherHostCanBeRefused) {
  HttpTestServer server, other;
  other.Serve("/there.zip", {200, "elsewhere"});
  server.Serve("/here.zip", {200, "at home"});
  server.Serve(
      "/moved.zip",
      {302, "", "text/plain", false, false, 0, false, false, {"Location: " + server.Url().toLatin1() + "/here.zip"}});
  server.Serve("/moved-again.zip", {301, "", "text/plain", false, false, 0, false, false, {"Location: /moved.zip"}});
  server.Serve("/moved-thrice.zip",
               {307, "", "text/plain", false, false, 0, false, false, {"Location: moved-again.zip"}});
  server.Serve(
      "/away.zip",
      {302, "", "text/plain", false, false, 0, false, false, {"Location: " + other.Url().toLatin1() + "/there.zip"}});
  HttpTransfer transfer;
  TransferLimits sameHost;
  sameHost.sameHostRedirectsOnly = true;

  const TransferResult moved = Await(transfer.Get(QUrl(server.Url() + "/moved.zip"), sameHost));
  EXPECT_EQ(moved.status, TransferStatus::Ok);
  EXPECT_EQ(moved.body, "at home");
  const TransferResult chain = Await(transfer.Get(QUrl(server.Url() + "/moved-thrice.zip"), sameHost));
  EXPECT_EQ(chain.status, TransferStatus::Ok);
  EXPECT_EQ(chain.body, "at home");
  EXPECT_EQ(chain.lastUrl, QUrl(server.Url() + "/here.zip"));

  const TransferResult away = Await(transfer.Get(QUrl(server.Url() + "/away.zip"), sameHost));
  EXPECT_EQ(away.status, TransferStatus::HttpError);
  EXPECT_EQ(away.httpStatus, 302);
  EXPECT_EQ(away.refusedRedirect, QUrl(other.Url() + "/there.zip"));
  EXPECT_TRUE(other.Requests().isEmpty()) << "the other server is never asked";
  EXPECT_FALSE(transfer.StillExecuting());

  const TransferResult followed = Await(transfer.Get(QUrl(server.Url() + "/away.zip")));
  EXPECT_EQ(followed.status, TransferStatus::Ok);
  EXPECT_EQ(followed.body, "elsewhere");
}

// A redirect refused names the host it pointed to as the server wrote it,
// also one that an address cannot hold (a label past 63 characters), with
// its port.  Said, a server's text is cut to its start with "...", between
// two characters as they are shown: never inside a surrogate pair, nor
// before a combining mark.
TEST(HttpTransfer, ARefusedRedirectNamesItsHostCutBetweenCharacters) {
  HttpTestServer server;
  const QString label(100, QLatin1Char('a'));
  const struct {
    const char* what;
    QString location, host;
    int port;
  } redirects[] = {
      {"to a host of one long label", "http://" + label + "/KDMX.zip", label, 80},
      {"... with a user and a port", "http://gc@" + label + ":8080/KDMX.zip", label, 8080},
      {"to a host of one long label by https", "https://" + label + "/KDMX.zip", label, 443},
      {"to another host", "http://example.org/KDMX.zip", "example.org", 80},
  };
  HttpTransfer transfer;
  TransferLimits sameHost;
  sameHost.sameHostRedirectsOnly = true;
  int n = 0;
  for (const auto& c : redirects) {
    SCOPED_TRACE(c.what);
    const QByteArray path = "/moved" + QByteArray::number(++n) + ".zip";
    server.Serve(path, {302, "", "text/plain", false, false, 0, false, false, {"Location: " + c.location.toLatin1()}});
    const TransferResult got = Await(transfer.Get(QUrl(server.Url() + QString::fromLatin1(path)), sameHost));
    EXPECT_EQ(got.status, TransferStatus::HttpError);
    EXPECT_EQ(got.httpStatus, 302);
    EXPECT_FALSE(got.refusedRedirect.isEmpty());
    EXPECT_EQ(got.refusedRedirectHost, c.host);
    EXPECT_EQ(platform::EffectivePort(got.refusedRedirect), c.port);
  }

  const QString a56(56, QLatin1Char('a')), face = QString::fromUtf8("\xF0\x9F\x98\x80");  // a surrogate pair
  const struct {
    const char* what;
    QString text, said;
  } cuts[] = {
      {"short enough", "example.org", "example.org"},
      {"one long label", label, QString(57, QLatin1Char('a')) + "..."},
      {"a surrogate pair across the cut", a56 + face + "bbbbb", a56 + "..."},
      {"a surrogate pair just before the cut", a56.left(55) + face + "bbbbb", a56.left(55) + face + "..."},
      {"a combining mark just after the cut", a56 + "e" + QChar(0x0301) + "bbbb", a56 + "..."},
  };
  for (const auto& c : cuts) EXPECT_EQ(platform::ServerText(c.text), c.said) << c.what;
}

// A request without a reply of its own says why, and where: at the server
// asked, a connection failure; after a redirect it followed, a failure at
// the redirect's target (the request stays an HTTP error with the
// redirect's status), or redirects that go round.  The same with either
// redirect policy.
TEST(HttpTransfer, ARequestWithoutAReplySaysWhereAndWhy) {
  HttpTestServer server, backend;
  backend.Serve("/there.zip", {200, "there"});
  testing_support::TlsRelay untrusted(quint16(backend.Url().section(QLatin1Char(':'), -1).toUInt()),
                                      testing_support::UntrustedCertificate());
  ASSERT_TRUE(untrusted.IsListening());
  const QString closed = QStringLiteral("https://127.0.0.1:%1").arg(testing_support::ClosedLocalPort());
  auto redirect = [](const QString& to) {
    return Reply{302, "", "text/plain", false, false, 0, false, false, {"Location: " + to.toLatin1()}};
  };
  server.Serve("/untrusted.zip", redirect(untrusted.Url() + "/there.zip"));
  server.Serve("/closed.zip", redirect(closed + "/there.zip"));
  server.Serve("/loop.zip", redirect(server.Url() + "/loop.zip"));

  struct Case {
    const char* what;
    QString url;
    TransferStatus status;
    TransferFailure failure;
    QString last;
  };
  const Case cases[] = {
      {"a certificate not trusted", untrusted.Url() + "/there.zip", TransferStatus::ConnectFailed,
       TransferFailure::CertificateNotTrusted, untrusted.Url() + "/there.zip"},
      {"nothing listening", closed + "/there.zip", TransferStatus::ConnectFailed, TransferFailure::CouldNotConnect,
       closed + "/there.zip"},
      {"redirected to a certificate not trusted", server.Url() + "/untrusted.zip", TransferStatus::HttpError,
       TransferFailure::CertificateNotTrusted, untrusted.Url() + "/there.zip"},
      {"redirected to where nothing listens", server.Url() + "/closed.zip", TransferStatus::HttpError,
       TransferFailure::CouldNotConnect, closed + "/there.zip"},
      {"redirected round", server.Url() + "/loop.zip", TransferStatus::HttpError, TransferFailure::TooManyRedirects,
       server.Url() + "/loop.zip"},
  };
  for (const bool sameHost : {true, false}) {
    HttpTransfer transfer;
    TransferLimits limits;
    limits.sameHostRedirectsOnly = sameHost;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (sameHost ? " (same host only)" : ""));
      const TransferResult got = Await(transfer.Get(QUrl(c.url), limits), 30000);
      EXPECT_EQ(got.status, c.status) << platform::TransferStatusWord(got.status).toStdString();
      EXPECT_EQ(got.failure, c.failure);
      EXPECT_EQ(got.lastUrl, QUrl(c.last));
      EXPECT_TRUE(got.refusedRedirect.isEmpty());
    }
  }
  EXPECT_TRUE(backend.Requests().isEmpty()) << "no request passes a certificate not trusted";
}

// A reply without a length (in chunks) whose connection breaks off inside
// a chunk, closed or reset: the HTTP layer of Qt 6.4 mostly says so, and
// the reply is cut short; now and then (a few times in a thousand) it takes
// the reply for whole, without an error, and so does the transfer (README).
// What holds every time: no error status and no time-out, and the body is
// what came, never more.
TEST(HttpTransfer, ABodyBrokenOffWithoutALengthIsShortOrWhatCame) {
  for (const bool reset : {false, true}) {
    SCOPED_TRACE(reset ? "reset" : "closed");
    QTcpServer raw;
    ASSERT_TRUE(raw.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&raw, &QTcpServer::newConnection, &raw, [&raw, reset] {
      QTcpSocket* socket = raw.nextPendingConnection();
      QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, reset] {
        if (!socket->readAll().contains("\r\n\r\n")) return;
        socket->write(
            "HTTP/1.1 200 OK\r\nContent-Type: application/zip\r\nTransfer-Encoding: chunked\r\n\r\n"
            "400\r\n" +
            QByteArray(300, 'x'));
        socket->flush();
        if (reset) {
          const linger now{1, 0};  // the connection reset as it closes
          ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &now, sizeof now);
        }
        socket->abort();  // in the middle of the first chunk
      });
    });
    HttpTransfer transfer;
    const TransferResult cut =
        Await(transfer.Get(QUrl(QStringLiteral("http://127.0.0.1:%1/x.zip").arg(raw.serverPort()))));
    EXPECT_TRUE(cut.status == TransferStatus::ShortBody || cut.status == TransferStatus::Ok)
        << platform::TransferStatusWord(cut.status).toStdString();
    EXPECT_EQ(cut.httpStatus, 200);
    EXPECT_EQ(cut.body, QByteArray(300, 'x'));
  }
}

}  // namespace
