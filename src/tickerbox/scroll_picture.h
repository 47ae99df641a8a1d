#pragma once
// PicText: the off-screen picture that holds the laid-out text.  A memory
// image at 96 dots per inch that keeps its content until it is cleared or
// resized, with a position on the face (left, top), a print position where
// the next string goes, a background colour, a font and a drawing colour.

#include <QFont>
#include <QImage>
#include <QPointF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <cstdint>

#include "tickerbox/control_error.h"

namespace tkb {

class ScrollPicture {
 public:
  ScrollPicture();

  const QImage& Image() const { return image_; }
  QSize Size() const { return size_; }

  QPointF position;       // left and top on the face
  QPointF printPosition;  // where the next string's top-left corner goes

  std::uint32_t BackColor() const { return backColor_; }
  // Takes the colour and erases the picture with it; throws "Invalid property
  // value" for a value that is no colour.
  void SetBackColor(std::uint32_t ole);

  const QFont& Font() const { return font_; }
  void SetFont(const QFont& font) { font_ = font; }

  // The colour the next strings are drawn in; throws "Invalid property value"
  // for a value that is no colour, and the colour stays as it was.
  void SetDrawColor(std::uint32_t ole);

  // Fills the picture with its background colour; the print position goes to (0, 0).
  void Clear();

  // A new size, rounded to whole pixels, blank in the background colour.  Throws
  // "Invalid property value" for a negative size and "Can't create AutoRedraw
  // image" beyond the largest image.
  void Resize(QSizeF size);

  // Measurements in the picture's font: a string's drawn width, and the line
  // height, which is the height of "A".
  double TextWidth(const QString& s) const;
  double TextHeight() const;

  // Draws the string with its top-left corner at the print position, then moves
  // the print position to the start of the next line.
  void Print(const QString& s);

 private:
  QImage image_;
  QSize size_;
  std::uint32_t backColor_;
  QFont font_;
  std::uint32_t drawColor_ = 0;
};

// A blank image for the face or the picture, at 96 dots per inch; throws the
// picture's errors for sizes beyond the largest image.
QImage MakeImage(QSize size, QImage::Format format, const QColor& fill, const ControlError& tooLarge);

}  // namespace tkb
