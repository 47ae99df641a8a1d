// The control under the offscreen platform: its interface and persistence,
// which setters lay out and notify, rendering checked on grabbed images,
// passes driven tick by tick, file loading, the error reports and the
// factory.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLibrary>
#include <QMetaProperty>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <climits>
#include <memory>

#include "support/in_place.h"
#include "tickerbox/text_layout.h"
#include "tickerbox/values.h"
#include "tickerbox/windows/tickerbox.h"

namespace {

// The text the control substitutes when its text cannot be laid out; the fallback tests compare
// Text() and TextLines() against it.
const QString kFallback = QString::fromLatin1(tkb::kFallbackText);

// Collects the error reports in place of the message box.
class Reports {
 public:
  // The handler lambda captures this, so a Reports must stay in place while it is installed. The
  // previous handler is kept and put back by the destructor, so reports go to this list only
  // during the fixture's lifetime.
  Reports() : previous_(tkb::SetControlErrorHandler([this](const QString& text) { texts << text; })) {}
  ~Reports() { tkb::SetControlErrorHandler(previous_); }
  QStringList texts;

 private:
  tkb::ControlErrorHandler previous_;
};

// Builds the exact text a report is expected to carry: the procedure gets the control's prefix,
// and the third field of the error is 0. For example, Report("Function StopScroll", 380, "Invalid
// property value") is the text StopScroll reports after a second layout failure.
QString Report(const char* procedure, int number, const char* description) {
  return tkb::ErrorReportText(QStringLiteral("(User Control) tkbTextScroll::") + QLatin1String(procedure),
                              {number, QString::fromLatin1(description), 0});
}

// A font with plain pixels: no smoothing, so every pixel of a glyph has the
// colour it was drawn in.
QFont CrispFont(int pixels = 28) {
  // A pixel size, not a point size, keeps the glyph metrics the tests compute in pixels.
  // RenderTest uses the default 28.
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(pixels);
  font.setBold(true);
  font.setStyleStrategy(QFont::NoAntialias);
  return font;
}

class TextScrollTest : public ::testing::Test {
 protected:
  // The 300x40 face gives the starting values the tests expect: ScrollY starts at the face height
  // 40 and ScrollX at the face width 300.
  void SetUp() override {
    control.resize(300, 40);
    // Ticks are driven by hand: an interval of 0 keeps the timer from ticking.
    control.SetScrollSpeed(0);
    // Records ScrollY at the moment of each notification, so a test can tell whether the
    // notification came before a layout reset ScrollY or after it.
    QObject::connect(&control, &tkbTextScroll::propertyChanged, [this](const QString& name) {
      notified << name;
      scrollYAtNotify = control.ScrollY();
    });
    QObject::connect(&control, &tkbTextScroll::ScrollFinished, [this] { ++finished; });
    notified.clear();
  }

  // Ticks until a pass ends; the number of ticks it took, -1 when none ended.
  int RunPass(int limit = 100000) {
    // The count starts at 1. If ScrollFinished fires during the third call, the result is 3. The
    // limit stops a pass that never ends from hanging the test.
    const int before = finished;
    for (int n = 1; n <= limit; ++n) {
      control.Timer1_Timer();
      if (finished > before) return n;
    }
    return -1;
  }

  // Found by object name. The result is null when no such child exists, and the tests dereference
  // it, so they need the control to have a timer named Timer1.
  QTimer* Timer1() { return control.findChild<QTimer*>(QStringLiteral("Timer1")); }

  // Declared before control, so it is built first and destroyed last. Reports made while the
  // control is being destroyed still reach this list and not the previous handler.
  Reports reports;
  tkbTextScroll control;
  QStringList notified;
  // Stays -1 until the first notification.
  float scrollYAtNotify = -1;
  int finished = 0;
};

// 81x33 is the picture's size before any layout, and TextLines holds a single empty line until
// text is laid out.
TEST_F(TextScrollTest, NewControl) {
  tkbTextScroll fresh;
  EXPECT_EQ(fresh.Text(), QString());
  EXPECT_EQ(fresh.FontColor(), 0u);
  EXPECT_EQ(fresh.ShadowColor(), 0x808080u);
  EXPECT_EQ(fresh.ShadowSize(), 3);
  EXPECT_EQ(fresh.ShadowDirection(), cTKBEnums::tkbDropShadowSouthEast);
  EXPECT_EQ(fresh.ScrollDirection(), cTKBEnums::tkbVertical);
  EXPECT_EQ(fresh.ScrollRepeatCount(), 1.0f);
  EXPECT_EQ(fresh.TextAlign(), cTKBEnums::tkbJustifyCenter);
  EXPECT_FALSE(fresh.WordWrap());
  EXPECT_EQ(fresh.ScrollSpeed(), 10);
  EXPECT_FALSE(fresh.IsScrolling());
  EXPECT_EQ(fresh.PictureImage().size(), QSize(81, 33));
  EXPECT_EQ(fresh.TextLines(), QStringList({""}));
  // Setting the text lays it out, but the timer stays off until StartScroll.
  fresh.SetText(QStringLiteral("A"));
  EXPECT_GT(fresh.PictureImage().height(), 33);
  EXPECT_FALSE(fresh.IsScrolling());
}

// propertyOffset and methodOffset skip what QWidget declares. What is left are the control's own
// properties and signals, in declaration order.
TEST_F(TextScrollTest, InterfaceInSlotOrder) {
  const QMetaObject* meta = control.metaObject();
  QStringList names;
  for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) names << meta->property(i).name();
  EXPECT_EQ(names, QStringList({"BackColor", "Enabled", "Font", "BackStyle", "BorderStyle", "Text", "FontColor",
                                "ShadowColor", "ShadowSize", "ShadowDirection", "ScrollDirection", "ScrollSpeed",
                                "ScrollRepeatCount", "TextAlign", "IsScrolling", "WordWrap"}));
  EXPECT_FALSE(meta->property(meta->indexOfProperty("IsScrolling")).isWritable());
  // indexOfMethod takes normalized signatures and returns -1 when a method is absent, which the
  // check reports together with the method's name.
  for (const char* method : {"About()", "Refresh()", "StartScroll()", "StopScroll()", "LoadFromFile(QString)"})
    EXPECT_GE(meta->indexOfMethod(method), 0) << method;
  QStringList events;
  for (int i = meta->methodOffset(); i < meta->methodCount(); ++i)
    if (meta->method(i).methodType() == QMetaMethod::Signal) events << meta->method(i).name();
  EXPECT_EQ(events, QStringList({"Click", "DblClick", "KeyDown", "KeyPress", "KeyUp", "MouseDown", "MouseMove",
                                 "MouseUp", "ScrollFinished", "propertyChanged"}));
}

// Checks key order as well as values. tkbBackStyle is declared with Opaque (1) before Transparent
// (0), so the order is not sorted by value.
TEST_F(TextScrollTest, Enumerations) {
  struct Case {
    const char* enumeration;
    QList<QPair<QByteArray, int>> members;
  };
  const Case cases[] = {
      {"tkbScrollText_ScrollDirection", {{"tkbDefault", 0}, {"tkbVertical", 1}, {"tkbHorizontal", 2}}},
      {"tkbScrollText_TextJustify",
       {{"tkbJustifyDefault", 0}, {"tkbJustifyCenter", 1}, {"tkbJustifyRight", 2}, {"tkbJustifyLeft", 3}}},
      {"tkbScrollText_DropShadowDirection",
       {{"tkbDropShadowDefault", 0},
        {"tkbDropShadowNorthWest", 1},
        {"tkbDropShadowNorthEast", 2},
        {"tkbDropShadowSouthWest", 3},
        {"tkbDropShadowSouthEast", 4}}},
      {"tkbBorderStyles", {{"None", 0}, {"FixedSingle", 1}}},
      {"tkbBackStyle", {{"Opaque", 1}, {"Transparent", 0}}},
  };
  const QMetaObject& meta = cTKBEnums::staticMetaObject;
  for (const Case& c : cases) {
    const QMetaEnum e = meta.enumerator(meta.indexOfEnumerator(c.enumeration));
    // indexOfEnumerator gives -1 for an unknown name, and enumerator(-1) is invalid, so a misspelt
    // enumeration stops here and does not compare garbage.
    ASSERT_TRUE(e.isValid()) << c.enumeration;
    ASSERT_EQ(e.keyCount(), c.members.size()) << c.enumeration;
    for (int i = 0; i < e.keyCount(); ++i) {
      EXPECT_EQ(QByteArray(e.key(i)), c.members[i].first);
      EXPECT_EQ(e.value(i), c.members[i].second);
    }
  }
}

// Which setters lay out (the pass restarts: ScrollY back at the face height),
// and whether the notification comes before or after the layout.
TEST_F(TextScrollTest, SettersNotifyAndLayOut) {
  struct Case {
    const char* property;
    QVariant value;
    bool laysOut;
    bool notifiesAfterLayout;
  };
  const Case cases[] = {
      {"BackColor", QVariant::fromValue<quint32>(0x00FF00), true, false},
      {"Enabled", false, false, false},
      {"Font", QVariant::fromValue(CrispFont(20)), true, true},
      {"BackStyle", 0, false, false},
      {"BorderStyle", 1, false, false},
      {"Text", QStringLiteral("C|D"), true, true},
      {"FontColor", QVariant::fromValue<quint32>(0xFF), true, true},
      {"ShadowColor", QVariant::fromValue<quint32>(0xFF00), true, true},
      {"ShadowSize", 2, true, true},
      {"ShadowDirection", 1, true, true},
      {"ScrollDirection", 0, true, true},
      {"ScrollSpeed", 0, false, false},
      {"ScrollRepeatCount", 3.0f, false, false},
      {"TextAlign", 2, true, true},
      {"WordWrap", true, true, true},
  };
  // A layout resets ScrollY to this value, so after a layout ScrollY reads 40 and without one it
  // still reads 35.
  const float start = 40;  // the face height
  for (const Case& c : cases) {
    // Every row starts from a fresh layout and five ticks, leaving ScrollY at 35. The
    // ScrollDirection row leaves the direction at 0 for later rows, and those rows still reach 35,
    // so tkbDefault also scrolls one pixel a tick upward.
    control.SetText(QStringLiteral("A|B"));
    control.StartScroll();
    for (int i = 0; i < 5; ++i) control.Timer1_Timer();
    ASSERT_EQ(control.ScrollY(), start - 5);
    notified.clear();
    // BackColor is the one row that lays out but notifies first; its handler sees ScrollY 35 while
    // the value afterwards is 40.
    EXPECT_TRUE(control.setProperty(c.property, c.value)) << c.property;
    EXPECT_EQ(notified, QStringList({c.property}));
    EXPECT_EQ(control.ScrollY(), c.laysOut ? start : start - 5) << c.property;
    if (c.laysOut) {
      EXPECT_EQ(scrollYAtNotify, c.notifiesAfterLayout ? start : start - 5) << c.property;
    }
    // None of the setters stops a pass that is running.
    EXPECT_TRUE(control.IsScrolling()) << c.property;
    // Put the face back for the next row.
    control.SetEnabled(true);
    control.SetBorderStyle(cTKBEnums::None);
    control.SetBackStyle(cTKBEnums::Opaque);
  }
  EXPECT_TRUE(reports.texts.isEmpty()) << reports.texts.join('\n').toStdString();
}

// Values outside the enumerations, and even a negative shadow size, are stored and read back as
// given, with no report.
TEST_F(TextScrollTest, UnlistedValuesAreStored) {
  struct Case {
    const char* property;
    int value;
  };
  const Case cases[] = {{"TextAlign", 7}, {"ShadowDirection", 9}, {"ScrollDirection", 5}, {"ShadowSize", -4}};
  for (const Case& c : cases) {
    control.setProperty(c.property, c.value);
    EXPECT_EQ(control.property(c.property).toInt(), c.value) << c.property;
  }
  EXPECT_TRUE(reports.texts.isEmpty());
}

// A refused value is reported with error 380 under "Property Let <name>", and the old value stays.
// Those are ScrollSpeed 0 from SetUp, BorderStyle 0 and BackStyle 1. The propertyChanged signal
// fires anyway.
TEST_F(TextScrollTest, RefusedValuesAreReportedAndStillNotified) {
  struct Case {
    const char* property;
    QVariant value;
    QVariant kept;
  };
  const Case cases[] = {
      {"ScrollSpeed", -1, 0},
      {"ScrollSpeed", 70000, 0},
      {"BorderStyle", 5, 0},
      {"BackStyle", 3, 1},
  };
  for (const Case& c : cases) {
    reports.texts.clear();
    notified.clear();
    control.setProperty(c.property, c.value);
    EXPECT_EQ(
        reports.texts,
        QStringList({Report((std::string("Property Let ") + c.property).c_str(), 380, "Invalid property value")}));
    EXPECT_EQ(control.property(c.property).toInt(), c.kept.toInt()) << c.property;
    EXPECT_EQ(notified, QStringList({c.property}));
  }
}

// The timer runs only while the control is scrolling and the interval is not zero. Changing the
// speed moves the interval but never starts a stopped scroll.
TEST_F(TextScrollTest, IntervalZeroNeverTicks) {
  control.SetText(QStringLiteral("A"));
  control.StartScroll();
  EXPECT_TRUE(control.IsScrolling());
  EXPECT_FALSE(Timer1()->isActive());  // on, but an interval of 0 does not tick
  control.SetScrollSpeed(50);
  EXPECT_TRUE(Timer1()->isActive());
  EXPECT_EQ(Timer1()->interval(), 50);
  control.SetScrollSpeed(0);
  EXPECT_FALSE(Timer1()->isActive());
  EXPECT_TRUE(control.IsScrolling());
  control.StopScroll();
  control.SetScrollSpeed(50);
  EXPECT_FALSE(Timer1()->isActive());  // the speed does not start the timer
}

// Both calls return false here, even when they succeed. StopScroll clears the pass count and puts
// ScrollY back at the face height 40.
TEST_F(TextScrollTest, StartAndStopScroll) {
  control.SetText(QStringLiteral("A"));
  control.SetScrollRepeatCount(3);
  EXPECT_FALSE(control.StartScroll());
  ASSERT_GT(RunPass(), 0);
  EXPECT_EQ(control.PassCount(), 1);
  EXPECT_FALSE(control.StartScroll());
  EXPECT_EQ(control.PassCount(), 1);  // StartScroll does not reset the count
  EXPECT_FALSE(control.StopScroll());
  EXPECT_EQ(control.PassCount(), 0);
  EXPECT_FALSE(control.IsScrolling());
  EXPECT_EQ(control.ScrollY(), 40);
}

// An empty text is ignored entirely: the lines, the picture and the position all stay. Three ticks
// leave ScrollY at 37, and the next tick gives 36.
TEST_F(TextScrollTest, EmptyTextLeavesTheOldPictureScrolling) {
  control.SetText(QStringLiteral("A|B"));
  control.StartScroll();
  for (int i = 0; i < 3; ++i) control.Timer1_Timer();
  const QImage picture = control.PictureImage();
  control.SetText(QString());
  EXPECT_EQ(control.TextLines(), QStringList({"A", "B"}));
  EXPECT_EQ(control.ScrollY(), 37);
  EXPECT_EQ(control.PictureImage(), picture);
  EXPECT_TRUE(control.IsScrolling());
  control.Timer1_Timer();
  EXPECT_EQ(control.ScrollY(), 36);
}

// Runs horizontally on a small face to keep each pass short. In the 2.5 row the control still
// scrolls after passes 1 and 2 and stops after pass 3, so the fractional count yields three
// passes. Counts of 0 and -1 keep scrolling through all five passes driven.
TEST_F(TextScrollTest, RepeatCounts) {
  struct Case {
    float repeat;
    int passes;          // driven
    int scrollingUntil;  // passes after which the control still scrolls; -1 for all
  };
  const Case cases[] = {{1, 1, 0}, {2.5f, 3, 2}, {0, 5, -1}, {-1, 5, -1}};
  control.resize(50, 30);
  control.SetScrollDirection(cTKBEnums::tkbHorizontal);
  control.SetText(QStringLiteral("A"));
  for (const Case& c : cases) {
    control.SetScrollRepeatCount(c.repeat);
    // Stopping before starting resets the position and the pass count, so each row begins at the
    // start of a pass.
    control.StopScroll();
    control.StartScroll();
    finished = 0;
    for (int pass = 1; pass <= c.passes; ++pass) {
      ASSERT_GT(RunPass(), 0) << c.repeat;
      EXPECT_EQ(finished, pass);
      EXPECT_EQ(control.IsScrolling(), c.scrollingUntil < 0 || pass <= c.scrollingUntil) << c.repeat << " " << pass;
    }
    // In every row, including the ones that never stop, the pass count reads 0 after the driven
    // passes.
    EXPECT_EQ(control.PassCount(), 0) << c.repeat;
  }
}

TEST_F(TextScrollTest, PassLengths) {
  const QFont font = CrispFont(20);
  control.SetFont(font);
  // Vertical: the picture rises 1 pixel a tick, picture height + 1 ticks.
  control.SetText(QStringLiteral("A|B|C"));
  // Measured against the picture image, so the metrics match the device the control draws on.
  const int lineHeight = QFontMetrics(font, &control.PictureImage()).height();
  // Say lineHeight were 23: the picture would be (3+23)*2+40+20 = 112 pixels high, and the pass
  // would take 113 ticks.
  EXPECT_EQ(control.PictureImage().height(), (3 + lineHeight) * 2 + 40 + 20);
  control.StartScroll();
  EXPECT_EQ(RunPass(), control.PictureImage().height() + 1);
  // Horizontal: 10 pixels a tick until ScrollX is below -(T + 23).
  control.SetScrollDirection(cTKBEnums::tkbHorizontal);
  control.SetText(QStringLiteral("Tornado|Warning"));
  // Horizontally the lines are joined onto one line with four spaces between them.
  EXPECT_EQ(control.TextLines(), QStringList({"Tornado    Warning"}));
  const int T = QFontMetrics(font, &control.PictureImage()).horizontalAdvance(QStringLiteral("Tornado    Warning"));
  EXPECT_EQ(control.PictureImage().width(), 3 + T + 300 + 20);
  EXPECT_EQ(control.PictureImage().height(), 3 + lineHeight + 1);
  control.StartScroll();
  // ScrollX starts at 300 and loses 10 a tick, so after n ticks it is 300-10n. With T = 200 it
  // first falls below -223 at n = 53, and (300+200+23)/10+1 gives 53 by integer division.
  EXPECT_EQ(RunPass(), (300 + T + 23) / 10 + 1);
  EXPECT_EQ(control.ScrollX(), 300);  // back at the start: the pass end lays out again
}

// An unlisted direction skips both the sizing and the movement. The picture keeps its first size
// and position, ticks change neither ScrollY nor ScrollX, and no pass ends.
TEST_F(TextScrollTest, UnlistedDirectionNeitherSizesNorScrolls) {
  control.SetScrollDirection(static_cast<tkbTextScroll::tkbScrollText_ScrollDirection>(5));
  control.SetText(QStringLiteral("A|B"));
  control.StartScroll();
  EXPECT_EQ(control.PictureImage().size(), QSize(81, 33));
  EXPECT_EQ(control.PicturePosition(), QPointF(0, 0));
  EXPECT_EQ(control.TextLines(), QStringList({""}));
  control.Timer1_Timer();
  EXPECT_EQ(control.ScrollY(), 40);
  EXPECT_EQ(control.ScrollX(), 300);
  EXPECT_EQ(finished, 0);
}

TEST_F(TextScrollTest, WordWrapOnlyVertically) {
  control.SetFont(CrispFont(20));
  control.resize(120, 40);
  control.SetWordWrap(true);
  control.SetText(QStringLiteral("Severe thunderstorm warning"));
  EXPECT_GT(control.TextLines().size(), 1);
  // The 6 is added to each wrapped line's advance, and the sum must still fit within the 120-pixel
  // face.
  for (const QString& line : control.TextLines())
    EXPECT_LE(QFontMetrics(control.Font(), &control.PictureImage()).horizontalAdvance(line) + 6, 120)
        << line.toStdString();
  // Switching to horizontal lays the text out again as one unwrapped line.
  control.SetScrollDirection(cTKBEnums::tkbHorizontal);
  EXPECT_EQ(control.TextLines(), QStringList({"Severe thunderstorm warning"}));
}

TEST_F(TextScrollTest, LayoutFailureFallsBackToTheFallbackText) {
  // Too many lines for the largest picture.
  QStringList lines;
  for (int i = 0; i < 3000; ++i) lines << QStringLiteral("line %1").arg(i);
  // The unlisted direction first stores the 3000 lines without laying them out and lets the scroll
  // start. Switching back to vertical then forces the layout that fails.
  control.SetScrollDirection(static_cast<tkbTextScroll::tkbScrollText_ScrollDirection>(5));
  control.SetText(lines.join('|'));
  control.StartScroll();
  ASSERT_TRUE(control.IsScrolling());
  notified.clear();
  control.SetScrollDirection(cTKBEnums::tkbVertical);
  EXPECT_EQ(control.Text(), kFallback);
  EXPECT_EQ(control.TextLines(), QStringList({kFallback}));
  EXPECT_FALSE(control.IsScrolling());                    // stopped after a fallback
  // The text is replaced without any report and without a Text notification.
  EXPECT_EQ(notified, QStringList({"ScrollDirection"}));  // the text is not notified
  EXPECT_TRUE(reports.texts.isEmpty());
  // StartScroll scrolls the fallback text.
  control.StartScroll();
  EXPECT_TRUE(control.IsScrolling());
  EXPECT_EQ(RunPass(), control.PictureImage().height() + 1);
}

// Horizontally a shadow size of -100 makes the picture's height negative, so the fallback text
// fails to lay out as well. Only that failure is reported, under the ShadowSize let.
TEST_F(TextScrollTest, SecondLayoutFailureGoesToTheMember) {
  // A horizontal picture with a negative height fails with the fallback too.
  control.SetScrollDirection(cTKBEnums::tkbHorizontal);
  control.SetText(QStringLiteral("A"));
  notified.clear();
  control.SetShadowSize(-100);
  EXPECT_EQ(reports.texts, QStringList({Report("Property Let ShadowSize", 380, "Invalid property value")}));
  EXPECT_EQ(notified, QStringList({"ShadowSize"}));
  EXPECT_EQ(control.Text(), kFallback);
  // The Text let and StartScroll end silently.
  reports.texts.clear();
  notified.clear();
  control.SetText(QStringLiteral("B"));
  // After this second failure the Text let changes nothing that notifies, and StartScroll reports
  // nothing and leaves the control stopped.
  EXPECT_FALSE(control.StartScroll());
  EXPECT_TRUE(reports.texts.isEmpty());
  EXPECT_TRUE(notified.isEmpty());
  EXPECT_FALSE(control.IsScrolling());
  // StopScroll reports under its own name and goes on.
  control.StopScroll();
  EXPECT_EQ(reports.texts, QStringList({Report("Function StopScroll", 380, "Invalid property value")}));
}

// The failing tick reports error 7 once and stops both the scroll and the timer, so no further
// tick repeats the report.
TEST_F(TextScrollTest, FailingTickIsReportedOnceWithTheTimerStopped) {
  // A face wider than the largest image: the tick cannot copy onto it.
  control.resize(40000, 50);
  control.SetScrollSpeed(50);
  control.SetText(QStringLiteral("A"));
  control.StartScroll();
  ASSERT_TRUE(Timer1()->isActive());
  control.Timer1_Timer();
  EXPECT_EQ(reports.texts, QStringList({Report("Sub Timer1_Timer", 7, "Out of memory")}));
  EXPECT_FALSE(control.IsScrolling());
  EXPECT_FALSE(Timer1()->isActive());
}

// Wrapping on the same oversized face reports error 6 under DoWordWrap, and the text stays on one
// unwrapped line.
TEST_F(TextScrollTest, WrapOnAFaceTooWideIsReported) {
  control.resize(40000, 50);
  control.SetWordWrap(true);
  control.SetText(QStringLiteral("aaa bbb"));
  EXPECT_EQ(reports.texts, QStringList({Report("Sub DoWordWrap", 6, "Overflow")}));
  EXPECT_EQ(control.TextLines(), QStringList({"aaa bbb"}));
}

TEST_F(TextScrollTest, LoadFromFile) {
  QTemporaryDir dir;
  control.SetText(QStringLiteral("old"));
  notified.clear();
  // A missing file returns false, keeps the old text and sends no notification.
  EXPECT_FALSE(control.LoadFromFile(dir.filePath(QStringLiteral("missing.txt"))));
  EXPECT_EQ(control.Text(), QStringLiteral("old"));
  EXPECT_TRUE(notified.isEmpty());

  const QString path = dir.filePath(QStringLiteral("product.txt"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("a\r\nb\r\n");
  file.close();
  EXPECT_TRUE(control.LoadFromFile(path));
  // Each CR LF becomes "|", so a trailing line break leaves an empty third line.
  EXPECT_EQ(control.Text(), QStringLiteral("a|b|"));
  EXPECT_EQ(control.TextLines(), QStringList({"a", "b", ""}));
  EXPECT_EQ(notified, QStringList({"Text"}));
  bool loaded = false;
  // Also callable through the meta-object, with its bool result returned.
  ASSERT_TRUE(QMetaObject::invokeMethod(&control, "LoadFromFile", Q_RETURN_ARG(bool, loaded), Q_ARG(QString, path)));
  EXPECT_TRUE(loaded);
}

// The file replaced by what is no file to read: a named pipe or a link to
// /dev/zero is no file (nothing loaded, nothing waited on nor read without
// end), as a folder is; a file the host may not read (root included)
// reports the opening's and the reading's errors and leaves no text.
TEST_F(TextScrollTest, LoadFromFileOfWhatIsNoFileToRead) {
  using testing_support::InPlaceOfFile;
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("product.txt"));
  // The text is set to "old" and the reports are cleared for every kind, so each kind starts from
  // the same state. SCOPED_TRACE labels any failure with the kind's name.
  for (const InPlaceOfFile::Kind kind : InPlaceOfFile::kAll) {
    SCOPED_TRACE(InPlaceOfFile::Name(kind));
    control.SetText(QStringLiteral("old"));
    reports.texts.clear();
    InPlaceOfFile there(path, kind, "a\r\nb\r\n");
    ASSERT_TRUE(there.made());
    const bool loaded = control.LoadFromFile(path);
    EXPECT_FALSE(there.WaitedOn()) << "the control waited on the pipe";
    EXPECT_TRUE(there.Intact());
    // An unreadable file still returns true but reports error 70 and then error 52, in that order,
    // and clears the text.
    if (kind == InPlaceOfFile::NoRight) {
      EXPECT_TRUE(loaded);
      EXPECT_EQ(reports.texts, QStringList({Report("Function LoadFromFile", 70, "Permission denied"),
                                            Report("Function LoadFromFile", 52, "Bad file name or number")}));
      EXPECT_EQ(control.Text(), QString());
    } else {
      EXPECT_FALSE(loaded);
      EXPECT_TRUE(reports.texts.isEmpty()) << reports.texts.join('\n').toStdString();
      EXPECT_EQ(control.Text(), QStringLiteral("old"));
    }
  }
}

// ---- Persistence ----

TEST_F(TextScrollTest, WritesAllFifteenNamesInOrder) {
  // Reading an empty bag gives the defaults, except BackColor, which takes the 0x123456 passed in.
  // The Font written back is the font passed in.
  tkbTextScroll loaded;
  loaded.ReadProperties(tkb::PropertyBag(), 0x123456, CrispFont());
  tkb::PropertyBag bag;
  loaded.WriteProperties(bag);
  // The names come out in the order StoredPropertyNames gives: fourteen rows below plus Font make
  // fifteen.
  EXPECT_EQ(bag.Names(), tkb::StoredPropertyNames());
  struct Case {
    const char* name;
    QVariant value;
  };
  const Case cases[] = {
      {"BackColor", QVariant::fromValue<quint32>(0x123456)},
      {"Enabled", true},
      {"BackStyle", QVariant::fromValue<qint16>(1)},
      {"BorderStyle", QVariant::fromValue<qint16>(1)},
      {"Text", QString()},
      {"FontColor", QVariant::fromValue<quint32>(0)},
      {"ShadowColor", QVariant::fromValue<quint32>(0x808080)},
      {"ShadowSize", QVariant::fromValue<qint16>(3)},
      {"ShadowDirection", QVariant::fromValue<qint32>(4)},
      {"ScrollDirection", QVariant::fromValue<qint32>(1)},
      {"ScrollSpeed", QVariant::fromValue<qint32>(10)},
      {"ScrollRepeatCount", QVariant::fromValue<float>(1)},
      {"TextAlign", QVariant::fromValue<qint32>(1)},
      {"WordWrap", false},
  };
  for (const Case& c : cases) {
    const QVariant v = bag.ReadProperty(QString::fromLatin1(c.name));
    // The meta types are compared too. Shorts must be stored as qint16, enumerations as qint32,
    // colours as quint32 and the repeat count as a float.
    EXPECT_EQ(v.metaType(), c.value.metaType()) << c.name;
    EXPECT_EQ(v, c.value) << c.name;
  }
  EXPECT_EQ(bag.ReadProperty(QStringLiteral("Font")).value<QFont>(), CrispFont());
}

TEST_F(TextScrollTest, ReadingNeitherLaysOutNorStarts) {
  tkbTextScroll loaded;
  loaded.resize(300, 40);
  tkb::PropertyBag bag;
  // A lower-case name is still found.
  bag.WriteProperty(QStringLiteral("scrollspeed"), 50);  // names compare without case
  bag.WriteProperty(QStringLiteral("Text"), QStringLiteral("Loaded"));
  bag.WriteProperty(QStringLiteral("BackColor"), QVariant::fromValue<quint32>(0x0080FF));
  loaded.ReadProperties(bag, 0xFFFFFF, CrispFont());
  EXPECT_EQ(loaded.ScrollSpeed(), 50);
  EXPECT_FALSE(loaded.IsScrolling());
  EXPECT_EQ(loaded.Text(), QStringLiteral("Loaded"));
  // Reading stores the text but does not lay it out: there are no lines yet and the picture keeps
  // its first 81x33 size.
  EXPECT_EQ(loaded.TextLines(), QStringList({""}));
  EXPECT_EQ(loaded.PictureImage().size(), QSize(81, 33));
  // BorderStyle is absent from the bag, and reading gives FixedSingle when it is missing.
  EXPECT_EQ(loaded.BorderStyle(), cTKBEnums::FixedSingle);
  // BackColor gives the picture's colour until a layout copies the face's.
  EXPECT_EQ(loaded.BackColor(), 0x8000000Fu);
  loaded.StartScroll();
  EXPECT_EQ(loaded.BackColor(), 0x0080FFu);
}

// Each value that cannot be read is reported in bag order: "deep" as error 13 and -5 as error 380.
// The failures keep the defaults 3 and 10, and the later TextAlign is still read.
TEST_F(TextScrollTest, ValuesThatCannotBeReadAreReportedAndTheRestRead) {
  tkbTextScroll loaded;
  tkb::PropertyBag bag;
  bag.WriteProperty(QStringLiteral("ShadowSize"), QStringLiteral("deep"));
  bag.WriteProperty(QStringLiteral("ScrollSpeed"), -5);
  bag.WriteProperty(QStringLiteral("TextAlign"), 3);
  loaded.ReadProperties(bag, 0xFFFFFF, CrispFont());
  EXPECT_EQ(reports.texts, QStringList({Report("Sub UserControl_ReadProperties", 13, "Type mismatch"),
                                        Report("Sub UserControl_ReadProperties", 380, "Invalid property value")}));
  EXPECT_EQ(loaded.ShadowSize(), 3);
  EXPECT_EQ(loaded.ScrollSpeed(), 10);
  EXPECT_EQ(loaded.TextAlign(), cTKBEnums::tkbJustifyLeft);
  EXPECT_FALSE(loaded.WordWrap());
}

// The second control reads with a different back colour and font, so equal values after a second
// write show the stored values win over the ones passed in.
TEST_F(TextScrollTest, SavedAndLoadedAgain) {
  control.SetBackColor(0x0080FF);
  control.SetFont(CrispFont(21));
  control.SetText(QStringLiteral("Crawler"));
  control.SetFontColor(0xFFFFFF);
  control.SetShadowColor(0);
  control.SetShadowDirection(cTKBEnums::tkbDropShadowNorthEast);
  control.SetScrollDirection(cTKBEnums::tkbHorizontal);
  control.SetScrollSpeed(50);
  control.SetScrollRepeatCount(1000);
  control.SetTextAlign(cTKBEnums::tkbJustifyLeft);
  control.SetBorderStyle(cTKBEnums::FixedSingle);
  tkb::PropertyBag bag;
  control.WriteProperties(bag);
  tkbTextScroll loaded;
  loaded.ReadProperties(bag, 0xFFFFFF, QFont());
  tkb::PropertyBag again;
  loaded.WriteProperties(again);
  for (const QString& name : tkb::StoredPropertyNames())
    EXPECT_EQ(again.ReadProperty(name), bag.ReadProperty(name)) << name.toStdString();
  EXPECT_TRUE(reports.texts.isEmpty());
}

// ---- Rendering, on grabbed images of the face ----

struct Box {
  // Sentinel values: right stays -1 until a matching pixel is found, and Empty tests for exactly
  // that.
  int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
  bool Empty() const { return right < 0; }
};

// Compares only the low 24 bits, so alpha is ignored. Returns the bounding box of every pixel of
// that colour, scanning the whole image.
Box PixelsOf(const QImage& image, QRgb color) {
  Box box;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if ((image.pixel(x, y) & 0xFFFFFF) == (color & 0xFFFFFF)) {
        box.left = std::min(box.left, x);
        box.right = std::max(box.right, x);
        box.top = std::min(box.top, y);
        box.bottom = std::max(box.bottom, y);
      }
  return box;
}

// A green background, white text and black shadow keep the three colours distinct for PixelsOf.
// Left alignment puts the text near the picture's left edge.
class RenderTest : public TextScrollTest {
 protected:
  void SetUp() override {
    TextScrollTest::SetUp();
    control.resize(300, 80);
    control.SetFont(CrispFont());
    control.SetBackColor(0x00FF00);    // green
    control.SetFontColor(0xFFFFFF);    // white
    control.SetShadowColor(0x000000);  // black
    control.SetTextAlign(cTKBEnums::tkbJustifyLeft);
  }

  // Scrolls the picture up until its top is 10 pixels below the face's top.
  QImage Scrolled() {
    control.StartScroll();
    while (control.ScrollY() > 10) control.Timer1_Timer();
    return control.grab().toImage();
  }
};

TEST_F(RenderTest, ShadowFallsOnItsSide) {
  struct Case {
    int direction;
    int shadow;
    int dLeft, dTop, dRight, dBottom;  // the shadow's extent beyond the text's; 0 not checked
    bool hasShadow;
  };
  const Case cases[] = {
      {4, 3, 0, 0, 3, 3, true},                               // south-east
      {0, 3, 0, 0, 3, 3, true},                               // default: south-east
      {1, 3, -3, -3, 0, 0, true},                             // north-west
      {2, 3, 0, -3, 3, 0, true},                              // north-east
      {3, 3, -3, 0, 0, 3, true},                              // south-west
      {4, 5, 0, 0, 5, 5, true},   {9, 3, 0, 0, 0, 0, false},  // every copy under the text
      {4, 0, 0, 0, 0, 0, false},                              // no shadow
  };
  // Each row stops the scroll and sets the text again, so Scrolled begins a new pass with the
  // row's settings.
  for (const Case& c : cases) {
    control.StopScroll();
    control.SetShadowSize(static_cast<short>(c.shadow));
    control.SetShadowDirection(static_cast<tkbTextScroll::tkbScrollText_DropShadowDirection>(c.direction));
    control.SetText(QStringLiteral("H"));
    const QImage face = Scrolled();
    const Box text = PixelsOf(face, qRgb(255, 255, 255));
    const Box shadow = PixelsOf(face, qRgb(0, 0, 0));
    ASSERT_FALSE(text.Empty()) << c.direction;
    EXPECT_EQ(!shadow.Empty(), c.hasShadow) << c.direction << " " << c.shadow;
    if (!c.hasShadow) continue;
    // The named sides reach S beyond the text's; the others lie within it.
    auto side = [](int offset, int shadowEdge, int textEdge, bool outwardIsLess) {
      if (offset) return shadowEdge - textEdge == offset;
      return outwardIsLess ? shadowEdge >= textEdge : shadowEdge <= textEdge;
    };
    EXPECT_TRUE(side(c.dLeft, shadow.left, text.left, true)) << c.direction << " left";
    EXPECT_TRUE(side(c.dTop, shadow.top, text.top, true)) << c.direction << " top";
    EXPECT_TRUE(side(c.dRight, shadow.right, text.right, false)) << c.direction << " right";
    EXPECT_TRUE(side(c.dBottom, shadow.bottom, text.bottom, false)) << c.direction << " bottom";
  }
}

TEST_F(RenderTest, Alignment) {
  const QFont font = CrispFont();
  const QFontMetrics metrics(font, &control.PictureImage());
  const int w = metrics.horizontalAdvance(QStringLiteral("H"));
  const int bearing = metrics.leftBearing(QLatin1Char('H'));
  // The picture is at least 81 wide, its first width. With w = 20, 2*3+20+20 = 46, so pictureWidth
  // stays 81.
  const int pictureWidth = std::max(81, 2 * 3 + w + 20);
  struct Case {
    int align;
    int origin;  // the x on the face where the text's advance starts: picture left + start x - S
  };
  // With w = 20 and pictureWidth 81, the centred origin is (150-40)+(40-10-3)-3 = 134. The left
  // origin is 1+4-3 = 2, and the default value aligns like left. The tolerance of 1 allows for
  // rounding.
  const Case cases[] = {
      {3, 1 + (3 + 1) - 3},
      {0, 1 + (3 + 1) - 3},
      {1, (150 - pictureWidth / 2) + (pictureWidth / 2 - w / 2 - 3) - 3},
      {2, (300 - pictureWidth) + (pictureWidth - w - 6) - 3},
  };
  for (const Case& c : cases) {
    control.StopScroll();
    control.SetTextAlign(static_cast<tkbTextScroll::tkbScrollText_TextJustify>(c.align));
    control.SetText(QStringLiteral("H"));
    const Box text = PixelsOf(Scrolled(), qRgb(255, 255, 255));
    ASSERT_FALSE(text.Empty());
    EXPECT_NEAR(text.left, c.origin + bearing, 1) << c.align;
  }
}

TEST_F(RenderTest, BackgroundAndRefresh) {
  control.SetText(QStringLiteral("H"));
  QImage face = Scrolled();
  EXPECT_EQ(face.pixel(0, 0) & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(face.pixel(299, 79) & 0xFFFFFF, 0x00FF00u);
  EXPECT_FALSE(PixelsOf(face, qRgb(255, 255, 255)).Empty());
  // Refresh: only the background until the next tick.
  control.Refresh();
  face = control.grab().toImage();
  EXPECT_TRUE(PixelsOf(face, qRgb(255, 255, 255)).Empty());
  EXPECT_EQ(PixelsOf(face, qRgb(0, 255, 0)).right, 299);
  control.Timer1_Timer();
  EXPECT_FALSE(PixelsOf(control.grab().toImage(), qRgb(255, 255, 255)).Empty());
  // The border of FixedSingle surrounds a face one pixel smaller on each side.
  control.SetBorderStyle(cTKBEnums::FixedSingle);
  EXPECT_EQ(control.FaceRect(), QRect(1, 1, 298, 78));
  face = control.grab().toImage();
  // The outer pixel belongs to the border, and the green face starts one pixel in.
  EXPECT_NE(face.pixel(0, 0) & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(face.pixel(1, 1) & 0xFFFFFF, 0x00FF00u);
}

// ---- Events ----

TEST_F(TextScrollTest, EventsOfTheFace) {
  // The border shifts the face by one pixel, so the press at (11,6) reaches the handlers as
  // (10,5).
  control.SetBorderStyle(cTKBEnums::FixedSingle);
  QStringList events;
  auto mouse = [&events](const char* name) {
    return [&events, name](short button, short shift, float x, float y) {
      events << QStringLiteral("%1 %2 %3 %4 %5").arg(name).arg(button).arg(shift).arg(x).arg(y);
    };
  };
  QObject::connect(&control, &tkbTextScroll::MouseDown, mouse("MouseDown"));
  QObject::connect(&control, &tkbTextScroll::MouseUp, mouse("MouseUp"));
  QObject::connect(&control, &tkbTextScroll::Click, [&] { events << "Click"; });
  QObject::connect(&control, &tkbTextScroll::DblClick, [&] { events << "DblClick"; });
  QObject::connect(&control, &tkbTextScroll::KeyDown,
                   [&](short key, short shift) { events << QStringLiteral("KeyDown %1 %2").arg(key).arg(shift); });
  QObject::connect(&control, &tkbTextScroll::KeyPress,
                   [&](short ascii) { events << QStringLiteral("KeyPress %1").arg(ascii); });
  QObject::connect(&control, &tkbTextScroll::KeyUp,
                   [&](short key, short shift) { events << QStringLiteral("KeyUp %1 %2").arg(key).arg(shift); });

  // Every mouse event carries the left button and Shift, which the handlers receive as button 1
  // and shift 1.
  const QPointF at(11, 6);
  auto send = [&](QEvent::Type type, Qt::MouseButtons buttons) {
    QMouseEvent e(type, at, control.mapToGlobal(at), Qt::LeftButton, buttons, Qt::ShiftModifier);
    QApplication::sendEvent(&control, &e);
  };
  send(QEvent::MouseButtonPress, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, Qt::NoButton);
  send(QEvent::MouseButtonDblClick, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, Qt::NoButton);
  QKeyEvent down(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
  QApplication::sendEvent(&control, &down);
  QKeyEvent up(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
  QApplication::sendEvent(&control, &up);
  QKeyEvent arrow(QEvent::KeyPress, Qt::Key_Left, Qt::ControlModifier);
  QApplication::sendEvent(&control, &arrow);

  // Positions are on the face, inside the border.
  EXPECT_EQ(events, QStringList({"MouseDown 1 1 10 5", "MouseUp 1 1 10 5", "Click", "DblClick", "MouseUp 1 1 10 5",
                                 "KeyDown 65 0", "KeyPress 97", "KeyUp 65 0", "KeyDown 37 2"}));
}

// ---- The factory ----

TEST(TickerboxFactory, CreatesTheControlByName) {
  struct Case {
    const char* name;
    bool creates;
  };
  // Names compare without case, with or without the library prefix. Any other class name, and the
  // empty name, give null.
  const Case cases[] = {
      {"TKBTxtScrll.tkbTextScroll", true},
      {"tkbTextScroll", true},
      {"tkbtxtscrll.TKBTEXTSCROLL", true},
      {"TKBTxtScrll.Options", false},
      {"", false},
  };
  QWidget parent;
  for (const Case& c : cases) {
    QWidget* control = tickerbox_create_control(c.name, &parent);
    EXPECT_EQ(control != nullptr, c.creates) << c.name;
    if (!control) continue;
    EXPECT_STREQ(control->metaObject()->className(), "tkbTextScroll");
    // The control is created as a child of the given parent, which deletes it at the end of the
    // test.
    EXPECT_EQ(control->parentWidget(), &parent);
  }
  // A null name with a null parent returns null.
  EXPECT_EQ(tickerbox_create_control(nullptr, nullptr), nullptr);
}

TEST(TickerboxFactory, ExportedFromTheLibrary) {
  // TICKERBOX_FILE names the built library's file, so this loads the same library the application
  // would.
  QLibrary library(QStringLiteral(TICKERBOX_FILE));
  ASSERT_TRUE(library.load()) << library.errorString().toStdString();
  using Create = QWidget* (*)(const char*, QWidget*);
  const auto create = reinterpret_cast<Create>(library.resolve("tickerbox_create_control"));
  ASSERT_NE(create, nullptr);
  // Created without a parent, so the unique_ptr owns it and deletes it.
  std::unique_ptr<QWidget> control(create("TKBTxtScrll.tkbTextScroll", nullptr));
  ASSERT_NE(control, nullptr);
  EXPECT_TRUE(control->setProperty("ScrollSpeed", 50));
  EXPECT_EQ(control->property("ScrollSpeed").toInt(), 50);
  // Nothing of the library's own workings is exported.
  EXPECT_EQ(library.resolve("_ZN3tkb15ErrorReportTextERK7QStringRKNS_12ControlErrorE"), nullptr);
}

}  // namespace
