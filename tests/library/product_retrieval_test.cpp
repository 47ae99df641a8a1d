// Fetching a text product by its identifier, from a real product server on
// 127.0.0.1 and from an EMWIN store folder of real products: what is
// requested, what reaches the work file and the viewer, the current
// indicator, and every failure with its message.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "library/download_text.h"
#include "library/product_retrieval.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/program_folder.h"
#include "platform/registry.h"
#include "shell/main_frame.h"
#include "shell/program_settings.h"
#include "shell/program_state.h"
#include "shell/reg_settings.h"
#include "support/in_place.h"
#include "support/product_server.h"
#include "support/test_env.h"
#include "support/wait.h"

using testing_support::Await;
using testing_support::ProductServer;
using testing_support::readFile;
using testing_support::WaitUntil;
using testing_support::writeFile;

namespace {

QByteArray Fixture(const char* name) { return readFile(QStringLiteral(GALECREST_TEST_FIXTURES "/") + name); }
QByteArray LibraryFixture(const char* name) { return readFile(QStringLiteral(GALECREST_LIBRARY_FIXTURES "/") + name); }

QDateTime Utc(int y, int mo, int d, int h, int mi) { return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC); }

class StatusFrame : public SilentFrame {
 public:
  void SetStatus(const QString& text) override { statuses << text; }
  QStringList statuses;
};

// The viewer as a list of what it was told, in order.
class RecordingViewer : public ProductViewer {
 public:
  void SetVersionButtonsEnabled(bool on) override { calls << QStringLiteral("versions ") + (on ? "on" : "off"); }
  void SetBookmarkControlsEnabled(bool on) override { calls << QStringLiteral("bookmark ") + (on ? "on" : "off"); }
  void SetRefreshEnabled(bool on) override { calls << QStringLiteral("refresh ") + (on ? "on" : "off"); }
  void ShowExpiry(Stamp expiry) override {
    const bool isCurrent = ProductIsCurrent(expiry);
    calls << QStringLiteral("current ") + (isCurrent ? "yes" : "no");
    current = isCurrent;
  }
  void ShowNothingFor(const QString& id) override { calls << QStringLiteral("nothing for ") + id; }
  bool Accumulate() const override { return accumulate; }
  void ShowText(const QString& shown, bool inFront) override {
    calls << QStringLiteral("text");
    text = inFront ? shown + text : shown;
  }
  void ShowRequest(const QString& id) override {
    calls << QStringLiteral("request ") + id;
    request = id;
  }
  void SelectRequest() override { calls << QStringLiteral("select"); }
  void SetVersionLabel(const QString& label) override { calls << QStringLiteral("label ") + label; }

  QStringList calls;
  bool accumulate = false;
  std::optional<bool> current;
  QString text, request;
};

const QString kOnServer = "There is no version of this product available on the server.";
const QString kOnDisk = "There is no version of this product available on your hard drive.";
const QString kCorrupted = "Current version of this file is corrupted, likely due to EMWIN transmission problems.";

class RetrievalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.IsListening());
    qputenv("GALECREST_PRIMARY_SERVER", server.Url().toUtf8());
    platform::setClock(&clock);
    // Retrieval runs as a task: its boxes do not wait.
    platform::setModelessMessageHandler([this](const QString& text, const QString& title, platform::MsgIcon) {
      messages << text;
      titles << title;
    });
    gSettings = &settings;
    OptionsForTests().dataSource = DataSource::Internet;
    gServerURLs = {server.PrimaryUrl(), QString(), QString()};
    settings.SaveSetting("Settings", "EMWINTextDir", store());  // without its separator: the load adds it
    ASSERT_TRUE(LoadEmwinStore(settings));
    gVersionIndex = 0;
    gLastRequest.clear();
    SetFrame(&frame);
    SetProductViewer(&viewer);
    ASSERT_TRUE(QDir().mkpath(store()));
  }
  void TearDown() override {
    SetProductViewer(nullptr);
    SetFrame(nullptr);
    gSettings = nullptr;
    platform::setModelessMessageHandler({});
    platform::setClock(nullptr);
    qunsetenv("GALECREST_PRIMARY_SERVER");
  }
  QString store() const { return env.root() + "/emwin text"; }
  void Store(const QString& name, const QByteArray& bytes) { ASSERT_TRUE(writeFile(store() + "/" + name, bytes)); }
  bool Get(const QString& id, bool show = true, bool retrieve = true) {
    return Await(GetProduct(id, QString(), show, retrieve), 60000);
  }
  QByteArray Work() const { return readFile(LibraryWorkFile()); }

  testing_support::ScopedProgramEnv env;
  platform::Registry registry{env.registryPath()};
  CRegSettings settings{"Galecrest", &registry};
  platform::ManualClock clock{Utc(2018, 7, 19, 21, 30), QTimeZone(QByteArray("America/Chicago"))};
  ProductServer server;
  StatusFrame frame;
  RecordingViewer viewer;
  QStringList messages, titles;
};

TEST_F(RetrievalTest, AServerProductIsShownWithItsCurrentIndicator) {
  const QByteArray tor = Fixture("TORDMX_201807192054.txt");
  server.AddDocument("TORDMXIA", tor);
  // The same warning valid until 21:55: its ten minutes of grace run into
  // the next hour, to 22:05.
  ASSERT_TRUE(tor.contains("IAC127-169-192145-"));
  server.AddDocument("TORDMXIB", QByteArray(tor).replace("IAC127-169-192145-", "IAC127-169-192155-"));
  // Valid until 21:45, with ten minutes of grace: current up to 21:54
  // (expiry + 9), not from 21:55 (expiry + 10) on.
  const struct {
    const char* id;
    QDateTime now;
    bool current;
  } cases[] = {
      {"tordmxib", Utc(2018, 7, 19, 22, 4), true},   {"tordmxib", Utc(2018, 7, 19, 22, 5), false},
      {"tordmxia", Utc(2018, 7, 19, 21, 0), true},   {"tordmxia", Utc(2018, 7, 19, 21, 45), true},
      {"tordmxia", Utc(2018, 7, 19, 21, 54), true},  {"tordmxia", Utc(2018, 7, 19, 21, 55), false},
      {"tordmxia", Utc(2018, 7, 19, 21, 57), false}, {"tordmxia", Utc(2018, 7, 20, 3, 0), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id + c.now.toString(Qt::ISODate).toStdString());
    clock.set(c.now);
    viewer.calls.clear();
    server.ClearRequests();
    EXPECT_TRUE(Get(c.id));
    EXPECT_EQ(server.Requests(), QStringList({"/weather/" + QString(c.id).toUpper() + ".TXT"}));
    EXPECT_EQ(viewer.current, c.current);
  }
  EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
  EXPECT_TRUE(viewer.text.contains("Tornado Warning")) << viewer.text.toStdString();
  EXPECT_TRUE(viewer.text.contains("\r\n$$")) << "normalised";
  EXPECT_EQ(viewer.text.toLatin1(), Work()) << "the viewer shows the work file";
  EXPECT_EQ(viewer.request, "tordmxia") << "the box shows the identifier as asked for";
  EXPECT_EQ(viewer.calls, QStringList({"versions off", "current no", "text", "request tordmxia", "bookmark on",
                                       "refresh on", "versions on"}));
  EXPECT_EQ(gLastRequest, "tordmxia");
  EXPECT_EQ(frame.statuses.last(), "Done");
}

// An outlook whose valid period ends early in the next month is current
// through the month's last week: the real day 3 outlook of 29 March 2018
// ("Valid 311200Z - 011200Z") with its heading set to the 24th, ending eight
// days after it as a day 4-8 outlook does; then its ten minutes of grace.
TEST_F(RetrievalTest, AnOutlookIntoTheNextMonthIsCurrentToItsEnd) {
  QByteArray outlook = Fixture("SWODY3_201803290708.txt");
  ASSERT_TRUE(outlook.contains("ACUS03 KWNS 290708"));
  server.AddDocument("SWODY3", outlook.replace("ACUS03 KWNS 290708", "ACUS03 KWNS 240708"));
  const struct {
    QDateTime now;
    bool current;
  } cases[] = {
      {Utc(2018, 3, 24, 7, 30), true},
      {Utc(2018, 3, 29, 18, 0), true},
      {Utc(2018, 4, 1, 12, 9), true},
      {Utc(2018, 4, 1, 12, 10), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.now.toString(Qt::ISODate).toStdString());
    clock.set(c.now);
    EXPECT_TRUE(Get("SWODY3"));
    EXPECT_EQ(viewer.current, c.current);
  }
  EXPECT_TRUE(viewer.text.contains("Day 3 Convective Outlook")) << viewer.text.toStdString();
  EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
}

TEST_F(RetrievalTest, TodaysMixedCaseProductArrivesAsSent) {
  const QByteArray rwr = LibraryFixture("RWRMTMT.TXT");
  server.AddDocument("RWRMTMT", rwr);
  clock.set(Utc(2026, 3, 11, 20, 30));
  EXPECT_TRUE(Get("RWRMTMT"));
  EXPECT_TRUE(viewer.text.contains("Montana Regional Weather Roundup")) << viewer.text.toStdString();
  EXPECT_TRUE(viewer.text.contains("Kalispell      PTSUNNY   38  25  59 SW9"));
  // MTZ001>007-043-112100-: valid until 21:00 on the 11th.
  EXPECT_EQ(viewer.current, true);
  clock.set(Utc(2026, 3, 11, 21, 10));
  EXPECT_TRUE(Get("RWRMTMT"));
  EXPECT_EQ(viewer.current, false);
}

TEST_F(RetrievalTest, AnErrorPageIsRetriedAsAZipArchive) {
  const QByteArray svs = Fixture("SVSDMX_201807192105.txt");
  const QString path = "/weather/SVSDMXIA.TXT";
  const ProductServer::Scripted page{200, "text/html", "<html><body>Service Unavailable</body></html>"};

  // The second try of the same address is an archive holding the product.
  server.Script(path, {page, {200, "application/zip", ProductServer::ZipOf("SVSDMXIA.TXT", svs)}});
  EXPECT_TRUE(Get("SVSDMXIA"));
  EXPECT_EQ(server.Requests(), QStringList({path, path}));
  EXPECT_TRUE(Work().contains("Severe Weather Statement")) << Work().toStdString();
  EXPECT_TRUE(messages.isEmpty());
  EXPECT_TRUE(viewer.calls.endsWith("versions on"));

  // An archive without the product's member: nothing of it is written, not
  // even a member that is named like one of the program's own work files.
  const QString tempWarn = env.home() + "/temp/tempwarn.txt";
  ASSERT_TRUE(writeFile(tempWarn, "the warning being checked"));
  server.ClearRequests();
  server.Script(path, {page, {200, "application/zip", ProductServer::ZipOf("tempwarn.txt", "overwritten")}});
  gVersionIndex = -2;
  viewer.calls.clear();
  EXPECT_FALSE(Get("SVSDMXIA"));
  EXPECT_EQ(server.Requests(), QStringList({path, path}));
  EXPECT_EQ(readFile(tempWarn), "the warning being checked");
  EXPECT_EQ(messages, QStringList({kOnServer}));
  EXPECT_EQ(titles, QStringList({"Galecrest Error"}));
  EXPECT_EQ(gVersionIndex, 0);
  EXPECT_EQ(viewer.calls, QStringList({"versions off", "label ", "nothing for SVSDMXIA", "select", "refresh on"}));
  EXPECT_EQ(frame.statuses.last(), "Done");
  // The error page was written over the work file as an empty product.
  EXPECT_FALSE(Work().contains("Severe Weather Statement"));
  EXPECT_TRUE(Work().contains("$$"));

  // A page alone (the second try finds no such document either).
  messages.clear();
  server.ClearRequests();
  server.Script(path, {page});
  EXPECT_FALSE(Get("NOSUCHID"));
  EXPECT_EQ(server.Requests(), QStringList({"/weather/NOSUCHID.TXT", "/weather/NOSUCHID.TXT"}));
  EXPECT_EQ(messages, QStringList({kOnServer}));
}

TEST_F(RetrievalTest, OnlyIdentifiersBecomeAddresses) {
  for (const char* id : {"../../etc", "TOR DMX", "", "TOR%2FX", "123456789", "TOR?a=b", "1_2_TORDMX", "AB\n",
                         "12345_TORDMXIA\n", "TORDMXIA\r\n", "\nTORDMXIA"}) {
    SCOPED_TRACE(id);
    messages.clear();
    EXPECT_FALSE(Get(id));
    EXPECT_EQ(messages, QStringList({kOnServer}));
  }
  EXPECT_TRUE(server.Requests().isEmpty()) << server.Requests().join("\n").toStdString();
  // A version prefix is a part of the identifier.
  server.AddDocument("2_TORDMXIA", Fixture("TORDMX_201807192054.txt"));
  EXPECT_TRUE(Get("2_tordmxia"));
  EXPECT_EQ(server.Requests(), QStringList({"/weather/2_TORDMXIA.TXT"}));
  EXPECT_EQ(viewer.request, "tordmxia") << "the box shows the plain identifier";
}

// The whole text is the identifier: a line feed after it (where "$" alone
// would still match) or anywhere else makes it none.
TEST(ProductIdentifiers, TheWholeTextIsMatched) {
  struct Case {
    const char* typed;
    const char* checked;  // nullptr: refused
  } const cases[] = {
      {"TORDMXIA", "TORDMXIA"},
      {"tordmxia", "TORDMXIA"},
      {"AB", "AB"},
      {"12345_TORDMXIA", "12345_TORDMXIA"},
      {"AB\n", nullptr},
      {"12345_TORDMXIA\n", nullptr},
      {"TORDMXIA\r\n", nullptr},
      {"TORDMXIA\n\n", nullptr},
      {"\nTORDMXIA", nullptr},
      {"TOR\nDMX", nullptr},
      {"123456_TORDMXIA", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QByteArray(c.typed).toPercentEncoding().toStdString());
    const std::optional<QString> checked = CheckedProductId(QString::fromLatin1(c.typed));
    EXPECT_EQ(checked.has_value(), c.checked != nullptr);
    if (checked && c.checked) {
      EXPECT_EQ(*checked, c.checked);
    }
  }
}

TEST_F(RetrievalTest, ASecondRequestWhileOneRunsIsRefused) {
  server.AddDocument("TORDMXIA", Fixture("TORDMX_201807192054.txt"));
  server.SetFault("/weather/TORDMXIA.TXT", ProductServer::Hold{});
  bool first = false, firstDone = false;
  auto run = [](bool& result, bool& done) -> QCoro::Task<> {
    result = co_await GetProduct(QStringLiteral("TORDMXIA"), QString(), true, true);
    done = true;
  };
  QCoro::Task<> running = run(first, firstDone);
  ASSERT_TRUE(WaitUntil([&] { return server.Held() == 1; }));

  viewer.calls.clear();
  EXPECT_FALSE(Get("SVSDMXIA", false));
  EXPECT_EQ(frame.statuses.last(), "Already busy downloading bookmarks. please wait");
  EXPECT_EQ(viewer.calls, QStringList({"versions off"})) << "the buttons stay off";
  EXPECT_TRUE(messages.isEmpty());

  server.Release("/weather/TORDMXIA.TXT");
  ASSERT_TRUE(WaitUntil([&] { return firstDone; }));
  EXPECT_TRUE(first);
  EXPECT_EQ(server.RequestCount("/weather/SVSDMXIA.TXT"), 0);
}

TEST_F(RetrievalTest, SilentAndDisplayOnlyCalls) {
  server.AddDocument("TORDMXIA", Fixture("TORDMX_201807192054.txt"));
  // Silent: the product reaches the work file, the viewer only loses its version buttons.
  EXPECT_TRUE(Get("TORDMXIA", false));
  EXPECT_TRUE(Work().contains("Tornado Warning"));
  EXPECT_EQ(viewer.calls, QStringList({"versions off"}));
  // Silent failure: no message; Refresh is enabled all the same.
  viewer.calls.clear();
  EXPECT_FALSE(Get("NOSUCHID", false));
  EXPECT_TRUE(messages.isEmpty());
  EXPECT_EQ(viewer.calls, QStringList({"versions off", "refresh on"}));

  // Without retrieval: the work file as it is, no request, and False.
  ASSERT_TRUE(writeFile(LibraryWorkFile(), "WHAT THE BOOKMARK MENU PUT THERE\r\n"));
  server.ClearRequests();
  viewer.calls.clear();
  EXPECT_FALSE(Await(GetProduct("TORDMXIA", " - Tornado warning", true, false)));
  EXPECT_TRUE(server.Requests().isEmpty());
  EXPECT_EQ(viewer.text, "WHAT THE BOOKMARK MENU PUT THERE\r\n");
  EXPECT_EQ(viewer.current, false) << "no expiry: never current";
  EXPECT_EQ(gLastRequest, "TORDMXIA - Tornado warning");
  EXPECT_TRUE(viewer.calls.endsWith("versions on"));

  // Accumulating: each product in front of what the viewer held.
  viewer.accumulate = true;
  EXPECT_TRUE(Get("TORDMXIA"));
  EXPECT_TRUE(viewer.text.startsWith(QString::fromLatin1(Work())));
  EXPECT_TRUE(viewer.text.endsWith("WHAT THE BOOKMARK MENU PUT THERE\r\n"));
}

// Links at the work file temp/tempEMWIN.txt (to a file of the user's,
// symbolic or hard, or a symbolic link to nothing), from the server and
// from the EMWIN store: the product is shown, and the user's file stays as
// it was.
TEST_F(RetrievalTest, ALinkAtTheWorkFileIsNeverWrittenThrough) {
  using testing_support::LinkInPlace;
  const QByteArray tor = Fixture("TORDMX_201807192054.txt");
  server.AddDocument("TORDMXIA", tor);
  Store("TORDMXIA.TXT", tor);
  for (int source : {0, 1}) {
    OptionsForTests().dataSource = DataSource(source);
    for (const LinkInPlace::Kind kind : LinkInPlace::kAll) {
      SCOPED_TRACE(std::to_string(source) + ", " + LinkInPlace::Name(kind));
      LinkInPlace there(LibraryWorkFile(), kind);
      ASSERT_TRUE(there.made());
      messages.clear();
      viewer.text.clear();
      EXPECT_TRUE(Get("TORDMXIA"));
      EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
      EXPECT_TRUE(there.UsersFileUnchanged());
      EXPECT_TRUE(there.ReplacedByOwnFile());
      EXPECT_EQ(viewer.text.toLatin1(), Work());
      EXPECT_TRUE(viewer.text.contains("IAC127-169-192145-")) << viewer.text.toStdString();
    }
  }
}

// A work file that cannot be written (a folder holds its name), from the
// server and from the EMWIN store: the product retrieved is shown all the
// same, with its current indicator, and that it was not kept is said with
// the file and why and logged, never as a product missing.  A silent
// retrieval (the bookmark check keeps its copy from the work file) keeps
// nothing.
TEST_F(RetrievalTest, AWorkFileThatCannotBeWrittenIsSaidSo) {
  const QByteArray tor = Fixture("TORDMX_201807192054.txt");
  server.AddDocument("TORDMXIA", tor);
  Store("TORDMXIA.TXT", tor);
  ASSERT_TRUE(QDir().mkpath(LibraryWorkFile() + "/inner"));
  const QString said = "The product was retrieved but not kept: cannot write " + LibraryWorkFile() + ": not a file";
  for (int source : {0, 1}) {
    SCOPED_TRACE(source);
    OptionsForTests().dataSource = DataSource(source);
    messages.clear();
    frame.statuses.clear();
    viewer.calls.clear();
    viewer.text.clear();
    viewer.current.reset();
    EXPECT_TRUE(Get("TORDMXIA"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
    EXPECT_TRUE(viewer.text.contains("IAC127-169-192145-")) << viewer.text.toStdString();
    EXPECT_EQ(viewer.current, true) << "valid until 21:45, now 21:30";
    EXPECT_EQ(viewer.request, "TORDMXIA");
    EXPECT_FALSE(viewer.calls.contains("nothing for TORDMXIA"));
    EXPECT_TRUE(viewer.calls.endsWith("versions on"));
    ASSERT_FALSE(frame.statuses.isEmpty());
    EXPECT_EQ(frame.statuses.last(), said);

    EXPECT_FALSE(Get("TORDMXIA", false)) << "a silent retrieval keeps nothing without its work file";
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
  }
  EXPECT_TRUE(QFileInfo(LibraryWorkFile() + "/inner").isDir());
  EXPECT_EQ(readFile(platform::programPath("galecrest.log")).count(("cannot write " + LibraryWorkFile()).toUtf8()), 4);
}

TEST_F(RetrievalTest, TheEmwinStore) {
  const QByteArray newest = Fixture("WSWOUN_201501020959.txt");
  const QByteArray older = Fixture("WSWOUN_201501010941_AAA.txt");
  Store("WSWOUNOK.TXT", newest);
  Store("1_WSWOUNOK.TXT", older);
  Store("flslbfne.txt", Fixture("FLSLBF_201412311602.txt"));  // a name in lower case
  Store("EMPTYBAD.TXT", "");
  server.AddDocument("SFTLWXDC", Fixture("SFTLWXDC.TXT"));

  for (int source : {1, 2}) {
    SCOPED_TRACE(source);
    OptionsForTests().dataSource = DataSource(source);
    settings.SaveSetting("Settings", "EMWINTextDir", store());  // without its separator
    ASSERT_TRUE(LoadEmwinStore(settings));
    messages.clear();
    server.ClearRequests();
    settings.SaveSetting("Settings", "EMWINInternet", "True");

    EXPECT_TRUE(Get("WSWOUNOK"));
    EXPECT_EQ(Options().emwinTextDir, store() + "/");
    EXPECT_TRUE(viewer.text.contains("URGENT - WINTER WEATHER MESSAGE")) << viewer.text.toStdString();
    EXPECT_EQ(viewer.text.toLatin1(), Work());
    const QString newestText = viewer.text;
    EXPECT_TRUE(Get("1_WSWOUNOK"));
    EXPECT_NE(viewer.text, newestText);
    EXPECT_EQ(viewer.request, "WSWOUNOK");
    EXPECT_TRUE(Get("FLSLBFNE"));
    EXPECT_TRUE(viewer.text.contains("FLOOD")) << viewer.text.toStdString();
    EXPECT_TRUE(messages.isEmpty());

    EXPECT_FALSE(Get("EMPTYBAD"));
    EXPECT_EQ(messages, QStringList({kCorrupted}));

    // Missing from the store: the primary server's folder, whatever the source.
    EXPECT_TRUE(Get("SFTLWXDC"));
    EXPECT_TRUE(viewer.text.contains("SFTLWX")) << viewer.text.toStdString();
    EXPECT_EQ(server.Requests(), QStringList({"/weather/SFTLWXDC.TXT"}));

    // Missing everywhere: data source 1 tries the archive, 2 does not.
    server.ClearRequests();
    messages.clear();
    EXPECT_FALSE(Get("NOSUCHID"));
    EXPECT_EQ(messages, QStringList({kOnServer}));
    EXPECT_EQ(server.RequestCount("/weather/NOSUCHID.TXT"), source == 1 ? 2 : 1);

    // Internet not allowed.
    settings.SaveSetting("Settings", "EMWINInternet", "False");
    server.ClearRequests();
    messages.clear();
    gVersionIndex = -1;
    EXPECT_FALSE(Get("SFTLWXDC"));
    EXPECT_EQ(messages, QStringList({kOnDisk}));
    EXPECT_EQ(gVersionIndex, 0);
    EXPECT_TRUE(server.Requests().isEmpty());
  }
}

}  // namespace
