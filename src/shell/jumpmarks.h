#pragma once
// The 20 user web links of the "Jumpmarks/News" tab and their file URLS.ini:
// four lines per link (caption, address, "U:" + user name, "P:" + password),
// 80 lines in all.  Passwords are kept in the secret service, not the file.

#include <QString>
#include <array>

#include "platform/file_roads.h"
#include "platform/user_file.h"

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
// URLS.ini as the main window's initialisation read it: the links go back
// into it at the exit only when it was read or found missing, and the link
// editor says so where the edit is made when it could not be read.
extern platform::UserFile gJumpmarksFile;

QString JumpmarksPath();  // program folder/URLS.ini

// Fills the records from the file read through file, in order, until its
// 80th line or its end; records not reached stay as they were.  A password
// line that still holds a password (an older file) is taken; otherwise the
// password comes from the secret service.  Returns false when the file
// ended early, is missing or cannot be read (file.Failure() says which:
// None for a file that ended early).
bool LoadJumpmarks(platform::UserFile& file, Jumpmarks& marks, const CRegSettings& settings);
// The same for the file at path (why in *failure).
bool LoadJumpmarks(const QString& path, Jumpmarks& marks, const CRegSettings& settings,
                   platform::ReadFailure* failure = nullptr);

// Writes the 80 lines through file with empty "P:" lines and keeps the
// passwords in the secret service.  A field unchanged since the file was
// read or written goes back with its own bytes, whatever they are; a
// changed one is written in UTF-8.  A file that may not be written (one
// that is there but could not be read) is left as it is, and so are the
// passwords; a file that cannot be written stays as it was, and the
// failure is logged.  False when nothing was written.
bool SaveJumpmarks(const platform::UserFile& file, const Jumpmarks& marks, CRegSettings& settings);
// The same for the file at path as it is now: read first, and left as it
// is when it is there but cannot be read.
bool SaveJumpmarks(const QString& path, const Jumpmarks& marks, CRegSettings& settings);
