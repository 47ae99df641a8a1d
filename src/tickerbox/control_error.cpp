/*
 * Builds the names and the report text for errors the control traps; the string ProcedureName
 * returns is what ErrorReportText takes as its first argument.
 */
#include "tickerbox/control_error.h"

#include "tickerbox/identity.h"

namespace tkb {

QString ProcedureName(const char* kind, const char* member) {
  return QStringLiteral("(User Control) tkbTextScroll::") + QLatin1String(kind) + QLatin1Char(' ') +
         QLatin1String(member);
}

QString ErrorReportText(const QString& procedureName, const ControlError& error) {
  const QString crlf = QStringLiteral("\r\n");
  QString text =
      QStringLiteral("Error ") + QString::number(error.number).trimmed() + QStringLiteral(" in ") + procedureName;
  // A line of 0 means the error carries none, so the "(Line #: n)" part is left out.
  if (error.line != 0) text += QStringLiteral(" (Line #: ") + QString::number(error.line) + QLatin1Char(')');
  // The minor version is padded to two digits, so version 2, 0, build 5 reads "tickerbox.exe v2.00
  // (Build 5)".
  text += crlf + QStringLiteral("while running ") + QLatin1String(kFileBaseName) + QStringLiteral(".exe v") +
          QString::number(kVersionMajor) + QLatin1Char('.') +
          QStringLiteral("%1").arg(kVersionMinor, 2, 10, QLatin1Char('0')) + QStringLiteral(" (Build ") +
          QString::number(kVersionRevision) + QLatin1Char(')');
  text += crlf + crlf + QStringLiteral("Error = '") + error.description + QLatin1Char('\'');
  return text;
}

}  // namespace tkb
