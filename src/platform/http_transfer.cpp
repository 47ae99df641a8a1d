#include "http_transfer.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

#include <QCoroNetworkReply>

namespace platform {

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
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  request.setTransferTimeout(limits.inactivitySeconds * 1000);
  QPointer<QNetworkReply> reply = manager_->get(request);
  reply_ = reply;

  // The reply is read as it arrives, so that the cap holds whatever the
  // server sends; the deadline ends a server that trickles.
  QByteArray body;
  bool tooLarge = false, pastDeadline = false, headersOnly = false;
  if (limits.onHeaders) {
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&headersOnly, reply, &limits] {
      if (headersOnly) return;
      TransferResult head;
      head.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
      if (head.httpStatus < 200 || head.httpStatus > 299) return;
      head.headers = reply->rawHeaderPairs();
      if (!limits.onHeaders(head)) {
        headersOnly = true;
        reply->abort();
      }
    });
  }
  QObject::connect(reply, &QNetworkReply::readyRead, reply, [&body, &tooLarge, reply, limits] {
    body += reply->readAll();
    if (limits.maxBytes > 0 && body.size() > limits.maxBytes) {
      tooLarge = true;
      reply->abort();
    }
  });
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
  if (!tooLarge && !headersOnly && reply->isOpen()) body += reply->readAll();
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
  } else if (error == QNetworkReply::NoError) {
    result.status = TransferStatus::Ok;
  } else if (result.httpStatus > 0) {
    result.status = TransferStatus::HttpError;
  } else {
    result.status = TransferStatus::ConnectFailed;
  }
  if (result.status != TransferStatus::TooLarge) result.body = std::move(body);
  co_return result;
}

}  // namespace platform
