#include "http_transfer.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTimer>

namespace platform {

HttpTransfer::HttpTransfer() : manager_(new QNetworkAccessManager) {}

HttpTransfer::~HttpTransfer() {
  Cancel();
  delete manager_;
}

void HttpTransfer::SetProxy(const QString& host, const QString& port) {
  if (host.isEmpty()) {
    manager_->setProxy(QNetworkProxy(QNetworkProxy::DefaultProxy));
  } else {
    manager_->setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, host, quint16(port.toUInt())));
  }
}

void HttpTransfer::Cancel() {
  if (reply_) {
    cancelled_ = true;
    reply_->abort();
  }
}

QString HttpTransfer::Header(const QByteArray& name) const {
  for (const auto& [key, value] : headers_)
    if (key.compare(name, Qt::CaseInsensitive) == 0) return QString::fromLatin1(value);
  return QString();
}

HttpTransfer::Result HttpTransfer::Get(const QUrl& url, int timeoutSeconds, QByteArray* body) {
  if (reply_) return Result::Busy;
  cancelled_ = false;
  status_ = 0;
  headers_.clear();
  QNetworkRequest request(url);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  request.setTransferTimeout(timeoutSeconds * 1000);
  reply_ = manager_->get(request);
  QEventLoop loop;
  QObject::connect(reply_, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  if (!reply_->isFinished()) loop.exec();
  QNetworkReply* reply = reply_;
  reply_ = nullptr;
  status_ = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  headers_ = reply->rawHeaderPairs();
  if (body) *body = reply->readAll();
  const QNetworkReply::NetworkError error = reply->error();
  reply->deleteLater();
  if (cancelled_) return Result::Cancelled;
  if (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError) return Result::Timeout;
  if (error != QNetworkReply::NoError) return Result::Failed;
  return Result::Ok;
}

}  // namespace platform
