#pragma once
// The run-time errors of the control and the text of its error report.
//
// The control's procedures trap errors step by step: a step that fails
// throws a ControlError, the procedure passes its own name and the error to
// the report and goes on with its next step.

#include <QString>

namespace tkb {

struct ControlError {
  int number = 0;
  QString description;
  int line = 0;  // 0: the error carries no line number

  // The errors the control raises itself.
  static ControlError Overflow() { return {6, QStringLiteral("Overflow"), 0}; }
  static ControlError OutOfMemory() { return {7, QStringLiteral("Out of memory"), 0}; }
  static ControlError TypeMismatch() { return {13, QStringLiteral("Type mismatch"), 0}; }
  static ControlError BadFileNameOrNumber() { return {52, QStringLiteral("Bad file name or number"), 0}; }
  static ControlError PermissionDenied() { return {70, QStringLiteral("Permission denied"), 0}; }
  static ControlError InvalidPropertyValue() { return {380, QStringLiteral("Invalid property value"), 0}; }
  static ControlError CantCreateImage() { return {480, QStringLiteral("Can't create AutoRedraw image"), 0}; }
};

// The name under which a procedure of the control reports its errors:
// "(User Control) tkbTextScroll::" followed by the kind ("Property Get",
// "Property Let", "Property Set", "Function", "Sub") and the member.
QString ProcedureName(const char* kind, const char* member);

// The text of the error report: the error and the procedure, the library's
// file name and version, and the error's description.
QString ErrorReportText(const QString& procedureName, const ControlError& error);

}  // namespace tkb
