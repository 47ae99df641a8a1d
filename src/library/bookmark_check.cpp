#include "bookmark_check.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <cmath>
#include <optional>

#include "config/email_settings.h"
#include "library/bookmarks.h"
#include "library/download_text.h"
#include "library/product_retrieval.h"
#include "platform/busy_pointer.h"
#include "platform/file_roads.h"
#include "platform/message_box.h"
#include "shell/commands.h"
#include "shell/frame_hold.h"
#include "shell/log.h"
#include "shell/main_frame.h"
#include "shell/program_state.h"
#include "shell/tasks.h"
#include "warnings/alert_outputs.h"
#include "warnings/mail_alerts.h"
#include "warnings/product_expiry.h"
#include "warnings/warning_alerts.h"
#include "warnings/warning_check.h"

namespace {

const QString kTitle = QStringLiteral("Galecrest Error");

// What a pass says on the status line.  Its routine texts: nothing while
// the newest warning check, one that ended after the pass began, has said
// there what it found, so that a pass never writes over a later check's
// word (a check's failure alone stands beside the pass's text).  Its
// failure stands until a later pass goes to its end, beside a later
// check's word (behind it) as a check's failure stands beside the pass's.
class PassStatus {
 public:
  void Say(const QString& text) const {
    if (!LaterCheckSaid()) Frame().SetStatus(text);
  }
  void Fail(const QString& text) const {
    if (LaterCheckSaid())
      Frame().SetFailureBehindStatus(StandingFailure::BookmarkPass, text);
    else
      Frame().SetFailure(StandingFailure::BookmarkPass, text);
  }

 private:
  bool LaterCheckSaid() const {
    const EndedChecks now = CheckEndsSoFar();
    return now.count != endsAtStart_ && now.newestSaidFound;
  }
  quint64 endsAtStart_ = CheckEndsSoFar().count;
};

// The pass's end: one that went through its bookmarks ends the failure of
// an earlier pass; one that did not is said as a failure.
void EndPass(FrameHold& caption, const PassStatus& status, bool whole) {
  caption.GiveBack();
  if (whole) {
    Frame().SetFailure(StandingFailure::BookmarkPass, QString());
    status.Say(QStringLiteral("Status: OK"));
  } else {
    status.Fail(QStringLiteral("Status: Error Processing Bookmarks"));
  }
}

// The product's text as it is printed and mailed.
QString ProductText(const QString& path) {
  const auto bytes = platform::readWholeFile(path);
  return bytes ? QString::fromLatin1(*bytes) : QString();
}

// One bookmark's new version (issued at issueStamp): the copy replaced, then the flagged actions.
QCoro::Task<> TakeNewVersion(int index, Bookmark bookmark, QString copyPath, Stamp issueStamp, PassStatus status) {
  for (const QString& old : BookmarkCopies(BookmarkList::CopyFolder(), bookmark.header)) QFile::remove(old);
  QDir().mkpath(BookmarkList::CopyFolder());
  // Read whole (a named pipe or a device in the work file's place is not read) and written aside.
  platform::ReadFailure failure = platform::ReadFailure::None;
  const std::optional<QByteArray> work = platform::readWholeFile(LibraryWorkFile(), platform::kReadCap, &failure);
  QString why;
  if (!work)
    LogEvent(QStringLiteral("Bookmarks"), 1,
             QStringLiteral("The copy could not be stored: ") + copyPath + QStringLiteral(" (") + LibraryWorkFile() +
                 QStringLiteral(" cannot be read: ") + platform::readFailureText(failure) + QLatin1Char(')'));
  else if (!platform::replaceFileAtomically(copyPath, *work, &why))
    LogEvent(
        QStringLiteral("Bookmarks"), 1,
        QStringLiteral("The copy could not be stored: ") + copyPath + QStringLiteral(" (") + why + QLatin1Char(')'));
  const QString text = ProductText(copyPath);
  BookmarkList::Instance().SetTime(index, UtcStampToLocalDayTime(StampText(issueStamp)));
  if (bookmark.print) {
    status.Say(QStringLiteral("Printing ") + bookmark.header + QStringLiteral("..."));
    PrintAlert(text, QStringLiteral("bookmark ") + bookmark.header);
  }
  if (bookmark.save) {
    status.Say(QStringLiteral("Archiving ") + bookmark.header + QStringLiteral("..."));
    MediaSave(bookmark.header.left(6) + StampText(issueStamp) + QStringLiteral(".txt"), copyPath);
  }
  if (bookmark.email) {
    status.Say(QStringLiteral("Emailing ") + bookmark.header + QStringLiteral("..."));
    const QString headline = ParseHeader(copyPath, QStringLiteral("XXX"));
    if (!LiveEmailSettings().Complete()) {
      const QString message = QStringLiteral("Cannot email/page bookmark product. Please setup your email settings");
      LogEvent(QStringLiteral("Bookmarks"), 1, message + QStringLiteral(" (") + bookmark.header + QLatin1Char(')'));
      platform::showMessageModeless(message, kTitle, platform::MsgIcon::Critical);
    } else {
      co_await SendEmailAlert(bookmark.description, text, false, headline);
    }
  }
}

}  // namespace

QCoro::Task<> CheckBookmarks() {
  BookmarkList& list = BookmarkList::Instance();
  if (list.Count() < 1 || gBookmarkPacer.busy) co_return;
  // One pass at a time, a task of its own: a warning check that ends while
  // a pass runs leaves the bookmarks to it.
  std::optional<RunningTasks::Ticket> ticket = RunningTasks::Instance().Begin(QStringLiteral("CheckBookmarks"));
  if (!ticket) co_return;
  // A stop ends the pass: one still asked for when it begins, and one asked
  // for while it runs, also when a warning check started meanwhile has
  // taken it for its own and cleared it.
  const int stopsBefore = StopRequestCount();
  auto stopped = [stopsBefore] { return gStopRequested || StopRequestCount() != stopsBefore; };
  platform::BusyPointer hourglass;
  // The caption says the pass's progress; a run that shows its own
  // meanwhile has it back when the pass ends.
  FrameHold caption(FramePart::Caption);
  const PassStatus status;
  status.Say(QStringLiteral("Status: Checking bookmarks..."));
  for (int n = 1; n <= list.Count(); ++n) {
    if (ticket->StopRequested()) co_return;  // the exit road: the frame stays as it is
    if (stopped()) {
      EndPass(caption, status, false);
      co_return;
    }
    const double done = double(n) / double(list.Count()) * 100.0;
    caption.SetCaption(QStringLiteral(" Galecrest  [Checking for new bookmarks...%1% Done]")
                           .arg(static_cast<long long>(std::nearbyint(done))));
    const Bookmark bookmark = list.Items()[n - 1];
    const RetrievalOutcome fetched = co_await RetrieveProduct(bookmark.header, bookmark.description, false, true);
    if (ticket->StopRequested()) co_return;
    Viewer().SetVersionLabel(QString());
    gVersionIndex = 0;
    if (fetched == RetrievalOutcome::TimedOut) {
      // A server that does not answer would hold every bookmark and every
      // warning check after it: the pass ends here and counts as one.
      gBookmarkPacer.busy = true;
      EndPass(caption, status, false);
      co_return;
    }
    if (fetched != RetrievalOutcome::Retrieved) continue;
    // The list may have changed while the product was fetched.
    if (n > list.Count() || list.Items()[n - 1].header != bookmark.header) continue;

    const ProductExpiry read = ReadProductExpiry(LibraryWorkFile());
    const Stamp issueStamp = read.issue != 0 ? read.issue : LocalStampToUtc(LocalClockStampText());
    const QStringList copies = BookmarkCopies(BookmarkList::CopyFolder(), bookmark.header);
    bool newer = false;
    if (!copies.isEmpty()) {
      const QString name = copies.first().section(QLatin1Char('/'), -1);
      newer = name.left(12).toLongLong() < issueStamp;
    }
    const QString copyPath = BookmarkCopyPath(BookmarkList::CopyFolder(), issueStamp, bookmark.header);
    if (read.bad || (QFile::exists(copyPath) && !newer)) continue;
    co_await TakeNewVersion(n - 1, list.Items()[n - 1], copyPath, issueStamp, status);
  }
  if (ticket->StopRequested()) co_return;
  gBookmarkPacer.busy = true;
  EndPass(caption, status, true);
}

QCoro::Task<> OpenBookmark(int index) {
  const BookmarkList& list = BookmarkList::Instance();
  if (index < 0 || index >= list.Count()) co_return;
  const Bookmark bookmark = list.Items()[index];
  const QStringList copies = BookmarkCopies(BookmarkList::CopyFolder(), bookmark.header);
  if (copies.isEmpty()) {
    platform::showMessageModeless(QStringLiteral("No Current Version of Bookmark present on hard drive."), kTitle,
                                  platform::MsgIcon::Exclamation);
    Frame().SetStatus(QStringLiteral("Status: OK"));
    co_return;
  }
  {
    platform::BusyPointer hourglass;
    QFile::remove(LibraryWorkFile());
    const std::optional<QByteArray> copy = platform::readWholeFile(copies.first());
    if (!copy || !platform::writeWorkFile(LibraryWorkFile(), *copy)) {
      Frame().SetStatus(QStringLiteral("Status: Error Processing Bookmark"));
      co_return;
    }
    co_await GetProduct(bookmark.header, bookmark.description, true, false);
    Viewer().SetVersionLabel(QString());
    gVersionIndex = 0;
  }
  Frame().SetStatus(QStringLiteral("Status: OK"));
}

std::optional<BookmarkOffer> OfferForAdding() {
  const QString key = gLastRequest.left(8);
  for (const QString& caption : BookmarkList::Instance().Captions()) {
    if (caption.contains(key)) {
      platform::showMessage(QStringLiteral("You already have a bookmark by this name!"), kTitle,
                            platform::MsgIcon::Critical);
      return std::nullopt;
    }
  }
  return BookmarkOffer{key, gLastRequest.mid(10).trimmed()};
}

void InstallBookmarks() {
  SetBookmarkCheck(&CheckBookmarks);
  CommandTable::Instance().Install(Command::OpenBookmark, [](int index) { OpenBookmark(index); });
  static QTimer* pacing = nullptr;
  if (!pacing) {
    pacing = new QTimer;
    pacing->setInterval(60000);
    QObject::connect(pacing, &QTimer::timeout, [] { gBookmarkPacer.Tick(); });
    pacing->start();
  }
}
