/*
 * Shades a window's background in dark blue that fades to black downwards: the painter overload
 * draws the bands, and the window overload renders them once into a pixmap that becomes the
 * palette's window brush.
 */
#include "gradient.h"

#include <QPainter>
#include <QPixmap>
#include <QWidget>
#include <algorithm>
#include <cmath>

void PaintGradient(QPainter& painter, double width, double height) {
  const int h = int(std::nearbyint(height));
  const int w = int(std::nearbyint(width));
  if (h <= 0) return;  // nothing to paint on an empty or negative height
  // Blue drops by 320/h per two-row band, i.e. 160 over the whole height: h = 100 gives step -3.2,
  // so 160 at y = 0 and 0 at y = 100.
  const double step = -320.0 / h;
  double blue = 160;
  for (int y = 0; y <= h; y += 2) {
    const int b = std::clamp(int(std::nearbyint(blue)), 0, 255);
    // Each band is three rows tall at a two-row pitch, so neighbouring bands overlap by one row.
    painter.fillRect(QRectF(-1, y - 1, w + 1, 3), QColor(0, 0, b));
    blue += step;
  }
}

void PaintGradient(QWidget* window) {
  if (!window) return;
  const QSize size = window->size();
  if (size.height() <= 0 || size.width() <= 0) return;
  // The pixmap has the window's size at this call.
  QPixmap background(size);
  background.fill(Qt::black);
  QPainter painter(&background);
  PaintGradient(painter, size.width(), size.height());
  painter.end();
  QPalette palette = window->palette();
  palette.setBrush(QPalette::Window, QBrush(background));
  window->setPalette(palette);
  window->setAutoFillBackground(true);
}
