#pragma once
// The state weather roundup: one location's line of the product decoded
// into the texts of a current-conditions panel, and the code words of its
// sky, wind and remarks fields turned into words and a weather picture.

#include <QString>
#include <QTime>

// A panel's weather picture: its position in the main window's picture
// list and whether it shows.
struct WeatherPicture {
  int position = 0;
  bool visible = false;
  bool operator==(const WeatherPicture&) const = default;
};

// The observation decoded last.  Most texts begin with a blank.
struct RoundupObservation {
  QString Weather, TempF, TempC, DewpointF, DewpointC, RH, Wind, Pressure, Remarks;
  // The observation time ("1000 AM EDT"); a decode keeps the old one unless
  // the product's time line names a time.
  QString ObsTime;
  // 0 by day, -1 at night.
  int IsNight = 0;
  // The panel's picture, rewritten where a rule sets it.
  WeatherPicture picture;
};

// The inputs of one decode besides the product text.
struct RoundupQuery {
  QString roundupName;      // the location as the product prints it
  QString stateText;        // the panel's region
  QString sunrise, sunset;  // the panel's sunrise and sunset labels
  QTime now;                // the local clock
};

// Decodes the location's line of the product text into obs (whose ObsTime
// and picture come in as they stand).  A product that cannot be decoded
// leaves the fields as far as they were written.
void DecodeRoundupLine(const QString& product, const RoundupQuery& query, RoundupObservation& obs);

// The code-text routines on the observation's fields.
void SkyCodeToText(QString& code, const QString& product, int isNight, WeatherPicture& picture);
// A token that names no direction and speed reads " Not Available".
void WindCodeToText(QString& wind);
void RemarksToText(QString& remarks, WeatherPicture& picture);

// Picture positions the rules use.
namespace weather_picture {
inline constexpr int kFlurries = 14, kRainSnow = 28, kShowers = 29, kSleet = 30, kSmoke = 31, kHail = 35,
                     kBlowingSnow = 37, kThundersnow = 62, kNotAvailable = 64, kClearNight = 65, kSunny = 66,
                     kFairDay = 67, kPartlyCloudyDay = 68, kMostlyCloudyDay = 69, kFairNight = 70,
                     kMostlyCloudyNight = 71, kRain = 73, kThunderstorm = 74, kFogDay = 75, kFogNight = 76,
                     kSnowDay = 77, kSunnyHot = 78, kHaze = 79, kCloudyDay = 80, kCloudyNight = 81, kSnowNight = 82,
                     kFreezingRain = 83;
}
