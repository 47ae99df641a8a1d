#include "graphics_cycle.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>

#include "config/alarm_table.h"
#include "library/graphic_product.h"
#include "library/product_items.h"
#include "platform/file_roads.h"
#include "platform/message_box.h"
#include "platform/program_folder.h"
#include "platform/servers.h"
#include "shell/frame_hold.h"
#include "shell/log.h"
#include "shell/main_frame.h"
#include "shell/program_settings.h"
#include "shell/program_state.h"
#include "warnings/warning_lists.h"

using platform::TransferStatus;

namespace {

struct Picture {
  int row;
  const char* path;
  const char* file;
  const char* item;
  const char* parent;  // or nullptr
  const char* caption;
  int heightMargin;  // twips; the width margin is 120
};
const Picture kPictures[] = {
    {1, "/products/watch/validww.png", "ww.png", "mnuWW", "mnuWWBox", "Current Active Weather Watch Boxes", 700},
    {5, "/products/outlook/day1otlk.gif", "swody1.png", "mnuSWODY1G", "mnuSPCOutlook", "SPC Day 1 Convective Outlook",
     600},
    {5, "/products/outlook/day1probotlk_torn.gif", "swody1torn.png", "mnuSWODY1GPT", "mnuSPCOutlook",
     "SPC Day 1 Tornado Probabilities", 600},
    {5, "/products/outlook/day1probotlk_wind.gif", "swody1wind.png", "mnuSWODY1GPW", "mnuSPCOutlook",
     "SPC Day 1 Damaging Wind Probabilities", 600},
    {5, "/products/outlook/day1probotlk_hail.gif", "swody1hail.png", "mnuSWODY1GPH", "mnuSPCOutlook",
     "SPC Day 1 Severe Hail Probabilities", 600},
    {6, "/products/outlook/day2otlk.gif", "swody2.png", "mnuSWODY2G", "mnuSPCOutlook", "SPC Day 2 Convective Outlook",
     600},
    {6, "/products/outlook/day2probotlk_any.gif", "swody2prob.png", "mnuSWODY2GP", "mnuSPCOutlook",
     "SPC Day 2 Convective Outlook Probabilities", 600},
    {7, "/products/outlook/day3otlk.gif", "swody3.png", "mnuSWODY3G", "mnuSPCOutlook", "SPC Day 3 Convective Outlook",
     600},
    {7, "/products/outlook/day3prob.gif", "swody3prob.png", "mnuSWODY3GP", "mnuSPCOutlook",
     "SPC Day 3 Convective Outlook Probabilities", 600},
    {9, "/climo/reports/today.gif", "spcreports.png", "mnuSPCSevereG", nullptr,
     "NWS Received Storm Reports - Since Midnight", 500},
};

int& TimeoutSeconds() {
  static int seconds = 30;
  return seconds;
}

bool& Running() {
  static bool running = false;
  return running;
}

void SetBoth(const char* item, bool enabled) {
  ProductItems::Instance().SetEnabled(ProductItems::Main, QLatin1String(item), enabled);
  ProductItems::Instance().SetEnabled(ProductItems::Text, QLatin1String(item), enabled);
}

// A picture the viewers can show: PNG or GIF data.
bool IsPicture(const QByteArray& bytes) {
  return bytes.startsWith("\x89PNG\r\n\x1a\n") || bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a");
}

QString PicturePath(const Picture& p) {
  return platform::programPath(QStringLiteral("national/") + QLatin1String(p.file));
}

// The picture's item and its parent, in the main window and then in the text viewer.
void EnableItems(const Picture& p) {
  ProductItems::Instance().SetEnabled(ProductItems::Main, QLatin1String(p.item), true);
  if (p.parent) ProductItems::Instance().SetEnabled(ProductItems::Main, QLatin1String(p.parent), true);
  ProductItems::Instance().SetEnabled(ProductItems::Text, QLatin1String(p.item), true);
  if (p.parent) ProductItems::Instance().SetEnabled(ProductItems::Text, QLatin1String(p.parent), true);
}

}  // namespace

void SetGraphicsTimeout(int seconds) { TimeoutSeconds() = seconds; }

bool GraphicsCycleRunning() { return Running(); }

CycleTransfer& PictureTransfer() {
  static auto* inet = new CycleTransfer;  // lives as long as the program
  return *inet;
}

const QStringList& StoredPictureNames() {
  static const QStringList names = [] {
    QStringList list;
    for (const Picture& p : kPictures) list << QLatin1String(p.file);
    return list;
  }();
  return names;
}

QCoro::Task<> SPCGDL(QString earlierFailure) {
  if (Running()) co_return;  // a start during a run is dropped
  Running() = true;
  const QString tag = QStringLiteral("SPCGDL");
  // Only a stop asked for during the run ends it (the program's end always).
  const int stopsBefore = StopRequestCount();
  MainFrame& frame = Frame();
  // The caption, which says the cycle's progress: given back however the
  // cycle ends (left as it is on the program's way out).
  FrameHold held(FramePart::Caption);
  CycleTransfer& inet = PictureTransfer();

  for (const Picture& p : kPictures) SetBoth(p.item, false);
  bool selected[10] = {};
  int count = 0, written = 0;
  for (int row : {1, 5, 6, 7, 9}) {
    if (!LiveAlarmTable().IsOn(kNationalGrid, row, kColCheck)) continue;
    for (int i = 0; i < 10; ++i)
      if (kPictures[i].row == row) {
        selected[i] = true;
        ++count;
      }
  }

  // A cycle that ends before its last picture: the pictures it has not
  // fetched that are still on the disk from an earlier cycle keep their
  // items (those it fetched have theirs), and the caption no longer says
  // that it checks.
  auto endEarly = [&](int from) {
    for (int j = from; j < 10; ++j)
      if (selected[j] && QFileInfo(PicturePath(kPictures[j])).isFile()) EnableItems(kPictures[j]);
    held.GiveBack();
    inet.Cancel();
    Running() = false;
  };
  // A stop asked for during the cycle (or a request cancelled from outside
  // while the program goes on) is said and logged as the text cycle says
  // it, the national products' failure until a later national run
  // completes.  The program's own end (Exit, a
  // termination signal, the session's end) ends it silently.
  const auto stopped = [stopsBefore] { return ProgramEnding() || StopRequestCount() != stopsBefore; };
  auto endStopped = [&](int from, bool byStop) {
    if (ProgramEnding()) {
      LogVerbose(tag, QString());
      Running() = false;
      return;
    }
    const QString said = byStop ? QStringLiteral("Stopped (national products)")
                                : QStringLiteral("Download cancelled (national products)");
    LogEvent(tag, 18, said);
    frame.SetFailure(StandingFailure::National, said);
    endEarly(from);
  };

  const QString site = platform::serverAddress(platform::kSpcWebSite);
  for (int i = 0; i < 10; ++i) {
    const Picture& p = kPictures[i];
    if (!selected[i]) {
      inet.Cancel();
      continue;
    }
    const int percent = count > 0 ? int(std::nearbyint(written * 100.0 / count)) : 0;
    held.SetCaption(QStringLiteral(" Galecrest   [Checking for new national graphics...%1% Done]").arg(percent));
    if (stopped()) {
      endStopped(i, true);
      co_return;
    }
    LogVerbose(tag, QStringLiteral("Verbose Logging DLSPCGraphics Begin: %1").arg(i + 1));
    inet.Http().SetProxy(Options().ProxyServerInUse(), Options().proxyPort);
    platform::TransferLimits limits;
    limits.inactivitySeconds = TimeoutSeconds();
    limits.deadlineSeconds = 300;
    limits.maxBytes = 16 * 1024 * 1024;
    const platform::TransferResult reply = co_await inet.Http().Get(QUrl(site + QLatin1String(p.path)), limits);
    LogVerbose(tag, QStringLiteral("Verbose Logging DLSPCGraphics End: %1").arg(i + 1));
    if (reply.status == TransferStatus::Cancelled || stopped()) {
      endStopped(i, stopped());
      co_return;
    }
    if (reply.status == TransferStatus::Timeout) {
      frame.SetStatus(QStringLiteral("Request for image timed out. Please wait and try again later."));
      LogEvent(tag, 35761, QStringLiteral("Timeout fetching ") + QLatin1String(p.path));
      endEarly(i);
      co_return;
    }
    if (reply.status == TransferStatus::ConnectFailed || reply.status == TransferStatus::ShortBody) {
      // The site cannot be reached: the pictures after this one would fail
      // alike, so the cycle ends here, with the status line as it was.
      LogEvent(tag, 35756,
               QStringLiteral("The picture site cannot be reached at ") + QLatin1String(p.path) + QStringLiteral(": ") +
                   platform::TransferStatusWord(reply.status));
      endEarly(i);
      co_return;
    }
    // Only a picture replaces the stored one, and only whole; a missing
    // picture leaves the others to be fetched.
    if (!reply.ok() || !IsPicture(reply.body)) {
      LogEvent(
          tag, reply.ok() ? 13 : 35756,
          QStringLiteral("No picture at ") + QLatin1String(p.path) + QStringLiteral(": ") +
              (reply.ok() ? QStringLiteral("the reply is no PNG or GIF") : platform::TransferStatusWord(reply.status)));
      inet.Cancel();
      continue;
    }
    // Written aside and renamed into place: a failed write (a full disk)
    // leaves the picture stored before whole and gives back the room that
    // the new one took, so that the log finds room for its entry.
    const QString path = PicturePath(p);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QString why;
    if (!platform::replaceFileAtomically(path, reply.body, &why)) {
      // A picture that cannot be written ends the cycle, said as the text
      // cycles say theirs; the pictures still stored keep their items.
      LogEvent(tag, 75, QStringLiteral("Path/File access error: ") + why);
      frame.SetStatus(WriteFailure{why, QStringLiteral("national ") + QLatin1String(p.file)}.Status());
      endEarly(i);
      co_return;
    }
    ++written;
    EnableItems(p);
    inet.Cancel();
  }
  held.GiveBack();
  ShowIdleTrayPicture(WarningsPicture());
  // A failure said earlier in the same command stays said, with no
  // "complete" after it.
  if (earlierFailure.isEmpty()) frame.SetStatus(QStringLiteral("National products download complete"));
  Running() = false;
}

bool ShowStoredPicture(const QString& item) {
  for (const Picture& p : kPictures) {
    if (item != QLatin1String(p.item)) continue;
    const QFileInfo info(PicturePath(p));
    if (!info.isFile() || info.isHidden()) {
      platform::showMessage(QStringLiteral("Please download national products before proceeding"),
                            QStringLiteral("Galecrest"), platform::MsgIcon::NoIcon);
      return true;
    }
    OpenStoredPicture(info.filePath(), QLatin1String(p.caption), 120, p.heightMargin);
    return true;
  }
  return false;
}
