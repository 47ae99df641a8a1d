// The find window frmFind over a viewer, driven offscreen by its controls.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include "library/windows/find_window.h"
#include "platform/message_box.h"
#include "support/find_control.h"
#include "support/wait.h"

using testing_support::Find;

namespace {

// The exact texts of the two messages the find window shows, used to build the expected outcomes.
const QString kPastEnd = "Search past end of document.";
QString CannotFind(const QString& text) { return "Cannot find '" + text + "' in the displayed product."; }

// One step of a search: type a search text (set, or typed key by key),
// replace the viewer's text, or search (by the button or by Enter) and
// expect an outcome: "<start>+<length>" for the selection in the viewer or
// the message shown, then " @<position>" for where the next search starts.
struct Step {
  // The meaning of text depends on kind: the search text for SetSearch and TypeSearch, the new
  // viewer text for SetViewer, and the expected outcome for Click and Enter.
  enum Kind { SetSearch, TypeSearch, SetViewer, Click, Enter } kind;
  QString text;
};
Step Search(const QString& text) { return {Step::SetSearch, text}; }
Step Type(const QString& text) { return {Step::TypeSearch, text}; }
Step Viewer(const QString& text) { return {Step::SetViewer, text}; }
Step Next(const QString& expected) { return {Step::Click, expected}; }
Step Enter(const QString& expected) { return {Step::Enter, expected}; }

// name becomes the suffix of the parameterised test's name, so it must be a valid identifier;
// viewer is the text loaded before the first step.
struct FindCase {
  const char* name;
  QString viewer;
  QList<Step> steps;
};

class FindTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Records each message text and checks that every box is titled "Galecrest" and has no icon.
    platform::setMessageHandler([this](const QString& text, const QString& title, platform::MsgIcon icon) {
      messages << text;
      EXPECT_EQ(title, "Galecrest");
      EXPECT_EQ(icon, platform::MsgIcon::NoIcon);
    });
    viewer.setObjectName("rtfEMWIN");
    // A read-only plain-text viewer, so the offsets in the cases count plain characters, with a
    // newline counting as one.
    viewer.setReadOnly(true);
    viewer.setAcceptRichText(false);
    viewer.show();
  }
  void TearDown() override {
    // Deletes a find window still open, so that the next test starts with Current null.
    if (FindWindow* w = FindWindow::Current()) delete w;
    platform::setMessageHandler({});
  }
  // The outcome of the last search.
  QString Outcome(const FindWindow& w) {
    QString what;
    if (!messages.isEmpty()) {
      what = messages.join(" | ");
      messages.clear();
    } else {
      const QTextCursor c = viewer.textCursor();
      what = QString("%1+%2").arg(c.selectionStart()).arg(c.selectionEnd() - c.selectionStart());
    }
    return what + QString(" @%1").arg(w.SearchPosition());
  }

  QTextEdit viewer;
  QStringList messages;
};

class FindNextCases : public FindTest, public ::testing::WithParamInterface<FindCase> {};

TEST_P(FindNextCases, SelectsEachMatchInTurn) {
  const FindCase& c = GetParam();
  viewer.setPlainText(c.viewer);
  FindWindow& w = FindWindow::ShowFor(&viewer);
  auto* txtFind = Find<QLineEdit>(w, "txtFind");
  auto* cmdFind = Find<QPushButton>(w, "cmdFind");
  ASSERT_TRUE(txtFind && cmdFind);
  // A new window starts its search at position 1, before any text.
  EXPECT_EQ(w.SearchPosition(), 1);
  int number = 0;
  for (const Step& step : c.steps) {
    SCOPED_TRACE(QString("step %1").arg(++number).toStdString());
    switch (step.kind) {
      case Step::SetSearch:
        txtFind->setText(step.text);
        EXPECT_EQ(w.SearchPosition(), 1) << "a change of the search text starts at the top";
        break;
      case Step::TypeSearch:
        // Typed key by key into the cleared field, as a user would type; the position must still
        // be back at 1.
        txtFind->setFocus();
        txtFind->clear();
        QTest::keyClicks(txtFind, step.text);
        EXPECT_EQ(txtFind->text(), step.text);
        EXPECT_EQ(w.SearchPosition(), 1);
        break;
      case Step::SetViewer:
        viewer.setPlainText(step.text);
        break;
      case Step::Click:
      case Step::Enter: {
        if (step.kind == Step::Click)
          cmdFind->click();
        else
          QTest::keyClick(txtFind, Qt::Key_Return);
        // Read before Outcome clears the messages.
        const bool reported = !messages.isEmpty();
        EXPECT_EQ(Outcome(w), step.text);
        if (reported) {
          // After a message, the whole search text is selected, so typing replaces it.
          EXPECT_EQ(txtFind->selectedText(), txtFind->text()) << "the search text is selected for a new one";
        }
        break;
      }
    }
  }
}

// A worked example for the first case: "tornado" is found at 0, then at 16 (15 characters plus the
// newline), then past the end resets to 1. In "aaa", after the match at 0 the search resumes at
// index 2, where "aa" does not fit. With an empty search text the position stays at 1. After
// Viewer("two one two two"), the search resumes from position 8, that is index 7, and finds 8.
const FindCase kFindCases[] = {
    {"LowerCaseFindsCapitalsAndMixedCase",
     "TORNADO WARNING\nTornado Watch",
     {Search("tornado"), Next("0+7 @8"), Next("16+7 @24"), Next(kPastEnd + " @1")}},
    {"TwoMatchesThenPastEndThenTheTopAgain",
     "hail, then HAIL",
     {Search("hail"), Next("0+4 @5"), Next("11+4 @16"), Next(kPastEnd + " @1"), Next("0+4 @5")}},
    {"OneCharacterSteps",
     "a-b-A-a",
     {Search("a"), Next("0+1 @2"), Next("4+1 @6"), Next("6+1 @8"), Next(kPastEnd + " @1"), Next("0+1 @2")}},
    {"OverlappingMatchesAreNotFoundTwice",
     "aaa",
     {Search("aa"), Next("0+2 @3"), Next(kPastEnd + " @1"), Next("0+2 @3")}},
    {"NotFoundIsReportedAtOnce",
     "SEVERE THUNDERSTORM WARNING",
     {Search("hail"), Next(CannotFind("hail") + " @1"), Next(CannotFind("hail") + " @1")}},
    {"EmptyViewer", "", {Search("wind"), Next(CannotFind("wind") + " @1"), Search(""), Next(CannotFind("") + " @1")}},
    {"EmptySearchTextIsFoundWhereTheSearchStands", "HAIL", {Search(""), Next("0+0 @1"), Next("0+0 @1")}},
    {"ChangingTheTextRestartsAtTheTop",
     "storm storm storm",
     {Search("storm"), Next("0+5 @6"), Next("6+5 @12"), Search("stor"), Next("0+4 @5"), Search("storm"),
      Next("0+5 @6")}},
    {"EnterRunsFindNext",
     "wind WIND",
     {Type("wind"), Enter("0+4 @5"), Enter("5+4 @10"), Enter(kPastEnd + " @1"), Type("WIN"), Enter("0+3 @4")}},
    {"TheViewersTextIsReadAnewForEachSearch",
     "one two",
     {Search("two"), Next("4+3 @8"), Viewer("two one two two"), Next("8+3 @12"), Next("12+3 @16"), Viewer("two"),
      Next(kPastEnd + " @1"), Next("0+3 @4")}},
};

// Each case's name becomes the test name, as in Searches/FindNextCases.EmptyViewer.
INSTANTIATE_TEST_SUITE_P(Searches, FindNextCases, ::testing::ValuesIn(kFindCases),
                         [](const ::testing::TestParamInfo<FindCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

TEST_F(FindTest, TheWindowAndItsControls) {
  // Only one find window exists at a time, and Current returns it or null.
  EXPECT_EQ(FindWindow::Current(), nullptr);
  FindWindow& w = FindWindow::ShowFor(&viewer);
  EXPECT_EQ(FindWindow::Current(), &w);
  EXPECT_EQ(w.objectName(), "frmFind");
  EXPECT_EQ(w.windowTitle(), "Find");
  EXPECT_TRUE(w.isVisible());
  EXPECT_FALSE(w.isModal());
  EXPECT_EQ(Find<QLabel>(w, "Label1")->text(), "Find What:");
  EXPECT_EQ(Find<QPushButton>(w, "cmdFind")->text(), "Find Next");
  EXPECT_EQ(Find<QPushButton>(w, "cmdClose")->text(), "Close");
  for (const char* name : {"Label1", "txtFind", "cmdFind", "cmdClose"})
    EXPECT_EQ(Find<QWidget>(w, name)->font().family(), "Arial") << name;
  // Shown again, it is the same window.
  EXPECT_EQ(&FindWindow::ShowFor(&viewer), &w);
}

// Close deletes the window; the next opening starts afresh.
TEST_F(FindTest, CloseUnloadsTheWindow) {
  viewer.setPlainText("TORNADO WARNING");
  FindWindow& w = FindWindow::ShowFor(&viewer);
  Find<QLineEdit>(w, "txtFind")->setText("warning");
  w.FindNext();
  // "warning" matches at 8 with length 7, so the next search starts at 8+7+1 = 16.
  EXPECT_EQ(w.SearchPosition(), 16);
  QPointer<FindWindow> old(&w);
  Find<QPushButton>(w, "cmdClose")->click();
  // Current is cleared at once, while deletion happens later, which the QPointer wait shows.
  EXPECT_EQ(FindWindow::Current(), nullptr);
  EXPECT_TRUE(testing_support::WaitUntil([&] { return old.isNull(); }));
  FindWindow& again = FindWindow::ShowFor(&viewer);
  // The new window has an empty field and starts again at position 1.
  EXPECT_EQ(Find<QLineEdit>(again, "txtFind")->text(), "");
  EXPECT_EQ(again.SearchPosition(), 1);
}

// The window opens over the text it searches, wherever that window stands,
// and Escape closes it.
TEST_F(FindTest, OpensOverItsTextAndEscapeClosesIt) {
  viewer.setPlainText("TORNADO WARNING");
  viewer.resize(500, 300);
  // Moves the viewer away from the screen corner, so "over its text" is a real check.
  viewer.move(420, 260);
  FindWindow& w = FindWindow::ShowFor(&viewer);
  const QRect text(viewer.mapToGlobal(QPoint(0, 0)), viewer.size());
  // The find window's centre must lie inside the viewer's on-screen rectangle.
  EXPECT_TRUE(text.contains(w.geometry().center())) << "at " << w.x() << "," << w.y();
  EXPECT_TRUE(text.intersects(w.geometry()));

  QPointer<FindWindow> old(&w);
  QWidget* focused = w.focusWidget();
  // The field has the focus on opening, so Escape is sent while typing in it.
  ASSERT_EQ(focused, Find<QLineEdit>(w, "txtFind"));
  QTest::keyClicks(focused, "warn");
  QTest::keyClick(focused, Qt::Key_Escape);
  EXPECT_EQ(FindWindow::Current(), nullptr);
  EXPECT_TRUE(testing_support::WaitUntil([&] { return old.isNull(); }));
}

// A match is selected in the viewer, which gets the focus.
TEST_F(FindTest, TheViewerShowsTheMatch) {
  viewer.setPlainText("FLASH FLOOD WARNING\nFLASH FLOOD WATCH");
  FindWindow& w = FindWindow::ShowFor(&viewer);
  Find<QLineEdit>(w, "txtFind")->setText("flood wa");
  Find<QPushButton>(w, "cmdFind")->click();
  EXPECT_EQ(viewer.textCursor().selectedText(), "FLOOD WA");
  // The viewer gets the focus later, so this waits for up to 5000 ms.
  EXPECT_TRUE(testing_support::WaitUntil([&] { return viewer.hasFocus(); }, 5000));
  Find<QPushButton>(w, "cmdFind")->click();
  // "FLASH FLOOD WARNING" plus its newline is 20 characters, and "FLASH " adds 6, so the second
  // match starts at 26.
  EXPECT_EQ(viewer.textCursor().selectionStart(), 26);
  EXPECT_EQ(viewer.textCursor().selectedText(), "FLOOD WA");
}

// A plain-text viewer is searched the same way.
TEST_F(FindTest, APlainTextViewer) {
  QPlainTextEdit plain;
  // The search ignores case here too: "HAIL" matches at 0 and then at 5, after "Hail" and the
  // newline.
  plain.setPlainText("Hail\nhail");
  plain.show();
  FindWindow& w = FindWindow::ShowFor(&plain);
  Find<QLineEdit>(w, "txtFind")->setText("HAIL");
  w.FindNext();
  EXPECT_EQ(plain.textCursor().selectionStart(), 0);
  w.FindNext();
  EXPECT_EQ(plain.textCursor().selectionStart(), 5);
  EXPECT_EQ(plain.textCursor().selectedText(), "hail");
  w.FindNext();
  // The third search shows only the past-end message.
  EXPECT_EQ(messages, QStringList({kPastEnd}));
}

}  // namespace
