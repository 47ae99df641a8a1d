/*
 * Sets the wait cursor on construction only when the application is a QGuiApplication, and
 * restores it on destruction only if this object set it.
 */
#include "busy_pointer.h"

#include <QCursor>
#include <QGuiApplication>

namespace platform {

BusyPointer::BusyPointer() {
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    set_ = true;
  }
}

BusyPointer::~BusyPointer() {
  if (set_ && qobject_cast<QGuiApplication*>(QCoreApplication::instance())) QGuiApplication::restoreOverrideCursor();
}

}  // namespace platform
