// The Help menu's windows, offscreen: About with its feedback, web site and
// licence buttons, the glossary with its lookup and printout, and the safety
// tips by topic.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrlQuery>

#include "library/glossary.h"
#include "library/library_services.h"
#include "library/windows/help_windows.h"
#include "library/windows/text_window.h"
#include "platform/message_box.h"
#include "platform/open_external.h"
#include "platform/program_folder.h"
#include "platform/registry.h"
#include "shell/commands.h"
#include "shell/program_state.h"
#include "shell/reg_settings.h"
#include "shell/windows/image_catalogue.h"
#include "support/in_place.h"
#include "support/test_env.h"
#include "support/wait.h"
#include "warnings/windows/text_printer.h"

using testing_support::readFile;
using testing_support::WaitUntil;

namespace {

QList<TextWindow*> LicenceWindows() {
  QList<TextWindow*> found;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* t = dynamic_cast<TextWindow*>(w);
        t && t->isVisible() && t->windowTitle() == "Galecrest License Agreement")
      found << t;
  return found;
}

QString PlainOf(const char* file) {
  QTextDocument document;
  document.setHtml(QString::fromUtf8(readFile(QStringLiteral(GALECREST_SOURCE_DATA_DIR "/") + file)));
  return document.toPlainText();
}

bool SamePicture(const QLabel* label, MainImage image) {
  return label->pixmap().toImage() == MainImagePixmap(image, 96).toImage();
}

class HelpWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform::installShippedData(QStringLiteral(GALECREST_SOURCE_DATA_DIR), env.home()));
    gSettings = &settings;
    platform::setMessageHandler([this](const QString& text, const QString&, platform::MsgIcon) { messages << text; });
    platform::setExternalOpener([this](const QUrl& url) {
      opened << url;
      return opens;
    });
    InstallLibraryWindows();
  }
  void TearDown() override {
    for (TextWindow* t : LicenceWindows()) delete t;
    delete AboutWindow::IfOpen();
    delete GlossaryWindow::IfOpen();
    delete SafetyWindow::IfOpen();
    SetTextPrinter(nullptr);
    platform::setMessageHandler({});
    platform::setExternalOpener({});
    gSettings = nullptr;
  }
  testing_support::ScopedProgramEnv env;
  platform::Registry registry{env.registryPath()};
  CRegSettings settings{"Galecrest", &registry};
  QStringList messages;
  QList<QUrl> opened;
  bool opens = true;
};

// Runs the About command and checks the window, its feedback, web site and licence buttons, and
// that the licence windows stay open after About closes.
TEST_F(HelpWindowsTest, AboutShowsTheVersionAndItsButtonsWork) {
  CommandTable::Instance().Run(Command::About);
  AboutWindow* about = AboutWindow::IfOpen();
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(about->windowTitle(), "About Galecrest");
  EXPECT_EQ(about->lblAbout->text(), "Version: 4.2 Severe Weather Alert System");
  EXPECT_FALSE(about->Image1->pixmap().isNull());

  // A working opener receives a single mailto URL whose subject, once fully decoded, carries the
  // version, and no message is shown.
  about->cmdFeedback->click();
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(opened[0].scheme(), "mailto");
  EXPECT_EQ(QUrlQuery(opened[0]).queryItemValue("subject", QUrl::FullyDecoded), "Galecrest V4.2 Feedback");
  EXPECT_TRUE(messages.isEmpty());
  // Nothing to send mail with: the message, and the window stays.
  opens = false;
  about->cmdFeedback->click();
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(
      messages[0].startsWith("Could not open default e-mail program. If you wish to send me feedback, e-mail us at "));
  EXPECT_TRUE(about->isVisible());
  opens = true;
  // The web site button goes through the same opener; only the scheme is checked, which is why
  // `opens` is set back to true first.
  about->cmdWebsite->click();
  EXPECT_EQ(opened.last().scheme(), "http");

  // Two presses, two licence windows, which outlive the About window.
  about->cmdLicense->click();
  about->cmdLicense->click();
  const QList<TextWindow*> licences = LicenceWindows();
  ASSERT_EQ(licences.size(), 2);
  // Only the first 40 characters of the rendered licence are looked for, so the check does not
  // depend on how the window wraps or trims the rest.
  const QString licence = PlainOf("license.html").trimmed();
  ASSERT_FALSE(licence.isEmpty());
  for (TextWindow* t : licences) EXPECT_TRUE(t->Text().contains(licence.left(40))) << t->Text().left(80).toStdString();
  // WaitUntil polls because the About window need not be gone by the time click() returns.
  about->cmdOK->click();
  ASSERT_TRUE(WaitUntil([] { return AboutWindow::IfOpen() == nullptr; }));
  EXPECT_EQ(LicenceWindows().size(), 2);
}

// Runs pdftotext with output to stdout ("-") and waits up to 30000 ms; on timeout it returns a
// marker no expected text contains, so the check fails and prints it. simplified() collapses the
// PDF's line breaks and runs of spaces into single spaces.
QString PdfText(const QString& pdf) {
  QProcess process;
  process.start("pdftotext", {pdf, "-"});
  if (!process.waitForFinished(30000)) return "pdftotext did not finish";
  return QString::fromUtf8(process.readAllStandardOutput()).simplified();
}

// The list holds 184 entries in GlossaryTerms() order, the box starts empty, and picking a row
// shows LookupGlossary of that term and puts the term in the edit box.
TEST_F(HelpWindowsTest, TheGlossaryLooksUpAndPrintsADefinition) {
  CommandTable::Instance().Run(Command::Glossary);
  GlossaryWindow* g = GlossaryWindow::IfOpen();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->windowTitle(), "Galecrest Severe Weather Glossary");
  ASSERT_EQ(g->wordlist->count(), 184);
  for (int i = 0; i < 184; ++i) EXPECT_EQ(g->wordlist->item(i)->text(), GlossaryTerms()[i]);
  EXPECT_TRUE(g->txtGlossary->toPlainText().isEmpty());

  const int row = int(GlossaryTerms().indexOf("Tornado"));
  g->wordlist->setCurrentRow(row);
  const QString definition = LookupGlossary("Tornado");
  EXPECT_EQ(g->txtGlossary->toPlainText(), definition);
  EXPECT_EQ(g->wordlistText->text(), "Tornado");
  // A Down key press moves the current row to row + 1, and the definition follows it.
  QTest::keyClick(g->wordlist, Qt::Key_Down);
  EXPECT_EQ(g->txtGlossary->toPlainText(), LookupGlossary(GlossaryTerms()[row + 1])) << "arrow keys choose too";

  // Tornado is made current again so the definition printed is the one compared below.
  g->wordlist->setCurrentRow(row);
  const QString pdf = env.root() + "/definition.pdf";
  QtTextPrinter printer;
  // The prepare hook sends the output to a PDF file instead of a printer dialog; returning true
  // lets printing go ahead.
  printer.SetPrepare([&](QPrinter& p) {
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(pdf);
    return true;
  });
  SetTextPrinter(&printer);
  g->cmdGlossaryPrint->click();
  // Only the first 60 characters of the whitespace-collapsed definition are looked for, since
  // PdfText collapses whitespace in the same way.
  EXPECT_TRUE(PdfText(pdf).contains(definition.simplified().left(60))) << PdfText(pdf).toStdString();
}

// glossary.doc replaced by what is no file to read (a named pipe, a link
// to /dev/zero, a file the program may not read): choosing a term neither
// waits on the pipe nor reads the device without end, and the window says
// that the glossary cannot be read and why, not that the term is missing.
TEST_F(HelpWindowsTest, AGlossaryThatCannotBeReadIsSaidSo) {
  using testing_support::InPlaceOfFile;
  const QString file = platform::programPath("glossary.doc");
  // The shipped bytes are handed to each InPlaceOfFile, and Intact() is then expected to hold for
  // every kind.
  const QByteArray shipped = readFile(file);
  CommandTable::Instance().Run(Command::Glossary);
  GlossaryWindow* g = GlossaryWindow::IfOpen();
  ASSERT_NE(g, nullptr);
  const int row = int(GlossaryTerms().indexOf("Tornado"));
  for (const InPlaceOfFile::Kind kind : InPlaceOfFile::kAll) {
    SCOPED_TRACE(InPlaceOfFile::Name(kind));
    InPlaceOfFile there(file, kind, shipped);
    ASSERT_TRUE(there.made());
    // The row is first moved away (to row 1 if Tornado is row 0, otherwise to row 0). Setting the
    // same row again would not change the current row, so the lookup would not run again for the
    // new kind.
    g->wordlist->setCurrentRow(row == 0 ? 1 : 0);
    g->wordlist->setCurrentRow(row);
    // The reason in brackets depends only on whether the kind is NoRight; every other kind is
    // reported as "not a file".
    EXPECT_EQ(g->txtGlossary->toPlainText(),
              QString("glossary.doc cannot be read (%1)")
                  .arg(kind == InPlaceOfFile::NoRight ? "no right to read it" : "not a file"));
    EXPECT_FALSE(there.WaitedOn()) << "the lookup waited on the pipe";
    EXPECT_TRUE(there.Intact());
  }
}

// Typing a term picks it: the list shows it and the definition comes at
// once; what is typed stays as typed.
TEST_F(HelpWindowsTest, TypingATermShowsItsDefinition) {
  CommandTable::Instance().Run(Command::Glossary);
  GlossaryWindow* g = GlossaryWindow::IfOpen();
  ASSERT_NE(g, nullptr);
  // The focus widget is checked before typing because QTest::keyClicks sends its keys to the
  // widget it is given, and the edit box must be the one holding focus.
  g->wordlistText->setFocus();
  QWidget* box = g->focusWidget();
  ASSERT_EQ(box, g->wordlistText);
  const struct {
    const char* typed;
    const char* term;  // picked, or empty for none
  } steps[] = {{"torn", "Tornado"}, {"ado w", "Tornado Warning"}, {"x", ""}};
  QString typed;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.typed);
    QTest::keyClicks(box, step.typed);
    typed += step.typed;
    EXPECT_EQ(g->wordlistText->text(), typed);
    // An empty term string marks the step where nothing should be picked.
    if (*step.term) {
      ASSERT_NE(g->wordlist->currentItem(), nullptr);
      EXPECT_EQ(g->wordlist->currentItem()->text(), step.term);
      EXPECT_EQ(g->txtGlossary->toPlainText(), LookupGlossary(step.term));
      EXPECT_FALSE(g->txtGlossary->toPlainText().isEmpty());
    } else {
      EXPECT_EQ(g->wordlist->currentItem(), nullptr);
      EXPECT_TRUE(g->txtGlossary->toPlainText().isEmpty());
    }
  }
}

TEST_F(HelpWindowsTest, TheSafetyTipsShowEachTopicAndStartOnFlashFloods) {
  CommandTable::Instance().Run(Command::SafetyTips);
  SafetyWindow* s = SafetyWindow::IfOpen();
  ASSERT_NE(s, nullptr);
  const struct {
    int option;
    const char* title;
    MainImage picture;
    const char* file;
  } topics[] = {{0, "Flash Flood Safety", MainImage::Flood, "flood.html"},
                {1, "Lightning Safety", MainImage::Lightning, "ltg.html"},
                {2, "Tornado Safety", MainImage::Tornado, "torn.html"},
                {3, "Hurricane Safety", MainImage::Hurricane, "hurr.html"}};
  for (const auto& t : topics) {
    SCOPED_TRACE(t.title);
    s->optTips[t.option]->click();
    EXPECT_EQ(s->lblSafety->text(), t.title);
    EXPECT_TRUE(SamePicture(s->Image1, t.picture) && SamePicture(s->Image2, t.picture));
    const QString text = PlainOf(t.file);
    // The size floor stops two empty texts from passing as equal.
    EXPECT_GT(text.size(), 500);
    EXPECT_EQ(s->rtfSafety->toPlainText(), text);
  }
  // Option 3 was the last one chosen. After the window is closed and the command is run again, the
  // window must come back on option 0 and flash floods.
  s->close();
  ASSERT_TRUE(WaitUntil([] { return SafetyWindow::IfOpen() == nullptr; }));
  CommandTable::Instance().Run(Command::SafetyTips);
  s = SafetyWindow::IfOpen();
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->optTips[0]->isChecked());
  EXPECT_EQ(s->lblSafety->text(), "Flash Flood Safety");
  EXPECT_TRUE(SamePicture(s->Image1, MainImage::Flood) && SamePicture(s->Image2, MainImage::Flood));
  EXPECT_EQ(s->rtfSafety->toPlainText(), PlainOf("flood.html"));
}

TEST_F(HelpWindowsTest, AMissingTextShowsEmptyAndIsLogged) {
  // With ltg.html removed, choosing option 1 (Lightning) must leave the box empty and write the
  // file name to galecrest.log.
  QFile::remove(platform::programPath("ltg.html"));
  CommandTable::Instance().Run(Command::SafetyTips);
  SafetyWindow* s = SafetyWindow::IfOpen();
  ASSERT_NE(s, nullptr);
  s->optTips[1]->click();
  EXPECT_TRUE(s->rtfSafety->toPlainText().isEmpty());
  EXPECT_TRUE(readFile(platform::programPath("galecrest.log")).contains("ltg.html"));
}

// Skipped unless GALECREST_SCREENSHOT_DIR is set; it saves one grab each of About, the glossary
// with Supercell chosen, and the safety tips on option 2.
TEST_F(HelpWindowsTest, Screenshots) {
  const QByteArray shots = qgetenv("GALECREST_SCREENSHOT_DIR");
  if (shots.isEmpty()) GTEST_SKIP() << "GALECREST_SCREENSHOT_DIR is not set";
  const QString dir = QString::fromLocal8Bit(shots);
  CommandTable::Instance().Run(Command::About);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(AboutWindow::IfOpen()));
  EXPECT_TRUE(AboutWindow::IfOpen()->grab().save(dir + "/about.png"));
  CommandTable::Instance().Run(Command::Glossary);
  GlossaryWindow* g = GlossaryWindow::IfOpen();
  g->wordlist->setCurrentRow(int(GlossaryTerms().indexOf("Supercell")));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(g));
  EXPECT_TRUE(g->grab().save(dir + "/glossary.png"));
  CommandTable::Instance().Run(Command::SafetyTips);
  SafetyWindow* s = SafetyWindow::IfOpen();
  s->optTips[2]->click();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(s));
  EXPECT_TRUE(s->grab().save(dir + "/safety.png"));
}

}  // namespace
