#pragma once
// ReportControlError: the critical message box titled "Error" that every
// trapping procedure of the library shows for a run-time error.  A host or a
// test may put its own handler in place of the box.

#include <QString>
#include <functional>

#include "tickerbox/control_error.h"
#include "tickerbox/windows/tickerbox_export.h"

namespace tkb {

// Receives the report's text instead of the message box.
using ControlErrorHandler = std::function<void(const QString& text)>;

// Installs the handler and returns the one it replaces; an empty handler
// brings back the message box.
TICKERBOX_EXPORT ControlErrorHandler SetControlErrorHandler(ControlErrorHandler handler);

TICKERBOX_EXPORT void ReportControlError(const QString& procedureName, const ControlError& error);

}  // namespace tkb
