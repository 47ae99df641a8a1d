#include "print_text.h"

namespace {
TextPrinter*& Current() {
  static TextPrinter* printer = nullptr;
  return printer;
}
}  // namespace

void PrintRichText(const QString& text, int leftMargin, int topMargin, int rightMargin, int bottomMargin) {
  if (Current()) Current()->Print(text, leftMargin, topMargin, rightMargin, bottomMargin);
}

void SetTextPrinter(TextPrinter* printer) { Current() = printer; }
