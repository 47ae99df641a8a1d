// The outputs of the alerts: the headline text of real products, the
// archive copy, the sound's checks, the abbreviations, the pager text and
// its pages, and the e-mail alert sent to a real SMTP server on 127.0.0.1.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "config/alarm_table.h"
#include "config/email_settings.h"
#include "platform/clock.h"
#include "platform/file_roads.h"
#include "platform/message_box.h"
#include "platform/program_folder.h"
#include "platform/registry.h"
#include "shell/main_frame.h"
#include "shell/program_state.h"
#include "shell/reg_settings.h"
#include "support/smtp_test_server.h"
#include "support/test_env.h"
#include "support/wait.h"
#include "warnings/alert_dispatch.h"
#include "warnings/alert_outputs.h"
#include "warnings/intake_files.h"
#include "warnings/mail_alerts.h"
#include "warnings/product_decoder.h"

using testing_support::Await;
using testing_support::readFile;
using testing_support::SmtpTestServer;
using testing_support::writeFile;

namespace {

// Reads a fixture file's bytes by appending the name to the fixtures folder set at build time; a
// path separator is added between them.
QByteArray Fixture(const char* name) { return readFile(QStringLiteral(GALECREST_TEST_FIXTURES "/") + name); }

TEST(Headline, RealProductsAndTheFallbacks) {
  const QString tor = ParseHeaderText(Fixture("TORDMX_201807192054.txt"), "TOR");
  // Lines joined with a blank; each pair of blanks halved once, so an
  // indented line keeps one more.
  EXPECT_TRUE(tor.startsWith("* Tornado Warning for...  Northeastern Story County in central Iowa...  Southeastern"))
      << tor.toStdString();
  // The text stops before the "LAT...LON" block, so the last words kept are the closing sentence
  // and its "&&".
  EXPECT_TRUE(tor.endsWith("and protect yourself from flying debris. &&")) << "a short line adds no blank";
  EXPECT_FALSE(tor.contains("LAT...LON"));
  EXPECT_FALSE(tor.contains('\n'));

  const QString svs = ParseHeaderText(Fixture("SVSDMX_201807192105.txt"), "SVS");
  EXPECT_TRUE(svs.startsWith("Severe Weather Statement National Weather Service Des Moines IA")) << svs.toStdString();

  // No "LAT...": to the line before the last; no empty line after the heading: the whole text.
  const QByteArray short_ =
      "\r\n123 \r\nWWUS53 KDMX 192105\r\nSPSDMX\r\n\r\nStrong storm moving east\r\nnear Ames\r\n$$\r\nlast\r\n";
  // Trace: the "123" and heading lines end at the first empty line, and the body lines "Strong
  // storm moving east", "near Ames", "$$" are joined with blanks; "last" is dropped as the final
  // line.
  EXPECT_EQ(ParseHeaderText(short_, "SPS"), "Strong storm moving east near Ames $$");
  const QByteArray noBreak = "WWUS53 KDMX 192105\r\nSPSDMX\r\nStrong storm\r\n";
  // With no empty line after the heading, the raw bytes come back as a Latin-1 string, CR LF ends
  // included and nothing joined.
  EXPECT_EQ(ParseHeaderText(noBreak, "SPS"), QString::fromLatin1(noBreak));
  // A tornado product without a bullet also returns its text unchanged, so callers get the raw
  // product rather than an empty string.
  EXPECT_EQ(ParseHeaderText("WFUS53 KDMX 192054\r\nTORDMX\r\nno bullets here\r\n", "TOR"),
            "WFUS53 KDMX 192054\r\nTORDMX\r\nno bullets here\r\n");
}

// Stands in for the platform's audio: it records every path handed to Play and returns works, so a
// test can make playback fail without a sound device.
class RecordingSound : public SoundOutput {
 public:
  bool Play(const QString& path) override {
    played << path;
    return works;
  }
  QStringList played;
  bool works = true;
};

// Keeps each crawler request in order instead of opening a window, so tests can count crawlers and
// read their text.
class RecordingCrawlers : public CrawlerWindows {
 public:
  void OpenCrawler(const CrawlerRequest& request) override { opened.push_back(request); }
  std::vector<CrawlerRequest> opened;
};

// The alerts of a part as the check hands it over: the product normalised
// and classified, stored in a file of its own, its row's cells as given.
class DispatchTest : public ::testing::Test {
 protected:
  // Installs the shipped data into the scratch home, which is where galecrest.cfg comes from. It
  // then routes crawlers, sound and modeless boxes to this fixture's recorders.
  void SetUp() override {
    ASSERT_TRUE(platform::installShippedData(QStringLiteral(GALECREST_SOURCE_DATA_DIR), env.home()));
    SetCrawlerWindows(&crawlers);
    SetSoundOutput(&sound);
    platform::setModelessMessageHandler(
        [this](const QString& text, const QString&, platform::MsgIcon) { messages << text; });
  }
  // Detaches every hook before the recorders are destroyed with the fixture, so no later test
  // reaches a dead object.
  void TearDown() override {
    SetCrawlerWindows(nullptr);
    SetSoundOutput(nullptr);
    platform::setModelessMessageHandler({});
    ForgetLiveAlarmTable();
  }
  // Only the given cells of the row are "YES".
  void Cells(int row, std::initializer_list<int> on) {
    AlarmTable table;
    ASSERT_TRUE(table.Load(env.home() + "/galecrest.cfg"));
    for (int column : {kColCrawler, kColAudio, kColPrint, kColEmail, kColSave})
      table.SetTextMatrix(kLocalGrid, row, column, std::find(on.begin(), on.end(), column) != on.end() ? "YES" : "NO");
    ASSERT_TRUE(table.SaveAlarm(env.home() + "/galecrest.cfg", env.home() + "/temp.cfg"));
    ForgetLiveAlarmTable();
  }
  // Builds a part the way the check would: the fixture is normalised, then classified under id for
  // its label and display name. The text is written to part.TXT, which each call overwrites.
  MatchedPart Part(const char* fixture, const char* id, int row) {
    const QByteArray raw = Fixture(fixture);
    const QByteArray text = decoder::NormaliseText(std::string_view(raw.constData(), size_t(raw.size())));
    const decoder::Kind kind = decoder::Classify(std::string_view(text.constData(), size_t(text.size())), id);
    MatchedPart part;
    part.file = env.root() + "/part.TXT";
    EXPECT_TRUE(writeFile(part.file, text));
    part.label = kind.label;
    part.displayName = kind.displayName;
    // The normalised bytes are taken as Latin-1, so every byte maps to one character.
    part.text = QString::fromLatin1(text);
    part.alarmRow = row;
    return part;
  }
  testing_support::ScopedProgramEnv env;
  RecordingCrawlers crawlers;
  RecordingSound sound;
  // Texts of the modeless boxes shown during the test, in order.
  QStringList messages;
};

// A severe thunderstorm warning's crawler scrolls its bullets, as a
// tornado warning's does, not the heading block before them.
TEST_F(DispatchTest, ASevereThunderstormWarningsCrawlerStartsAtItsFirstBullet) {
  // Only the crawler is enabled for row 2, so dispatch has no sound, print, mail or save to
  // perform.
  Cells(2, {kColCrawler});
  for (const char* fixture : {"SVRBMX_201205312311.txt", "SVROUN_201505070521_RRA.txt"}) {
    // Cleared per fixture so the size check below counts only this part's crawler.
    crawlers.opened.clear();
    const MatchedPart part = Part(fixture, "SVR", 2);
    ASSERT_EQ(part.displayName, "Severe Thunderstorm Warning") << fixture;
    AlertDispatch dispatch;
    Await(dispatch.RaiseAlerts(part));
    ASSERT_EQ(crawlers.opened.size(), 1u) << fixture;
    EXPECT_TRUE(crawlers.opened[0].text.startsWith("* SEVERE THUNDERSTORM WARNING FOR..."))
        << fixture << ": " << crawlers.opened[0].text.left(120).toStdString();
  }
}

// The run's sound that cannot be played says so in a box that waits for
// no click, once for the run, besides its log line.
TEST_F(DispatchTest, ASoundThatCannotBePlayedSaysSo) {
  const QString wav = env.home() + "/siren.wav";
  // Four bytes are enough: the recording sound never reads the file, and only its existence and
  // ".wav" ending matter.
  ASSERT_TRUE(writeFile(wav, "RIFF"));
  AlertDispatch dispatch;
  dispatch.PlayAlertSound(wav);
  EXPECT_TRUE(messages.isEmpty());
  // A missing file and an upper-case ".WAV" ending are both refused before playing, each with the
  // same box.
  for (const QString& bad : {env.home() + "/missing.wav", env.home() + "/siren.WAV"}) {
    messages.clear();
    dispatch.PlayAlertSound(bad);
    ASSERT_EQ(messages.size(), 1) << bad.toStdString();
    EXPECT_EQ(messages[0],
              "One or more of the active audio alerts you have set is connected to an invalid audio file. Either "
              "change that file or disable the active alert");
  }
  messages.clear();
  // A file that passes the checks but fails to play also gives one box.
  sound.works = false;
  dispatch.PlayAlertSound(wav);
  EXPECT_EQ(messages.size(), 1);
}

TEST(AlertSound, OnlyPlayableFilesPlayAndFailuresSaySo) {
  testing_support::ScopedProgramEnv env;
  QDir().mkpath(env.home());
  const QString wav = env.home() + "/siren.wav";
  ASSERT_TRUE(writeFile(wav, "RIFF"));
  ASSERT_TRUE(writeFile(env.home() + "/siren.WAV", "RIFF"));
  RecordingSound sound;
  SetSoundOutput(&sound);
  EXPECT_TRUE(PlayAlertSound(wav));
  // Refused before Play is called, as is the missing mp3 below, which is why played holds only the
  // two calls with wav.
  EXPECT_FALSE(PlayAlertSound(env.home() + "/siren.WAV")) << "the ending is compared exactly";
  EXPECT_FALSE(PlayAlertSound(env.home() + "/missing.mp3"));
  sound.works = false;
  EXPECT_FALSE(PlayAlertSound(wav));
  EXPECT_EQ(sound.played, QStringList({wav, wav}));
  // Failures are also written to the program's log in the scratch home.
  EXPECT_TRUE(readFile(env.home() + "/galecrest.log").contains("Sound file not found: "));
  SetSoundOutput(nullptr);
}

TEST(ArchiveCopy, IntoTheArchiveFolderOnly) {
  testing_support::ScopedProgramEnv env;
  platform::Registry registry(env.registryPath());
  CRegSettings settings("Galecrest", &registry);
  // MediaSave reads the archive folder through this global, which is cleared again at the end.
  gSettings = &settings;
  QStringList messages;
  platform::setModelessMessageHandler(
      [&](const QString& text, const QString&, platform::MsgIcon) { messages << text; });
  const QString source = env.root() + "/201807192145DMXTOR1.TXT";
  ASSERT_TRUE(writeFile(source, "the warning"));
  const QString archive = env.root() + "/my archive";
  // MediaSave adds the separator itself, which is why the copy lands at archive + "/name".
  settings.SaveSetting("Settings", "SavePath", archive);  // without its trailing separator

  // A folder that does not exist yet fails quietly, with no box.
  EXPECT_FALSE(MediaSave("201807192054DMXTOR1.TXT", source)) << "no folder: nothing copied";
  EXPECT_TRUE(messages.isEmpty());
  ASSERT_TRUE(QDir().mkpath(archive));
  EXPECT_TRUE(MediaSave("201807192054DMXTOR1.TXT", source));
  EXPECT_EQ(readFile(archive + "/201807192054DMXTOR1.TXT"), "the warning");
  // A name is a name in the folder, never a path elsewhere.
  EXPECT_TRUE(MediaSave("../escaped.TXT", source));
  EXPECT_TRUE(QFile::exists(archive + "/escaped.TXT"));
  EXPECT_FALSE(QFile::exists(env.root() + "/escaped.TXT"));
  // A copy that fails says so.
  EXPECT_FALSE(MediaSave("gone.TXT", env.root() + "/gone.TXT"));
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].startsWith("You have chosen to auto-save this product"));
  // On a full disk it says so, not that the folder is missing.
  {
    // A 64 KiB disk mounted on the archive path; where it cannot be mounted, the full-disk checks
    // are skipped.
    testing_support::SmallDisk disk(archive, 64 * 1024);
    if (disk.mounted()) {
      disk.Fill();
      messages.clear();
      EXPECT_FALSE(MediaSave("201807192054DMXTOR1.TXT", source));
      ASSERT_EQ(messages.size(), 1);
      EXPECT_TRUE(messages[0].contains("yet the disk is full")) << messages[0].toStdString();
      EXPECT_TRUE(readFile(env.home() + "/galecrest.log").contains(": disk full"));
      EXPECT_FALSE(QFile::exists(archive + "/201807192054DMXTOR1.TXT"));
      // Neither the target nor its aside copy remains after the failed write.
      EXPECT_FALSE(QFile::exists(platform::asidePath(archive + "/201807192054DMXTOR1.TXT"))) << "nothing left aside";
    }
  }
  platform::setModelessMessageHandler({});
  gSettings = nullptr;
}

TEST(PagerText, BulletsHeadlinesAndAbbreviations) {
  const QByteArray raw = Fixture("TORDMX_201807192054.txt");
  const QString tor =
      QString::fromLatin1(decoder::NormaliseText(std::string_view(raw.constData(), size_t(raw.size()))));
  // For a named warning, the pager text is taken from the bullets of the normalised product rather
  // than from the headline.
  const QString paged = PagerText("Tornado Warning", tor, false, "headline");
  EXPECT_TRUE(paged.startsWith("* Tornado Warning for...")) << paged.toStdString();
  EXPECT_TRUE(paged.endsWith("Marshalltown and Conrad around 440 PM CDT.\r")) << paged.toStdString();
  // A named warning without bullets falls back to the headline.
  EXPECT_EQ(PagerText("Tornado Warning", "no bullets at all", false, "the  headline"), "the headline");
  // A special weather statement keeps its headline up to the last "$$": "... $$ tail $$ end"
  // becomes "... $$ tail".
  EXPECT_EQ(PagerText("Special Weather Statement", "text", false, "Strong  storm near Ames $$ tail $$ end"),
            "Strong storm near Ames $$ tail");
  // With the third argument true, the text itself is paged (blanks collapsed) and the headline is
  // ignored.
  EXPECT_EQ(PagerText("Galecrest Admin Message", "Test  message", true, "ignored"), "Test message");

  // The comment line and the empty line are skipped, not taken as the end of the table.
  const QStringList table = {"# comment", "", "WARNING,WRN", "NATIONAL WEATHER SERVICE,NWS"};
  // Matching ignores case: "Warning" matches the key WARNING and "National Weather Service"
  // becomes NWS.
  EXPECT_EQ(AbbreviateText("Tornado Warning from the National Weather Service", table), "Tornado WRN from the NWS");
  // Trace: key "A" matches both a's, and each becomes "b,c", so "a" gives "b,c" and "cat" gives
  // "cb,ct".
  EXPECT_EQ(AbbreviateText("a cat", {"A,b,c"}), "b,c cb,ct") << "everything after the first comma replaces";
  EXPECT_EQ(AbbreviateText("Warning", {"no comma here", "WARNING,WRN"}), "Warning")
      << "a line without a comma ends the pass";
}

TEST(PagerText, Pages) {
  QString text;
  while (text.size() < 250) text += "word ";
  text.truncate(250);
  // At 100 a page, 250 characters need three pages, none longer than 99.
  const QStringList three = PagerPages(text, 100, 0);
  ASSERT_EQ(three.size(), 3);
  for (const QString& page : three) EXPECT_LE(page.size(), 99);
  // The third argument caps the total: 150 characters fill two pages that together hold exactly
  // 150.
  const QStringList limited = PagerPages(text, 100, 150);
  ASSERT_EQ(limited.size(), 2);
  EXPECT_EQ(limited[0].size() + limited[1].size(), 150);
  EXPECT_TRUE(PagerPages("", 100, 0).isEmpty());
  // Ten thousand characters would need over a hundred pages, but the count stops at 40.
  EXPECT_EQ(PagerPages(QString(10000, 'x'), 100, 0).size(), 40) << "at most 40 pages";
  // A last word with no blank beyond the page is cut within.
  EXPECT_EQ(PagerPages("abc defghijkl", 8, 0), QStringList({"abc def", "ghijkl"}));
}

TEST(Crawlers, ColoursAndTheCascade) {
  struct Case {
    const char* name;
    // Colours are R + 256*G + 65536*B, so 160 + 256*80 has red 160 and green 80.
    int back;  // -1: the crawler keeps its own colours
  } cases[] = {{"Flash Flood Warning", 255},
               {"Severe Weather Statement", 160 + 256 * 80},
               {"Severe Thunderstorm Watch", 224 + 256 * 224 + 65536 * 32},
               {"Tornado Watch", 210},
               {"Winter Storm Watch", -1}};
  for (const Case& c : cases) {
    const auto colours = CrawlerColoursFor(c.name);
    // A name without colours is compared as -1.
    EXPECT_EQ(colours ? colours->backColor : -1, c.back) << c.name;
    if (colours) {
      // Every coloured crawler uses white text.
      EXPECT_EQ(colours->fontColor, 0xFFFFFF);
    }
  }
  // The expiry's CR LF is removed and its own blanks are kept, after the name, four blanks and
  // "Expires: ".
  EXPECT_EQ(CrawlerCaption("Tornado Warning", "  4:45 PM CDT  \r\n  Thu, Jul 19"),
            "Tornado Warning    Expires:   4:45 PM CDT    Thu, Jul 19");

  // The first crawler centred, the next stepping right and down, back to
  // (100, 100) when the bottom would pass the screen's.
  const QSize screen(19200, 10800), window(9000, 2000);
  QPoint cascade;
  // Centred: (19200-9000)/2 = 5100 and (10800-2000)/2 = 4400; cascade keeps the placed position
  // for the next call.
  EXPECT_EQ(PlaceCrawler(screen, window, 1, cascade), QPoint(5100, 4400));
  // The next window steps 200 right and 400 down from the last one.
  EXPECT_EQ(PlaceCrawler(screen, window, 2, cascade), QPoint(5300, 4800));
  QPoint last;
  // Twelve more placements never put a window's bottom below the screen's.
  for (int n = 3; n <= 14; ++n) last = PlaceCrawler(screen, window, n, cascade);
  EXPECT_EQ(last.y() + window.height() <= screen.height(), true);
  cascade.setY(8500);
  // From y 8500 the next step would end at 8900+2000 = 10900, past 10800, so placement restarts at
  // (100, 100).
  EXPECT_EQ(PlaceCrawler(screen, window, 2, cascade), QPoint(100, 100));
}

class MailTest : public ::testing::Test {
 protected:
  // Points the live e-mail form at the local test server, with no authentication and no
  // encryption, and installs the status-recording frame.
  void SetUp() override {
    gSettings = &settings;
    gEmailRecipients.clear();
    ASSERT_TRUE(server.Started());
    EmailSettingsForm& form = LiveEmailSettings();
    form.txtEmailFrom = "alerts@example.net";
    form.txtEmailServer = "127.0.0.1";
    form.txtSMTPPort = QString::number(server.Port());
    form.txtLead = "Lead text";
    form.txtEnd = "Trailer text";
    form.SetAuthenticate(0);
    gEmailEncryptFlag = 0;
    SetMailPacing({20, 10});
    platform::setModelessMessageHandler(
        [this](const QString& text, const QString&, platform::MsgIcon) { messages << text; });
    SetFrame(&frame);
  }
  // Undoes SetUp's globals so no later test mails through this fixture's server or frame.
  void TearDown() override {
    SetFrame(nullptr);
    platform::setModelessMessageHandler({});
    SetMailPacing({});
    gEmailRecipients.clear();
    gSettings = nullptr;
  }
  // Records every status-bar text, so tests can check the run's progress messages and their order.
  class StatusFrame : public SilentFrame {
   public:
    void SetStatus(const QString& text) override { statuses << text; }
    QStringList statuses;
  };
  testing_support::ScopedProgramEnv env;
  platform::Registry registry{env.registryPath()};
  CRegSettings settings{"Galecrest", &registry};
  SmtpTestServer server{{"plain", "", {"refused@example.org"}}};
  StatusFrame frame;
  QStringList messages;
};

TEST_F(MailTest, EachRecipientInItsOwnFormInListOrder) {
  ASSERT_TRUE(platform::installShippedData(QStringLiteral(GALECREST_SOURCE_DATA_DIR), env.home()));
  // Three recipients in list order: one full mail, one refused by the server, and one with extra
  // fields that receives pages.
  gEmailRecipients = {"full@example.org", "refused@example.org,0,0,,,", "pager@example.org,1,1,100,,10"};
  const QString tor = QString::fromLatin1(Fixture("TORDMX_201807192054.txt"));
  Await(SendEmailAlert("Tornado Warning", tor, false, "headline"), 60000);

  ASSERT_TRUE(server.WaitForMessages(1));
  const QList<QByteArray> mail = server.Messages();
  // The refused recipient gets nothing, so every message after the first belongs to the pager
  // recipient.
  ASSERT_GE(mail.size(), 3) << "one full message and the pages; the refused recipient in between";
  EXPECT_TRUE(mail[0].contains("X-Envelope-To: full@example.org"));
  EXPECT_TRUE(mail[0].contains("Subject: Tornado Warning\r\n"));
  EXPECT_TRUE(mail[0].contains("\r\n\r\nLead text\r\n")) << "the header before the product";
  EXPECT_TRUE(mail[0].contains("Trailer text\r\n"));
  // Every message after the full mail counts as a page, and n is used in the "(i of n)" subjects.
  const int pages = int(mail.size()) - 1;
  for (int i = 1; i <= pages; ++i) {
    EXPECT_TRUE(mail[i].contains("X-Envelope-To: pager@example.org"));
    // Compressed pages carry the abbreviated subject.
    const QString subject = AbbreviateText("Tornado Warning") + QStringLiteral(" (%1 of %2)").arg(i).arg(pages);
    EXPECT_TRUE(mail[i].contains("Subject: " + subject.toLatin1() + "\r\n")) << mail[i].left(300).toStdString();
    EXPECT_FALSE(mail[i].contains("Lead text"));
  }
  EXPECT_TRUE(frame.statuses.contains("Mail Sent"));
  EXPECT_TRUE(frame.statuses.contains("Waiting 10 seconds..."));
  EXPECT_TRUE(frame.statuses.contains("Waiting 2 seconds..."));
  EXPECT_TRUE(readFile(env.home() + "/galecrest.log").contains("EMAIL SEND ERROR")) << "the refusal is logged";
  // Not every message was taken: never "E-Mail Sent.", and the refusal is said.
  EXPECT_FALSE(frame.statuses.contains("E-Mail Sent.")) << frame.statuses.join(" / ").toStdString();
  // In the server's own words.
  EXPECT_EQ(frame.statuses.filter("E-mail not sent to refused@example.org: 550 5.1.1 No such user here").size(), 1)
      << frame.statuses.join(" / ").toStdString();

  // A run whose every message is taken says so, once at its end.
  gEmailRecipients = {"full@example.org", "other@example.org,0,0,,,"};
  // Cleared so the first run's statuses do not count for the second.
  frame.statuses.clear();
  Await(SendEmailAlert("Tornado Warning", tor, false, "headline"), 60000);
  EXPECT_EQ(frame.statuses.filter("E-Mail Sent.").size(), 1) << frame.statuses.join(" / ").toStdString();
  // "E-Mail Sent." is both the only one and the final status of a fully accepted run.
  EXPECT_EQ(frame.statuses.last(), "E-Mail Sent.");
}

// A storm report mailed but not crawled still gets its headline: the pager
// text is never empty.
TEST_F(MailTest, AStormReportMailedWithoutACrawlerPagesItsHeadline) {
  ASSERT_TRUE(platform::installShippedData(QStringLiteral(GALECREST_SOURCE_DATA_DIR), env.home()));
  AlarmTable table;
  ASSERT_TRUE(table.Load(env.home() + "/galecrest.cfg"));
  // Row 20 mails but opens no crawler, so the headline must come from the mail path alone.
  table.SetTextMatrix(kLocalGrid, 20, kColEmail, "YES");
  table.SetTextMatrix(kLocalGrid, 20, kColCrawler, "NO");
  ASSERT_TRUE(table.SaveAlarm(env.home() + "/galecrest.cfg", env.home() + "/temp.cfg"));
  ForgetLiveAlarmTable();
  const QString file = env.root() + "/202405012113OUNLSR.TXT";
  ASSERT_TRUE(writeFile(file, Fixture("LSROUN_202405012113.txt")));
  gEmailRecipients = {"pager@example.org,1,0,,,"};
  MatchedPart part;
  part.file = file;
  part.label = "LSR";
  part.displayName = "Local Storm Report";
  part.text = QString::fromLatin1(readFile(file));
  part.alarmRow = 20;
  AlertDispatch dispatch;
  Await(dispatch.RaiseAlerts(part), 60000);
  ASSERT_TRUE(server.WaitForMessages(1));
  const QByteArray mail = server.Messages().first();
  // The body starts after the first blank line that follows the Subject header.
  const QByteArray body = mail.mid(mail.indexOf("\r\n\r\n", mail.indexOf("Subject:")) + 4);
  EXPECT_GT(body.trimmed().size(), 20) << mail.toStdString();
}

// A text as the reader gets it: CR LF line ends, the last line ended too.
QString AsReceived(QString text) {
  text.replace("\r\n", "\n").replace('\r', '\n');
  if (!text.endsWith('\n')) text += '\n';
  return text.replace("\n", "\r\n");
}

// No message has a line over the 998 characters mail allows (the test
// server refuses such a message, as real ones do), and every recipient
// reads the whole text: the page of a tornado warning update, whose
// headline is one line of over a thousand characters, the full mail of the
// same part, and a test message of one long line, mailed and paged.
TEST_F(MailTest, LongLinesArriveWholeInEveryForm) {
  ASSERT_TRUE(platform::installShippedData(QStringLiteral(GALECREST_SOURCE_DATA_DIR), env.home()));
  constexpr int kStatementRow = 3;
  AlarmTable table;
  ASSERT_TRUE(table.Load(env.home() + "/galecrest.cfg"));
  table.SetTextMatrix(kLocalGrid, kStatementRow, kColEmail, "YES");
  table.SetTextMatrix(kLocalGrid, kStatementRow, kColCrawler, "NO");
  ASSERT_TRUE(table.SaveAlarm(env.home() + "/galecrest.cfg", env.home() + "/temp.cfg"));
  ForgetLiveAlarmTable();

  // The statement's part that continues the tornado warning, as the check hands it over.
  const QByteArray raw = Fixture("SVSDMX_201807192105.txt");
  // The whole statement is decoded into segments; only the update of the tornado warning is kept
  // below.
  const decoder::DecodedProduct product =
      decoder::DecodeProduct(std::string_view(raw.constData(), size_t(raw.size())), "SVS", platform::clock(), true);
  MatchedPart part;
  for (size_t k = 0; k < product.segments.parts.size(); ++k) {
    const decoder::Segment& segment = product.segments.parts[k];
    if (segment.kind.displayName != "Tornado Warning - Update") continue;
    const QByteArray fileText = product.segments.FileText(segment);
    part.file = env.root() + "/201807192145DMXSVS2.TXT";
    ASSERT_TRUE(writeFile(part.file, fileText));
    part.label = segment.kind.label;
    // Fills in the part's remaining fields from the segment, using its one-based number and the
    // product's file stem; the display name is checked right after.
    TakeSegment(part, product.segments, segment, fileText, int(k) + 1, "201807192105DMXSVS");
  }
  ASSERT_EQ(part.displayName, "Tornado Warning - Update");
  part.alarmRow = kStatementRow;
  // The page is derived exactly as dispatch does, from the headline of the part's own text, so it
  // can serve as the expected body.
  const QString page =
      PagerText(part.displayName, part.text, false, ParseHeaderText(part.partText.toLatin1(), part.label));
  ASSERT_GT(page.size(), 1000) << "one line longer than mail allows";
  ASSERT_FALSE(page.contains('\n'));

  // About 1500 characters of one line, trimmed of its trailing blank.
  QString admin;
  while (admin.size() < 1500) admin += "Testing the spotter network with a long line. ";
  admin = admin.trimmed();
  ProgramMailSender sender;
  // The dispatch and the test message both send through this sender until it is removed after the
  // test message.
  SetEmailAlertSender(&sender);
  gEmailRecipients = {"full@example.org", "pager@example.org,1,0,,,"};
  EmailSettingsForm& form = LiveEmailSettings();
  AlertDispatch dispatch;
  Await(dispatch.RaiseAlerts(part), 60000);
  form.txtAdmin = admin;
  MailReport report;
  EXPECT_EQ(Await(form.SendTestMessage(&report), 60000), EmailSettingsForm::TestOutcome::Sent);
  SetEmailAlertSender(nullptr);
  EXPECT_EQ(report.refused, 0) << report.lastError.toStdString();

  const struct {
    const char* what;
    QString to, text;
  } expected[] = {
      {"the full mail", "full@example.org", "Lead text\r\n" + part.text + "\r\nTrailer text"},
      {"the page", "pager@example.org", page},
      {"the test message", "full@example.org", "Lead text\r\n" + admin + "\r\nTrailer text"},
      {"the test page", "pager@example.org", admin},
  };
  ASSERT_TRUE(server.WaitForMessages(4));
  const QList<QByteArray> mail = server.Messages();
  const QList<SmtpTestServer::Shown> shown = server.ShownMessages();
  ASSERT_EQ(mail.size(), 4);
  ASSERT_EQ(shown.size(), 4);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(expected[i].what);
    EXPECT_TRUE(mail[i].contains("X-Envelope-To: " + expected[i].to.toLatin1() + "\r\n"));
    // No line on the wire passes 998 characters, yet the body the server shows must equal the
    // whole text.
    EXPECT_LE(SmtpTestServer::LongestLine(mail[i]), 998);
    EXPECT_EQ(shown[i].body, AsReceived(expected[i].text));
  }
  EXPECT_EQ(shown[1].subject, "Tornado Warning - Update");
  EXPECT_TRUE(shown[3].subject.startsWith("Galecrest Admin Message - "));
  EXPECT_EQ(frame.statuses.last(), "E-Mail Sent.");
}

TEST_F(MailTest, SettingsThatCannotBeUsedEndTheRun) {
  gEmailRecipients = {"first@example.org", "second@example.org"};
  // A port that is not a number ends the run before any message is sent, with one error status and
  // nothing at the server.
  LiveEmailSettings().txtSMTPPort = "twenty-five";
  Await(SendEmailAlert("Flood Warning", "text", false, "headline"), 60000);
  EXPECT_EQ(frame.statuses.last(), "There was an error sending mail. Check your email config settings.");
  EXPECT_TRUE(server.Messages().isEmpty());
}

}  // namespace
