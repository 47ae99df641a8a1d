// Waiting until a window shown has painted, as the start-up does before it
// reloads the stored warnings.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>
#include <QWindow>

#include "shell/windows/first_paint.h"
#include "support/wait.h"

using testing_support::WaitUntil;

namespace {

// Counts the paint events of a window and its controls.
struct PaintCounter : QObject {
  explicit PaintCounter(QWidget* window) : window_(window) { qApp->installEventFilter(this); }
  ~PaintCounter() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == window_)
      ++paints;
    return false;
  }
  QWidget* window_;
  int paints = 0;
};

// A window drawn wholly by its control.
struct Window : QWidget {
  Window() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel("Status: OK");
    label->setAutoFillBackground(true);
    layout->addWidget(label);
    resize(400, 300);
  }
};

TEST(FirstPaint, AWindowShownPaintsBeforeTheNextStep) {
  Window window;
  PaintCounter counter(&window);
  window.show();
  bool exposed = false, called = false;
  int paintsThen = 0;
  WhenPainted(&window, [&] {
    called = true;
    paintsThen = counter.paints;
    exposed = window.windowHandle() && window.windowHandle()->isExposed();
  });
  EXPECT_FALSE(called) << "the next step waits for the event loop";
  ASSERT_TRUE(WaitUntil([&] { return called; }));
  EXPECT_GT(paintsThen, 0) << "the next step ran before the window painted";
  EXPECT_TRUE(exposed);

  // Shown again later: a wait that begins now waits for a new paint.
  called = false;
  const int before = counter.paints;
  WhenPainted(&window, [&] {
    called = true;
    paintsThen = counter.paints;
  });
  ASSERT_TRUE(WaitUntil([&] { return called; }));
  EXPECT_GT(paintsThen, before);
}

// A window that is not on the screen holds nothing up.
TEST(FirstPaint, AWindowNotOnTheScreenHoldsNothingUp) {
  const struct {
    const char* name;
    bool minimised;
  } cases[] = {{"hidden", false}, {"minimised", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Window window;
    if (c.minimised) window.showMinimized();
    PaintCounter counter(&window);
    bool called = false;
    WhenPainted(
        &window, [&] { called = true; }, 60000);
    EXPECT_FALSE(called);
    ASSERT_TRUE(WaitUntil([&] { return called; }, 5000)) << "it waited for a paint that cannot come";
  }
}

}  // namespace
