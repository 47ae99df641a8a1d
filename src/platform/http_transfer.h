#pragma once
// Our stand-in for the Internet Transfer control: one HTTP GET at a time,
// waited for in a local event loop (other timers and events go on), with a
// time-out, an optional proxy, cancellation from outside, and the reply's
// headers.

#include <QByteArray>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

namespace platform {

class HttpTransfer {
 public:
  enum class Result { Ok, Timeout, Failed, Cancelled, Busy };

  HttpTransfer();
  ~HttpTransfer();
  HttpTransfer(const HttpTransfer&) = delete;
  HttpTransfer& operator=(const HttpTransfer&) = delete;

  // Proxy host and port; an empty host means the system's own settings.
  void SetProxy(const QString& host, const QString& port);

  // Fetches url; body receives the reply (also on HTTP errors, which give Failed).
  Result Get(const QUrl& url, int timeoutSeconds, QByteArray* body);

  bool StillExecuting() const { return reply_ != nullptr; }
  void Cancel();

  // The last reply's status code and a header ("Last-Modified", "Content-Length").
  int StatusCode() const { return status_; }
  QString Header(const QByteArray& name) const;

 private:
  QNetworkAccessManager* manager_;
  QNetworkReply* reply_ = nullptr;
  bool cancelled_ = false;
  int status_ = 0;
  QList<QPair<QByteArray, QByteArray>> headers_;
};

}  // namespace platform
