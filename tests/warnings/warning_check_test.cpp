// Whole warning checks against a real product server on 127.0.0.1, with
// bundles of real products: server choice, bundles kept and skipped, the
// backup server, faults that must lose nothing, matching, expiry and the
// frame of a run.
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zip.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <algorithm>
#include <csignal>
#include <map>
#include <memory>
#include <vector>

#include "config/alarm_table.h"
#include "config/location_setup.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/program_folder.h"
#include "platform/system_info.h"
#include "shell/main_frame.h"
#include "shell/neighbours.h"
#include "shell/program_settings.h"
#include "shell/program_state.h"
#include "shell/tasks.h"
#include "support/folder_opens.h"
#include "support/in_place.h"
#include "support/product_server.h"
#include "support/script_server.h"
#include "support/test_env.h"
#include "support/tls_relay.h"
#include "support/wait.h"
#include "support/web_proxy.h"
#include "warnings/active_warnings_model.h"
#include "warnings/bulletin_download.h"
#include "warnings/product_expiry.h"
#include "warnings/product_intake.h"
#include "warnings/warn_type.h"
#include "warnings/warning_alerts.h"
#include "warnings/warning_check.h"
#include "warnings/warning_lists.h"
#include "warnings/warning_reload.h"
#include "warnings/warnings_store.h"

#include "blank_ended_ugc.h"
#include "check_fixture.h"
#include "stat_count.h"
#include "store_settled.h"

using platform::DownloadStatus;
using testing_support::Await;
using testing_support::ProductServer;
using testing_support::readFile;
using testing_support::writeFile;

namespace {

using namespace check_testing;

// Run without a watch of warnings/ (GALECREST_TEST_WITHOUT_INOTIFY), the
// system gives this process no inotify instance.
void ExpectNoWatchWhenAsked() {
  if (!qEnvironmentVariableIsSet("GALECREST_TEST_WITHOUT_INOTIFY")) return;
  const int watch = inotify_init1(IN_CLOEXEC);
  if (watch >= 0) ::close(watch);
  ASSERT_LT(watch, 0) << "the system gives an inotify instance";
}

TEST_F(CheckTest, AFirstCheckListsTheMatchingPartsAndDropsTheOthers) {
  EXPECT_EQ(Check(), CheckEnd::Finished);
  EXPECT_EQ(gServerURLs[0], server.PrimaryUrl());
  EXPECT_EQ(server.Requests(), QStringList({"/weather/DATETIME.TXT", "/weather/KDMX.zip", "/weather/KOAX.zip"}));

  // The tornado warning, both parts of the statement, and the Omaha copy for
  // the whole of Iowa; not the watch (expired), Kansas or Nebraska.
  ASSERT_EQ(ActiveWarningList.size(), 4u) << Types().join("\n").toStdString();
  EXPECT_TRUE(ActiveWarningList[0].WarningType.startsWith("Tornado Warning"));
  EXPECT_EQ(ActiveWarningList[0].State, "IA.");
  EXPECT_EQ(ActiveWarningList[0].Expire, "201807192145");
  EXPECT_EQ(ActiveWarningList[1].Expire, "201807192114");
  EXPECT_EQ(ActiveWarningList[2].Expire, "201807192145");
  EXPECT_EQ(ActiveWarningList[3].Area, "Entire State.");
  for (const WarningRow& row : ActiveWarningList) {
    EXPECT_TRUE(QFileInfo::exists(row.Filename)) << row.Filename.toStdString();
    EXPECT_FALSE(row.Area.isEmpty());
    EXPECT_FALSE(row.EnglishExpire.isEmpty());
  }
  EXPECT_TRUE(ActiveWarningList[0].Area.contains("Marshall")) << ActiveWarningList[0].Area.toStdString();
  EXPECT_TRUE(ActiveWarningList[1].Filename.startsWith(WarningsFolder() + "/201807192114DMXSVS"))
      << "a part with its own expiry carries it in its name: " << ActiveWarningList[1].Filename.toStdString();

  // The store: every product once (the three Omaha copies side by side),
  // and the parts that were listed.
  const QStringList stored = Stored();
  EXPECT_TRUE(stored.contains("201807192145OAXTOR.TXT") && stored.contains("201807192145OAXTOR_2_.TXT") &&
              stored.contains("201807192145OAXTOR_3_.TXT"))
      << stored.join(" ").toStdString();
  EXPECT_EQ(stored.filter("OAXTOR").size(), 4) << "three products and one listed part";

  // Alerts: one per listed part, by the row of its kind; one sound, that of the lowest row.
  ASSERT_EQ(alerts.parts.size(), 4u);
  EXPECT_EQ(alerts.parts[0].alarmRow, 1);
  EXPECT_EQ(alerts.parts[1].alarmRow, 3);
  EXPECT_EQ(alerts.parts[3].codes, QStringList({"IAZALL"}));
  EXPECT_EQ(alerts.sounds, QStringList({gAlarmSoundFiles[kLocalGrid][1]}));
  EXPECT_EQ(alerts.bookmarkChecks, 1);

  // The frame: controls back, the tray telling of active warnings, the bundles kept.
  EXPECT_TRUE(frame.Status().startsWith("There are new warnings")) << frame.Status().toStdString();
  EXPECT_TRUE(frame.lastUpdated.startsWith("Last Updated: ")) << frame.lastUpdated.toStdString();
  EXPECT_TRUE(frame.commands[Command::ManualUpdate]);
  EXPECT_TRUE(frame.timer);
  EXPECT_EQ(frame.tray.first(), MainImage::CheckRunning);
  EXPECT_EQ(frame.tray.last(), MainImage::WarningsActive);
  EXPECT_TRUE(frame.captions.contains(" Galecrest  [Downloading Warning Data...50% Done]"));
  EXPECT_TRUE(frame.captions.contains(" Galecrest  [Checking for new bulletins...52% Done]"));
  EXPECT_EQ(readFile(Incoming("KDMX.zip")), server.BundleBytes("KDMX"));
  EXPECT_EQ(readFile(Incoming("KDMX.time")).trimmed(),
            QLocale::c().toString(server.LastModified("KDMX"), "ddd, dd MMM yyyy HH:mm:ss 'GMT'").toLatin1());
  EXPECT_EQ(readFile(Incoming("TORDMXIA.txt")), tor);
  EXPECT_TRUE(IncomingWarningList.empty());
}

// A computer in Newfoundland (three and a half hours behind UTC in winter,
// two and a half in summer): the rows' expiry reads its own clock and
// abbreviation after a check and after a restart, and so does the check's
// "Last Updated".
TEST_F(CheckTest, AHalfHourZoneReadsItsOwnClock) {
  struct Case {
    QDateTime now;
    bool shifted;  // the tornado warning moved to now, expiring an hour later
    const char* expiry;
    const char* expiryText;
    const char* lastUpdated;
  } cases[] = {
      {Utc(2018, 7, 19, 21, 6), false, "201807192145", "  7:15 PM NDT  ", "Last Updated: 6:36 PM"},
      {Utc(2026, 1, 15, 2, 9), true, "202601150309", "  11:39 PM NST  ", "Last Updated: 10:39 PM"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expiryText);
    SetClock(c.now);
    platform::ManualClock newfoundland{c.now, QTimeZone(QByteArray("America/St_Johns"))};
    platform::setClock(&newfoundland);
    if (c.shifted) server.AddProduct("KDMX", "TORDMXIA", ProductServer::ShiftProduct(tor, c.now));
    ASSERT_EQ(Check(), CheckEnd::Finished);
    ASSERT_FALSE(ActiveWarningList.empty());
    const WarningRow row = ActiveWarningList[0];
    EXPECT_TRUE(row.WarningType.startsWith("Tornado Warning"));
    EXPECT_EQ(row.Expire, c.expiry);
    EXPECT_EQ(row.EnglishExpire, QString(c.expiryText));
    EXPECT_EQ(frame.lastUpdated, QString(c.lastUpdated));

    // The next start lists the same row with the same text.
    ActiveWarningsModel::Instance().Replace({});
    frame.lastUpdated.clear();
    ReloadStoredWarnings();
    const auto reloaded = std::find_if(ActiveWarningList.begin(), ActiveWarningList.end(),
                                       [&](const WarningRow& r) { return r.Filename == row.Filename; });
    ASSERT_NE(reloaded, ActiveWarningList.end());
    EXPECT_EQ(reloaded->EnglishExpire, QString(c.expiryText));
    EXPECT_TRUE(frame.lastUpdated.isEmpty()) << "the reload is no update";
    platform::setClock(&clock);
  }
}

// A bundle whose Last-Modified has not changed is asked for but not read;
// the products from its last download are examined again.
TEST_F(CheckTest, AnUnchangedBundleIsNotFetchedAgainButItsProductsAreExamined) {
  ASSERT_EQ(Check(), CheckEnd::Finished);
  const QDateTime stamp = server.LastModified("KDMX");
  const QByteArray zip = readFile(Incoming("KDMX.zip"));
  // The server's bundle changes but claims the same time: its new content must not come in.
  server.AddProduct("NOWDMXIA", Fixture("NOWARX_201504221603.txt"));
  server.SetLastModified("KDMX", stamp);
  // The tornado warning's files are gone (removed by hand): the next check takes it in again.
  for (const QString& name : Stored().filter("DMXTOR")) QFile::remove(WarningsFolder() + "/" + name);
  ActiveWarningList.clear();
  server.ClearRequests();
  alerts.parts.clear();

  ASSERT_EQ(Check(), CheckEnd::Finished);
  EXPECT_EQ(server.RequestCount("/weather/KDMX.zip"), 1);
  EXPECT_EQ(readFile(Incoming("KDMX.zip")), zip);
  EXPECT_FALSE(QFileInfo::exists(Incoming("NOWDMXIA.txt")));
  ASSERT_EQ(alerts.parts.size(), 1u) << "only the warning whose files were removed is new";
  EXPECT_EQ(alerts.parts[0].productId, "TORDMXIA");
  ASSERT_EQ(ActiveWarningList.size(), 1u);
}

// A tornado warning listed, then its two files (the product and its part)
// deleted by hand or by a cleaning tool: the next check stores it again and
// alerts it again, and its new row takes the place of the old one, in the
// list as in the grid: one row per part file.  The check after lists the
// same rows, and so does the next start.  Run again without a watch of
// warnings/ (CheckWithoutWatch below), when GALECREST_TEST_WITHOUT_INOTIFY
// says the system gives this process no inotify instance.
TEST_F(CheckTest, APartStoredAgainAfterItsFilesWentHasOneRow) {
  ASSERT_NO_FATAL_FAILURE(ExpectNoWatchWhenAsked());
  ASSERT_EQ(Check(), CheckEnd::Finished);
  ASSERT_EQ(ActiveWarningList.size(), 4u) << Types().join("\n").toStdString();
  const WarningRow tornado = ActiveWarningList[0];
  ASSERT_TRUE(tornado.WarningType.startsWith("Tornado Warning"));
  const QStringList rows = RowTexts();
  const QStringList files = Stored().filter("DMXTOR");
  ASSERT_EQ(files, QStringList({"201807192145DMXTOR.TXT", "201807192145DMXTOR1.TXT"}));
  for (const QString& name : files) ASSERT_TRUE(QFile::remove(WarningsFolder() + "/" + name));
  alerts.parts.clear();

  for (const bool again : {true, false}) {
    SCOPED_TRACE(again ? "the check after the files went" : "the check after");
    ASSERT_EQ(Check(), CheckEnd::Finished);
    ASSERT_EQ(alerts.parts.size(), again ? 1u : 0u);
    if (again) {
      EXPECT_EQ(alerts.parts[0].file, tornado.Filename);
    }
    EXPECT_EQ(Stored().filter("DMXTOR"), files);
    EXPECT_EQ(RowTexts(), rows);
    EXPECT_EQ(ActiveWarningsModel::Instance().rowCount(), 4);
    EXPECT_EQ(ActiveWarningList[0].Filename, tornado.Filename) << "the row of this check stands first";
    alerts.parts.clear();
  }
  ExpectTheReloadAgrees();
}

// Two statements of one office and minute share the stem
// 201807192130DMXSVS: the first's Marshall segment expires at 21:30, the
// second (its segments the other way round) keeps Marshall to 22:00 and
// is stored under "_2_".  When the first is gone (expired and removed at a
// restart, or its files deleted by hand) the second is still in the store
// under its namesake: the next check stores nothing, alerts nothing, and
// Marshall keeps one row of it.
TEST_F(CheckTest, AStatementStoredUnderANamesakeIsNotStoredAgainWhenTheFirstGoes) {
  const QByteArray svs = Fixture("SVSDMX_201807192105.txt");
  const qsizetype story = svs.indexOf("IAC169-192114-"), marshall = svs.indexOf("IAC127-192145-");
  const qsizetype end = svs.indexOf("$$", marshall) + 2;
  ASSERT_TRUE(story > 0 && marshall > story && end > marshall);
  const QByteArray head = svs.left(story), trailer = svs.mid(end);
  const QByteArray storySegment = svs.mid(story, marshall - story);  // its "$$" and the empty line after it
  const QByteArray marshallSegment = svs.mid(marshall, end - marshall);
  const QByteArray first = head + storySegment + QByteArray(marshallSegment).replace("192145-", "192130-") + trailer;
  const QByteArray second = head + QByteArray(marshallSegment).replace("192145-", "192200-") + "\n\n" +
                            QByteArray(storySegment).replace("192114-", "192130-").chopped(2) + trailer;
  const QStringList firstFiles = {"201807192130DMXSVS.TXT", "201807192130DMXSVS2.TXT"};
  const QStringList secondFiles = {"201807192130DMXSVS_2_.TXT", "201807192200DMXSVS_2_1.TXT"};

  for (const bool restart : {true, false}) {
    SCOPED_TRACE(restart ? "the first expired, removed at a restart" : "the first's files deleted by hand");
    StartAfresh({"KDMX"}, {"IAC127"});
    SetClock(Utc(2018, 7, 19, 21, 6));
    server.AddProduct("SVSDMXIA", first);
    ASSERT_EQ(Check(), CheckEnd::Finished);
    SetClock(Utc(2018, 7, 19, 21, 7));
    server.AddProduct("SVSDMXIA", second);
    ASSERT_EQ(Check(), CheckEnd::Finished);
    ASSERT_EQ(alerts.parts.size(), 2u);
    ASSERT_EQ(Stored(), firstFiles + secondFiles);
    ASSERT_EQ(ActiveWarningList.size(), 2u) << Types().join("\n").toStdString();

    if (restart) {
      SetClock(Utc(2018, 7, 19, 21, 31));
      ActiveWarningsModel::Instance().Replace({});
      ReloadStoredWarnings();
    } else {
      for (const QString& name : firstFiles) ASSERT_TRUE(QFile::remove(WarningsFolder() + "/" + name));
    }
    ASSERT_EQ(Stored(), secondFiles);
    alerts.parts.clear();
    for (int check = 1; check <= 2; ++check) {
      SCOPED_TRACE(check);
      ASSERT_EQ(Check(), CheckEnd::Finished);
      EXPECT_TRUE(alerts.parts.empty()) << alerts.parts[0].file.toStdString();
      EXPECT_EQ(Stored(), secondFiles);
      EXPECT_EQ(ActiveWarningList.size(), 1u) << Types().join("\n").toStdString();
      if (ActiveWarningList.empty()) continue;
      EXPECT_EQ(QFileInfo(ActiveWarningList[0].Filename).fileName(), secondFiles[1]);
      EXPECT_TRUE(ActiveWarningList[0].Area.contains("Marshall"));
    }
    ExpectTheReloadAgrees();
  }
}

// A listed part's file removed alone (by hand, by a cleaning tool), its
// product's file left: the next check writes the part again with the same
// bytes and the warning stays listed, row for row, as after a restart.  A
// row the user deleted from the list (Delete on the grid's row) before its
// part file went stays deleted, and nothing is raised for it: for a
// warning's row and an update's; the next start lists it again.  Run again
// without a watch of warnings/ (CheckWithoutWatch below), when
// GALECREST_TEST_WITHOUT_INOTIFY says the system gives this process no
// inotify instance.
TEST_F(CheckTest, APartFileRemovedAloneIsWrittenAgainAndItsRowStaysAsItWas) {
  ASSERT_NO_FATAL_FAILURE(ExpectNoWatchWhenAsked());
  ASSERT_EQ(Check(), CheckEnd::Finished);
  ASSERT_EQ(ActiveWarningList.size(), 4u) << Types().join("\n").toStdString();
  const QStringList all = RowTexts();
  const std::map<QString, QByteArray> files = RowFiles();
  const struct {
    const char* what;
    QStringList removed;
    const char* added;    // a county no product names, chosen meanwhile
    const char* deleted;  // the row the user deleted first (its file), its type
  } cases[] = {
      {"the tornado warning's part", {"201807192145DMXTOR1.TXT"}, nullptr, nullptr},
      {"the statement's second part", {"201807192145DMXSVS2.TXT"}, nullptr, nullptr},
      {"both parts of the statement", {"201807192114DMXSVS1.TXT", "201807192145DMXSVS2.TXT"}, nullptr, nullptr},
      {"the tornado warning's part, a county chosen meanwhile", {"201807192145DMXTOR1.TXT"}, "IAC001", nullptr},
      {"the tornado warning's part, its row deleted", {"201807192145DMXTOR1.TXT"}, nullptr, "Tornado Warning"},
      {"the update's part, its row deleted", {"201807192145DMXSVS2.TXT"}, nullptr, "Tornado Warning - Update"},
  };
  QStringList rows = all;
  std::map<QString, QByteArray> listed = files;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.deleted) {
      const QString file = WarningsFolder() + "/" + c.removed[0];
      const auto at = std::find_if(ActiveWarningList.cbegin(), ActiveWarningList.cend(),
                                   [&file](const WarningRow& row) { return row.Filename == file; });
      ASSERT_NE(at, ActiveWarningList.cend()) << Types().join("\n").toStdString();
      EXPECT_EQ(at->WarningType, c.deleted);
      ASSERT_TRUE(ActiveWarningsModel::Instance().RemoveRow(int(at - ActiveWarningList.cbegin())));
      rows.removeIf([&c](const QString& row) { return row.startsWith(c.removed[0] + " | "); });
      listed.erase(file);
    }
    for (const QString& name : c.removed) ASSERT_TRUE(QFile::remove(WarningsFolder() + "/" + name));
    if (c.added) gLocationSet.countyCodes << c.added;
    alerts.parts.clear();
    for (int check = 1; check <= 2; ++check) {
      SCOPED_TRACE(check);
      ASSERT_EQ(Check(), CheckEnd::Finished);
      EXPECT_EQ(RowTexts(), rows);
      EXPECT_EQ(ActiveWarningsModel::Instance().rowCount(), rows.size());
      EXPECT_EQ(RowFiles(), listed);
      for (const QString& name : c.removed)
        EXPECT_EQ(readFile(WarningsFolder() + "/" + name), files.at(WarningsFolder() + "/" + name));
      // (A second alert of a part written again would be no fault, unless its row was deleted.)
      for (const MatchedPart& part : alerts.parts)
        EXPECT_TRUE(!c.deleted && c.removed.contains(QFileInfo(part.file).fileName())) << part.file.toStdString();
    }
  }
  // The next start lists every row again, and its check raises nothing.
  ActiveWarningsModel::Instance().Replace({});
  ReloadStoredWarnings();
  EXPECT_EQ(RowTexts(), all);
  alerts.parts.clear();
  ASSERT_EQ(Check(), CheckEnd::Finished);
  EXPECT_EQ(RowTexts(), all);
  EXPECT_TRUE(alerts.parts.empty());
}

// A statement that an older release stored twice, "...DMXSVS.TXT" and
// "..._2_.TXT" of the same bytes (with the second copy's parts, or without
// them: a kill before they were written), is one product: the start lists
// one row per part and the checks after it the same, raising nothing; the
// second copy goes from the store.
TEST_F(CheckTest, AProductStoredTwiceByAnOlderReleaseIsOneProduct) {
  const QByteArray svs = Fixture("SVSDMX_201807192105.txt");
  const QStringList files = {"201807192114DMXSVS1.TXT", "201807192145DMXSVS.TXT", "201807192145DMXSVS2.TXT"};
  for (const bool withParts : {true, false}) {
    SCOPED_TRACE(withParts ? "the second copy with its parts" : "the second copy without its parts");
    StartAfresh({"KDMX"}, {"IAC127", "IAC169"});
    server.AddProduct("SVSDMXIA", svs);
    ASSERT_EQ(Check(), CheckEnd::Finished);
    ASSERT_EQ(Stored(), files);
    const QStringList rows = RowTexts();
    ASSERT_EQ(rows.size(), 2);
    const std::map<QString, QByteArray> parts = RowFiles();

    // The older release's second copy.
    const QString folder = WarningsFolder() + "/";
    ASSERT_TRUE(QFile::copy(folder + "201807192145DMXSVS.TXT", folder + "201807192145DMXSVS_2_.TXT"));
    if (withParts) {
      ASSERT_TRUE(QFile::copy(folder + "201807192114DMXSVS1.TXT", folder + "201807192114DMXSVS_2_1.TXT"));
      ASSERT_TRUE(QFile::copy(folder + "201807192145DMXSVS2.TXT", folder + "201807192145DMXSVS_2_2.TXT"));
    }
    alerts.parts.clear();
    ActiveWarningsModel::Instance().Replace({});
    ReloadStoredWarnings();
    EXPECT_EQ(RowTexts(), rows) << "the start";
    EXPECT_EQ(Stored(), files);
    for (int check = 1; check <= 2; ++check) {
      SCOPED_TRACE(check);
      ASSERT_EQ(Check(), CheckEnd::Finished);
      EXPECT_EQ(RowTexts(), rows);
      EXPECT_EQ(RowFiles(), parts);
      EXPECT_EQ(Stored(), files);
      EXPECT_TRUE(alerts.parts.empty()) << alerts.parts[0].file.toStdString();
    }
    ExpectTheReloadAgrees();
  }
}

// A listed part's file removed alone while the disk is full: it cannot be
// written back, which the status line and a message say, and its row stays
// listed while its product's file holds it; once there is room the part is
// written again with its bytes, and nothing is raised.
TEST_F(CheckTest, ARowStaysListedWhileItsPartCannotBeWrittenBack) {
  ASSERT_EQ(Check(), CheckEnd::Finished);
  ASSERT_EQ(ActiveWarningList.size(), 4u) << Types().join("\n").toStdString();
  const QStringList rows = RowTexts();
  const std::map<QString, QByteArray> files = RowFiles();
  const QString part = WarningsFolder() + "/201807192145DMXTOR1.TXT";
  ASSERT_TRUE(files.count(part));
  ASSERT_TRUE(QFile::remove(part));
  alerts.parts.clear();

  for (int check = 1; check <= 2; ++check) {
    SCOPED_TRACE(check);
    {
      FullDisk full;
      ASSERT_EQ(Check(), CheckEnd::Finished);
    }
    EXPECT_TRUE(frame.Status().contains("Unable to write to disk")) << frame.Status().toStdString();
    EXPECT_EQ(messages.size(), 1) << "said once for the run of failed checks";
    EXPECT_FALSE(QFileInfo::exists(part));
    EXPECT_EQ(RowTexts(), rows);
    EXPECT_EQ(ActiveWarningsModel::Instance().rowCount(), 4);
  }
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].contains("cannot write to the disk")) << messages[0].toStdString();

  // Room again.
  ASSERT_EQ(Check(), CheckEnd::Finished);
  EXPECT_EQ(RowTexts(), rows);
  EXPECT_EQ(RowFiles(), files);
  EXPECT_TRUE(alerts.parts.empty()) << alerts.parts[0].file.toStdString();
  EXPECT_FALSE(frame.Status().contains("Unable to write to disk")) << frame.Status().toStdString();
  ExpectTheReloadAgrees();
}

// A reply cut off inside its body can be taken for whole: the statement
// for Story and Marshall stored short, cut after its first segment (Story's
// cancellation), under the expiry of that segment.  Its whole copy at the
// next check completes it: the store and the list are those the whole copy
// alone gives, Marshall's update is listed and alerted once, Story's
// cancellation is not alerted again, and the checks after it raise
// nothing.  A copy cut short that comes after the whole raises nothing
// either.  The same for a warning of several segments of one expiry
// (stored short under the whole product's name): a place of its second
// segment is alerted once.
TEST_F(CheckTest, AProductStoredShortIsCompletedByItsWholeCopy) {
  const QByteArray svs = Fixture("SVSDMX_201807192105.txt");
  const QByteArray warning = WithUgc(tor, "IAC127-169-192145-", "IAC127-192145-");
  // The warning again for Story, as a second segment of the same expiry.
  const qsizetype ugc = warning.indexOf("IAC127-192145-"), end = warning.indexOf("$$", ugc) + 2;
  const QByteArray torTwice = warning.left(end) + "\n\n" +
                              QByteArray(warning.mid(ugc, end - ugc)).replace("IAC127-", "IAC169-") + warning.mid(end);
  const struct {
    const char* what;
    const char* id;
    QByteArray whole;
    QString alerted;  // the part the whole copy alerts
  } cases[] = {
      {"a statement", "SVSDMXIA", svs, "201807192145DMXSVS2.TXT"},
      {"a warning of two segments", "TORDMXIA", torTwice, "201807192145DMXTOR2.TXT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const qsizetype cut = c.whole.indexOf("$$\n") + 3;  // after the first segment
    ASSERT_GT(cut, 2);
    ASSERT_GT(c.whole.indexOf("$$", cut), cut) << "a second segment";

    // What the whole copy alone gives.
    StartAfresh({"KDMX"}, {"IAC127", "IAC169"});
    server.AddProduct(c.id, c.whole);
    ASSERT_EQ(Check(), CheckEnd::Finished);
    const QStringList rows = RowTexts();
    std::map<QString, QByteArray> store;
    for (const QString& name : Stored()) store[name] = readFile(WarningsFolder() + "/" + name);
    ASSERT_EQ(alerts.parts.size(), 2u);

    StartAfresh({"KDMX"}, {"IAC127", "IAC169"});
    server.AddProduct(c.id, c.whole.left(cut));
    ASSERT_EQ(Check(), CheckEnd::Finished);
    ASSERT_EQ(alerts.parts.size(), 1u);
    ASSERT_EQ(RowTexts().size(), 1);
    alerts.parts.clear();
    SetClock(Utc(2018, 7, 19, 21, 7));
    server.AddProduct(c.id, c.whole);
    ASSERT_EQ(Check(), CheckEnd::Finished);
    ASSERT_EQ(alerts.parts.size(), 1u);
    EXPECT_EQ(QFileInfo(alerts.parts[0].file).fileName(), c.alerted);
    EXPECT_EQ(RowTexts(), rows);
    std::map<QString, QByteArray> completed;
    for (const QString& name : Stored()) completed[name] = readFile(WarningsFolder() + "/" + name);
    EXPECT_TRUE(completed == store) << Stored().join(" ").toStdString();
    ExpectTheReloadAgrees();

    alerts.parts.clear();
    SetClock(Utc(2018, 7, 19, 21, 8));
    for (const bool cutAgain : {false, true}) {
      SCOPED_TRACE(cutAgain ? "a copy cut short after the whole" : "the whole copy again");
      server.AddProduct(c.id, cutAgain ? c.whole.left(cut) : c.whole);
      ASSERT_EQ(Check(), CheckEnd::Finished);
      EXPECT_TRUE(alerts.parts.empty()) << alerts.parts[0].file.toStdString();
      EXPECT_EQ(RowTexts(), rows);
      std::map<QString, QByteArray> now;
      for (const QString& name : Stored()) now[name] = readFile(WarningsFolder() + "/" + name);
      EXPECT_TRUE(now == store) << Stored().join(" ").toStdString();
    }
  }
}

// A statement stored under "..._2_" (the name without a suffix holds
// another statement of the same office, expiry and label) is compared at
// every check with its namesakes, which the check finds among the store's
// names without a look at each stored file: with 8,000 files in the store a
// check looks at a few of them by name (stat, lstat, fstatat, statx), not
// at each.
TEST_F(CheckTest, NamesakesAreFoundWithoutALookAtEachStoredFile) {
  const QByteArray svs = Fixture("SVSDMX_201807192105.txt");
  const QByteArray reissued = QByteArray(svs).replace("405 PM CDT", "406 PM CDT");
  StartAfresh({"KDMX"}, {"IAC127", "IAC169"});
  server.AddProduct("SVSDMXIA", svs);
  ASSERT_EQ(Check(), CheckEnd::Finished);
  SetClock(Utc(2018, 7, 19, 21, 7));
  server.AddProduct("SVSDMXIA", reissued);
  ASSERT_EQ(Check(), CheckEnd::Finished);
  ASSERT_TRUE(Stored().contains("201807192145DMXSVS_2_.TXT")) << Stored().join(" ").toStdString();
  const QStringList rows = RowTexts();
  ASSERT_EQ(rows.size(), 4);

  // 8,000 files in the store, left alone as an idle program's store is between checks.
  const QByteArray part = readFile(ActiveWarningList[0].Filename);
  constexpr int kStored = 8000;
  for (int i = int(Stored().size()); i < kStored; ++i)
    ASSERT_TRUE(writeFile(WarningsFolder() + QStringLiteral("/209912312359BENBEN%1.TXT").arg(i), part));
  ASSERT_EQ(Stored().size(), kStored);
  ASSERT_TRUE(testing_support::WaitUntil(StoreFolderSettled));
  ASSERT_EQ(Check(), CheckEnd::Finished);  // (someone else's change: the store is looked at once)
  alerts.parts.clear();

  for (int check = 1; check <= 2; ++check) {
    SCOPED_TRACE(check);
    const long looks = testing_support::StoreNameLooks();
    ASSERT_EQ(Check(), CheckEnd::Finished);
    EXPECT_LT(testing_support::StoreNameLooks() - looks, 50);
    EXPECT_TRUE(alerts.parts.empty());
    EXPECT_EQ(RowTexts(), rows);
  }
}

TEST_F(CheckTest, TheNextCheckAfterAPartsExpiryDropsIt) {
  ASSERT_EQ(Check(), CheckEnd::Finished);
  ASSERT_EQ(ActiveWarningList.size(), 4u);
  const QString shortPart = ActiveWarningList[1].Filename;
  SetClock(Utc(2018, 7, 19, 21, 20));
  alerts.parts.clear();

  ASSERT_EQ(Check(), CheckEnd::Finished);
  EXPECT_TRUE(alerts.parts.empty()) << "nothing is alerted twice";
  ASSERT_EQ(ActiveWarningList.size(), 3u) << Types().join("\n").toStdString();
  EXPECT_FALSE(QFileInfo::exists(shortPart));
  for (const WarningRow& row : ActiveWarningList) EXPECT_EQ(row.Expire, "201807192145");
  EXPECT_EQ(frame.Status(), "There are no new watches, warnings, advisories, or statements");

  // Past every expiry the list empties and the tray says so.
  SetClock(Utc(2018, 7, 19, 21, 50));
  ASSERT_EQ(Check(), CheckEnd::Finished);
  EXPECT_TRUE(ActiveWarningList.empty());
  EXPECT_EQ(frame.tray.last(), MainImage::NoWarnings);
}

// Through a forwarding server that drops Last-Modified: the bundles are
// taken in as new, their products stored and listed, and no stamp is kept
// (a stale one goes), so every check reads them again.
TEST_F(CheckTest, ABundleWithoutLastModifiedIsTakenInAsNew) {
  ASSERT_TRUE(QDir().mkpath(IncomingFolder()));
  ASSERT_TRUE(writeFile(Incoming("KDMX.time"), "Sat, 01 Jan 2000 00:00:00 GMT\r\n"));
  server.SetOmitLastModified(true);
  ASSERT_EQ(Check(), CheckEnd::Finished);
  EXPECT_EQ(server.Requests(), QStringList({"/weather/DATETIME.TXT", "/weather/KDMX.zip", "/weather/KOAX.zip"}));
  EXPECT_EQ(ActiveWarningList.size(), 4u) << Types().join("\n").toStdString();
  EXPECT_EQ(alerts.parts.size(), 4u);
  EXPECT_TRUE(frame.Status().startsWith("There are new warnings")) << frame.Status().toStdString();
  EXPECT_EQ(readFile(Incoming("TORDMXIA.txt")), tor);
  EXPECT_EQ(readFile(Incoming("KDMX.zip")), server.BundleBytes("KDMX"));
  EXPECT_FALSE(QFileInfo::exists(Incoming("KDMX.time"))) << "the stale stamp is gone";
  EXPECT_FALSE(QFileInfo::exists(Incoming("KOAX.time")));
  EXPECT_EQ(readFile(env.home() + "/galecrest.log"), QByteArray()) << "nothing failed";

  // The next check reads the bundles again: unchanged, nothing is new;
  // changed, the new product comes in.
  server.ClearRequests();
  alerts.parts.clear();
  ASSERT_EQ(Check(), CheckEnd::Finished);
  EXPECT_EQ(server.RequestCount("/weather/KDMX.zip"), 1);
  EXPECT_TRUE(alerts.parts.empty());
  EXPECT_EQ(frame.Status(), "There are no new watches, warnings, advisories, or statements");
  // (For Marshall: the statement in the bundle cancelled the warning for Story.)
  server.AddProduct("TORDMXIA", WithUgc(tor, "IAC127-169-192145-", "IAC127-192145-"));
  ASSERT_EQ(Check(), CheckEnd::Finished);
  ASSERT_EQ(alerts.parts.size(), 1u);
  EXPECT_EQ(alerts.parts[0].codes, QStringList({"IAC127"}));
  EXPECT_FALSE(QFileInfo::exists(Incoming("KDMX.time")));

  // A web page in place of a bundle is no bundle: an error, logged.
  server.SetFault("/weather/KDMX.zip", ProductServer::ErrorPage{});
  UnpackedProducts unpacked;
  EXPECT_EQ(Await(DownloadBundle(inet, server.PrimaryUrl(), "KDMX", &unpacked)), DownloadStatus::Error);
  EXPECT_TRUE(readFile(env.home() + "/galecrest.log").contains("No bundle: the server sent a web page for KDMX.zip"));
}

TEST_F(CheckTest, AStalePrimaryClockSwitchesToTheBackupServersSingleProducts) {
  SetClock(Utc(2018, 7, 19, 21, 6), 21);
  ASSERT_EQ(Check(), CheckEnd::Finished);
  EXPECT_EQ(gServerURLs[0], server.BackupUrl());
  EXPECT_EQ(server.Requests().filter("/weather/").size(), 1) << "only the clock file";
  EXPECT_TRUE(server.Requests().contains("/ingest_files/TORDMXIA.TXT"));
  EXPECT_TRUE(server.Requests().contains("/ingest_files/SVROAXNE.TXT"));
  EXPECT_EQ(ActiveWarningList.size(), 4u) << Types().join("\n").toStdString();

  // Twenty minutes either way still counts as current.
  SetClock(Utc(2018, 7, 19, 21, 6), -19);
  server.ClearRequests();
  ASSERT_EQ(Check(), CheckEnd::Finished);
  EXPECT_EQ(gServerURLs[0], server.PrimaryUrl());
  EXPECT_EQ(server.RequestCount("/weather/KDMX.zip"), 1);
}

// On the backup server each product of the walk is asked for once, the
// watch that the two watch rows share included (its rows' requests would go
// out together); the watch is still taken in and alerted by the row of its
// own kind, and the next check asks for every product again.
TEST_F(CheckTest, TheBackupServerIsAskedForEachProductOnceAWalk) {
  gLocationSet.countyCodes = {"IAC003"};  // Adair County: in the watch that goes on
  SetClock(Utc(2014, 6, 4, 3, 0), 21);
  for (int check = 0; check < 2; ++check) {
    server.ClearRequests();
    ASSERT_EQ(Check(), CheckEnd::Finished);
    ASSERT_EQ(gServerURLs[0], server.BackupUrl());
    const QStringList asked = server.Requests().filter("/ingest_files/");
    QStringList once = asked;
    once.removeDuplicates();
    EXPECT_EQ(asked, once) << "check " << check << ":\n" << asked.join("\n").toStdString();
    EXPECT_EQ(once.size(), 40) << "the 20 products of each office";
    EXPECT_TRUE(once.contains("/ingest_files/WCNDMXIA.TXT"));
  }
  // (Omaha's warning for the whole of Iowa is Adair's too.)
  std::vector<MatchedPart> watches;
  for (const MatchedPart& part : alerts.parts)
    if (part.label == "TOA") watches.push_back(part);
  ASSERT_EQ(watches.size(), 1u);
  EXPECT_EQ(watches[0].alarmRow, 4);
  EXPECT_EQ(watches[0].part, 2) << "the cancelled counties' part is not the user's";
  EXPECT_TRUE(std::any_of(ActiveWarningList.begin(), ActiveWarningList.end(),
                          [&](const WarningRow& row) { return row.Filename == watches[0].file; }));
}

// Each way a bundle download can fail gives its result word and leaves the
// last good bundle, its time and its members as they were.
TEST_F(CheckTest, FailedBundleDownloadsLoseNothing) {
  UnpackedProducts unpacked;
  ASSERT_EQ(Await(DownloadBundle(inet, server.PrimaryUrl(), "KDMX", &unpacked)), DownloadStatus::Ok);
  EXPECT_EQ(unpacked.value("TORDMXIA"), tor);
  const QByteArray zip = readFile(Incoming("KDMX.zip"));
  const QByteArray time = readFile(Incoming("KDMX.time"));
  ASSERT_FALSE(time.isEmpty());
  // A new bundle on the server, which every fault below keeps from arriving.
  server.AddProduct("TORDMXIA", WithUgc(tor, "IAC127-169-192145-", "IAC127-192145-"));

  struct Case {
    const char* name;
    ProductServer::Fault fault;
    DownloadStatus expected;
  };
  const Case cases[] = {
      {"no answer", ProductServer::Hold{}, DownloadStatus::Timeout},
      {"connection dropped", ProductServer::Drop{}, DownloadStatus::ConnectFailed},
      {"404", ProductServer::NotFound{}, DownloadStatus::Error},
      {"error page", ProductServer::ErrorPage{}, DownloadStatus::Error},
      {"short body", ProductServer::ShortBody{}, DownloadStatus::Error},
      {"corrupt zip", ProductServer::Corrupt{}, DownloadStatus::Corrupted},
  };
  // Short waits for the server that never answers.
  inet.SetLimits({20, 3, 5});
  for (const Case& c : cases) {
    server.SetFault("/weather/KDMX.zip", c.fault);
    unpacked.clear();
    EXPECT_EQ(Await(DownloadBundle(inet, server.PrimaryUrl(), "KDMX", &unpacked)), c.expected) << c.name;
    EXPECT_TRUE(unpacked.isEmpty()) << c.name;
    EXPECT_EQ(readFile(Incoming("KDMX.zip")), zip) << c.name;
    EXPECT_EQ(readFile(Incoming("KDMX.time")), time) << c.name;
    EXPECT_EQ(readFile(Incoming("TORDMXIA.txt")), tor) << c.name;
    server.ClearFault("/weather/KDMX.zip");
  }

  // A server nobody listens on.
  const QString refused = QStringLiteral("http://127.0.0.1:%1/weather/").arg(testing_support::ClosedLocalPort());
  EXPECT_EQ(Await(DownloadBundle(inet, refused, "KDMX", &unpacked)), DownloadStatus::ConnectFailed);
  EXPECT_EQ(readFile(Incoming("KDMX.time")), time);

  // Once the server is sound again the new bundle arrives.
  ASSERT_EQ(Await(DownloadBundle(inet, server.PrimaryUrl(), "KDMX", &unpacked)), DownloadStatus::Ok);
  EXPECT_NE(readFile(Incoming("KDMX.time")), time);
  EXPECT_EQ(readFile(Incoming("TORDMXIA.txt")), server.MemberBytes("TORDMXIA"));
}

// A time-out or a lost connection ends the check's downloads and walk; the
// closing steps still run and what was listed before stays listed.
TEST_F(CheckTest, ATimeOutOrALostConnectionEndsTheWalkAndKeepsTheList) {
  ASSERT_EQ(Check(), CheckEnd::Finished);
  ASSERT_EQ(ActiveWarningList.size(), 4u);
  server.AddProduct("NOWDMXIA", Fixture("NOWARX_201504221603.txt"));  // a changed bundle
  inet.SetLimits({20, 3, 5});                                         // short waits for the server that never answers

  struct Case {
    ProductServer::Fault fault;
    const char* shown;
  };
  const QString lastUpdated = frame.lastUpdated;
  SetClock(Utc(2018, 7, 19, 21, 8));  // a check that ended well would say 4:08
  for (const Case& c : {Case{ProductServer::Hold{}, "Server timed out...changing servers."},
                        Case{ProductServer::Drop{}, "Unable to connect to server."}}) {
    server.SetFault("/weather/KDMX.zip", c.fault);
    frame.statuses.clear();
    server.ClearRequests();
    ASSERT_EQ(Check(), CheckEnd::Finished);
    EXPECT_EQ(frame.Status(), c.shown) << frame.statuses.join(" / ").toStdString();
    EXPECT_EQ(frame.lastUpdated, lastUpdated) << "a check that failed is no update";
    EXPECT_EQ(server.RequestCount("/weather/KOAX.zip"), 0) << "the remaining offices are not downloaded";
    EXPECT_EQ(ActiveWarningList.size(), 4u);
    EXPECT_TRUE(frame.commands[Command::ManualUpdate]);
    EXPECT_TRUE(frame.timer);
    server.ClearFault("/weather/KDMX.zip");
  }
}

// A bundle the server refuses in any of the ways a server or a proxy can
// fail: the check goes on with the office's products from its last good
// bundle and with the other offices, but it is no update.  The status line
// names the office and what went wrong, "Last Updated" keeps the time of
// the last check that succeeded, and the log holds exactly one entry for
// it.  Once the server is sound again the check is an update again.
TEST_F(CheckTest, ARefusedBundleIsSaidLoggedOnceAndIsNoUpdate) {
  ASSERT_EQ(Check(), CheckEnd::Finished);
  const WarningList listed = ActiveWarningList;
  ASSERT_EQ(listed.size(), 4u);
  const QString lastUpdated = frame.lastUpdated;
  ASSERT_FALSE(lastUpdated.isEmpty());
  const QString log = env.home() + "/galecrest.log";
  // A new bundle on the server, which none of the faults lets arrive.
  server.AddProduct("NOWDMXIA", Fixture("NOWARX_201504221603.txt"));
  SetClock(Utc(2018, 7, 19, 21, 8));  // a check that ended well would say 4:08
  const QString elsewhere = QStringLiteral("http://127.0.0.2:%1").arg(server.Port());
  // The same server by https, behind a certificate that is not trusted;
  // the same host by https where nothing listens.
  testing_support::TlsRelay untrusted(server.Port(), testing_support::UntrustedCertificate());
  ASSERT_TRUE(untrusted.IsListening());
  const QString closed = QString::number(testing_support::ClosedLocalPort());

  struct Case {
    const char* what;
    ProductServer::Fault fault;
    QString said;  // after "Download failed for KDMX: "
  };
  const Case cases[] = {
      {"server error", ProductServer::ServerError{500}, "HTTP 500"},
      {"redirect to another host", ProductServer::Redirect{elsewhere + "/weather/KDMX.zip"},
       "redirected to another host (127.0.0.2:" + QString::number(server.Port()) + ")"},
      {"redirect to a host of one long label", ProductServer::Redirect{"http://" + QString(100, 'a') + "/KDMX.zip"},
       "redirected to another host (" + QString(57, 'a') + "...:80)"},
      {"redirect to a certificate not trusted", ProductServer::Redirect{untrusted.Url() + "/weather/KDMX.zip"},
       "certificate not trusted (127.0.0.1:" + QString::number(untrusted.Port()) + ")"},
      {"redirect to where nothing listens",
       ProductServer::Redirect{"https://127.0.0.1:" + closed + "/weather/KDMX.zip"},
       "could not connect (127.0.0.1:" + closed + ")"},
      {"redirect to itself", ProductServer::Redirect{server.Url() + "/weather/KDMX.zip"}, "too many redirects"},
      {"length past the cap", ProductServer::Oversize{}, "too large (over 32 MB)"},
      {"body cut off", ProductServer::ShortBody{}, "the download was cut off"},
      {"connection reset in the body", ProductServer::Reset{}, "the download was cut off"},
      {"bytes that are no zip", ProductServer::NotZip{}, "not a readable zip archive"},
      {"an empty reply", ProductServer::Empty{}, "empty reply"},
      {"a web page", ProductServer::ErrorPage{}, "a web page in place of the bundle"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    server.SetFault("/weather/KDMX.zip", c.fault);
    // The stored warnings gone (removed by hand): the office's earlier
    // products, from its last good bundle, are taken in and listed again.
    for (const QString& name : Stored()) QFile::remove(WarningsFolder() + "/" + name);
    ActiveWarningsModel::Instance().Replace({});
    alerts.parts.clear();
    QFile::remove(log);
    frame.statuses.clear();
    server.ClearRequests();

    ASSERT_EQ(Check(), CheckEnd::Finished);
    EXPECT_EQ(frame.Status(), "There are new warnings, watches and statements | Download failed for KDMX: " + c.said)
        << frame.statuses.join(" / ").toStdString();
    EXPECT_EQ(frame.lastUpdated, lastUpdated) << "a refused bundle is no update";
    EXPECT_EQ(ActiveWarningList, listed) << Types().join("\n").toStdString();
    EXPECT_EQ(alerts.parts.size(), 4u);
    EXPECT_EQ(server.RequestCount("/weather/KOAX.zip"), 1) << "the other offices are downloaded";
    EXPECT_FALSE(QFileInfo::exists(Incoming("NOWDMXIA.txt")));
    const QByteArray logged = readFile(log);
    EXPECT_EQ(logged.count("Occured in function/sub"), 1) << logged.toStdString();
    EXPECT_TRUE(logged.contains("KDMX.zip")) << logged.toStdString();
    if (c.said.startsWith("redirected to")) {
      EXPECT_TRUE(logged.contains("Redirect Not Followed: " + c.said.toLatin1())) << logged.toStdString();
      EXPECT_FALSE(logged.contains("Unknown Error")) << logged.toStdString();
    }
    EXPECT_TRUE(frame.commands[Command::ManualUpdate]);
    EXPECT_TRUE(frame.timer);
    EXPECT_NE(readFile(Incoming("KDMX.time")).trimmed(), "Thu, 01 Jan 2015 00:00:00 GMT")
        << "the refused reply's time is not kept";
  }

  // Two offices refused, nothing new: both named, and nothing else said.
  server.SetFault("/weather/KDMX.zip", ProductServer::ServerError{503});
  server.SetFault("/weather/KOAX.zip", ProductServer::NotZip{});
  ASSERT_EQ(Check(), CheckEnd::Finished);
  EXPECT_EQ(frame.Status(), "Download failed for KDMX: HTTP 503; KOAX: not a readable zip archive");
  EXPECT_EQ(frame.lastUpdated, lastUpdated);

  // The server sound again: the new bundle arrives and the check is an update.
  server.ClearFault("/weather/KDMX.zip");
  server.ClearFault("/weather/KOAX.zip");
  ASSERT_EQ(Check(), CheckEnd::Finished);
  EXPECT_FALSE(frame.Status().contains("failed")) << frame.Status().toStdString();
  EXPECT_EQ(frame.lastUpdated, "Last Updated: 4:08 PM");
  EXPECT_TRUE(QFileInfo::exists(Incoming("NOWDMXIA.txt")));
}

// A redirect to the same server is followed, and so is one to https on the
// same host (a product server that moved to https), a port left out being
// the scheme's standard one: the check is an update.  Any other redirect is
// refused and said for what it is: to another host, from https back to
// http, to another port, to another scheme.  The addresses with the
// standard ports 80 and 443 reach the tests' servers through a web proxy.
TEST_F(CheckTest, ARedirectToTheSameServerOrToHttpsOnTheSameHostIsFollowed) {
  testing_support::TrustTestCertificate();
  ProductServer secure;
  ASSERT_TRUE(secure.LoadCatalogue(env.home() + "/galecrest.ini"));
  secure.SetClockOffsetMinutes(server.ClockOffsetMinutes());
  for (const char* id : {"TORDMXIA", "SVSDMXIA", "WCNDMXIA", "TOROAXNE", "SVROAXNE", "FFWOAXNE"})
    secure.AddProduct(id, server.Product(id));
  testing_support::TlsRelay tls(secure.Port());
  ASSERT_TRUE(tls.IsListening());
  testing_support::WebProxy proxy;
  ASSERT_TRUE(proxy.IsListening());
  proxy.Route("127.0.0.1:80", server.Port());
  proxy.Route("127.0.0.1:443", tls.Port());
  struct NoProxyAfter {
    ~NoProxyAfter() { OptionsForTests().useProxy = false; }
  } noProxyAfter;
  OptionsForTests().proxyServer = "127.0.0.1";
  OptionsForTests().proxyPort = QString::number(proxy.Port());
  const QString log = env.home() + "/galecrest.log";
  const QString port = QString::number(server.Port()), tlsPort = QString::number(tls.Port());
  const QString kdmx = "/weather/KDMX.zip";

  struct Followed {
    const char* what;
    QString primary, to;
    ProductServer* from;
    ProductServer* target;
  };
  const Followed followed[] = {
      {"to https on the same host", server.Url(), tls.Url() + kdmx, &server, &secure},
      {"to the same server, its standard port written", "http://127.0.0.1", "http://127.0.0.1:80" + kdmx, &server,
       &server},
      {"to the same server, its standard port left out", "http://127.0.0.1:80", "http://127.0.0.1" + kdmx, &server,
       &server},
      {"to the same https server, its standard port written", "https://127.0.0.1", "https://127.0.0.1:443" + kdmx,
       &secure, &secure},
      {"to https on the same host, its standard port written", "http://127.0.0.1", "https://127.0.0.1:443" + kdmx,
       &server, &secure},
  };
  int minute = 0;
  for (const Followed& c : followed) {
    SCOPED_TRACE(c.what);
    OptionsForTests().useProxy = QUrl(c.primary).port() != server.Port();
    qputenv("GALECREST_PRIMARY_SERVER", c.primary.toUtf8());
    // A new bundle, with a stamp of its own whichever server sends it.
    c.target->AddProduct("NOWDMXIA", Fixture("NOWARX_201504221603.txt"));
    c.target->SetLastModified("KDMX", Utc(2018, 7, 19, 20, ++minute));
    c.from->SetFaultOnce(kdmx, ProductServer::Redirect{c.to});
    QFile::remove(Incoming("NOWDMXIA.txt"));
    server.ClearRequests();
    secure.ClearRequests();
    frame.lastUpdated.clear();
    ASSERT_EQ(Check(), CheckEnd::Finished);
    EXPECT_FALSE(frame.Status().contains("failed")) << frame.statuses.join(" / ").toStdString();
    EXPECT_FALSE(frame.lastUpdated.isEmpty()) << "the check is an update";
    EXPECT_EQ(c.target->RequestCount(kdmx), c.from == c.target ? 2 : 1);
    EXPECT_TRUE(QFileInfo::exists(Incoming("NOWDMXIA.txt"))) << "the new bundle arrived";
    EXPECT_EQ(readFile(Incoming("KDMX.zip")), c.target->BundleBytes("KDMX"));
    c.target->RemoveProduct("NOWDMXIA");
    c.from->ClearFault(kdmx);
  }
  EXPECT_TRUE(proxy.Requests().contains("GET http://127.0.0.1:80/weather/KDMX.zip"))
      << proxy.Requests().join("\n").toStdString();
  EXPECT_TRUE(proxy.Requests().contains("CONNECT 127.0.0.1:443")) << proxy.Requests().join("\n").toStdString();

  // Redirects elsewhere, from the server reached by http or by https.
  struct Refused {
    const char* what;
    QString primary, to;
    ProductServer* from;
    ProductServer* to_;  // the server the redirect names, which is never asked
    QString said;
  };
  const Refused refused[] = {
      {"from https to http", tls.Url(), server.Url() + kdmx, &secure, &server,
       "redirected from https to http (127.0.0.1:" + port + ")"},
      {"from https to http, its standard port left out", "https://127.0.0.1", "http://127.0.0.1" + kdmx, &secure,
       &server, "redirected from https to http (127.0.0.1:80)"},
      {"to another host", tls.Url(), "https://127.0.0.2:" + tlsPort + kdmx, &secure, &server,
       "redirected to another host (127.0.0.2:" + tlsPort + ")"},
      {"to another port", server.Url(), "http://127.0.0.1:" + tlsPort + kdmx, &server, &secure,
       "redirected to another port (127.0.0.1:" + tlsPort + ")"},
      {"from the standard port to another", "http://127.0.0.1", "http://127.0.0.1:" + port + kdmx, &server, &server,
       "redirected to another port (127.0.0.1:" + port + ")"},
      {"to another scheme", tls.Url(), "ftp://127.0.0.1:" + tlsPort + "/KDMX.zip", &secure, &server,
       "redirected to another scheme (ftp://127.0.0.1:" + tlsPort + ")"},
      {"to a file on this computer", server.Url(), "file:///etc/passwd", &server, &secure,
       "redirected to another scheme (file:)"},
  };
  for (const Refused& c : refused) {
    SCOPED_TRACE(c.what);
    OptionsForTests().useProxy = QUrl(c.primary).port() < 0;
    qputenv("GALECREST_PRIMARY_SERVER", c.primary.toUtf8());
    c.from->AddProduct("NOWDMXIA", Fixture("NOWARX_201504221603.txt"));  // a new bundle that does not arrive
    c.from->SetFault(kdmx, ProductServer::Redirect{c.to});
    const QString updated = frame.lastUpdated;
    QFile::remove(log);
    QFile::remove(Incoming("NOWDMXIA.txt"));
    server.ClearRequests();
    secure.ClearRequests();
    ASSERT_EQ(Check(), CheckEnd::Finished);
    EXPECT_EQ(frame.Status(), "Download failed for KDMX: " + c.said) << frame.statuses.join(" / ").toStdString();
    EXPECT_EQ(frame.lastUpdated, updated);
    EXPECT_EQ(c.to_->RequestCount(kdmx), c.from == c.to_ ? 1 : 0) << "the redirect is not followed";
    EXPECT_FALSE(QFileInfo::exists(Incoming("NOWDMXIA.txt")));
    EXPECT_TRUE(readFile(log).contains(c.said.toLatin1())) << readFile(log).toStdString();
    c.from->RemoveProduct("NOWDMXIA");
    c.from->ClearFault(kdmx);
  }
}

// A fault of the check itself (its catalogue missing, an office without a
// section in it) is a failed check: said
// on the status line until a check succeeds, and "Last Updated" keeps the
// time of the last one that did.
TEST_F(CheckTest, AFaultOfTheCheckIsAFailedCheck) {
  ASSERT_EQ(Check(), CheckEnd::Finished);
  const QString updated = frame.lastUpdated;
  ASSERT_FALSE(updated.isEmpty());
  const QString catalogue = env.home() + "/galecrest.ini";
  const QByteArray shipped = readFile(catalogue);
  struct Case {
    const char* what;
    std::function<void()> make, undo;
    QString said;
  };
  const Case cases[] = {
      {"the catalogue missing", [&] { QFile::remove(catalogue); }, [&] { writeFile(catalogue, shipped); },
       "galecrest.ini not found"},
      {"an office without a section", [&] { gLocationSet.offices.prepend("KXYZ"); },
       [&] { gLocationSet.offices.removeAll("KXYZ"); },
       "Download failed for KXYZ: HTTP 404; galecrest.cfg is not compatible with this version"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetClock(Utc(2018, 7, 19, 21, 9));
    c.make();
    ASSERT_EQ(Check(), CheckEnd::Finished);
    EXPECT_TRUE(frame.Status().endsWith(c.said)) << frame.statuses.join(" / ").toStdString();
    EXPECT_EQ(frame.lastUpdated, updated) << "no update";
    EXPECT_TRUE(frame.commands[Command::ManualUpdate]);
    EXPECT_TRUE(frame.timer);
    c.undo();
    SetClock(Utc(2018, 7, 19, 21, 10));
    ASSERT_EQ(Check(), CheckEnd::Finished);
    EXPECT_FALSE(frame.Status().contains("failed")) << frame.Status().toStdString();
    EXPECT_EQ(frame.lastUpdated, "Last Updated: 4:10 PM");
    frame.lastUpdated = updated;
  }
}

// The check's own files replaced by what is no file to read or write (a
// named pipe, a link to /dev/zero, a file the program may not read): the
// check never waits on the pipe nor reads the device without end.  The work
// file each product is written to (temp/tempwarn.txt, set aside as
// tempwarn.bak for the next product) is created anew in its place, and
// every product is taken in; the catalogue galecrest.ini that is there but
// cannot be read is said so, and why, never as "not found".
class CheckFiles : public CheckTest, public ::testing::WithParamInterface<testing_support::InPlaceOfFile::Kind> {};

TEST_P(CheckFiles, AWorkFileThatIsNoFileIsCreatedAnewNeverWaitedOn) {
  testing_support::InPlaceOfFile there(env.home() + "/temp/tempwarn.txt", GetParam());
  ASSERT_TRUE(there.made());
  ASSERT_EQ(Check(), CheckEnd::Finished);
  EXPECT_FALSE(there.WaitedOn()) << "the check waited on the pipe";
  EXPECT_FALSE(frame.Status().contains("Unable to write the work copy")) << frame.statuses.join(" / ").toStdString();
  EXPECT_EQ(ActiveWarningList.size(), 4u) << Types().join("\n").toStdString();
  EXPECT_TRUE(messages.empty());
  EXPECT_TRUE(QFileInfo(env.home() + "/temp/tempwarn.txt").isFile());
  EXPECT_FALSE(QFileInfo(env.home() + "/temp/tempwarn.txt").isSymLink());
}

// Links at the work files (to a file of the user's, symbolic or hard, or a
// symbolic link to nothing): the user's file stays as it was, and every
// product is taken in.
TEST_F(CheckTest, LinksAtTheWorkFilesAreNeverWrittenThrough) {
  using testing_support::LinkInPlace;
  for (const char* name : {"/temp/tempwarn.txt", "/temp/tempwarn.bak"}) {
    for (const LinkInPlace::Kind kind : LinkInPlace::kAll) {
      SCOPED_TRACE(std::string(name) + ", " + LinkInPlace::Name(kind));
      LinkInPlace there(env.home() + name, kind);
      ASSERT_TRUE(there.made());
      // Taken in anew.
      for (const QString& stored : Stored()) QFile::remove(WarningsFolder() + "/" + stored);
      ActiveWarningList.clear();
      ASSERT_EQ(Check(), CheckEnd::Finished);
      EXPECT_TRUE(there.UsersFileUnchanged());
      EXPECT_FALSE(frame.Status().contains("Unable to write the work copy")) << frame.Status().toStdString();
      EXPECT_EQ(ActiveWarningList.size(), 4u) << Types().join("\n").toStdString();
      for (const char* work : {"/temp/tempwarn.txt", "/temp/tempwarn.bak"}) {
        EXPECT_TRUE(QFileInfo(env.home() + work).isFile()) << work;
        EXPECT_FALSE(QFileInfo(env.home() + work).isSymLink()) << work;
      }
    }
  }
}

// The work files' folder is opened a few times a check, however many
// products the check takes in (each is written to the work file, and the
// one before it to its copy), and the work files hold the last product
// taken in and the one before it.
TEST_F(CheckTest, TheWorkFilesFolderIsOpenedAFewTimesACheck) {
  const QString temp = env.home() + "/temp";
  ASSERT_TRUE(QDir().mkpath(temp));
  const QStringList ids = {"TORDMXIA", "SVRDMXIA", "SVSDMXIA", "WCNDMXIA", "FFWDMXIA", "FFSDMXIA",
                           "FFADMXIA", "FLWDMXIA", "FLSDMXIA", "NPWDMXIA", "SPSDMXIA", "HWODMXIA",
                           "CEMDMXIA", "SMWDMXIA", "MWSDMXIA", "CFWDMXIA", "WSWDMXIA", "HLSDMXIA"};
  for (const int products : {3, 18}) {
    SCOPED_TRACE(products);
    StartAfresh({"KDMX"}, {"IAC127", "IAC169"});
    // The tornado warning under each identifier, each with an expiry of its own.
    auto ugc = [](int i) { return "IAC127-169-1921" + QByteArray::number(10 + i) + "-"; };
    for (int i = 0; i < products; ++i) server.AddProduct(ids[i], WithUgc(tor, "IAC127-169-192145-", ugc(i)));
    testing_support::FolderOpens opens(temp);
    ASSERT_TRUE(opens.watching());
    ASSERT_EQ(Check(), CheckEnd::Finished);
    ASSERT_EQ(Stored().filter(QRegularExpression("DMX[A-Z]{3}\\.TXT$")).size(), products)
        << Stored().join(" ").toStdString();
    EXPECT_LE(opens.Count(), 2);
    EXPECT_TRUE(readFile(temp + "/tempwarn.txt").contains(ugc(products - 1)));
    EXPECT_TRUE(readFile(temp + "/tempwarn.bak").contains(ugc(products - 2)));
  }
}

// A work file that cannot be written (a folder holds tempwarn.bak's name):
// a write failure, said with why, and no update.
TEST_F(CheckTest, AWorkFileThatCannotBeWrittenIsAWriteFailure) {
  ASSERT_TRUE(QDir().mkpath(env.home() + "/temp/tempwarn.bak/inner"));
  ASSERT_EQ(Check(), CheckEnd::Finished);
  const QString why = ": not a file";
  EXPECT_TRUE(frame.Status().contains("Unable to write the work copy of a product: cannot "))
      << frame.statuses.join(" / ").toStdString();
  EXPECT_TRUE(frame.Status().contains("/temp/tempwarn.bak" + why)) << frame.Status().toStdString();
  EXPECT_FALSE(frame.Status().contains("Unable to write to disk")) << frame.Status().toStdString();
  EXPECT_TRUE(frame.lastUpdated.isEmpty()) << "no update";
  // Logged, once for the run.
  const QByteArray log = readFile(env.home() + "/galecrest.log");
  EXPECT_EQ(log.count("the work copy of a product: cannot "), 1) << log.toStdString();
  EXPECT_TRUE(log.contains("/temp/tempwarn.bak" + why.toUtf8())) << log.toStdString();
  // What failed, and nothing more: every product was stored and listed.
  EXPECT_EQ(ActiveWarningList.size(), 4u) << Types().join("\n").toStdString();
  EXPECT_LE(messages.size(), 1);
  for (const QString& message : messages) {
    EXPECT_TRUE(message.startsWith("Galecrest cannot write the work copy of the products it takes in (cannot "))
        << message.toStdString();
    EXPECT_FALSE(message.contains("cannot be stored")) << message.toStdString();
  }
}

// A folder at a name the check keeps an office's bundle under in Incoming/
// (the bundle KDMX.zip, its time KDMX.time, one of its products
// TORDMXIA.txt): the name is the program's own, and the folder is taken
// away as its other own names are freed (an empty one removed, another
// moved aside whole as "<name>.damaged"), which the log says.  The
// office's warning is listed and alerted, the check is no failure and says
// nothing of the disk, and the next check is normal again (the bundle
// unchanged).  Where the folder cannot be taken away (every name aside is
// taken), the failure names the file and why, never the disk, and the
// warning is listed all the same.
TEST_F(CheckTest, AFolderAtABundlesNameIsTakenAwayAndTheOfficeChecked) {
  enum class Held { Files, Empty, Stuck };
  const struct {
    const char* name;
    Held held;
    const char* said;  // the check's failure, when the folder stays
  } cases[] = {
      {"KDMX.zip", Held::Files, nullptr},
      {"KDMX.time", Held::Files, nullptr},
      {"TORDMXIA.txt", Held::Files, nullptr},
      {"KDMX.zip", Held::Empty, nullptr},
      {"KDMX.zip", Held::Stuck,
       "Download failed for KDMX: cannot write Incoming/KDMX.zip: a folder holds its name (Directory not empty)"},
  };
  const QString log = env.home() + "/galecrest.log";
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.held == Held::Empty ? ", empty" : c.held == Held::Stuck ? ", stuck" : ""));
    EmptyStore();
    ActiveWarningList.clear();
    alerts.parts.clear();
    messages.clear();
    frame.lastUpdated.clear();
    QFile::remove(log);
    const QString held = Incoming(c.name);
    ASSERT_TRUE(QDir().mkpath(held));
    if (c.held != Held::Empty) {
      ASSERT_TRUE(writeFile(held + "/notes.txt", "the user's notes\n"));
    }
    for (int n = 1; c.held == Held::Stuck && n <= 20; ++n) {
      ASSERT_TRUE(QDir().mkpath(held + (n == 1 ? QString() : QStringLiteral(".%1").arg(n)) + ".damaged/kept"));
    }

    ASSERT_EQ(Check(), CheckEnd::Finished);
    const QByteArray logged = readFile(log);
    EXPECT_TRUE(std::any_of(alerts.parts.begin(), alerts.parts.end(), [](const MatchedPart& part) {
      return part.productId == "TORDMXIA";
    })) << "the office's warning was not alerted";
    EXPECT_EQ(ActiveWarningList.size(), 4u) << Types().join("\n").toStdString();
    EXPECT_TRUE(messages.empty()) << messages.join("\n").toStdString();
    EXPECT_FALSE(frame.Status().contains("disk")) << frame.Status().toStdString();
    EXPECT_EQ(readFile(Incoming("TORDMXIA.txt")), tor);
    switch (c.held) {
      case Held::Files:
        EXPECT_TRUE(QFileInfo(held).isFile());
        EXPECT_EQ(readFile(held + ".damaged/notes.txt"), "the user's notes\n") << "the folder was not kept whole";
        EXPECT_TRUE(logged.contains("A folder held Incoming/" + QByteArray(c.name) + ": moved aside as Incoming/" +
                                    c.name + ".damaged"))
            << logged.toStdString();
        break;
      case Held::Empty:
        EXPECT_TRUE(QFileInfo(held).isFile());
        EXPECT_FALSE(QFileInfo::exists(held + ".damaged"));
        EXPECT_TRUE(logged.contains("An empty folder held Incoming/" + QByteArray(c.name) + ": removed"))
            << logged.toStdString();
        break;
      case Held::Stuck:
        EXPECT_EQ(readFile(held + "/notes.txt"), "the user's notes\n") << "the folder was not left as it was";
        EXPECT_TRUE(frame.Status().contains(c.said)) << frame.Status().toStdString();
        EXPECT_TRUE(logged.contains(QByteArray(c.said).mid(QByteArray("Download failed for KDMX: ").size())))
            << logged.toStdString();
        EXPECT_TRUE(frame.lastUpdated.isEmpty()) << "an update";
        break;
    }
    if (c.held != Held::Stuck) {
      EXPECT_TRUE(frame.Status().startsWith("There are new warnings")) << frame.statuses.join(" / ").toStdString();
      EXPECT_FALSE(frame.lastUpdated.isEmpty()) << "no update";
    }

    // The next check is normal again: the bundle has not changed, and nothing is new.
    alerts.parts.clear();
    frame.lastUpdated.clear();
    ASSERT_EQ(Check(), CheckEnd::Finished);
    EXPECT_EQ(frame.Status(), "There are no new watches, warnings, advisories, or statements");
    EXPECT_FALSE(frame.lastUpdated.isEmpty()) << "no update";
    EXPECT_TRUE(alerts.parts.empty());
    EXPECT_EQ(ActiveWarningList.size(), 4u) << Types().join("\n").toStdString();
    EXPECT_TRUE(messages.empty()) << messages.join("\n").toStdString();
  }
}

TEST_P(CheckFiles, ACatalogueThatCannotBeReadIsSaidSoNotAsNotFound) {
  using testing_support::InPlaceOfFile;
  const QString catalogue = env.home() + "/galecrest.ini";
  testing_support::InPlaceOfFile there(catalogue, GetParam(), readFile(catalogue));
  ASSERT_TRUE(there.made());
  ASSERT_EQ(Check(), CheckEnd::Finished);
  EXPECT_FALSE(there.WaitedOn()) << "the check waited on the pipe";
  EXPECT_TRUE(there.Intact());
  const QString why = GetParam() == InPlaceOfFile::NoRight ? "no right to read it" : "not a file";
  EXPECT_TRUE(frame.Status().endsWith("galecrest.ini cannot be read (" + why + ")"))
      << frame.statuses.join(" / ").toStdString();
  EXPECT_TRUE(frame.lastUpdated.isEmpty()) << "no update";
  EXPECT_TRUE(
      readFile(env.home() + "/galecrest.log").contains("75 : galecrest.ini cannot be read (" + why.toUtf8() + ")"));
}

INSTANTIATE_TEST_SUITE_P(, CheckFiles, ::testing::ValuesIn(testing_support::InPlaceOfFile::kAll),
                         testing_support::InPlaceOfFile::TestName);

// A product in a bundle past the size a product can have is left out, and
// the log says so once, however often the bundle comes again.
TEST_F(CheckTest, ABundleMemberPastTheCapIsLoggedOnce) {
  server.AddProduct("HWODMXIA", QByteArray(3 * 1024 * 1024, 'x'));
  server.SetOmitLastModified(true);  // the bundle read at every check
  const QString log = env.home() + "/galecrest.log";
  for (int check = 0; check < 3; ++check) ASSERT_EQ(Check(), CheckEnd::Finished);
  EXPECT_EQ(ActiveWarningList.size(), 4u);
  EXPECT_EQ(readFile(log).count("Bundle member left out, too large: HWODMXIA.txt"), 1) << readFile(log).toStdString();
  EXPECT_FALSE(QFileInfo::exists(Incoming("HWODMXIA.txt")));
}

// The Stop command while the server hangs: the check ends as halted when
// the hanging request gives up, and a halted check is no update.
TEST_F(CheckTest, ACheckStoppedWhileItsServerHangsIsNoUpdate) {
  ASSERT_EQ(Check(), CheckEnd::Finished);
  const QString lastUpdated = frame.lastUpdated;
  const WarningList listed = ActiveWarningList;
  SetClock(Utc(2018, 7, 19, 21, 8));
  inet.SetLimits({2, 3, 5});  // short waits for the server that never answers
  server.SetFault(ProductServer::kClockPath, ProductServer::Hold{});
  server.ClearRequests();
  QCoro::Task<CheckEnd> running = RunWarningCheck(inet);
  ASSERT_TRUE(testing_support::WaitUntil([&] { return server.Held() == 1; }));
  RequestStop();
  EXPECT_EQ(Await(std::move(running), 60000), CheckEnd::Finished);
  EXPECT_EQ(frame.Status(), "Download Halted.") << frame.statuses.join(" / ").toStdString();
  EXPECT_EQ(frame.lastUpdated, lastUpdated);
  EXPECT_EQ(ActiveWarningList, listed);
  EXPECT_EQ(server.Requests(), QStringList({"/weather/DATETIME.TXT"})) << "nothing more is asked for";
  EXPECT_FALSE(gStopRequested);
  EXPECT_TRUE(frame.commands[Command::ManualUpdate]);
  server.ClearFault(ProductServer::kClockPath);
  server.Release(ProductServer::kClockPath);
}

// The transfer goes while the check waits for the server (as the program's
// warning engine goes at its end): the check ends there as cancelled and
// asks for nothing more.
TEST_F(CheckTest, ACheckWhoseTransferGoesEndsThere) {
  server.SetFault(ProductServer::kClockPath, ProductServer::Hold{});
  server.ClearRequests();
  auto own = std::make_unique<WarningTransferControl>();
  QCoro::Task<CheckEnd> running = RunWarningCheck(*own);
  ASSERT_TRUE(testing_support::WaitUntil([&] { return server.Held() == 1; }));
  own.reset();
  EXPECT_FALSE(RunningTasks::Instance().Running("GetWarnings")) << "the check ended with its transfer";
  EXPECT_EQ(Await(std::move(running), 60000), CheckEnd::Cancelled);
  EXPECT_EQ(server.Requests(), QStringList({"/weather/DATETIME.TXT"})) << "nothing more is asked for";
  server.ClearFault(ProductServer::kClockPath);
  server.Release(ProductServer::kClockPath);
}

// The backup server's single products: a product that cannot be fetched
// because the server is out of reach or does not answer ends the check as
// a failed bundle does.  The status line says it, "Last Updated" and the
// list stay, and the log tells it once, not once per catalogue row.  A
// product the server lacks is only skipped.
TEST_F(CheckTest, TheBackupServersFailuresEndTheCheckAsTheBundlesDo) {
  ASSERT_EQ(Check(), CheckEnd::Finished);
  const WarningList listed = ActiveWarningList;
  ASSERT_EQ(listed.size(), 4u);
  const QString lastUpdated = frame.lastUpdated;
  const QString log = env.home() + "/galecrest.log";
  inet.SetLimits({20, 3, 5});  // short waits for the server that never answers
  // Two minutes on, with a clock file 21 minutes ahead: the backup server.
  SetClock(Utc(2018, 7, 19, 21, 8), 21);
  const QString closedPort = QString::number(testing_support::ClosedLocalPort());
  const QString closed = "http://127.0.0.1:" + closedPort;
  testing_support::TlsRelay untrusted(server.Port(), testing_support::UntrustedCertificate());
  ASSERT_TRUE(untrusted.IsListening());
  const QString untrustedAt = "127.0.0.1:" + QString::number(untrusted.Port());

  struct Case {
    const char* what;
    QString url;       // both servers'
    const char* held;  // a path the server holds, or nullptr
    QString shown;
    QString logged;  // what the log says went wrong (empty: not looked at)
  };
  const Case cases[] = {
      {"both servers out of reach", closed, nullptr, "Unable to connect to server.",
       "could not connect (127.0.0.1:" + closedPort + ")"},
      {"both servers with a certificate not trusted", untrusted.Url(), nullptr,
       "Download failed for TORDMXIA: certificate not trusted (" + untrustedAt + "); Unable to connect to server.",
       "certificate not trusted (" + untrustedAt + ")"},
      {"the backup server does not answer", server.Url(), "/ingest_files/TORDMXIA.TXT",
       "Server timed out...changing servers.", ""},
  };
  for (const Case& c : cases) {
    const QString url = c.url;
    qputenv("GALECREST_PRIMARY_SERVER", url.toUtf8());
    qputenv("GALECREST_BACKUP_SERVER", url.toUtf8());
    if (c.held) server.SetFault(c.held, ProductServer::Hold{});
    QFile::remove(log);
    frame.statuses.clear();
    server.ClearRequests();
    ASSERT_EQ(Check(), CheckEnd::Finished) << c.what;
    EXPECT_EQ(gServerURLs[0], url + "/ingest_files/") << c.what;
    EXPECT_EQ(frame.Status(), c.shown) << c.what << ": " << frame.statuses.join(" / ").toStdString();
    EXPECT_EQ(frame.lastUpdated, lastUpdated) << c.what;
    EXPECT_EQ(ActiveWarningList, listed) << c.what;
    EXPECT_TRUE(frame.commands[Command::ManualUpdate]) << c.what;
    EXPECT_TRUE(frame.timer) << c.what;
    const QByteArray logged = readFile(log);
    EXPECT_GE(logged.count("Occured in function/sub"), 1) << c.what << ": the log tells what failed";
    EXPECT_LE(logged.count("Occured in function/sub"), 2) << c.what << "\n" << logged.toStdString();
    EXPECT_TRUE(logged.contains(c.logged.toLatin1())) << c.what << "\n" << logged.toStdString();
    EXPECT_EQ(server.Requests().filter("/ingest_files/").size(), c.held ? 1 : 0) << c.what;
    if (c.held) {
      server.ClearFault(c.held);
      server.Release(c.held);
    }
  }

  // A product missing on the backup server: the walk goes on to the last
  // office, and the check is an update.  A product that is simply absent
  // is no error: logged once a day at most, as are the catalogue's other
  // products that the server does not have.
  qputenv("GALECREST_PRIMARY_SERVER", server.Url().toUtf8());
  qputenv("GALECREST_BACKUP_SERVER", server.Url().toUtf8());
  server.SetFault("/ingest_files/TORDMXIA.TXT", ProductServer::NotFound{});
  server.ClearRequests();
  QFile::remove(log);
  ASSERT_EQ(Check(), CheckEnd::Finished);
  EXPECT_TRUE(server.Requests().contains("/ingest_files/SVROAXNE.TXT"));
  EXPECT_EQ(frame.Status(), "There are no new watches, warnings, advisories, or statements");
  EXPECT_NE(frame.lastUpdated, lastUpdated);
  EXPECT_EQ(ActiveWarningList, listed);
  QStringList asked = server.Requests().filter("/ingest_files/");
  asked.removeDuplicates();
  const int absent = int(asked.size()) - 5;  // all but the five products served
  ASSERT_GT(absent, 10);
  QByteArray logged = readFile(log);
  EXPECT_EQ(logged.count("TORDMXIA.TXT"), 1) << logged.toStdString();
  EXPECT_EQ(logged.count("Occured in function/sub"), absent) << "each absent product once";
  for (int i = 0; i < 2; ++i) ASSERT_EQ(Check(), CheckEnd::Finished);
  EXPECT_EQ(readFile(log), logged) << "not again the same day";
  // The next day (the warnings long expired): once more.
  SetClock(Utc(2018, 7, 20, 21, 8), 21);
  ASSERT_EQ(Check(), CheckEnd::Finished);
  EXPECT_EQ(readFile(log).count("TORDMXIA.TXT"), 2);
  server.ClearFault("/ingest_files/TORDMXIA.TXT");

  // A product the backup server refuses is named, and the check is no update.
  const QString updated = frame.lastUpdated;
  SetClock(Utc(2018, 7, 20, 21, 10), 21);
  server.SetFault("/ingest_files/TORDMXIA.TXT", ProductServer::ServerError{500});
  QFile::remove(log);
  ASSERT_EQ(Check(), CheckEnd::Finished);
  EXPECT_EQ(frame.Status(), "Download failed for TORDMXIA: HTTP 500") << frame.statuses.join(" / ").toStdString();
  EXPECT_EQ(frame.lastUpdated, updated);
  EXPECT_TRUE(server.Requests().contains("/ingest_files/SVROAXNE.TXT")) << "the walk goes on";
  EXPECT_EQ(readFile(log).count("Unknown Error: HTTP 500 for TORDMXIA.TXT"), 1);
}

// A primary server refused for its certificate, directly or where it
// redirects its clock file, while the backup server works: the check goes
// on with the backup server's products, and the log names the primary
// server's failure, once in each check.
TEST_F(CheckTest, APrimaryServerRefusedForItsCertificateIsLoggedOnceACheck) {
  testing_support::TlsRelay untrusted(server.Port(), testing_support::UntrustedCertificate());
  ASSERT_TRUE(untrusted.IsListening());
  const QByteArray said =
      "Cannot Connect To Server: :certificate not trusted (127.0.0.1:" + QByteArray::number(untrusted.Port()) +
      ") Server:weather/";
  const QString log = env.home() + "/galecrest.log";
  struct Case {
    const char* what;
    QString primary;
    bool redirected;
  };
  const Case cases[] = {
      {"the primary server by https", untrusted.Url(), false},
      {"its clock file redirected to https", server.Url(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qputenv("GALECREST_PRIMARY_SERVER", c.primary.toUtf8());
    if (c.redirected)
      server.SetFault(ProductServer::kClockPath, ProductServer::Redirect{untrusted.Url() + ProductServer::kClockPath});
    QFile::remove(log);
    for (int check = 1; check <= 2; ++check) {
      server.ClearRequests();
      ASSERT_EQ(Check(), CheckEnd::Finished);
      EXPECT_EQ(gServerURLs[0], server.BackupUrl());
      EXPECT_TRUE(server.Requests().contains("/ingest_files/TORDMXIA.TXT"));
      EXPECT_EQ(ActiveWarningList.size(), 4u) << Types().join("\n").toStdString();
      EXPECT_FALSE(frame.Status().contains("failed")) << frame.statuses.join(" / ").toStdString();
      const QByteArray logged = readFile(log);
      EXPECT_EQ(logged.count(said), check) << logged.toStdString();
      EXPECT_FALSE(logged.contains("Unknown Error")) << logged.toStdString();
    }
    server.ClearFault(ProductServer::kClockPath);
  }
}

// The backup server redirecting its products to https on its own host,
// where no connection can be made (a certificate not trusted, nothing
// listening): the first product ends the walk, as the backup server out of
// reach would.  The failure is said and logged once, as what it is.
TEST_F(CheckTest, ABackupRedirectToWhereNoConnectionCanBeMadeEndsTheWalk) {
  SetClock(Utc(2018, 7, 19, 21, 6), 21);  // the backup server
  ASSERT_EQ(Check(), CheckEnd::Finished);
  ASSERT_EQ(gServerURLs[0], server.BackupUrl());
  const WarningList listed = ActiveWarningList;
  ASSERT_EQ(listed.size(), 4u);
  const QString lastUpdated = frame.lastUpdated;
  // The products the walk asks for, in its order.
  QStringList asked = server.Requests().filter("/ingest_files/");
  asked.removeDuplicates();
  ASSERT_GT(asked.size(), 10);
  const QString first = asked[0].section('/', -1).section('.', 0, 0);
  const QString log = env.home() + "/galecrest.log";
  testing_support::TlsRelay untrusted(server.Port(), testing_support::UntrustedCertificate());
  ASSERT_TRUE(untrusted.IsListening());
  const QString untrustedAt = "127.0.0.1:" + QString::number(untrusted.Port());
  const QString closedAt = "127.0.0.1:" + QString::number(testing_support::ClosedLocalPort());

  struct Case {
    const char* what;
    QString to;
    QString shown;
    QString logged;
  };
  const Case cases[] = {
      {"a certificate not trusted", untrusted.Url(),
       "Download failed for " + first + ": certificate not trusted (" + untrustedAt + "); Unable to connect to server.",
       "Cannot Connect To Server: :certificate not trusted (" + untrustedAt + ") Server:"},
      {"nothing listening", "https://" + closedAt, "Unable to connect to server.",
       "Cannot Connect To Server: :could not connect (" + closedAt + ") Server:"},
  };
  int minute = 8;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetClock(Utc(2018, 7, 19, 21, minute++), 21);
    for (const QString& path : asked) server.SetFault(path, ProductServer::Redirect{c.to + path});
    QFile::remove(log);
    frame.statuses.clear();
    server.ClearRequests();
    ASSERT_EQ(Check(), CheckEnd::Finished);
    EXPECT_EQ(server.Requests().filter("/ingest_files/"), QStringList({asked[0]})) << "the walk ends at the first";
    EXPECT_EQ(frame.Status(), c.shown) << frame.statuses.join(" / ").toStdString();
    EXPECT_EQ(frame.lastUpdated, lastUpdated) << "a failed check is no update";
    EXPECT_EQ(ActiveWarningList, listed);
    EXPECT_TRUE(frame.commands[Command::ManualUpdate]);
    EXPECT_TRUE(frame.timer);
    const QByteArray logged = readFile(log);
    EXPECT_EQ(logged.count(c.logged.toLatin1()), 1) << logged.toStdString();
    EXPECT_FALSE(logged.contains("Unknown Error")) << logged.toStdString();
    for (const QString& path : asked) server.ClearFault(path);
  }
}

// A backup server that sends every product away to where the check does
// not follow (another port over plain http, a file on this computer): the
// walk ends at the first product, which is said and logged once.
TEST_F(CheckTest, ABackupServerSendingItsProductsAwayEndsTheWalkAtTheFirst) {
  SetClock(Utc(2018, 7, 19, 21, 6), 21);  // the backup server
  ASSERT_EQ(Check(), CheckEnd::Finished);
  ASSERT_EQ(gServerURLs[0], server.BackupUrl());
  const WarningList listed = ActiveWarningList;
  const QString lastUpdated = frame.lastUpdated;
  QStringList asked = server.Requests().filter("/ingest_files/");
  asked.removeDuplicates();
  ASSERT_GT(asked.size(), 10);
  const QString first = asked[0].section('/', -1).section('.', 0, 0);
  const QString log = env.home() + "/galecrest.log";
  const QString otherPort = QString::number(testing_support::ClosedLocalPort());
  const struct {
    const char* what;
    QString to;  // before the path
    QString words;
  } cases[] = {
      {"another port over plain http", "http://127.0.0.1:" + otherPort,
       "redirected to another port (127.0.0.1:" + otherPort + ")"},
      {"a file on this computer", "file://", "redirected to another scheme (file:)"},
  };
  int minute = 8;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetClock(Utc(2018, 7, 19, 21, minute++), 21);
    for (const QString& path : asked) server.SetFault(path, ProductServer::Redirect{c.to + path});
    QFile::remove(log);
    frame.statuses.clear();
    server.ClearRequests();
    ASSERT_EQ(Check(), CheckEnd::Finished);
    EXPECT_EQ(server.Requests().filter("/ingest_files/"), QStringList({asked[0]})) << "the walk ends at the first";
    EXPECT_EQ(frame.Status(), "Download failed for " + first + ": " + c.words)
        << frame.statuses.join(" / ").toStdString();
    EXPECT_EQ(frame.lastUpdated, lastUpdated) << "a failed check is no update";
    EXPECT_EQ(ActiveWarningList, listed);
    EXPECT_EQ(readFile(log).count("Occured in function/sub"), 1) << readFile(log).toStdString();
    EXPECT_TRUE(readFile(log).contains(c.words.toLatin1())) << readFile(log).toStdString();
    for (const QString& path : asked) server.ClearFault(path);
  }
}

// The backup server's walk ended midway: by the Stop command while a
// product is on its way, by the server closing the connection without a
// reply, by a product that never comes, by the network going away.  What the walk fetched before it
// ended (the tornado warning) is stored, listed and alerted before the
// check ends, and the offices after it are not asked for; the check is no
// update and says why.  Only the program's exit leaves what was fetched.
TEST_F(CheckTest, WhatTheWalkFetchedBeforeItEndedIsTakenIn) {
  inet.SetLimits({20, 3, 5});             // short waits for the server that never answers
  SetClock(Utc(2018, 7, 19, 21, 6), 21);  // the backup server
  const QString path = "/ingest_files/SVSDMXIA.TXT";
  enum Then { Nothing, Stop, Offline };
  const struct {
    const char* what;
    ProductServer::Fault fault;
    Then then;  // done while the product is on its way
    const char* shown;
  } cases[] = {
      {"the connection closed", ProductServer::Drop{}, Nothing, "Unable to connect to server."},
      {"a product that never comes", ProductServer::Hold{}, Nothing, "Server timed out...changing servers."},
      {"the Stop command", ProductServer::Hold{}, Stop, "Download Halted."},
      {"the network gone", ProductServer::Hold{}, Offline, "No Internet Connection Detected!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EmptyStore();
    alerts.parts.clear();
    frame.statuses.clear();
    frame.lastUpdated.clear();
    server.ClearRequests();
    server.SetFault(path, c.fault);
    QCoro::Task<CheckEnd> running = RunWarningCheck(inet);
    if (c.then != Nothing) {
      ASSERT_TRUE(testing_support::WaitUntil([&] { return server.Held() == 1; }));
      if (c.then == Stop) RequestStop();
      if (c.then == Offline) platform::setInternetConnectedOverride(false);
      server.Release(path);
    }
    ASSERT_EQ(Await(std::move(running), 60000), CheckEnd::Finished);
    platform::setInternetConnectedOverride(std::nullopt);
    EXPECT_EQ(Types().filter(QRegularExpression("^Tornado Warning \\| IA\\. \\| Marshall")).size(), 1)
        << Types().join("\n").toStdString();
    ASSERT_FALSE(alerts.parts.empty());
    EXPECT_TRUE(alerts.parts[0].file.contains("DMXTOR")) << alerts.parts[0].file.toStdString();
    EXPECT_FALSE(Stored().filter("DMXTOR").isEmpty());
    EXPECT_TRUE(frame.Status().endsWith(c.shown)) << frame.statuses.join(" / ").toStdString();
    EXPECT_TRUE(frame.lastUpdated.isEmpty()) << "no update";
    EXPECT_FALSE(server.Requests().contains("/ingest_files/TOROAXNE.TXT")) << "the offices after it are not asked for";
    EXPECT_FALSE(gStopRequested);
    server.ClearFault(path);
    server.Release(path);
    ASSERT_TRUE(testing_support::WaitUntil([&] { return server.Held() == 0; }));
  }
}

// The backup road, the computer's network gone: between the offices (after
// Des Moines' products were taken in, before Omaha's first request) and
// within Des Moines' walk.  Either way what was taken in gets the closing
// steps: its rows, the run's sound, the tray picture and the store's
// record; the check says the failure and is no update.
TEST_F(CheckTest, TheNetworkGoneAfterAnOfficeWasTakenInEndsWithTheClosingSteps) {
  inet.SetLimits({20, 3, 5});
  SetClock(Utc(2018, 7, 19, 21, 6), 21);  // the backup server
  ASSERT_TRUE(LiveAlarmTable().IsOn(kLocalGrid, 1, kColAudio)) << "the tornado warning's row sounds";
  const QString record = IncomingFolder() + "/warnings.matched";
  enum When { BetweenOffices, WithinAnOffice };
  for (When when : {BetweenOffices, WithinAnOffice}) {
    SCOPED_TRACE(when == BetweenOffices ? "between the offices" : "within an office");
    EmptyStore();
    alerts.parts.clear();
    alerts.sounds.clear();
    alerts.onPart = nullptr;
    frame.statuses.clear();
    frame.tray.clear();
    frame.lastUpdated.clear();
    const QString held = "/ingest_files/SVSDMXIA.TXT";
    if (when == BetweenOffices)
      alerts.onPart = [](const MatchedPart& part) {
        if (part.file.contains("DMXTOR")) platform::setInternetConnectedOverride(false);
      };
    else
      server.SetFault(held, ProductServer::Hold{});
    QCoro::Task<CheckEnd> running = RunWarningCheck(inet);
    if (when == WithinAnOffice) {
      ASSERT_TRUE(testing_support::WaitUntil([&] { return server.Held() == 1; }));
      platform::setInternetConnectedOverride(false);
      server.ClearFault(held);
      server.Release(held);
    }
    ASSERT_EQ(Await(std::move(running), 60000), CheckEnd::Finished);
    platform::setInternetConnectedOverride(std::nullopt);
    EXPECT_EQ(Types().filter(QRegularExpression("^Tornado Warning \\| IA\\. \\| Marshall")).size(), 1)
        << Types().join("\n").toStdString();
    EXPECT_EQ(alerts.sounds.size(), 1) << "the run's one sound";
    ASSERT_FALSE(frame.tray.isEmpty());
    EXPECT_EQ(frame.tray.last(), MainImage::WarningsActive);
    EXPECT_TRUE(readFile(record).contains("DMXTOR")) << "the record names the product stored";
    EXPECT_EQ(frame.Status(), "There are new warnings, watches and statements | No Internet Connection Detected!")
        << frame.statuses.join(" / ").toStdString();
    EXPECT_TRUE(frame.lastUpdated.isEmpty()) << "no update";
    EXPECT_TRUE(frame.timer);
    EXPECT_TRUE(frame.commands[Command::ManualUpdate]);
    ASSERT_TRUE(testing_support::WaitUntil([&] { return server.Held() == 0; }));
  }
  alerts.onPart = nullptr;
}

// A check whose download is cancelled from outside while the program goes
// on and its data source stays (a change of the data source is no failure:
// the status line's tests), on its bundle and on a backup product: the
// check gives back the main timer, the Update commands, the tray picture
// and the caption, says that it did not complete, and takes in what it
// fetched before.
TEST_F(CheckTest, ACheckCancelledFromOutsideGivesBackWhatItHeld) {
  const struct {
    const char* what;
    int ahead;
    const char* path;
  } cases[] = {
      {"on its bundle", 0, "/weather/KOAX.zip"},
      {"on a backup product", 21, "/ingest_files/TOROAXNE.TXT"},
  };
  int minute = 6;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EmptyStore();
    alerts.parts.clear();
    frame.statuses.clear();
    frame.tray.clear();
    frame.captions.clear();
    frame.lastUpdated.clear();
    SetClock(Utc(2018, 7, 19, 21, minute++), c.ahead);
    server.SetFault(c.path, ProductServer::Hold{});
    QCoro::Task<CheckEnd> running = RunWarningCheck(inet);
    ASSERT_TRUE(testing_support::WaitUntil([&] { return server.Held() == 1; }));
    EXPECT_FALSE(frame.timer);
    inet.Cancel();
    ASSERT_EQ(Await(std::move(running), 60000), CheckEnd::Finished);
    server.ClearFault(c.path);
    server.Release(c.path);
    EXPECT_TRUE(frame.timer) << "the main timer runs again";
    EXPECT_TRUE(frame.commands[Command::ManualUpdate]);
    EXPECT_TRUE(frame.commands[Command::PrintSummary]);
    ASSERT_FALSE(frame.tray.isEmpty());
    EXPECT_NE(frame.tray.last(), MainImage::CheckRunning);
    ASSERT_FALSE(frame.captions.isEmpty());
    EXPECT_EQ(frame.captions.last(), " Galecrest V4.2");
    EXPECT_TRUE(frame.Status().endsWith("Download cancelled before the check ended"))
        << frame.statuses.join(" / ").toStdString();
    EXPECT_TRUE(frame.lastUpdated.isEmpty()) << "no update";
    if (c.ahead > 0) {
      EXPECT_EQ(Types().filter(QRegularExpression("^Tornado Warning \\| IA\\. \\| Marshall")).size(), 1)
          << "Des Moines' products, fetched before, are taken in";
    }
    ASSERT_TRUE(testing_support::WaitUntil([&] { return server.Held() == 0; }));
  }
}

// A check on the backup server whose request for Des Moines' statement is
// held when the data source changes to the EMWIN store, which cancels it
// (as the program settings' list does): no failure.  Des Moines' tornado
// warning, fetched before, is taken in and alerted; the check begins again
// from the store, where the warning is the one already stored (not
// alerted again) and the statement comes; the closing steps run once,
// saying what came and no cancel, and the check is an update.
TEST_F(CheckTest, ACheckThatAChangeOfDataSourceCancelsBeginsAgainFromTheNewSource) {
  EmptyStore();
  const QString log = env.home() + "/galecrest.log";
  QFile::remove(log);
  const QString store = env.root() + "/emwin";
  ASSERT_TRUE(QDir().mkpath(store));
  ASSERT_TRUE(writeFile(store + "/TORDMXIA.TXT", tor));
  ASSERT_TRUE(writeFile(store + "/SVSDMXIA.TXT", Fixture("SVSDMX_201807192105.txt")));
  UseEmwinStore(store, store, 1);
  struct InternetAfter {
    ~InternetAfter() { SwitchDataSource(DataSource::Internet); }
  } internetAfter;
  SetClock(Utc(2018, 7, 19, 21, 6), 21);  // the primary server's clock too far ahead: the backup server
  const QString held = "/ingest_files/SVSDMXIA.TXT";
  server.SetFault(held, ProductServer::Hold{});
  QCoro::Task<CheckEnd> running = RunWarningCheck(inet);
  ASSERT_TRUE(testing_support::WaitUntil([&] { return server.Held() == 1; }));
  ASSERT_EQ(server.RequestCount("/ingest_files/TORDMXIA.TXT"), 1);
  SwitchDataSource(DataSource::EmwinNetwork);
  inet.Cancel();
  ASSERT_EQ(Await(std::move(running), 60000), CheckEnd::Finished);
  server.ClearFault(held);
  server.Release(held);

  QStringList alerted;
  for (const MatchedPart& part : alerts.parts) alerted << QFileInfo(part.file).fileName();
  QStringList once = alerted;
  once.removeDuplicates();
  EXPECT_EQ(alerted.size(), once.size()) << "each part alerted once: " << alerted.join(", ").toStdString();
  EXPECT_FALSE(alerted.filter("DMXTOR").isEmpty()) << "the warning fetched before the change was taken in";
  EXPECT_FALSE(alerted.filter("DMXSVS").isEmpty())
      << "the statement came from the store: " << alerted.join(", ").toStdString();
  EXPECT_EQ(server.RequestCount(held), 1);
  EXPECT_EQ(server.RequestCount(ProductServer::kClockPath), 1) << "the server was not asked again";
  EXPECT_TRUE(frame.Status().startsWith("There are new warnings")) << frame.Status().toStdString();
  EXPECT_FALSE(frame.Status().contains("cancelled")) << frame.Status().toStdString();
  EXPECT_FALSE(frame.lastUpdated.isEmpty()) << "an update";
  EXPECT_TRUE(frame.timer);
  EXPECT_TRUE(frame.commands[Command::ManualUpdate]);
  EXPECT_FALSE(readFile(log).contains("GetWARN")) << "nothing of the cancel logged: " << readFile(log).toStdString();
  ASSERT_TRUE(testing_support::WaitUntil([&] { return server.Held() == 0; }));
}

// The locations narrowed after a check: at the next check every row of the
// grid names a place still chosen, and so does the storm-report panel.  The
// rows of places still chosen keep their files and raise nothing new.
TEST_F(CheckTest, NarrowedLocationsLeaveOnlyTheirRows) {
  class RecordingView : public WarningsView {
   public:
    void ShowStormReports(const QString& text) override { reports = text; }
    void RemoveSelected() override {}
    QString reports;
  } view;
  SetWarningsView(&view);
  // A real storm report, for Story County.
  QByteArray report = Fixture("LSROUN_202405012113.txt");
  report.replace("LSROUN\n", "LSROUN\nIAC169-021200-\n");
  server.AddProduct("LSRDMXIA", report);

  // All of Iowa, chosen as the location window chooses it.
  const CountyTable table = CountyTable::Load(env.home() + "/counties.ini");
  LocationSet set;
  LocationDisplayLines display;
  LocationEditor editor(set, display, table);
  const QStringList iowa = table.StateListing("Iowa", false);
  ASSERT_GT(iowa.size(), 90);
  ASSERT_TRUE(editor.AddCounties(iowa.mid(1)).ok());
  gLocationSet = set;
  ASSERT_EQ(Check(), CheckEnd::Finished);
  // Story: the cancellation's row (the warning's own row lost Story to it).
  EXPECT_EQ(Types().filter("Story").size(), 1) << Types().join("\n").toStdString();
  ASSERT_EQ(ActiveWarningList.size(), 4u) << Types().join("\n").toStdString();
  EXPECT_TRUE(view.reports.contains("IAC169-021200-"));

  // Five counties, Story not among them.
  QStringList others = display.counties;
  for (const char* kept : {"Marshall,IA", "Polk,IA", "Boone,IA", "Jasper,IA", "Dallas,IA"})
    ASSERT_EQ(others.removeAll(QString::fromLatin1(kept)), 1) << kept;
  ASSERT_TRUE(editor.RemoveCounties(others).ok());
  ASSERT_EQ(display.counties.size(), 5);
  gLocationSet = set;
  const WarningList before = ActiveWarningList;
  alerts.parts.clear();
  SetClock(Utc(2018, 7, 19, 21, 8));
  ASSERT_EQ(Check(), CheckEnd::Finished);

  EXPECT_TRUE(alerts.parts.empty()) << "nothing is alerted again";
  QStringList areas;
  for (const WarningRow& row : ActiveWarningList) areas << row.WarningType + ": " + row.Area;
  EXPECT_EQ(areas, QStringList({"Tornado Warning: Marshall.", "Tornado Warning - Update: Marshall.",
                                "Tornado Warning: Entire State."}));
  for (const WarningRow& row : before) {
    const bool kept = std::any_of(ActiveWarningList.begin(), ActiveWarningList.end(),
                                  [&](const WarningRow& r) { return r.Filename == row.Filename; });
    EXPECT_EQ(QFileInfo::exists(row.Filename), kept) << row.Filename.toStdString();
    EXPECT_EQ(kept, !row.Area.startsWith("Story")) << row.Filename.toStdString();
  }
  EXPECT_FALSE(view.reports.contains("IAC169")) << "the report for Story County is no longer shown";
  EXPECT_TRUE(Stored().filter(QRegularExpression("LSR\\d\\.TXT$")).isEmpty()) << Stored().join(" ").toStdString();
  SetWarningsView(nullptr);
}

// The storm-report panel as it was always made: each report's text and a
// line of 70 stars put in front of the text made of the reports before it.
QString PanelPutInFront(const QStringList& files) {
  const QString stars = QString(70, '*') + "\r\n";
  QString panel;
  for (const QString& file : files) panel = QString::fromLatin1(readFile(file)) + stars + panel;
  return panel;
}

// A view that records what the storm-report panel is given.
class PanelView : public WarningsView {
 public:
  void ShowStormReports(const QString& text) override {
    shown += 1;
    reports = text;
  }
  void RemoveSelected() override {}
  int shown = 0;
  QString reports;
};

// The storm-report panel is made and shown only by a check whose reports
// are not those it shows: not by one that finds the same reports, but by
// one after a report was added, removed or has expired.  What it shows is
// what it always showed.  A real storm report (it names no place: it
// concerns every user), taken in from Des Moines' bundle, then the same
// from Omaha's.
TEST_F(CheckTest, TheStormReportPanelIsMadeOnlyWhenItsReportsChange) {
  PanelView view;
  SetWarningsView(&view);
  StartAfresh({"KDMX", "KOAX"}, {"IAC169"});
  const QByteArray report = Fixture("LSROUN_202405012113.txt");
  server.AddProduct("LSRDMXIA", report);
  SetClock(Utc(2024, 5, 1, 21, 20));
  auto reports = [] {
    QStringList files;
    for (const QString& name : QDir(WarningsFolder()).entryList({"*LSR*.TXT"}, QDir::Files, QDir::Name))
      files << WarningsFolder() + "/" + name;
    return files;
  };
  const QString stars = QString(70, '*') + "\r\n";

  ASSERT_EQ(Check(), CheckEnd::Finished);
  ASSERT_EQ(reports().size(), 1) << reports().join(" ").toStdString();
  EXPECT_EQ(view.shown, 1);
  EXPECT_EQ(view.reports, QString::fromLatin1(readFile(reports()[0])) + stars);
  EXPECT_EQ(view.reports, PanelPutInFront(reports()));

  // The same reports: the panel is left as it is.
  for (int minute : {21, 22}) {
    SetClock(Utc(2024, 5, 1, 21, minute));
    ASSERT_EQ(Check(), CheckEnd::Finished);
    EXPECT_EQ(view.shown, 1) << "at 21:" << minute;
  }

  // A report added: the later name stands at the top.
  server.AddProduct("LSROAXNE", report);
  ASSERT_EQ(Check(), CheckEnd::Finished);
  ASSERT_EQ(reports().size(), 2) << Stored().join(" ").toStdString();
  EXPECT_EQ(view.shown, 2);
  EXPECT_EQ(view.reports, PanelPutInFront(reports()));
  EXPECT_TRUE(view.reports.startsWith(QString::fromLatin1(readFile(reports()[1])) + stars));
  ASSERT_EQ(Check(), CheckEnd::Finished);
  EXPECT_EQ(view.shown, 2);

  // A report removed (by hand, and no longer served).
  server.RemoveProduct("LSRDMXIA");
  ASSERT_TRUE(QFile::remove(IncomingFolder() + "/LSRDMXIA.txt"));
  ASSERT_TRUE(QFile::remove(reports()[0]));
  ASSERT_EQ(Check(), CheckEnd::Finished);
  ASSERT_EQ(reports().size(), 1) << reports().join(" ").toStdString();
  EXPECT_EQ(view.shown, 3);
  EXPECT_EQ(view.reports, PanelPutInFront(reports()));
  ASSERT_EQ(Check(), CheckEnd::Finished);
  EXPECT_EQ(view.shown, 3);

  // The report expired (twelve hours after its issue, 21:13): deleted, and
  // the panel emptied.
  SetClock(Utc(2024, 5, 2, 9, 13));
  ASSERT_EQ(Check(), CheckEnd::Finished);
  EXPECT_EQ(reports(), QStringList());
  EXPECT_EQ(view.shown, 4);
  EXPECT_EQ(view.reports, QString());
  ASSERT_EQ(Check(), CheckEnd::Finished);
  EXPECT_EQ(view.shown, 4);

  // Another view is given the panel at the next check.
  PanelView next;
  SetWarningsView(&next);
  ASSERT_EQ(Check(), CheckEnd::Finished);
  EXPECT_EQ(next.shown, 1);
  EXPECT_EQ(next.reports, QString());
}

// --- the places changed while warnings are in force --------------------------

// Polk, Story and Marshall counties chosen: Marshall's tornado warning, the
// statement that continues it there, and the statement's cancellation for
// Story.  Marshall taken off, its rows go; chosen again, the warning and
// the statement are listed for it again, written with the bytes they had,
// and alerted once for it, as new; the row of Story, chosen all along, keeps
// its file and raises nothing.  The next start lists the same rows.
TEST_F(CheckTest, ACountyChosenAgainGetsTheWarningsInForceForItBack) {
  Places places(env.home());
  places.Add(kThree);
  ASSERT_EQ(Check(), CheckEnd::Finished);
  const QStringList all = RowTexts();
  ASSERT_EQ(all.size(), 3) << all.join("\n").toStdString();
  EXPECT_EQ(Types(), QStringList({"Tornado Warning | IA. | Marshall.", "Tornado Warning - Cancellation | IA. | Story.",
                                  "Tornado Warning - Update | IA. | Marshall."}));
  const std::map<QString, QByteArray> files = RowFiles();
  QString story;
  for (const WarningRow& row : ActiveWarningList)
    if (row.Area == "Story.") story = row.Filename;
  const QDateTime storyWritten = QFileInfo(story).lastModified();
  std::map<QString, MatchedPart> first;
  for (const MatchedPart& part : alerts.parts) first[part.file] = part;

  places.Remove({"Marshall,IA"});
  alerts.parts.clear();
  ASSERT_EQ(Check(), CheckEnd::Finished);
  EXPECT_EQ(Types(), QStringList({"Tornado Warning - Cancellation | IA. | Story."}));
  EXPECT_TRUE(alerts.parts.empty());

  places.Add({"Marshall,IA"});
  alerts.sounds.clear();
  ASSERT_EQ(Check(), CheckEnd::Finished);
  EXPECT_EQ(RowTexts(), all);
  EXPECT_EQ(RowFiles(), files) << "written again with the bytes they had";
  // Alerted as the first check alerted them, for Marshall.
  ASSERT_EQ(alerts.parts.size(), 2u);
  for (const MatchedPart& part : alerts.parts) {
    SCOPED_TRACE(part.file.toStdString());
    ASSERT_EQ(first.count(part.file), 1u);
    const MatchedPart& was = first[part.file];
    EXPECT_EQ(part.codes, QStringList({"IAC127"}));
    EXPECT_TRUE(part.listed);
    for (const auto& [now, then] : {std::pair(part.archiveName, was.archiveName),
                                    {part.label, was.label},
                                    {part.displayName, was.displayName},
                                    {part.englishExpire, was.englishExpire},
                                    {part.text, was.text},
                                    {part.partText, was.partText},
                                    {part.office, was.office},
                                    {part.productId, was.productId}})
      EXPECT_EQ(now, then);
    EXPECT_EQ(part.alarmRow, was.alarmRow);
    EXPECT_EQ(part.part, was.part);
    EXPECT_EQ(part.currentExpiry, was.currentExpiry);
    EXPECT_EQ(part.partExpiry, was.partExpiry);
  }
  EXPECT_EQ(alerts.sounds, QStringList({gAlarmSoundFiles[kLocalGrid][1]}));
  EXPECT_TRUE(frame.Status().startsWith("There are new warnings")) << frame.Status().toStdString();
  EXPECT_EQ(QFileInfo(story).lastModified(), storyWritten) << "the row of Story keeps its file";

  // Nothing is raised twice, and the next start lists the same rows.
  alerts.parts.clear();
  ASSERT_EQ(Check(), CheckEnd::Finished);
  EXPECT_TRUE(alerts.parts.empty());
  ActiveWarningsModel::Instance().Replace({});
  ReloadStoredWarnings();
  EXPECT_EQ(RowTexts(), all);
  ASSERT_EQ(Check(), CheckEnd::Finished);
  EXPECT_TRUE(alerts.parts.empty());
  EXPECT_EQ(RowTexts(), all);
}

// Marshall County added after a check of Polk and Story: the next check
// lists what a first check of the three counties lists, also when the
// program was closed in between.  The tornado warning's part was dropped
// for Story (the statement cancelled it there) and is written again for
// Marshall and alerted; without the statement the part is listed for Story
// already, and its row names Marshall too without raising anything again.
TEST_F(CheckTest, ACountyAddedAfterACheckIsListedAsAFirstCheckListsIt) {
  const struct {
    bool statement;
    bool restart;  // the program closed and started again before the next check
  } cases[] = {{false, false}, {true, false}, {true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.statement ? "with" : "without") + " the statement" + (c.restart ? ", restarted" : ""));
    if (c.statement)
      server.AddProduct("SVSDMXIA", Fixture("SVSDMX_201807192105.txt"));
    else
      server.RemoveProduct("SVSDMXIA");
    EmptyStore();
    Places three(env.home());
    three.Add(kThree);
    ASSERT_EQ(Check(), CheckEnd::Finished);
    const QStringList first = RowTexts();
    ASSERT_FALSE(first.filter("Marshall").isEmpty());

    EmptyStore();
    Places places(env.home());
    places.Add({"Polk,IA", "Story,IA"});
    ASSERT_EQ(Check(), CheckEnd::Finished);
    const std::map<QString, QByteArray> files = RowFiles();
    std::map<QString, QDateTime> written;
    for (const auto& [file, bytes] : files) written[file] = QFileInfo(file).lastModified();
    places.Add({"Marshall,IA"});
    if (c.restart) {
      ActiveWarningsModel::Instance().Replace({});
      ReloadStoredWarnings();
    }
    alerts.parts.clear();
    ASSERT_EQ(Check(), CheckEnd::Finished);
    EXPECT_EQ(RowTexts(), first) << RowTexts().join("\n").toStdString();
    for (const auto& [file, when] : written) EXPECT_EQ(QFileInfo(file).lastModified(), when) << file.toStdString();
    if (c.statement) {
      ASSERT_EQ(alerts.parts.size(), 2u);
      for (const MatchedPart& part : alerts.parts) EXPECT_EQ(part.codes, QStringList({"IAC127"}));
    } else {
      EXPECT_EQ(Types(), QStringList({"Tornado Warning | IA. | Marshall, Story."}));
      EXPECT_TRUE(alerts.parts.empty()) << "the warning was raised for Story already";
    }
  }
}

// "Remove All", then the same counties again: every product in force comes
// back, each alerted once.  Taken off and chosen again between two checks,
// nothing changes.
TEST_F(CheckTest, RemoveAllThenTheSameCountiesBringsBackEveryProductInForce) {
  Places places(env.home());
  places.Add(kThree);
  ASSERT_EQ(Check(), CheckEnd::Finished);
  const QStringList all = RowTexts();
  const std::map<QString, QByteArray> files = RowFiles();
  ASSERT_EQ(all.size(), 3);

  places.RemoveAll();
  places.Add(kThree);
  alerts.parts.clear();
  ASSERT_EQ(Check(), CheckEnd::Finished);
  EXPECT_EQ(RowTexts(), all);
  EXPECT_TRUE(alerts.parts.empty());

  places.RemoveAll();
  ASSERT_EQ(Check(), CheckEnd::Finished);
  EXPECT_TRUE(ActiveWarningList.empty());
  EXPECT_EQ(frame.Status(), "Select location(s) from the Setup/Location Setup menu");
  places.Add(kThree);
  ASSERT_EQ(Check(), CheckEnd::Finished);
  EXPECT_EQ(RowTexts(), all);
  EXPECT_EQ(RowFiles(), files);
  QStringList alerted;
  for (const MatchedPart& part : alerts.parts) alerted << part.file;
  alerted.sort();
  QStringList listed;
  for (const auto& [file, bytes] : files) listed << file;
  EXPECT_EQ(alerted, listed) << "each once";
}

// A product whose file is stored but one of whose parts is not, as a kill
// between them leaves it: the store's record names a product only once its
// parts are all written.  The next start lists what it finds, and its check
// writes the missing part with the bytes it had, lists it and alerts it
// once.  A part that a later product of its event ended stays gone, even
// with the whole record lost.
TEST_F(CheckTest, APartCutShortIsWrittenByTheNextStartsCheck) {
  Places places(env.home());
  places.Add(kThree);
  ASSERT_EQ(Check(), CheckEnd::Finished);
  const QStringList all = RowTexts();
  const std::map<QString, QByteArray> files = RowFiles();
  QString update;
  for (const WarningRow& row : ActiveWarningList)
    if (row.WarningType == "Tornado Warning - Update") update = row.Filename;
  ASSERT_TRUE(QFileInfo::exists(update));
  QFile::remove(update);
  const QString record = IncomingFolder() + "/warnings.matched";
  QByteArray kept;
  for (const QByteArray& line : readFile(record).split('\n'))
    if (!line.contains("DMXSVS") && !line.isEmpty()) kept += line + "\n";
  ASSERT_TRUE(kept.startsWith("stored products 2\r\ncodes=IAC127,IAC153,IAC169,IAZ048,IAZ049,IAZ060\r\n"))
      << kept.toStdString();
  ASSERT_TRUE(writeFile(record, kept));

  ActiveWarningsModel::Instance().Replace({});
  alerts.parts.clear();
  ReloadStoredWarnings();
  EXPECT_EQ(RowTexts().size(), all.size() - 1);
  EXPECT_FALSE(QFileInfo::exists(update)) << "the reload writes nothing";
  ASSERT_EQ(Check(), CheckEnd::Finished);
  EXPECT_EQ(RowTexts(), all);
  EXPECT_EQ(RowFiles(), files);
  ASSERT_EQ(alerts.parts.size(), 1u);
  EXPECT_EQ(alerts.parts[0].file, update);
  EXPECT_EQ(alerts.parts[0].codes, QStringList({"IAC127"}));
  EXPECT_TRUE(frame.Status().startsWith("There are new warnings")) << frame.Status().toStdString();

  // Story alone: the statement cancelled the warning there, and its part went.
  EmptyStore();
  Places story(env.home());
  story.Add({"Story,IA"});
  ASSERT_EQ(Check(), CheckEnd::Finished);
  EXPECT_EQ(Types(), QStringList({"Tornado Warning - Cancellation | IA. | Story."}));
  const QStringList stored = Stored();
  QFile::remove(record);
  ActiveWarningsModel::Instance().Replace({});
  alerts.parts.clear();
  ReloadStoredWarnings();
  ASSERT_EQ(Check(), CheckEnd::Finished);
  EXPECT_TRUE(alerts.parts.empty());
  EXPECT_EQ(Stored(), stored);
  EXPECT_EQ(Types(), QStringList({"Tornado Warning - Cancellation | IA. | Story."}));
}

// A disk that takes no more bytes during a check: the status line says it,
// a message says it once for the run of failed checks, nothing of the last
// good bundle changes and no empty file is left behind; once there is room
// again the check takes in what it missed.
TEST_F(CheckTest, AFullDiskIsSaidAndLeavesNoEmptyFile) {
  ASSERT_EQ(Check(), CheckEnd::Finished);
  ASSERT_EQ(ActiveWarningList.size(), 4u);
  const QString lastUpdated = frame.lastUpdated;
  auto files = [](const QString& folder) {
    std::map<QString, QByteArray> bytes;
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
      bytes[f.fileName()] = readFile(f.filePath());
    return bytes;
  };
  const auto incoming = files(IncomingFolder());
  const auto stored = files(WarningsFolder());
  // A new warning for Marshall County in a new bundle.
  server.AddProduct("TORDMXIA", WithUgc(tor, "IAC127-169-192145-", "IAC127-192145-"));
  SetClock(Utc(2018, 7, 19, 21, 8));

  auto checkOnAFullDisk = [&] {
    FullDisk full;
    return Check();
  };
  ASSERT_EQ(checkOnAFullDisk(), CheckEnd::Finished);
  EXPECT_TRUE(frame.Status().startsWith("Unable to write to disk")) << frame.statuses.join(" / ").toStdString();
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].contains("cannot write to the disk")) << messages[0].toStdString();
  EXPECT_EQ(frame.lastUpdated, lastUpdated);
  EXPECT_EQ(files(IncomingFolder()), incoming) << "the last good bundle stays as it was";
  EXPECT_EQ(files(WarningsFolder()), stored);
  for (const QString& folder : {IncomingFolder(), WarningsFolder(), env.home() + "/temp"})
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
      EXPECT_GT(f.size(), 0) << f.filePath().toStdString();
  EXPECT_TRUE(alerts.parts.empty() || alerts.parts.size() == 4u);

  // Still full: said again in the status line, without another message.
  ASSERT_EQ(checkOnAFullDisk(), CheckEnd::Finished);
  EXPECT_TRUE(frame.Status().startsWith("Unable to write to disk"));
  EXPECT_EQ(messages.size(), 1);

  // Room again: the new warning comes in.
  alerts.parts.clear();
  ASSERT_EQ(Check(), CheckEnd::Finished);
  ASSERT_EQ(alerts.parts.size(), 1u);
  EXPECT_EQ(alerts.parts[0].productId, "TORDMXIA");
  EXPECT_TRUE(frame.Status().startsWith("There are new warnings"));
  EXPECT_NE(frame.lastUpdated, lastUpdated);

  // A later full disk is a new run of failures: said in a message again.
  server.AddProduct("TORDMXIA", WithUgc(tor, "IAC127-169-192145-", "IAC169-192145-"));
  ASSERT_EQ(checkOnAFullDisk(), CheckEnd::Finished);
  EXPECT_EQ(messages.size(), 2);
}

// A disk with no room left: the status line and the message say "disk full".
TEST_F(CheckTest, AFullDiskIsSaidAsDiskFull) {
  std::vector<std::unique_ptr<testing_support::SmallDisk>> disks;
  for (const QString& folder : {IncomingFolder(), WarningsFolder(), env.home() + "/temp"}) {
    disks.push_back(std::make_unique<testing_support::SmallDisk>(folder, 64 * 1024));
    if (!disks.back()->mounted()) GTEST_SKIP() << "no right to mount a small disk";
    disks.back()->Fill();
  }
  ASSERT_EQ(Check(), CheckEnd::Finished);
  EXPECT_TRUE(frame.Status().startsWith("Unable to write to disk: ")) << frame.Status().toStdString();
  EXPECT_TRUE(frame.Status().endsWith(": disk full")) << frame.Status().toStdString();
  for (const QString& message : messages) EXPECT_TRUE(message.contains(": disk full)")) << message.toStdString();
  EXPECT_TRUE(alerts.parts.empty()) << "no alert for a part that is not stored";
}

// A Stop while the first office's products are taken in: they are all
// taken in (they were fetched), and the next office is not walked.
TEST_F(CheckTest, AStopRequestHaltsTheWalkAndExitEndsItWithoutClosing) {
  alerts.onPart = [](const MatchedPart&) { gStopRequested = true; };
  ASSERT_EQ(Check(), CheckEnd::Finished);
  EXPECT_TRUE(frame.statuses.contains("Download Halted."));
  EXPECT_EQ(alerts.parts.size(), 3u) << "the office's products, none of the next office's";
  EXPECT_TRUE(frame.Status().startsWith("There are new warnings"));
  EXPECT_FALSE(gStopRequested);
  EXPECT_EQ(ActiveWarningList.size(), 3u);
  for (const WarningRow& row : ActiveWarningList) EXPECT_FALSE(row.Filename.contains("OAX"));

  // The exit road: the run ends where it is, without its closing steps.
  for (const QString& name : Stored()) QFile::remove(WarningsFolder() + "/" + name);
  ActiveWarningList.clear();
  alerts.parts.clear();
  frame.lastUpdated.clear();
  alerts.onPart = [](const MatchedPart&) { RunningTasks::Instance().StopAll(); };
  ASSERT_EQ(Check(), CheckEnd::Cancelled);
  EXPECT_EQ(alerts.parts.size(), 1u);
  EXPECT_TRUE(frame.lastUpdated.isEmpty());
  EXPECT_FALSE(RunningTasks::Instance().Running("GetWarnings"));
  IncomingWarningList.clear();
}

TEST_F(CheckTest, ASecondCheckIsRefusedWhileOneRuns) {
  server.SetFault(ProductServer::kClockPath, ProductServer::Hold{});
  QCoro::Task<CheckEnd> first = RunWarningCheck(inet);
  EXPECT_EQ(Await(RunWarningCheck(inet)), CheckEnd::AlreadyRunning);
  EXPECT_FALSE(frame.commands[Command::ManualUpdate]) << "the Update button is off while a check runs";
  ASSERT_TRUE(testing_support::WaitUntil([&] { return server.Held() == 1; }));
  server.Release(ProductServer::kClockPath);
  EXPECT_EQ(Await(std::move(first), 60000), CheckEnd::Finished);
  EXPECT_EQ(gServerURLs[0], server.PrimaryUrl());
}

TEST_F(CheckTest, AnOfficeWithoutACatalogueSectionAndNoLocations) {
  gLocationSet.offices = {"KXYZ", "KDMX"};
  ASSERT_EQ(Check(), CheckEnd::Finished);
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].startsWith("Your galecrest.cfg file is not compatible with this version."));
  EXPECT_TRUE(alerts.parts.empty()) << "the offices after it are not walked";
  EXPECT_EQ(alerts.bookmarkChecks, 1) << "the closing steps ran";
  EXPECT_TRUE(frame.commands[Command::ManualUpdate]);
  EXPECT_EQ(frame.Status(), "Download failed for KXYZ: HTTP 404; galecrest.cfg is not compatible with this version")
      << "the server has no bundle for it either";

  gLocationSet = LocationSet{};
  ASSERT_EQ(Check(), CheckEnd::Finished);
  EXPECT_EQ(frame.Status(), "Select location(s) from the Setup/Location Setup menu");
}

// The tornado and severe thunderstorm watch rows share one catalogue line:
// a tornado watch found there is alerted by the tornado-watch row even when
// only the other row is examined.
TEST_F(CheckTest, AWatchOnTheSharedLineIsAlertedByItsOwnRow) {
  AlarmTable table;
  ASSERT_TRUE(table.Load(env.home() + "/galecrest.cfg"));
  table.SetTextMatrix(kLocalGrid, 4, kColCheck, "NO");
  ASSERT_TRUE(table.SaveAlarm(env.home() + "/galecrest.cfg", env.home() + "/temp.cfg"));
  ForgetLiveAlarmTable();
  gLocationSet.offices = {"KDMX"};
  gLocationSet.countyCodes = {"IAC003"};  // Adair County: in the watch that goes on
  SetClock(Utc(2014, 6, 4, 3, 0));

  ASSERT_EQ(Check(), CheckEnd::Finished);
  ASSERT_EQ(alerts.parts.size(), 1u);
  EXPECT_EQ(alerts.parts[0].label, "TOA");
  EXPECT_EQ(alerts.parts[0].alarmRow, 4);
  EXPECT_EQ(alerts.parts[0].part, 2) << "the cancelled counties' part is not the user's";
}

// UGC lines that end in a blank after their last "-": the user in a place
// that the blank would have lost (Chester County, Pennsylvania, whose
// counties begin a line of the watch; Cumberland, the first zone of the
// river product's second line) gets the part listed and alerted; a user in
// a place the product does not name (Hudson County, New Jersey, which the
// blank would have put in the watch; Adams, between the river product's
// zones) gets nothing.  So with a tab after the last "-" of a segment's
// first UGC line: a user in Jackson County, Indiana gets the two segments
// of the river statement that name it, not every later one; one in Kent
// County, Delaware the watch's county segment, not its coastal waters' too;
// one in a zone of the wind product's High Wind Warning that warning, not
// the Wind Advisory of its other zones.
TEST_F(CheckTest, UgcLinesEndingInBlanksReachTheirPlacesAndNoOthers) {
  using namespace blank_ended_ugc;
  const struct {
    const char* what;
    QString office, id;
    QByteArray product;
    QDateTime issued;
    QString named;       // a place the product names
    QStringList listed;  // its rows' kinds, states and areas
    QString other;       // a place it does not name
  } cases[] = {
      {"a watch county notification",
       "KPHI",
       "WCNPHIPA",
       WatchCountyNotification(),
       Utc(2014, 7, 14, 17, 30),
       "PAC029",
       {"Severe Thunderstorm Watch | DE, MD, NJ, PA. | Chester."},
       "NJC017"},
      {"a river product",
       "KCTP",
       "FLSCTPPA",
       RiverProduct(),
       Utc(2014, 12, 6, 16, 50),
       "PAZ063",
       {"River Flood Warning - Update | PA. | Cumberland."},
       "PAZ064"},
      {"a river statement, a tab after its first UGC line",
       "KIND",
       "FLSINDIN",
       TabbedRiverStatement(),
       Utc(2014, 12, 6, 16, 50),
       "INC071",
       {"River Flood Warning - Extension | IN. | Jackson.", "River Flood Warning - Update | IN. | Jackson."},
       "INC001"},
      {"a watch county notification, a tab after its first UGC line",
       "KPHI",
       "WCNPHIPA",
       TabbedWatchCountyNotification(),
       Utc(2014, 7, 14, 17, 30),
       "DEC001",
       {"Severe Thunderstorm Watch | DE, MD, NJ, PA. | Kent."},
       "NJC017"},
      {"a wind product, a tab after its first UGC line",
       "KBOX",
       "NPWBOXMA",
       TabbedWindProduct(),
       Utc(2014, 10, 22, 23, 15),
       "MAZ007",
       {"High Wind Warning | MA. | Eastern Essex."},
       "MAZ001"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_FALSE(c.product.isEmpty());
    for (const bool named : {true, false}) {
      StartAfresh({c.office}, {named ? c.named : c.other});
      SetClock(c.issued);
      server.AddProduct(c.id, c.product);
      ASSERT_EQ(Check(), CheckEnd::Finished);
      if (named) {
        QStringList rows;
        for (const WarningRow& row : ActiveWarningList) rows << row.WarningType + " | " + row.State + " | " + row.Area;
        rows.sort();
        EXPECT_EQ(rows, c.listed);
        EXPECT_EQ(alerts.parts.size(), size_t(c.listed.size()));
      } else {
        EXPECT_TRUE(ActiveWarningList.empty()) << Types().join("\n").toStdString();
        EXPECT_TRUE(alerts.parts.empty());
      }
    }
  }
}

// A flood statement with a segment of prose and no UGC line, one of whose
// lines ends in a number and "-" (the real statement of Indianapolis with
// such a segment after its second): the segment is no part of its own,
// which would name no place and so concern every user of the office for
// twelve hours, but stays with the part before it.  A user of a county the
// statement does not name gets nothing; a user of the county of the part
// before gets that part alone, the prose in its file.
TEST_F(CheckTest, ProseEndingInANumberAndADashIsNoPartOfItsOwn) {
  const QByteArray next = "\nINC071-093-175-071647-\n/O.CON.KIND.FL.W.0213.";
  QByteArray statement = Fixture("FLSIND_201412061647.txt");
  ASSERT_EQ(statement.count(next), 1);
  statement.replace(next,
                    "\n.RIVER FORECASTS...\nCrests on the rivers above\nCREST FORECASTS FROM 10 TO 15 -\n"
                    "FEET ABOVE FLOOD STAGE ARE EXPECTED.\n\n$$\n" +
                        next);
  SetClock(Utc(2014, 12, 6, 16, 50));
  for (const QString county : {"INC001", "INC081"}) {
    SCOPED_TRACE(county.toStdString());
    StartAfresh({"KIND"}, {county});
    server.AddProduct("FLSINDIN", statement);
    ASSERT_EQ(Check(), CheckEnd::Finished);
    const QStringList parts = Stored().filter(QRegularExpression("\\d\\.TXT$"));
    if (county == "INC001") {
      EXPECT_TRUE(ActiveWarningList.empty()) << Types().join("\n").toStdString();
      EXPECT_TRUE(alerts.parts.empty());
      EXPECT_TRUE(parts.isEmpty()) << parts.join(" ").toStdString();
      continue;
    }
    ASSERT_EQ(ActiveWarningList.size(), 1u) << Types().join("\n").toStdString();
    EXPECT_EQ(ActiveWarningList[0].Codes, QStringList({"INC081"}));
    EXPECT_TRUE(readFile(ActiveWarningList[0].Filename).contains("\r\nCREST FORECASTS FROM 10 TO 15 -\r\n"));
    EXPECT_EQ(alerts.parts.size(), 1u);
    EXPECT_EQ(parts.size(), 1) << parts.join(" ").toStdString();
  }
}

// A segment whose UGC line is garbled so that the decoder reads no codes
// from it, but which begins as a UGC line does (two capital letters, "C"
// or "Z", then a digit, ">" or "-"): a dash after the state's letters, as
// in "NCC-019-129-121530-", or a number short of a digit, as in
// "ILZ14-...".  Real products with one such line (fixtures/NOTICE), in
// their first segment and in a later one: the segment is a part of its
// own, without codes, which reaches every place of the office, the user in
// the segment's places included: listed and alerted, and listed again by
// the next start.
TEST_F(CheckTest, ASegmentWhoseUgcLineCannotBeReadIsAPartOfItsOwn) {
  const struct {
    const char* what;
    const char* office;
    const char* id;
    const char* fixture;
    QByteArray line, garbled;
    QDateTime now;
    const char* place;  // named by the garbled line alone
  } cases[] = {
      {"a dash after the letters, first segment", "KRNK", "HWORNKVA", "HWORNK_201502012114.txt",
       "NCZ002-VAZ010>014-016>020-022>024-032>035-022115-", "NCZ-002-VAZ010>014-016>020-022>024-032>035-022115-",
       Utc(2015, 2, 1, 21, 20), "NCZ002"},
      {"a digit short, first segment", "KLOT", "HWOLOTIL", "HWOLOT_201301082123.txt",
       "ILZ003>006-008-010>014-019>023-032-033-039-INZ001-002-010-011-019-",
       "ILZ03>006-008-010>014-019>023-032-033-039-INZ001-002-010-011-019-", Utc(2013, 1, 8, 21, 30), "ILZ004"},
      {"a dash after the letters, second segment", "KDMX", "SVSDMXIA", "SVSDMX_201407070201.txt", "IAC121-070215-",
       "IAC-121-070215-", Utc(2014, 7, 7, 2, 5), "IAC121"},
      {"a digit short, twelfth segment", "KIND", "FLSINDIN", "FLSIND_201412061647.txt",
       "ILC047-059-185-193-INC051-083-129-071646-", "ILC47-059-185-193-INC051-083-129-071646-",
       Utc(2014, 12, 6, 16, 50), "ILC059"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QByteArray product = Fixture(c.fixture);
    ASSERT_EQ(product.count("\n" + c.line + "\n"), 1);
    product.replace("\n" + c.line + "\n", "\n" + c.garbled + "\n");
    StartAfresh({c.office}, {c.place});
    SetClock(c.now);
    server.AddProduct(c.id, product);
    ASSERT_EQ(Check(), CheckEnd::Finished);
    const auto own = std::find_if(alerts.parts.begin(), alerts.parts.end(), [&c](const MatchedPart& part) {
      return part.partText.trimmed().startsWith(QString::fromLatin1(c.garbled) + "\r\n");
    });
    if (own == alerts.parts.end()) {
      ADD_FAILURE() << "the segment's own part is not alerted; parts alerted: " << alerts.parts.size();
      continue;
    }
    EXPECT_TRUE(own->codes.isEmpty());
    EXPECT_TRUE(readFile(own->file).contains("\r\n" + c.garbled + "\r\n"));
    EXPECT_EQ(std::count_if(ActiveWarningList.begin(), ActiveWarningList.end(),
                            [&own](const WarningRow& row) { return row.Filename == own->file; }),
              1)
        << Types().join("\n").toStdString();
    ExpectTheReloadAgrees();
  }
}

// --- the reload at start-up ---------------------------------------------------

// The program's next start lists again what is still valid, from the store
// alone, without alerts; expired files go.
TEST_F(CheckTest, ARestartReloadsExactlyTheUnexpiredRows) {
  // A warning without UGC line: listed whole by the check.
  QByteArray whole = tor;
  whole.replace("IAC127-169-192145-\r\r\n", "");
  server.AddProduct("SPSDMXIA", whole);
  ASSERT_EQ(Check(), CheckEnd::Finished);
  const WarningList before = ActiveWarningList;
  ASSERT_EQ(before.size(), 5u) << Types().join("\n").toStdString();

  // The next start, after the first part of the statement expired.
  ActiveWarningsModel::Instance().Replace({});
  SetClock(Utc(2018, 7, 19, 21, 20));
  alerts.parts.clear();
  alerts.sounds.clear();
  Services().warnings->WarningsChanged = false;
  frame.statuses.clear();
  frame.lastUpdated.clear();
  ReloadStoredWarnings();
  EXPECT_TRUE(frame.lastUpdated.isEmpty()) << "the stored warnings are no update";

  WarningList expected;
  for (const WarningRow& row : before)
    if (row.Expire != "201807192114") expected.push_back(row);
  ASSERT_EQ(ActiveWarningList.size(), expected.size()) << Types().join("\n").toStdString();
  // The same rows in the order of the store's names.
  for (const WarningRow& row : expected)
    EXPECT_NE(std::find(ActiveWarningList.begin(), ActiveWarningList.end(), row), ActiveWarningList.end())
        << row.Filename.toStdString() << " " << row.WarningType.toStdString();
  EXPECT_FALSE(QFileInfo::exists(before[1].Filename)) << "the expired part is deleted";
  EXPECT_TRUE(alerts.parts.empty());
  EXPECT_TRUE(alerts.sounds.isEmpty());
  EXPECT_FALSE(Services().warnings->WarningsChanged);
  EXPECT_TRUE(frame.statuses.contains("Status: Loading old warnings..."));
  EXPECT_EQ(frame.Status(), "Status: OK");
  EXPECT_EQ(frame.tray.last(), MainImage::WarningsActive);
  EXPECT_TRUE(frame.commands[Command::ManualUpdate]);
  EXPECT_TRUE(frame.timer);
}

TEST_F(CheckTest, TheReloadMatchesAsTheCheckAndSkipsWhatItCannotRead) {
  ASSERT_EQ(Check(), CheckEnd::Finished);
  ActiveWarningsModel::Instance().Replace({});
  // A part for the whole of Nebraska, left by an older release.
  const QString nebraska = WarningsFolder() + "/201807192145OAXTOR_9_1.TXT";
  ASSERT_TRUE(writeFile(nebraska, WithUgc(tor, "IAC127-169-192145-", "NEZALL-192145-")));
  QStringList names = QDir(WarningsFolder()).entryList(QDir::Files, QDir::Name);
  names.insert(1, "201807192145DMXTOR9.TXT");  // gone between the listing and its reading

  ReloadStoredWarningFiles(names);
  EXPECT_EQ(ActiveWarningList.size(), 4u) << Types().join("\n").toStdString();
  EXPECT_FALSE(QFileInfo::exists(nebraska)) << "a part for another state is not the user's";
  EXPECT_TRUE(readFile(env.home() + "/galecrest.log")
                  .contains("File Not Found On Startup:LoadWarnings -- 201807192145DMXTOR9.TXT"));

  // Without any location every part with codes goes, and the user is asked to choose.
  gLocationSet = LocationSet{};
  ActiveWarningsModel::Instance().Replace({});
  ReloadStoredWarnings();
  EXPECT_TRUE(ActiveWarningList.empty());
  EXPECT_EQ(frame.Status(), "Select location(s) from the Setup/Location Setup menu");
  EXPECT_TRUE(Stored().filter(QRegularExpression("\\d\\.TXT$")).isEmpty()) << Stored().join(" ").toStdString();
}

// --- the end of a warning for some of its counties -------------------------

// The event number of a listed row's VTEC ("0043"), from its stored file.
QString EventOf(const WarningRow& row) {
  const QRegularExpressionMatch m = QRegularExpression("/O\\.[A-Z]{3}\\.KDMX\\.TO\\.W\\.(\\d{4})\\.")
                                        .match(QString::fromLatin1(readFile(row.Filename)));
  return m.captured(1);
}

// The real tornado warning for Marshall and Story counties (event 0043),
// then the real statement that cancels Story and continues Marshall, both
// moved to now.  Eleven minutes later the warning's row no longer names
// Story, nor does it when the statement comes in the warning's own minute
// (another product of that minute).  The next start lists the same rows.  A
// later statement that lets Marshall's warning expire (and cancels Story
// again) takes only Story off: the warning is in force until its end.  One
// that cancels Marshall drops the event's earlier rows with their files.
// The statements' own rows stay listed, and a warning of another event for
// the same counties keeps both throughout.
TEST_F(CheckTest, CountiesThatALaterProductEndsLeaveTheEventsEarlierRows) {
  const QByteArray svs = Fixture("SVSDMX_201807192105.txt");
  ASSERT_TRUE(svs.contains("/O.CAN.KDMX.TO.W.0043.") && svs.contains("/O.CON.KDMX.TO.W.0043."));
  gLocationSet.offices = {"KDMX"};
  gLocationSet.officeCounts = {"1"};
  auto rowsOf = [this](const QString& event) {
    QStringList rows;
    for (const WarningRow& row : ActiveWarningList)
      if (EventOf(row) == event) rows << row.WarningType + " | " + row.Area;
    rows.sort();
    return rows;
  };
  auto sorted = [](QStringList list) {
    list.sort();
    return list;
  };
  // The statement in the warning's minute, and eleven minutes later.
  for (int gap : {0, 11}) {
    SCOPED_TRACE(gap);
    for (const QString& folder : {WarningsFolder(), IncomingFolder()}) {
      QDir(folder).removeRecursively();
      ASSERT_TRUE(QDir().mkpath(folder));
    }
    ActiveWarningsModel::Instance().Replace({});
    server.ClearProducts();
    // Today at noon in Chicago: the warnings and their statements, an hour
    // in all, never cross the local midnight, after which the rows listed
    // the day before would name their expiry's date and the reload's not.
    const QDateTime now(QDateTime::currentDateTimeUtc().date(), QTime(18, 0), Qt::UTC);
    SetClock(now);
    server.AddProduct("TORDMXIA", ProductServer::ShiftProduct(tor, now));
    server.AddProduct("SVRDMXIA",
                      ProductServer::ShiftProduct(QByteArray(tor).replace(".TO.W.0043.", ".TO.W.0044."), now));
    ASSERT_EQ(Check(), CheckEnd::Finished);
    ASSERT_EQ(rowsOf("0043"), QStringList({"Tornado Warning | Marshall, Story."}));
    ASSERT_EQ(rowsOf("0044"), QStringList({"Tornado Warning | Marshall, Story."}));

    const QDateTime later = now.addSecs(gap * 60);
    SetClock(later);
    server.AddProduct("SVSDMXIA", ProductServer::ShiftProduct(svs, later));
    ASSERT_EQ(Check(), CheckEnd::Finished);
    const QStringList cancelled = sorted({"Tornado Warning - Cancellation | Story.",
                                          "Tornado Warning - Update | Marshall.", "Tornado Warning | Marshall."});
    EXPECT_EQ(rowsOf("0043"), cancelled) << Types().join("\n").toStdString();
    EXPECT_EQ(rowsOf("0044"), QStringList({"Tornado Warning | Marshall, Story."})) << "another event";
    EXPECT_EQ(SummaryText(ActiveWarningList).count("Story"), 2) << "the cancellation and the other event";

    // The next start lists the same rows from the store.
    ExpectTheReloadAgrees();
    EXPECT_EQ(rowsOf("0043"), cancelled);

    // A later statement lets Marshall's warning expire and cancels Story
    // again: the warning's rows keep Marshall, and its file stays.
    QString torFile;
    for (const WarningRow& row : ActiveWarningList)
      if (EventOf(row) == "0043" && row.WarningType == "Tornado Warning") torFile = row.Filename;
    ASSERT_TRUE(QFileInfo::exists(torFile));
    const QDateTime expiring = later.addSecs(5 * 60);
    SetClock(expiring);
    server.AddProduct("SVSDMXIA", ProductServer::ShiftProduct(QByteArray(svs).replace("/O.CON.", "/O.EXP."), expiring));
    ASSERT_EQ(Check(), CheckEnd::Finished);
    const QStringList expired =
        sorted({"Tornado Warning - Cancellation | Story.", "Tornado Warning - Update | Marshall.",
                "Tornado Warning | Marshall.", "Tornado Warning - Cancellation | Story.",
                "Tornado Warning - Expiration | Marshall."});
    EXPECT_EQ(rowsOf("0043"), expired) << Types().join("\n").toStdString();
    EXPECT_TRUE(QFileInfo::exists(torFile));
    ExpectTheReloadAgrees();
    EXPECT_EQ(rowsOf("0043"), expired);

    // A statement that cancels Marshall: the event's earlier rows that
    // named only Marshall are dropped with their files.
    const QDateTime last = expiring.addSecs(60);
    SetClock(last);
    server.AddProduct("SVSDMXIA", ProductServer::ShiftProduct(QByteArray(svs).replace("/O.CON.", "/O.CAN."), last));
    ASSERT_EQ(Check(), CheckEnd::Finished);
    const QStringList ended =
        sorted({"Tornado Warning - Cancellation | Story.", "Tornado Warning - Cancellation | Story.",
                "Tornado Warning - Expiration | Marshall.", "Tornado Warning - Cancellation | Story.",
                "Tornado Warning - Cancellation | Marshall."});
    EXPECT_EQ(rowsOf("0043"), ended) << Types().join("\n").toStdString();
    EXPECT_FALSE(QFileInfo::exists(torFile));
    EXPECT_EQ(rowsOf("0044"), QStringList({"Tornado Warning | Marshall, Story."}));
    ExpectTheReloadAgrees();
    EXPECT_EQ(rowsOf("0043"), ended);
  }
}

// The real shape of a freeze watch upgraded for one night: Lake Charles's
// one segment for Tyler County upgrades the watch, issues a Freeze Warning
// and continues the watch for the next night.  The product's own upgrade
// is no later product: the warning is listed, its part file stays, and the
// next start lists the same row.
TEST_F(CheckTest, AProductNeverEndsItsOwnRows) {
  const QByteArray npw = Fixture("NPWLCH_202201011057.txt");
  ASSERT_TRUE(npw.contains("/O.UPG.KLCH.FZ.A.0001.") && npw.contains("/O.NEW.KLCH.FZ.W.0001.") &&
              npw.contains("/O.CON.KLCH.FZ.A.0001."));
  StartAfresh({"KLCH"}, {"TXZ180"});
  SetClock(Utc(2022, 1, 1, 10, 57));
  server.AddProduct("NPWLCHLA", npw);
  ASSERT_EQ(Check(), CheckEnd::Finished);
  ASSERT_EQ(Types(), QStringList({"Freeze Warning | TX. | Tyler."}));
  EXPECT_EQ(ActiveWarningList[0].Expire, "202201012300");
  EXPECT_TRUE(QFileInfo::exists(ActiveWarningList[0].Filename));
  EXPECT_EQ(alerts.parts.size(), 1u);
  ExpectTheReloadAgrees();
  EXPECT_EQ(ActiveWarningList.size(), 1u);
}

// A later Lake Charles product of the same freeze events, made from the
// real one: its heading and issuance moved to ddhhmm and issued, and the
// real segment's text under each segment's UGC, VTEC and names lines.
QByteArray LaterFreezeProduct(const QByteArray& npw, const QByteArray& ddhhmm, const QByteArray& issued,
                              const QList<QByteArray>& segments) {
  const QByteArray names = "Including the city of Woodville\n";
  const qsizetype ugc = npw.indexOf("TXZ180-012300-\n"), text = npw.indexOf(names) + names.size(),
                  end = npw.indexOf("$$\n") + 3;
  EXPECT_TRUE(ugc > 0 && text > ugc && end > text);
  QByteArray product = npw.left(ugc);
  for (const QByteArray& segment : segments) product += segment + npw.mid(text, end - text) + "\n";
  return product.replace("KLCH 011057", "KLCH " + ddhhmm).replace("457 AM CST Sat Jan 1 2022", issued);
}

// A county leaves a row only when every live event of the row's segment
// has ended there.  The Freeze Warning and the watch for the next night,
// for Tyler and Hardin: a later product cancels the watch and continues
// the warning, and both counties stay on the first row; a still later one
// cancels the warning for Tyler and continues it for Hardin: Tyler leaves
// the rows that named it, Hardin stays.  Each check at its products' own
// moment, and each time the next start lists the same rows.
TEST_F(CheckTest, ACountyLeavesARowOnlyWhenEveryLiveEventThereHasEnded) {
  const QByteArray npw = Fixture("NPWLCH_202201011057.txt");
  StartAfresh({"KLCH"}, {"TXZ180", "TXZ201"});
  SetClock(Utc(2022, 1, 1, 10, 57));
  server.AddProduct("NPWLCHLA", WithUgc(npw, "TXZ180-012300-\n", "TXZ180-201-012300-\n"));
  ASSERT_EQ(Check(), CheckEnd::Finished);
  ASSERT_EQ(ActiveWarningList.size(), 1u);
  const QString first = ActiveWarningList[0].Filename;
  auto areaOf = [](const QString& file) {
    for (const WarningRow& row : ActiveWarningList)
      if (row.Filename == file) return row.Area;
    return QStringLiteral("(not listed)");
  };
  EXPECT_EQ(areaOf(first), "Tyler, Hardin.");

  // 10:30 AM: the watch cancelled, the warning continued.
  SetClock(Utc(2022, 1, 1, 16, 30));
  server.AddProduct("NPWLCHLA", LaterFreezeProduct(npw, "011630", "1030 AM CST Sat Jan 1 2022",
                                                   {"TXZ180-201-020600-\n"
                                                    "/O.CAN.KLCH.FZ.A.0001.220103T0600Z-220103T1500Z/\n"
                                                    "/O.CON.KLCH.FZ.W.0001.220102T0600Z-220102T1500Z/\n"
                                                    "Tyler-Hardin-\n"}));
  ASSERT_EQ(Check(), CheckEnd::Finished);
  ASSERT_EQ(ActiveWarningList.size(), 2u) << Types().join("\n").toStdString();
  const QString second = ActiveWarningList[0].Filename;
  EXPECT_EQ(areaOf(first), "Tyler, Hardin.") << "the warning lives in both";
  EXPECT_EQ(areaOf(second), "Tyler, Hardin.");
  EXPECT_TRUE(QFileInfo::exists(first));
  ExpectTheReloadAgrees();

  // 3 PM: the warning cancelled for Tyler, continued for Hardin.
  SetClock(Utc(2022, 1, 1, 21, 0));
  server.AddProduct("NPWLCHLA", LaterFreezeProduct(npw, "012100", "300 PM CST Sat Jan 1 2022",
                                                   {"TXZ180-020600-\n"
                                                    "/O.CAN.KLCH.FZ.W.0001.220102T0600Z-220102T1500Z/\n"
                                                    "Tyler-\n",
                                                    "TXZ201-020600-\n"
                                                    "/O.CON.KLCH.FZ.W.0001.220102T0600Z-220102T1500Z/\n"
                                                    "Hardin-\n"}));
  ASSERT_EQ(Check(), CheckEnd::Finished);
  ASSERT_EQ(ActiveWarningList.size(), 4u) << Types().join("\n").toStdString();
  EXPECT_EQ(areaOf(first), "Hardin.") << Types().join("\n").toStdString();
  EXPECT_EQ(areaOf(second), "Hardin.");
  QStringList areas;
  for (const WarningRow& row : ActiveWarningList) areas << row.Area;
  EXPECT_EQ(areas.count("Tyler."), 1) << "the cancellation's own row";
  ExpectTheReloadAgrees();
  EXPECT_EQ(areaOf(first), "Hardin.");
}

// An expiry ends nothing early: a warning that a statement says will
// expire stays listed for its county until its end time, and its row then
// leaves by its own expiry, while the statement's row is listed beside it.
// A cancellation takes its county off the warning's row at once, and the
// cancellation's own row is listed.  Real products at their own moments;
// the next start lists the rows the check left.
TEST_F(CheckTest, AnExpiryEndsNothingEarlyAndACancellationEndsAtOnce) {
  struct Case {
    const char* office;
    QStringList codes;
    const char* warningId;
    const char* warning;
    QDateTime issued;
    const char* statementId;
    const char* statement;
    QDateTime stated;
    QString county;
    QString statementType;
    QDateTime end;  // the warning's
    bool endsAtOnce;
  };
  const Case cases[] = {
      {"KBOU",
       {"COC123"},
       "SVRBOUCO",
       "SVRBOU_202106062202.txt",
       Utc(2021, 6, 6, 22, 2),
       "SVSBOUCO",
       "SVSBOU_202106062241.txt",
       Utc(2021, 6, 6, 22, 41),
       "Weld",
       "Severe Thunderstorm Warning - Expiration",
       Utc(2021, 6, 6, 22, 45),
       false},
      {"KOAX",
       {"IAC155"},
       "TOROAXNE",
       "TOROAX_202404262221.txt",
       Utc(2024, 4, 26, 22, 21),
       "SVSOAXNE",
       "SVSOAX_202404262254.txt",
       Utc(2024, 4, 26, 22, 54),
       "Pottawattamie",
       "Tornado Warning - Expiration",
       Utc(2024, 4, 26, 23, 0),
       false},
      {"KDMX",
       {"IAC127", "IAC169"},
       "TORDMXIA",
       "TORDMX_201807192054.txt",
       Utc(2018, 7, 19, 20, 54),
       "SVSDMXIA",
       "SVSDMX_201807192105.txt",
       Utc(2018, 7, 19, 21, 5),
       "Story",
       "Tornado Warning - Cancellation",
       Utc(2018, 7, 19, 21, 45),
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.warning);
    StartAfresh({c.office}, c.codes);
    SetClock(c.issued);
    server.AddProduct(c.warningId, Fixture(c.warning));
    ASSERT_EQ(Check(), CheckEnd::Finished);
    ASSERT_EQ(ActiveWarningList.size(), 1u) << Types().join("\n").toStdString();
    const WarningRow warning = ActiveWarningList[0];
    ASSERT_TRUE(warning.Area.contains(c.county)) << warning.Area.toStdString();
    auto listed = [&](const QString& file) {
      for (const WarningRow& row : ActiveWarningList)
        if (row.Filename == file) return row.Area.contains(c.county);
      return false;
    };
    auto statementRows = [&] {
      int n = 0;
      for (const WarningRow& row : ActiveWarningList)
        n += row.WarningType == c.statementType && row.Area.contains(c.county);
      return n;
    };

    SetClock(c.stated);
    server.AddProduct(c.statementId, Fixture(c.statement));
    ASSERT_EQ(Check(), CheckEnd::Finished);
    EXPECT_EQ(listed(warning.Filename), !c.endsAtOnce) << Types().join("\n").toStdString();
    EXPECT_EQ(statementRows(), 1) << Types().join("\n").toStdString();
    EXPECT_EQ(SummaryText(ActiveWarningList).count(c.county), c.endsAtOnce ? 1 : 2);
    ExpectTheReloadAgrees();
    EXPECT_EQ(listed(warning.Filename), !c.endsAtOnce);

    // A minute before the warning's end, and at its end.
    SetClock(c.end.addSecs(-60));
    ASSERT_EQ(Check(), CheckEnd::Finished);
    EXPECT_EQ(listed(warning.Filename), !c.endsAtOnce) << Types().join("\n").toStdString();
    ExpectTheReloadAgrees();
    SetClock(c.end);
    ASSERT_EQ(Check(), CheckEnd::Finished);
    EXPECT_FALSE(listed(warning.Filename)) << Types().join("\n").toStdString();
    EXPECT_FALSE(QFileInfo::exists(warning.Filename));
  }
}

// The storm-report panel of the real storm reports, each stored whole and
// as parts, one of them for a county the user has not chosen: the text
// the panel was given when it was made by putting each report in front of
// the text made so far.
TEST(WarningLists, TheStormReportPanelOfRealReportsIsTheTextItAlwaysWas) {
  testing_support::ScopedProgramEnv env;
  ASSERT_TRUE(QDir().mkpath(WarningsFolder()));
  gLocationSet = LocationSet{};
  gLocationSet.countyCodes = {"IAC169"};
  const QDir real(QStringLiteral(GALECREST_PUBLIC_PRODUCTS "/warnings/LSR"));
  QList<QByteArray> texts;
  for (const QString& name : real.entryList(QDir::Files, QDir::Name)) texts << readFile(real.filePath(name));
  ASSERT_GE(texts.size(), 5);
  const QByteArray oun = readFile(QStringLiteral(GALECREST_TEST_FIXTURES "/LSROUN_202405012113.txt"));
  texts << QByteArray(oun).replace("LSROUN\n", "LSROUN\nIAC169-021200-\n");
  const QByteArray elsewhere = QByteArray(oun).replace("LSROUN\n", "LSROUN\nIAC001-021200-\n");
  Stamp now = 0;
  QStringList shown;
  auto store = [&](const QString& name, const QByteArray& text) {
    const QString path = WarningsFolder() + "/" + name;
    EXPECT_TRUE(writeFile(path, text));
    const Stamp expiry = ReadProductExpiry(path).expiry;
    EXPECT_GT(expiry, 0) << name.toStdString();
    if (now == 0 || expiry - 1 < now) now = expiry - 1;
  };
  for (qsizetype i = 0; i < texts.size(); ++i) {
    const QString name = QStringLiteral("209912312359OU%1LSR").arg(QChar(char16_t(u'A' + i)));
    for (const QString& part : {QString(), QStringLiteral("1"), QStringLiteral("2")}) {
      store(name + part + ".TXT", texts[i]);
      shown << WarningsFolder() + "/" + name + part + ".TXT";
    }
  }
  store("209912312359OUZLSR1.TXT", elsewhere);
  shown.sort();

  PanelView view;
  SetWarningsView(&view);
  RebuildActiveList(now);
  SetWarningsView(nullptr);
  EXPECT_EQ(CurrentStormReports(now), shown);
  const QString before = PanelPutInFront(shown);
  EXPECT_EQ(view.shown, 1);
  EXPECT_EQ(view.reports.size(), before.size());
  EXPECT_TRUE(view.reports == before);
  EXPECT_TRUE(StormReportPanelText(shown) == before);
  EXPECT_FALSE(view.reports.contains("IAC001"));
}

TEST(WarningLists, StormReportPanelAndSummaryText) {
  testing_support::ScopedProgramEnv env;
  ASSERT_TRUE(QDir().mkpath(WarningsFolder()));
  const QString a = WarningsFolder() + "/a.TXT", b = WarningsFolder() + "/b.TXT";
  ASSERT_TRUE(writeFile(a, "report A\r\n"));
  ASSERT_TRUE(writeFile(b, "report B <b>not bold</b>\r\n"));
  const QString stars = QString(70, '*') + "\r\n";
  EXPECT_EQ(StormReportPanelText({a, b}), "report B <b>not bold</b>\r\n" + stars + "report A\r\n" + stars);

  WarningRow row;
  row.WarningType = "Tornado Warning";
  row.EnglishExpire = "  9:45 PM CDT  ";
  row.State = "IA.";
  row.Area = "Marshall, Story.";
  EXPECT_EQ(SummaryText({row, row})
                .count("Tornado Warning    Local Expiration Time:   9:45 PM CDT  \r\n"
                       "State(s) Affected: IA.\r\nAreas/Counties Affected: Marshall, Story.\r\n\r\n\r\n"),
            2);
}

// A test of CheckTest run again without a watch of warnings/, in a user
// namespace of its own whose processes get no inotify instance.
void RunWithoutWatch(const QString& test) {
  auto inNamespace = [](const QStringList& command) {
    auto process = std::make_unique<QProcess>();
    process->setProgram("unshare");
    process->setArguments(QStringList({"--user", "--map-root-user", "sh", "-c",
                                       "echo 0 > /proc/sys/user/max_inotify_instances && exec \"$@\"", "sh"}) +
                          command);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("GALECREST_TEST_WITHOUT_INOTIFY", "1");
    process->setProcessEnvironment(environment);
    process->start();
    process->waitForFinished(testing_support::kProgramDeadlineMs);
    return process;
  };
  const auto probe = inNamespace({"true"});
  if (probe->exitStatus() != QProcess::NormalExit || probe->exitCode() != 0)
    GTEST_SKIP() << "no user namespace of its own here: " << probe->readAllStandardError().toStdString();
  const auto run = inNamespace({QCoreApplication::applicationFilePath(), "--gtest_filter=" + test});
  const QString out = QString::fromUtf8(run->readAllStandardOutput());
  EXPECT_EQ(run->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(run->exitCode(), 0) << out.toStdString() << run->readAllStandardError().toStdString();
  EXPECT_TRUE(out.contains("[       OK ] " + test)) << out.toStdString();
}

// The check of CheckTest.APartStoredAgainAfterItsFilesWentHasOneRow without
// a watch of warnings/.
TEST(CheckWithoutWatch, APartStoredAgainAfterItsFilesWentHasOneRow) {
  RunWithoutWatch("CheckTest.APartStoredAgainAfterItsFilesWentHasOneRow");
}

// The check of CheckTest.APartFileRemovedAloneIsWrittenAgainAndItsRowStaysAsItWas
// without a watch of warnings/: someone else's change is told by the
// folder's times alone.
TEST(CheckWithoutWatch, APartFileRemovedAloneIsWrittenAgainAndItsRowStaysAsItWas) {
  RunWithoutWatch("CheckTest.APartFileRemovedAloneIsWrittenAgainAndItsRowStaysAsItWas");
}

// --- the pieces -------------------------------------------------------------

// The model changes the list by its rows when the new list is rows of its
// own above rows of the old one in their order: removed, changed and
// inserted rows; any other list is a reset.  Either way the list is the new one.
TEST(ActiveWarningsModel, AnUpdateChangesTheListByItsRows) {
  auto rows = [](const QString& names) {
    WarningList list;
    for (const QString& name : names.split(' ', Qt::SkipEmptyParts)) {
      WarningRow row;
      row.Filename = name.left(1);
      row.Area = name;  // "b2": file b with other values than "b"
      list.push_back(row);
    }
    return list;
  };
  const struct {
    const char* before;
    const char* after;
    const char* changes;  // in their order: -first..last removed, ~row changed, +first..last inserted, R reset
  } cases[] = {
      {"a b c d", "a b c d", ""},  {"a b c d", "x y a b c d", "+0..1"},
      {"a b c d", "a d", "-1..2"}, {"a b c d", "x b2 d", "-2..2 -0..0 ~0 +0..0"},
      {"", "x y", "+0..1"},        {"a b", "", "-0..1"},
      {"a b c", "c a", "R"},      // old rows out of their order
      {"a b c", "a x b", "R"},    // a new row below an old one
      {"a b a", "x a b a", "R"},  // two rows of one file
      {"a b c", "x b b", "R"},
  };
  ActiveWarningsModel& model = ActiveWarningsModel::Instance();
  QStringList seen;
  QList<QMetaObject::Connection> connections = {
      QObject::connect(&model, &QAbstractItemModel::rowsRemoved,
                       [&](const QModelIndex&, int a, int b) { seen << QStringLiteral("-%1..%2").arg(a).arg(b); }),
      QObject::connect(&model, &QAbstractItemModel::rowsInserted,
                       [&](const QModelIndex&, int a, int b) { seen << QStringLiteral("+%1..%2").arg(a).arg(b); }),
      QObject::connect(&model, &QAbstractItemModel::dataChanged,
                       [&](const QModelIndex& a, const QModelIndex& b) {
                         EXPECT_EQ(a.row(), b.row());
                         EXPECT_EQ(a.column(), 0);
                         EXPECT_EQ(b.column(), 3);
                         seen << QStringLiteral("~%1").arg(a.row());
                       }),
      QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { seen << "R"; })};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.before) + " -> " + c.after);
    model.Replace(rows(c.before));
    seen.clear();
    model.Update(rows(c.after));
    EXPECT_EQ(seen.join(QLatin1Char(' ')), QString::fromLatin1(c.changes));
    EXPECT_EQ(ActiveWarningList, rows(c.after));
    EXPECT_EQ(model.rowCount(), int(rows(c.after).size()));
  }
  for (const auto& connection : connections) QObject::disconnect(connection);
  model.Replace({});
}

TEST(WarningCheckText, StatusLastUpdatedAndProgress) {
  auto flags = [](bool watches, bool advisories, bool warnings, bool statements, bool reports) {
    return std::array<bool, 5>{watches, advisories, warnings, statements, reports};
  };
  struct Case {
    bool listed;
    std::array<bool, 5> flags;
    const char* text;
  };
  const Case cases[] = {
      {false, flags(1, 1, 1, 1, 1), "There are no new watches, warnings, advisories, or statements"},
      {true, flags(1, 0, 1, 0, 1), "There are new warnings, watches and storm reports"},
      {true, flags(0, 0, 0, 1, 1), "There are new statements and storm reports"},
      {true, flags(1, 1, 0, 1, 0), "There are new watches, advisories and statements"},
      {true, flags(0, 1, 0, 0, 0), "There are new advisories"},
      {true, flags(0, 0, 0, 0, 1), "There are new storm reports"},
      {true, flags(0, 0, 0, 0, 0), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(NewProductsStatus(c.listed, c.flags), c.text);

  const QDateTime evening(QDate(2026, 12, 14), QTime(21, 5));
  EXPECT_EQ(LastUpdatedText(evening, -6), "Last Updated: 9:05 PM");
  EXPECT_EQ(LastUpdatedText(evening, 0), "Last Updated: 2105 Z");
  EXPECT_EQ(WalkProgress(1, 0, 2), 52);
  EXPECT_EQ(WalkProgress(0, 20, 1), 100);
  EXPECT_EQ(DownloadProgress(0, 2), 50);
}

TEST(ServerChoice, TheClockFileDecides) {
  const QDateTime now = Utc(2026, 12, 14, 12, 0);
  auto reply = [](const QDateTime& t) { return "DATETIME\r\n" + t.toString("yyyy-MM-dd HH:mm:ss").toLatin1(); };
  const QString primary = PrimaryFolder(), backup = BackupFolder();
  EXPECT_EQ(ChooseServer(reply(now.addSecs(-19 * 60)), now), primary);
  EXPECT_EQ(ChooseServer(reply(now.addSecs(20 * 60)), now), primary);
  EXPECT_EQ(ChooseServer(reply(now.addSecs(21 * 60)), now), backup);
  EXPECT_EQ(ChooseServer(reply(now.addSecs(-21 * 60)), now), backup);
  EXPECT_EQ(ChooseServer("DATETIME\r\n12/14/2026 11:55:00 AM", now), primary);
  EXPECT_EQ(ChooseServer("DATETIME\r\nMon, 14 Dec 2026 12:05:00 GMT", now), primary);
  EXPECT_EQ(ChooseServer("<html><body>Service Unavailable</body></html>", now), backup);
  EXPECT_EQ(ChooseServer("", now), backup);
  EXPECT_EQ(ChooseServer("DATETIME\r\nnot a date", now), backup);
}

TEST(BackupReply, ErrorPagesAreRejectedAndTextIsCleaned) {
  EXPECT_FALSE(CleanBackupReply("<html><head><title>404</title></head></html>"));
  EXPECT_FALSE(CleanBackupReply("Error: see <HTML> page"));
  EXPECT_FALSE(CleanBackupReply("the proxy said no; through a proxy refused"));
  EXPECT_FALSE(CleanBackupReply("123456789"));
  EXPECT_EQ(CleanBackupReply("1234567890"), QByteArray("1234567890"));
  EXPECT_EQ(CleanBackupReply("\x03WFUS53 KDMX\r\r\nTORDMX\n$$\n\x03trailing"),
            QByteArray("\x03WFUS53 KDMX\r\nTORDMX\r\n$$\r\n"));
}

// A zip built in memory with the given members.
QByteArray MakeZip(const std::vector<std::pair<std::string, QByteArray>>& members) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  zip_source_keep(buffer);
  for (const auto& [name, bytes] : members) {
    zip_source_t* data = zip_source_buffer(archive, bytes.constData(), zip_uint64_t(bytes.size()), 0);
    if (name.back() == '/')
      zip_dir_add(archive, name.c_str(), 0);
    else
      zip_file_add(archive, name.c_str(), data, 0);
  }
  zip_close(archive);
  zip_source_open(buffer);
  zip_source_seek(buffer, 0, SEEK_END);
  QByteArray out(qsizetype(zip_source_tell(buffer)), '\0');
  zip_source_seek(buffer, 0, SEEK_SET);
  zip_source_read(buffer, out.data(), zip_uint64_t(out.size()));
  zip_source_close(buffer);
  zip_source_free(buffer);
  zip_error_fini(&error);
  return out;
}

TEST(Bundles, OnlyPlainProductMembersWithinTheCapsAreRead) {
  const QByteArray text = "WFUS53 KDMX 192054\r\nTORDMX\r\n";
  const QByteArray zip = MakeZip({{"TORDMXIA.txt", text},
                                  {"svsdmxia.TXT", text},
                                  {"../evil.txt", text},
                                  {"sub/", {}},
                                  {"sub/SVRDMXIA.txt", text},
                                  {"LONGERTHAN12C.txt", text},
                                  {"TOR DMX.txt", text},
                                  {"NOWDMXIA.exe", text},
                                  {"FFWDMXIA.txt\n", text},
                                  {"BIGDMXIA.txt", QByteArray(5000, 'x')}});
  BundleLimits limits;
  limits.maxMemberBytes = 4096;
  const auto members = ReadBundle(zip, limits);
  ASSERT_TRUE(members.has_value());
  QStringList names;
  for (const auto& [name, bytes] : *members) names << name;
  EXPECT_EQ(names, QStringList({"TORDMXIA.txt", "svsdmxia.TXT"}));
  EXPECT_EQ(members->front().second, text);

  limits.maxMembers = 1;
  EXPECT_EQ(ReadBundle(zip, limits)->size(), 1u);
  EXPECT_FALSE(ReadBundle("PK\x03\x04 not really a zip"));
  QByteArray damaged = zip;
  damaged[40] = char(damaged[40] ^ 0x55);  // inside the first member's data
  EXPECT_FALSE(ReadBundle(damaged)) << "a member that fails its check makes the bundle corrupt";
}

TEST(Matching, CodesAgainstTheUsersLocations) {
  LocationSet user;
  user.countyCodes = {"iac127", "IAZ048"};
  user.marineCodes = {"LMZ740"};
  const LocationMatcher matcher(user);
  struct Case {
    QStringList codes;
    bool matched;
    QStringList kept;
  };
  const Case cases[] = {
      {{"IAC127", "IAC169"}, true, {"IAC127"}},
      {{"KSC045"}, false, {}},
      {{"IAZALL"}, true, {"IAZALL"}},
      {{"NEZALL"}, false, {}},
      {{"LMZ740", "LMZ741"}, true, {"LMZ740"}},
      {{"LMZALL"}, true, {"LMZALL"}},
      {{}, true, {}},
  };
  for (const Case& c : cases) {
    QStringList codes = c.codes;
    EXPECT_EQ(matcher.Match(codes), c.matched) << c.codes.join(",").toStdString();
    EXPECT_EQ(codes, c.kept);
  }
  LocationSet marineOnly;
  marineOnly.marineCodes = {"ANZ530"};
  QStringList whole = {"MDZALL"};
  EXPECT_FALSE(LocationMatcher(marineOnly).Match(whole));
}

// A part's file among its name and the namesakes other products' parts
// forced on it: the one that holds its bytes wherever it stands, else the
// first free name; never another product's file.
TEST(PartNames, APartIsFoundAmongItsNamesakesAndNeverReplacesAnotherProductsFile) {
  testing_support::ScopedProgramEnv env;
  const QString folder = WarningsFolder() + "/";
  const QString name = "201807192114DMXSVS1.TXT";
  EXPECT_EQ(PartNameFor("201807192145DMXSVS.TXT", 1, 201807192114), name);
  EXPECT_EQ(PartNameFor("201807192145DMXSVS_2_.TXT", 3, 201807192114), "201807192114DMXSVS_2_3.TXT");
  const QByteArray ours = "this part", other = "another product's part";
  const struct {
    const char* what;
    std::map<QString, QByteArray> files;
    const char* path;
    bool present;
  } cases[] = {
      {"an empty store", {}, "201807192114DMXSVS1.TXT", false},
      {"its name held by another", {{name, other}}, "201807192114DMXSVS1_2.TXT", false},
      {"in its name", {{name, ours}}, "201807192114DMXSVS1.TXT", true},
      {"in a namesake", {{name, other}, {"201807192114DMXSVS1_2.TXT", ours}}, "201807192114DMXSVS1_2.TXT", true},
      {"in a namesake, its name gone", {{"201807192114DMXSVS1_2.TXT", ours}}, "201807192114DMXSVS1_2.TXT", true},
      {"past a gap",
       {{"201807192114DMXSVS1_2.TXT", other},
        {"201807192114DMXSVS1_3.TXT", other},
        {"201807192114DMXSVS1_10.TXT", ours}},
       "201807192114DMXSVS1_10.TXT",
       true},
      {"the same size, other bytes", {{name, "this parT"}}, "201807192114DMXSVS1_2.TXT", false},
      {"a free name in a gap", {{"201807192114DMXSVS1_2.TXT", other}}, "201807192114DMXSVS1.TXT", false},
      {"another part's namesake",
       {{"201807192114DMXSVS11_2.TXT", ours}, {"201807192114DMXSVS_2_1.TXT", ours}},
       "201807192114DMXSVS1.TXT",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QDir(WarningsFolder()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(WarningsFolder()));
    for (const auto& [file, bytes] : c.files) ASSERT_TRUE(writeFile(folder + file, bytes));
    StoreFiles files;
    files.List(WarningsFolder());
    const PartPlace place = FindOrFreePartFile(folder, name, ours, files);
    EXPECT_EQ(place.path, folder + c.path);
    EXPECT_EQ(place.present, c.present);
    for (const auto& [file, bytes] : c.files) EXPECT_EQ(readFile(folder + file), bytes);
    // What a record says the part's files are only says where to look: a
    // file is the part's when it holds the part's bytes.
    const QStringList named = {name, "201807192114DMXSVS1_2.TXT", "201807192114DMXSVS1_3.TXT"};
    const PartPlace told = FindOrFreePartFile(folder, name, ours, files, named);
    EXPECT_EQ(told.path, folder + c.path);
    EXPECT_EQ(told.present, c.present);
  }
}

}  // namespace
