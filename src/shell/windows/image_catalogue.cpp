/*
 * Draws each MainImage picture with QPainter at any square size, and reads pictures shipped in the
 * program folder. MainImagePixmap fills a transparent size × size pixmap and passes its painter to
 * small drawing helpers. Each helper takes positions and sizes as fractions of the side s, so one
 * recipe scales from a 16-pixel icon to a 64-pixel panel picture. The moon phase positions go to
 * DrawMoonPhase by range before the switch. Every other picture paints a sky first, then shapes in
 * order, each covering the ones before it. MainImageIcon gathers several sizes into one QIcon, and
 * ProgramFolderPicture reads, logs and scales a file.
 */
#include "image_catalogue.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "platform/picture_file.h"
#include "platform/program_folder.h"
#include "shell/log.h"

namespace {

// A warning triangle in the top-left s × s square. The apex is 6% down and the base 90% down. The
// exclamation bar runs from 35% to 62% and its dot sits at 77%. Pen widths scale with s and do not
// pass through Thin.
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

// The gradient fills the whole s × s square, so a sky covers whatever was painted before it and
// must come first.
void DrawSky(QPainter& p, double s, const QColor& top, const QColor& bottom) {
  QLinearGradient g(0, 0, 0, s);
  g.setColorAt(0, top);
  g.setColorAt(1, bottom);
  p.fillRect(QRectF(0, 0, s, s), g);
}

// A point and a box given as fractions of the picture's side.
QPointF At(double s, double x, double y) { return QPointF(s * x, s * y); }
// For example, s = 64 and Box(s, 0.08, 0.06, 0.84, 0.5) give a rectangle at (5.12, 3.84) sized
// 53.76 × 32.
QRectF Box(double s, double x, double y, double w, double h) { return QRectF(s * x, s * y, s * w, s * h); }

// A pen width that never falls under one pixel.
double Thin(double width) { return std::max(1.0, width); }

// The skies differ only in their two colours. Clear and cloudy day pictures use DrawDaySky, and
// the night pictures use DrawNightSky.
void DrawDaySky(QPainter& p, double s) { DrawSky(p, s, QColor(45, 125, 215), QColor(150, 200, 245)); }
void DrawNightSky(QPainter& p, double s) { DrawSky(p, s, QColor(8, 14, 45), QColor(32, 48, 98)); }
// The greyed day sky of rain and snow.
void DrawGreySky(QPainter& p, double s) { DrawSky(p, s, QColor(95, 125, 165), QColor(165, 185, 205)); }
// The heavy sky of thunderstorms.
void DrawStormSky(QPainter& p, double s) { DrawSky(p, s, QColor(45, 55, 80), QColor(105, 115, 140)); }

// The eight rays sit at 45° steps and run from 1.3r to 1.7r from the centre; they are drawn before
// the disc. The disc's radial gradient is centred 0.3r up and left of the disc centre, so its
// lighter colour reads as a highlight. With rays false, as in the fog and haze pictures, only the
// disc is drawn. save and restore keep the pen and brush changes out of later shapes.
void DrawSun(QPainter& p, QPointF centre, double r, const QColor& colour = QColor(255, 205, 40), bool rays = true) {
  p.save();
  if (rays) {
    p.setPen(QPen(colour, Thin(r * 0.2), Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 8; ++i) {
      const QPointF d(std::cos(i * M_PI / 4), std::sin(i * M_PI / 4));
      p.drawLine(centre + d * r * 1.3, centre + d * r * 1.7);
    }
  }
  QRadialGradient g(centre - QPointF(r, r) * 0.3, r * 1.3);
  g.setColorAt(0, colour.lighter(130));
  g.setColorAt(1, colour);
  p.setPen(QPen(colour.darker(125), Thin(r * 0.08)));
  p.setBrush(g);
  p.drawEllipse(centre, r, r);
  p.restore();
}

// A crescent opening to the upper right, with a soft glow.
void DrawMoon(QPainter& p, QPointF centre, double r, const QColor& colour = QColor(250, 240, 185)) {
  p.save();
  QColor glow = colour;
  // The glow keeps a seventh of the colour's alpha: an opaque moon (255) gives 36, and the fog
  // moon's 170 gives 24. The halo holds that alpha out to 55% of its 1.6r radius, then fades to
  // transparent at its edge.
  glow.setAlpha(colour.alpha() / 7);
  QRadialGradient halo(centre, r * 1.6);
  halo.setColorAt(0.55, glow);
  halo.setColorAt(1, Qt::transparent);
  p.setPen(Qt::NoPen);
  p.setBrush(halo);
  p.drawEllipse(centre, r * 1.6, r * 1.6);
  QPainterPath disc, bite;
  disc.addEllipse(centre, r, r);
  // The bite is a circle of radius 0.85r centred 0.5r right of the disc centre and 0.35r above it.
  // Subtracting it leaves the lit part on the lower left, opening towards the upper right.
  bite.addEllipse(centre + QPointF(r * 0.5, -r * 0.35), r * 0.85, r * 0.85);
  p.setPen(QPen(colour.darker(130), Thin(r * 0.06)));
  p.setBrush(colour);
  p.drawPath(disc.subtracted(bite));
  p.restore();
}

// Four-pointed twinkles at the given fractions of the side.
void DrawStars(QPainter& p, double s, std::initializer_list<QPointF> at, double r = 0.04) {
  p.save();
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 250, 220));
  // Each star is an eight-point polygon that alternates the outer radius R on the axes with k =
  // 0.28R on the diagonals, which gives four points. For example, s = 64 and the default r give R
  // = 2.56 and k ≈ 0.72.
  const double R = s * r, k = R * 0.28;
  for (const QPointF& u : at) {
    const QPointF c = u * s;
    p.drawPolygon(QPolygonF({c + QPointF(0, -R), c + QPointF(k, -k), c + QPointF(R, 0), c + QPointF(k, k),
                             c + QPointF(0, R), c + QPointF(-k, k), c + QPointF(-R, 0), c + QPointF(-k, -k)}));
  }
  p.restore();
}

// A cloud filling the box: a flat base under three puffs.
void DrawCloud(QPainter& p, const QRectF& rect, const QColor& colour) {
  const double x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height();
  QPainterPath cloud;
  // The base is the lower half of the box, with corners rounded by a quarter of its height. The
  // three puffs are ellipses placed by fractions of the box and united with it into one path, so
  // the outline goes once round the whole cloud rather than round each part.
  cloud.addRoundedRect(QRectF(x, y + h * 0.5, w, h * 0.5), h * 0.25, h * 0.25);
  const auto puff = [&](double cx, double cy, double rx, double ry) {
    QPainterPath e;
    e.addEllipse(QPointF(x + w * cx, y + h * cy), w * rx, h * ry);
    cloud = cloud.united(e);
  };
  puff(0.3, 0.56, 0.2, 0.32);
  puff(0.56, 0.42, 0.26, 0.42);
  puff(0.8, 0.62, 0.16, 0.28);
  // The gradient runs in page coordinates from the box top to its bottom: lighter at the top,
  // darker at the bottom.
  QLinearGradient g(0, y, 0, y + h);
  g.setColorAt(0, colour.lighter(112));
  g.setColorAt(1, colour.darker(112));
  p.save();
  p.setPen(QPen(colour.darker(165), Thin(h * 0.035)));
  p.setBrush(g);
  p.drawPath(cloud);
  p.restore();
}

// Rain drops (tear shapes) at the given fractions of the side.
void DrawDrops(QPainter& p, double s, std::initializer_list<QPointF> at, const QColor& colour = QColor(30, 100, 215),
               double r = 0.045) {
  p.save();
  p.setPen(QPen(colour.darker(150), Thin(s * 0.015)));
  p.setBrush(colour);
  const double R = s * r;
  for (const QPointF& u : at) {
    // Each point is the centre of the drop's round bottom, of radius R. The tip lies 2.4R above
    // it, and two cubic curves form the sides. The arc starts at 0° and sweeps −180°, passing
    // under the centre from the right side to the left.
    const double x = u.x() * s, y = u.y() * s;
    QPainterPath drop;
    drop.moveTo(x, y - R * 2.4);
    drop.cubicTo(x + R * 0.4, y - R * 1.5, x + R, y - R * 0.8, x + R, y);
    drop.arcTo(QRectF(x - R, y - R, 2 * R, 2 * R), 0, -180);
    drop.cubicTo(x - R, y - R * 0.8, x - R * 0.4, y - R * 1.5, x, y - R * 2.4);
    p.drawPath(drop);
  }
  p.restore();
}

// Short slanted drizzle streaks starting at the given fractions of the side.
void DrawStreaks(QPainter& p, double s, std::initializer_list<QPointF> at, const QColor& colour = QColor(30, 100, 215),
                 double length = 0.11) {
  p.save();
  p.setPen(QPen(colour, Thin(s * 0.045), Qt::SolidLine, Qt::RoundCap));
  // Each streak runs down by length and left by 0.35 of it. With the default 0.11, the end lies
  // 0.0385 of the side to the left and 0.11 below.
  for (const QPointF& u : at) p.drawLine(u * s, (u + QPointF(-0.35 * length, length)) * s);
  p.restore();
}

// Six-armed snowflakes with a dark rim so they stand out on pale skies.
void DrawFlakes(QPainter& p, double s, std::initializer_list<QPointF> at, double r = 0.07,
                const QColor& colour = Qt::white) {
  p.save();
  const double R = s * r, w = Thin(R * 0.32);
  const QPen pens[] = {QPen(QColor(30, 60, 110, 150), w + Thin(s * 0.02), Qt::SolidLine, Qt::RoundCap),
                       QPen(colour, w, Qt::SolidLine, Qt::RoundCap)};
  // Both pens are drawn over all the flakes, in two passes: first the wider translucent dark pen,
  // then the flake's colour on top. The dark stroke therefore shows only as a rim, at least one
  // pixel wide, around each arm.
  for (const QPen& pen : pens) {
    p.setPen(pen);
    for (const QPointF& u : at) {
      const QPointF c = u * s;
      for (int k = 0; k < 3; ++k) {
        // Three lines through the centre, at 90°, 150° and 210°, each reach R on both sides and so
        // give the six arms.
        const QPointF d(R * std::cos(M_PI / 2 + k * M_PI / 3), R * std::sin(M_PI / 2 + k * M_PI / 3));
        p.drawLine(c - d, c + d);
      }
    }
  }
  p.restore();
}

// Round ice pellets or hailstones at the given fractions of the side.
void DrawPellets(QPainter& p, double s, std::initializer_list<QPointF> at, double r = 0.04,
                 const QColor& colour = QColor(235, 240, 248)) {
  p.save();
  p.setPen(QPen(QColor(80, 95, 120), Thin(s * 0.018)));
  p.setBrush(colour);
  // The radius is r·s with no Thin floor, so pellets keep their proportion at every size.
  for (const QPointF& u : at) p.drawEllipse(u * s, r * s, r * s);
  p.restore();
}

// A lightning bolt filling the box.
void DrawBolt(QPainter& p, const QRectF& rect) {
  // Maps fractions of the box to points, so the seven-point bolt keeps its shape in any box.
  const auto pt = [&](double x, double y) {
    return QPointF(rect.x() + rect.width() * x, rect.y() + rect.height() * y);
  };
  p.save();
  p.setPen(QPen(QColor(190, 110, 0), Thin(rect.height() * 0.03), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(QColor(255, 225, 50));
  p.drawPolygon(
      QPolygonF({pt(0.45, 0), pt(0.05, 0.56), pt(0.42, 0.56), pt(0.22, 1), pt(0.95, 0.4), pt(0.56, 0.4), pt(0.85, 0)}));
  p.restore();
}

// Horizontal bands of fog or haze, staggered, from the given height down.
void DrawFogBands(QPainter& p, double s, double top, int count, const QColor& colour) {
  p.save();
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  const double h = 0.08;
  for (int i = 0; i < count; ++i) {
    // Each band is 0.08 of the side tall and 0.8 wide, with tops 0.14 apart and left edges
    // alternating between 0.04 and 0.16. For example, top 0.42 and count 4 give tops at 0.42,
    // 0.56, 0.70 and 0.84, and the last band ends at 0.92.
    const double x = (i % 2) ? 0.16 : 0.04;
    p.drawRoundedRect(Box(s, x, top + i * 0.14, 0.8, h), s * h / 2, s * h / 2);
  }
  p.restore();
}

// Gusts: curved strokes ending in a curl.
void DrawWind(QPainter& p, double s, std::initializer_list<QPointF> starts, double length, const QColor& colour) {
  p.save();
  p.setPen(QPen(colour, Thin(s * 0.04), Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  for (const QPointF& u : starts) {
    const double x = u.x() * s, y = u.y() * s, l = length * s;
    QPainterPath gust;
    gust.moveTo(x, y);
    gust.quadTo(x + l * 0.5, y - s * 0.03, x + l, y);
    // The curve bows 0.03 of the side upward to its end point. The arc then starts at −90°, the
    // bottom of a circle 0.12 of the side across whose bottom point is that end point. It turns
    // 200° anticlockwise over the top to make the curl.
    gust.arcTo(QRectF(x + l - s * 0.06, y - s * 0.12, s * 0.12, s * 0.12), -90, 200);
    p.drawPath(gust);
  }
  p.restore();
}

// A rising plume of smoke: puffs that grow and drift as they rise.
void DrawPlume(QPainter& p, double s, QPointF base, double drift, const QColor& colour) {
  p.save();
  p.setPen(Qt::NoPen);
  for (int i = 0; i < 10; ++i) {
    // There are ten puffs, with t going from 0 to 1 in ninths. The radius grows from 0.05 to 0.16
    // of the side, the alpha falls from 230 to 110, and the colour lightens from 100% to 154%.
    // Each later, higher puff is painted over the ones below it.
    const double t = i / 9.0, r = 0.05 + 0.11 * t;
    QColor c = colour.lighter(100 + i * 6);
    c.setAlpha(static_cast<int>(230 - 120 * t));
    p.setBrush(c);
    // The centre rises 0.7 of the side over the plume and drifts sideways by drift·t², so the
    // drift grows with height. A sine of amplitude 0.025 adds a wobble.
    const QPointF centre(base.x() + drift * t * t + 0.025 * std::sin(i * 1.3), base.y() - 0.7 * t);
    p.drawEllipse(centre * s, r * s, r * s * 0.8);
  }
  p.restore();
}

// Wavy lines of heat rising off the ground.
void DrawShimmer(QPainter& p, double s, std::initializer_list<double> heights, const QColor& colour) {
  p.save();
  p.setPen(QPen(colour, Thin(s * 0.035), Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  for (double y : heights) {
    QPainterPath wave;
    wave.moveTo(s * 0.06, s * y);
    // Four humps, each 0.15 of the side wide, with control points alternating 0.05 above and below
    // the line. They run from 0.06 to 0.66 of the side.
    for (int k = 0; k < 4; ++k)
      wave.quadTo(s * (0.1 + 0.15 * k), s * (y + (k % 2 ? 0.05 : -0.05)), s * (0.06 + 0.15 * (k + 1)), s * y);
    p.drawPath(wave);
  }
  p.restore();
}

// A thermometer reading high, filling the box.
void DrawThermometer(QPainter& p, const QRectF& rect) {
  const double w = rect.width(), bulb = w * 0.5, tube = w * 0.45;
  // The bulb's radius is half the box width, and its centre sits one radius above the box bottom,
  // so the bulb touches that bottom. The tube is 0.45 of the width and runs from the top down to
  // the bulb's centre.
  const QPointF bulbCentre(rect.center().x(), rect.bottom() - bulb);
  const QRectF tubeRect(rect.center().x() - tube / 2, rect.top(), tube, rect.height() - bulb);
  p.save();
  p.setPen(QPen(QColor(60, 60, 70), Thin(w * 0.1)));
  p.setBrush(Qt::white);
  p.drawRoundedRect(tubeRect, tube / 2, tube / 2);
  p.drawEllipse(bulbCentre, bulb, bulb);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(220, 30, 30));
  // The red fill is an inner bulb at 0.7 of the bulb radius, plus a column half as wide as the
  // tube. The column runs from 18% below the top down into the bulb by 0.3 of its radius, so the
  // two red shapes join.
  p.drawEllipse(bulbCentre, bulb * 0.7, bulb * 0.7);
  p.drawRect(QRectF(rect.center().x() - tube * 0.25, rect.top() + rect.height() * 0.18, tube * 0.5,
                    rect.height() - bulb - rect.height() * 0.18 + bulb * 0.3));
  p.restore();
}

// An icy ledge with icicles hanging from it, from the given height down.
void DrawIcicles(QPainter& p, double s, double top) {
  p.save();
  p.setPen(QPen(QColor(80, 130, 185), Thin(s * 0.018), Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin));
  p.setBrush(QColor(215, 238, 255));
  const double lengths[] = {0.12, 0.17, 0.1, 0.16, 0.12};
  for (int i = 0; i < 5; ++i) {
    // Five icicles, 0.16 apart starting at x = 0.18, hang from 0.03 below the ledge top, with
    // lengths taken from the table.
    const double x = 0.18 + 0.16 * i;
    p.drawPolygon(
        QPolygonF({At(s, x - 0.05, top + 0.03), At(s, x + 0.05, top + 0.03), At(s, x, top + 0.03 + lengths[i])}));
  }
  // The ledge is drawn after the icicles so that its rounded bar covers their bases.
  p.drawRoundedRect(Box(s, 0.06, top, 0.88, 0.06), s * 0.03, s * 0.03);
  p.restore();
}

// The lit part of the moon at a phase picture: the illuminated fraction of
// its row of the phase table, the waxing moon lit on the right.
void DrawMoonPhase(QPainter& p, double s, int position) {
  static const double kWaxing[] = {0.0, 0.09, 0.19, 0.27, 0.35, 0.43, 0.5, 0.58, 0.66, 0.74, 0.82, 0.91, 1.0};
  // From MoonNew up to MoonFull, step counts up from 0. After MoonFull it counts down from
  // MoonLast + 1, so MoonLast gives step 1 and takes 0.09 from the table: the waning pictures
  // reuse the waxing fractions in reverse.
  const int step = position <= int(MainImage::MoonFull) ? position - int(MainImage::MoonNew)
                                                        : int(MainImage::MoonLast) + 1 - position;
  const bool waxing = position < int(MainImage::MoonFull);
  // The clamp keeps the index within the table's 13 entries.
  const double lit = kWaxing[std::clamp(step, 0, 12)];
  DrawNightSky(p, s);
  const double r = s * 0.4;
  const QPointF c(s * 0.5, s * 0.5);
  const QRectF disc(c.x() - r, c.y() - r, 2 * r, 2 * r);
  // The dark disc, faintly lit by the earth.
  p.setPen(QPen(QColor(120, 125, 140), Thin(s * 0.02)));
  p.setBrush(QColor(52, 56, 72));
  p.drawEllipse(disc);
  // With nothing lit, as at MoonNew with step 0, only the dark disc is drawn.
  if (lit <= 0) return;
  QPainterPath half;
  half.moveTo(c.x(), c.y() - r);
  // half is the disc's right half. From the top point, the arc sweeps −180° clockwise through the
  // right edge to the bottom.
  half.arcTo(disc, 90, -180);
  half.closeSubpath();
  // The terminator is an ellipse as tall as the disc, with half-width r·|1 − 2·lit|; for example,
  // lit 0.27 gives 0.46r. Below half lit, it is cut out of the right half to leave a crescent.
  // From half lit up, it is added to make a gibbous shape. At 0.5 it has no width.
  const double w = r * std::abs(1 - 2 * lit);
  QPainterPath terminator;
  terminator.addEllipse(QRectF(c.x() - w, c.y() - r, 2 * w, 2 * r));
  QPainterPath shape = lit < 0.5 ? half.subtracted(terminator) : half.united(terminator);
  // Waning shapes are mirrored about the vertical centre line, with x becoming s − x, so they are
  // lit on the left.
  if (!waxing) shape = QTransform().translate(s, 0).scale(-1, 1).map(shape);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(250, 240, 190));
  p.drawPath(shape);
}

}  // namespace

QPixmap MainImagePixmap(MainImage image, int size) {
  QPixmap pix(size, size);
  // The pixmap starts transparent, so any value the switch does not name comes back fully
  // transparent.
  pix.fill(Qt::transparent);
  QPainter p(&pix);
  p.setRenderHint(QPainter::Antialiasing);
  const double s = size;
  // The whole MoonNew to MoonLast range returns here, which is why the three named moon cases in
  // the switch do nothing.
  if (int(image) >= int(MainImage::MoonNew) && int(image) <= int(MainImage::MoonLast)) {
    DrawMoonPhase(p, s, int(image));
    return pix;
  }
  switch (image) {
    case MainImage::MoonNew:
    case MainImage::MoonFull:
    case MainImage::MoonLast:
      break;  // drawn above
    case MainImage::WarningsActive:
      DrawAlert(p, s, QColor(230, 30, 30));
      break;
    case MainImage::NoWarnings:
      p.setPen(QPen(Qt::black, s * 0.04));
      p.setBrush(QColor(40, 170, 60));
      p.drawEllipse(QRectF(s * 0.08, s * 0.08, s * 0.84, s * 0.84));
      p.setPen(QPen(Qt::white, s * 0.1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.drawPolyline(
          QPolygonF({QPointF(s * 0.28, s * 0.52), QPointF(s * 0.44, s * 0.68), QPointF(s * 0.72, s * 0.34)}));
      break;
    case MainImage::CheckRunning:
      p.setPen(QPen(Qt::black, s * 0.04));
      p.setBrush(QColor(40, 110, 220));
      p.drawEllipse(QRectF(s * 0.08, s * 0.08, s * 0.84, s * 0.84));
      p.setPen(QPen(Qt::white, s * 0.09, Qt::SolidLine, Qt::RoundCap));
      // QPainter arc angles are in sixteenths of a degree. The arc starts at 30° and covers 280°,
      // which leaves an 80° gap; one hand points up from the centre.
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
        // There are three wave lines, at 0.55, 0.69 and 0.83 of the side. Each has four humps 0.25
        // of the side wide, whose control points rise 0.08 above the line.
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
          // There are two arms, the second turned by π. Each has 41 points: the angle steps by
          // 0.12 radians and the radius grows from 0.05 to 0.41 of the side. Straight segments
          // join the points.
          const double a = arm * M_PI + t * 0.12, r = s * (0.05 + t * 0.009);
          const QPointF pt(s * 0.5 + r * std::cos(a), s * 0.5 + r * std::sin(a));
          if (t == 0)
            spiral.moveTo(pt);
          else
            spiral.lineTo(pt);
        }
        p.drawPath(spiral);
      }
      break;
    }
    case MainImage::Program:
      DrawSky(p, s, QColor(20, 60, 140), QColor(10, 20, 60));
      // Passing 0.7·s draws the alert in the top-left 70% square. The two quarter arcs, from 0° to
      // 90° of their boxes, sit in the lower right.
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
    case MainImage::Flurries:
      DrawDaySky(p, s);
      DrawCloud(p, Box(s, 0.1, 0.08, 0.8, 0.48), QColor(240, 243, 248));
      DrawFlakes(p, s, {{0.3, 0.72}, {0.66, 0.76}, {0.46, 0.9}}, 0.065);
      break;
    case MainImage::RainSnow:
      DrawGreySky(p, s);
      DrawCloud(p, Box(s, 0.08, 0.06, 0.84, 0.5), QColor(200, 205, 215));
      DrawDrops(p, s, {{0.25, 0.74}, {0.75, 0.74}, {0.58, 0.93}});
      DrawFlakes(p, s, {{0.5, 0.72}, {0.32, 0.9}, {0.8, 0.9}}, 0.065);
      break;
    case MainImage::Showers:
      DrawGreySky(p, s);
      DrawCloud(p, Box(s, 0.08, 0.06, 0.84, 0.5), QColor(215, 220, 228));
      DrawStreaks(p, s, {{0.3, 0.64}, {0.52, 0.64}, {0.74, 0.64}, {0.4, 0.82}, {0.62, 0.82}, {0.84, 0.82}});
      break;
    case MainImage::Sleet:
      DrawGreySky(p, s);
      DrawCloud(p, Box(s, 0.08, 0.06, 0.84, 0.5), QColor(195, 200, 212));
      DrawDrops(p, s, {{0.25, 0.74}, {0.66, 0.76}, {0.46, 0.94}});
      DrawPellets(p, s, {{0.45, 0.7}, {0.84, 0.7}, {0.24, 0.9}, {0.7, 0.92}});
      break;
    case MainImage::Smoke:
      DrawSky(p, s, QColor(150, 160, 175), QColor(215, 205, 185));
      DrawPlume(p, s, {0.3, 0.88}, 0.45, QColor(90, 75, 60));
      DrawPlume(p, s, {0.62, 0.94}, 0.3, QColor(130, 120, 110));
      break;
    case MainImage::ThunderstormHail:
      DrawStormSky(p, s);
      DrawCloud(p, Box(s, 0.06, 0.04, 0.88, 0.5), QColor(85, 90, 108));
      DrawBolt(p, Box(s, 0.36, 0.44, 0.3, 0.52));
      DrawPellets(p, s, {{0.2, 0.7}, {0.28, 0.9}, {0.8, 0.68}, {0.74, 0.88}}, 0.055, Qt::white);
      break;
    case MainImage::BlowingSnow:
      DrawGreySky(p, s);
      DrawWind(p, s, {{0.04, 0.34}, {0.1, 0.6}, {0.04, 0.86}}, 0.5, QColor(255, 255, 255, 210));
      DrawFlakes(p, s, {{0.8, 0.16}, {0.48, 0.2}, {0.76, 0.46}, {0.86, 0.74}, {0.28, 0.72}});
      break;
    case MainImage::Thundersnow:
      DrawStormSky(p, s);
      DrawCloud(p, Box(s, 0.06, 0.04, 0.88, 0.5), QColor(85, 90, 108));
      DrawBolt(p, Box(s, 0.36, 0.44, 0.3, 0.52));
      DrawFlakes(p, s, {{0.2, 0.72}, {0.26, 0.9}, {0.8, 0.7}, {0.76, 0.9}}, 0.065);
      break;
    case MainImage::NotAvailable: {
      DrawSky(p, s, QColor(205, 205, 205), QColor(160, 160, 160));
      p.setPen(QPen(QColor(120, 120, 120), Thin(s * 0.03)));
      p.setBrush(Qt::NoBrush);
      p.drawRect(Box(s, 0.015, 0.015, 0.97, 0.97));
      QFont font = p.font();
      font.setBold(true);
      // The text is 32% of the side but at least 1 pixel; for example, s = 16 gives 5 pixels.
      font.setPixelSize(std::max(1, static_cast<int>(s * 0.32)));
      p.setFont(font);
      p.setPen(QColor(70, 70, 70));
      p.drawText(QRectF(0, 0, s, s), Qt::AlignCenter, QStringLiteral("N/A"));
      break;
    }
    case MainImage::ClearNight:
      DrawNightSky(p, s);
      DrawMoon(p, At(s, 0.42, 0.54), s * 0.28);
      DrawStars(p, s, {{0.78, 0.18}, {0.86, 0.56}, {0.18, 0.14}, {0.62, 0.86}}, 0.045);
      break;
    case MainImage::Sunny:
      DrawDaySky(p, s);
      DrawSun(p, At(s, 0.5, 0.5), s * 0.22);
      break;
    case MainImage::FairDay:
      DrawDaySky(p, s);
      DrawSun(p, At(s, 0.44, 0.42), s * 0.2);
      DrawCloud(p, Box(s, 0.5, 0.66, 0.44, 0.22), QColor(245, 247, 250));
      break;
    case MainImage::PartlyCloudyDay:
      DrawDaySky(p, s);
      DrawSun(p, At(s, 0.38, 0.36), s * 0.19);
      DrawCloud(p, Box(s, 0.22, 0.4, 0.74, 0.48), QColor(245, 247, 250));
      break;
    case MainImage::MostlyCloudyDay:
      DrawDaySky(p, s);
      DrawSun(p, At(s, 0.68, 0.3), s * 0.16);
      DrawCloud(p, Box(s, 0.03, 0.16, 0.62, 0.4), QColor(210, 215, 225));
      DrawCloud(p, Box(s, 0.18, 0.42, 0.78, 0.48), QColor(240, 242, 246));
      break;
    case MainImage::FairNight:
      DrawNightSky(p, s);
      DrawMoon(p, At(s, 0.38, 0.4), s * 0.24);
      DrawStars(p, s, {{0.8, 0.16}, {0.16, 0.84}});
      DrawCloud(p, Box(s, 0.44, 0.6, 0.5, 0.3), QColor(140, 150, 175));
      break;
    case MainImage::MostlyCloudyNight:
      DrawNightSky(p, s);
      DrawMoon(p, At(s, 0.66, 0.3), s * 0.18);
      DrawStars(p, s, {{0.14, 0.12}});
      DrawCloud(p, Box(s, 0.03, 0.16, 0.62, 0.4), QColor(95, 105, 135));
      DrawCloud(p, Box(s, 0.18, 0.42, 0.78, 0.48), QColor(135, 145, 172));
      break;
    case MainImage::Rain:
      DrawGreySky(p, s);
      DrawCloud(p, Box(s, 0.08, 0.06, 0.84, 0.5), QColor(170, 176, 188));
      DrawDrops(p, s, {{0.25, 0.73}, {0.5, 0.76}, {0.75, 0.73}, {0.37, 0.93}, {0.63, 0.93}});
      break;
    case MainImage::Thunderstorm:
      DrawStormSky(p, s);
      DrawCloud(p, Box(s, 0.06, 0.04, 0.88, 0.5), QColor(85, 90, 108));
      DrawBolt(p, Box(s, 0.36, 0.44, 0.3, 0.52));
      DrawDrops(p, s, {{0.2, 0.74}, {0.28, 0.93}, {0.8, 0.72}, {0.74, 0.92}}, QColor(90, 165, 245));
      break;
    case MainImage::FogDay:
      DrawSky(p, s, QColor(150, 185, 220), QColor(215, 222, 230));
      // A translucent sun without rays (alpha 170) shows through the fog bands drawn over it.
      DrawSun(p, At(s, 0.5, 0.3), s * 0.17, QColor(255, 225, 130, 170), false);
      DrawFogBands(p, s, 0.42, 4, QColor(250, 250, 250, 210));
      break;
    case MainImage::FogNight:
      DrawNightSky(p, s);
      DrawMoon(p, At(s, 0.48, 0.3), s * 0.19, QColor(250, 240, 185, 170));
      DrawFogBands(p, s, 0.42, 4, QColor(175, 185, 200, 190));
      break;
    case MainImage::SnowDay:
      DrawDaySky(p, s);
      DrawCloud(p, Box(s, 0.08, 0.06, 0.84, 0.5), QColor(220, 225, 235));
      DrawFlakes(p, s, {{0.22, 0.71}, {0.5, 0.69}, {0.78, 0.71}, {0.36, 0.89}, {0.64, 0.89}});
      break;
    case MainImage::SunnyHot:
      DrawSky(p, s, QColor(70, 140, 220), QColor(250, 195, 110));
      DrawSun(p, At(s, 0.4, 0.4), s * 0.22, QColor(255, 100, 25));
      DrawShimmer(p, s, {0.82, 0.93}, QColor(255, 245, 215, 220));
      DrawThermometer(p, Box(s, 0.76, 0.4, 0.16, 0.56));
      break;
    case MainImage::Haze:
      DrawSky(p, s, QColor(200, 190, 135), QColor(238, 228, 190));
      DrawSun(p, At(s, 0.5, 0.36), s * 0.2, QColor(250, 215, 120, 190), false);
      DrawFogBands(p, s, 0.5, 3, QColor(252, 244, 212, 170));
      break;
    case MainImage::CloudyDay:
      DrawDaySky(p, s);
      DrawCloud(p, Box(s, -0.02, 0.08, 0.62, 0.4), QColor(195, 200, 212));
      DrawCloud(p, Box(s, 0.4, 0.14, 0.62, 0.38), QColor(180, 186, 198));
      DrawCloud(p, Box(s, 0.06, 0.38, 0.88, 0.52), QColor(220, 224, 232));
      break;
    case MainImage::CloudyNight:
      DrawNightSky(p, s);
      DrawCloud(p, Box(s, -0.02, 0.08, 0.62, 0.4), QColor(90, 100, 128));
      DrawCloud(p, Box(s, 0.4, 0.14, 0.62, 0.38), QColor(78, 88, 115));
      DrawCloud(p, Box(s, 0.06, 0.38, 0.88, 0.52), QColor(125, 135, 162));
      break;
    case MainImage::SnowNight:
      DrawNightSky(p, s);
      DrawCloud(p, Box(s, 0.08, 0.06, 0.84, 0.5), QColor(150, 160, 185));
      DrawFlakes(p, s, {{0.22, 0.71}, {0.5, 0.69}, {0.78, 0.71}, {0.36, 0.89}, {0.64, 0.89}});
      break;
    case MainImage::FreezingRain:
      DrawGreySky(p, s);
      DrawCloud(p, Box(s, 0.08, 0.03, 0.84, 0.45), QColor(185, 192, 208));
      DrawDrops(p, s, {{0.28, 0.61}, {0.52, 0.64}, {0.76, 0.61}}, QColor(150, 205, 248));
      DrawIcicles(p, s, 0.74);
      break;
  }
  return pix;
}

QIcon MainImageIcon(MainImage image) {
  QIcon icon;
  // The five sizes let QIcon pick the nearest pixmap wherever the icon is shown, instead of
  // scaling one drawing.
  for (int size : {16, 22, 32, 48, 64}) icon.addPixmap(MainImagePixmap(image, size));
  return icon;
}

QPixmap ProgramFolderPicture(const QString& name, const QString& tag, QSize size) {
  platform::ReadFailure failure = platform::ReadFailure::None;
  const QImage picture = platform::readPicture(platform::programPath(name), &failure);
  // Only a failure other than None or Missing is logged, with the reason from cannotReadText. A
  // missing file stays silent and just yields a null picture.
  if (failure != platform::ReadFailure::None && failure != platform::ReadFailure::Missing)
    LogEvent(tag, 75, QStringLiteral("Path/File access error: ") + platform::cannotReadText(name, failure));
  if (picture.isNull()) return QPixmap();
  // The picture is stretched to exactly size, ignoring its aspect ratio, with smooth filtering.
  return QPixmap::fromImage(picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}
