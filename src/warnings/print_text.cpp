#include "print_text.h"

namespace {
TextPrinter*& Current() {
  static TextPrinter* printer = nullptr;
  return printer;
}
}  // namespace

bool PrintRichText(const QString& text, int leftMargin, int topMargin, int rightMargin, int bottomMargin) {
  return Current() && Current()->Print(text, leftMargin, topMargin, rightMargin, bottomMargin);
}

void SetTextPrinter(TextPrinter* printer) { Current() = printer; }
