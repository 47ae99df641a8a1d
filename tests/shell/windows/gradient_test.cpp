// The window background gradient.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "shell/windows/gradient.h"

namespace {

TEST(PaintGradient, DarkBlueAtTheTopToBlackAtTheBottom) {
  // 101 rows, so row 50 lies halfway between the top (row 0) and the bottom (row 100).
  QImage image(40, 101, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter p(&image);
    PaintGradient(p, image.width(), image.height());
  }
  // At mid-height a straight fade gives a blue of about 80, inside the range tested below.
  EXPECT_EQ(image.pixelColor(0, 0), QColor(0, 0, 160));
  EXPECT_LE(image.pixelColor(39, 100).blue(), 2);  // black, to rounding
  const int mid = image.pixelColor(20, 50).blue();
  EXPECT_GT(mid, 60);
  EXPECT_LT(mid, 100);
  for (int y = 0; y < image.height(); ++y)  // every row painted, none left white
    ASSERT_EQ(image.pixelColor(20, y).red(), 0) << y;

  QImage untouched(10, 10, QImage::Format_RGB32);
  untouched.fill(Qt::white);
  {
    QPainter p(&untouched);
    // A negative height and a height of 0.2 paint nothing, so the image stays white.
    PaintGradient(p, 10, -5);
    PaintGradient(p, 10, 0.2);
  }
  EXPECT_EQ(untouched.pixelColor(5, 5), QColor(Qt::white));
}

}  // namespace
