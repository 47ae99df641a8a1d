// The current-conditions panels on the main window: the region and
// location lists read the location table, typing empties the panel, the
// panel's controls draw it, "Recent METARs" opens the station's page.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QTabWidget>
#include <QUrl>

#include "conditions/conditions_panel.h"
#include "conditions/roundup_locations.h"
#include "conditions/windows/conditions_windows.h"
#include "platform/open_external.h"
#include "platform/registry.h"
#include "shell/commands.h"
#include "shell/neighbours.h"
#include "shell/program_state.h"
#include "shell/reg_settings.h"
#include "shell/windows/image_catalogue.h"
#include "shell/windows/main_window.h"
#include "support/find_control.h"
#include "support/test_env.h"

using testing_support::Find;

namespace {

// Two Kansas locations with stations, one without, and an Arkansas section, so the tests can
// change region and show or hide the METAR button.
const char* kTable =
    "[Kansas] RWRKSKS (ASUS43 KTOP)\r\n"
    "Topeka,TOPEKA,KTOP,39.0686,-95.6264\r\n"
    "Wichita,WICHITA,KICT,37.6499,-97.4331\r\n"
    "No Station,NOSTATION,,38.5,-97.5\r\n"
    "[Arkansas] RWRARAR (ASUS44 KLZK)\r\n"
    "Little Rock,LITTLE ROCK,KLIT,34.7294,-92.2243\r\n";

class ConditionsWindowsTest : public ::testing::Test {
 protected:
  // Points the settings global at the test's settings and installs only the conditions service. It
  // sends each URL the program would open into the opened list, and builds the main window last,
  // once all of these are in place. TearDown undoes these steps in reverse order.
  void SetUp() override {
    ASSERT_TRUE(testing_support::writeFile(RoundupTablePath(), kTable));
    gSettings = &settings;
    InstallServices({nullptr, nullptr, nullptr, &conditions, nullptr, nullptr});
    platform::setExternalOpener([this](const QUrl& url) {
      opened << url;
      return true;
    });
    window = std::make_unique<MainWindow>(settings, CommandTable::Instance());
  }
  void TearDown() override {
    window.reset();
    ResetServices();
    platform::setExternalOpener({});
    gSettings = nullptr;
  }
  // Adds the region to the panel's region list, so a region the list lacks can still be picked,
  // then emits activated by hand. In Qt, setCurrentText alone does not emit activated.
  void ChooseRegion(int panel, const QString& region) {
    auto* box = Find<QComboBox>(*window, QString("cmbSWRState%1").arg(panel));
    box->addItem(region);
    box->setCurrentText(region);
    emit box->activated(box->currentIndex());
  }

  testing_support::ScopedProgramEnv env;
  platform::Registry registry{env.registryPath()};
  CRegSettings settings{"Galecrest", &registry};
  ConditionsWindows conditions;
  std::unique_ptr<MainWindow> window;
  QList<QUrl> opened;
};

TEST_F(ConditionsWindowsTest, TheListsReadTheTableAndTypingEmptiesThePanel) {
  ChooseRegion(1, "Kansas");
  auto* locations = Find<QComboBox>(*window, "cmbSWRLoc1");
  // Choosing Kansas lists its three locations, selects the first and reads it into the panel.
  ASSERT_EQ(locations->count(), 3);
  EXPECT_EQ(locations->currentText(), "Topeka");
  EXPECT_EQ(LastRoundupPlace().productId, "RWRKSKS");
  EXPECT_EQ(Panel(1).roundupName, "TOPEKA");
  EXPECT_EQ(Panel(1).metarStation, "KTOP");

  // setCurrentIndex does not emit activated, so the test emits it as a user's choice would.
  locations->setCurrentIndex(2);
  emit locations->activated(2);
  EXPECT_EQ(Panel(1).location, "No Station");
  EXPECT_TRUE(Find<QPushButton>(*window, "cmdMETAR1")->isHidden());
  locations->setCurrentIndex(1);
  emit locations->activated(1);
  EXPECT_EQ(Panel(1).roundupName, "WICHITA");
  EXPECT_FALSE(Find<QPushButton>(*window, "cmdMETAR1")->isHidden());

  // The panel's controls draw the panel.
  ConditionsPanel& panel = Panel(1);
  panel.frameObs = "Conditions at Wichita";
  panel.lblWeather = " Partly Sunny";
  panel.lblWind = " Southwest at 9 mph";
  panel.imgWxGraphic = {69, true};
  // Changed pushes the panel's fields into its controls.
  panel.Changed();
  EXPECT_EQ(Find<QGroupBox>(*window, "frameObs1")->title(), "Conditions at Wichita");
  EXPECT_EQ(Find<QLabel>(*window, "lblWeather1")->text(), " Partly Sunny");
  EXPECT_EQ(Find<QLabel>(*window, "lblWind1")->text(), " Southwest at 9 mph");
  EXPECT_FALSE(Find<QLabel>(*window, "imgWxGraphic1")->isHidden());
  EXPECT_FALSE(Find<QLabel>(*window, "imgWxGraphic1")->pixmap().isNull());

  // A screenshot is taken only when GALECREST_SCREENSHOT_DIR is set. The fields filled here exist
  // only for the picture.
  const QByteArray shots = qgetenv("GALECREST_SCREENSHOT_DIR");
  if (!shots.isEmpty()) {
    panel.lblTemp = QString::fromUtf8(" 38\u00b0F (3\u00b0C)");
    panel.lblPressure = " 30.12 \" Falling";
    panel.lblRemarks = QString::fromUtf8(" Wind Chill 31\u00b0F");
    panel.Changed();
    auto* tabs = Find<QTabWidget>(*window, "SSTab1");
    for (int t = 0; t < tabs->count(); ++t)
      if (tabs->tabText(t) == "Current Conditions") tabs->setCurrentIndex(t);
    window->show();
    window->grab().save(QString::fromLocal8Bit(shots) + "/conditions.png");
  }

  // Typing into the region list picks the region typed, whose locations follow.
  auto* regions = Find<QComboBox>(*window, "cmbSWRState1");
  regions->setFocus();
  // The item is added if absent, so the typed text has an entry to match.
  if (regions->findText("Arkansas") < 0) regions->addItem("Arkansas");
  QTest::keyClicks(regions, "Arkansas");
  EXPECT_EQ(regions->currentText(), "Arkansas");
  EXPECT_EQ(locations->currentText(), "Little Rock");
  EXPECT_EQ(Panel(1).roundupName, "LITTLE ROCK");
  // Back to Kansas and Wichita, so the typing below starts from a filled panel.
  ChooseRegion(1, "Kansas");
  locations->setCurrentIndex(1);
  emit locations->activated(1);

  // Typing into a list empties its panel; the other panel keeps its texts.
  Panel(0).lblWeather = " Sunny";
  Panel(0).Changed();
  // Editing the text empties only panel 1. Its frame title goes back to "Location 2", one more
  // than the panel index.
  locations->setEditText("Wich");
  EXPECT_EQ(Find<QGroupBox>(*window, "frameObs1")->title(), "Location 2");
  EXPECT_TRUE(Find<QLabel>(*window, "lblWeather1")->text().isEmpty());
  EXPECT_TRUE(Find<QLabel>(*window, "imgWxGraphic1")->isHidden());
  EXPECT_EQ(Find<QLabel>(*window, "lblWeather0")->text(), " Sunny");

  // A region the table lacks: no locations, the panel empty.
  ChooseRegion(1, "Nebraska");
  // The list is emptied rather than keeping the Kansas locations.
  EXPECT_EQ(locations->count(), 0);
}

TEST_F(ConditionsWindowsTest, RecentMetarsOpensTheStationsPage) {
  // Choosing Arkansas selects Little Rock, whose station KLIT must appear in the opened page's
  // query.
  ChooseRegion(0, "Arkansas");
  auto* metar = Find<QPushButton>(*window, "cmdMETAR0");
  EXPECT_EQ(metar->text(), "Recent METARs");
  EXPECT_TRUE(metar->toolTip().startsWith("Click to view recent undecoded METAR observations at "));
  metar->click();
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(opened[0].query(), "q=KLIT&stn=KLIT&h=24");
  EXPECT_EQ(Find<QPushButton>(*window, "cmdHWR0")->text(), "Retrieve");
  EXPECT_EQ(Find<QLabel>(*window, "Label30")->text(), "Choose a State or Province");
}

TEST(MoonPictures, EachPhaseLightsItsSide) {
  // Brightness of the disc on its left and right, and in all.
  auto light = [](int position, double x) {
    const QImage image = MainImagePixmap(MainImage(position), 64).toImage();
    return qGray(image.pixel(int(64 * x), 32));
  };
  EXPECT_LT(light(38, 0.3), 100);
  EXPECT_LT(light(38, 0.7), 100) << "new: dark";
  EXPECT_GT(light(44, 0.7), 180) << "first quarter: lit on the right";
  EXPECT_LT(light(44, 0.3), 100);
  EXPECT_GT(light(56, 0.3), 180) << "third quarter: lit on the left";
  EXPECT_LT(light(56, 0.7), 100);
  EXPECT_GT(light(50, 0.3), 180);
  EXPECT_GT(light(50, 0.7), 180) << "full";
  EXPECT_GT(light(40, 0.85), 180) << "waxing crescent: the right edge";
  EXPECT_LT(light(40, 0.6), 100);
  EXPECT_GT(light(60, 0.15), 180) << "waning crescent: the left edge";
  EXPECT_GT(light(47, 0.4), 180) << "waxing gibbous: past the middle";
  EXPECT_LT(light(47, 0.15), 100);

  const QByteArray shots = qgetenv("GALECREST_SCREENSHOT_DIR");
  if (!shots.isEmpty()) {
    // A sheet of 24 cells, 12 across and 2 down, each holding a 64-pixel phase picture with its
    // position written under it.
    QImage sheet(12 * 68, 2 * 84, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    for (int k = 0; k < 24; ++k) {
      const QRect cell((k % 12) * 68 + 2, (k / 12) * 84 + 2, 64, 64);
      painter.drawPixmap(cell.topLeft(), MainImagePixmap(MainImage(38 + k), 64));
      painter.drawText(QRect(cell.left(), cell.bottom() + 2, 64, 14), Qt::AlignCenter, QString::number(38 + k));
    }
    painter.end();
    sheet.save(QString::fromLocal8Bit(shots) + "/moon-phases.png");
  }
}

}  // namespace
