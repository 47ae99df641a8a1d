#include "http_transfer.h"

#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPointer>
#include <QSslError>
#include <QTextBoundaryFinder>
#include <QTimer>

#include <QCoroNetworkReply>

namespace platform {

namespace {

// How far ahead of the program the network thread may read a reply.
constexpr qint64 kReadAhead = 512 * 1024;

// What the network library's error says of a request without a reply.
TransferFailure FailureOf(QNetworkReply::NetworkError error, bool certificateRefused) {
  switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
      return TransferFailure::CouldNotConnect;
    case QNetworkReply::SslHandshakeFailedError:
      return certificateRefused ? TransferFailure::CertificateNotTrusted : TransferFailure::SecureConnectionFailed;
    case QNetworkReply::RemoteHostClosedError:
      return TransferFailure::ConnectionClosed;
    case QNetworkReply::TooManyRedirectsError:
      return TransferFailure::TooManyRedirects;
    default:
      return TransferFailure::None;
  }
}

// The host of an absolute address as written ("scheme://user@host:port/..."):
// what stands between "//" and the path, less the user and the port.
QString WrittenHost(const QString& address) {
  const qsizetype slashes = address.indexOf(QLatin1String("//"));
  if (slashes < 0) return QString();
  const qsizetype from = slashes + 2;
  qsizetype end = from;
  while (end < address.size() && address[end] != QLatin1Char('/') && address[end] != QLatin1Char('?') &&
         address[end] != QLatin1Char('#'))
    ++end;
  QString host = address.mid(from, end - from);
  host = host.mid(host.lastIndexOf(QLatin1Char('@')) + 1);
  // A port after the host (after the "]" of an IPv6 address).
  const qsizetype colon = host.lastIndexOf(QLatin1Char(':'));
  if (colon >= 0 && colon > host.lastIndexOf(QLatin1Char(']'))) host.truncate(colon);
  return host;
}

}  // namespace

int EffectivePort(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  const int standard = scheme == QLatin1String("http")    ? 80
                       : scheme == QLatin1String("https") ? 443
                       : scheme == QLatin1String("ftp")   ? 21
                                                          : -1;
  return url.port(standard);
}

QString TransferStatusWord(TransferStatus status) {
  switch (status) {
    case TransferStatus::Ok:
      return QStringLiteral("ok");
    case TransferStatus::HttpError:
      return QStringLiteral("http error");
    case TransferStatus::ConnectFailed:
      return QStringLiteral("connection failed");
    case TransferStatus::Timeout:
      return QStringLiteral("timeout");
    case TransferStatus::Cancelled:
      return QStringLiteral("cancelled");
    case TransferStatus::Busy:
      return QStringLiteral("busy");
    case TransferStatus::TooLarge:
      return QStringLiteral("too large");
    case TransferStatus::ShortBody:
      return QStringLiteral("short body");
  }
  return QString();
}

QString ServerText(const QString& text, int max) {
  if (text.size() <= max) return text;
  // The last boundary between two shown characters at or before the cut.
  QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
  characters.setPosition(qMax(0, max - 3));
  if (!characters.isAtBoundary()) characters.toPreviousBoundary();
  return text.left(qMax<qsizetype>(0, characters.position())) + QStringLiteral("...");
}

QString NoReplyWords(const TransferResult& reply) {
  const int port = EffectivePort(reply.lastUrl);
  const QString at = QStringLiteral(" (") + ServerText(reply.lastUrl.host()) +
                     (port > 0 ? QStringLiteral(":%1").arg(port) : QString()) + QLatin1Char(')');
  switch (reply.failure) {
    case TransferFailure::None:
      break;
    case TransferFailure::CouldNotConnect:
      return QStringLiteral("could not connect") + at;
    case TransferFailure::CertificateNotTrusted:
      return QStringLiteral("certificate not trusted") + at;
    case TransferFailure::SecureConnectionFailed:
      return QStringLiteral("secure connection failed") + at;
    case TransferFailure::ConnectionClosed:
      return QStringLiteral("connection closed without a reply") + at;
    case TransferFailure::TooManyRedirects:
      return QStringLiteral("too many redirects");
  }
  return QString();
}

QString TransferResult::Header(const QByteArray& name) const {
  for (const auto& [key, value] : headers)
    if (key.compare(name, Qt::CaseInsensitive) == 0) return QString::fromLatin1(value);
  return QString();
}

HttpTransfer::HttpTransfer(QObject* parent) : QObject(parent), manager_(new QNetworkAccessManager(this)) {}

HttpTransfer::~HttpTransfer() {
  *alive_ = false;
  Cancel();
}

void HttpTransfer::SetProxy(const QString& host, const QString& port) {
  if (host.isEmpty()) {
    manager_->setProxy(QNetworkProxy(QNetworkProxy::DefaultProxy));
  } else {
    manager_->setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, host, quint16(port.toUInt())));
  }
}

void HttpTransfer::Cancel() {
  if (!reply_) return;
  reply_->setProperty("gcCancelled", true);
  reply_->abort();
}

QCoro::Task<TransferResult> HttpTransfer::Get(QUrl url, TransferLimits limits) {
  TransferResult result;
  if (reply_) {
    result.status = TransferStatus::Busy;
    co_return result;
  }
  // The reply is read as it arrives, so that the cap holds whatever the
  // server sends; the deadline ends a server that trickles, and one that
  // streams without end.  Both span every redirect of the request.
  QByteArray body;
  bool tooLarge = false, pastDeadline = false, headersOnly = false;
  bool tooManyRedirects = false, certificateRefused = false;
  QUrl refusedRedirect;
  const QDeadlineTimer until(limits.deadlineSeconds > 0 ? limits.deadlineSeconds * 1000 : -1);
  QPointer<QNetworkReply> reply;
  QTimer deadline;
  if (limits.deadlineSeconds > 0) {
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &deadline, [&pastDeadline, &reply] {
      pastDeadline = true;
      if (reply) reply->abort();
    });
    deadline.start(limits.deadlineSeconds * 1000);
  }
  // Takes what has arrived into the body, which never holds more than the
  // cap; false when it would.
  auto take = [&body, &tooLarge, &limits](QNetworkReply* from) {
    const qint64 incoming = from->bytesAvailable();
    if (limits.maxBytes > 0 && body.size() + incoming > limits.maxBytes) {
      tooLarge = true;
      return false;
    }
    body += from->readAll();
    return true;
  };

  // The transfer on its own server follows the redirects itself (the
  // network library's redirects verified one by one lose their way on a
  // chain): each one to the same server is a new request, counted.
  QUrl at = url;
  int redirects = 0;
  int redirectStatus = 0;  // the status of the last redirect followed
  bool cancelled = false;
  QNetworkReply::NetworkError error = QNetworkReply::NoError;
  const std::shared_ptr<bool> alive = alive_;
  for (;;) {
    QNetworkRequest request(at);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, limits.sameHostRedirectsOnly
                                                                       ? QNetworkRequest::ManualRedirectPolicy
                                                                       : QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(limits.inactivitySeconds * 1000);
    reply = manager_->get(request);
    reply_ = reply;
    // Qt's network thread reads the socket no further ahead than this, so
    // that the cap and the deadline, tested below as the data is taken,
    // bound what is read and held whatever the server sends.
    reply->setReadBufferSize(kReadAhead);

    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&body, &headersOnly, &tooLarge, &reply, &limits] {
      if (headersOnly || tooLarge) return;
      // A body announced past the cap is not read at all.
      bool lengthGiven = false;
      const qint64 announced = reply->rawHeader("Content-Length").trimmed().toLongLong(&lengthGiven);
      lengthGiven = lengthGiven && announced >= 0;
      if (limits.maxBytes > 0 && lengthGiven && announced > limits.maxBytes) {
        tooLarge = true;
        reply->abort();
        return;
      }
      // The body's room, made once: a body that grew by copies would hold
      // twice its size for a moment.  Pages not yet written take no memory.
      if (limits.maxBytes > 0) body.reserve(lengthGiven ? announced : limits.maxBytes);
      if (!limits.onHeaders) return;
      TransferResult head;
      head.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
      if (head.httpStatus < 200 || head.httpStatus > 299) return;
      head.headers = reply->rawHeaderPairs();
      if (!limits.onHeaders(head)) {
        headersOnly = true;
        reply->abort();
      }
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&pastDeadline, &until, &take, &reply] {
      if (until.hasExpired()) {
        pastDeadline = true;
        reply->abort();
        return;
      }
      if (!take(reply)) reply->abort();
    });
    // A TLS handshake that fails after these is a certificate refused.
    QObject::connect(reply, &QNetworkReply::sslErrors, reply, [&certificateRefused](const QList<QSslError>& errors) {
      certificateRefused = certificateRefused || !errors.isEmpty();
    });

    if (!reply->isFinished()) co_await reply.data();
    if (!reply) {
      deadline.stop();
      result.status = TransferStatus::Cancelled;
      co_return result;
    }
    QObject::disconnect(reply, nullptr, reply, nullptr);
    if (!tooLarge && !headersOnly && reply->isOpen()) take(reply);
    cancelled = reply->property("gcCancelled").toBool();
    result.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.headers = reply->rawHeaderPairs();
    result.lastUrl = reply->url();
    error = reply->error();
    reply->deleteLater();
    if (*alive) reply_ = nullptr;
    if (cancelled || !*alive || !limits.sameHostRedirectsOnly || tooLarge || pastDeadline) break;

    // A redirect: followed to the same server (scheme, host and port), or
    // to the same host by https; any other is refused with where it pointed.
    const QString location = result.Header("Location");
    if (result.httpStatus < 300 || result.httpStatus > 399 || location.isEmpty()) break;
    const QUrl to = at.resolved(QUrl(location));
    const bool sameHost = to.host().compare(url.host(), Qt::CaseInsensitive) == 0;
    const bool sameServer =
        to.scheme().compare(url.scheme(), Qt::CaseInsensitive) == 0 && EffectivePort(to) == EffectivePort(url);
    const bool secure = to.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    if (!to.isValid() || !sameHost || !(sameServer || secure)) {
      refusedRedirect = to;
      result.refusedRedirectHost = to.host().isEmpty() ? WrittenHost(location) : to.host();
      break;
    }
    if (++redirects > TransferLimits::kMaxSameHostRedirects) {
      tooManyRedirects = true;
      break;
    }
    redirectStatus = result.httpStatus;
    at = to;
    body.clear();
  }
  deadline.stop();

  // The length the server announced for the body, when it announced one.
  bool lengthGiven = false;
  const qint64 announced = result.Header("Content-Length").trimmed().toLongLong(&lengthGiven);
  const bool success = result.httpStatus >= 200 && result.httpStatus <= 299;

  if (cancelled || !*alive) {
    result.status = TransferStatus::Cancelled;
  } else if (!refusedRedirect.isEmpty()) {
    result.status = TransferStatus::HttpError;
    result.refusedRedirect = refusedRedirect;
  } else if (tooManyRedirects) {
    result.status = TransferStatus::HttpError;
    result.failure = TransferFailure::TooManyRedirects;
  } else if (headersOnly) {
    result.status = TransferStatus::Ok;
    result.stoppedAfterHeaders = true;
    body.clear();
  } else if (tooLarge) {
    result.status = TransferStatus::TooLarge;
  } else if (pastDeadline || error == QNetworkReply::TimeoutError || error == QNetworkReply::OperationCanceledError) {
    result.status = TransferStatus::Timeout;
  } else if (success && lengthGiven && body.size() < announced) {
    result.status = TransferStatus::ShortBody;
  } else if (success && error != QNetworkReply::NoError) {
    // The connection broke off in the body of a reply without a length.
    result.status = TransferStatus::ShortBody;
  } else if (error == QNetworkReply::NoError) {
    result.status = TransferStatus::Ok;
  } else if (result.httpStatus > 0 || redirects > 0) {
    // An error status, or a redirect followed to where there was no reply
    // (an HTTP error with the redirect's status, as the network library's
    // own redirects give it).
    result.status = TransferStatus::HttpError;
    if (result.httpStatus == 0) result.httpStatus = redirectStatus;
    result.failure = FailureOf(error, certificateRefused);
  } else {
    result.status = TransferStatus::ConnectFailed;
    result.failure = FailureOf(error, certificateRefused);
  }
  if (result.status != TransferStatus::TooLarge) {
    body.squeeze();  // the room made for the cap goes
    result.body = std::move(body);
  }
  co_return result;
}

}  // namespace platform
