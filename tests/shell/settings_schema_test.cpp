// The settings schema: one key per value, passwords kept out of the store's
// file, and defaults that follow the program folder.
#include <gtest/gtest.h>

#include <QSet>

#include "platform/registry.h"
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
