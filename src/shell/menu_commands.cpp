/*
 * Carries out the menu commands that open the log file, the release notes and the help page, plus
 * the program update check. Each viewer command builds a URL and hands it to OpenOrSay, which asks
 * the desktop to open it and shows a message only when that fails. The update check is a coroutine
 * that takes a running-task ticket, downloads the version file, then compares its first line with
 * ProgramVersionText(). After each wait it checks whether it was asked to stop, and it offers the
 * download page only when the two versions differ.
 */
#include "menu_commands.h"

#include <QUrl>
#include <optional>

#include "platform/busy_pointer.h"
#include "platform/message_box.h"
#include "platform/open_external.h"
#include "platform/program_folder.h"
#include "platform/servers.h"
#include "shell/neighbours.h"
#include "shell/tasks.h"
#include "version.h"

namespace {

const QString kTitle = QStringLiteral("Galecrest");

// What the desktop cannot open is named in the message: a file by its path.
void OpenOrSay(const QUrl& url, const QString& what) {
  if (platform::openExternal(url)) return;
  // A local file is named by its native path rather than as a file: URL, so the user sees a path
  // they can find.
  const QString address = url.isLocalFile() ? url.toLocalFile() : url.toString();
  platform::showMessage(QStringLiteral("Galecrest could not find a default viewer to load %1 (%2).").arg(what, address),
                        kTitle);
}

}  // namespace

QString ProgramVersionText() { return QStringLiteral("%1.%2").arg(kVersionMajor).arg(kVersionMinor); }

void ViewLogFile() {
  OpenOrSay(QUrl::fromLocalFile(platform::programPath(QStringLiteral("galecrest.log"))),
            QStringLiteral("the log file"));
}

void ViewWhatsNew() {
  OpenOrSay(QUrl::fromLocalFile(platform::programPath(QStringLiteral("whatsnew.txt"))),
            QStringLiteral("the list of what's new"));
}

void OpenHelpPage() {
  OpenOrSay(QUrl(platform::serverAddress(platform::kWebSite) + QStringLiteral("/galecrest_help.htm")),
            QStringLiteral("the help page"));
}

QCoro::Task<UpdateCheck> CheckForProgramUpdate() {
  // Begin yields no ticket while a task of the same name is running, so a second start returns at
  // once without any message.
  std::optional<RunningTasks::Ticket> ticket = RunningTasks::Instance().Begin(QStringLiteral("UpdateCheck"));
  if (!ticket) co_return UpdateCheck::AlreadyRunning;
  const QString version = ProgramVersionText();
  const QString site = platform::serverAddress(platform::kWebSite);
  platform::DownloadResult download;
  {
    // The busy pointer is scoped to this block so that it ends as soon as the download finishes,
    // before any message box appears.
    platform::BusyPointer hourglass;
    download = co_await Services().library->DownloadText(site + QStringLiteral("/GCversion.txt"));
  }
  // Checked after the wait because the exit road may have asked the task to stop while the
  // download was in flight; in that case nothing is shown.
  if (download.status == platform::DownloadStatus::Cancelled || ticket->StopRequested())
    co_return UpdateCheck::Cancelled;
  if (download.status == platform::DownloadStatus::Busy) {
    // Another download holds the library's transfer: the server is not down.
    platform::showMessageModeless(
        QStringLiteral("Galecrest is busy with another download. Please check for an update again in a moment."),
        kTitle);
    co_return UpdateCheck::Busy;
  }
  if (!download.ok()) {
    platform::showMessageModeless(
        QStringLiteral("The Server is down. Cannot determine latest updated version. Please check back later."),
        kTitle);
    co_return UpdateCheck::ServerDown;
  }
  // The first line of the version file (the text arrives with CR LF line ends).
  QString latest = QString::fromLatin1(download.data.left(download.data.indexOf('\n')));
  if (latest.endsWith(QLatin1Char('\r'))) latest.chop(1);
  const QString title = QStringLiteral("Galecrest Program Update");
  // This is an exact string comparison, so a server version older than the running one also leads
  // to the download offer.
  if (latest == version) {
    platform::showMessageModeless(
        QStringLiteral("Your Version ") + version + QStringLiteral(" is the most current version of Galecrest."),
        title);
    co_return UpdateCheck::Current;
  }
  const bool yes = co_await platform::askYesNoAsync(
      QStringLiteral("Your Version is ") + version + QStringLiteral(". The latest version is ") + latest +
          QStringLiteral(".\r\nWould you like to download the latest version now?"),
      title);
  // Checked again because the question can wait on the user for any length of time.
  if (ticket->StopRequested()) co_return UpdateCheck::Cancelled;
  if (!yes) co_return UpdateCheck::Declined;
  const QUrl page(site + QStringLiteral("/download.html"));
  if (!platform::openExternal(page)) platform::showMessageModeless(platform::openFailureText(page), kTitle);
  // The result is Downloading even when the page could not be opened; the failure is only reported
  // to the user.
  co_return UpdateCheck::Downloading;
}
