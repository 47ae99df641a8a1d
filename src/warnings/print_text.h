#pragma once
// Printing a text on the program's printer with margins from the paper's
// edges, page by page.  Printing shows nothing when it fails: with no
// printer, or when the printer fails, nothing is printed and the caller
// learns it from the result (the alerts go on regardless).  The windows
// install the printer; until then nothing is printed.

#include <QString>

class TextPrinter {
 public:
  virtual ~TextPrinter() = default;
  // Margins in twips (1440 to the inch).
  // False when there was no printer or it failed.
  virtual bool Print(const QString& text, int left, int top, int right, int bottom) = 0;
  // False when the system has no printer at all.
  virtual bool Available() const { return true; }
};

// Prints text (plain text) with the margins in twips.
// False when nothing could be printed.
bool PrintRichText(const QString& text, int leftMargin, int topMargin, int rightMargin, int bottomMargin);
void SetTextPrinter(TextPrinter* printer);

// A printer is set up (and installed).
bool PrinterAvailable();
// Tells the user that no printer is set up, so nothing is printed (without
// waiting: tasks call it too).
void SayNoPrinter();
// Printing the user asked for: with no printer the user is told so; a
// printer that fails is reported as well.  False when nothing was printed.
bool PrintForUser(const QString& text, int leftMargin, int topMargin, int rightMargin, int bottomMargin);
