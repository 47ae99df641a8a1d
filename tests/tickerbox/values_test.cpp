// Colours and conversions, the error report text, the property bag and the
// reading of text files.
#include <gtest/gtest.h>

#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "tickerbox/control_error.h"
#include "tickerbox/property_bag.h"
#include "tickerbox/scroll_text_file.h"
#include "tickerbox/values.h"

namespace {

// The error number a conversion throws, 0 when it succeeds.
template <class F>
int ErrorOf(F&& f) {
  // Only ControlError is caught here, so any other exception thrown by f leaves the test as an
  // unexpected exception rather than turning into a number.
  try {
    f();
  } catch (const tkb::ControlError& e) {
    return e.number;
  }
  // Reached only when f returned normally, which is why 0 stands for success and no ControlError
  // may carry the number 0.
  return 0;
}

// ColorText writes "&H" and upper-case hex without leading zeros: 0x0080FF gives "&H80FF", 0 gives
// "&H0".
TEST(TickerboxValues, ColorText) {
  struct Case {
    quint32 color;
    const char* text;
  };
  const Case cases[] = {
      {0x0080FF, "&H80FF"}, {0, "&H0"}, {0x808080, "&H808080"}, {0xC0FFFF, "&HC0FFFF"}, {0x8000000F, "&H8000000F"},
  };
  for (const Case& c : cases) EXPECT_EQ(tkb::ColorText(c.color), QString::fromLatin1(c.text));
}

TEST(TickerboxValues, OleColors) {
  // Red sits in the low byte: 0x0080FF splits into red 0xFF = 255, green 0x80 = 128, blue 0, and
  // QColorToOleColor packs it back the same way.
  EXPECT_EQ(tkb::OleColorToQColor(0x0080FF), QColor(255, 128, 0));
  EXPECT_EQ(tkb::OleColorToQColor(0xC0FFFF), QColor(255, 255, 192));
  EXPECT_EQ(tkb::QColorToOleColor(QColor(255, 128, 0)), 0x0080FFu);
  struct Case {
    quint32 color;
    bool valid;
  };
  // The rows mark the edges: 0x80000018 is the last accepted high-bit value and 0x80000019 the
  // first refused, while 0x01000000 is refused because a bit above the low 24 is set without the
  // high bit.
  const Case cases[] = {{0xFFFFFF, true},    {0, true},           {0x8000000F, true}, {0x80000018, true},
                        {0x80000019, false}, {0x01000000, false}, {0xFFFFFFFF, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(tkb::IsValidOleColor(c.color), c.valid) << std::hex << c.color;
    // OleColorToQColor returns an invalid QColor exactly where IsValidOleColor is false, so a
    // caller may check either.
    EXPECT_EQ(tkb::OleColorToQColor(c.color).isValid(), c.valid) << std::hex << c.color;
  }
}

TEST(TickerboxValues, ColorsReadFromText) {
  struct Case {
    const char* text;
    quint32 color;
    int error;
  };
  // "&H" hex in either case and decimal with surrounding spaces both parse (33023 is 0x80FF);
  // ToOleColor does not check validity, so "&HFFFFFFFF" parses although IsValidOleColor refuses
  // 0xFFFFFFFF.
  const Case cases[] = {
      {"&H80FF", 0x80FF, 0},
      {"&h80ff", 0x80FF, 0},
      {"33023", 0x80FF, 0},
      {" 255 ", 255, 0},
      {"&HFFFFFFFF", 0xFFFFFFFF, 0},
      {"&H0", 0, 0},
      {"red", 0, 13},
      {"", 0, 13},
      {"&H", 0, 13},
      {"&HXYZ", 0, 13},
  };
  for (const Case& c : cases) {
    quint32 color = 0;
    // The assignment runs only if ToOleColor returns, so color keeps its 0 when the conversion
    // throws.
    EXPECT_EQ(ErrorOf([&] { color = tkb::ToOleColor(QString::fromLatin1(c.text)); }), c.error) << c.text;
    EXPECT_EQ(color, c.color) << c.text;  // stays 0 on an error
  }
}

TEST(TickerboxValues, Conversions) {
  struct Case {
    QVariant value;
    int integer;  // as a 16-bit integer
    int integerError;
    int longValue;
    int longError;
  };
  // ToInteger is 16-bit: "40000" throws 6 there while ToLong takes it, and 3000000000.0 is out of
  // both ranges; true becomes -1 and an empty QVariant becomes 0 without an error.
  const Case cases[] = {
      {QStringLiteral("3"), 3, 0, 3, 0},
      {QStringLiteral("2.5"), 2, 0, 2, 0},  // halves to even
      {QStringLiteral("3.5"), 4, 0, 4, 0},
      {QStringLiteral("40000"), 0, 6, 40000, 0},
      {QStringLiteral("&H10"), 16, 0, 16, 0},
      {QStringLiteral("x"), 0, 13, 0, 13},
      {QVariant(true), -1, 0, -1, 0},
      {QVariant(3000000000.0), 0, 6, 0, 6},
      {QVariant(), 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // Reset for each row so a value left by the previous row cannot hide a conversion that threw.
    int integer = 0, longValue = 0;
    EXPECT_EQ(ErrorOf([&] { integer = tkb::ToInteger(c.value); }), c.integerError) << c.value.toString().toStdString();
    EXPECT_EQ(ErrorOf([&] { longValue = tkb::ToLong(c.value); }), c.longError) << c.value.toString().toStdString();
    EXPECT_EQ(integer, c.integer);  // stays 0 on an error
    EXPECT_EQ(longValue, c.longValue);
  }
  // ToBoolean reads "True" and "false" without regard to case, "0" as false and -1 as true; a
  // QFont has no text and a number is no font, both giving 13; SingleText prints 1000 without a
  // decimal point or exponent.
  EXPECT_EQ(tkb::ToSingle(QStringLiteral("2.5")), 2.5f);
  EXPECT_EQ(ErrorOf([] { tkb::ToSingle(QStringLiteral("many")); }), 13);
  EXPECT_TRUE(tkb::ToBoolean(QStringLiteral("True")));
  EXPECT_FALSE(tkb::ToBoolean(QStringLiteral("false")));
  EXPECT_FALSE(tkb::ToBoolean(QStringLiteral("0")));
  EXPECT_TRUE(tkb::ToBoolean(-1));
  EXPECT_EQ(ErrorOf([] { tkb::ToBoolean(QStringLiteral("maybe")); }), 13);
  EXPECT_EQ(tkb::ToText(12), QStringLiteral("12"));
  EXPECT_EQ(ErrorOf([] { tkb::ToText(QFont()); }), 13);
  EXPECT_EQ(ErrorOf([] { tkb::ToFont(42); }), 13);
  EXPECT_EQ(tkb::SingleText(2.5f), QStringLiteral("2.5"));
  EXPECT_EQ(tkb::SingleText(1000), QStringLiteral("1000"));
}

TEST(TickerboxValues, ErrorReportText) {
  // ProcedureName puts "(User Control) tkbTextScroll::" before the kind and the name, which are
  // joined by a space.
  EXPECT_EQ(tkb::ProcedureName("Property Let", "TextAlign"),
            QStringLiteral("(User Control) tkbTextScroll::Property Let TextAlign"));
  // The report is "Error N in" the procedure, CRLF, a fixed line naming the running program, a
  // blank line, then the error's text in single quotes.
  EXPECT_EQ(tkb::ErrorReportText(tkb::ProcedureName("Sub", "Timer1_Timer"), tkb::ControlError::OutOfMemory()),
            QStringLiteral("Error 7 in (User Control) tkbTextScroll::Sub Timer1_Timer\r\n"
                           "while running tickerbox.exe v2.00 (Build 5)\r\n\r\n"
                           "Error = 'Out of memory'"));
  // A line number, when the error carries one.
  EXPECT_EQ(tkb::ErrorReportText(QStringLiteral("P"), {380, QStringLiteral("Invalid property value"), 12}),
            QStringLiteral("Error 380 in P (Line #: 12)\r\nwhile running tickerbox.exe v2.00 (Build 5)\r\n\r\n"
                           "Error = 'Invalid property value'"));
}

TEST(TickerboxPropertyBag, NamesCompareWithoutCase) {
  tkb::PropertyBag bag;
  bag.WriteProperty(QStringLiteral("Text"), QStringLiteral("a"));
  bag.WriteProperty(QStringLiteral("ScrollSpeed"), 50);
  // Writing an existing name in other letter case replaces the value but keeps the first spelling
  // "Text" and its place in Names.
  bag.WriteProperty(QStringLiteral("TEXT"), QStringLiteral("b"));  // replaces, keeps its place
  EXPECT_EQ(bag.Names(), QStringList({"Text", "ScrollSpeed"}));
  EXPECT_EQ(bag.ReadProperty(QStringLiteral("text")), QVariant(QStringLiteral("b")));
  // The second argument is returned only for a missing name: "scrollspeed" finds 50, while the
  // absent "WordWrap" gives the default false.
  EXPECT_EQ(bag.ReadProperty(QStringLiteral("scrollspeed"), 10), QVariant(50));
  EXPECT_EQ(bag.ReadProperty(QStringLiteral("WordWrap"), false), QVariant(false));
  EXPECT_TRUE(bag.Contains(QStringLiteral("SCROLLSPEED")));
}

TEST(TickerboxPropertyBag, FifteenNamesWithDefaults) {
  EXPECT_EQ(tkb::StoredPropertyNames(),
            QStringList({"BackColor", "Enabled", "Font", "BackStyle", "BorderStyle", "Text", "FontColor", "ShadowColor",
                         "ShadowSize", "ShadowDirection", "ScrollDirection", "ScrollSpeed", "ScrollRepeatCount",
                         "TextAlign", "WordWrap"}));
  const QFont ambientFont(QStringLiteral("Serif"), 11);
  // defaults[i] belongs to the i-th stored name; BackColor's default is the first argument passed
  // to StoredPropertyDefault (0x123456 here), and Font's is the ambient font.
  const QVariant defaults[] = {
      QVariant::fromValue<quint32>(0x123456), true, ambientFont, 1, 1, QString(), 0, 0x808080, 3, 4, 1, 10,
      QVariant::fromValue<float>(1),          1,    false};
  for (int i = 0; i < 15; ++i) {
    const QString name = tkb::StoredPropertyNames()[i];
    const QVariant value = tkb::StoredPropertyDefault(name, 0x123456, ambientFont);
    // The other values are compared as text, so a float 1, an int 1 and a quint32 all compare as
    // "1" whatever type the default has.
    if (name == QLatin1String("Font"))
      EXPECT_EQ(value.value<QFont>(), ambientFont);
    else
      EXPECT_EQ(value.toString(), defaults[i].toString()) << name.toStdString();
  }
}

TEST(TickerboxTextFile, ReadsWholeFileWithLinesJoined) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  struct Case {
    QByteArray bytes;
    QString text;
  };
  // Each CRLF pair becomes "|", a lone CR or LF is kept, and each byte becomes one character, as
  // in Latin-1: 0xE9 is é.
  const Case cases[] = {
      {"a\r\nb\r\n", QStringLiteral("a|b|")},
      {"a\rb\nc", QStringLiteral("a\rb\nc")},  // a lone CR or LF stays
      {"", QString()},
      {"caf\xe9", QStringLiteral("caf\u00e9")},  // one character per byte
  };
  for (const Case& c : cases) {
    // One path is reused for every row; Truncate keeps a shorter file from keeping the previous
    // row's tail.
    const QString path = dir.filePath(QStringLiteral("t.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(c.bytes);
    file.close();
    const tkb::ScrollTextFile read = tkb::ReadScrollTextFile(path);
    EXPECT_TRUE(read.exists);
    EXPECT_TRUE(read.errors.empty());
    EXPECT_EQ(read.text, c.text);
  }
  // A missing file, a folder and an empty path all give exists false.
  EXPECT_FALSE(tkb::ReadScrollTextFile(dir.filePath(QStringLiteral("missing.txt"))).exists);
  EXPECT_FALSE(tkb::ReadScrollTextFile(dir.path()).exists);  // a folder is no file
  EXPECT_FALSE(tkb::ReadScrollTextFile(QString()).exists);
}

TEST(TickerboxTextFile, UnreadableFileReportsOpeningAndReading) {
  // Root reads files whatever their permission bits are, so the file would open and neither error
  // would occur.
  if (geteuid() == 0) GTEST_SKIP() << "every file is readable for root";
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("locked.txt"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("text");
  file.close();
  // Empty permissions take reading away from everyone, the owner too.
  ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::Permissions()));
  const tkb::ScrollTextFile read = tkb::ReadScrollTextFile(path);
  EXPECT_TRUE(read.exists);
  // Two errors, first for opening and then for reading as the test's name gives them, while exists
  // stays true and the text stays empty.
  ASSERT_EQ(read.errors.size(), 2u);
  EXPECT_EQ(read.errors[0].number, 70);
  EXPECT_EQ(read.errors[1].number, 52);
  EXPECT_TRUE(read.text.isEmpty());
}

}  // namespace
