/*
 * Small helpers shared across the program: the system's version, kept in gWindowsVersion as major
 * and minor joined into a decimal, and its online state, both asked of the platform layer; message
 * texts for Internet error codes; and parsers that trim text, cut it at a NUL, read upper-case
 * hexadecimal and snap a number to a colour level.
 */
#include "system_routines.h"

#include <cmath>
#include <stdexcept>

#include "platform/system_info.h"

// Stays 0 until GetWindowsVersion runs, and is set back to 0 when the platform cannot give a
// version.
double gWindowsVersion = 0;

bool GetConnectionState() { return platform::internetConnected(); }

// The two parts are joined as text and then parsed, so (6, 1) reads "6.1" and gives 6.1, and (10,
// 0) reads "10.0" and gives 10.
double VersionNumber(int major, int minor) { return QStringLiteral("%1.%2").arg(major).arg(minor).toDouble(); }

void GetWindowsVersion() {
  auto v = platform::osVersion();
  // An empty answer from the platform stores 0 rather than keeping an earlier value.
  gWindowsVersion = v ? VersionNumber(v->major, v->minor) : 0;
}

QString InternetErrorText(int32_t code) {
  switch (code) {
    case 12001:
      return QStringLiteral("No more handles could be generated at this time");
    case 12002:
      return QStringLiteral("The request has timed out.");
    case 12003: {
      // For the extended server error the server's own reply is shown when the platform has one:
      // its first 256 characters, cut again at the first NUL.
      if (auto reply = platform::lastResponseInfo()) return StripNull(reply->left(256));
      return QStringLiteral("Extended error returned from server.");
    }
    case 12004:
      return QStringLiteral("An internal error has occurred.");
    case 12005:
      return QStringLiteral("URL is invalid.");
    case 12006:
      return QStringLiteral("URL scheme could not be recognized, or is not supported.");
    case 12007:
      return QStringLiteral("Server name could not be resolved.");
    case 12008:
      return QStringLiteral("Requested protocol could not be located.");
    case 12009:
      return QStringLiteral(
          "Request to InternetQueryOption or InternetSetOption"
          " specified an invalid option value.");
    case 12010:
      return QStringLiteral(
          "Length of an option supplied to InternetQueryOption or"
          " InternetSetOption is incorrect for the type of"
          " option specified.");
    case 12011:
      return QStringLiteral("Request option can not be set, only queried. ");
    case 12012:
      return QStringLiteral("Win32 Internet support is being shutdown or unloaded.");
    case 12013:
      return QStringLiteral(
          "Request to connect and login to an FTP server could not"
          " be completed because the supplied user name is incorrect.");
    case 12014:
      return QStringLiteral(
          "Request to connect and login to an FTP server could not"
          " be completed because the supplied password is incorrect. ");
    case 12015:
      return QStringLiteral("Request to connect to and login to an FTP server failed.");
    case 12016:
      return QStringLiteral("Requested operation is invalid. ");
    case 12017:
      return QStringLiteral(
          "Operation was canceled, usually because the handle on"
          " which the request was operating was closed before the"
          " operation completed.");
    case 12018:
      return QStringLiteral("Type of handle supplied is incorrect for this operation.");
    case 12019:
      return QStringLiteral(
          "Requested operation can not be carried out because the"
          " handle supplied is not in the correct state.");
    case 12020:
      return QStringLiteral("Request can not be made via a proxy.");
    case 12021:
      return QStringLiteral("Required registry value could not be located. ");
    case 12022:
      return QStringLiteral(
          "Required registry value was located but is an incorrect"
          " type or has an invalid value.");
    case 12023:
      return QStringLiteral("Direct network access cannot be made at this time. ");
    case 12024:
      return QStringLiteral(
          "Asynchronous request could not be made because a zero"
          " context value was supplied.");
    case 12025:
      return QStringLiteral(
          "Asynchronous request could not be made because a"
          " callback function has not been set.");
    case 12026:
      return QStringLiteral(
          "Required operation could not be completed because"
          " one or more requests are pending.");
    case 12027:
      return QStringLiteral("Format of the request is invalid.");
    case 12028:
      return QStringLiteral("Requested item could not be located.");
    case 12029:
      return QStringLiteral("Attempt to connect to the server failed.");
    case 12030:
      return QStringLiteral("Connection with the server has been terminated.");
    case 12031:
      return QStringLiteral("Connection with the server has been reset.");
    case 12036:
      return QStringLiteral("Request failed because the handle already exists.");
    default:
      // Codes outside the table, such as 12032, keep the number in the text: "Error details not
      // available. : 12032".
      return QStringLiteral("Error details not available. : ") + QString::number(code);
  }
}

QString StripNull(const QString& text) {
  const qsizetype nul = text.indexOf(QChar(u'\0'));
  // Example: "ab\0cd" gives "ab"; a text with no NUL comes back unchanged.
  return nul < 0 ? text : text.left(nul);
}

// Only the space character counts as a blank, so tabs and line ends stay. "  a b  " gives "a b",
// and a text of spaces only gives an empty text.
QString TrimBlanks(const QString& text) {
  qsizetype start = 0, end = text.size();
  while (start < end && text[start] == QLatin1Char(' ')) ++start;
  while (end > start && text[end - 1] == QLatin1Char(' ')) --end;
  return text.mid(start, end - start);
}

int32_t HexToLong(const QString& hex) {
  static const QString kDigits = QStringLiteral("0123456789ABCDEF");
  double result = 0;
  double power = 1;
  // Digits are read from the last character to the first with a place value that grows
  // sixteenfold: "1F" gives 15 x 1 + 1 x 16 = 31. An empty text gives 0.
  for (qsizetype i = hex.size() - 1; i >= 0; --i) {
    // Lower-case letters are not in kDigits, so "f" counts as -1 like any other stray character:
    // "g" gives -1.
    const double digit = double(kDigits.indexOf(hex[i]));  // -1 for anything else
    result += digit * power;
    // Checked after every digit, so "80000000" (2^31) throws before the cast at the end could be
    // reached.
    if (result > INT32_MAX || result < INT32_MIN) throw std::overflow_error("HexToLong: overflow");
    power *= 16;
    // The place value 16^256 leaves the range of a double.
    if (!std::isfinite(power)) throw std::overflow_error("HexToLong: overflow");
  }
  return int32_t(result);
}

int16_t SnapColorLevel(const QString& level) {
  bool ok = false;
  const double value = TrimBlanks(level).toDouble(&ok);
  if (!ok || std::isnan(value)) throw std::invalid_argument("SnapColorLevel: not a number");
  const double rounded = std::nearbyint(value);  // to even, as the conversion to a whole number rounds
  if (rounded < INT16_MIN || rounded > INT16_MAX) throw std::overflow_error("SnapColorLevel: overflow");
  const int n = int(rounded);
  static const int kLevels[] = {0, 16, 32, 48, 64, 80, 96, 112, 128, 144, 160, 176, 192, 208, 224, 240, 255};
  // Examples traced through the loop: 100 gives 96 (4 away), 8 gives 0 (tied with 16, and only a
  // smaller distance replaces the best), 250 gives 255 (5 away), 300 and -20 give 0 because no
  // level is within 16.
  int best = 16;
  int16_t result = 0;
  for (int l : kLevels) {
    if (std::abs(l - n) < best) {
      best = std::abs(l - n);
      result = int16_t(l);
    }
  }
  return result;
}
