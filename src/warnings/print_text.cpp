/*
 * Routes printing through a single installed TextPrinter, which is held by a process-wide pointer;
 * with none installed, printing returns false. PrintForUser adds the user messages: it checks
 * availability before printing and shows a non-blocking box saying which of the two steps failed.
 */
#include "print_text.h"

#include "platform/message_box.h"

namespace {
TextPrinter*& Current() {
  // The printer is held but never deleted here; SetTextPrinter(nullptr) removes it.
  static TextPrinter* printer = nullptr;
  return printer;
}
}  // namespace

bool PrintRichText(const QString& text, int leftMargin, int topMargin, int rightMargin, int bottomMargin) {
  // With no printer installed this returns false without calling Print.
  return Current() && Current()->Print(text, leftMargin, topMargin, rightMargin, bottomMargin);
}

void SetTextPrinter(TextPrinter* printer) { Current() = printer; }

bool PrinterAvailable() { return Current() && Current()->Available(); }

void SayNoPrinter() {
  platform::showMessageModeless(QStringLiteral("No printer is set up on this computer, so nothing was printed. Set up "
                                               "a printer in your desktop's settings and print again."),
                                QStringLiteral("Galecrest"), platform::MsgIcon::Exclamation);
}

bool PrintForUser(const QString& text, int leftMargin, int topMargin, int rightMargin, int bottomMargin) {
  // Availability is checked first, so a system without a printer gets the "no printer" message
  // rather than the "did not print" one.
  if (!PrinterAvailable()) {
    SayNoPrinter();
    return false;
  }
  if (PrintRichText(text, leftMargin, topMargin, rightMargin, bottomMargin)) return true;
  // The box is modeless, so a task that calls this is not held up.
  platform::showMessageModeless(QStringLiteral("The printer did not print. Make sure your printer is online and that "
                                               "there is paper in the tray, then print again."),
                                QStringLiteral("Galecrest"), platform::MsgIcon::Exclamation);
  return false;
}
