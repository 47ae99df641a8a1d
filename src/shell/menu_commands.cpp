#include "menu_commands.h"

#include <QApplication>
#include <QCursor>
#include <QUrl>

#include "platform/message_box.h"
#include "platform/open_external.h"
#include "platform/program_folder.h"
#include "platform/servers.h"
#include "platform/text_file.h"
#include "shell/app.h"
#include "shell/neighbours.h"

namespace {

const QString kTitle = QStringLiteral("Galecrest");

void OpenOrSay(const QUrl& url, const QString& failure) {
  if (!platform::openExternal(url)) platform::showMessage(failure, kTitle);
}

// The hourglass while a command waits.
struct WaitCursor {
  WaitCursor() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::setOverrideCursor(Qt::WaitCursor);
  }
  ~WaitCursor() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::restoreOverrideCursor();
  }
};

}  // namespace

QString ProgramVersionText() { return QStringLiteral("%1.%2").arg(kVersionMajor).arg(kVersionMinor); }

void ViewLogFile() {
  OpenOrSay(QUrl::fromLocalFile(platform::programPath(QStringLiteral("galecrest.log"))),
            QStringLiteral("Galecrest could not find a default viewer to load the log file."));
}

void ViewWhatsNew() {
  OpenOrSay(QUrl::fromLocalFile(platform::programPath(QStringLiteral("whatsnew.txt"))),
            QStringLiteral("Galecrest could not find a default viewer to load the help file."));
}

void OpenHelpPage() {
  OpenOrSay(QUrl(platform::serverAddress(platform::kWebSite) + QStringLiteral("/galecrest_help.htm")),
            QStringLiteral("Galecrest could not find a default viewer to load the help file."));
}

UpdateCheck CheckForProgramUpdate() {
  const QString version = ProgramVersionText();
  const QString site = platform::serverAddress(platform::kWebSite);
  QString result;
  {
    WaitCursor wait;
    result = Services().library->DownloadText(site + QStringLiteral("/GCversion.txt"));
  }
  if (!result.isEmpty()) {
    platform::showMessage(
        QStringLiteral("The Server is down. Cannot determine latest updated version. Please check back later."), kTitle);
    return UpdateCheck::ServerDown;
  }
  const auto lines = platform::readLines(platform::programPath(QStringLiteral("temp/tempEMWIN.txt")));
  const QString latest = lines && !lines->isEmpty() ? lines->first() : QString();
  const QString title = QStringLiteral("Galecrest Program Update");
  if (latest == version) {
    platform::showMessage(QStringLiteral("Your Version ") + version + QStringLiteral(" is the most current version of Galecrest."),
                          title);
    return UpdateCheck::Current;
  }
  if (!platform::askYesNo(QStringLiteral("Your Version is ") + version + QStringLiteral(". The latest version is ") +
                              latest + QStringLiteral(".\r\nWould you like to download the latest version now?"),
                          title))
    return UpdateCheck::Declined;
  platform::openExternal(QUrl(site + QStringLiteral("/download.html")));
  return UpdateCheck::Downloading;
}
