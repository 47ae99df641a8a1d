/*
 * Draws the control's text into an off-screen image at 96 dots per inch. Text is measured on a 1x1
 * image of the same resolution, so measured widths match drawn ones. MakeImage creates and checks
 * every image. ScrollPicture keeps that image with a background colour, font and drawing colour,
 * and Print writes a line at the print position and steps down one line height.
 */
#include "tickerbox/scroll_picture.h"

#include <QFontMetrics>
#include <QPainter>

#include "tickerbox/control_error.h"
#include "tickerbox/text_layout.h"
#include "tickerbox/values.h"

namespace tkb {

namespace {

constexpr int kDotsPerMeter96 = 3780;                    // 96 dots per inch
constexpr std::uint32_t kInitialBackColor = 0x8000000F;  // the system's button face

// The device the picture's text is measured on: the same resolution as the picture.
const QImage& MeasuringDevice() {
  static const QImage device = [] {
    QImage image(1, 1, QImage::Format_RGB32);
    image.setDotsPerMeterX(kDotsPerMeter96);
    image.setDotsPerMeterY(kDotsPerMeter96);
    return image;
  }();
  return device;
}

}  // namespace

QImage MakeImage(QSize size, QImage::Format format, const QColor& fill, const ControlError& tooLarge) {
  // Checked in order: a negative side is an invalid value, a side past 32,767 or an area past the
  // pixel cap throws the caller's error, and a zero side gives a null image that the fills and
  // Print skip.
  if (size.width() < 0 || size.height() < 0) throw ControlError::InvalidPropertyValue();
  if (size.width() > kLargestImageSide || size.height() > kLargestImageSide ||
      static_cast<long long>(size.width()) * size.height() > kLargestImagePixels)
    throw tooLarge;
  if (size.isEmpty()) return {};
  QImage image(size, format);
  if (image.isNull()) throw ControlError::OutOfMemory();
  image.setDotsPerMeterX(kDotsPerMeter96);
  image.setDotsPerMeterY(kDotsPerMeter96);
  image.fill(fill);
  return image;
}

ScrollPicture::ScrollPicture() : size_(81, 33), backColor_(kInitialBackColor) {
  image_ = MakeImage(size_, QImage::Format_RGB32, OleColorToQColor(backColor_), ControlError::CantCreateImage());
}

void ScrollPicture::SetBackColor(std::uint32_t ole) {
  if (!IsValidOleColor(ole)) throw ControlError::InvalidPropertyValue();
  backColor_ = ole;
  // The colour is validated before anything changes, so a bad colour leaves both colour and
  // content unchanged.
  if (!image_.isNull()) image_.fill(OleColorToQColor(backColor_));
}

void ScrollPicture::SetDrawColor(std::uint32_t ole) {
  if (!IsValidOleColor(ole)) throw ControlError::InvalidPropertyValue();
  drawColor_ = ole;
}

void ScrollPicture::Clear() {
  if (!image_.isNull()) image_.fill(OleColorToQColor(backColor_));
  printPosition = QPointF(0, 0);
}

void ScrollPicture::Resize(QSizeF size) {
  const QSize whole(RoundToInt(size.width()), RoundToInt(size.height()));
  image_ = MakeImage(whole, QImage::Format_RGB32, OleColorToQColor(backColor_), ControlError::CantCreateImage());
  // Set only after MakeImage returns, so a throw keeps the old image and its size matching.
  size_ = whole;
}

double ScrollPicture::TextWidth(const QString& s) const {
  return QFontMetrics(font_, &MeasuringDevice()).horizontalAdvance(s);
}

double ScrollPicture::TextHeight() const { return QFontMetrics(font_, &MeasuringDevice()).height(); }

void ScrollPicture::Print(const QString& s) {
  if (!image_.isNull() && !s.isEmpty()) {
    QPainter painter(&image_);
    painter.setFont(font_);
    painter.setPen(OleColorToQColor(drawColor_));
    const QFontMetrics metrics(font_, &image_);
    // drawText takes a baseline, so adding the ascent puts the string's top at the print position.
    painter.drawText(QPointF(printPosition.x(), printPosition.y() + metrics.ascent()), s);
  }
  printPosition = QPointF(0, printPosition.y() + TextHeight());
}

}  // namespace tkb
