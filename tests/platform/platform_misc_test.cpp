// Server addresses, the injectable clock and the message hook.
#include <gtest/gtest.h>

#include <QTimeZone>

#include "platform/clock.h"
#include "platform/file_lock.h"
#include "platform/message_box.h"
#include "platform/secret_store.h"
#include "platform/servers.h"
#include "support/test_env.h"

namespace {

// How a failed request of the secret service counts; a declined keyring
// ends the requests of the run as a refusal, not as silence.
TEST(SecretStore, AFailureIsSilenceOrADecline) {
  using Why = platform::SecretStore::Why;
  constexpr int kNoBackend = 5, kAccessDeniedByUser = 3, kAccessDenied = 4, kOther = 7;
  const struct {
    bool finished;
    int error;
    bool answeredBefore;
    Why why;
  } cases[] = {
      {false, kOther, true, Why::NoAnswer},     // no answer within the time
      {true, kNoBackend, true, Why::NoAnswer},  // no service
      {true, kOther, false, Why::NoAnswer},     // no bus, or a first request that failed
      {true, kOther, true, Why::Declined},      // the "new keyring" prompt declined
      {true, kAccessDeniedByUser, false, Why::Declined},
      {true, kAccessDenied, false, Why::Declined},
  };
  for (const auto& c : cases)
    EXPECT_EQ(platform::KeychainSecretStore::Classify(c.finished, c.error, c.answeredBefore), c.why)
        << c.finished << " " << c.error << " " << c.answeredBefore;
}

TEST(Servers, EnvironmentOverridesTheBuiltInAddress) {
  qunsetenv("GALECREST_PRIMARY_SERVER");
  EXPECT_EQ(platform::serverAddress(platform::kPrimaryServer), QString(platform::kPrimaryServer.defaultValue));
  qputenv("GALECREST_PRIMARY_SERVER", "http://127.0.0.1:8123/");
  EXPECT_EQ(platform::serverAddress(platform::kPrimaryServer), "http://127.0.0.1:8123");
  EXPECT_EQ(platform::serverAddress(platform::kBackupServer), QString(platform::kBackupServer.defaultValue));
  qunsetenv("GALECREST_PRIMARY_SERVER");
}

// A user can point every address elsewhere only if the README names its variable.
TEST(Servers, TheReadmeNamesEveryVariable) {
  const QByteArray readme = testing_support::readFile(GALECREST_SOURCE_DATA_DIR "/../README.md");
  ASSERT_FALSE(readme.isEmpty());
  for (const platform::ServerAddress* server : platform::kServerAddresses)
    EXPECT_TRUE(readme.contains("`GALECREST_" + QByteArray(server->name) + "`")) << server->name;
}

TEST(Clock, AnInstalledClockGivesTheTimeAndZone) {
  const QDateTime utc(QDate(2026, 1, 1), QTime(5, 30), Qt::UTC);
  platform::ManualClock manual(utc, QTimeZone("America/Chicago"));
  platform::setClock(&manual);
  EXPECT_EQ(platform::clock().nowUtc(), utc);
  EXPECT_EQ(platform::clock().nowLocal().time(), QTime(23, 30));
  EXPECT_EQ(platform::clock().nowLocal().date(), QDate(2025, 12, 31));
  platform::setClock(nullptr);
  EXPECT_LE(qAbs(platform::clock().nowUtc().secsTo(QDateTime::currentDateTimeUtc())), 5);
}

TEST(MessageBox, GoesToTheInstalledHandler) {
  QString seen;
  platform::setMessageHandler([&](const QString& text, const QString& title, platform::MsgIcon icon) {
    seen = title + "|" + text + "|" + QString::number(int(icon));
  });
  platform::showMessage("text", "Galecrest Error", platform::MsgIcon::Critical);
  platform::setMessageHandler({});
  EXPECT_EQ(seen, "Galecrest Error|text|2");
}

TEST(FileLock, SecondHolderWaitsOrGivesUp) {
  testing_support::ScopedProgramEnv env;
  const QString path = env.root() + "/x.lock";
  {
    platform::FileLock first(path);
    ASSERT_TRUE(first.locked());
    platform::FileLock second(path, platform::FileLock::Wait::DontBlock);
    EXPECT_FALSE(second.locked());
    EXPECT_FALSE(second.unavailable()) << "held by another is not unavailable";
  }
  platform::FileLock again(path, platform::FileLock::Wait::DontBlock);
  EXPECT_TRUE(again.locked());
  // A lock file in a folder that cannot exist (below a plain file).
  testing_support::writeFile(env.root() + "/plain", "x");
  platform::FileLock nowhere(env.root() + "/plain/x.lock", platform::FileLock::Wait::DontBlock);
  EXPECT_FALSE(nowhere.locked());
  EXPECT_TRUE(nowhere.unavailable());
}

}  // namespace
