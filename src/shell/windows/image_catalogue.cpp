#include "image_catalogue.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

void DrawAlert(QPainter& p, double s, const QColor& fill) {
  QPainterPath triangle;
  triangle.moveTo(s * 0.5, s * 0.06);
  triangle.lineTo(s * 0.96, s * 0.9);
  triangle.lineTo(s * 0.04, s * 0.9);
  triangle.closeSubpath();
  p.setPen(QPen(Qt::black, s * 0.04));
  p.setBrush(fill);
  p.drawPath(triangle);
  p.setPen(QPen(Qt::black, s * 0.1, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(s * 0.5, s * 0.35), QPointF(s * 0.5, s * 0.62));
  p.drawPoint(QPointF(s * 0.5, s * 0.77));
}

void DrawSky(QPainter& p, double s, const QColor& top, const QColor& bottom) {
  QLinearGradient g(0, 0, 0, s);
  g.setColorAt(0, top);
  g.setColorAt(1, bottom);
  p.fillRect(QRectF(0, 0, s, s), g);
}

}  // namespace

QPixmap MainImagePixmap(MainImage image, int size) {
  QPixmap pix(size, size);
  pix.fill(Qt::transparent);
  QPainter p(&pix);
  p.setRenderHint(QPainter::Antialiasing);
  const double s = size;
  switch (image) {
    case MainImage::WarningsActive:
      DrawAlert(p, s, QColor(230, 30, 30));
      break;
    case MainImage::NoWarnings:
      p.setPen(QPen(Qt::black, s * 0.04));
      p.setBrush(QColor(40, 170, 60));
      p.drawEllipse(QRectF(s * 0.08, s * 0.08, s * 0.84, s * 0.84));
      p.setPen(QPen(Qt::white, s * 0.1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.drawPolyline(QPolygonF({QPointF(s * 0.28, s * 0.52), QPointF(s * 0.44, s * 0.68), QPointF(s * 0.72, s * 0.34)}));
      break;
    case MainImage::CheckRunning:
      p.setPen(QPen(Qt::black, s * 0.04));
      p.setBrush(QColor(40, 110, 220));
      p.drawEllipse(QRectF(s * 0.08, s * 0.08, s * 0.84, s * 0.84));
      p.setPen(QPen(Qt::white, s * 0.09, Qt::SolidLine, Qt::RoundCap));
      p.drawArc(QRectF(s * 0.27, s * 0.27, s * 0.46, s * 0.46), 30 * 16, 280 * 16);
      p.drawLine(QPointF(s * 0.5, s * 0.5), QPointF(s * 0.5, s * 0.32));
      break;
    case MainImage::Flood:
      DrawSky(p, s, QColor(120, 130, 140), QColor(70, 90, 110));
      p.setPen(QPen(QColor(200, 230, 255), s * 0.06));
      for (int i = 0; i < 3; ++i) {
        QPainterPath wave;
        const double y = s * (0.55 + 0.14 * i);
        wave.moveTo(0, y);
        for (int k = 0; k < 4; ++k) wave.quadTo(s * (0.125 + 0.25 * k), y - s * 0.08, s * (0.25 + 0.25 * k), y);
        p.drawPath(wave);
      }
      break;
    case MainImage::Hurricane: {
      DrawSky(p, s, QColor(20, 40, 90), QColor(10, 20, 50));
      p.setPen(QPen(Qt::white, s * 0.07, Qt::SolidLine, Qt::RoundCap));
      for (int arm = 0; arm < 2; ++arm) {
        QPainterPath spiral;
        for (int t = 0; t <= 40; ++t) {
          const double a = arm * M_PI + t * 0.12, r = s * (0.05 + t * 0.009);
          const QPointF pt(s * 0.5 + r * std::cos(a), s * 0.5 + r * std::sin(a));
          if (t == 0) spiral.moveTo(pt); else spiral.lineTo(pt);
        }
        p.drawPath(spiral);
      }
      break;
    }
    case MainImage::Program:
      DrawSky(p, s, QColor(20, 60, 140), QColor(10, 20, 60));
      DrawAlert(p, s * 0.7, QColor(250, 200, 40));
      p.setPen(QPen(Qt::white, s * 0.05));
      p.drawArc(QRectF(s * 0.45, s * 0.45, s * 0.5, s * 0.5), 0, 90 * 16);
      p.drawArc(QRectF(s * 0.55, s * 0.55, s * 0.3, s * 0.3), 0, 90 * 16);
      break;
    case MainImage::Lightning:
      DrawSky(p, s, QColor(40, 30, 80), QColor(10, 10, 30));
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(255, 240, 120));
      p.drawPolygon(QPolygonF({QPointF(s * 0.55, s * 0.05), QPointF(s * 0.3, s * 0.52), QPointF(s * 0.48, s * 0.52),
                               QPointF(s * 0.38, s * 0.95), QPointF(s * 0.72, s * 0.42), QPointF(s * 0.54, s * 0.42),
                               QPointF(s * 0.68, s * 0.05)}));
      break;
    case MainImage::Tornado:
      DrawSky(p, s, QColor(90, 100, 90), QColor(150, 150, 120));
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(40, 40, 40, 220));
      p.drawPolygon(QPolygonF({QPointF(s * 0.1, s * 0.12), QPointF(s * 0.9, s * 0.12), QPointF(s * 0.56, s * 0.62),
                               QPointF(s * 0.52, s * 0.94), QPointF(s * 0.47, s * 0.94), QPointF(s * 0.44, s * 0.62)}));
      break;
  }
  return pix;
}

QIcon MainImageIcon(MainImage image) {
  QIcon icon;
  for (int size : {16, 22, 32, 48, 64}) icon.addPixmap(MainImagePixmap(image, size));
  return icon;
}
