// The location window under the offscreen platform, used by clicks: a state
// listed, all of it chosen, a county removed by a double click, a marine zone
// added, "Save and Exit"; the choice is in galecrest.cfg and comes back at
// the next start.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QWindow>

#include "config/location_setup.h"
#include "config/windows/location_window.h"
#include "platform/program_folder.h"
#include "platform/registry.h"
#include "platform/windows/window_size.h"
#include "shell/config_file.h"
#include "shell/program_state.h"
#include "shell/reg_settings.h"
#include "shell/settings_schema.h"
#include "support/find_control.h"
#include "support/pointer.h"
#include "support/test_env.h"
#include "support/wait.h"

using testing_support::Find;

namespace {

void Click(QListWidget* list, int row, bool twice = false) {
  list->scrollToItem(list->item(row));
  const QPoint at = list->visualItemRect(list->item(row)).center();
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent e(type, at, list->viewport()->mapToGlobal(at), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &e);
  }
  if (twice) {
    QMouseEvent e(QEvent::MouseButtonDblClick, at, list->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                  Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &e);
  }
}

// The user picks an entry of a combo box.
void Pick(QComboBox* box, const QString& text) {
  const int i = box->findText(text);
  ASSERT_GE(i, 0) << text.toStdString();
  box->setCurrentIndex(i);
  emit box->activated(i);
}

// Closes the window and lets it go, so that the next test loads its own.
void Unload(LocationWindow& w) {
  w.close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(LocationWindow::Loaded(), nullptr);
}

QStringList Texts(const QListWidget* list) {
  QStringList out;
  for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
  return out;
}

class LocationWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::installShippedData(QStringLiteral(GALECREST_SOURCE_DATA_DIR), env.home());
    gLocationSet = LocationSet();
    // A window an earlier test closed is deleted first.
    if (LocationWindow* open = LocationWindow::Loaded()) open->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(LocationWindow::Loaded(), nullptr);
  }
  testing_support::ScopedProgramEnv env;
  platform::Registry registry{env.registryPath()};
  CRegSettings settings{"Galecrest", &registry};
};

TEST_F(LocationWindowTest, AChoiceMadeByClicksIsSavedAndComesBack) {
  LocationWindow& w = LocationWindow::Instance(settings);
  w.show();
  EXPECT_EQ(w.windowTitle(), "Galecrest Location Setup");
  EXPECT_FALSE(w.windowFlags() & Qt::WindowCloseButtonHint);
  auto* states = Find<QComboBox>(w, "cmbState");
  EXPECT_EQ(states->count(), 52);
  EXPECT_EQ(states->currentIndex(), -1);
  EXPECT_EQ(states->placeholderText(), "Choose a State");
  EXPECT_EQ(Find<QComboBox>(w, "cmbMarine")->currentText(), "Maine");
  EXPECT_EQ(Texts(Find<QListWidget>(w, "listMarineZones")).first(), "All of Maine");

  // Oklahoma, all of it.
  Pick(states, "Oklahoma");
  auto* counties = Find<QListWidget>(w, "listCounties");
  EXPECT_EQ(counties->item(0)->text(), "All of Oklahoma");
  EXPECT_EQ(counties->count(), 78);
  Click(counties, 0);
  EXPECT_FALSE(counties->item(0)->isSelected());
  EXPECT_TRUE(counties->item(77)->isSelected());
  EXPECT_TRUE(Find<QPushButton>(w, "cmdCountiesAdd")->isEnabled());
  Find<QPushButton>(w, "cmdCountiesAdd")->click();
  EXPECT_EQ(w.windowTitle(), "Galecrest County/Zone Locatization");
  auto* chosen = Find<QListWidget>(w, "listCountiesSelected");
  EXPECT_EQ(chosen->count(), 77);
  EXPECT_TRUE(gLocationSet.offices.contains("KOUN") && gLocationSet.offices.contains("KTSA"));

  // A double click removes a county.
  const QString first = chosen->item(0)->text();
  Click(chosen, 0, true);
  EXPECT_EQ(chosen->count(), 76);
  EXPECT_FALSE(Texts(chosen).contains(first));

  // By office: Honolulu's first county, and a marine zone of New York.
  Find<QRadioButton>(w, "optNWSState1")->click();
  EXPECT_EQ(states->currentIndex(), -1);
  EXPECT_EQ(states->placeholderText(), "Choose a NWS Office");
  EXPECT_EQ(counties->count(), 0);
  Pick(states, "HFO Hawaii, Honolulu");
  Click(counties, 1, true);
  EXPECT_TRUE(gLocationSet.offices.contains("PHFO"));
  Pick(Find<QComboBox>(w, "cmbMarine"), "New York");
  auto* zones = Find<QListWidget>(w, "listMarineZones");
  const QString zone = zones->item(1)->text();
  Click(zones, 1, true);
  EXPECT_EQ(Texts(Find<QListWidget>(w, "listMarineSelected")), QStringList({zone}));
  EXPECT_TRUE(gLocationSet.offices.contains("KOKX"));

  const LocationSet chosenSet = gLocationSet;
  const LocationDisplayLines shown = w.Display();
  Find<QPushButton>(w, "cmdExit")->click();
  EXPECT_TRUE(testing_support::WaitUntil([] { return LocationWindow::Loaded() == nullptr; }));
  EXPECT_EQ(setting::Get(settings, setting::Marine), "5") << "New York's place in the marine areas";

  // The next start reads the same choice.
  config_file::StartupConfig next;
  ASSERT_EQ(config_file::ReadAtStartup(config_file::ConfigPath(), &next), config_file::ReadOutcome::Read);
  EXPECT_EQ(next.locations, chosenSet);
  EXPECT_EQ(config_file::ReadDisplayLines(config_file::ConfigPath()), shown);
  LocationWindow& again = LocationWindow::Instance(settings);
  EXPECT_EQ(Texts(Find<QListWidget>(again, "listCountiesSelected")), shown.counties);
  EXPECT_EQ(Find<QComboBox>(again, "cmbMarine")->currentText(), "New York");

  // The window with a state listed, as the user sees it.
  const QByteArray shots = qgetenv("GALECREST_SCREENSHOT_DIR");
  if (!shots.isEmpty()) {
    again.show();
    Pick(Find<QComboBox>(again, "cmbState"), "Oklahoma");
    again.resize(again.sizeHint());
    again.grab().save(QString::fromLocal8Bit(shots) + "/locations.png");
  }
  Unload(again);
}

// Leaving the window by Escape or by the window manager's close leaves no
// choice in use that galecrest.cfg does not hold: the window saves as
// "Save and Exit" does, and the next start reads the same offices.
TEST_F(LocationWindowTest, EscapeAndTheWindowManagersCloseSaveTheChoice) {
  for (const char* how : {"Escape", "close"}) {
    LocationWindow& w = LocationWindow::Instance(settings);
    w.show();
    Pick(Find<QComboBox>(w, "cmbState"), "Oklahoma");
    auto* counties = Find<QListWidget>(w, "listCounties");
    // A county of a new office in each round: Cimarron (Amarillo), then Adair (Tulsa).
    const QString county = QString::fromLatin1(QByteArray(how) == "Escape" ? "Cimarron,OK" : "Adair,OK");
    Click(counties, int(Texts(counties).indexOf(county)), true);
    ASSERT_TRUE(Texts(Find<QListWidget>(w, "listCountiesSelected")).contains(county)) << how;
    const LocationSet inUse = gLocationSet;

    if (QByteArray(how) == "Escape") {
      QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QApplication::sendEvent(counties, &escape);
    } else {
      // The window manager's close, as the window system delivers it to the window.
      ASSERT_TRUE(w.windowHandle());
      QCloseEvent close;
      QSpontaneKeyEvent::setSpontaneous(&close);
      QApplication::sendEvent(w.windowHandle(), &close);
    }
    EXPECT_TRUE(testing_support::WaitUntil([] { return LocationWindow::Loaded() == nullptr; })) << how;
    EXPECT_EQ(gLocationSet, inUse) << how;
    config_file::StartupConfig next;
    ASSERT_EQ(config_file::ReadAtStartup(config_file::ConfigPath(), &next), config_file::ReadOutcome::Read);
    EXPECT_EQ(next.locations, inUse) << how << ": the offices of the next check are those of the file";
    EXPECT_TRUE(config_file::ReadDisplayLines(config_file::ConfigPath()).counties.contains(county)) << how;
  }
}

// Type-ahead in a list moves to the entry typed without choosing the
// entries it passes on the way: only the entries the user selected (by
// click or Space) reach Add and Remove.
TEST_F(LocationWindowTest, TypeAheadChoosesNothing) {
  LocationWindow& w = LocationWindow::Instance(settings);
  w.show();
  // The state typed into its list is picked, and its counties listed.
  auto* states = Find<QComboBox>(w, "cmbState");
  states->setFocus();
  QTest::keyClicks(states, "Iowa");
  EXPECT_EQ(states->currentText(), "Iowa");
  auto* counties = Find<QListWidget>(w, "listCounties");
  ASSERT_GT(counties->count(), 90);
  EXPECT_EQ(counties->item(0)->text(), "All of Iowa");
  auto selected = [](const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
      if (list->item(i)->isSelected()) out << list->item(i)->text();
    return out;
  };
  // Polk by a click, Story by its name and Space, then Enter.
  Click(counties, int(Texts(counties).indexOf("Polk,IA")));
  counties->setFocus();
  QTest::keyClicks(counties, "story");
  EXPECT_EQ(counties->currentItem()->text(), "Story,IA");
  EXPECT_EQ(selected(counties), QStringList({"Polk,IA"})) << "typing chooses nothing";
  QTest::keyClick(counties, Qt::Key_Space);
  EXPECT_EQ(selected(counties), QStringList({"Polk,IA", "Story,IA"}));
  QTest::keyClick(counties, Qt::Key_Return);
  auto* chosen = Find<QListWidget>(w, "listCountiesSelected");
  EXPECT_EQ(Texts(chosen), QStringList({"Polk,IA", "Story,IA"}));
  EXPECT_EQ(gLocationSet.countyCodes.filter("IAC").size(), 2) << gLocationSet.countyCodes.join(",").toStdString();

  // The same in the chosen list: typing selects nothing for Remove.
  Click(chosen, 0);
  chosen->setFocus();
  QTest::keyClicks(chosen, "story");
  EXPECT_EQ(selected(chosen), QStringList({"Polk,IA"}));
  Find<QPushButton>(w, "cmdCountiesRemove")->click();
  EXPECT_EQ(Texts(chosen), QStringList({"Story,IA"}));
  Unload(w);
}

// At its least size the window fits a 1366 x 768 screen, nothing is drawn
// over the lists, and the last of all 77 Oklahoma counties can be removed by
// a double click where it is drawn.
TEST_F(LocationWindowTest, AtItsLeastSizeEveryEntryIsReachable) {
  LocationWindow& w = LocationWindow::Instance(settings);
  w.show();
  const QSize least = w.minimumSize();
  EXPECT_LE(least.width(), 1366);
  EXPECT_LE(least.height() + kFrameAllowance, 768);
  EXPECT_GE(w.width(), least.width());
  EXPECT_GE(w.height(), least.height());
  w.resize(least);
  QApplication::processEvents();

  auto* counties = Find<QListWidget>(w, "listCounties");
  auto* chosen = Find<QListWidget>(w, "listCountiesSelected");
  // No label lies over a list.
  for (QLabel* label : w.findChildren<QLabel*>())
    for (QListWidget* list : w.findChildren<QListWidget*>()) {
      const QRect l(label->mapTo(&w, QPoint(0, 0)), label->size()), r(list->mapTo(&w, QPoint(0, 0)), list->size());
      EXPECT_FALSE(label->isVisible() && l.intersects(r))
          << label->text().left(30).toStdString() << " lies over " << list->objectName().toStdString();
    }

  Pick(Find<QComboBox>(w, "cmbState"), "Oklahoma");
  EXPECT_EQ(testing_support::ClickItem(counties, 0), counties->viewport());
  EXPECT_EQ(testing_support::ClickOn(Find<QPushButton>(w, "cmdCountiesAdd")), Find<QPushButton>(w, "cmdCountiesAdd"));
  ASSERT_EQ(chosen->count(), 77);
  for (const QString county : {"Woodward,OK", "Woods,OK"}) {
    SCOPED_TRACE(county.toStdString());
    const int row = chosen->count() - 1;
    ASSERT_EQ(chosen->item(row)->text(), county);
    EXPECT_EQ(testing_support::ClickItem(chosen, row, true), chosen->viewport());
    EXPECT_FALSE(Texts(chosen).contains(county));
    EXPECT_EQ(chosen->count(), row);
  }
  w.close();
}

}  // namespace
