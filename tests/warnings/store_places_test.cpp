// The warning list across changes of places, restarts and lost files:
// endings of warnings that outlast the statements that made them, endings
// issued in the minute of the warning they end, a product matched again
// alerted by its own kind's row, rows that come back for a newly chosen
// place, a part stored under a namesake of its name, part files lost while
// the program was not running, and the store's records past any size a
// store needs, damaged, or not files at all.  Whole checks against the
// tests' product server, with the program's clock set to the products' own
// moments, and restarts from what the disk holds.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "config/alarm_table.h"
#include "platform/file_roads.h"
#include "warnings/alert_dispatch.h"
#include "warnings/print_text.h"
#include "warnings/product_intake.h"
#include "warnings/store_match.h"

#include "blank_ended_ugc.h"
#include "check_fixture.h"
#include "store_settled.h"
#include "support/in_place.h"
#include "warnings/product_decoder.h"

namespace {

using namespace check_testing;

// The real statement of the Des Moines tornado warning (event 0043): its
// cancellation for Story County (expiring 21:14Z) and its continuation for
// Marshall County (21:45Z), recombined.
struct Statement {
  QByteArray head, cancel, go, tail;
  Statement() {
    const QByteArray svs = Fixture("SVSDMX_201807192105.txt");
    const qsizetype can = svs.indexOf("IAC169-192114-\n"), con = svs.indexOf("IAC127-192145-\n");
    const qsizetype canEnd = svs.indexOf("$$\n", can) + 3, conEnd = svs.indexOf("$$\n", con) + 3;
    EXPECT_TRUE(can > 0 && canEnd < con && conEnd > con);
    head = svs.left(can);
    cancel = svs.mid(can, canEnd - can);
    go = svs.mid(con, conEnd - con);
    tail = svs.mid(conEnd);
  }
  // One segment cancelling the warning for Story and Marshall, expiring at 21:15Z.
  QByteArray CancelledInFull() const {
    return head + QByteArray(cancel).replace("IAC169-192114-", "IAC127-169-192115-") + tail;
  }
  // The continuation for Marshall, then the cancellation for Story expiring at 21:15Z.
  QByteArray ContinuedThenCancelled() const {
    return head + go + "\n" + QByteArray(cancel).replace("IAC169-192114-", "IAC169-192115-") + tail;
  }
  // The cancellation for Story, then the warning continued for Marshall and Story.
  QByteArray CancelledAndContinuedForTheSamePlace() const {
    return head + cancel + "\n" + QByteArray(go).replace("IAC127-192145-", "IAC127-169-192145-") + tail;
  }
};

// A product issued at another minute: its heading's time ("KDMX 192105")
// and its issuance time ("405 PM CDT") moved.
QByteArray Reissued(QByteArray product, const QByteArray& heading, const QByteArray& issued,
                    const QByteArray& newHeading, const QByteArray& newIssued) {
  EXPECT_TRUE(product.contains(heading) && product.contains(issued));
  return product.replace(heading, newHeading).replace(issued, newIssued);
}

// The rows listed, by kind and area, in a fixed order.
QStringList Shown() {
  QStringList rows;
  for (const WarningRow& row : ActiveWarningList) rows << row.WarningType + " | " + row.Area;
  rows.sort();
  return rows;
}

// Holds a named pipe open for writing until released or a deadline passes:
// a reader that opens the pipe (as a program that takes it for a file
// would) gets its end only then, and its wait shows.
class PipeHolder {
 public:
  PipeHolder(const QString& path, int deadlineMs) {
    fd_ = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    thread_ = std::thread([this, deadlineMs] {
      std::unique_lock<std::mutex> lock(mutex_);
      released_.wait_for(lock, std::chrono::milliseconds(deadlineMs), [this] { return done_; });
      ::close(fd_);
    });
  }
  ~PipeHolder() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    released_.notify_all();
    thread_.join();
  }
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
  std::mutex mutex_;
  std::condition_variable released_;
  bool done_ = false;
  std::thread thread_;
};

class StorePlacesTest : public CheckTest {
 protected:
  void Restart(const Places& places) { check_testing::Restart(places, env.registryPath()); }
  // The statement no longer served: the office's bundle holds another
  // product in its place (the bundle's member in Incoming/ is replaced).
  void NoLongerServed() { server.AddProduct("SVSDMXIA", Fixture("WCNDMX_201406040254.txt")); }
  // The files of warnings/ whose names hold text.
  QStringList StoredWith(const QString& text) const { return Stored().filter(text); }
};

// A tornado warning for Story and Marshall, cancelled in full at 21:05Z by
// a statement whose only segment expires at 21:15Z; Story chosen.  After
// 21:15Z the statement is gone from the store (and, in one case, from the
// server); Marshall chosen at the second start after that: the cancelled
// warning is not listed again and raises nothing.  Once the warning's own
// end has passed, what was kept of its ending goes.
TEST_F(StorePlacesTest, ACancellationOutlastsItsStatement) {
  const Statement svs;
  for (const bool stillServed : {false, true}) {
    SCOPED_TRACE(stillServed ? "the statement still served" : "the statement no longer served");
    EmptyStore();
    server.ClearProducts();
    Places places(env.home());
    places.Add({"Story,IA"});
    SetClock(Utc(2018, 7, 19, 21, 6));
    server.AddProduct("TORDMXIA", tor);
    server.AddProduct("SVSDMXIA", svs.CancelledInFull());
    ASSERT_EQ(Check(), CheckEnd::Finished);
    ASSERT_EQ(Shown(), QStringList({"Tornado Warning - Cancellation | Story."}));

    SetClock(Utc(2018, 7, 19, 21, 20));
    if (!stillServed) NoLongerServed();
    Restart(places);
    EXPECT_TRUE(StoredWith("SVS").isEmpty()) << "the statement's time is over: " << Stored().join(" ").toStdString();
    ASSERT_EQ(Check(), CheckEnd::Finished);
    EXPECT_TRUE(Shown().isEmpty()) << Shown().join("\n").toStdString();

    alerts.parts.clear();
    places.Add({"Marshall,IA"});
    Restart(places);
    EXPECT_TRUE(Shown().isEmpty()) << Shown().join("\n").toStdString();
    ASSERT_EQ(Check(), CheckEnd::Finished);
    EXPECT_TRUE(Shown().isEmpty()) << Shown().join("\n").toStdString();
    EXPECT_TRUE(alerts.parts.empty()) << alerts.parts[0].file.toStdString();
    EXPECT_TRUE(StoredWith("DMXTOR1").isEmpty()) << Stored().join(" ").toStdString();
    Restart(places);
    ASSERT_EQ(Check(), CheckEnd::Finished);
    EXPECT_TRUE(Shown().isEmpty()) << Shown().join("\n").toStdString();
    EXPECT_TRUE(alerts.parts.empty());

    // Past the warning's end nothing of it is kept.
    EXPECT_TRUE(readFile(EndingsRecordPath()).contains("O.KDMX.TO.W.0043"));
    SetClock(Utc(2018, 7, 19, 21, 50));
    Restart(places);
    ASSERT_EQ(Check(), CheckEnd::Finished);
    EXPECT_FALSE(readFile(EndingsRecordPath()).contains("O.KDMX.TO.W.0043"));
  }
}

// The same statement with its cancellation for Story after its
// continuation for Marshall, both chosen: the statement's own expiry is its
// last segment's (21:15Z), its continuation runs to 21:45Z.  After 21:15Z,
// over starts with the statement served and then no longer served, the
// continuation is listed once and raises nothing again, and the warning's
// row never names Story again.
TEST_F(StorePlacesTest, AStatementLastsAsLongAsItsLatestSegment) {
  const Statement svs;
  Places places(env.home());
  places.Add({"Story,IA", "Marshall,IA"});
  EmptyStore();
  server.ClearProducts();
  SetClock(Utc(2018, 7, 19, 21, 6));
  server.AddProduct("TORDMXIA", tor);
  server.AddProduct("SVSDMXIA", svs.ContinuedThenCancelled());
  ASSERT_EQ(Check(), CheckEnd::Finished);
  const QStringList rows = {"Tornado Warning - Cancellation | Story.", "Tornado Warning - Update | Marshall.",
                            "Tornado Warning | Marshall."};
  ASSERT_EQ(Shown(), rows);
  const QStringList later = {"Tornado Warning - Update | Marshall.", "Tornado Warning | Marshall."};

  SetClock(Utc(2018, 7, 19, 21, 20));
  for (int start = 1; start <= 3; ++start) {
    SCOPED_TRACE(start);
    if (start == 2) NoLongerServed();
    alerts.parts.clear();
    Restart(places);
    EXPECT_EQ(Shown(), later);
    ASSERT_EQ(Check(), CheckEnd::Finished);
    EXPECT_EQ(Shown(), later);
    EXPECT_TRUE(alerts.parts.empty()) << alerts.parts[0].file.toStdString();
    EXPECT_EQ(StoredWith("DMXSVS").size(), 2)
        << "the statement and its continuation, once: " << Stored().join(" ").toStdString();
  }
}

// A later Lake Charles freeze product for Tyler County: its heading and
// issuance moved to ddhhmm and issued, the real text under each segment's
// UGC, VTEC and names lines.
QByteArray FreezeProduct(const QByteArray& ddhhmm, const QByteArray& issued, const QByteArray& segment) {
  const QByteArray npw = Fixture("NPWLCH_202201011057.txt");
  const QByteArray names = "Including the city of Woodville\n";
  const qsizetype ugc = npw.indexOf("TXZ180-012300-\n"), text = npw.indexOf(names) + names.size(),
                  end = npw.indexOf("$$\n") + 3;
  EXPECT_TRUE(ugc > 0 && text > ugc && end > text);
  QByteArray product = npw.left(ugc) + segment + npw.mid(text, end - text) + "\n";
  return product.replace("KLCH 011057", "KLCH " + ddhhmm).replace("457 AM CST Sat Jan 1 2022", issued);
}

// A tornado warning with a tab after the last "-" of its UGC line is listed
// at the check and again at the next start; the statement that cancels it
// for Story County, a tab after that segment's UGC line, ends it there: the
// ending is recorded, the warning's row names Marshall County alone, and
// so it does after the next start, whose reload reads the ending from the
// stored statement itself (the record of endings gone meanwhile).
TEST_F(StorePlacesTest, ATabAfterAUgcLineLosesNoPartAndNoEnding) {
  EmptyStore();
  server.ClearProducts();
  Places places(env.home());
  places.Add({"Story,IA", "Marshall,IA"});
  SetClock(Utc(2018, 7, 19, 20, 56));
  server.AddProduct("TORDMXIA", blank_ended_ugc::TabbedTornadoWarning());
  ASSERT_EQ(Check(), CheckEnd::Finished);
  const QStringList warned = {"Tornado Warning | Marshall, Story."};
  EXPECT_EQ(Shown(), warned);
  EXPECT_EQ(alerts.parts.size(), 1u);
  Restart(places);
  EXPECT_EQ(Shown(), warned) << "listed again at the next start";

  SetClock(Utc(2018, 7, 19, 21, 6));
  server.AddProduct("SVSDMXIA", blank_ended_ugc::TabbedTornadoStatement());
  ASSERT_EQ(Check(), CheckEnd::Finished);
  const QStringList ended = {"Tornado Warning - Cancellation | Story.", "Tornado Warning - Update | Marshall.",
                             "Tornado Warning | Marshall."};
  EXPECT_EQ(Shown(), ended);
  const EventEndings record = LoadEndingsRecord();
  ASSERT_EQ(record.size(), 1u);
  EXPECT_EQ(record[0].event, "O.KDMX.TO.W.0043");
  EXPECT_EQ(record[0].codes, QStringList({"IAC169"}));

  ASSERT_TRUE(QFile::remove(EndingsRecordPath()));
  Restart(places);
  EXPECT_EQ(Shown(), ended) << "the cancelled county does not come back at the next start";
}

// A row with two live events for Tyler County (the freeze watch continued,
// the freeze warning issued), listed for Tyler only once Tyler is chosen,
// after a later product cancelled the watch there: when a still later one
// cancels the warning, Tyler leaves the row at once, as it does when Tyler
// was chosen from the start; and so it stays over a start.
TEST_F(StorePlacesTest, ARowListedForANewPlaceStartsWithTheEndingsKnown) {
  const QByteArray first = FreezeProduct("011057", "457 AM CST Sat Jan 1 2022",
                                         "TXZ180-012300-\n"
                                         "/O.CON.KLCH.FZ.A.0001.220103T0600Z-220103T1500Z/\n"
                                         "/O.NEW.KLCH.FZ.W.0001.220102T0600Z-220102T1500Z/\n"
                                         "Tyler-\n");
  const QByteArray watchCancelled = FreezeProduct("011630", "1030 AM CST Sat Jan 1 2022",
                                                  "TXZ180-020600-\n"
                                                  "/O.CAN.KLCH.FZ.A.0001.220103T0600Z-220103T1500Z/\n"
                                                  "Tyler-\n");
  const QByteArray warningCancelled = FreezeProduct("012100", "300 PM CST Sat Jan 1 2022",
                                                    "TXZ180-020600-\n"
                                                    "/O.CAN.KLCH.FZ.W.0001.220102T0600Z-220102T1500Z/\n"
                                                    "Tyler-\n");
  const struct {
    const char* what;
    bool chosenFirst;
    bool restart;  // a start between the cancellation of the watch and the choice of Tyler
  } cases[] = {{"Tyler chosen later", false, false},
               {"Tyler chosen later, over a start", false, true},
               {"Tyler chosen from the start", true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EmptyStore();
    server.ClearProducts();
    alerts.parts.clear();
    Places places(env.home());
    places.Add({c.chosenFirst ? "Tyler,TX" : "Jasper,TX"});
    SetClock(Utc(2022, 1, 1, 10, 57));
    server.AddProduct("NPWLCHLA", first);
    ASSERT_EQ(Check(), CheckEnd::Finished);

    SetClock(Utc(2022, 1, 1, 16, 30));
    server.AddProduct("NPWLCHLA", watchCancelled);
    ASSERT_EQ(Check(), CheckEnd::Finished);
    if (c.restart) Restart(places);
    if (!c.chosenFirst) {
      places.Add({"Tyler,TX"});
      SetClock(Utc(2022, 1, 1, 16, 35));
      ASSERT_EQ(Check(), CheckEnd::Finished);
    }
    // The first product's row names Tyler: its warning is in force there.
    QString firstFile;
    for (const WarningRow& row : ActiveWarningList)
      if (readFile(row.Filename).contains("/O.NEW.KLCH.FZ.W.0001.")) firstFile = row.Filename;
    ASSERT_FALSE(firstFile.isEmpty()) << Shown().join("\n").toStdString();
    EXPECT_FALSE(alerts.parts.empty());

    SetClock(Utc(2022, 1, 1, 21, 0));
    server.AddProduct("NPWLCHLA", warningCancelled);
    ASSERT_EQ(Check(), CheckEnd::Finished);
    for (const WarningRow& row : ActiveWarningList)
      EXPECT_NE(row.Filename, firstFile) << "the first product's row left: " << Shown().join("\n").toStdString();
    EXPECT_FALSE(QFileInfo::exists(firstFile));
    const QStringList left = Shown();
    SetClock(Utc(2022, 1, 1, 21, 5));
    ASSERT_EQ(Check(), CheckEnd::Finished);
    EXPECT_EQ(Shown(), left);
    Restart(places);
    EXPECT_EQ(Shown(), left);
  }
}

class RecordingPrinter : public TextPrinter {
 public:
  bool Print(const QString& text, int, int, int, int) override {
    printed << text;
    return true;
  }
  QStringList printed;
};

class RecordingCrawlers : public CrawlerWindows {
 public:
  void OpenCrawler(const CrawlerRequest& request) override { opened << request.caption; }
  QStringList opened;
};

// The real tornado watch cancellation for Adair County and others, with
// "Tornado Warnings" printing and crawling and "Tornado Watches" not
// examined, without a crawler or a printout (the severe thunderstorm watch
// row takes in the shared watch line): Marshall chosen, then Adair added,
// the cancellation raises what its own row asks for, as it does for a
// user who chose Adair from the start.  With a crawler asked for the watch
// row, the crawler comes in both cases.
TEST_F(StorePlacesTest, AProductMatchedAgainRaisesTheAlertsOfItsOwnKind) {
  AlertDispatch dispatch;
  RecordingPrinter printer;
  RecordingCrawlers crawlers;
  SetWarningAlerts(&dispatch);
  SetTextPrinter(&printer);
  SetCrawlerWindows(&crawlers);
  const QString cfg = env.home() + "/galecrest.cfg";
  for (const bool watchCrawler : {false, true}) {
    AlarmTable table;
    ASSERT_TRUE(table.Load(cfg));
    for (int column : {kColCrawler, kColAudio, kColPrint, kColEmail, kColSave})
      table.SetTextMatrix(kLocalGrid, 1, column, column == kColPrint || column == kColCrawler ? "YES" : "NO");
    for (int column : {kColCheck, kColCrawler, kColAudio, kColPrint, kColEmail, kColSave})
      table.SetTextMatrix(kLocalGrid, 4, column, column == kColCrawler && watchCrawler ? "YES" : "NO");
    ASSERT_TRUE(table.SaveAlarm(cfg, env.home() + "/temp.cfg"));
    ForgetLiveAlarmTable();
    for (const bool addedLater : {true, false}) {
      SCOPED_TRACE(std::string(watchCrawler ? "watch crawler, " : "") +
                   (addedLater ? "Adair added later" : "Adair from the start"));
      EmptyStore();
      server.ClearProducts();
      server.AddProduct("WCNDMXIA", Fixture("WCNDMX_201406040254.txt"));
      SetClock(Utc(2014, 6, 4, 3, 0));
      Places places(env.home());
      places.Add({addedLater ? "Marshall,IA" : "Adair,IA"});
      ASSERT_EQ(Check(), CheckEnd::Finished);
      if (addedLater) {
        EXPECT_TRUE(Shown().isEmpty());
        places.Add({"Adair,IA"});
        ASSERT_EQ(Check(), CheckEnd::Finished);
      }
      EXPECT_EQ(Shown(), QStringList({"Tornado Watch - Cancellation | Adair."}));
      EXPECT_TRUE(printer.printed.isEmpty()) << printer.printed.join("\n").toStdString();
      EXPECT_EQ(crawlers.opened.size(), watchCrawler ? 1 : 0) << crawlers.opened.join("\n").toStdString();
      printer.printed.clear();
      crawlers.opened.clear();
    }
  }
  SetCrawlerWindows(nullptr);
  SetTextPrinter(nullptr);
}

// Story chosen, the tornado warning's row deleted, Marshall chosen: the
// warning's row comes back for the new place (and Story, which it names),
// without raising again what went out for Story; a start lists it too.
TEST_F(StorePlacesTest, ARowTheUserDeletedComesBackForANewPlace) {
  EmptyStore();
  server.ClearProducts();
  server.AddProduct("TORDMXIA", tor);
  Places places(env.home());
  places.Add({"Story,IA"});
  ASSERT_EQ(Check(), CheckEnd::Finished);
  ASSERT_EQ(Shown(), QStringList({"Tornado Warning | Story."}));
  ASSERT_EQ(alerts.parts.size(), 1u);
  const QString file = ActiveWarningList[0].Filename;
  ASSERT_TRUE(ActiveWarningsModel::Instance().RemoveRow(0));  // Delete on the row
  ASSERT_EQ(Check(), CheckEnd::Finished);
  EXPECT_TRUE(Shown().isEmpty()) << "a deleted row stays deleted";

  places.Add({"Marshall,IA"});
  alerts.parts.clear();
  ASSERT_EQ(Check(), CheckEnd::Finished);
  EXPECT_EQ(Shown(), QStringList({"Tornado Warning | Marshall, Story."}));
  ASSERT_EQ(ActiveWarningList.size(), 1u);
  EXPECT_EQ(ActiveWarningList[0].Filename, file);
  EXPECT_TRUE(alerts.parts.empty()) << "the warning went out for Story";
  EXPECT_EQ(frame.Status(), "There are no new watches, warnings, advisories, or statements");
  Restart(places);
  EXPECT_EQ(Shown(), QStringList({"Tornado Warning | Marshall, Story."}));
  ASSERT_EQ(Check(), CheckEnd::Finished);
  EXPECT_TRUE(alerts.parts.empty());
}

// A part file taken away while the program was not running, its product
// recorded as stored with it, or turned into what cannot be read (a link
// to an endless device, a file past any part's size, a named pipe, a
// folder, which the start sets aside): the start lists what it finds, and
// its check writes the part again with the bytes it had and lists it,
// without raising its alerts again (the user had them when it was first
// stored); the starts after that find nothing to do.
TEST_F(StorePlacesTest, APartLostWhileStoppedIsWrittenAgain) {
  EmptyStore();
  Places places(env.home());
  places.Add(kThree);
  ASSERT_EQ(Check(), CheckEnd::Finished);
  const QStringList all = RowTexts();
  const std::map<QString, QByteArray> files = RowFiles();
  QString lost;
  for (const WarningRow& row : ActiveWarningList)
    if (row.WarningType == "Tornado Warning") lost = row.Filename;
  ASSERT_TRUE(QFileInfo::exists(lost));
  ASSERT_TRUE(readFile(StoreLedgerPath()).contains(QFileInfo(lost).fileName().toLatin1()));
  const struct {
    const char* what;
    std::function<bool(const QString&)> make;
  } kinds[] = {
      {"taken away", [](const QString&) { return true; }},
      {"a link to /dev/zero", [](const QString& path) { return QFile::link("/dev/zero", path); }},
      {"past the size of any part",
       [](const QString& path) {
         QFile big(path);
         return big.open(QIODevice::WriteOnly) && big.resize(platform::kReadCap + 1);
       }},
      {"a named pipe", [](const QString& path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }},
      {"a folder", [](const QString& path) { return QDir().mkpath(path + "/inner"); }},
  };
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.what);
    QFile::remove(lost);
    ASSERT_TRUE(kind.make(lost));
    alerts.parts.clear();
    {
      const PipeHolder pipe(lost, 15000);
      Restart(places);
    }
    EXPECT_EQ(RowTexts().size(), all.size() - 1);
    ASSERT_EQ(Check(), CheckEnd::Finished);
    EXPECT_EQ(RowTexts(), all);
    EXPECT_EQ(RowFiles(), files);
    EXPECT_TRUE(alerts.parts.empty()) << alerts.parts[0].file.toStdString();

    alerts.parts.clear();
    for (int start = 0; start < 2; ++start) {
      Restart(places);
      ASSERT_EQ(Check(), CheckEnd::Finished);
      EXPECT_EQ(RowTexts(), all);
      EXPECT_TRUE(alerts.parts.empty());
    }
    QDir(lost + ".damaged").removeRecursively();
    QFile::remove(lost + ".damaged");
  }
}

// A record of the store past any size a store could need (a damaged disk,
// or a file that is not the program's) is set aside whole, said once in the
// log, and the store matched again once: the rows stay as they are, and a
// record of the usual size takes its place.
TEST_F(StorePlacesTest, AnOversizedRecordIsSetAsideAndTheStoreMatchedAgain) {
  EmptyStore();
  Places places(env.home());
  places.Add(kThree);
  ASSERT_EQ(Check(), CheckEnd::Finished);
  const QStringList all = RowTexts();
  const QByteArray record = readFile(StoreLedgerPath());
  ASSERT_FALSE(record.isEmpty());

  {
    QFile big(StoreLedgerPath());
    ASSERT_TRUE(big.open(QIODevice::Append));
    const QByteArray line = QByteArray(200, 'x') + " 1\r\n";
    for (qint64 written = record.size(); written <= kMaxRecordBytes; written += line.size()) big.write(line);
  }
  const QString log = env.home() + "/galecrest.log";
  QFile::remove(log);
  alerts.parts.clear();
  Restart(places);
  ASSERT_EQ(Check(), CheckEnd::Finished);
  EXPECT_EQ(RowTexts(), all);
  EXPECT_TRUE(alerts.parts.empty());
  EXPECT_GT(QFileInfo(StoreLedgerPath() + ".damaged").size(), kMaxRecordBytes);
  EXPECT_LT(QFileInfo(StoreLedgerPath()).size(), 4096);
  EXPECT_TRUE(readFile(StoreLedgerPath()).contains("DMXTOR.TXT")) << readFile(StoreLedgerPath()).toStdString();
  ASSERT_EQ(Check(), CheckEnd::Finished);
  Restart(places);
  ASSERT_EQ(Check(), CheckEnd::Finished);
  EXPECT_EQ(readFile(log).count("warnings.matched.damaged"), 1) << readFile(log).toStdString();
  EXPECT_EQ(RowTexts(), all);
}

// Successive statements of one warning share its expiry, so their parts'
// names collide: Story and Marshall chosen, the real statement (its part
// for Story expiring at 21:14Z) taken in, then a later one continuing the
// warning for Marshall and Polk to 21:14Z, whose part takes the namesake
// "...1_2".  Story taken off (its part goes), Polk added: the later
// statement's part is found under its namesake, its row names Polk and
// nothing is raised again, over starts.  A second copy of a part, as an
// older release wrote it under the freed name, is one row too.
TEST_F(StorePlacesTest, APartStoredUnderANamesakeIsOneRow) {
  const Statement svs;
  const QByteArray later =
      Reissued(svs.head + QByteArray(svs.go).replace("IAC127-192145-", "IAC127-153-192114-") + svs.tail, "KDMX 192105",
               "405 PM CDT", "KDMX 192107", "407 PM CDT");
  EmptyStore();
  server.ClearProducts();
  Places places(env.home());
  places.Add({"Story,IA", "Marshall,IA"});
  SetClock(Utc(2018, 7, 19, 21, 7));
  server.AddProduct("SVSDMXIA", Fixture("SVSDMX_201807192105.txt"));
  ASSERT_EQ(Check(), CheckEnd::Finished);
  ASSERT_EQ(StoredWith("201807192114DMXSVS1"), QStringList({"201807192114DMXSVS1.TXT"}));
  SetClock(Utc(2018, 7, 19, 21, 8));
  server.AddProduct("SVSDMXIA", later);
  ASSERT_EQ(Check(), CheckEnd::Finished);
  ASSERT_EQ(StoredWith("201807192114DMXSVS1"), QStringList({"201807192114DMXSVS1.TXT", "201807192114DMXSVS1_2.TXT"}));
  ASSERT_EQ(Shown(), QStringList({"Tornado Warning - Cancellation | Story.", "Tornado Warning - Update | Marshall.",
                                  "Tornado Warning - Update | Marshall."}));

  places.Remove({"Story,IA"});
  Restart(places);
  ASSERT_EQ(Check(), CheckEnd::Finished);
  EXPECT_EQ(StoredWith("201807192114DMXSVS1"), QStringList({"201807192114DMXSVS1_2.TXT"}));

  alerts.parts.clear();
  places.Add({"Polk,IA"});
  const QStringList rows = {"Tornado Warning - Update | Marshall, Polk.", "Tornado Warning - Update | Marshall."};
  for (int start = 1; start <= 2; ++start) {
    SCOPED_TRACE(start);
    Restart(places);
    ASSERT_EQ(Check(), CheckEnd::Finished);
    EXPECT_EQ(Shown(), rows);
    EXPECT_TRUE(alerts.parts.empty()) << alerts.parts[0].file.toStdString();
    EXPECT_EQ(StoredWith("201807192114DMXSVS1"), QStringList({"201807192114DMXSVS1_2.TXT"}));
  }

  ASSERT_TRUE(
      QFile::copy(WarningsFolder() + "/201807192114DMXSVS1_2.TXT", WarningsFolder() + "/201807192114DMXSVS1.TXT"));
  Restart(places);
  EXPECT_EQ(Shown(), rows);
  EXPECT_EQ(StoredWith("201807192114DMXSVS1").size(), 1) << Stored().join(" ").toStdString();
  ASSERT_EQ(Check(), CheckEnd::Finished);
  EXPECT_EQ(Shown(), rows);
  EXPECT_TRUE(alerts.parts.empty()) << alerts.parts[0].file.toStdString();
}

// Issue stamps are minutes: a warning and the statement that cancels it
// may share one.  Taken in by one check, the cancellation ends the warning
// for its places, and so it stays over a start.  A product never ends its
// own rows: a statement that cancels the warning for Story and continues
// it for Marshall and Story keeps Story in its continuation's row.
TEST_F(StorePlacesTest, AnEndingOfTheWarningsOwnMinuteEndsIt) {
  const Statement svs;
  const struct {
    const char* what;
    std::vector<std::pair<const char*, QByteArray>> products;
    QStringList rows;
  } cases[] = {
      {"a warning and its cancellation of one minute",
       {{"TORDMXIA", Reissued(tor, "KDMX 192054", "354 PM CDT", "KDMX 192112", "412 PM CDT")},
        {"SVSDMXIA", Reissued(svs.CancelledInFull(), "KDMX 192105", "405 PM CDT", "KDMX 192112", "412 PM CDT")}},
       {"Tornado Warning - Cancellation | Marshall, Story."}},
      {"a statement that ends and continues the warning for one county",
       {{"SVSDMXIA", Reissued(svs.CancelledAndContinuedForTheSamePlace(), "KDMX 192105", "405 PM CDT", "KDMX 192112",
                              "412 PM CDT")}},
       {"Tornado Warning - Cancellation | Story.", "Tornado Warning - Update | Marshall, Story."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EmptyStore();
    server.ClearProducts();
    Places places(env.home());
    places.Add({"Story,IA", "Marshall,IA"});
    SetClock(Utc(2018, 7, 19, 21, 13));
    for (const auto& [id, product] : c.products) server.AddProduct(id, product);
    ASSERT_EQ(Check(), CheckEnd::Finished);
    EXPECT_EQ(Shown(), c.rows);
    ASSERT_EQ(Check(), CheckEnd::Finished);
    EXPECT_EQ(Shown(), c.rows);
    Restart(places);
    EXPECT_EQ(Shown(), c.rows);
    ASSERT_EQ(Check(), CheckEnd::Finished);
    EXPECT_EQ(Shown(), c.rows);
  }
}

// The store's records replaced by what is no record: a named pipe, a link
// to an endless device, a folder, binary bytes, a record cut short.  The
// start does not wait on it and lists the stored warnings at once, the
// check after it lists them as before and raises nothing again; the
// damaged record is set aside as "<name>.damaged", said once in the log,
// and a record of the store takes its place.
TEST_F(StorePlacesTest, ARecordThatIsNoRecordIsSetAside) {
  EmptyStore();
  Places places(env.home());
  places.Add(kThree);
  ASSERT_EQ(Check(), CheckEnd::Finished);
  ASSERT_EQ(Check(), CheckEnd::Finished);
  const QStringList all = RowTexts();
  ASSERT_EQ(all.size(), 3);
  const QString log = env.home() + "/galecrest.log";
  for (const QString& record : {StoreLedgerPath(), EndingsRecordPath()}) {
    const QByteArray good = readFile(record);
    ASSERT_TRUE(good.endsWith("\r\n")) << record.toStdString();
    const struct {
      const char* what;
      std::function<bool(const QString&)> make;
    } kinds[] = {
        {"a named pipe", [](const QString& path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }},
        {"a link to /dev/zero", [](const QString& path) { return QFile::link("/dev/zero", path); }},
        {"a folder", [](const QString& path) { return QDir().mkpath(path + "/inner"); }},
        {"binary bytes",
         [](const QString& path) {
           QByteArray bytes;
           for (int i = 0; i < 4096; ++i) bytes += char((i * 7919) % 256);
           return writeFile(path, bytes + "\r\n");
         }},
        {"lines that are not the record's",
         [good](const QString& path) {
           return writeFile(path, good.left(good.indexOf("\r\n") + 2) + "no record line\r\n");
         }},
        {"cut short", [good](const QString& path) { return writeFile(path, good.left(good.size() - 5)); }},
    };
    for (const auto& kind : kinds) {
      SCOPED_TRACE(QFileInfo(record).fileName().toStdString() + ", " + kind.what);
      QFile::remove(record);
      ASSERT_TRUE(kind.make(record));
      QDir(record + ".damaged").removeRecursively();
      QFile::remove(record + ".damaged");
      QFile::remove(log);
      alerts.parts.clear();
      {
        const PipeHolder pipe(record, 15000);  // (for the pipe: whoever waits on it waits 15 s)
        QElapsedTimer start;
        start.start();
        Restart(places);
        EXPECT_LT(start.elapsed(), 10000) << "the start waited on the record";
        EXPECT_EQ(RowTexts(), all);
      }
      ASSERT_EQ(Check(), CheckEnd::Finished);
      EXPECT_EQ(RowTexts(), all);
      EXPECT_TRUE(alerts.parts.empty()) << alerts.parts[0].file.toStdString();
      EXPECT_TRUE(QFileInfo(record).isFile() && !QFileInfo(record).isSymLink());
      EXPECT_TRUE(readFile(record).endsWith("\r\n"));
      EXPECT_TRUE(QFileInfo::exists(record + ".damaged") || QFileInfo(record + ".damaged").isSymLink());
      Restart(places);
      ASSERT_EQ(Check(), CheckEnd::Finished);
      EXPECT_EQ(RowTexts(), all);
      EXPECT_EQ(readFile(log).count("Damaged record set aside"), 1) << readFile(log).toStdString();
    }
  }
}

// A statement of the Des Moines tornado warning issued at minute mm past
// 21Z (its heading and issuance moved), of the segments given.
QByteArray StatementAt(const Statement& svs, int minute, const QByteArray& segments) {
  const QByteArray mm = QByteArray::number(minute).rightJustified(2, '0');
  return Reissued(svs.head + segments + svs.tail, "KDMX 192105", "405 PM CDT", "KDMX 1921" + mm, "4" + mm + " PM CDT");
}

// The statement's continuation segment for the codes, of the event given.
QByteArray Continuation(const Statement& svs, const QByteArray& codes, const QByteArray& event = "0043") {
  return QByteArray(svs.go).replace("IAC127-192145-", codes + "-192145-").replace("TO.W.0043", "TO.W." + event);
}
// Its cancellation segment for the codes, expiring at 21:mm.
QByteArray Cancellation(const Statement& svs, const QByteArray& codes, const QByteArray& event = "0043",
                        const QByteArray& mm = "15") {
  return QByteArray(svs.cancel)
      .replace("IAC169-192114-", codes + "-1921" + mm + "-")
      .replace("TO.W.0043", "TO.W." + event);
}

// The part file the check writes for segment k (from 1) of a product.
QByteArray PartFileOf(const QByteArray& product, int k, const char* id) {
  const decoder::DecodedProduct decoded = decoder::DecodeProduct(
      std::string_view(product.constData(), size_t(product.size())), id, platform::clock(), true);
  EXPECT_GE(decoded.segments.parts.size(), size_t(k));
  if (decoded.segments.parts.size() < size_t(k)) return {};
  return decoded.segments.FileText(decoded.segments.parts[size_t(k - 1)]);
}

// The codes of the parts alerted, by file name.
QStringList Alerted(const std::vector<MatchedPart>& parts) {
  QStringList alerted;
  for (const MatchedPart& part : parts) alerted << QFileInfo(part.file).fileName() + " " + part.codes.join(",");
  alerted.sort();
  return alerted;
}

// A statement continues the warning for Grundy, Hardin, Marshall and
// Story, Marshall and Story chosen; a later one cancels it for Marshall and
// Story, which takes the first statement's part (and its row) away; a
// statement of another warning for Marshall, whose part has the same size,
// takes the part's name, now free.  Grundy added across a start: the first
// statement's part is written again for Grundy under a namesake, listed and
// alerted once, and the other warning's row keeps Marshall and its own text;
// so it stays over starts.
TEST_F(StorePlacesTest, APartIsTheFileThatHoldsItsBytes) {
  const Statement svs;
  const QByteArray a = StatementAt(svs, 5, Continuation(svs, "IAC075-083-127-169"));
  const QByteArray x = StatementAt(svs, 7, Cancellation(svs, "IAC127-169"));
  QByteArray b;
  for (int pad = 0; pad < 40 && b.isEmpty(); ++pad) {
    // The other warning's continuation, padded to the size of the first part.
    QByteArray go =
        Continuation(svs, "IAC127", "0051").replace("HAZARD...Tornado.", "HAZARD...Tornado." + QByteArray(pad, '!'));
    const QByteArray candidate = StatementAt(svs, 8, go + "\n" + Cancellation(svs, "IAC015", "0051", "30"));
    if (PartFileOf(candidate, 1, "SVSDMXIA").size() == PartFileOf(a, 1, "SVSDMXIA").size()) b = candidate;
  }
  ASSERT_FALSE(b.isEmpty());
  ASSERT_NE(PartFileOf(b, 1, "SVSDMXIA"), PartFileOf(a, 1, "SVSDMXIA"));
  const QString name = "201807192145DMXSVS1.TXT";

  EmptyStore();
  server.ClearProducts();
  Places places(env.home());
  places.Add({"Story,IA", "Marshall,IA"});
  SetClock(Utc(2018, 7, 19, 21, 6));
  server.AddProduct("SVSDMXIA", a);
  ASSERT_EQ(Check(), CheckEnd::Finished);
  ASSERT_EQ(Shown(), QStringList({"Tornado Warning - Update | Marshall, Story."}));
  ASSERT_EQ(readFile(WarningsFolder() + "/" + name), PartFileOf(a, 1, "SVSDMXIA"));

  SetClock(Utc(2018, 7, 19, 21, 8));
  server.AddProduct("SVSDMXIA", x);
  ASSERT_EQ(Check(), CheckEnd::Finished);
  ASSERT_EQ(Shown(), QStringList({"Tornado Warning - Cancellation | Marshall, Story."}));
  EXPECT_FALSE(QFileInfo::exists(WarningsFolder() + "/" + name));
  EXPECT_FALSE(readFile(StoreLedgerPath()).contains(name.toLatin1())) << "the record names a part that went";

  SetClock(Utc(2018, 7, 19, 21, 9));
  server.AddProduct("SVSDMXIA", b);
  ASSERT_EQ(Check(), CheckEnd::Finished);
  ASSERT_EQ(readFile(WarningsFolder() + "/" + name), PartFileOf(b, 1, "SVSDMXIA"));
  ASSERT_EQ(Shown(),
            QStringList({"Tornado Warning - Cancellation | Marshall, Story.", "Tornado Warning - Update | Marshall."}));

  alerts.parts.clear();
  places.Add({"Grundy,IA"});
  const QStringList rows = {"Tornado Warning - Cancellation | Marshall, Story.", "Tornado Warning - Update | Grundy.",
                            "Tornado Warning - Update | Marshall."};
  for (int start = 1; start <= 3; ++start) {
    SCOPED_TRACE(start);
    Restart(places);
    ASSERT_EQ(Check(), CheckEnd::Finished);
    EXPECT_EQ(Shown(), rows);
    EXPECT_EQ(Alerted(alerts.parts), start == 1 ? QStringList({"201807192145DMXSVS1_2.TXT IAC075"}) : QStringList());
    alerts.parts.clear();
    EXPECT_EQ(readFile(WarningsFolder() + "/" + name), PartFileOf(b, 1, "SVSDMXIA"));
    EXPECT_EQ(readFile(WarningsFolder() + "/201807192145DMXSVS1_2.TXT"), PartFileOf(a, 1, "SVSDMXIA"));
    for (const WarningRow& row : ActiveWarningList)
      EXPECT_TRUE(row.Area != "Marshall." || readFile(row.Filename).contains("TO.W.0051"))
          << row.Filename.toStdString();
  }
}

// Two statements of one office in one minute, one continuing the warning
// for Marshall, the other cancelling it there, taken in by two checks in
// either order: the continuation is never listed beside its cancellation
// (nor alerted once the cancellation is known), over starts and a change of
// places; a product still never ends its own rows.
TEST_F(StorePlacesTest, TwoStatementsOfOneMinuteAreToldApart) {
  const Statement svs;
  const QByteArray go = StatementAt(svs, 17, Continuation(svs, "IAC127", "0050"));
  const QByteArray end = StatementAt(svs, 17, Cancellation(svs, "IAC127", "0050", "30"));
  for (const bool cancellationFirst : {false, true}) {
    SCOPED_TRACE(cancellationFirst ? "the cancellation first" : "the continuation first");
    EmptyStore();
    server.ClearProducts();
    alerts.parts.clear();
    Places places(env.home());
    places.Add({"Story,IA", "Marshall,IA"});
    SetClock(Utc(2018, 7, 19, 21, 18));
    server.AddProduct("SVSDMXIA", cancellationFirst ? end : go);
    ASSERT_EQ(Check(), CheckEnd::Finished);
    server.AddProduct("SVSDMXIA", cancellationFirst ? go : end);
    ASSERT_EQ(Check(), CheckEnd::Finished);
    const QStringList rows = {"Tornado Warning - Cancellation | Marshall."};
    EXPECT_EQ(Shown(), rows);
    for (const MatchedPart& part : alerts.parts)
      EXPECT_FALSE(cancellationFirst && part.text.contains("/O.CON.")) << "the continuation alerted";
    Restart(places);
    EXPECT_EQ(Shown(), rows);
    ASSERT_EQ(Check(), CheckEnd::Finished);
    EXPECT_EQ(Shown(), rows);
    places.Add({"Polk,IA"});
    Restart(places);
    ASSERT_EQ(Check(), CheckEnd::Finished);
    EXPECT_EQ(Shown(), rows);
  }
}

// Two statements of one office and minute that share a segment byte for
// byte (another warning continued for Polk): one continues the warning for
// Grundy, Marshall and Story, the other cancels it for the same three.
// Taken in by two checks in either order, with Grundy added across a start
// after them: the continuation is alerted only while its cancellation is
// not known, and listed no more once it is.
TEST_F(StorePlacesTest, StatementsSharingASegmentAreTwoProducts) {
  const Statement svs;
  const QByteArray polk = Continuation(svs, "IAC153", "0051");
  const QByteArray go = StatementAt(svs, 17, Continuation(svs, "IAC075-127-169", "0050") + "\n" + polk);
  const QByteArray end = StatementAt(svs, 17, Cancellation(svs, "IAC075-127-169", "0050", "30") + "\n" + polk);
  ASSERT_EQ(PartFileOf(go, 2, "SVSDMXIA"), PartFileOf(end, 2, "SVSDMXIA"));
  auto continuations = [](const std::vector<MatchedPart>& parts) {
    return std::count_if(parts.begin(), parts.end(),
                         [](const MatchedPart& part) { return part.text.contains("/O.CON.KDMX.TO.W.0050"); });
  };
  // (Each statement lists its own copy of the Polk segment.)
  const QStringList rows = {"Tornado Warning - Cancellation | Marshall, Story.", "Tornado Warning - Update | Polk.",
                            "Tornado Warning - Update | Polk."};
  const QStringList withGrundy = {"Tornado Warning - Cancellation | Grundy, Marshall, Story.",
                                  "Tornado Warning - Update | Polk.", "Tornado Warning - Update | Polk."};
  for (const bool cancellationFirst : {true, false}) {
    SCOPED_TRACE(cancellationFirst ? "the cancellation first" : "the continuation first");
    EmptyStore();
    server.ClearProducts();
    alerts.parts.clear();
    Places places(env.home());
    places.Add({"Story,IA", "Marshall,IA", "Polk,IA"});
    SetClock(Utc(2018, 7, 19, 21, 18));
    server.AddProduct("SVSDMXIA", cancellationFirst ? end : go);
    ASSERT_EQ(Check(), CheckEnd::Finished);
    server.AddProduct("SVSDMXIA", cancellationFirst ? go : end);
    ASSERT_EQ(Check(), CheckEnd::Finished);
    EXPECT_EQ(Shown(), rows);
    EXPECT_EQ(continuations(alerts.parts), cancellationFirst ? 0 : 1) << Alerted(alerts.parts).join("\n").toStdString();

    alerts.parts.clear();
    places.Add({"Grundy,IA"});
    for (int start = 1; start <= 2; ++start) {
      SCOPED_TRACE(start);
      Restart(places);
      ASSERT_EQ(Check(), CheckEnd::Finished);
      EXPECT_EQ(Shown(), withGrundy);
      EXPECT_TRUE(alerts.parts.empty()) << Alerted(alerts.parts).join("\n").toStdString();
    }
  }
}

// A warning whose cancellation the program knows when it takes the warning
// in (the two in one check, the program having been off, or the
// cancellation in an earlier check, the warning's bundle late) is stored
// but raises nothing and is not listed; a warning cancelled for some of the
// places only is listed and alerted for the others.
TEST_F(StorePlacesTest, AWarningAlreadyEndedRaisesNothing) {
  const Statement svs;
  const QByteArray both = StatementAt(svs, 5, Cancellation(svs, "IAC127-169"));
  const QByteArray story = StatementAt(svs, 5, Cancellation(svs, "IAC169"));
  const struct {
    const char* what;
    QByteArray cancellation;
    bool earlier;  // the cancellation in a check of its own before the warning's
    QStringList rows;
    QStringList warningAlerts;  // the warning's parts alerted, with their codes
  } cases[] = {
      {"cancelled for both in the same check", both, false, {"Tornado Warning - Cancellation | Marshall, Story."}, {}},
      {"cancelled for both in an earlier check", both, true, {"Tornado Warning - Cancellation | Marshall, Story."}, {}},
      {"cancelled for Story in the same check",
       story,
       false,
       {"Tornado Warning - Cancellation | Story.", "Tornado Warning | Marshall."},
       {"201807192145DMXTOR1.TXT IAC127"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EmptyStore();
    server.ClearProducts();
    alerts.parts.clear();
    alerts.sounds.clear();
    Places places(env.home());
    places.Add({"Story,IA", "Marshall,IA"});
    SetClock(Utc(2018, 7, 19, 21, 6));
    server.AddProduct("SVSDMXIA", c.cancellation);
    if (c.earlier) {
      ASSERT_EQ(Check(), CheckEnd::Finished);
      alerts.parts.clear();
    }
    server.AddProduct("TORDMXIA", tor);
    ASSERT_EQ(Check(), CheckEnd::Finished);
    EXPECT_EQ(Shown(), c.rows);
    QStringList warningAlerts;
    for (const QString& alerted : Alerted(alerts.parts))
      if (alerted.contains("TOR")) warningAlerts << alerted;
    EXPECT_EQ(warningAlerts, c.warningAlerts);
    EXPECT_TRUE(StoredWith("DMXTOR.TXT").size() == 1) << "the warning is stored: " << Stored().join(" ").toStdString();
    alerts.parts.clear();
    Restart(places);
    EXPECT_EQ(Shown(), c.rows);
    ASSERT_EQ(Check(), CheckEnd::Finished);
    EXPECT_EQ(Shown(), c.rows);
    EXPECT_TRUE(alerts.parts.empty()) << alerts.parts[0].file.toStdString();
  }
}

// What cannot be read where a product or its part is to be stored: a named
// pipe, a folder, a file the program may not read, a link to an endless
// device, a file past any size a product has.  The check sets it aside
// ("<name>.damaged"), says so once in the log, stores the product and the
// bundle's other products as ever, lists and alerts them once; the next
// checks and a start find all as a check of a clean store leaves it.
TEST_F(StorePlacesTest, ABadFileWhereAProductGoesNeverStopsTheCheck) {
  EmptyStore();
  Places places(env.home());
  places.Add(kThree);
  ASSERT_EQ(Check(), CheckEnd::Finished);
  const QStringList all = RowTexts();
  const std::map<QString, QByteArray> files = RowFiles();
  const size_t alertedAll = alerts.parts.size();
  const QStringList storedAll = Stored();
  ASSERT_EQ(all.size(), 3);
  const QString log = env.home() + "/galecrest.log";
  const struct {
    const char* what;
    std::function<bool(const QString&)> make;
  } kinds[] = {
      {"a named pipe", [](const QString& path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }},
      {"a folder", [](const QString& path) { return QDir().mkpath(path + "/inner"); }},
      {"a file it may not read",
       [](const QString& path) {
         return writeFile(path, "WFUS53 KDMX 192054\r\n") && ::chmod(QFile::encodeName(path).constData(), 0) == 0;
       }},
      {"a link to /dev/zero", [](const QString& path) { return QFile::link("/dev/zero", path); }},
      {"a file past any product's size",
       [](const QString& path) {
         QFile big(path);
         return big.open(QIODevice::WriteOnly) && big.resize(platform::kReadCap + 1);
       }},
      {"a folder, where a folder that is not empty holds its name set aside",
       [](const QString& path) { return QDir().mkpath(path + "/inner") && QDir().mkpath(path + ".damaged/inner"); }},
  };
  for (const char* name : {"201807192145DMXTOR.TXT", "201807192145DMXTOR1.TXT"}) {
    for (const auto& kind : kinds) {
      SCOPED_TRACE(std::string(name) + ", " + kind.what);
      EmptyStore();
      ASSERT_TRUE(QDir().mkpath(WarningsFolder()));
      const QString path = WarningsFolder() + "/" + name;
      ASSERT_TRUE(kind.make(path));
      QFile::remove(log);
      alerts.parts.clear();
      frame.statuses.clear();
      {
        const PipeHolder pipe(path, 15000);
        const testing_support::NoReadOverride unreadable;
        ASSERT_EQ(Check(), CheckEnd::Finished);
        EXPECT_EQ(RowTexts(), all);
        EXPECT_EQ(RowFiles(), files);
        EXPECT_EQ(alerts.parts.size(), alertedAll);
        EXPECT_FALSE(frame.statuses.join("\n").contains("failed")) << frame.statuses.join("\n").toStdString();
        alerts.parts.clear();
        ASSERT_EQ(Check(), CheckEnd::Finished);
        Restart(places);
        ASSERT_EQ(Check(), CheckEnd::Finished);
      }
      EXPECT_EQ(RowTexts(), all);
      EXPECT_TRUE(alerts.parts.empty()) << alerts.parts[0].file.toStdString();
      EXPECT_EQ(Stored().filter(QRegularExpression("\\.TXT$")), storedAll);
      EXPECT_TRUE(QFileInfo::exists(path + ".damaged") || QFileInfo(path + ".damaged").isSymLink());
      EXPECT_EQ(readFile(log).count("set aside"), 1) << readFile(log).toStdString();
      for (const QString& aside : {path + ".damaged", path + ".2.damaged"}) {
        QDir(aside).removeRecursively();
        QFile::remove(aside);
      }
    }
  }
}

// The store's folder where nothing can be looked at: a link to itself (for
// root too), a folder the program may not look in.  The check ends, as a
// failed check that says why; it alerts nothing it could not store, and
// the start after it waits on nothing.  Once the folder is sound again the
// next check stores, lists and alerts as a first check does.
TEST_F(StorePlacesTest, AStoreThatCannotBeLookedAtFailsTheCheckAndSaysWhy) {
  EmptyStore();
  Places places(env.home());
  places.Add(kThree);
  ASSERT_EQ(Check(), CheckEnd::Finished);
  const QStringList all = RowTexts();
  const size_t alertedAll = alerts.parts.size();
  ASSERT_EQ(all.size(), 3);
  const QString log = env.home() + "/galecrest.log";
  const QString folder = WarningsFolder();
  const struct {
    const char* what;
    std::function<bool()> make;
    const char* why;
  } cases[] = {
      {"a link to itself", [folder] { return QFile::link(folder, folder); }, "Too many levels of symbolic links"},
      {"a folder it may not look in",
       [folder] { return QDir().mkpath(folder) && ::chmod(QFile::encodeName(folder).constData(), 0) == 0; },
       "Permission denied"},
  };
  int minute = 7;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EmptyStore();
    QFile::remove(folder);
    ASSERT_TRUE(c.make());
    QFile::remove(log);
    alerts.parts.clear();
    frame.statuses.clear();
    const QString lastUpdated = frame.lastUpdated;
    SetClock(Utc(2018, 7, 19, 21, minute++));
    {
      const testing_support::NoReadOverride unreadable;
      ASSERT_EQ(Check(), CheckEnd::Finished);
      EXPECT_TRUE(frame.Status().contains("cannot store 201807192145DMXTOR.TXT: the folder " + folder +
                                          " cannot be opened (" + c.why + ")"))
          << frame.statuses.join(" / ").toStdString();
      EXPECT_EQ(frame.lastUpdated, lastUpdated) << "a failed check is no update";
      EXPECT_TRUE(alerts.parts.empty()) << alerts.parts[0].file.toStdString();
      EXPECT_TRUE(RowTexts().isEmpty());
      EXPECT_LE(readFile(log).count("Occured in function/sub"), 2) << readFile(log).toStdString();
      Restart(places);
      EXPECT_TRUE(RowTexts().isEmpty());
    }
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    if (QFileInfo(folder).isSymLink()) QFile::remove(folder);
    SetClock(Utc(2018, 7, 19, 21, minute++));
    ASSERT_EQ(Check(), CheckEnd::Finished);
    EXPECT_EQ(RowTexts(), all);
    EXPECT_EQ(alerts.parts.size(), alertedAll);
    EXPECT_NE(frame.lastUpdated, lastUpdated);
  }
}

// Whatever holds the name a product, its part or the store's record is
// written to before it takes its own (the hidden ".<name>.part" beside it):
// a named pipe, a folder that is not empty, a link to /dev/zero, a symbolic
// or a hard link to a file of the user's.  The check neither waits on it,
// nor writes through the link: it stores, lists and alerts every product as
// a check of a clean store does.
TEST_F(StorePlacesTest, NothingAtATemporaryNameStopsTheCheck) {
  EmptyStore();
  Places places(env.home());
  places.Add(kThree);
  ASSERT_EQ(Check(), CheckEnd::Finished);
  const QStringList all = RowTexts();
  const std::map<QString, QByteArray> files = RowFiles();
  const size_t alertedAll = alerts.parts.size();
  const QStringList storedAll = Stored();
  const QString mine = env.home() + "/my-notes.txt";
  const struct {
    const char* what;
    std::function<bool(const QString&)> make;
  } kinds[] = {
      {"a named pipe", [](const QString& path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }},
      {"a folder that is not empty", [](const QString& path) { return QDir().mkpath(path + "/inner"); }},
      {"a link to /dev/zero", [](const QString& path) { return QFile::link("/dev/zero", path); }},
      {"a link to a file of the user's",
       [mine](const QString& path) { return writeFile(mine, "my notes\n") && QFile::link(mine, path); }},
      {"a hard link to a file of the user's",
       [mine](const QString& path) {
         return writeFile(mine, "my notes\n") &&
                ::link(QFile::encodeName(mine).constData(), QFile::encodeName(path).constData()) == 0;
       }},
  };
  for (const char* name : {"warnings/.201807192145DMXTOR.TXT.part", "warnings/.201807192145DMXTOR1.TXT.part",
                           "Incoming/.warnings.matched.part"}) {
    for (const auto& kind : kinds) {
      SCOPED_TRACE(std::string(name) + ", " + kind.what);
      EmptyStore();
      const QString temp = env.home() + "/" + name;
      ASSERT_TRUE(QDir().mkpath(QFileInfo(temp).path()));
      ASSERT_TRUE(kind.make(temp));
      alerts.parts.clear();
      frame.statuses.clear();
      {
        const PipeHolder pipe(temp, 15000);
        ASSERT_EQ(Check(), CheckEnd::Finished);
      }
      EXPECT_EQ(RowTexts(), all);
      EXPECT_EQ(RowFiles(), files);
      EXPECT_EQ(alerts.parts.size(), alertedAll);
      EXPECT_FALSE(frame.statuses.join("\n").contains("failed")) << frame.statuses.join("\n").toStdString();
      EXPECT_EQ(Stored(), storedAll);
      EXPECT_FALSE(QFileInfo(temp).isSymLink());
      EXPECT_FALSE(QFileInfo::exists(temp));
      if (QFileInfo::exists(mine)) {
        EXPECT_EQ(readFile(mine), "my notes\n");
      }
      QFile::remove(mine);
      for (const QString& aside : {temp + ".damaged"}) QDir(aside).removeRecursively();
    }
  }
}

// One file of the user's linked at every write-aside name of the store and
// of Incoming/ at once (hard links, symbolic links), or a folder at each:
// a check on a full disk, then a check with room, then another.  The user's
// file never changes nor becomes a stored file, the check with room stores
// and alerts every part once, and the next alerts nothing again.
TEST_F(StorePlacesTest, LinksAtEveryTemporaryNameAreNeverWrittenThrough) {
  EmptyStore();
  Places places(env.home());
  places.Add(kThree);
  ASSERT_EQ(Check(), CheckEnd::Finished);
  const QStringList all = RowTexts();
  const std::map<QString, QByteArray> files = RowFiles();
  QStringList alertedAll;
  for (const MatchedPart& part : alerts.parts) alertedAll << QFileInfo(part.file).fileName();
  alertedAll.sort();
  ASSERT_FALSE(alertedAll.isEmpty());
  QStringList names;  // every file the check wrote
  for (const QString& folder : {WarningsFolder(), IncomingFolder()})
    for (const QString& name : QDir(folder).entryList(QDir::Files)) names << folder + "/" + name;
  ASSERT_TRUE(names.contains(StoreLedgerPath()));
  const QString mine = env.home() + "/my-notes.txt";
  const QByteArray notes = "my notes\n";
  const QByteArray myFile = QFile::encodeName(mine);
  const struct {
    const char* what;
    std::function<bool(const QString&)> make;
  } kinds[] = {
      {"hard links",
       [&](const QString& at) { return ::link(myFile.constData(), QFile::encodeName(at).constData()) == 0; }},
      {"symbolic links", [&](const QString& at) { return QFile::link(mine, at); }},
      {"folders", [](const QString& at) { return QDir().mkpath(at + "/inner"); }},
  };
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.what);
    EmptyStore();
    ASSERT_TRUE(writeFile(mine, notes));
    for (const QString& folder : {WarningsFolder(), IncomingFolder()}) ASSERT_TRUE(QDir().mkpath(folder));
    // At every name not taken by what is there.
    auto placeAll = [&] {
      for (const QString& name : names) {
        const QString aside = platform::asidePath(name);
        if (!QFileInfo::exists(aside) && !QFileInfo(aside).isSymLink()) {
          ASSERT_TRUE(kind.make(aside)) << aside.toStdString();
        }
      }
    };
    placeAll();
    alerts.parts.clear();
    {
      FullDisk full;
      ASSERT_EQ(Check(), CheckEnd::Finished);
    }
    EXPECT_EQ(readFile(mine), notes) << "on a full disk";
    placeAll();
    ASSERT_EQ(Check(), CheckEnd::Finished);
    EXPECT_EQ(readFile(mine), notes);
    EXPECT_EQ(RowTexts(), all);
    EXPECT_EQ(RowFiles(), files);
    QStringList alerted;
    for (const MatchedPart& part : alerts.parts) alerted << QFileInfo(part.file).fileName();
    alerted.sort();
    EXPECT_EQ(alerted, alertedAll) << "every part alerted once over the two checks";

    alerts.parts.clear();
    placeAll();
    ASSERT_EQ(Check(), CheckEnd::Finished);
    EXPECT_TRUE(alerts.parts.empty()) << "alerted again: " << alerts.parts[0].displayName.toStdString();
    EXPECT_EQ(RowTexts(), all);
    EXPECT_EQ(readFile(mine), notes);
    struct stat theirs {};
    ASSERT_EQ(::stat(myFile.constData(), &theirs), 0);
    for (const QString& folder : {WarningsFolder(), IncomingFolder()}) {
      for (const QFileInfo& stored : QDir(folder).entryInfoList(QDir::Files)) {
        struct stat own {};
        ASSERT_EQ(::lstat(QFile::encodeName(stored.filePath()).constData(), &own), 0);
        EXPECT_TRUE(S_ISREG(own.st_mode) && own.st_ino != theirs.st_ino)
            << stored.fileName().toStdString() << " is the user's file or a link";
      }
    }
    QFile::remove(mine);
  }
}

// A file of warnings/ that is no product of the store (a name with blanks)
// and records that cannot be read (no right to read them, a link to
// itself): the record the check writes is one its reader reads, and a
// record that cannot be read is said once in the log and replaced; the
// starts after that do not match the store again.
TEST_F(StorePlacesTest, TheRecordsTheCheckWritesItReads) {
  const QString log = env.home() + "/galecrest.log";
  const struct {
    const char* what;
    std::function<bool()> make;
    const char* logged;  // what the log says once; none when empty
  } cases[] = {
      {"a name with blanks in the store", [] { return writeFile(WarningsFolder() + "/MY NOTES.TXT", "my notes\r\n"); },
       ""},
      {"a record it may not read", [] { return ::chmod(QFile::encodeName(StoreLedgerPath()).constData(), 0) == 0; },
       "warnings.matched"},
      {"a record that links to itself",
       [] { return QFile::remove(StoreLedgerPath()) && QFile::link(StoreLedgerPath(), StoreLedgerPath()); },
       "warnings.matched"},
      {"endings it may not read", [] { return ::chmod(QFile::encodeName(EndingsRecordPath()).constData(), 0) == 0; },
       "warnings.ended"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EmptyStore();
    server.ClearProducts();
    server.AddProduct("TORDMXIA", tor);
    server.AddProduct("SVSDMXIA", Fixture("SVSDMX_201807192105.txt"));
    Places places(env.home());
    places.Add(kThree);
    SetClock(Utc(2018, 7, 19, 21, 6));
    ASSERT_EQ(Check(), CheckEnd::Finished);
    ASSERT_TRUE(QFileInfo::exists(EndingsRecordPath()));
    const QStringList all = RowTexts();
    QFile::remove(log);
    ASSERT_TRUE(c.make());
    alerts.parts.clear();
    for (int start = 1; start <= 3; ++start) {
      SCOPED_TRACE(start);
      {
        const testing_support::NoReadOverride unreadable;
        Restart(places);
        ASSERT_EQ(Check(), CheckEnd::Finished);
        EXPECT_TRUE(platform::readWholeFile(StoreLedgerPath()).has_value());
        EXPECT_TRUE(platform::readWholeFile(EndingsRecordPath()).has_value());
      }
      EXPECT_EQ(RowTexts(), all);
      EXPECT_TRUE(alerts.parts.empty());
      EXPECT_FALSE(QFileInfo(StoreLedgerPath()).isSymLink());
      // What was set aside at the first start, and never again.
      for (const QString& record : {StoreLedgerPath(), EndingsRecordPath()}) {
        const bool aside = QFileInfo::exists(record + ".damaged") || QFileInfo(record + ".damaged").isSymLink();
        EXPECT_EQ(aside, start == 1 && *c.logged && record.endsWith(c.logged)) << record.toStdString();
        QFile::remove(record + ".damaged");
      }
    }
    const QByteArray logged = readFile(log);
    EXPECT_FALSE(logged.contains("Damaged record set aside (not a record")) << logged.toStdString();
    if (*c.logged) {
      EXPECT_EQ(logged.count(c.logged), 1) << logged.toStdString();
    } else {
      EXPECT_TRUE(logged.isEmpty()) << logged.toStdString();
    }
    EXPECT_FALSE(readFile(StoreLedgerPath()).contains("NOTES"));
    QFile::remove(WarningsFolder() + "/MY NOTES.TXT");
  }
}

// The endings of an older release's record: one without the products'
// marks ("ended events 1") and one whose marks are the products' heading and
// identifier only.  A later statement's ending takes the place off the
// warning's row at the start; one of the warning's own minute counts where
// its mark tells another product, not where it has none or the warning's own.
TEST_F(StorePlacesTest, OlderRecordsOfEndingsAreRead) {
  const struct {
    const char* what;
    QByteArray record;
    QStringList rows;
  } cases[] = {
      {"no marks, a later ending",
       "ended events 1\r\nO.KDMX.TO.W.0043 201807192105 201807192145 IAC169\r\n",
       {"Tornado Warning | Marshall."}},
      {"no marks, an ending of the warning's minute",
       "ended events 1\r\nO.KDMX.TO.W.0043 201807192054 201807192145 IAC169\r\n",
       {"Tornado Warning | Marshall, Story."}},
      {"heading marks, another product of the warning's minute",
       "ended events 2\r\nO.KDMX.TO.W.0043 201807192054 201807192145 IAC169 WWUS53.KDMX.192054.SVSDMX\r\n",
       {"Tornado Warning | Marshall."}},
      {"heading marks, the warning's own",
       "ended events 2\r\nO.KDMX.TO.W.0043 201807192054 201807192145 IAC169 WFUS53.KDMX.192054.TORDMX\r\n",
       {"Tornado Warning | Marshall, Story."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EmptyStore();
    server.ClearProducts();
    server.AddProduct("TORDMXIA", tor);
    Places places(env.home());
    places.Add({"Story,IA", "Marshall,IA"});
    SetClock(Utc(2018, 7, 19, 21, 6));
    ASSERT_EQ(Check(), CheckEnd::Finished);
    ASSERT_EQ(Shown(), QStringList({"Tornado Warning | Marshall, Story."}));
    ASSERT_TRUE(writeFile(EndingsRecordPath(), c.record));
    Restart(places);
    EXPECT_EQ(Shown(), c.rows);
    ASSERT_EQ(Check(), CheckEnd::Finished);
    EXPECT_EQ(Shown(), c.rows);
    EXPECT_FALSE(QFileInfo::exists(EndingsRecordPath() + ".damaged"));
  }
}

// Someone else's change to warnings/ made while the program's own write
// there is under way (a listed part's file removed as the program stores a
// file): the next check notices it, as it notices any change of someone
// else's, though the folder's times are those the program's own write
// left; the part whose file is gone, still in force, is written again and
// its row stays listed once, and the next check keeps it so.
TEST_F(StorePlacesTest, SomeoneElsesChangeDuringTheProgramsOwnWriteIsNoticed) {
  ASSERT_EQ(Check(), CheckEnd::Finished);
  ASSERT_EQ(ActiveWarningList.size(), 4u) << Types().join("\n").toStdString();
  ASSERT_TRUE(testing_support::WaitUntil(StoreFolderSettled));
  ASSERT_EQ(Check(), CheckEnd::Finished);
  ASSERT_EQ(ActiveWarningList.size(), 4u);
  const QString gone = ActiveWarningList[1].Filename;
  const QByteArray bytes = readFile(gone);
  ASSERT_FALSE(bytes.isEmpty());
  {
    StoreChange underWay;  // the program's own write, under way
    platform::DeferredSync durable;
    ASSERT_TRUE(WriteStoreFile(WarningsFolder() + "/209912312359DMXTOR1.TXT", readFile(ActiveWarningList[0].Filename),
                               durable));
    ASSERT_TRUE(QFile::remove(gone));  // someone else's
  }
  for (int check = 0; check < 2; ++check) {
    SCOPED_TRACE(check);
    ASSERT_EQ(Check(), CheckEnd::Finished);
    EXPECT_EQ(ActiveWarningList.size(), 4u) << Types().join("\n").toStdString();
    EXPECT_EQ(readFile(gone), bytes) << "a part file someone else took away is not written again";
    EXPECT_EQ(std::count_if(ActiveWarningList.begin(), ActiveWarningList.end(),
                            [&](const WarningRow& row) { return row.Filename == gone; }),
              1);
  }
}

}  // namespace
