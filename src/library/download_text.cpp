#include "download_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "library/product_text.h"
#include "platform/program_folder.h"
#include "shell/program_settings.h"

LibraryTransferControl& Inet5() {
  static LibraryTransferControl control;
  return control;
}

QString LibraryWorkFile() { return platform::programPath(QStringLiteral("temp/tempEMWIN.txt")); }

QString DownloadText(const QString& url) {
  LibraryTransferControl& inet = Inet5();
  if (inet.StillExecuting()) return QStringLiteral("BUSY");
  inet.Http().SetProxy(gUseProxy ? gProxyServer : QString(), gProxyPort);
  QByteArray body;
  const platform::HttpTransfer::Result result = inet.Http().Get(QUrl(url), 30, &body);
  if (result != platform::HttpTransfer::Result::Ok) return QStringLiteral("error");
  QString outcome;
  if (body.isEmpty() || body.startsWith('<') || body.contains(" proxy ")) {
    body.clear();  // an error page
    outcome = QStringLiteral("error");
  }
  QDir().mkpath(QFileInfo(LibraryWorkFile()).absolutePath());
  QFile work(LibraryWorkFile());
  if (!work.open(QIODevice::WriteOnly | QIODevice::Truncate)) return QStringLiteral("error");
  work.write(body + "\r\n");
  work.close();
  NormaliseProductFile(LibraryWorkFile());
  return outcome;
}
