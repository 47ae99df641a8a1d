// The layout arithmetic of the scrolling text, by tables: splitting, word
// wrap, picture sizes, placement, line starts and shadow copies, the scroll
// step with the end of a pass, and repeat counts.
#include <gtest/gtest.h>

#include "tickerbox/control_error.h"
#include "tickerbox/text_layout.h"

namespace {

// Every character 10 pixels wide.
double Width10(const QString& s) { return 10.0 * static_cast<double>(s.size()); }

TEST(TickerboxLayout, RoundingAndDiv2) {
  struct Case {
    double v;
    int round;
    int div2;
  };
  const Case cases[] = {
      {2.5, 2, 1}, {3.5, 4, 2}, {-2.5, -2, -1}, {-3, -3, -1}, {301, 301, 150}, {80.4, 80, 40}, {0.5, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tkb::RoundToInt(c.v), c.round) << c.v;
    EXPECT_EQ(tkb::Div2(c.v), c.div2) << c.v;
  }
}

TEST(TickerboxLayout, SplitTextLines) {
  struct Case {
    const char* text;
    int direction;
    QStringList lines;
  };
  const Case cases[] = {
      {"A|B|C", 1, {"A", "B", "C"}},
      {"A|B|C", 0, {"A", "B", "C"}},
      {"A||B", 1, {"A", "", "B"}},
      {"a|b|", 1, {"a", "b", ""}},
      {"", 1, {""}},
      {"A|B", 2, {"A    B"}},
      {"", 2, {""}},
      {"A|B", 5, {""}},
      {"A|B", -1, {""}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tkb::SplitTextLines(QString::fromLatin1(c.text), c.direction), c.lines) << c.text << " " << c.direction;
}

TEST(TickerboxLayout, WordWrap) {
  struct Case {
    QStringList lines;
    int width;
    int shadow;
    QStringList wrapped;
  };
  const Case cases[] = {
      // "aaa bbb " fits, "aaa bbb c" does not: the rest starts with the space.
      {{"aaa bbb ccc"}, 80, 0, {"aaa bbb", " ccc"}},
      // One character wider than the face: an empty line, then the character.
      {{"W"}, 5, 0, {"", "W"}},
      // A line that fits stays, an empty line too.
      {{"abc", ""}, 30, 0, {"abc", ""}},
      // Twice the shadow counts against the width.
      {{"abc"}, 30, 1, {"ab", "c"}},
      // A word wider than the face is cut before the character that overflows.
      {{"abcdefgh"}, 30, 0, {"abc", "def", "gh"}},
      // Lines are wrapped one by one, in order.
      {{"aa", "bbbb cc"}, 50, 0, {"aa", "bbbb", " cc"}},
      // A space at the start of a piece is no break point for that piece.
      {{"a bcdefg"}, 40, 0, {"a", " bcd", "efg"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tkb::DoWordWrap(c.lines, c.width, c.shadow, Width10), c.wrapped) << c.lines.join('|').toStdString();
}

TEST(TickerboxLayout, WrapWidthIsSixteenBit) {
  EXPECT_EQ(tkb::WrapWidth(300.5), 300);
  EXPECT_EQ(tkb::WrapWidth(32767), 32767);
  try {
    tkb::WrapWidth(40000);
    FAIL() << "no overflow";
  } catch (const tkb::ControlError& e) {
    EXPECT_EQ(e.number, 6);
  }
}

TEST(TickerboxLayout, PictureSize) {
  struct Case {
    int direction;
    int shadow;
    std::vector<double> widths;
    QSizeF face;
    QSizeF current;
    QSizeF size;
  };
  const double lh = 16;  // line height
  const Case cases[] = {
      // A|B|C with S = 3 on a face 40 high: (3 + line height) x 2 + 40 + 20.
      {1, 3, {10, 10, 10}, {300, 40}, {81, 33}, {81, (3 + lh) * 2 + 40 + 20}},
      {0, 3, {10, 10, 10}, {300, 40}, {81, 33}, {81, (3 + lh) * 2 + 40 + 20}},
      // The width grows to 2S + line width + 20 for a wide line...
      {1, 3, {10, 100, 50}, {300, 40}, {81, 33}, {126, (3 + lh) * 2 + 40 + 20}},
      // ...and is never reduced.
      {1, 3, {10}, {300, 40}, {200, 33}, {200, 60}},
      {1, -2, {10, 10, 10}, {300, 40}, {81, 33}, {81, (-2 + lh) * 2 + 60}},
      // Horizontal: S + width of line 0 + face width + 20 by S + line height + 1.
      {2, 3, {50}, {300, 40}, {81, 33}, {3 + 50 + 300 + 20, 3 + lh + 1}},
      // Other directions keep the size.
      {5, 3, {50}, {300, 40}, {81, 33}, {81, 33}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tkb::PictureSize(c.direction, c.shadow, lh, c.widths, c.face, c.current), c.size) << c.direction;
}

TEST(TickerboxLayout, PlacePicture) {
  struct Case {
    int direction;
    int align;
    QSizeF picture;
    QSizeF face;
    QPointF at;
  };
  const QPointF current(55, 7);
  const Case cases[] = {
      {1, 1, {81, 60}, {300, 40}, {150 - 40, 7}},  // centre: face div 2 - picture div 2
      {1, 1, {81, 60}, {301, 40}, {150 - 40, 7}}, {1, 1, {400, 60}, {300, 40}, {0, 7}},  // wider than the face
      {1, 2, {81, 60}, {300, 40}, {219, 7}},                                             // right
      {1, 2, {400, 60}, {300, 40}, {-100, 7}},    {1, 3, {81, 60}, {300, 40}, {1, 7}},   // left
      {0, 0, {81, 60}, {300, 40}, {1, 7}},                                               // default alignment is left
      {1, 7, {81, 60}, {300, 40}, {55, 7}},    // unlisted alignment: unchanged
      {2, 1, {373, 20}, {300, 40}, {55, 10}},  // horizontal: centred in height
      {2, 3, {373, 21}, {300, 40}, {55, 10}},     {2, 1, {373, 41}, {300, 40}, {55, 0}},  // higher than the face
      {5, 1, {81, 60}, {300, 40}, {55, 7}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tkb::PlacePicture(c.direction, c.align, c.picture, c.face, current), c.at)
        << c.direction << " " << c.align;
}

TEST(TickerboxLayout, PrintStartX) {
  struct Case {
    int align;
    double picture;
    double line;
    int shadow;
    bool set;
    double x;
  };
  const Case cases[] = {
      {1, 81, 21, 3, true, (40 - 10) - 3},  // centre, in integer halves
      {1, 80, 20, 0, true, 30},
      {2, 81, 21, 3, true, 81 - 21 - 6},  // right
      {3, 81, 21, 3, true, 4},            // left
      {0, 81, 21, 3, true, 4},
      {3, 81, 21, -2, true, -1},
      {9, 81, 21, 3, false, 0},  // unlisted: the print position stays
  };
  for (const Case& c : cases) {
    double x = 0;
    EXPECT_EQ(tkb::PrintStartX(c.align, c.picture, c.line, c.shadow, &x), c.set) << c.align;
    EXPECT_EQ(x, c.x) << c.align;  // stays 0 when not set
  }
}

TEST(TickerboxLayout, ShadowCopies) {
  struct Case {
    int direction;
    QPoint step;
  };
  const Case cases[] = {
      {0, {-1, -1}}, {1, {1, 1}}, {2, {-1, 1}}, {3, {1, -1}}, {4, {-1, -1}}, {9, {0, 0}}, {-1, {0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tkb::ShadowStep(c.direction), c.step) << c.direction;
    // S copies 0 .. S - 1 steps from the start, the text S steps from it.
    const tkb::LinePlacement p = tkb::PlaceLine({10, 20}, 3, c.direction);
    ASSERT_EQ(p.shadows.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(p.shadows[i], QPointF(10, 20) + QPointF(c.step) * i);
    EXPECT_EQ(p.text, QPointF(10, 20) + QPointF(c.step) * 3);
  }
  for (int shadow : {0, -2}) {
    const tkb::LinePlacement p = tkb::PlaceLine({10, 20}, shadow, 4);
    EXPECT_TRUE(p.shadows.empty());
    EXPECT_EQ(p.text, QPointF(10, 20));
  }
}

// Ticks until the pass is over; the number of the tick that ends it.
int TicksToPassEnd(int direction, QSizeF picture, QSizeF face, QPointF at = {}) {
  tkb::ScrollPositions positions{static_cast<float>(face.width()), static_cast<float>(face.height())};
  for (int n = 1; n < 100000; ++n)
    if (tkb::ScrollStep(direction, positions, at, picture, face).passOver) return n;
  return -1;
}

TEST(TickerboxLayout, ScrollStep) {
  tkb::ScrollPositions positions{300, 40};
  tkb::ScrollTick tick = tkb::ScrollStep(1, positions, {110, 0}, {81, 60}, {300, 40});
  EXPECT_TRUE(tick.copies);
  EXPECT_EQ(tick.copyAt, QPoint(110, 40));
  EXPECT_EQ(positions.scrollY, 39);
  EXPECT_EQ(positions.scrollX, 300);
  EXPECT_FALSE(tick.passOver);

  tick = tkb::ScrollStep(2, positions, {0, 10}, {373, 20}, {300, 40});
  EXPECT_EQ(tick.copyAt, QPoint(300, 10));
  EXPECT_EQ(positions.scrollX, 290);
  EXPECT_EQ(positions.scrollY, 39);

  // Positions are rounded to the nearest integer, halves to even.
  positions = {10.5f, 11.5f};
  EXPECT_EQ(tkb::ScrollStep(1, positions, {2.5, 0}, {81, 60}, {300, 40}).copyAt, QPoint(2, 12));
  EXPECT_EQ(tkb::ScrollStep(2, positions, {0, 3.5}, {81, 60}, {300, 40}).copyAt, QPoint(10, 4));

  // Unlisted directions do nothing.
  positions = {5, 6};
  EXPECT_FALSE(tkb::ScrollStep(5, positions, {}, {81, 60}, {300, 40}).copies);
  EXPECT_EQ(positions.scrollX, 5);
  EXPECT_EQ(positions.scrollY, 6);
}

TEST(TickerboxLayout, EndOfPass) {
  struct Case {
    int direction;
    QSizeF picture;
    QSizeF face;
    int ticks;
  };
  const Case cases[] = {
      // Vertically the picture rises 1 pixel a tick until its bottom edge is
      // above the face's bottom edge: picture height + 1 ticks.
      {1, {81, 60}, {300, 40}, 61},
      {0, {81, 100}, {300, 40}, 101},
      // Horizontally 10 pixels a tick until ScrollX is below F - (S + T + F + 20):
      // T = 50, S = 3, F = 300 ends below -73, at the 38th tick.
      {2, {373, 20}, {300, 40}, 38},
      {2, {370, 20}, {300, 40}, 38},
      {2, {369, 20}, {300, 40}, 37},
  };
  for (const Case& c : cases) EXPECT_EQ(TicksToPassEnd(c.direction, c.picture, c.face), c.ticks) << c.direction;
}

TEST(TickerboxLayout, RepeatCounts) {
  struct Case {
    float repeat;
    int passesUntilStop;  // 0: never stops
  };
  const Case cases[] = {{1, 1}, {2, 2}, {2.5f, 3}, {0.2f, 1}, {0, 0}, {-1, 0}};
  for (const Case& c : cases) {
    float passCount = 0;
    int stoppedAt = 0;
    for (int pass = 1; pass <= 10 && stoppedAt == 0; ++pass)
      if (tkb::CountFinishedPass(c.repeat, passCount)) stoppedAt = pass;
    EXPECT_EQ(stoppedAt, c.passesUntilStop) << c.repeat;
    EXPECT_EQ(passCount, 0) << c.repeat;  // back to 0 when stopped; never counted when endless
  }
}

}  // namespace
