#include "window_size.h"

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
  layout->activate();
  const QSize least = WithWrappedHeight(layout, layout->totalMinimumSize());
  window->setMinimumSize(least);
  QSize size = WithWrappedHeight(layout, layout->totalSizeHint().expandedTo(least));
  if (const QScreen* screen = window->screen()) {
    const QRect free = screen->availableGeometry();
    size = size.boundedTo(QSize(free.width(), free.height() - kFrameAllowance));
  }
  window->resize(WithWrappedHeight(layout, size.expandedTo(least)));
}
