/*
 * Prints plain text in the system's fixed-width font on a high-resolution QPrinter. The printer is
 * either one set up by the prepare hook or the program's printer picked by name. Margins arrive in
 * twips and are turned into points.
 */
#include "text_printer.h"

#include <QFontDatabase>
#include <QPageLayout>
#include <QPrinterInfo>
#include <QTextDocument>

#include "shell/program_state.h"

bool UseProgramPrinter(QPrinter& printer) {
  if (QPrinterInfo::availablePrinters().isEmpty()) return false;
  if (!gPrinterName.isEmpty()) printer.setPrinterName(gPrinterName);
  return true;
}

// With a prepare hook set, printing counts as available even when the system lists no printer,
// because the hook chooses the target.
bool QtTextPrinter::Available() const { return prepare_ || !QPrinterInfo::availablePrinters().isEmpty(); }

bool QtTextPrinter::Print(const QString& text, int left, int top, int right, int bottom) {
  QPrinter printer(QPrinter::HighResolution);
  if (prepare_) {
    if (!prepare_(printer)) return false;
  } else if (!UseProgramPrinter(printer)) {
    return false;  // no printer: nothing happens
  }
  if (!printer.isValid()) return false;
  // Twips to points: 20 to the point.
  printer.setPageMargins(QMarginsF(left / 20.0, top / 20.0, right / 20.0, bottom / 20.0), QPageLayout::Point);
  QTextDocument document;
  document.setDefaultFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  document.setPlainText(text);
  document.print(&printer);
  return printer.printerState() != QPrinter::Error;
}
