// The location window under the offscreen platform, used by clicks and by
// the keyboard: a state listed, all of it chosen, a county removed by a
// double click, a marine zone added, "Save and Exit"; the choice is in
// galecrest.cfg and comes back at the next start.  The keyboard alone,
// double clicks that take their own entry, "Remove All" and Escape, which
// ask before they lose or write a choice.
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
#include "platform/message_box.h"
#include "platform/program_folder.h"
#include "platform/registry.h"
#include "platform/windows/dialogs.h"
#include "platform/windows/window_size.h"
#include "shell/config_file.h"
#include "shell/program_state.h"
#include "shell/reg_settings.h"
#include "shell/settings_schema.h"
#include "support/answer_box.h"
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

QStringList Selected(const QListWidget* list) {
  QStringList out;
  for (int i = 0; i < list->count(); ++i)
    if (list->item(i)->isSelected()) out << list->item(i)->text();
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
    // The desktop's own boxes, answered by the tests as a user answers them.
    platform::installDesktopDialogs();
  }
  void TearDown() override {
    platform::setMessageHandler({});
    platform::setQuestionHandler({});
    platform::setChoiceHandler({});
    platform::setModelessMessageHandler({});
    platform::setAsyncQuestionHandler({});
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

// The window by the keyboard alone: a state typed, Tab to its counties,
// the arrow keys and Space highlight (and so enable "Add Counties"), Enter
// adds the highlighted entries; the same in the marine half.  Enter in the
// chosen list or the boxes removes nothing and presses no button.
TEST_F(LocationWindowTest, TheKeyboardAloneChoosesCountiesAndZones) {
  LocationWindow& w = LocationWindow::Instance(settings);
  w.show();
  w.activateWindow();
  auto* states = Find<QComboBox>(w, "cmbState");
  auto* counties = Find<QListWidget>(w, "listCounties");
  auto* chosen = Find<QListWidget>(w, "listCountiesSelected");
  auto* add = Find<QPushButton>(w, "cmdCountiesAdd");
  states->setFocus();
  QTest::keyClicks(states, "Iowa");
  ASSERT_EQ(counties->item(0)->text(), "All of Iowa");
  QTest::keyClick(w.focusWidget(), Qt::Key_Tab);
  ASSERT_EQ(w.focusWidget(), counties);
  EXPECT_FALSE(add->isEnabled());

  // Down to "All of Iowa" (the arrows highlight nothing), then to Adair
  // and Adams, each highlighted by Space.
  QTest::keyClick(counties, Qt::Key_Down);
  EXPECT_EQ(counties->currentRow(), 0);
  EXPECT_TRUE(Selected(counties).isEmpty());
  for (int i = 0; i < 2; ++i) {
    QTest::keyClick(counties, Qt::Key_Down);
    QTest::keyClick(counties, Qt::Key_Space);
  }
  EXPECT_EQ(Selected(counties), QStringList({"Adair,IA", "Adams,IA"}));
  EXPECT_TRUE(add->isEnabled()) << "the button follows the keyboard's highlight";
  QTest::keyClick(counties, Qt::Key_Space);  // Adams again: off
  QTest::keyClick(counties, Qt::Key_Up);
  QTest::keyClick(counties, Qt::Key_Space);  // Adair: off
  EXPECT_TRUE(Selected(counties).isEmpty());
  EXPECT_FALSE(add->isEnabled()) << "nothing highlighted, nothing to add";
  QTest::keyClick(counties, Qt::Key_Return);
  EXPECT_EQ(chosen->count(), 0) << "Enter with nothing highlighted adds nothing";
  QTest::keyClick(counties, Qt::Key_Space);
  QTest::keyClick(counties, Qt::Key_Return);
  EXPECT_EQ(Texts(chosen), QStringList({"Adair,IA"}));
  EXPECT_TRUE(gLocationSet.offices.contains("KDMX"));
  EXPECT_FALSE(add->isEnabled());
  EXPECT_TRUE(Selected(counties).isEmpty());

  // Space on "All of Iowa" highlights every county; Enter adds them all.
  QTest::keyClick(counties, Qt::Key_Home);
  QTest::keyClick(counties, Qt::Key_Space);
  EXPECT_EQ(Selected(counties).size(), counties->count() - 1);
  EXPECT_FALSE(counties->item(0)->isSelected());
  QTest::keyClick(counties, Qt::Key_Enter);
  EXPECT_EQ(chosen->count(), counties->count() - 1);

  // Enter in the chosen list with an entry highlighted removes nothing;
  // "Remove Counties" follows the highlight there.
  auto* remove = Find<QPushButton>(w, "cmdCountiesRemove");
  EXPECT_FALSE(remove->isEnabled());
  chosen->setFocus();
  QTest::keyClick(chosen, Qt::Key_Down);
  QTest::keyClick(chosen, Qt::Key_Space);
  EXPECT_TRUE(remove->isEnabled());
  const int before = chosen->count();
  QTest::keyClick(chosen, Qt::Key_Return);
  EXPECT_EQ(chosen->count(), before);
  QTest::keyClick(states, Qt::Key_Return);
  EXPECT_EQ(chosen->count(), before);
  EXPECT_TRUE(w.isVisible());

  // The marine half: a zone highlighted by the keyboard enables "Add"; Enter adds it.
  auto* zones = Find<QListWidget>(w, "listMarineZones");
  auto* addMarine = Find<QPushButton>(w, "cmdMarineAdd");
  zones->setFocus();
  EXPECT_FALSE(addMarine->isEnabled());
  QTest::keyClick(zones, Qt::Key_Home);
  QTest::keyClick(zones, Qt::Key_Down);
  QTest::keyClick(zones, Qt::Key_Space);
  EXPECT_TRUE(addMarine->isEnabled());
  const QString zone = zones->item(1)->text();
  QTest::keyClick(zones, Qt::Key_Return);
  EXPECT_EQ(Texts(Find<QListWidget>(w, "listMarineSelected")), QStringList({zone}));
  EXPECT_FALSE(addMarine->isEnabled());
  Unload(w);
}

// A double click adds the entry double-clicked, not also one highlighted
// earlier and scrolled out of view; Add takes the highlighted ones.  The
// same for Remove in the chosen list.
TEST_F(LocationWindowTest, ADoubleClickTakesTheEntryDoubleClickedAlone) {
  LocationWindow& w = LocationWindow::Instance(settings);
  w.show();
  Pick(Find<QComboBox>(w, "cmbState"), "Iowa");
  auto* counties = Find<QListWidget>(w, "listCounties");
  auto* chosen = Find<QListWidget>(w, "listCountiesSelected");
  EXPECT_EQ(testing_support::ClickItem(counties, int(Texts(counties).indexOf("Benton,IA"))), counties->viewport());
  counties->setFocus();
  QTest::keyClicks(counties, "polk");
  ASSERT_EQ(counties->currentItem()->text(), "Polk,IA");
  EXPECT_EQ(testing_support::ClickItem(counties, counties->currentRow(), true), counties->viewport());
  EXPECT_EQ(Texts(chosen), QStringList({"Polk,IA"}));
  EXPECT_EQ(Selected(counties), QStringList({"Benton,IA"})) << "Benton stays highlighted";
  EXPECT_TRUE(Find<QPushButton>(w, "cmdCountiesAdd")->isEnabled());
  testing_support::ClickOn(Find<QPushButton>(w, "cmdCountiesAdd"));
  EXPECT_EQ(Texts(chosen), QStringList({"Polk,IA", "Benton,IA"}));

  // Story too; then Benton highlighted and Story double-clicked: Story alone goes.
  testing_support::ClickItem(counties, int(Texts(counties).indexOf("Story,IA")), true);
  ASSERT_EQ(Texts(chosen), QStringList({"Polk,IA", "Benton,IA", "Story,IA"}));
  testing_support::ClickItem(chosen, 1);
  EXPECT_TRUE(Find<QPushButton>(w, "cmdCountiesRemove")->isEnabled());
  testing_support::ClickItem(chosen, 2, true);
  EXPECT_EQ(Texts(chosen), QStringList({"Polk,IA", "Benton,IA"}));
  EXPECT_EQ(Selected(chosen), QStringList({"Benton,IA"})) << "Benton stays highlighted";
  EXPECT_EQ(gLocationSet.countyCodes.filter("IAC").size(), 2) << gLocationSet.countyCodes.join(",").toStdString();

  // Double-clicking "All of ..." adds every entry of the listing.
  Pick(Find<QComboBox>(w, "cmbState"), "Delaware");
  const int delaware = counties->count() - 1;
  testing_support::ClickItem(counties, 0, true);
  EXPECT_EQ(chosen->count(), 2 + delaware);
  Unload(w);
}

// "Remove All" asks before it empties lists that hold entries: No (also
// Escape, and Enter, which presses No) keeps them, Yes empties them; with
// nothing chosen it asks nothing.  The keyboard reaches it by Tab.
TEST_F(LocationWindowTest, RemoveAllAsksFirst) {
  LocationWindow& w = LocationWindow::Instance(settings);
  w.show();
  w.activateWindow();
  Pick(Find<QComboBox>(w, "cmbState"), "Iowa");
  auto* counties = Find<QListWidget>(w, "listCounties");
  auto* chosen = Find<QListWidget>(w, "listCountiesSelected");
  testing_support::ClickItem(counties, int(Texts(counties).indexOf("Polk,IA")), true);
  Pick(Find<QComboBox>(w, "cmbMarine"), "Lake Erie");
  testing_support::ClickItem(Find<QListWidget>(w, "listMarineZones"), 1, true);
  ASSERT_EQ(chosen->count(), 1);
  const LocationSet inUse = gLocationSet;
  auto* removeAll = Find<QPushButton>(w, "cmdCountiesRemoveAll");

  // By Tab and Enter, the way the keyboard reaches it.
  counties->setFocus();
  for (int i = 0; i < 10 && w.focusWidget() != removeAll; ++i) QTest::keyClick(w.focusWidget(), Qt::Key_Tab);
  ASSERT_EQ(w.focusWidget(), removeAll);
  const struct {
    const char* how;
    std::function<void(QMessageBox&)> answer;
  } keeps[] = {{"Enter", testing_support::PressKey(Qt::Key_Return)},
               {"Escape", testing_support::PressKey(Qt::Key_Escape)},
               {"No", testing_support::ClickButton("No")}};
  for (const auto& c : keeps) {
    SCOPED_TRACE(c.how);
    auto box = testing_support::AnswerNextBox(c.answer);
    QTest::keyClick(removeAll, Qt::Key_Return);
    ASSERT_TRUE(box->seen);
    EXPECT_EQ(box->title, "Galecrest Location Setup");
    EXPECT_TRUE(box->text.startsWith("Remove all counties and marine zones")) << box->text.toStdString();
    EXPECT_EQ(box->buttons, QStringList({"Yes", "No"}));
    EXPECT_EQ(box->defaultButton, "No");
    EXPECT_EQ(Texts(chosen), QStringList({"Polk,IA"}));
    EXPECT_EQ(gLocationSet, inUse);
  }
  auto yes = testing_support::AnswerNextBox(testing_support::ClickButton("Yes"));
  testing_support::ClickOn(removeAll);
  ASSERT_TRUE(yes->seen);
  EXPECT_EQ(chosen->count(), 0);
  EXPECT_EQ(Find<QListWidget>(w, "listMarineSelected")->count(), 0);
  EXPECT_EQ(gLocationSet, LocationSet());

  // Nothing left to remove: no question (a box would hold the click until answered).
  auto none = testing_support::AnswerNextBox(testing_support::PressKey(Qt::Key_Escape));
  testing_support::ClickOn(removeAll);
  EXPECT_FALSE(none->seen);
  Unload(w);
}

// Escape (and the window manager's close) leaves at once when nothing has
// changed; after a change it asks: Cancel keeps the window, Discard puts
// back the locations the window opened with and writes nothing, Save
// writes the choice that the next start reads.  An emptied set is never
// written without the user choosing Save.
TEST_F(LocationWindowTest, EscapeAsksBeforeItSavesOrDiscardsAChange) {
  // The user's choice as saved before: Polk, Iowa.
  {
    LocationWindow& w = LocationWindow::Instance(settings);
    w.show();
    Pick(Find<QComboBox>(w, "cmbState"), "Iowa");
    auto* counties = Find<QListWidget>(w, "listCounties");
    testing_support::ClickItem(counties, int(Texts(counties).indexOf("Polk,IA")), true);
    testing_support::ClickOn(Find<QPushButton>(w, "cmdExit"));
    ASSERT_TRUE(testing_support::WaitUntil([] { return LocationWindow::Loaded() == nullptr; }));
  }
  const LocationSet saved = gLocationSet;
  ASSERT_TRUE(saved.offices.contains("KDMX"));
  const QByteArray file = testing_support::readFile(config_file::ConfigPath());

  auto escape = [](LocationWindow& w) {
    QTest::keyClick(Find<QListWidget>(w, "listCountiesSelected"), Qt::Key_Escape);
  };
  auto windowManager = [](LocationWindow& w) {
    QCloseEvent close;
    QSpontaneKeyEvent::setSpontaneous(&close);
    QApplication::sendEvent(w.windowHandle(), &close);
  };
  auto emptyIt = [](LocationWindow& w) {
    auto yes = testing_support::AnswerNextBox(testing_support::ClickButton("Yes"));
    testing_support::ClickOn(Find<QPushButton>(w, "cmdCountiesRemoveAll"));
    ASSERT_TRUE(yes->seen);
    ASSERT_EQ(gLocationSet, LocationSet());
  };

  // Unchanged: no question, nothing written.
  for (auto leave :
       {std::function<void(LocationWindow&)>(escape), std::function<void(LocationWindow&)>(windowManager)}) {
    LocationWindow& w = LocationWindow::Instance(settings);
    w.show();
    auto box = testing_support::AnswerNextBox(testing_support::PressKey(Qt::Key_Escape));
    leave(w);
    EXPECT_TRUE(testing_support::WaitUntil([] { return LocationWindow::Loaded() == nullptr; }));
    EXPECT_FALSE(box->seen);
    EXPECT_EQ(testing_support::readFile(config_file::ConfigPath()), file);
    EXPECT_EQ(gLocationSet, saved);
  }

  const struct {
    const char* what;
    std::function<void(LocationWindow&)> leave;
    std::function<void(QMessageBox&)> answer;
    bool closes;
    bool writes;
  } cases[] = {
      {"Escape, then Escape in the box", escape, testing_support::PressKey(Qt::Key_Escape), false, false},
      {"Escape, then Enter in the box", escape, testing_support::PressKey(Qt::Key_Return), false, false},
      {"Escape, Cancel", escape, testing_support::ClickButton("Cancel"), false, false},
      {"Escape, Discard", escape, testing_support::ClickButton("Discard"), true, false},
      {"the window manager's close, Discard", windowManager, testing_support::ClickButton("Discard"), true, false},
      {"the window manager's close, Cancel", windowManager, testing_support::ClickButton("Cancel"), false, false},
      {"Escape, Save", escape, testing_support::ClickButton("Save"), true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LocationWindow& w = LocationWindow::Instance(settings);
    w.show();
    ASSERT_EQ(Texts(Find<QListWidget>(w, "listCountiesSelected")), QStringList({"Polk,IA"}));
    ASSERT_NO_FATAL_FAILURE(emptyIt(w));
    auto box = testing_support::AnswerNextBox(c.answer);
    c.leave(w);
    ASSERT_TRUE(box->seen);
    EXPECT_EQ(box->title, "Galecrest Location Setup");
    EXPECT_TRUE(box->text.startsWith("Save the changes to your locations")) << box->text.toStdString();
    EXPECT_EQ(box->buttons.size(), 3);
    EXPECT_EQ(box->defaultButton, "Cancel");
    if (!c.closes) {
      EXPECT_TRUE(w.isVisible());
      EXPECT_EQ(LocationWindow::Loaded(), &w);
      EXPECT_EQ(gLocationSet, LocationSet()) << "the change stays in use while the window is open";
      EXPECT_EQ(testing_support::readFile(config_file::ConfigPath()), file);
      // Put back by hand, and leave unchanged.
      Pick(Find<QComboBox>(w, "cmbState"), "Iowa");
      auto* counties = Find<QListWidget>(w, "listCounties");
      testing_support::ClickItem(counties, int(Texts(counties).indexOf("Polk,IA")), true);
      ASSERT_EQ(gLocationSet, saved);
      auto none = testing_support::AnswerNextBox(testing_support::PressKey(Qt::Key_Escape));
      escape(w);
      EXPECT_FALSE(none->seen) << "the window holds what it opened with";
    }
    EXPECT_TRUE(testing_support::WaitUntil([] { return LocationWindow::Loaded() == nullptr; }));
    config_file::StartupConfig next;
    ASSERT_EQ(config_file::ReadAtStartup(config_file::ConfigPath(), &next), config_file::ReadOutcome::Read);
    if (c.writes) {
      EXPECT_EQ(gLocationSet, LocationSet());
      EXPECT_EQ(next.locations, LocationSet()) << "saved as chosen";
      EXPECT_TRUE(config_file::ReadDisplayLines(config_file::ConfigPath()).counties.isEmpty());
    } else {
      EXPECT_EQ(gLocationSet, saved) << "the locations the window opened with are in use";
      EXPECT_EQ(testing_support::readFile(config_file::ConfigPath()), file) << "nothing written";
      EXPECT_EQ(next.locations, saved);
    }
  }
}

// Another program changes the stored marine area while the window is open.
// "Save and Exit" writes the area only when the user picked one: an area
// left as the window showed it leaves that program's change in the store.
TEST_F(LocationWindowTest, SaveAndExitWritesTheMarineAreaOnlyWhenTheUserPickedOne) {
  // The store as another program reads and writes it.
  auto stored = [this] {
    platform::Registry other(env.registryPath());
    return CRegSettings("Galecrest", &other).GetSetting("Settings", "Marine", "none");
  };
  auto store = [this](const char* area) {
    platform::Registry other(env.registryPath());
    CRegSettings program("Galecrest", &other);
    return setting::Save(program, setting::Marine, area);
  };
  const struct {
    const char* what;
    const char* picked;  // by the user; nullptr: none
    const char* after;
  } cases[] = {
      {"the area left as shown", nullptr, "21"},
      {"an area picked", "Texas", "17"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(store("3"));
    LocationWindow& w = LocationWindow::Instance(settings);
    w.show();
    ASSERT_EQ(Find<QComboBox>(w, "cmbMarine")->currentText(), "Rhode Island");
    ASSERT_TRUE(store("21"));
    Pick(Find<QComboBox>(w, "cmbState"), "Iowa");
    auto* counties = Find<QListWidget>(w, "listCounties");
    testing_support::ClickItem(counties, int(Texts(counties).indexOf("Polk,IA")), true);
    if (c.picked) Pick(Find<QComboBox>(w, "cmbMarine"), c.picked);
    testing_support::ClickOn(Find<QPushButton>(w, "cmdExit"));
    ASSERT_TRUE(testing_support::WaitUntil([] { return LocationWindow::Loaded() == nullptr; }));
    EXPECT_TRUE(config_file::ReadDisplayLines(config_file::ConfigPath()).counties.contains("Polk,IA"));
    EXPECT_EQ(stored(), c.after);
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
