#include "http_transfer.h"

#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

#include <QCoroNetworkReply>

namespace platform {

namespace {

// How far ahead of the program the network thread may read a reply.
constexpr qint64 kReadAhead = 512 * 1024;

}  // namespace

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
  QNetworkRequest request(url);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, limits.sameHostRedirectsOnly
                                                                     ? QNetworkRequest::UserVerifiedRedirectPolicy
                                                                     : QNetworkRequest::NoLessSafeRedirectPolicy);
  request.setTransferTimeout(limits.inactivitySeconds * 1000);
  QPointer<QNetworkReply> reply = manager_->get(request);
  reply_ = reply;
  // Qt's network thread reads the socket no further ahead than this, so
  // that the cap and the deadline, tested below as the data is taken, bound
  // what is read and held whatever the server sends.
  reply->setReadBufferSize(kReadAhead);

  // The reply is read as it arrives, so that the cap holds whatever the
  // server sends; the deadline ends a server that trickles, and one that
  // streams without end.
  QByteArray body;
  bool tooLarge = false, pastDeadline = false, headersOnly = false;
  QUrl refusedRedirect;
  const QDeadlineTimer until(limits.deadlineSeconds > 0 ? limits.deadlineSeconds * 1000 : -1);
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
  QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&body, &headersOnly, &tooLarge, reply, &limits] {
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
  QObject::connect(reply, &QNetworkReply::readyRead, reply, [&pastDeadline, &until, &take, reply] {
    if (until.hasExpired()) {
      pastDeadline = true;
      reply->abort();
      return;
    }
    if (!take(reply)) reply->abort();
  });
  if (limits.sameHostRedirectsOnly) {
    QObject::connect(reply, &QNetworkReply::redirected, reply, [&refusedRedirect, reply, url](const QUrl& to) {
      // The same server (scheme, host and port), or the same host by https.
      const bool sameHost = to.host().compare(url.host(), Qt::CaseInsensitive) == 0;
      const bool sameServer =
          to.scheme().compare(url.scheme(), Qt::CaseInsensitive) == 0 && to.port(-1) == url.port(-1);
      const bool secure = to.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
      if (sameHost && (sameServer || secure)) {
        emit reply->redirectAllowed();
        return;
      }
      refusedRedirect = to;
      reply->abort();
    });
  }
  QTimer deadline;
  if (limits.deadlineSeconds > 0) {
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply, [&pastDeadline, reply] {
      pastDeadline = true;
      reply->abort();
    });
    deadline.start(limits.deadlineSeconds * 1000);
  }

  const std::shared_ptr<bool> alive = alive_;
  if (!reply->isFinished()) co_await reply.data();
  deadline.stop();
  if (!reply) {
    result.status = TransferStatus::Cancelled;
    co_return result;
  }
  QObject::disconnect(reply, nullptr, reply, nullptr);
  if (!tooLarge && !headersOnly && reply->isOpen()) take(reply);
  const bool cancelled = reply->property("gcCancelled").toBool();
  result.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  result.headers = reply->rawHeaderPairs();
  const QNetworkReply::NetworkError error = reply->error();
  reply->deleteLater();
  if (*alive) reply_ = nullptr;

  // The length the server announced for the body, when it announced one.
  bool lengthGiven = false;
  const qint64 announced = result.Header("Content-Length").trimmed().toLongLong(&lengthGiven);
  const bool success = result.httpStatus >= 200 && result.httpStatus <= 299;

  if (cancelled || !*alive) {
    result.status = TransferStatus::Cancelled;
  } else if (!refusedRedirect.isEmpty()) {
    result.status = TransferStatus::HttpError;
    result.refusedRedirect = refusedRedirect;
  } else if (limits.sameHostRedirectsOnly && result.httpStatus >= 300 && result.httpStatus <= 399 &&
             !result.Header("Location").isEmpty()) {
    // A redirect the network library does not follow at all (to a scheme
    // it does not speak): refused as well, with where it pointed.
    result.status = TransferStatus::HttpError;
    result.refusedRedirect = url.resolved(QUrl(result.Header("Location")));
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
  } else if (result.httpStatus > 0) {
    result.status = TransferStatus::HttpError;
  } else {
    result.status = TransferStatus::ConnectFailed;
  }
  if (result.status != TransferStatus::TooLarge) {
    body.squeeze();  // the room made for the cap goes
    result.body = std::move(body);
  }
  co_return result;
}

}  // namespace platform
