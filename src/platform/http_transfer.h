#pragma once
// Our stand-in for the Internet Transfer control: one HTTP GET at a time,
// awaited as a coroutine task (the event loop and every timer go on while
// it runs), with an inactivity time-out, an overall deadline, a cap on the
// reply's size, an optional proxy, cancellation from outside, and the
// reply's headers.  A transfer reports what happened as a TransferResult;
// it never raises and never shows anything.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

#include <QCoroTask>

class QNetworkAccessManager;
class QNetworkReply;

namespace platform {

// What became of one request.
enum class TransferStatus {
  Ok,             // a 2xx reply, read whole
  HttpError,      // the server answered with another status (the body is its error page)
  ConnectFailed,  // no connection: refused, host unknown, network down
  Timeout,        // no data for the inactivity time, or past the deadline
  Cancelled,      // Cancel() or the transfer's end
  Busy,           // the transfer was still running another request
  TooLarge,       // the reply passed the size cap
  ShortBody,      // the connection ended before the whole body (short of its Content-Length, or broken off)
};

// The status as a short word for the log.
QString TransferStatusWord(TransferStatus status);

// What kept a request from a reply of its own, where the transfer can tell:
// the connection to the last address it went to failed, or its redirects
// went round.
enum class TransferFailure {
  None,
  CouldNotConnect,         // refused, the host unknown, the network out of reach
  CertificateNotTrusted,   // the server's certificate did not pass the check
  SecureConnectionFailed,  // the TLS handshake failed for another reason
  ConnectionClosed,        // the server closed the connection without a reply
  TooManyRedirects,
};

// The port of url, or its scheme's standard one when it names none (http
// 80, https 443, ftp 21); -1 for another scheme without a port.
int EffectivePort(const QUrl& url);

struct TransferResult {
  TransferStatus status = TransferStatus::ConnectFailed;
  int httpStatus = 0;
  QByteArray body;
  QList<QPair<QByteArray, QByteArray>> headers;
  // The caller's header check ended the request before its body (Ok, empty body).
  bool stoppedAfterHeaders = false;
  // A redirect that was not followed (TransferLimits::sameHostRedirectsOnly):
  // where it pointed.  The status is then HttpError with the redirect's status.
  QUrl refusedRedirect;
  // The host it named, as the server wrote it: also one that refusedRedirect
  // cannot hold (a label past 63 characters makes the address invalid and
  // its host empty).
  QString refusedRedirectHost;
  // The address the request went to last: the one asked for, or where the
  // last redirect it followed pointed.
  QUrl lastUrl;
  // Why there is no reply, with ConnectFailed, and with an HttpError that a
  // followed redirect got in place of a reply (the status is then the
  // redirect's): what failed at lastUrl.  None when the transfer cannot
  // tell (a proxy's failure).
  TransferFailure failure = TransferFailure::None;

  bool ok() const { return status == TransferStatus::Ok; }
  // A reply header by name, any case ("Last-Modified", "Content-Length"); empty when absent.
  QString Header(const QByteArray& name) const;
};

// A text a server chose (a host, a scheme it redirected to), as it is said:
// its start, cut to at most max characters with "..." (the cut between two
// characters as they are shown: never inside a surrogate pair or before a
// combining mark).
QString ServerText(const QString& text, int max = 60);

// Why a request got no reply, where the transfer can tell, with the server
// where it happened (the last one a redirect led to), in a few words for
// the status line and the log: "could not connect (host:port)",
// "certificate not trusted (host:port)", "secure connection failed
// (host:port)", "connection closed without a reply (host:port)", "too many
// redirects"; empty when it cannot tell.
QString NoReplyWords(const TransferResult& reply);

struct TransferLimits {
  int inactivitySeconds = 60;  // the request fails when no data arrives for this long
  int deadlineSeconds = 0;     // the whole request must end within this (0: no deadline)
  // A longer reply is cut off as TooLarge (one announced longer, at its
  // headers); no more than this, and a little read ahead, is ever held.
  qint64 maxBytes = 64 * 1024 * 1024;
  // Called once the status line and headers of a 2xx reply are in (the
  // result holds httpStatus and headers); returning false ends the request
  // there, without its body.
  std::function<bool(const TransferResult& head)> onHeaders;
  // Redirects are followed only to the same scheme, host and port (a port
  // left out being the scheme's standard one), or to https on the same
  // host; one to anywhere else ends the request (see
  // TransferResult::refusedRedirect), and so does a chain of more than
  // kMaxSameHostRedirects (TransferFailure::TooManyRedirects).
  bool sameHostRedirectsOnly = false;
  static constexpr int kMaxSameHostRedirects = 20;
};

class HttpTransfer : public QObject {
 public:
  explicit HttpTransfer(QObject* parent = nullptr);
  ~HttpTransfer() override;
  HttpTransfer(const HttpTransfer&) = delete;
  HttpTransfer& operator=(const HttpTransfer&) = delete;

  // Proxy host and port; an empty host means the system's own settings.
  void SetProxy(const QString& host, const QString& port);

  // Fetches url.  Resumes the awaiting task once the reply has ended.
  QCoro::Task<TransferResult> Get(QUrl url, TransferLimits limits = {});

  bool StillExecuting() const { return reply_ != nullptr; }
  // Ends the running request; its task resumes with Cancelled.
  void Cancel();

 private:
  QNetworkAccessManager* manager_;
  QNetworkReply* reply_ = nullptr;
  // Set false when the transfer is destroyed, so that a task resumed by
  // that destruction touches nothing of it.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace platform
