#pragma once
// What the warning check's tests share: a real product server on 127.0.0.1
// serving real products, the program's frame and alerts recorded, the
// user's places as the location window changes them, and a start of the
// program from what the last one left on the disk.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <map>
#include <vector>

#include "config/alarm_table.h"
#include "config/location_setup.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/program_folder.h"
#include "platform/registry.h"
#include "shell/config_file.h"
#include "shell/main_frame.h"
#include "shell/neighbours.h"
#include "shell/program_settings.h"
#include "shell/program_state.h"
#include "shell/reg_settings.h"
#include "shell/tasks.h"
#include "support/product_server.h"
#include "support/test_env.h"
#include "support/wait.h"
#include "warnings/active_warnings_model.h"
#include "warnings/bulletin_download.h"
#include "warnings/warning_alerts.h"
#include "warnings/warning_check.h"
#include "warnings/warning_lists.h"
#include "warnings/warning_reload.h"
#include "warnings/warnings_store.h"

namespace check_testing {

using testing_support::Await;
using testing_support::FullDisk;
using testing_support::ProductServer;
using testing_support::readFile;
using testing_support::writeFile;

inline QByteArray Fixture(const char* name) { return readFile(QStringLiteral(GALECREST_TEST_FIXTURES "/") + name); }

// A real product with its UGC line replaced: the same warning for other places.
inline QByteArray WithUgc(const QByteArray& product, const QByteArray& from, const QByteArray& to) {
  QByteArray copy = product;
  EXPECT_TRUE(copy.contains(from));
  return copy.replace(from, to);
}

inline QDateTime Utc(int y, int mo, int d, int h, int mi) { return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC); }

class RecordingFrame : public MainFrame {
 public:
  void SetStatus(const QString& text) override {
    if (statuses.isEmpty() || statuses.last() != text) statuses << text;
    line.SetStatus(text);
  }
  void SetFailure(StandingFailure which, const QString& text) override {
    if (!text.isEmpty() && (statuses.isEmpty() || statuses.last() != text)) statuses << text;
    line.SetFailure(which, text);
  }
  void SetFailureBehindStatus(StandingFailure which, const QString& text) override {
    if (!text.isEmpty() && (statuses.isEmpty() || statuses.last() != text)) statuses << text;
    line.SetFailureBehindStatus(which, text);
  }
  void SetLastUpdated(const QString& text) override { lastUpdated = text; }
  void SetTrayImage(MainImage image, const std::optional<QString>&) override { tray << image; }
  void SetCaption(const QString& caption) override { captions << caption; }
  void RestoreCaption() override { captions << QStringLiteral(" Galecrest V4.2"); }
  bool IsMinimized() const override { return false; }
  void ShowBulletins() override { bulletins += 1; }
  void SetMainTimerEnabled(bool enabled) override { timer = enabled; }
  void SetCommandEnabled(Command command, bool enabled) override { commands[command] = enabled; }
  void StartFlashing() override {}
  void SetBookmarkCaptions(const QStringList&) override {}
  // What the status line shows, its parts as the window joins them (without
  // the owners' names).
  QString Status() const {
    QStringList parts;
    for (const StatusLineText::Part& part : line.Parts()) parts << part.text;
    return parts.join(" | ");
  }

  QStringList statuses, captions;
  StatusLineText line;
  QString lastUpdated;
  QList<MainImage> tray;
  std::map<Command, bool> commands;
  bool timer = true;
  int bulletins = 0;
};

class RecordingAlerts : public WarningAlerts {
 public:
  QCoro::Task<> RaiseAlerts(MatchedPart part) override {
    parts.push_back(part);
    if (onPart) onPart(part);
    co_return;
  }
  void PlayAlertSound(const QString& file) override { sounds << file; }
  QCoro::Task<> CheckBookmarks() override {
    bookmarkChecks += 1;
    co_return;
  }
  std::vector<MatchedPart> parts;
  std::function<void(const MatchedPart&)> onPart;
  QStringList sounds;
  int bookmarkChecks = 0;
};

class CheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform::installShippedData(QStringLiteral(GALECREST_SOURCE_DATA_DIR), env.home()));
    ASSERT_TRUE(server.LoadCatalogue(env.home() + "/galecrest.ini"));
    qputenv("GALECREST_PRIMARY_SERVER", server.Url().toUtf8());
    qputenv("GALECREST_BACKUP_SERVER", server.Url().toUtf8());
    SetClock(Utc(2018, 7, 19, 21, 6));
    platform::setClock(&clock);
    platform::setModelessMessageHandler(
        [this](const QString& text, const QString&, platform::MsgIcon) { messages << text; });

    gLocationSet = LocationSet{};
    gLocationSet.offices = {"KDMX", "KOAX"};
    gLocationSet.officeCounts = {"1", "1"};
    gLocationSet.states = {"IA"};
    gLocationSet.stateCounts = {"2"};
    // Story County in lower case: codes match without regard to case.
    gLocationSet.countyCodes = {"IAC127", "iac169"};
    OptionsForTests().dataSource = DataSource::Internet;
    gServerURLs = {};
    gStopRequested = gExiting = false;
    ActiveWarningList.clear();
    IncomingWarningList.clear();
    ForgetLiveAlarmTable();
    RunningTasks::Instance().Reset();
    SetFrame(&frame);
    SetWarningAlerts(&alerts);

    tor = Fixture("TORDMX_201807192054.txt");
    server.AddProduct("TORDMXIA", tor);
    server.AddProduct("SVSDMXIA", Fixture("SVSDMX_201807192105.txt"));
    server.AddProduct("WCNDMXIA", Fixture("WCNDMX_201406040254.txt"));  // long expired
    // Omaha's bundle: the same warning for a county two states away, for
    // the whole of Iowa, and for the whole of Nebraska.
    server.AddProduct("TOROAXNE", WithUgc(tor, "IAC127-169-192145-", "KSC045-192145-"));
    server.AddProduct("SVROAXNE", WithUgc(tor, "IAC127-169-192145-", "IAZALL-192145-"));
    server.AddProduct("FFWOAXNE", WithUgc(tor, "IAC127-169-192145-", "NEZALL-192145-"));
  }
  void TearDown() override {
    platform::setClock(nullptr);
    platform::setModelessMessageHandler({});
    SetFrame(nullptr);
    SetWarningAlerts(nullptr);
    SetWarningsView(nullptr);
    qunsetenv("GALECREST_PRIMARY_SERVER");
    qunsetenv("GALECREST_BACKUP_SERVER");
    ActiveWarningList.clear();
    IncomingWarningList.clear();
    RunningTasks::Instance().Reset();
  }
  // The program's clock, and the server's clock file agreeing with it.
  void SetClock(const QDateTime& utc, int serverAheadMinutes = 0) {
    clock.set(utc);
    const qint64 minutes = QDateTime::currentDateTimeUtc().secsTo(utc) / 60;
    server.SetClockOffsetMinutes(int(minutes) + serverAheadMinutes);
  }
  CheckEnd Check() { return Await(RunWarningCheck(inet), 60000); }
  QStringList Types() const {
    QStringList types;
    for (const WarningRow& row : ActiveWarningList) types << row.WarningType + " | " + row.State + " | " + row.Area;
    return types;
  }
  QStringList Stored() const { return QDir(WarningsFolder()).entryList(QDir::Files, QDir::Name); }
  // An empty store and list, no products on the server, and these offices and codes chosen.
  void StartAfresh(const QStringList& offices, const QStringList& codes) {
    for (const QString& folder : {WarningsFolder(), IncomingFolder()}) {
      QDir(folder).removeRecursively();
      ASSERT_TRUE(QDir().mkpath(folder));
    }
    ActiveWarningsModel::Instance().Replace({});
    server.ClearProducts();
    alerts.parts.clear();
    gLocationSet.offices = offices;
    gLocationSet.officeCounts = QStringList(offices.size(), QStringLiteral("1"));
    gLocationSet.countyCodes = codes;
  }
  // The rows of the list, each with all its values, in the order of their texts.
  static QStringList Rows(const WarningList& list) {
    QStringList rows;
    for (const WarningRow& row : list)
      rows << QStringList({row.WarningType, row.State, row.Area, row.Expire, row.EnglishExpire, row.FG, row.BG,
                           row.Codes.join(','), QFileInfo(row.Filename).fileName()})
                  .join(" | ");
    rows.sort();
    return rows;
  }
  // The next start lists the rows the check left, from the store; the
  // check's own list is then put back, so that the next check goes on from it.
  void ExpectTheReloadAgrees() {
    const WarningList before = ActiveWarningList;
    ActiveWarningsModel::Instance().Replace({});
    ReloadStoredWarnings();
    EXPECT_EQ(Rows(ActiveWarningList), Rows(before));
    ActiveWarningsModel::Instance().Replace(before);
  }
  QString Incoming(const QString& name) const { return IncomingFolder() + "/" + name; }

  testing_support::ScopedProgramEnv env;
  platform::ManualClock clock{Utc(2018, 7, 19, 21, 6), QTimeZone(QByteArray("America/Chicago"))};
  ProductServer server;
  WarningTransferControl inet;
  RecordingFrame frame;
  RecordingAlerts alerts;
  QStringList messages;
  QByteArray tor;
};

// The user's places as the location window changes them: counties added to
// and removed from gLocationSet through the window's editor.
class Places {
 public:
  explicit Places(const QString& home) : table_(CountyTable::Load(home + "/counties.ini")) {
    gLocationSet = LocationSet{};
  }
  void Add(const QStringList& counties) { EXPECT_TRUE(Editor().AddCounties(counties).ok()); }
  void Remove(const QStringList& counties) { EXPECT_TRUE(Editor().RemoveCounties(counties).ok()); }
  void RemoveAll() { Editor().RemoveAll(); }
  const LocationDisplayLines& Display() const { return display_; }

 private:
  LocationEditor Editor() { return LocationEditor(gLocationSet, display_, table_); }
  CountyTable table_;
  LocationDisplayLines display_;
};

inline const QStringList kThree = {"Polk,IA", "Story,IA", "Marshall,IA"};

// The active rows with all they show and name, in a fixed order.
inline QStringList RowTexts() {
  QStringList rows;
  for (const WarningRow& row : ActiveWarningList)
    rows << QStringList({QFileInfo(row.Filename).fileName(), row.WarningType, row.Area, row.State, row.Expire,
                         row.EnglishExpire, row.FG, row.BG, row.Codes.join(",")})
                .join(" | ");
  rows.sort();
  return rows;
}

// The files of the rows and what each holds.
inline std::map<QString, QByteArray> RowFiles() {
  std::map<QString, QByteArray> files;
  for (const WarningRow& row : ActiveWarningList) files[row.Filename] = readFile(row.Filename);
  return files;
}

inline void EmptyStore() {
  for (const QString& folder : {WarningsFolder(), IncomingFolder()}) QDir(folder).removeRecursively();
  ActiveWarningsModel::Instance().Replace({});
}

// The program closed and started again: the places written to galecrest.cfg
// as the location window's "Save and Exit" writes them and read back as the
// start reads them, and the stored warnings read again.
inline void Restart(const Places& places, const QString& registryPath) {
  platform::Registry registry(registryPath);
  CRegSettings settings("Galecrest", &registry);
  ASSERT_TRUE(config_file::WriteSettings(config_file::ConfigPath(), config_file::TempConfigPath(), gLocationSet,
                                         places.Display(), {}, 0, settings, config_file::FailureReport::LogOnly));
  config_file::StartupConfig read;
  ASSERT_EQ(config_file::ReadAtStartup(config_file::ConfigPath(), &read), config_file::ReadOutcome::Read);
  gLocationSet = read.locations;
  ActiveWarningsModel::Instance().Replace({});
  IncomingWarningList.clear();
  ReloadStoredWarnings();
}

}  // namespace check_testing
