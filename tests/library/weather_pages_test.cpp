// The addresses of the weather pages, the hit tests of the radar and
// satellite pictures, and the user's links.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QUrlQuery>

#include "library/weather_pages.h"
#include "shell/hot_spots.h"

namespace {

TEST(HitTests, InCircleExcludesTheRim) {
  EXPECT_FALSE(inCircle(111, 100, 100, 100, 11));
  EXPECT_TRUE(inCircle(110.9, 100, 100, 100, 11));
  EXPECT_FALSE(inCircle(100, 89, 100, 100, 11));
  EXPECT_TRUE(inCircle(100, 89.1, 100, 100, 11));
}

const std::vector<QStringList> kSites = {
    {"100", "100", "KFIR First, OK"},
    {"105", "100", "KSEC Second, OK"},
    {"300", "200", "KTLX Oklahoma City, OK"},
};

TEST(HitTests, TheFirstSiteOrRegionInItsFileWins) {
  EXPECT_EQ(RadarHit(kSites, 103, 100), 0) << "both circles hold the point";
  EXPECT_EQ(RadarHit(kSites, 112, 100), 1);
  EXPECT_EQ(RadarHit(kSites, 300, 210.95), 2);
  EXPECT_EQ(RadarHit(kSites, 300, 211), std::nullopt);
  std::vector<QStringList> regions(26, QStringList{"", "", "", ""});
  regions[3] = {"1000", "1000", "DEN", "Central Rockies"};
  regions[4] = {"1100", "1000", "OMA", "Central Plains"};
  regions[25] = {"1866", "1025", "US", "Continental US"};
  EXPECT_EQ(SatelliteHit(regions, 1050, 1000), 3);
  EXPECT_EQ(SatelliteHit(regions, 1250, 1000), 4);
  EXPECT_EQ(SatelliteHit(regions, 1866, 1025), std::nullopt) << "row 25 is never tested";
}

// The shipped hot-spot files: every spot inside its picture, the 26
// satellite rows, and a site's own point finding it.
TEST(ShippedHotSpots, EverySpotLiesInItsPicture) {
  const auto sites = ReadRadarSites(QStringLiteral(GALECREST_SOURCE_DATA_DIR "/nationalsites.txt"));
  ASSERT_TRUE(sites.has_value());
  EXPECT_GT(sites->size(), 150u);
  std::optional<int> tlx;
  for (size_t i = 0; i < sites->size(); ++i) {
    const QStringList& site = (*sites)[i];
    ASSERT_EQ(site.size(), 3) << i;
    const double x = site[0].toDouble(), y = site[1].toDouble();
    EXPECT_TRUE(x >= -5 && x <= 616 && y >= 0 && y <= 405) << site.join(",").toStdString();
    EXPECT_TRUE(QRegularExpression("^[KPT][A-Z]{3} .+, [A-Z]{2}$").match(site[2]).hasMatch()) << site[2].toStdString();
    if (site[2].startsWith("KTLX ")) tlx = RadarHit(*sites, x, y);
  }
  ASSERT_TRUE(tlx.has_value());
  EXPECT_EQ((*sites)[size_t(*tlx)][2], "KTLX Oklahoma City, OK");

  const auto regions = ReadSatelliteRegions(QStringLiteral(GALECREST_SOURCE_DATA_DIR "/satsites.txt"));
  ASSERT_TRUE(regions.has_value());
  ASSERT_EQ(regions->size(), 26u);
  for (const QStringList& row : *regions) {
    const double x = row[0].toDouble(), y = row[1].toDouble();
    EXPECT_TRUE(x >= 0 && x <= 3990 && y >= 0 && y <= 2280 && !row[2].isEmpty() && !row[3].isEmpty())
        << row.join(",").toStdString();
  }
  EXPECT_EQ((*regions)[25][2], "US");
  for (int i = 0; i < 25; ++i)
    EXPECT_EQ(SatelliteHit(*regions, (*regions)[size_t(i)][0].toDouble(), (*regions)[size_t(i)][1].toDouble()), i);
}

TEST(WeatherPages, RadarPages) {
  const struct {
    const char* tag;
    const char* caption;
    bool loop;
    const char* query;
  } cases[] = {
      {"N0R", "Base Reflectivity", false, "rid=tlx&product=N0R&overlay=11101111&loop=False"},
      {"N1P", "One Hour Precipitation ", true, "rid=tlx&product=N1P&overlay=11101111&loop=True"},
  };
  for (const auto& c : cases) {
    const WebPage page = RadarPage("KTLX Oklahoma City, OK", c.tag, c.caption, c.loop);
    EXPECT_EQ(page.url.path(), "/radar.php");
    EXPECT_EQ(page.url.query(), c.query);
    EXPECT_EQ(page.caption, QString("KTLX Oklahoma City, OK-") + c.caption);
  }
}

TEST(WeatherPages, SatelliteAndSurfacePages) {
  std::vector<QStringList> regions(26, QStringList{"", "", "", ""});
  regions[3] = {"1000", "1000", "DEN", "Central Rockies"};
  regions[25] = {"1866", "1025", "US", "Continental US"};
  const QDate today(2026, 12, 14);
  const struct {
    const char* what;
    std::optional<int> hit;
    SatelliteChoice choice;
    const char* path;
    const char* query;
    const char* caption;
  } cases[] = {
      {"a region, latest",
       3,
       {"vis", "Visible", 0, "small", "12 Hours"},
       "/weather/satellite/displaySat.php",
       "region=DEN&size=small&itype=vis&endDate=20261214&endTime=-1&duration=0",
       "Central Rockies Regional Visible Satellite Imagery"},
      {"a large loop of 12 hours",
       3,
       {"ir", "IR Color", 2, "large", "12 Hours"},
       "/weather/satellite/displaySat.php",
       "region=DEN&size=large&itype=ir&endDate=20261214&endTime=-1&duration=12",
       "Central Rockies Regional IR Color Satellite Imagery"},
      {"water vapour forces the whole country",
       3,
       {"wv", "Water Vapor *", 1, "small", "3 Hours"},
       "/weather/satellite/displaySat.php",
       "region=US&size=small&itype=wv&endDate=20261214&endTime=-1&duration=3",
       "US Water Vapor * Satellite Imagery"},
      {"no hit",
       std::nullopt,
       {"irbw", "IR Black/White", 0, "small", "3 Hours"},
       "/weather/satellite/displaySat.php",
       "region=US&size=small&itype=irbw&endDate=20261214&endTime=-1&duration=0",
       "US IR Black/White Satellite Imagery"},
      {"station plots of a region",
       3,
       {"sfc", "Station Plots", 0, "small", "3 Hours"},
       "/weather/surface/sfc_den.gif",
       "",
       "Central Rockies Regional Surface Observations"},
      {"station plots without a hit",
       std::nullopt,
       {"sfc", "Station Plots", 0, "small", "3 Hours"},
       "/weather/surface/sfc_us.gif",
       "",
       "Continental US Regional Surface Observations"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const WebPage page = SatellitePage(regions, c.hit, c.choice, today);
    EXPECT_EQ(page.url.path(), c.path);
    EXPECT_EQ(page.url.query(), c.query);
    EXPECT_EQ(page.caption, c.caption);
  }
}

TEST(WeatherPages, TypedTextArrivesAsTyped) {
  const struct {
    const char* place;
    const char* encoded;
  } cases[] = {
      {"New York, NY", "inputstring=New%20York%2C%20NY"},
      {"73069", "inputstring=73069"},
      {"A&B #1", "inputstring=A%26B%20%231"},
      {"", "inputstring="},
  };
  for (const auto& c : cases) {
    const QUrl url = ForecastLookupUrl(c.place);
    EXPECT_EQ(url.path(), "/zipcity.php");
    EXPECT_EQ(url.query(QUrl::FullyEncoded), c.encoded) << c.place;
    EXPECT_EQ(QUrlQuery(url).queryItemValue("inputstring", QUrl::FullyDecoded), c.place);
  }
  const QUrl mail = SupportMailUrl();
  EXPECT_EQ(mail.scheme(), "mailto");
  EXPECT_EQ(mail.path(), SupportAddress());
  EXPECT_EQ(QUrlQuery(mail).queryItemValue("subject", QUrl::FullyDecoded), "Galecrest V4.2 Feedback");
  EXPECT_EQ(NwsStatusUrl().path(), "/tgstatus/");
  EXPECT_EQ(ForumUrl().path(), "/forum");
  ASSERT_EQ(NewsSites().size(), 5);
  EXPECT_EQ(NewsUrl(NewsSites()[0]).toString(), "http://www." + NewsSites()[0]);
}

TEST(WeatherPages, TheWebWindowShowsOnlyTheWeatherServers) {
  EXPECT_TRUE(WebWindowMayShow(ForecastLookupUrl("Norman, OK")));
  EXPECT_TRUE(WebWindowMayShow(RadarPage("KTLX x", "N0R", "", false).url));
  EXPECT_TRUE(WebWindowMayShow(QUrl("https://WWW.WEATHER.GOV/abc")));
  EXPECT_FALSE(WebWindowMayShow(QUrl("https://example.com/")));
  EXPECT_FALSE(WebWindowMayShow(QUrl("file:///etc/passwd")));
  EXPECT_FALSE(WebWindowMayShow(QUrl("ftp://forecast.weather.gov/")));
}

TEST(Jumpmarks, WhatALinkOpens) {
  const struct {
    Jumpmark mark;
    const char* opens;  // nullptr: nothing
  } cases[] = {
      {{"Both", "http://example.com/a?b=c", "ann", "secret"}, "http://ann:secret@example.com/a?b=c"},
      {{"Https", "https://example.com/", "ann", "secret"}, "https://ann:secret@example.com/"},
      {{"Name only", "http://example.com/", "ann", ""}, "http://example.com/"},
      {{"Password only", "http://example.com/", "", "secret"}, "http://example.com/"},
      {{"None", "http://example.com/", "", ""}, "http://example.com/"},
      {{"No scheme", "www.spc.noaa.gov/products/", "ann", "pw"}, "http://ann:pw@www.spc.noaa.gov/products/"},
      {{"File", "file:///etc/passwd", "", ""}, nullptr},
      {{"Command", "calc.exe", "", ""}, "http://calc.exe"},
      {{"Other scheme", "javascript:alert(1)", "", ""}, nullptr},
      {{"Empty", "", "ann", "secret"}, nullptr},
      {{"Blank", "   ", "", ""}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mark.Caption.toStdString());
    const std::optional<QUrl> url = JumpmarkUrl(c.mark);
    if (!c.opens) {
      EXPECT_FALSE(url.has_value()) << url->toString().toStdString();
      continue;
    }
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->toString(), c.opens);
  }
  // A password holding ":" and "@" comes back whole.
  const std::optional<QUrl> url = JumpmarkUrl({"Odd", "http://example.com/x", "a@b", "p:w@d"});
  ASSERT_TRUE(url.has_value());
  EXPECT_EQ(url->userName(), "a@b");
  EXPECT_EQ(url->password(), "p:w@d");
  EXPECT_EQ(url->host(), "example.com");
  EXPECT_EQ(url->path(), "/x");
}

}  // namespace
