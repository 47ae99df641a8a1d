#pragma once
// Finding a window's controls by their object names in widget tests.

#include <gtest/gtest.h>
#include <QAction>
#include <QObject>

namespace testing_support {

template <typename T>
T* Find(const QObject& window, const QString& name) {
  T* child = window.findChild<T*>(name);
  if (!child) ADD_FAILURE() << "no control " << name.toStdString();
  return child;
}
template <typename T>
T* Find(const QObject* window, const QString& name) {
  return Find<T>(*window, name);
}
inline QAction* Action(const QObject& window, const QString& name) { return Find<QAction>(window, name); }

}  // namespace testing_support
