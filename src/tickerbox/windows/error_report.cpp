/*
 * Sends each report's text to the handler installed through SetControlErrorHandler or, if none is
 * set, to a critical box over the active window.
 */
#include "tickerbox/windows/error_report.h"

#include <QApplication>
#include <QMessageBox>

namespace tkb {

namespace {
ControlErrorHandler& Handler() {
  static ControlErrorHandler handler;
  return handler;
}
}  // namespace

ControlErrorHandler SetControlErrorHandler(ControlErrorHandler handler) {
  ControlErrorHandler previous = std::move(Handler());
  Handler() = std::move(handler);
  return previous;
}

void ReportControlError(const QString& procedureName, const ControlError& error) {
  const QString text = ErrorReportText(procedureName, error);
  // A copy is called, so a handler may replace itself safely.
  if (const ControlErrorHandler handler = Handler()) {
    handler(text);
    return;
  }
  QMessageBox::critical(QApplication::activeWindow(), QStringLiteral("Error"), text, QMessageBox::Ok);
}

}  // namespace tkb
