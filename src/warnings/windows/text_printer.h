#pragma once
// Printing on the program's printer (the setting "Printer" when the system
// has it, else the default): a plain text laid out on pages with margins
// from the paper's edges.  No printer, or a printer that fails, prints
// nothing and says nothing.

#include <QPrinter>
#include <functional>

#include "warnings/print_text.h"

// Points printer at the program's printer: the setting "Printer" when the
// system has it, else the default.  False when the system has no printer.
bool UseProgramPrinter(QPrinter& printer);

class QtTextPrinter : public TextPrinter {
 public:
  bool Print(const QString& text, int left, int top, int right, int bottom) override;
  bool Available() const override;
  // Called on the printer before it prints (the tests print to a PDF file).
  void SetPrepare(std::function<bool(QPrinter&)> prepare) { prepare_ = std::move(prepare); }

 private:
  std::function<bool(QPrinter&)> prepare_;
};
