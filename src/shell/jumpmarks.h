#pragma once
// The 20 user web links of the "Jumpmarks/News" tab and their file URLS.ini:
// four lines per link (caption, address, "U:" + user name, "P:" + password),
// 80 lines in all.  Passwords are kept in the secret service, not the file.

#include <QString>
#include <array>

#include "platform/file_roads.h"

class CRegSettings;

struct Jumpmark {
  QString Caption;
  QString URL;
  QString UserName;
  QString Password;

  bool operator==(const Jumpmark&) const = default;
};

inline constexpr int kJumpmarkCount = 20;
using Jumpmarks = std::array<Jumpmark, kJumpmarkCount>;

extern Jumpmarks gJumpmarks;

QString JumpmarksPath();  // program folder/URLS.ini

// Fills the records from the file, in order, until its 80th line or its
// end; records not reached stay as they were.  A password line that still
// holds a password (an older file) is taken; otherwise the password comes
// from the secret service.  Returns false when the file ended early, is
// missing or cannot be read (why in *failure: Missing, or why a file that is
// there could not be read).
bool LoadJumpmarks(const QString& path, Jumpmarks& marks, const CRegSettings& settings,
                   platform::ReadFailure* failure = nullptr);

// Writes the 80 lines with empty "P:" lines and keeps the passwords in the
// secret service.  A field unchanged since the file was read or written
// goes back with its own bytes, whatever they are; a changed one is written
// in UTF-8.  A file that cannot be written stays as it was; the failure is
// logged.
void SaveJumpmarks(const QString& path, const Jumpmarks& marks, CRegSettings& settings);
