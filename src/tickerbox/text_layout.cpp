/*
 * Computes the layout and motion of the scrolling text as plain arithmetic. SplitTextLines and
 * DoWordWrap turn the text into lines. PictureSize and PlacePicture size the off-screen picture
 * and put it on the face. PrintStartX and PlaceLine place each line and its shadow copies.
 * ScrollStep and CountFinishedPass move the picture each tick and end the run. Only the
 * ScrollPositions and pass count passed by reference carry state between calls.
 */
#include "tickerbox/text_layout.h"

#include <cmath>

#include "tickerbox/control_error.h"

namespace tkb {

int RoundToInt(double v) { return static_cast<int>(std::nearbyint(v)); }

// Integer division truncates towards zero: 81 gives 40, -3 gives -1.
int Div2(double v) { return RoundToInt(v) / 2; }

QStringList SplitTextLines(const QString& text, int scrollDirection) {
  if (text.isEmpty()) return {QString()};
  if (IsVertical(scrollDirection)) return text.split(QLatin1Char('|'));
  if (IsHorizontal(scrollDirection)) {
    QString line = text;
    line.replace(QLatin1Char('|'), QLatin1String("    "));
    return {line};
  }
  return {QString()};
}

int WrapWidth(double faceWidth) {
  const double w = std::nearbyint(faceWidth);
  if (w < -32768 || w > 32767) throw ControlError::Overflow();
  return static_cast<int>(w);
}

QStringList DoWordWrap(const QStringList& lines, int wrapWidth, int shadowSize, const TextWidth& width) {
  const double W = wrapWidth;
  const double shadow = 2.0 * shadowSize;
  QStringList result;
  for (const QString& line : lines) {
    if (width(line) + shadow <= W) {
      result << line;
      continue;
    }
    // Positions are 1-based as in the rule: piece(a, b) is characters a to b.
    auto piece = [&line](qsizetype a, qsizetype b) { return b < a ? QString() : line.mid(a - 1, b - a + 1); };
    qsizetype start = 1;
    qsizetype lastSpace = 0;
    for (qsizetype k = 1; k <= line.size(); ++k) {
      // Traced with one pixel per character, W 10 and no shadow: "aaaa bbbbbb cc" first overflows
      // at k 11. The last space is at 5, so "aaaa" goes out and the rest, " bbbbbb cc", fits.
      if (width(piece(start, k)) + shadow > W) {
        if (lastSpace > start) {
          result << piece(start, lastSpace - 1);
          start = lastSpace;
        } else {
          result << piece(start, k - 1);
          start = k;
        }
      }
      if (line.at(k - 1) == QLatin1Char(' ')) lastSpace = k;
    }
    const QString rest = piece(start, line.size());
    if (!rest.isEmpty()) result << rest;
  }
  return result;
}

QSizeF PictureSize(int scrollDirection, int shadowSize, double lineHeight, const std::vector<double>& lineWidths,
                   QSizeF face, QSizeF current) {
  const double S = shadowSize;
  if (IsVertical(scrollDirection)) {
    const double last = lineWidths.empty() ? 0 : static_cast<double>(lineWidths.size() - 1);
    // Example, vertical with S 3, line height 16, widths 50, 100 and 70, face 81 by 33: height 19
    // x 2 + 33 + 20 = 91, width grows from 81 to 126.
    const double height = (S + lineHeight) * last + face.height() + 20;
    double width = current.width();
    for (double w : lineWidths)
      if (2 * S + w + 20 > width) width = 2 * S + w + 20;
    return {width, height};
  }
  if (IsHorizontal(scrollDirection)) {
    const double first = lineWidths.empty() ? 0 : lineWidths.front();
    return {S + first + face.width() + 20, S + lineHeight + 1};
  }
  return current;
}

QPointF PlacePicture(int scrollDirection, int textAlign, QSizeF picture, QSizeF face, QPointF current) {
  QPointF at = current;
  if (IsVertical(scrollDirection)) {
    switch (textAlign) {
      case 1:
        // Centred: face 81 and picture 60 give Div2(81) - Div2(60) = 40 - 30 = 10; a picture wider
        // than the face starts at 0.
        at.setX(picture.width() > face.width() ? 0 : Div2(face.width()) - Div2(picture.width()));
        break;
      case 2:
        at.setX(face.width() - picture.width());
        break;
      case 0:
      case 3:
        at.setX(1);
        break;
      default:
        break;
    }
  } else if (IsHorizontal(scrollDirection)) {
    at.setY(picture.height() > face.height() ? 0 : Div2(face.height()) - Div2(picture.height()));
  }
  return at;
}

bool PrintStartX(int textAlign, double pictureWidth, double lineWidth, int shadowSize, double* x) {
  switch (textAlign) {
    case 1:
      *x = (Div2(pictureWidth) - Div2(lineWidth)) - shadowSize;
      return true;
    case 2:
      *x = pictureWidth - lineWidth - 2.0 * shadowSize;
      return true;
    case 0:
    case 3:
      *x = shadowSize + 1;
      return true;
    default:
      return false;
  }
}

QPoint ShadowStep(int shadowDirection) {
  switch (shadowDirection) {
    case 0:
    case 4:
      return {-1, -1};  // the shadow falls to the south-east
    case 1:
      return {1, 1};  // north-west
    case 2:
      return {-1, 1};  // north-east
    case 3:
      return {1, -1};  // south-west
    default:
      return {0, 0};  // under the text
  }
}

LinePlacement PlaceLine(QPointF start, int shadowSize, int shadowDirection) {
  LinePlacement placement;
  const QPointF step = ShadowStep(shadowDirection);
  QPointF at = start;
  // With S 3 and direction 4 from (10, 10), the shadows fall at (10, 10), (9, 9) and (8, 8), and
  // the text at (7, 7).
  for (int i = 0; i < shadowSize; ++i) {
    placement.shadows.push_back(at);
    at += step;
  }
  placement.text = at;
  return placement;
}

ScrollTick ScrollStep(int scrollDirection, ScrollPositions& positions, QPointF pictureTopLeft, QSizeF picture,
                      QSizeF face) {
  ScrollTick tick;
  if (IsVertical(scrollDirection)) {
    tick.copies = true;
    // The copy spot is taken before the move; vertically the picture moves 1 pixel a tick,
    // horizontally 10.
    tick.copyAt = QPoint(RoundToInt(pictureTopLeft.x()), RoundToInt(positions.scrollY));
    positions.scrollY -= 1;
    // The pass ends once the position passes face minus picture: face 33 and picture 91 end it
    // when scrollY falls below -58.
    tick.passOver = face.height() - picture.height() > positions.scrollY;
  } else if (IsHorizontal(scrollDirection)) {
    tick.copies = true;
    tick.copyAt = QPoint(RoundToInt(positions.scrollX), RoundToInt(pictureTopLeft.y()));
    positions.scrollX -= 10;
    tick.passOver = face.width() - picture.width() > positions.scrollX;
  }
  return tick;
}

bool CountFinishedPass(float scrollRepeatCount, float& passCount) {
  // The negated test also treats NaN as endless. A count of 2.5 ends on the third pass, since 3 >=
  // 2.5.
  if (!(scrollRepeatCount > 0)) return false;  // 0 or less scrolls for ever
  passCount += 1;
  if (passCount >= scrollRepeatCount) {
    passCount = 0;
    return true;
  }
  return false;
}

}  // namespace tkb
