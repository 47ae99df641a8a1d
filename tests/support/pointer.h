#pragma once
// Clicking as a user does in widget tests: at a point of a window, on
// whatever the window shows there (the topmost widget under the pointer),
// which need not be the widget the test meant.

#include <QListWidget>
#include <QTest>
#include <QWidget>

namespace testing_support {

// The widget a click at the point (in the widget's coordinates) reaches.
inline QWidget* UnderPointer(QWidget* widget, QPoint at) {
  QWidget* window = widget->window();
  QWidget* under = window->childAt(widget->mapTo(window, at));
  return under ? under : window;
}

// A click (or a double click) with the left button at the point, on the
// widget under the pointer; the widget it reached.
inline QWidget* ClickAt(QWidget* widget, QPoint at, bool twice = false) {
  QWidget* window = widget->window();
  const QPoint inWindow = widget->mapTo(window, at);
  QWidget* under = UnderPointer(widget, at);
  const QPoint local = under->mapFrom(window, inWindow);
  QTest::mouseClick(under, Qt::LeftButton, {}, local);
  if (twice) {  // as the window system delivers it: press, release, double click, release
    QTest::mouseDClick(under, Qt::LeftButton, {}, local);
    QTest::mouseRelease(under, Qt::LeftButton, {}, local);
  }
  return under;
}

// A click in the middle of a widget, on what is under the pointer there.
inline QWidget* ClickOn(QWidget* widget) { return ClickAt(widget, widget->rect().center()); }

// A click on the box of a check box or radio button (its row may be wider than its caption).
inline QWidget* ClickBox(QWidget* button) {
  return ClickAt(button, QPoint(button->height() / 2, button->height() / 2));
}

// An entry of a list scrolled into view and clicked (or double-clicked) where it is drawn.
inline QWidget* ClickItem(QListWidget* list, int row, bool twice = false) {
  list->scrollToItem(list->item(row));
  return ClickAt(list->viewport(), list->visualItemRect(list->item(row)).center(), twice);
}

}  // namespace testing_support
