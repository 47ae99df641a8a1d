// The property page "Color Options" (loading, what marks it changed, the
// colour buttons, applying and its order), the colour dialog's offset, and
// the about box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "support/find_control.h"
#include "tickerbox/text_layout.h"
#include "tickerbox/windows/color_picker.h"
#include "tickerbox/windows/frm_about.h"
#include "tickerbox/windows/tickerbox.h"

using testing_support::Find;

namespace {

class Reports {
 public:
  // previous_ takes the handler that SetControlErrorHandler returns, so the destructor can put it
  // back and one test's collector does not outlive it.
  Reports() : previous_(tkb::SetControlErrorHandler([this](const QString& text) { texts << text; })) {}
  ~Reports() { tkb::SetControlErrorHandler(previous_); }
  QStringList texts;

 private:
  tkb::ControlErrorHandler previous_;
};

// A crawler as the program's alert windows store it.
void SetUpCrawler(tkbTextScroll& control) {
  // BackColor 0x0080FF loads into the page as "&H80FF" and tkbHorizontal as index 2 of the scroll
  // direction list, as LoadsTheFirstControl checks.
  control.resize(400, 40);
  control.SetScrollSpeed(50);
  control.SetScrollRepeatCount(1000);
  control.SetFontColor(0xFFFFFF);
  control.SetShadowColor(0);
  control.SetScrollDirection(cTKBEnums::tkbHorizontal);
  control.SetTextAlign(cTKBEnums::tkbJustifyLeft);
  control.SetText(QStringLiteral("Tornado Warning"));
  control.SetBackColor(0x0080FF);
}

class OptionsTest : public ::testing::Test {
 public:  // the rows of the tables below reach the page through the fixture
  // The chooser is replaced by one that returns the fixture's choice, so the colour buttons open
  // no dialog and each row sets choice before the click; TearDown puts the previous chooser back.
  void SetUp() override {
    SetUpCrawler(control);
    QObject::connect(&control, &tkbTextScroll::propertyChanged, [this](const QString& name) { applied << name; });
    previousChooser = TKBTxtScrll::Options::SetColorChooser([this](QWidget*) { return choice; });
    // No value means the page loaded the control; applied is cleared afterwards so it holds only
    // what a later apply writes.
    ASSERT_FALSE(page.SetSelectedControls({&control}).has_value());
    applied.clear();
  }
  void TearDown() override { TKBTxtScrll::Options::SetColorChooser(previousChooser); }

  QLineEdit* Edit(const char* name) { return Find<QLineEdit>(page, QString::fromLatin1(name)); }
  QComboBox* List(const char* name) { return Find<QComboBox>(page, QString::fromLatin1(name)); }

  // Members are built in this order and destroyed in reverse, so reports collects for the whole
  // life of control and page, and page goes before the control it was given.
  Reports reports;
  tkbTextScroll control;
  TKBTxtScrll::Options page;
  QStringList applied;
  TKBTxtScrll::ColorChoice choice;
  TKBTxtScrll::Options::ColorChooser previousChooser;
};

TEST_F(OptionsTest, PageAndLists) {
  EXPECT_EQ(page.windowTitle(), QStringLiteral("Color Options"));
  struct Case {
    const char* list;
    QStringList items;
  };
  // Each item reads "number = name", with the item's index equal to that number.
  const Case cases[] = {
      {"cboBorderStyle", {"0 = None", "1 = FixedSingle"}},
      {"cboScrollDirection", {"0 = tkbDefault", "1 = tkbVertical", "2 = tkbHorizontal"}},
      {"cboShadowDirection",
       {"0 = tkbDropShadowDefault", "1 = tkbDropShadowNorthWest", "2 = tkbDropShadowNorthEast",
        "3 = tkbDropShadowSouthWest", "4 = tkbDropShadowSouthEast"}},
  };
  for (const Case& c : cases) {
    QStringList items;
    for (int i = 0; i < List(c.list)->count(); ++i) items << List(c.list)->itemText(i);
    EXPECT_EQ(items, c.items);
  }
  for (const char* label : {"Font Color:", "Shadow Color:", "Background Color:", "Shadow Depth:", "Scroll Rate:",
                            "Scroll Repeat:", "Border Style:", "Scroll Direction:", "Shadow Direction:", "Text:"}) {
    bool found = false;
    // The label may sit anywhere among the page's children and must match exactly, colon included.
    for (const QLabel* l : page.findChildren<QLabel*>()) found = found || l->text() == QLatin1String(label);
    EXPECT_TRUE(found) << label;
  }
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(Find<QPushButton>(page, QStringLiteral("btnShowColor%1").arg(i))->text(), QStringLiteral("..."));
  EXPECT_EQ(Find<QCheckBox>(page, QStringLiteral("chkWordWrap"))->text(), QStringLiteral("WordWrap"));
}

TEST_F(OptionsTest, LoadsTheFirstControl) {
  struct Case {
    const char* field;
    const char* text;
  };
  // ShadowSize 3 and ShadowDirection index 4 are not set by SetUpCrawler, so they come from the
  // control's defaults.
  const Case cases[] = {
      {"txtBackgroundColor", "&H80FF"}, {"txtFontColor", "&HFFFFFF"}, {"txtShadowColor", "&H0"},
      {"txtScrollRepeat", "1000"},      {"txtScrollSpeed", "50"},     {"txtShadowSize", "3"},
      {"txtText", "Tornado Warning"},
  };
  for (const Case& c : cases) EXPECT_EQ(Edit(c.field)->text(), QString::fromLatin1(c.text)) << c.field;
  EXPECT_EQ(List("cboScrollDirection")->currentIndex(), 2);
  EXPECT_EQ(List("cboShadowDirection")->currentIndex(), 4);
  EXPECT_EQ(List("cboBorderStyle")->currentIndex(), 0);
  EXPECT_FALSE(Find<QCheckBox>(page, QStringLiteral("chkWordWrap"))->isChecked());
  EXPECT_FALSE(page.Changed());
}

TEST_F(OptionsTest, WhatMarksThePageChanged) {
  struct Case {
    const char* what;
    std::function<void(OptionsTest&)> edit;
    bool marks;
  };
  // Every edit marks the page changed except the background colour, by its field or by its button;
  // merely opening and closing the scroll direction list, or the text field losing the focus
  // without an edit, marks it too.
  const Case cases[] = {
      {"font colour", [](OptionsTest& t) { t.Edit("txtFontColor")->setText("&HFF"); }, true},
      {"shadow colour", [](OptionsTest& t) { t.Edit("txtShadowColor")->setText("&HFF"); }, true},
      {"background colour", [](OptionsTest& t) { t.Edit("txtBackgroundColor")->setText("&HFF"); }, false},
      {"shadow depth", [](OptionsTest& t) { t.Edit("txtShadowSize")->setText("2"); }, true},
      {"scroll rate", [](OptionsTest& t) { t.Edit("txtScrollSpeed")->setText("20"); }, true},
      {"scroll repeat", [](OptionsTest& t) { t.Edit("txtScrollRepeat")->setText("2"); }, true},
      {"text", [](OptionsTest& t) { t.Edit("txtText")->setText("x"); }, true},
      {"text losing the focus", [](OptionsTest& t) { emit t.Edit("txtText")->editingFinished(); }, true},
      {"word wrap", [](OptionsTest& t) { Find<QCheckBox>(t.page, QStringLiteral("chkWordWrap"))->click(); }, true},
      {"border style", [](OptionsTest& t) { t.List("cboBorderStyle")->setCurrentIndex(1); }, true},
      {"shadow direction", [](OptionsTest& t) { t.List("cboShadowDirection")->setCurrentIndex(1); }, true},
      {"opening the scroll direction list",
       [](OptionsTest& t) {
         t.List("cboScrollDirection")->showPopup();
         t.List("cboScrollDirection")->hidePopup();
       },
       true},
      {"background colour button",
       [](OptionsTest& t) {
         t.choice = {0xFF, false};
         t.page.btnShowColor_Click(2);
       },
       false},
      {"font colour button",
       [](OptionsTest& t) {
         t.choice = {0xFF, false};
         t.page.btnShowColor_Click(0);
       },
       true},
  };
  for (const Case& c : cases) {
    // Loading again clears Changed, so each row is measured from an unchanged page.
    page.PropertyPage_SelectionChanged();
    ASSERT_FALSE(page.Changed());
    c.edit(*this);
    EXPECT_EQ(page.Changed(), c.marks) << c.what;
  }
}

TEST_F(OptionsTest, ColourButtons) {
  struct Case {
    int index;
    TKBTxtScrll::ColorChoice choice;
    const char* field;
    const char* text;
  };
  // A chosen colour is written as ColorText gives it (0 gives "&H0"); when the choice's second
  // member is true the field keeps its text.
  const Case cases[] = {
      {0, {0x123456, true}, "txtFontColor", "&HFFFFFF"},  // cancelled: unchanged
      {0, {0, false}, "txtFontColor", "&H0"},             // black
      {1, {0x808080, false}, "txtShadowColor", "&H808080"},
      {2, {0x0000FF, false}, "txtBackgroundColor", "&HFF"},
  };
  for (const Case& c : cases) {
    // Each row starts again from the control's values, so the cancelled row still sees "&HFFFFFF".
    page.PropertyPage_SelectionChanged();
    choice = c.choice;
    page.btnShowColor_Click(c.index);
    EXPECT_EQ(Edit(c.field)->text(), QString::fromLatin1(c.text)) << c.index;
  }
}

TEST_F(OptionsTest, AppliesInItsOrder) {
  // The edits come in any order; applying writes all eleven properties in the page's own order,
  // unchanged ones such as WordWrap and ScrollDirection too.
  Edit("txtText")->setText("Flood Warning");
  Edit("txtScrollSpeed")->setText("20");
  Edit("txtBackgroundColor")->setText("&HFF");
  Edit("txtScrollRepeat")->setText("2.5");
  List("cboBorderStyle")->setCurrentIndex(1);
  EXPECT_FALSE(page.PropertyPage_ApplyChanges().has_value());
  EXPECT_EQ(applied,
            QStringList({"WordWrap", "BackColor", "FontColor", "ShadowColor", "ScrollRepeatCount", "ScrollSpeed",
                         "ShadowSize", "Text", "ScrollDirection", "ShadowDirection", "BorderStyle"}));
  EXPECT_EQ(control.Text(), QStringLiteral("Flood Warning"));
  EXPECT_EQ(control.ScrollSpeed(), 20);
  EXPECT_EQ(control.BackColor(), 0xFFu);
  // The repeat text "2.5" is stored as a single, not rounded.
  EXPECT_EQ(control.ScrollRepeatCount(), 2.5f);
  EXPECT_EQ(control.BorderStyle(), cTKBEnums::FixedSingle);
  EXPECT_EQ(control.ScrollDirection(), cTKBEnums::tkbHorizontal);
  EXPECT_TRUE(reports.texts.isEmpty());
}

TEST_F(OptionsTest, ApplyStopsAtATextThatIsNoNumber) {
  // ShadowColor is written after FontColor, so applying reaches the font colour and then fails on
  // "grey"; Text comes later and is never written.
  Edit("txtShadowColor")->setText("grey");
  Edit("txtFontColor")->setText("&HFF");
  Edit("txtText")->setText("never written");
  const std::optional<QString> failure = page.PropertyPage_ApplyChanges();
  ASSERT_TRUE(failure.has_value());
  EXPECT_TRUE(failure->contains(QStringLiteral("Type mismatch"))) << failure->toStdString();
  // Nothing written before the failure is undone: FontColor keeps 0xFF.
  EXPECT_EQ(applied, QStringList({"WordWrap", "BackColor", "FontColor"}));
  EXPECT_EQ(control.FontColor(), 0xFFu);
  EXPECT_EQ(control.Text(), QStringLiteral("Tornado Warning"));
}

TEST_F(OptionsTest, OnlyTheFirstOfSeveralControls) {
  tkbTextScroll second;
  second.SetText(QStringLiteral("second"));
  QStringList secondNotified;
  QObject::connect(&second, &tkbTextScroll::propertyChanged, [&](const QString& n) { secondNotified << n; });
  // With two controls the page loads and writes only the first, and the second gets no
  // propertyChanged.
  page.SetSelectedControls({&control, &second});
  EXPECT_EQ(Edit("txtText")->text(), QStringLiteral("Tornado Warning"));
  Edit("txtText")->setText("first only");
  page.PropertyPage_ApplyChanges();
  EXPECT_EQ(control.Text(), QStringLiteral("first only"));
  EXPECT_EQ(second.Text(), QStringLiteral("second"));
  EXPECT_TRUE(secondNotified.isEmpty());
}

TEST_F(OptionsTest, LoadingAValueWithoutItemFails) {
  // Direction 5 has no item in the three-item list, so loading reports "Invalid property value".
  control.SetScrollDirection(static_cast<tkbTextScroll::tkbScrollText_ScrollDirection>(5));
  const std::optional<QString> failure = page.PropertyPage_SelectionChanged();
  ASSERT_TRUE(failure.has_value());
  EXPECT_TRUE(failure->contains(QStringLiteral("Invalid property value")));
}

TEST_F(OptionsTest, ApplyButtonFollowsChanged) {
  QPushButton* apply = nullptr;
  // The button is found by its text with the '&' of its shortcut removed.
  for (QPushButton* b : page.findChildren<QPushButton*>())
    if (b->text().remove('&') == QLatin1String("Apply")) apply = b;
  ASSERT_NE(apply, nullptr);
  EXPECT_FALSE(apply->isEnabled());
  Edit("txtScrollSpeed")->setText("30");
  EXPECT_TRUE(apply->isEnabled());
  // Clicking Apply applies the page and clears Changed, which disables the button again.
  apply->click();
  EXPECT_EQ(control.ScrollSpeed(), 30);
  EXPECT_FALSE(page.Changed());
  EXPECT_FALSE(apply->isEnabled());
}

TEST(TickerboxColorDialog, MovedTenPixelsFromWhereItWouldAppear) {
  QWidget owner;
  owner.setGeometry(100, 100, 400, 300);
  owner.show();
  QColorDialog plain(&owner);
  // A dialog drawn by Qt gets a widget position that can be compared; the plain one, with the same
  // owner, shows where the moved one would have appeared.
  plain.setOption(QColorDialog::DontUseNativeDialog);
  plain.show();
  QColorDialog moved(&owner);
  moved.setOption(QColorDialog::DontUseNativeDialog);
  TKBTxtScrll::MoveWhenShown(&moved);
  moved.show();
  EXPECT_EQ(moved.pos(), plain.pos() + QPoint(10, 10));
  // Only once.
  moved.hide();
  // After being moved back and shown again it stays put: the shift of (10, 10) applies to the
  // first show only.
  moved.move(plain.pos());
  moved.show();
  EXPECT_EQ(moved.pos(), plain.pos());
}

// ---- The about box ----

TEST(TickerboxAbout, Window) {
  // "|" separates the lines, so "||" gives an empty line between them.
  EXPECT_EQ(
      TKBTxtScrll::frmAbout::AboutText(),
      QStringLiteral("tkbTextScroll|v2.0.5||by|Galecrest|Developers||Scrolling text control||Ships with Galecrest"));
  TKBTxtScrll::frmAbout about;
  EXPECT_EQ(about.size(), QSize(320, 134));
  EXPECT_EQ(about.windowTitle(), QStringLiteral("Tickerbox"));
  struct Case {
    const char* child;
    QRect geometry;
  };
  const Case cases[] = {
      {"Picture1", {40, 4, 30, 32}}, {"Picture2", {4, 48, 67, 82}}, {"tkbTextScroll1", {76, 4, 237, 125}}};
  for (const Case& c : cases)
    EXPECT_EQ(Find<QWidget>(about, QString::fromLatin1(c.child))->geometry(), c.geometry) << c.child;
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  // Centred on the primary screen, halving with Div2 as the layout code does.
  EXPECT_EQ(about.pos(), QPoint(tkb::Div2(screen.width() - 320), tkb::Div2(screen.height() - 134)));

  tkbTextScroll* scroller = about.Scroller();
  // The two extra "|" add two empty last lines, which StaysOpenLongEnoughToBeRead relies on.
  EXPECT_EQ(scroller->Text(), TKBTxtScrll::frmAbout::AboutText() + "||");
  EXPECT_TRUE(scroller->IsScrolling());
  EXPECT_EQ(scroller->ScrollDirection(), cTKBEnums::tkbVertical);
  EXPECT_EQ(scroller->TextAlign(), cTKBEnums::tkbJustifyCenter);
  EXPECT_TRUE(scroller->WordWrap());
  EXPECT_EQ(scroller->Font().family(), QStringLiteral("Arial"));
  EXPECT_EQ(scroller->Font().pointSize(), 18);
  EXPECT_TRUE(scroller->Font().bold());
  EXPECT_EQ(scroller->FontColor(), 0x0000FFu);
  EXPECT_EQ(scroller->ShadowColor(), 0x808080u);
  EXPECT_EQ(scroller->ShadowSize(), 3);
  EXPECT_EQ(scroller->ShadowDirection(), cTKBEnums::tkbDropShadowSouthEast);
  EXPECT_EQ(scroller->BackColor(), 0x00C0FFFFu);
  EXPECT_EQ(scroller->ScrollSpeed(), 16);
  // A repeat count of 0 never stops the scrolling, so the box ends at its first pass by itself, as
  // the next test shows.
  EXPECT_EQ(scroller->ScrollRepeatCount(), 0.0f);
  // Word-wrapped to the scroller's width: "Scrolling text control" does not fit on one line.
  EXPECT_GT(scroller->TextLines().size(), 9);
}

TEST(TickerboxAbout, ClosesOnClickKeyOrEndOfFirstPass) {
  struct Case {
    const char* what;
    std::function<void(TKBTxtScrll::frmAbout&)> act;
  };
  // Press and release are sent straight to the widget; the release carries no button held.
  auto click = [](QWidget* w) {
    const QPointF at(5, 5);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton,
                    type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(w, &e);
    }
  };
  const Case cases[] = {
      {"click on the window", [&](TKBTxtScrll::frmAbout& a) { click(&a); }},
      {"click on Picture1", [&](TKBTxtScrll::frmAbout& a) { click(Find<QWidget>(a, QStringLiteral("Picture1"))); }},
      {"click on Picture2", [&](TKBTxtScrll::frmAbout& a) { click(Find<QWidget>(a, QStringLiteral("Picture2"))); }},
      {"key press",
       [](TKBTxtScrll::frmAbout& a) {
         QKeyEvent e(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
         QApplication::sendEvent(&a, &e);
       }},
      {"end of the first pass",
       [](TKBTxtScrll::frmAbout& a) {
         // The ticks are driven directly rather than by the timer; the bound stops the loop if the
         // box never closes.
         for (int i = 0; i < 100000 && a.isVisible(); ++i) a.Scroller()->Timer1_Timer();
       }},
  };
  for (const Case& c : cases) {
    TKBTxtScrll::frmAbout about;
    about.show();
    ASSERT_TRUE(about.isVisible());
    c.act(about);
    EXPECT_FALSE(about.isVisible()) << c.what;
    EXPECT_FALSE(about.Scroller()->IsScrolling()) << c.what;
  }
  // A click on the scroller itself does not close it.
  TKBTxtScrll::frmAbout about;
  about.show();
  // A click on the scroller is not one of the closing clicks, so the box stays open.
  click(about.Scroller());
  EXPECT_TRUE(about.isVisible());
}

// The box stays open long enough to be read: its first pass, which closes
// it, takes seconds, not one; and the pass carries the text's last line up
// into the face before it ends.
TEST(TickerboxAbout, StaysOpenLongEnoughToBeRead) {
  TKBTxtScrll::frmAbout about;
  about.show();
  tkbTextScroll* scroller = about.Scroller();
  // The third line from the end is the last line of text; the last two are the empty lines from
  // the added "||".
  const QStringList lines = scroller->TextLines();
  ASSERT_GE(lines.size(), 3);
  EXPECT_FALSE(lines[lines.size() - 3].isEmpty());
  EXPECT_TRUE(lines[lines.size() - 2].isEmpty() && lines.last().isEmpty());
  int ticks = 0;
  while (about.isVisible() && ticks < 100000) {
    scroller->Timer1_Timer();
    ++ticks;
  }
  EXPECT_FALSE(about.isVisible());
  // ScrollSpeed counts as milliseconds per tick: at 16, between 6000 and 15000 ms means 375 to 937
  // ticks.
  const int milliseconds = ticks * scroller->ScrollSpeed();
  EXPECT_GE(milliseconds, 6000) << ticks << " ticks";
  EXPECT_LE(milliseconds, 15000) << ticks << " ticks";
}

TEST(TickerboxAbout, AboutIsModal) {
  tkbTextScroll control;
  bool wasModal = false;
  // The zero timer fires inside the modal loop that About starts; it records whether the active
  // modal widget is the about box and closes it with a key press so that About returns.
  QTimer::singleShot(0, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    wasModal = modal && modal->objectName() == QLatin1String("frmAbout");
    if (!modal) return;
    QKeyEvent e(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(modal, &e);
  });
  // Called by name through the meta-object, so About must be invokable; the direct call blocks
  // here until the box is closed.
  QMetaObject::invokeMethod(&control, "About");  // returns once the box is closed
  EXPECT_TRUE(wasModal);
}

}  // namespace
