// The HTTP transfer against a real server on 127.0.0.1: results, headers,
// busy, cancel, and servers that flood or trickle.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTcpServer>

#include "platform/http_transfer.h"
#include "support/http_test_server.h"
#include "support/wait.h"

using platform::HttpTransfer;
using platform::TransferLimits;
using platform::TransferResult;
using platform::TransferStatus;
using testing_support::Await;
using testing_support::HttpTestServer;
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
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
  const quint16 port = closed.serverPort();
  closed.close();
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

}  // namespace
