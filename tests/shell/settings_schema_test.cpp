// The settings schema: one key per value, passwords kept out of the store's
// file, and defaults that follow the program folder.
#include <gtest/gtest.h>

#include <QMap>
#include <QSet>

#include "platform/registry.h"
#include "shell/jumpmarks.h"
#include "shell/reg_settings.h"
#include "shell/settings_schema.h"
#include "support/test_env.h"

namespace {

TEST(SettingsSchema, EveryValueHasOneKey) {
  QSet<QString> seen;
  for (const setting::Key* key : setting::AllKeys()) {
    // Value names are matched without regard to case.
    const QString id = key->Section().toLower() + '\\' + key->Name().toLower();
    EXPECT_FALSE(seen.contains(id)) << id.toStdString();
    seen.insert(id);
    EXPECT_FALSE(key->Name().isEmpty());
  }
  // "EMWINmessage" of the receiver window is the same value as EMWINMessage.
  EXPECT_TRUE(seen.contains("settings\\emwinmessage"));
}

TEST(SettingsSchema, PasswordsAreRoutedToTheSecretPathInAnyCase) {
  for (const setting::Key* key : setting::AllKeys())
    EXPECT_EQ(CRegSettings::IsSecretName(key->Section(), key->Name().toUpper()), key->form == setting::Form::Password)
        << key->name;
  EXPECT_FALSE(CRegSettings::IsSecretName("Settings", "Password3")) << "link passwords live in their own section";
  EXPECT_TRUE(CRegSettings::IsSecretName("Jumpmarks", "password3"));
}

TEST(SettingsSchema, EveryValueIsNamedAsTheWindowsShowIt) {
  std::vector<const setting::Key*> keys = setting::AllKeys();
  keys.push_back(&setting::JumpmarkPassword(19));
  QStringList unshown;
  for (const setting::Key* key : keys) {
    SCOPED_TRACE(key->name);
    const setting::Shown shown = setting::ShownAs(key->Section().toUpper(), key->Name().toLower());
    EXPECT_FALSE(shown.caption.isEmpty());
    EXPECT_NE(shown.caption.toLower(), key->Name().toLower()) << "a caption of the schema, not the store's name";
    EXPECT_LE(shown.caption.size(), 60) << "short enough for the status line";
    EXPECT_FALSE(shown.caption.contains('&'));
    EXPECT_FALSE(shown.caption.endsWith(':') || shown.caption.endsWith("...")) << shown.caption.toStdString();
    if (shown.window.isEmpty()) unshown << key->Name();
  }
  EXPECT_EQ(unshown, QStringList({"Version", "openmessage", "EMWINMessage", "URL", "newmapmessage"}));

  struct Case {
    const char* section;
    const char* name;
    const char* window;
    const char* caption;
  };
  const Case cases[] = {
      {"Settings", "Startup", "Galecrest Program Settings", "Auto-download warnings on Startup"},
      {"settings", "spclocal", "Galecrest Program Settings",
       "Alarm/Display only Storm Prediction Center weather watches"},
      {"Settings", "Time", "Galecrest Program Settings", "Check for new warnings every"},
      {"Settings", "Sys", "Galecrest Program Settings", "System Tray on Startup"},
      {"Settings", "WWASaveFormat", "Galecrest Real-Time Map Upload Settings", "Store as galecrest_wwa.jpg"},
      {"Settings", "Version", "", "Version that last ran"},
      {"Settings", "WWAFTPServer", "Galecrest Real-Time Map Upload Settings", "FTP Server (ftp://)"},
      {"Jumpmarks", "PASSWORD7", "Change URL", "Password of link 8"},
      // Names the schema does not know, a link password's name in the wrong section among them.
      {"Settings", "NoSuchValue", "", "NoSuchValue"},
      {"Settings", "Password7", "", "Password7"},
      {"Elsewhere", "Time", "", "Time"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const setting::Shown shown = setting::ShownAs(c.section, c.name);
    EXPECT_EQ(shown.window, c.window);
    EXPECT_EQ(shown.caption, c.caption);
  }
}

// A user knows which setting each name means: no two values of one window
// share a name (but the two that one control holds), and each link's
// password is named by its link, its title too when it has one.
TEST(SettingsSchema, EachValueOfAWindowHasANameOfItsOwn) {
  QMap<QString, QString> seen;  // window and caption: the value's name
  QStringList shared;
  for (const setting::Key* key : setting::AllKeys()) {
    const setting::Shown shown = setting::ShownAs(key->Section(), key->Name());
    const QString named = shown.window + '|' + shown.caption;
    if (seen.contains(named)) shared << seen[named] + " and " + key->Name();
    seen.insert(named, key->Name());
  }
  // The map's state is kept as its name and its code, both chosen in one menu.
  EXPECT_EQ(shared, QStringList({"MapState and MapAbbrev"}));

  const QString links = "Change URL";
  EXPECT_EQ(setting::ShownAs("Jumpmarks", "Password0").caption, "Password of link 1");
  EXPECT_EQ(setting::ShownAs("jumpmarks", "password19").caption, "Password of link 20");
  gJumpmarks[12].Caption = "Storm Prediction Center";
  const setting::Shown titled = setting::ShownAs("Jumpmarks", "Password12");
  gJumpmarks[12] = Jumpmark();
  EXPECT_EQ(titled.window, links);
  EXPECT_EQ(titled.caption, "Password of link 13 (Storm Prediction Center)");
}

TEST(SettingsSchema, DefaultsAndReads) {
  testing_support::ScopedProgramEnv env;
  platform::Registry registry(env.registryPath());
  CRegSettings store("Galecrest", &registry);
  EXPECT_EQ(setting::Get(store, setting::EMWINTextDir), env.home() + "/EMWINIngest/Text/");
  EXPECT_EQ(setting::Get(store, setting::TPCTIME), "30");
  EXPECT_TRUE(setting::IsTrue(store, setting::Max));
  EXPECT_TRUE(setting::IsZero(store, setting::openmessage));
  ASSERT_TRUE(setting::Save(store, setting::AppInfo, " 1 "));
  EXPECT_TRUE(setting::IsOne(store, setting::AppInfo));
  ASSERT_TRUE(setting::Save(store, setting::openmessage, "x"));
  EXPECT_FALSE(setting::IsZero(store, setting::openmessage)) << "a value that is no number is no 0";
  EXPECT_EQ(store.GetSetting("Settings", "appinfo", "none"), " 1 ");
  ASSERT_TRUE(setting::Delete(store, setting::AppInfo));
  EXPECT_FALSE(setting::IsOne(store, setting::AppInfo));
}

}  // namespace
