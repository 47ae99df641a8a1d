// Rapidcast's summary over a standing clock: the exact bytes of summary.txt
// in both forms and in a western zone and UTC, the full form over real NWS
// products, the copy into a local folder (refused onto the program folder
// by any spelling), the upload's turn and the failure steps.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTimeZone>
#include <QTimer>
#include <functional>
#include <optional>

#include <QCoroTimer>

#include "config/alarm_table.h"
#include "map/rapidcast_summary.h"
#include "platform/clock.h"
#include "platform/file_roads.h"
#include "platform/message_box.h"
#include "platform/program_folder.h"
#include "shell/neighbours.h"
#include "shell/program_settings.h"
#include "shell/program_state.h"
#include "shell/tasks.h"
#include "support/in_place.h"
#include "support/product_server.h"
#include "support/test_env.h"
#include "support/wait.h"
#include "warnings/active_warnings_model.h"
#include "warnings/warning_check.h"

using testing_support::readFile;
using testing_support::writeFile;

namespace {

// The three option texts the view hands to GenSum; every expected byte string below is built by
// pasting these literals, so the cases follow any change to them.
#define LEAD "From the Galecrest Weather Center..."
#define NOWARN "There are currently no watches, warnings, or advisories in effect..."
#define END "Stay tuned to this web site for the latest weather information..."

// 9:05 PM CDT on May 13, 2024 (02:05 UTC on the 14th).
const QDateTime kMay14 = QDateTime(QDate(2024, 5, 14), QTime(2, 5), QTimeZone::utc());
// The heading of the condensed form in Chicago at that time, with the
// blank before the lead-in, and the full form's.
#define CHICAGO_CONDENSED "  May 13, 2024   9:05 PM CDT     " LEAD
// The heading with rows differs from the one with none: with rows the condensed form has five
// blanks before the lead-in (three without), and the full form drops the two leading blanks and
// ends with a blank line. "none taken, full" still gets this heading, so the choice turns on
// whether the list is empty, not on whether any sentence is written.
#define CHICAGO_FULL "May 13, 2024   9:05 PM CDT    " LEAD "\r\n\r\n"

// Joins a name to the fixture folder given at build time; an empty name yields the folder itself,
// which FailureSteps uses as a product path that is a folder.
QString Fixture(const char* name) { return QStringLiteral(GALECREST_RAPIDCAST_FIXTURES "/") + name; }

// Fills only the fields the summary reads.
WarningRow Row(const char* type, const char* expire, const char* state, const char* area, QString file = {}) {
  WarningRow row;
  row.WarningType = type;
  row.EnglishExpire = expire;
  row.State = state;
  row.Area = area;
  // Without a file, the row points where nothing exists. The full form fails with "53 : File not
  // found" if it reads such a file, so a case that expects no log also shows the row's product was
  // never opened.
  row.Filename = file.isEmpty() ? QStringLiteral("/nonexistent/warnings/never-read.TXT") : file;
  return row;
}

// The window, recording what GenSum does to it.
class RecordingView : public RapidcastView {
 public:
  // Returns the public field, so each test sets the form, the texts and the local folder on the
  // view before Run.
  RapidcastOptions Options() const override { return options; }
  // Keeps the last text of each panel as well as the event, so tests can check that a failed run
  // leaves panel 2 as it was.
  void SetStatusText(int panel, const QString& text) override {
    events << QStringLiteral("panel%1: ").arg(panel) + text;
    (panel == 1 ? panel1 : panel2) = text;
  }
  void EnableGenerate(bool on) override {
    events << (on ? QStringLiteral("enable") : QStringLiteral("disable"));
    enabled = on;
  }
  void SetScrollText(const QString& text) override {
    events << QStringLiteral("scroll text");
    scrollText = text;
  }
  void StopScroll() override { events << QStringLiteral("stop"); }
  void StartScroll() override { events << QStringLiteral("start"); }
  void ResetMousePointer() override { events << QStringLiteral("pointer"); }
  // Snapshots summary.txt at the moment of upload, which is how tests show the file is written
  // before the upload. It then optionally waits on the gate and throws the fault after reading.
  // "Done." is set only when neither stops it.
  QCoro::Task<> UploadFile() override {
    events << QStringLiteral("upload");
    uploaded = readFile(SummaryFile());
    if (gate) co_await *gate;
    if (uploadFault) throw *uploadFault;
    SetStatusText(1, QStringLiteral("Done."));
  }

  // Each test resets the view with RecordingView() and then sets only the option fields its case
  // varies.
  RapidcastOptions options{true, LEAD, NOWARN, END, false, {}};
  QStringList events;
  QString panel1, panel2, scrollText;
  bool enabled = true;
  QByteArray uploaded;
  QTimer* gate = nullptr;  // the upload waits for this running timer's timeout
  // When set, the upload throws this after reading the file, standing in for a run-time failure
  // inside the upload.
  std::optional<RapidcastFault> uploadFault;
};

class RapidcastSummaryTest : public ::testing::Test {
 protected:
  // Installs the standing clock, so the heading and "Last Updated" come from it. Message boxes are
  // collected as "title [icon]: text", the form LocalCopy compares whole.
  void SetUp() override {
    platform::setClock(&clock);
    platform::setMessageHandler([this](const QString& text, const QString& title, platform::MsgIcon icon) {
      messages << QStringLiteral("%1 [%2]: %3").arg(title).arg(int(icon)).arg(text);
    });
  }
  // The clock is a fixture member, so the global pointer must be cleared before the fixture is
  // destroyed or it would dangle into the next test.
  void TearDown() override {
    platform::setClock(nullptr);
    platform::setMessageHandler({});
  }
  // Blocks until the GenSum coroutine has finished; its outcome is read afterwards from the view,
  // the files and the collected messages.
  void Run(const WarningList& rows) { testing_support::Await(summary.GenSum(rows)); }
  // summary.txt in the program folder, the file the upload reads and the local copy duplicates.
  QByteArray Summary() const { return readFile(SummaryFile()); }
  QByteArray Log() const { return readFile(RapidcastLogFile()); }
  QString ProgramFolder() const { return platform::programFolder(); }

  // Declared first, so it is built before and destroyed after the clock, view and summary below
  // it.
  testing_support::ScopedProgramEnv env;
  // 02:05 UTC on the 14th is 9:05 PM CDT on the 13th. The Chicago cases therefore head "May 13"
  // and the UTC cases "May 14".
  platform::ManualClock clock{kMay14, QTimeZone("America/Chicago")};
  RecordingView view;
  // Holds the view by reference. Tests assign a fresh RecordingView into the same object, never a
  // new one, so the summary keeps reporting to what the test inspects.
  RapidcastSummary summary{view};
  QStringList messages;
};

// The full form's text of a stored product as the test reads the rule:
// frame bytes out, each line end one CR LF.
QByteArray AsJoined(QByteArray product) {
  // The order of the replacements matters. CR CR LF and CR LF collapse to LF first, then every LF
  // becomes CR LF. For example, "A\r\r\nB\nC\r\n" becomes "A\r\nB\r\nC\r\n". Widening LF first
  // would turn each CR LF into CR CR LF.
  product.replace("\x01", "").replace("\x03", "");
  product.replace("\r\r\n", "\n").replace("\r\n", "\n").replace("\n", "\r\n");
  return product;
}

// Characters with no single-byte form become one "?", and a character outside the basic plane is
// one "?" although it is two UTF-16 units. The three lone code points pass through as their own
// bytes, while U+0080 does not.
TEST(RapidcastEncoding, Windows1252) {
  const struct {
    QString text;
    QByteArray bytes;
  } cases[] = {
      {QStringLiteral("Plain ASCII\r\n"), "Plain ASCII\r\n"},
      {QString::fromUtf8("Caf\u00e9 \u00bd \u00ff"), "Caf\xe9 \xbd \xff"},
      {QString::fromUtf8("\u20ac \u2018quoted\u2019 \u201cdouble\u201d \u2013 \u2014 \u2026 \u2122 \u0178"),
       "\x80 \x91quoted\x92 \x93"
       "double\x94 \x96 \x97 \x85 \x99 \x9f"},
      {QString::fromUtf8("\u03a9 \u4e2d"), "? ?"},
      {QString::fromUtf8("\U0001F32A storm"), "? storm"},  // one character outside the plane: one "?"
      {QString(QChar(0x81)) + QChar(0x8D) + QChar(0x9D), "\x81\x8d\x9d"},
      {QString(QChar(0x80)), "?"},
  };
  for (const auto& c : cases) EXPECT_EQ(ToWindows1252(c.text), c.bytes) << c.text.toStdString();

  // Every byte value, read and written back.
  QByteArray all;
  for (int b = 0; b < 256; ++b) all += char(b);
  // Holds only if the bytes the code page leaves unassigned are read as the same-numbered code
  // points, which is why the case above keeps them.
  EXPECT_EQ(ToWindows1252(FromWindows1252(all)), all) << "every byte reads and writes back";
  // Bytes in the 0x80–0x9F range read as the code page's characters, not as the same-numbered
  // control points.
  EXPECT_EQ(FromWindows1252("\x80\x9f"), QString::fromUtf8("\u20ac\u0178"));
}

// A no-row run gives the same bytes in both forms. Expiration, cancellation, short term forecast
// and special weather statement rows yield no sentence, so an all-such list gives the no-warnings
// text under the with-rows heading.
TEST_F(RapidcastSummaryTest, SummaryFileBytes) {
  // lastUpdated is panel 2's text: a 12-hour time for a named zone, and four digits with "Z" in
  // UTC.
  const struct Case {
    const char* what;
    const char* zone;
    bool condensed;
    WarningList rows;
    QByteArray expected;
    const char* lastUpdated;
  } cases[] = {
      {"no rows, condensed",
       "America/Chicago",
       true,
       {},
       "  May 13, 2024   9:05 PM CDT   " LEAD NOWARN END "\r\n",
       "Last Updated: 9:05 PM"},
      {"no rows, full",
       "America/Chicago",
       false,
       {},
       "  May 13, 2024   9:05 PM CDT   " LEAD NOWARN END "\r\n",
       "Last Updated: 9:05 PM"},
      {"no rows in UTC",
       "UTC",
       true,
       {},
       "  May 14, 2024   0205 UTC   " LEAD NOWARN END "\r\n",
       "Last Updated: 0205 Z"},
      {"none taken, condensed",
       "America/Chicago",
       true,
       {Row("Tornado Warning - Expiration", "  9:00 PM CDT  ", "TX.", "Dallas."),
        Row("Special Weather Statement", "  10:00 PM CDT  ", "TX.", "Dallas, Tarrant."),
        Row("Short Term Forecast", "  10:00 PM CDT  ", "TX.", "Dallas.")},
       CHICAGO_CONDENSED NOWARN END "\r\n",
       "Last Updated: 9:05 PM"},
      {"none taken, full",
       "America/Chicago",
       false,
       {Row("Tornado Warning - Expiration", "  9:00 PM CDT  ", "TX.", "Dallas."),
        Row("Flash Flood Warning - Cancellation", "  9:00 PM CDT  ", "TX.", "Dallas."),
        Row("Short Term Forecast", "  10:00 PM CDT  ", "TX.", "Dallas.")},
       CHICAGO_FULL NOWARN END "\r\n",
       "Last Updated: 9:05 PM"},
      {"none taken, full, in UTC",
       "UTC",
       false,
       {Row("Short Term Forecast", "  0300 UTC  ", "TX.", "Dallas.")},
       "May 14, 2024   0205 UTC    " LEAD "\r\n\r\n" NOWARN END "\r\n",
       "Last Updated: 0205 Z"},
      {"a tornado update for one county keeps its suffix",
       "America/Chicago",
       true,
       {Row("Tornado Warning - Update", "  9:45 PM CDT  ", "TX.", "Dallas.")},
       CHICAGO_CONDENSED "A Tornado Warning - Update remains in effect until 9:45 PM CDT for Dallas County...\r\n" END
                         "\r\n",
       "Last Updated: 9:05 PM"},
      {"a watch extension for two parishes of Louisiana alone",
       "America/Chicago",
       true,
       {Row("Severe Thunderstorm Watch - Extension", "  1:00 AM CDT  \r\n  Tue, May 14", "LA.", "Caddo, Bossier.")},
       // The clean-up takes "- Extension" and leaves the blank before it.
       CHICAGO_CONDENSED "A Severe Thunderstorm Watch  remains in effect until 1:00 AM CDT  Tue, May 14 for the "
                         "following parishes...Caddo, Bossier...\r\n" END "\r\n",
       "Last Updated: 9:05 PM"},
      {"a winter storm warning for one area",
       "America/Chicago",
       true,
       {Row("Winter Storm Warning", "  6:00 AM CDT  \r\n  Tue, May 14", "NE.", "Lincoln.")},
       CHICAGO_CONDENSED "A Winter Storm Warning remains in effect for Lincoln...\r\n" END "\r\n",
       "Last Updated: 9:05 PM"},
      {"coastal and marine rows",
       "America/Chicago",
       true,
       {Row("Coastal Flood Warning", "  4:00 AM CDT  \r\n  Tue, May 14", "LA.", "Coastal Cameron, Coastal Vermilion."),
        Row("Special Marine Warning", "  9:30 PM CDT  ", "LA, MS.", "Lake Borgne.")},
       CHICAGO_CONDENSED "A Coastal Flood Warning remains in effect until 4:00 AM CDT  Tue, May 14 for the following "
                         "coastal or marine locations...Coastal Cameron, Coastal Vermilion...\r\n"
                         "A Special Marine Warning remains in effect until 9:30 PM CDT for the following coastal or "
                         "marine locations...Lake Borgne...\r\n" END "\r\n",
       "Last Updated: 9:05 PM"},
      {"flash flood watches and other kinds",
       "America/Chicago",
       true,
       {Row("Flash Flood Watch", "  7:00 AM CDT  \r\n  Tue, May 14", "AR, LA, TX.", "Miller, Caddo, Bowie."),
        Row("Flash Flood Watch", "  7:00 AM CDT  \r\n  Tue, May 14", "OK.", "Tulsa."),
        Row("Wind Advisory", "  11:00 PM CDT  ", "LA.", "Caddo, Bossier."),
        Row("Heat Advisory", "  11:00 PM CDT  ", "TX.", "Dallas, Tarrant."),
        Row("Dense Fog Advisory", "  11:00 PM CDT  ", "LA.", "Caddo."),
        Row("Dense Fog Advisory - Update", "  11:00 PM CDT  ", "LA.", "St. Tammany."),
        Row("Civil Emergency Message", "  11:00 PM CDT  ", "TX.", "Dallas.")},
       CHICAGO_CONDENSED
       "A Flash Flood Watch remains in effect through 7:00 AM CDT  Tue, May 14 for the following areas and "
       "parishes...Miller, Caddo, Bowie...\r\n"
       "A Flash Flood Watch remains in effect for Tulsa...\r\n"
       "A Wind Advisory remains in effect through 11:00 PM CDT for the following parishes...Caddo, Bossier...\r\n"
       "A Heat Advisory remains in effect through 11:00 PM CDT for the following areas...Dallas, Tarrant...\r\n"
       "A Dense Fog Advisory remains in effect for Caddo Parish.\r\n"
       "A Dense Fog Advisory - Update remains in effect for St. Tammany Parish.\r\n"
       "A Civil Emergency Message remains in effect for Dallas...\r\n" END "\r\n",
       "Last Updated: 9:05 PM"},
      {"storm kinds by county and parish",
       "America/Chicago",
       true,
       {Row("Tornado Watch", "  2:00 AM CDT  \r\n  Tue, May 14", "AR, LA.", "Miller, Caddo."),
        Row("Severe Thunderstorm Warning", "  9:30 PM CDT  ", "LA.", "Caddo."),
        Row("Flash Flood Warning", "  11:15 PM CDT  ", "TX.", "Dallas, Tarrant.")},
       CHICAGO_CONDENSED
       "A Tornado Watch remains in effect until 2:00 AM CDT  Tue, May 14 for the following counties and "
       "parishes...Miller, Caddo...\r\n"
       "A Severe Thunderstorm Warning remains in effect until 9:30 PM CDT for Caddo Parish...\r\n"
       "A Flash Flood Warning remains in effect until 11:15 PM CDT for the following counties...Dallas, "
       "Tarrant...\r\n" END "\r\n",
       "Last Updated: 9:05 PM"},
      {"the suffix clean-up reaches the sentences before it, not after",
       "America/Chicago",
       true,
       {Row("Tornado Warning - Update", "  9:45 PM CDT  ", "TX.", "Dallas."),
        Row("Tornado Watch - Expansion", "  2:00 AM CDT  \r\n  Tue, May 14", "TX.", "Dallas, Tarrant."),
        Row("River Flood Warning - Update", "  6:00 PM CDT  \r\n  Wed, May 15", "TX.", "Tarrant.")},
       CHICAGO_CONDENSED
       "A Tornado Warning  remains in effect until 9:45 PM CDT for Dallas County...\r\n"
       "A Tornado Watch  remains in effect until 2:00 AM CDT  Tue, May 14 for the following counties...Dallas, "
       "Tarrant...\r\n"
       "A River Flood Warning - Update remains in effect for Tarrant...\r\n" END "\r\n",
       "Last Updated: 9:05 PM"},
      {"rows in UTC",
       "UTC",
       true,
       {Row("Tornado Warning", "  0245 UTC  ", "TX.", "Dallas.")},
       "  May 14, 2024   0205 UTC     " LEAD "A Tornado Warning remains in effect until 0245 UTC for Dallas "
       "County...\r\n" END "\r\n",
       "Last Updated: 0205 Z"},
  };
  // Each case rebuilds the clock and the view in place, because the platform and the summary keep
  // their addresses.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clock = platform::ManualClock(kMay14, QTimeZone(c.zone));
    view = RecordingView();
    view.options.condensed = c.condensed;
    Run(c.rows);
    EXPECT_EQ(Summary(), c.expected);
    // The scroll line is the file without its final CR LF, with each inner CR LF turned into two
    // blanks. For example, "X\r\nY\r\n" shows as "X  Y".
    QString shown = QString::fromLatin1(c.expected.chopped(2));
    EXPECT_EQ(view.scrollText, shown.replace(QStringLiteral("\r\n"), QStringLiteral("  ")));
    // Equal to the written bytes only if the upload ran after summary.txt was complete.
    EXPECT_EQ(view.uploaded, c.expected) << "the upload comes after the file is written";
    // The run first disables the button and shows the status, sets the scroll text before the
    // upload, and writes panel 2 only after the upload's "Done.". Re-enabling comes last.
    EXPECT_EQ(view.events,
              QStringList({"disable", "panel1: Creating Summary Message...", "scroll text", "upload", "panel1: Done.",
                           QStringLiteral("panel2: ") + c.lastUpdated, "stop", "start", "enable"}));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    // A successful run writes no log at all.
    EXPECT_FALSE(QFile::exists(RapidcastLogFile()));
  }
}

TEST_F(RapidcastSummaryTest, StoredProductsJoinedInTheFullForm) {
  // 12:07 AM PST on January 5, 2025.
  clock = platform::ManualClock(QDateTime(QDate(2025, 1, 5), QTime(8, 7), QTimeZone::utc()),
                                QTimeZone("America/Los_Angeles"));
  const QString tor = Fixture("TORJAN_200508291656.txt");
  const QString sps = Fixture("SPSOKX_202103150006.txt");
  const QString ffw = Fixture("FFWTWC_201708232334.txt");
  // Three rows carry real products. The cancellation and short term forecast rows keep the
  // nonexistent file, so the full form must skip them to match the expected bytes. The condensed
  // form also drops the statement, keeping only the tornado and flash flood sentences.
  const WarningList rows = {
      Row("Tornado Warning", "  11:15 AM PST  \r\n  Mon, Aug 29", "MS.", "Forrest, Lamar, Marion.", tor),
      Row("Tornado Warning - Cancellation", "  11:15 AM PST  ", "MS.", "Forrest."),
      Row("Special Weather Statement - Emergency", "  12:00 AM PST  ", "CT, NY.", "Orange, Putnam.", sps),
      Row("Flash Flood Warning", "  5:30 PM PST  \r\n  Thu, Aug 24", "AZ.", "Pinal.", ffw),
      Row("Short Term Forecast", "  1:00 AM PST  ", "AZ.", "Pinal."),
  };
  // The full form's body is each taken product, in row order, in its joined form and followed by
  // one blank line.
  const QByteArray products = AsJoined(readFile(tor)) + "\r\n\r\n" + AsJoined(readFile(sps)) + "\r\n\r\n" +
                              AsJoined(readFile(ffw)) + "\r\n\r\n";
  // The fixture holds a multi-byte sequence, so the equality below shows the product's bytes are
  // copied as they stand rather than re-encoded.
  ASSERT_TRUE(
      products.contains("Ca\xc3\xb1"
                        "ada"))
      << "the product's own bytes pass unchanged";

  const struct {
    bool condensed;
    QByteArray expected;
  } cases[] = {
      {false, "Jan 5, 2025   12:07 AM PST    " LEAD "\r\n\r\n" + products + END "\r\n"},
      {true,
       "  Jan 5, 2025   12:07 AM PST     " LEAD
       "A Tornado Warning remains in effect until 11:15 AM PST  Mon, Aug 29 for the following "
       "counties...Forrest, Lamar, Marion...\r\n"
       "A Flash Flood Warning remains in effect until 5:30 PM PST  Thu, Aug 24 for Pinal County...\r\n" END "\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.condensed ? "condensed" : "full");
    view = RecordingView();
    view.options.condensed = c.condensed;
    Run(rows);
    const QByteArray written = Summary();
    EXPECT_EQ(written, c.expected);
    // Read as Latin-1, each byte is one character, so the pattern checks bytes. It allows no frame
    // byte, no CR CR, and no LF without a CR before it.
    EXPECT_FALSE(
        QString::fromLatin1(written).contains(QRegularExpression(QStringLiteral("[\\x01\\x03]|\r\r|[^\r]\n"))));
    EXPECT_EQ(view.panel2, QStringLiteral("Last Updated: 12:07 AM"));
    EXPECT_FALSE(view.scrollText.contains(QLatin1Char('\n')));
    // Each inner CR LF becomes two blanks of the same length and the last one is dropped, hence
    // two bytes fewer.
    EXPECT_EQ(view.scrollText.size(), c.expected.size() - 2) << "each line end two blanks";
  }
}

TEST_F(RapidcastSummaryTest, LocalCopy) {
  const QString web = env.root() + QStringLiteral("/www");
  ASSERT_TRUE(QDir().mkpath(web));
  // A symbolic link to the program folder, for the case that reaches it through another path.
  ASSERT_TRUE(QFile::link(ProgramFolder(), env.root() + QStringLiteral("/linked")));
  // Both texts follow the handler's "title [icon]: text" form.
  const QString refused = QStringLiteral(
      "Galecrest [4]: You need to choose a different store directory than your "
      "Galecrest directory for the Rapidcast Java Crawler");
  const QString missing = QStringLiteral(
      "Galecrest Error [2]: Rapidcast is trying to save to a directory that "
      "doesn't exist. Please create it or choose another location.");
  const struct {
    const char* what;
    QString folder;
    QString message;  // none when empty
    QString panel1;
  } cases[] = {
      {"a missing folder", env.root() + QStringLiteral("/nowhere/"), missing, "Error: Cannot Create Summary Message."},
      {"an empty folder text", QString(), missing, "Error: Cannot Create Summary Message."},
      {"the program folder", ProgramFolder() + QStringLiteral("/"), refused, "Error: Cannot Create Summary Message."},
      {"the program folder through a link", env.root() + QStringLiteral("/linked/"), refused,
       "Error: Cannot Create Summary Message."},
      {"the program folder spelled otherwise", ProgramFolder() + QStringLiteral("/../home/./"), refused,
       "Error: Cannot Create Summary Message."},
      {"a folder of its own", web + QStringLiteral("/"), {}, "Done!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    messages.clear();
    QFile::remove(web + QStringLiteral("/summary.txt"));
    view = RecordingView();
    view.options.localFolder = true;
    // Each path ends in a slash, so the case shows the summary joins the file name onto it.
    view.options.localDir = c.folder;
    Run({});
    // Exactly one message in each failing case, none on success.
    EXPECT_EQ(messages, c.message.isEmpty() ? QStringList() : QStringList{c.message});
    EXPECT_EQ(view.panel1, c.panel1);
    // Even a refused or missing folder ends with the normal closing steps and a fresh "Last
    // Updated", unlike the logged failures in FailureSteps.
    EXPECT_EQ(view.events.mid(view.events.size() - 4),
              QStringList({"panel2: Last Updated: 9:05 PM", "stop", "start", "enable"}));
    // A local copy takes the place of the upload.
    EXPECT_FALSE(view.events.contains(QStringLiteral("upload")));
    EXPECT_EQ(QFile::exists(web + QStringLiteral("/summary.txt")), c.message.isEmpty());
    // The program folder's summary.txt is written in every case, refused ones included, and a
    // refusal onto it does not truncate it.
    EXPECT_EQ(Summary(), "  May 13, 2024   9:05 PM CDT   " LEAD NOWARN END "\r\n")
        << "the program folder's file stays whole";
  }
  // The copy matches the program folder's file byte for byte.
  EXPECT_EQ(readFile(web + QStringLiteral("/summary.txt")), Summary());
  // Refusals and missing folders are reported by message, never logged.
  EXPECT_FALSE(QFile::exists(RapidcastLogFile()));
  EXPECT_EQ(QDir(web).entryList(QDir::Files), QStringList{"summary.txt"}) << "no temporary file left";
}

TEST_F(RapidcastSummaryTest, FailureSteps) {
  const QString web = env.root() + QStringLiteral("/www/");
  // A folder named summary.txt stands where the copy would go, so the copy case fails with error
  // 75.
  ASSERT_TRUE(QDir().mkpath(web + QStringLiteral("summary.txt")));  // a folder where the copy goes
  const struct {
    const char* what;
    bool condensed, localFolder;
    WarningList rows;
    std::optional<RapidcastFault> uploadFault;
    // One log entry: number, " : ", text, CR LF.
    QByteArray logLine;
    bool written;  // summary.txt was written before the failure
  } cases[] = {
      {"a missing product file",
       false,
       false,
       {Row("Tornado Warning", "  9:45 PM CDT  ", "MS.", "Forrest.", Fixture("TORJAN_200508291656.txt")),
        Row("Flash Flood Warning", "  9:45 PM CDT  ", "MS.", "Forrest.", Fixture("gone.txt"))},
       std::nullopt,
       "53 : File not found\r\n",
       false},
      {"a product path that is a folder",
       false,
       false,
       {Row("Flash Flood Warning", "  9:45 PM CDT  ", "MS.", "Forrest.", Fixture(""))},
       std::nullopt,
       "75 : Path/File access error\r\n",
       false},
      {"a copy that cannot be made", true, true, {}, std::nullopt, "75 : Path/File access error\r\n", true},
      {"a run-time failure in the upload",
       true,
       false,
       {},
       RapidcastFault{13, QStringLiteral("Type mismatch")},
       "13 : Type mismatch\r\n",
       true},
  };
  // Accumulates every expected line, so each comparison also shows earlier entries survive and new
  // ones are appended.
  QByteArray log;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(writeFile(SummaryFile(), "the summary before\r\n"));
    view = RecordingView();
    // Preset, so the test can show a failure leaves the last success time shown.
    view.panel2 = QStringLiteral("Last Updated: 8:00 PM");
    view.options.condensed = c.condensed;
    view.options.localFolder = c.localFolder;
    view.options.localDir = web;
    view.uploadFault = c.uploadFault;
    Run(c.rows);
    log += c.logLine;
    EXPECT_EQ(Log(), log) << "one line appended per failure";
    EXPECT_EQ(view.panel1, QStringLiteral("Error: Cannot Upload Summary Message."));
    EXPECT_EQ(view.panel2, QStringLiteral("Last Updated: 8:00 PM"));
    EXPECT_TRUE(view.enabled);
    // A failure ends by resetting the pointer, re-enabling the button and then showing the error,
    // and it never touches the scroll.
    EXPECT_EQ(view.events.mid(view.events.size() - 3),
              QStringList({"pointer", "enable", "panel1: Error: Cannot Upload Summary Message."}));
    EXPECT_FALSE(view.events.contains(QStringLiteral("stop")));
    EXPECT_FALSE(view.events.contains(QStringLiteral("start")));
    EXPECT_EQ(view.events.contains(QStringLiteral("scroll text")), c.written);
    // When the full form fails on a product, summary.txt keeps its earlier bytes. Failures in the
    // copy or the upload come after the file was written.
    EXPECT_EQ(Summary() != "the summary before\r\n", c.written);
    EXPECT_TRUE(messages.isEmpty());
  }
  // A local folder on a full disk: the log says so.
  testing_support::SmallDisk disk(env.root() + QStringLiteral("/full"), 64 * 1024);
  if (!disk.mounted()) return;
  disk.Fill();
  view = RecordingView();
  view.options.condensed = true;
  view.options.localFolder = true;
  view.options.localDir = env.root() + QStringLiteral("/full/");
  Run({});
  // Writing the copy onto the filled disk is logged as error 61.
  log += "61 : Disk full\r\n";
  EXPECT_EQ(Log(), log);
  EXPECT_EQ(view.panel1, QStringLiteral("Error: Cannot Upload Summary Message."));
}

// A product file of the full form, or rapidcast.log, replaced by what is no
// file (a named pipe, a link to /dev/zero, a file the program may not read):
// the summary neither waits on the pipe nor reads or writes the device.  A
// product that cannot be read ends the run as a failure, logged; a log
// that cannot be written is said on standard error with its entry.
TEST_F(RapidcastSummaryTest, FilesThatAreNoFilesAreNeverWaitedOn) {
  using testing_support::InPlaceOfFile;
  // The product the full form will read, replaced below by something that is no file.
  const QString product = env.root() + "/warnings/TORJAN.TXT";
  const QByteArray tor = readFile(Fixture("TORJAN_200508291656.txt"));
  for (const InPlaceOfFile::Kind kind : InPlaceOfFile::kAll) {
    SCOPED_TRACE(InPlaceOfFile::Name(kind));
    QFile::remove(RapidcastLogFile());
    view = RecordingView();
    view.options.condensed = false;  // the full form reads the products
    {
      // The replacement lasts only for this scope, so the log is read after it is taken down.
      InPlaceOfFile there(product, kind, tor);
      ASSERT_TRUE(there.made());
      Run({Row("Tornado Warning", "  9:45 PM CDT  ", "MS.", "Forrest.", product)});
      EXPECT_FALSE(there.WaitedOn()) << "the summary waited on the pipe";
      EXPECT_TRUE(there.Intact());
    }
    // Whatever the kind, the product counts as unreadable and is logged as error 75.
    EXPECT_EQ(Log(), "75 : Path/File access error\r\n");
    EXPECT_EQ(view.panel1, QStringLiteral("Error: Cannot Upload Summary Message."));

    view = RecordingView();
    view.options.condensed = false;
    {
      // Now the log is what is no file, and the product is missing, so a 53 entry must be written
      // but cannot be.
      InPlaceOfFile there(RapidcastLogFile(), kind);
      ASSERT_TRUE(there.made());
      // The unwritable log is reported on standard error, which is captured to check the reason
      // and the entry it carried.
      testing::internal::CaptureStderr();
      Run({Row("Tornado Warning", "  9:45 PM CDT  ", "MS.", "Forrest.", env.root() + "/warnings/gone.TXT")});
      const QString said = QString::fromStdString(testing::internal::GetCapturedStderr());
      EXPECT_FALSE(there.WaitedOn()) << "the log waited on the pipe";
      EXPECT_TRUE(there.Intact());
      // The reason is "Permission denied" for the unreadable file and "not a file" for the other
      // kinds, followed by the entry that was lost.
      EXPECT_TRUE(said.contains("Galecrest: the Rapidcast log cannot be written (cannot ")) << said.toStdString();
      EXPECT_TRUE(said.contains(RapidcastLogFile() + ": " +
                                (kind == InPlaceOfFile::NoRight ? "Permission denied" : "not a file") +
                                "); entry: 53 : File not found"))
          << said.toStdString();
    }
    // An unwritable log does not change the run's outcome as shown to the user.
    EXPECT_EQ(view.panel1, QStringLiteral("Error: Cannot Upload Summary Message."));
  }
}

// Links in place of rapidcast.log (to a file of the user's, symbolic or
// hard, or a symbolic link to nothing): the failure is logged in a file of
// the folder's own, which keeps the history the linked file held, and the
// user's file stays as it was.
TEST_F(RapidcastSummaryTest, LinksInPlaceOfTheLogAreNeverWrittenThrough) {
  using testing_support::LinkInPlace;
  for (const LinkInPlace::Kind kind : LinkInPlace::kAll) {
    SCOPED_TRACE(LinkInPlace::Name(kind));
    // Puts a link of the given kind where the log goes, before the run that must log a missing
    // product.
    LinkInPlace there(RapidcastLogFile(), kind);
    ASSERT_TRUE(there.made());
    view = RecordingView();
    view.options.condensed = false;
    Run({Row("Tornado Warning", "  9:45 PM CDT  ", "MS.", "Forrest.", env.root() + "/warnings/gone.TXT")});
    EXPECT_TRUE(there.UsersFileUnchanged());
    EXPECT_TRUE(there.ReplacedByOwnFile());
    // The folder's own log starts with what the linked file held, then the new entry. A dangling
    // link has nothing to carry over.
    EXPECT_EQ(Log(), (kind == LinkInPlace::DanglingLink ? QByteArray() : QByteArray(LinkInPlace::kUsersBytes)) +
                         "53 : File not found\r\n");
  }
}

// A log that reached the cap of the program's logs: its last entries are
// kept, from a line's start, and the new entry follows them.
TEST_F(RapidcastSummaryTest, TheLogKeepsItsLastEntriesPastItsCap) {
  // Numbered lines grow the log until it is first longer than kLogCap.
  QByteArray old;
  for (int i = 0; old.size() <= platform::kLogCap; ++i) old += QByteArray::number(i) + " : an old failure\r\n";
  ASSERT_TRUE(writeFile(RapidcastLogFile(), old));
  view = RecordingView();
  view.options.condensed = false;
  Run({Row("Tornado Warning", "  9:45 PM CDT  ", "MS.", "Forrest.", env.root() + "/warnings/gone.TXT")});
  const QByteArray now = readFile(RapidcastLogFile());
  // The trimmed log stays near kLogTail, plus the one new entry.
  EXPECT_LT(now.size(), platform::kLogTail + 100);
  // The tail of the old log is kept unchanged, directly before the new entry.
  EXPECT_TRUE(now.endsWith(old.right(2000) + "53 : File not found\r\n")) << now.right(200).toStdString();
  // The kept part starts right after a CR LF of the old log, so no line is cut in half.
  EXPECT_TRUE(old.contains("\r\n" + now.left(100))) << "begins with a whole line: " << now.left(100).toStdString();
}

TEST_F(RapidcastSummaryTest, RunWaitsForTheUpload) {
  QTimer gate;  // held far off until the test lets the upload end
  gate.setSingleShot(true);
  // Started an hour ahead, so the awaiting upload stays suspended until the test restarts the
  // timer.
  gate.start(std::chrono::hours(1));
  view.gate = &gate;
  // Started without awaiting. The coroutine runs until the upload suspends on the gate and then
  // returns control here.
  QCoro::Task<> run = summary.GenSum({Row("Tornado Warning", "  9:45 PM CDT  ", "TX.", "Dallas.")});
  EXPECT_EQ(view.events.last(), QStringLiteral("upload"));
  // While the upload waits, the button stays disabled and panel 2 is still empty.
  EXPECT_FALSE(view.enabled) << "no second run while the upload goes on";
  EXPECT_TRUE(view.panel2.isEmpty());
  // The file was already complete when the upload read it.
  EXPECT_EQ(view.uploaded, Summary());

  // A zero-interval restart fires on the next event-loop pass, which the await below provides.
  gate.start(0);
  testing_support::Await(std::move(run));
  EXPECT_EQ(view.panel1, QStringLiteral("Done."));
  EXPECT_EQ(view.panel2, QStringLiteral("Last Updated: 9:05 PM"));
  EXPECT_TRUE(view.enabled);
  // The scroll restarts and the button is enabled only after the upload ends.
  EXPECT_EQ(view.events.mid(view.events.size() - 3), QStringList({"stop", "start", "enable"}));
}

// The summary that follows a warning check of real products moved to now:
// Iowa's tornado warning for Marshall and Story counties (event 0043), then
// the statement that cancels it for Story and continues it for Marshall.
// The summary no longer says the warning is in effect for Story.
TEST_F(RapidcastSummaryTest, ACancelledCountyLeavesTheSummary) {
  using testing_support::ProductServer;
  // Installs the shipped data into the test home, which provides the catalogue the fake server
  // loads.
  ASSERT_TRUE(platform::installShippedData(QStringLiteral(GALECREST_SOURCE_DATA_DIR), env.home()));
  ProductServer server;
  ASSERT_TRUE(server.LoadCatalogue(env.home() + "/galecrest.ini"));
  // Both server addresses point at the local fake, so the check reaches only it.
  qputenv("GALECREST_PRIMARY_SERVER", server.Url().toUtf8());
  qputenv("GALECREST_BACKUP_SERVER", server.Url().toUtf8());
  // One office, one state, two county codes. These globals outlive a test, so each is set here in
  // full.
  gLocationSet = LocationSet{};
  gLocationSet.offices = {"KDMX"};
  gLocationSet.officeCounts = {"1"};
  gLocationSet.states = {"IA"};
  gLocationSet.stateCounts = {"2"};
  gLocationSet.countyCodes = {"IAC127", "IAC169"};
  // Clears state a previous check may have left: stop flags, the alarm table, running tasks and
  // active warnings.
  OptionsForTests().dataSource = DataSource::Internet;
  gServerURLs = {};
  gStopRequested = gExiting = false;
  ForgetLiveAlarmTable();
  RunningTasks::Instance().Reset();
  ActiveWarningsModel::Instance().Replace({});
  WarningTransferControl inet;

  QDateTime now = QDateTime::currentDateTimeUtc();
  // Truncates to the whole minute so the shifted product times and the clock agree.
  now.setTime(QTime(now.time().hour(), now.time().minute()));
  // Sets the standing clock and moves the server's clock by the same whole minutes, then runs one
  // warning check, which must finish within 60 s.
  auto checkAt = [&](const QDateTime& when) {
    clock.set(when);
    server.SetClockOffsetMinutes(int(QDateTime::currentDateTimeUtc().secsTo(when) / 60));
    EXPECT_EQ(testing_support::Await(RunWarningCheck(inet), 60000), CheckEnd::Finished);
  };
  const QString fixtures = QStringLiteral(GALECREST_WARNING_FIXTURES "/");
  // ShiftProduct moves the product's times to now, so the warning is in effect when checked.
  server.AddProduct("TORDMXIA", ProductServer::ShiftProduct(readFile(fixtures + "TORDMX_201807192054.txt"), now));
  checkAt(now);
  Run(ActiveWarningList);
  EXPECT_TRUE(Summary().contains("for the following counties...Marshall, Story...")) << Summary().toStdString();

  // The statement comes 11 minutes after the warning.
  const QDateTime later = now.addSecs(11 * 60);
  server.AddProduct("SVSDMXIA", ProductServer::ShiftProduct(readFile(fixtures + "SVSDMX_201807192105.txt"), later));
  checkAt(later);
  Run(ActiveWarningList);
  const QByteArray published = Summary();
  // The cancelled county must appear nowhere in the summary.
  EXPECT_FALSE(published.contains("Story")) << published.toStdString();
  // The warning, and the statement's update of it, which keeps its kind's suffix.
  EXPECT_EQ(published.count("A Tornado Warning remains in effect until "), 1) << published.toStdString();
  EXPECT_EQ(published.count("A Tornado Warning - Update remains in effect until "), 1) << published.toStdString();
  // Both the warning and its update now name only the remaining county.
  EXPECT_EQ(published.count(" for Marshall County..."), 2) << published.toStdString();

  // Clears the shared state and environment so later tests start from nothing.
  ActiveWarningsModel::Instance().Replace({});
  RunningTasks::Instance().Reset();
  qunsetenv("GALECREST_PRIMARY_SERVER");
  qunsetenv("GALECREST_BACKUP_SERVER");
}

}  // namespace
