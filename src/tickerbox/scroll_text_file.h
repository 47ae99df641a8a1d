#pragma once
// Reading a text file for the control: the whole file, one character per
// byte (Latin-1, the code page chosen for this), with every CR LF pair made
// "|" so that each line of the file becomes a line of the text.

#include <QString>
#include <vector>

#include "tickerbox/control_error.h"

namespace tkb {

struct ScrollTextFile {
  bool exists = false;               // false: no file of that name (a folder, a named pipe, a device is none)
  std::vector<ControlError> errors;  // a file that cannot be opened: the opening and the reading
                                     // (past the program's cap: out of memory and the reading)
  QString text;                      // empty after an error
};

ScrollTextFile ReadScrollTextFile(const QString& path);

}  // namespace tkb
