// The small shared routines.
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/system_info.h"
#include "shell/system_routines.h"

namespace {

// Each case pairs a code with the exact text expected. Codes without a fixed text, 0 and negative
// ones included, fall back to a text that ends with the code, as 12032 gives "Error details not
// available. : 12032".
TEST(InternetErrorText, FixedTextsAndTheFallback) {
  struct Case {
    int code;
    const char* text;
  } cases[] = {
      {12001, "No more handles could be generated at this time"},
      {12002, "The request has timed out."},
      {12009, "Request to InternetQueryOption or InternetSetOption specified an invalid option value."},
      {12011, "Request option can not be set, only queried. "},
      {12014,
       "Request to connect and login to an FTP server could not be completed because the supplied password is "
       "incorrect. "},
      {12031, "Connection with the server has been reset."},
      {12032, "Error details not available. : 12032"},
      {12035, "Error details not available. : 12035"},
      {12036, "Request failed because the handle already exists."},
      {0, "Error details not available. : 0"},
      {-5, "Error details not available. : -5"},
  };
  for (const Case& c : cases) EXPECT_EQ(InternetErrorText(c.code), c.text) << c.code;
}

TEST(InternetErrorText, ExtendedErrorGivesTheServersReply) {
  // With no server reply recorded, the extended-error code gives its generic text. Clearing first
  // keeps a reply left by another test from leaking in.
  platform::clearLastResponseInfo();
  EXPECT_EQ(InternetErrorText(12003), "Extended error returned from server.");
  // The reply is cut at its first NUL, so the "junk" after it never reaches the text.
  platform::setLastResponseInfo(QString("550 No such directory.") + QChar(u'\0') + "junk");
  EXPECT_EQ(InternetErrorText(12003), "550 No such directory.");
  platform::clearLastResponseInfo();
}

TEST(StripNull, CutsAtTheFirstNul) {
  EXPECT_EQ(StripNull("abc"), "abc");
  EXPECT_EQ(StripNull(QString("ab") + QChar(u'\0') + "c" + QChar(u'\0')), "ab");
  EXPECT_EQ(StripNull(QString(QChar(u'\0')) + "abc"), "");
  EXPECT_EQ(StripNull(""), "");
}

// Digits are read from the left, each one multiplying the value so far by 16. A character that is
// no digit counts as -1, which is how "1g" gives 1*16 + (-1) = 15.
TEST(HexToLong, ReadsUpperCaseDigits) {
  struct Case {
    const char* text;
    int32_t value;
  } cases[] = {
      {"FF", 255},        {"0A", 10}, {"", 0}, {"10", 16}, {"7FFFFFFF", 0x7FFFFFFF},
      {"a", -1},   // lower case is no digit: -1
      {"1g", 15},  // 1*16 + (-1)
      {"000000000C", 12},
  };
  for (const Case& c : cases) EXPECT_EQ(HexToLong(c.text), c.value) << c.text;
  // 0x80000000 is one past the largest signed 32-bit value, so it throws instead of wrapping to a
  // negative number.
  EXPECT_THROW(HexToLong("80000000"), std::overflow_error);
  // The place value reaches 16^256, past the range of a double, after the 256th digit.
  EXPECT_EQ(HexToLong(QString(255, '0')), 0);
  EXPECT_THROW(HexToLong(QString(256, '0')), std::overflow_error);
  EXPECT_THROW(HexToLong(QString(400, 'G')), std::overflow_error);
}

// Values snap to multiples of 16, with 255 as the top level. A tie goes down: 8 gives 0 and 9
// gives 16. "248" gives 255, while "300" and "-3" fall outside and give 0.
TEST(SnapColorLevel, NearestOfSeventeenLevels) {
  struct Case {
    const char* text;
    int level;
  } cases[] = {
      {"0", 0},     {"8", 0},     {"9", 16},    {"24", 16}, {"25", 32}, {"128", 128},
      {"247", 240}, {"248", 255}, {"255", 255}, {"300", 0}, {"-3", 0},  {" 100", 96},
  };
  for (const Case& c : cases) EXPECT_EQ(SnapColorLevel(c.text), c.level) << c.text;
  // Text that is not a number, and NaN, throw invalid_argument; infinity throws overflow_error.
  EXPECT_THROW(SnapColorLevel("blue"), std::invalid_argument);
  EXPECT_THROW(SnapColorLevel("nan"), std::invalid_argument);
  EXPECT_THROW(SnapColorLevel("inf"), std::overflow_error);
}

// The minor number is read as the digits after the dot, so 4 and 10 give 4.1 and 4 and 90 give
// 4.9.
TEST(WindowsVersion, MajorDotMinorReadAsANumber) {
  EXPECT_DOUBLE_EQ(VersionNumber(4, 10), 4.1);
  EXPECT_DOUBLE_EQ(VersionNumber(4, 90), 4.9);
  EXPECT_DOUBLE_EQ(VersionNumber(5, 1), 5.1);
  EXPECT_DOUBLE_EQ(VersionNumber(6, 1), 6.1);
  // GetWindowsVersion fills the global gWindowsVersion, which is read only after the call.
  GetWindowsVersion();
  EXPECT_GT(gWindowsVersion, 0);  // the running system reports its version
}

}  // namespace
