#include "rapidcast_upload.h"

#include <QFuture>
#include <QLocale>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

QCoro::Task<platform::FtpResult> PutSummaryFile(platform::FtpAccount account, QString remoteFolder, QString file,
                                                std::shared_ptr<std::atomic<bool>> cancel, QObject* context,
                                                std::function<void()> loggedIn) {
  QPointer<QObject> guard(context);
  platform::FtpControl control;
  control.cancel = cancel.get();
  control.onLoggedIn = [guard, loggedIn] {
    // From the worker thread to the window's thread.
    if (QObject* target = guard.data())
      QMetaObject::invokeMethod(
          target,
          [guard, loggedIn] {
            if (guard && loggedIn) loggedIn();
          },
          Qt::QueuedConnection);
  };
  // The worker gets copies of everything it reads; the flag lives as long as either side.
  QFuture<platform::FtpResult> put = QtConcurrent::run([account, remoteFolder, file, control, cancel] {
    return platform::FtpPutFiles(account, remoteFolder, {file}, control);
  });
  co_return co_await put;
}

namespace {
// A number as the log has always written it: a blank for the sign, the digits, a blank.
QString Number(int n) {
  return (n < 0 ? QStringLiteral("-") : QStringLiteral(" ")) + QString::number(qAbs(n)) + QLatin1Char(' ');
}
}  // namespace

QString SummaryUploadLogEntry(const QDateTime& local, const QString& errorText, const QString& server, int connection,
                              int session) {
  const QString crlf = QStringLiteral("\r\n");
  const QString when = QLocale::c().toString(local, QStringLiteral("MM/dd/yyyy h:mm AP"));
  return when + crlf + errorText + crlf + server + crlf + Number(connection) + crlf + Number(session) + crlf;
}
