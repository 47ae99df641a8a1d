#pragma once
// Printing a text on the program's printer with margins from the paper's
// edges, page by page.  Printing never reports a failure: with no printer,
// or when the printer fails, nothing is printed and the caller goes on.
// The windows install the printer; until then nothing is printed.

#include <QString>

class TextPrinter {
 public:
  virtual ~TextPrinter() = default;
  // Margins in twips (1440 to the inch).
  virtual void Print(const QString& text, int left, int top, int right, int bottom) = 0;
};

// Prints text (plain text) with the margins in twips.
void PrintRichText(const QString& text, int leftMargin, int topMargin, int rightMargin, int bottomMargin);
void SetTextPrinter(TextPrinter* printer);
