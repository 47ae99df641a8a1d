#include "uploader.h"

#include <QDir>
#include <QLocale>

#include <cstdio>

#include "platform/clock.h"
#include "platform/file_roads.h"
#include "platform/ftp_client.h"
#include "platform/program_folder.h"
#include "platform/system_info.h"
#include "shell/log.h"
#include "shell/reg_settings.h"
#include "shell/settings_schema.h"
#include "shell/system_routines.h"

namespace {

const QString kUnknown = QStringLiteral("Error details not available. : ");

// How long gcupload waits in all for another program's lock on the settings store.
constexpr int kStoreWaitMs = 15000;

void LogError(int number, const QString& text) {
  AppendUploadEntry(QStringLiteral("Map Upload Error: ") + QString::number(number) + QStringLiteral(" : ") + text);
}

}  // namespace

QString UploadErrorText(int code) {
  const QString text = InternetErrorText(code);
  if (text.startsWith(kUnknown)) return kUnknown + QString::number(qint64(code) + 12000);
  return text;
}

void AppendUploadEntry(const QString& secondLine) {
  const QDateTime now = platform::clock().nowLocal();
  const QString stamp = QLocale::c().toString(now.time(), QStringLiteral("hh:mm AP")) + QLatin1Char(' ') +
                        QStringLiteral("%1/%2/%3")
                            .arg(now.date().month())
                            .arg(now.date().day())
                            .arg(now.date().year() % 100, 2, 10, QLatin1Char('0'));
  // Appended to the log under its lock, as the program's own entries are written.
  const QByteArray entry =
      (QStringLiteral("Date/Time: ") + stamp + QStringLiteral("\r\n") + secondLine + QStringLiteral("\r\n")).toUtf8();
  AppendLogEntry(QStringLiteral("gcupload"), secondLine, entry);
}

int RunUpload() {
  // gcupload only appends to the log: what the shared code logs (the
  // settings store's note that no secret service answered) is appended as
  // the program writes it, an entry of its own and no upload's failure.
  SetLogEventRoad([](const QString& tag, int number, const QString& text) {
    AppendLogEntry(QStringLiteral("gcupload"), tag + QStringLiteral(": ") + text,
                   (QStringLiteral("\r\n") + LogEntryText(tag, number, text)).toUtf8());
  });
  // One copy at a time: a second one ends at once, logging nothing.  A
  // lock that cannot be taken is logged, naming its file.
  platform::FileLock single(platform::programPath(QStringLiteral("gcupload.lock")),
                            platform::FileLock::Wait::DontBlock);
  if (single.unavailable()) {
    LogError(75, QStringLiteral("The lock file cannot be taken: ") + single.failure());
    return 0;
  }
  if (!single.locked()) return 0;

  CRegSettings settings(QStringLiteral("Galecrest"));
  settings.SetCompany(QStringLiteral("Kestrelon Inc"));
  settings.SetAppName(QStringLiteral("Galecrest"));
  // No window waits on it: another program's lock is waited for, once, for
  // the whole account; past that the map is not uploaded, and why is logged.
  // So is a store it may not read: the account is asked for only when the
  // store was read and lacks it.
  settings.SetLockWait(kStoreWaitMs);
  const platform::StoreTrouble trouble = settings.ReadStore();
  if (trouble != platform::StoreTrouble::None) {
    QString why = CRegSettings::TroubleText(trouble);
    why[0] = why[0].toUpper();
    LogError(1, why + QStringLiteral(" (") + settings.StorePath() + QStringLiteral("): the map images were not uploaded"));
    return 0;
  }
  // Read now: a lock taken meanwhile is waited on a moment at most (the values read come from the copy read).
  settings.SetLockWait(platform::Registry::kLockWaitMs);
  platform::FtpAccount account;
  account.host = setting::Get(settings, setting::WWAFTPServer);
  account.user = setting::Get(settings, setting::WWAFTPUsername);
  account.password = setting::Get(settings, setting::WWAFTPPassword);
  bool portOk = false;
  account.port = setting::Get(settings, setting::WWAFTPPort).trimmed().toInt(&portOk);
  if (!portOk || account.port <= 0 || account.port > 65535) account.port = 21;
  const QString folder = setting::Get(settings, setting::WWAFTPRemoteDir);
  if (account.host.isEmpty() || account.user.isEmpty() || account.password.isEmpty()) {
    LogError(1,
             QStringLiteral("Please run the Galecrest save utility and enter your FTP server, username and password"));
    return 0;
  }

  // The images in listing order, hidden files left out.  Only plain files of
  // the folder's own are put: what a link points to (a file of the user's)
  // never is, and why is logged.
  const QDir dir(platform::programFolder());
  QStringList files;
  for (const QString& name : dir.entryList({QStringLiteral("galecrest_wwa.*")}, QDir::Files, QDir::Name)) {
    platform::ReadFailure failure = platform::ReadFailure::None;
    if (platform::readOwnFile(dir.filePath(name), platform::kReadCap, &failure))
      files << dir.filePath(name);
    else
      LogError(75, platform::cannotReadText(name, failure) + QStringLiteral(": not uploaded"));
  }
  if (files.isEmpty()) return 0;

  const platform::FtpResult result = platform::FtpPutFiles(account, folder, files);
  if (!result.ok()) {
    platform::setLastResponseInfo(result.reply);
    AppendUploadEntry(QStringLiteral("Map UploadError: ") + UploadErrorText(result.code));
  }
  return 0;
}
