#pragma once
// Small routines the whole program shares.

#include <QString>
#include <cstdint>

// The operating system's version as major "." minor read as a number
// (6.1, 4.1 for 4.10); 0 when it cannot be told.  Set once at start.
extern double gWindowsVersion;

// Whether the computer is online.  True unless the system reports that it is offline.
bool GetConnectionState();

// Sets gWindowsVersion.
void GetWindowsVersion();
// major "." minor read as a decimal number: (4, 10) gives 4.1.
double VersionNumber(int major, int minor);

// The message for an Internet error code (12001 to 12031, 12036; others get
// "Error details not available. : " and the code).
QString InternetErrorText(int32_t code);

// The text up to, not including, its first NUL character.
QString StripNull(const QString& text);

// Removes leading and trailing blanks (spaces only).
QString TrimBlanks(const QString& text);

// The value of upper-case hexadecimal digits; any other character counts as -1.
// Throws std::overflow_error beyond the 32-bit signed range.
int32_t HexToLong(const QString& hex);

// The nearest of the 17 levels 0, 16, ..., 240, 255 (ties go to the lower
// level; 16 or more away from every level gives 0).  Throws
// std::invalid_argument for a text that is no number.
int16_t SnapColorLevel(const QString& level);
