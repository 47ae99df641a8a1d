#include "first_paint.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

// Watches every paint event of the program for one of the window's, from
// the start of the wait; its window may be drawn wholly by its controls.
class PaintWatch : public QObject {
 public:
  PaintWatch(QWidget* window, std::function<void()> next, int deadlineMs) : window_(window), next_(std::move(next)) {
    qApp->installEventFilter(this);
    QTimer::singleShot(deadlineMs, this, [this] { Done(); });
    // A paint that is due anyway; a window wholly covered by its controls
    // is painted by them alone.
    window->update();
    for (QWidget* control : window->findChildren<QWidget*>()) control->update();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !painted_ && watched->isWidgetType() && window_ &&
        static_cast<QWidget*>(watched)->window() == window_) {
      painted_ = true;
      // Once this paint and the rest of the window's have gone to the screen.
      QTimer::singleShot(0, this, [this] { Done(); });
    }
    return false;
  }

 private:
  void Done() {
    if (!next_) return;
    qApp->removeEventFilter(this);
    const std::function<void()> next = std::move(next_);
    next_ = nullptr;
    deleteLater();
    next();
  }

  QPointer<QWidget> window_;
  std::function<void()> next_;
  bool painted_ = false;
};

}  // namespace

void WhenPainted(QWidget* window, std::function<void()> next, int deadlineMs) {
  if (!window || !window->isVisible() || window->isMinimized()) {
    QTimer::singleShot(0, qApp, std::move(next));
    return;
  }
  new PaintWatch(window, std::move(next), deadlineMs);
}
