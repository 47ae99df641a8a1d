#include "tickerbox/windows/color_picker.h"

#include <QColorDialog>
#include <QEvent>

#include "tickerbox/values.h"

namespace TKBTxtScrll {

namespace {

// Watches for the window being shown; the move comes after the dialog has
// placed itself (which it does while handling its show event).
class MoveOnShow : public QObject {
 public:
  MoveOnShow(QWidget* window, QPoint offset) : QObject(window), window_(window), offset_(offset) {
    window->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && event->type() == QEvent::ShowToParent) {
      window_->move(window_->pos() + offset_);
      window_->removeEventFilter(this);
      deleteLater();
    }
    return false;
  }

 private:
  QWidget* window_;
  QPoint offset_;
};

}  // namespace

void MoveWhenShown(QWidget* window, QPoint offset) { new MoveOnShow(window, offset); }

ColorChoice ShowColorDialog(QWidget* owner) {
  QColorDialog dialog(owner);
  dialog.setOption(QColorDialog::DontUseNativeDialog);  // a dialog of our own, so it can be moved
  for (int i = 0; i < QColorDialog::customCount() && i < 16; ++i)
    QColorDialog::setCustomColor(i, QColor(0xFE, 0xFE, 0xFE));
  dialog.setCurrentColor(Qt::black);
  MoveWhenShown(&dialog);
  if (dialog.exec() != QDialog::Accepted) return {0, true};
  return {tkb::QColorToOleColor(dialog.selectedColor()), false};
}

}  // namespace TKBTxtScrll
