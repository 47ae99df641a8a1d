// Server addresses, the injectable clock and the message hook.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTimeZone>

#include <csignal>

#include <sys/resource.h>

#include "platform/clock.h"
#include "platform/file_lock.h"
#include "platform/message_box.h"
#include "platform/secret_store.h"
#include "platform/servers.h"
#include "platform/text_file.h"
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

// The files of a run written through one DeferredSync: each whole in place
// at once (a file that cannot be written whole leaves the old one), the
// queued ones only once the run is flushed, a file taken away before the
// flush is no failure, and the end of the batch flushes what is left.
TEST(DeferredSync, FilesAreWholeAtOnceAndTheQueuedOnesFollowTheFlush) {
  testing_support::ScopedProgramEnv env;
  const QString a = env.root() + "/a.TXT", b = env.root() + "/b.TXT", stamp = env.root() + "/b.time";
  const QByteArray big(100000, 'x');
  ASSERT_TRUE(testing_support::writeFile(b, "old"));
  {
    platform::DeferredSync durable;
    ASSERT_TRUE(durable.replace(a, env.root() + "/.a.TXT.part", big));
    ASSERT_TRUE(durable.replace(b, env.root() + "/.b.TXT.part", "new"));
    EXPECT_EQ(testing_support::readFile(a), big) << "in place before the flush";
    EXPECT_EQ(testing_support::readFile(b), "new");
    durable.replaceAfter(stamp, "stamp\r\n");
    EXPECT_FALSE(QFile::exists(stamp)) << "the record waits for the files it stands for";

    // A full disk (a file size limit): the old file stays, and says why.
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 4096;
    ::setrlimit(RLIMIT_FSIZE, &small);
    QString why;
    const bool written = durable.replace(b, env.root() + "/.b.TXT.part", big, &why);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldSignal);
    EXPECT_FALSE(written);
    EXPECT_FALSE(why.isEmpty());
    QFile::remove(env.root() + "/.b.TXT.part");  // the writer's to take away, as after replaceFileAtomically
    EXPECT_EQ(testing_support::readFile(b), "new");

    ASSERT_TRUE(QFile::remove(a));  // taken away by the run before the flush
    EXPECT_EQ(durable.flush(), QString());
    EXPECT_EQ(testing_support::readFile(stamp), "stamp\r\n");
    EXPECT_EQ(durable.flush(), QString()) << "nothing left";

    durable.replaceAfter(stamp, "later\r\n");
  }
  EXPECT_EQ(testing_support::readFile(stamp), "later\r\n") << "flushed at the end of the batch";
  for (const QString& name : QDir(env.root()).entryList(QDir::Files | QDir::Hidden))
    EXPECT_FALSE(name.endsWith(".part")) << name.toStdString();
}

}  // namespace
