#pragma once
// The arithmetic of the scrolling text: splitting the text into lines, word
// wrap, the size of the off-screen picture, where the picture sits on the
// face, where each line starts and where its shadow copies fall, the scroll
// step and the end of a pass.  Plain functions, so they run without a window.
//
// Sizes and positions are pixels held in floats; where an integer is needed a
// value is rounded to the nearest integer, halves to the even neighbour.
// Div2(v) rounds v that way and halves the result, truncating towards zero.

#include <QPoint>
#include <QPointF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace tkb {

// The text shown when the layout of a text fails (for example a text too long
// for the largest picture).
inline constexpr const char kFallbackText[] = "Please click View Text to view this product in its entirety...";

// The largest image the control makes, for the picture and for the face:
// 32,767 pixels on a side and 33,554,432 pixels in all.
inline constexpr int kLargestImageSide = 32767;
inline constexpr long long kLargestImagePixels = 33554432;

// The drawn width of a string in the control's font.
using TextWidth = std::function<double(const QString&)>;

int RoundToInt(double v);  // nearest integer, halves to even
int Div2(double v);

// Directions 0 and 1 scroll vertically, 2 horizontally; any other value not at all.
inline bool IsVertical(int scrollDirection) { return scrollDirection == 0 || scrollDirection == 1; }
inline bool IsHorizontal(int scrollDirection) { return scrollDirection == 2; }

// The lines of a text before word wrap: vertically the text split at every
// "|", horizontally one line with every "|" made four spaces; one empty line
// for an empty text or another direction.
QStringList SplitTextLines(const QString& text, int scrollDirection);

// The wrap width: the face width as a 16-bit integer.  Throws Overflow when
// the face is wider than 32,767 pixels.
int WrapWidth(double faceWidth);

// Greedy word wrap, character by character: a line that does not fit in W
// less twice the shadow size is broken after its last space that lies after
// the piece's start (the next piece begins with that space), or else before
// the character that makes it too wide.
QStringList DoWordWrap(const QStringList& lines, int wrapWidth, int shadowSize, const TextWidth& width);

// The picture's size for a layout.  Vertically: height (S + line height) x
// last index + face height + 20, width the current width grown to 2S + line
// width + 20 for every line that needs it; horizontally: height S + line
// height + 1, width S + width of line 0 + face width + 20; otherwise the
// current size.
QSizeF PictureSize(int scrollDirection, int shadowSize, double lineHeight, const std::vector<double>& lineWidths,
                   QSizeF face, QSizeF current);

// Where the picture sits on the face after a layout (left, top): vertically
// by the alignment (left only), horizontally centred in height (top only).
QPointF PlacePicture(int scrollDirection, int textAlign, QSizeF picture, QSizeF face, QPointF current);

// The x at which a line starts in the picture; false when the alignment is
// no listed value and the print position's x stays as it is.
bool PrintStartX(int textAlign, double pictureWidth, double lineWidth, int shadowSize, double* x);

// The step between the shadow copies of a line: the shadow falls on the
// opposite side.  Unlisted directions put every copy on one spot.
QPoint ShadowStep(int shadowDirection);

// The positions of a line's shadow copies (S of them, none when S <= 0) and
// of its text, from the start position.
struct LinePlacement {
  std::vector<QPointF> shadows;
  QPointF text;
};
LinePlacement PlaceLine(QPointF start, int shadowSize, int shadowDirection);

// One tick of the scroll: where the picture is copied onto the face, and
// whether the pass is over after the move.
struct ScrollPositions {
  float scrollX = 0;
  float scrollY = 0;
};
struct ScrollTick {
  bool copies = false;  // false: an unlisted direction does nothing
  QPoint copyAt;
  bool passOver = false;
};
ScrollTick ScrollStep(int scrollDirection, ScrollPositions& positions, QPointF pictureTopLeft, QSizeF picture,
                      QSizeF face);

// The end of a pass: counts it when the repeat count is positive; true when
// the count is reached and the timer must stop (the count then starts again at 0).
bool CountFinishedPass(float scrollRepeatCount, float& passCount);

}  // namespace tkb
