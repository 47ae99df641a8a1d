/*
 * Sizes a window from its layout's minimum and preferred sizes, adding the height that
 * height-for-width items need and keeping it within the screen's free area. It also places a
 * window over the visible main window or at the screen's centre.
 */
#include "window_size.h"

#include <QApplication>
#include <QLayout>
#include <QScreen>
#include <QWidget>

namespace {

// A size whose height covers what the layout needs at its width.
QSize WithWrappedHeight(const QLayout* layout, QSize size) {
  if (layout->hasHeightForWidth()) size.setHeight(qMax(size.height(), layout->totalHeightForWidth(size.width())));
  return size;
}

}  // namespace

void SizeToLayout(QWidget* window) {
  QLayout* layout = window->layout();
  if (!layout) return;
  // Activating first makes the totals below reflect the layout's current contents.
  layout->activate();
  const QSize least = WithWrappedHeight(layout, layout->totalMinimumSize());
  window->setMinimumSize(least);
  QSize size = WithWrappedHeight(layout, layout->totalSizeHint().expandedTo(least));
  if (const QScreen* screen = window->screen()) {
    const QRect free = screen->availableGeometry();
    // Example: a preferred 900 x 900 on a free area of 1366 x 728 becomes 900 x 688.
    size = size.boundedTo(QSize(free.width(), free.height() - kFrameAllowance));
  }
  // The least size wins over the screen bound, and the height is worked out again for the final
  // width.
  window->resize(WithWrappedHeight(layout, size.expandedTo(least)));
}

void PlaceOverMainWindow(QWidget* window) {
  const QWidget* main = nullptr;
  for (const QWidget* top : QApplication::topLevelWidgets())
    if (top != window && top->objectName() == QLatin1String("frmMain") && top->isVisible() && !top->isMinimized())
      main = top;
  const QScreen* screen = main ? main->screen() : window->screen();
  const QRect free = screen ? screen->availableGeometry() : QRect();
  const QPoint centre = main ? main->frameGeometry().center() : free.center();
  QPoint at(centre.x() - window->width() / 2, centre.y() - (window->height() + kFrameAllowance) / 2);
  if (!free.isEmpty()) {
    // The qMax keeps a window wider or taller than the free area at its left or top edge.
    at.setX(qBound(free.left(), at.x(), qMax(free.left(), free.right() - window->width())));
    at.setY(qBound(free.top(), at.y(), qMax(free.top(), free.bottom() - window->height() - kFrameAllowance)));
  }
  window->move(at);
}
