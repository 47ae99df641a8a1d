#pragma once
// Answering the program's real message boxes in widget tests, as a user
// does: the next box that opens is read, then answered by a click on one of
// its buttons where it is drawn, or by a key.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "support/pointer.h"

namespace testing_support {

// What the box showed.
struct SeenBox {
  bool seen = false;
  QString title, text;
  QStringList buttons;    // the button texts, without their '&'
  QString defaultButton;  // the one Enter presses
};

// Watches for the next modal message box (for at most timeoutMs, and while
// the caller keeps the result) and answers it with act; what it showed
// comes back through the result.
inline std::shared_ptr<SeenBox> AnswerNextBox(std::function<void(QMessageBox&)> act, int timeoutMs = 20000) {
  auto seen = std::make_shared<SeenBox>();
  auto* poll = new QTimer(QApplication::instance());
  auto left = std::make_shared<int>(timeoutMs / 10);
  poll->setInterval(10);
  QObject::connect(poll, &QTimer::timeout, poll, [poll, seen, left, act = std::move(act)] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (seen.use_count() == 1 || (!box && --*left <= 0)) {
      poll->stop();
      poll->deleteLater();
      return;
    }
    if (!box || !box->isVisible()) return;
    poll->stop();
    poll->deleteLater();
    seen->seen = true;
    seen->title = box->windowTitle();
    seen->text = box->text();
    for (QAbstractButton* b : box->buttons()) seen->buttons << b->text().remove(QLatin1Char('&'));
    if (QPushButton* d = box->defaultButton()) seen->defaultButton = d->text().remove(QLatin1Char('&'));
    act(*box);
  });
  poll->start();
  return seen;
}

// A click on the box's button of that text (without '&'), where it is drawn.
inline std::function<void(QMessageBox&)> ClickButton(const QString& text) {
  return [text](QMessageBox& box) {
    for (QAbstractButton* b : box.buttons())
      if (b->text().remove(QLatin1Char('&')) == text) {
        ClickOn(b);
        return;
      }
    ADD_FAILURE() << "no button " << text.toStdString() << " in the box";
    box.reject();
  };
}

// A key pressed in the box.
inline std::function<void(QMessageBox&)> PressKey(Qt::Key key) {
  return [key](QMessageBox& box) {
    QWidget* focus = box.focusWidget() ? box.focusWidget() : &box;
    QTest::keyClick(focus, key);
  };
}

}  // namespace testing_support
