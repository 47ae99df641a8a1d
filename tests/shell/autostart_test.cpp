// The autostart entry: the copy of the program started at login gets the
// server addresses and folders of the run that wrote the entry.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "shell/autostart.h"
#include "support/test_env.h"
#include "support/wait.h"

using testing_support::readFile;

namespace {

// Sets an environment variable for one test and restores it afterwards.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const QByteArray& value)
      : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
    qputenv(name, value);
  }
  ~ScopedVariable() {
    if (had_) {
      qputenv(name_, old_);
    } else {
      qunsetenv(name_);
    }
  }

 private:
  const char* name_;
  bool had_;
  QByteArray old_;
};

// The Exec line of the entry, run as the desktop runs it: field-code "%%"
// back to "%", the quoted arguments as a shell reads double quotes, in an
// environment that holds nothing of this run's.
QByteArray RunExecLine(const QByteArray& entry) {
  QByteArray exec;
  for (const QByteArray& line : entry.split('\n'))
    if (line.startsWith("Exec=")) exec = line.mid(5);
  exec.replace("%%", "%");
  QProcess shell;
  shell.setProcessEnvironment(QProcessEnvironment());
  shell.start("/bin/sh", {"-c", "PATH=/usr/bin:/bin; exec " + QString::fromUtf8(exec)});
  shell.waitForFinished(testing_support::kProgramDeadlineMs);
  return shell.readAllStandardError();
}

TEST(Autostart, TheEntryStartsTheProgramWithTheAddressesAndFoldersInForce) {
  testing_support::ScopedProgramEnv env;
  QTemporaryDir dir;
  // A stand-in for the program, in a folder whose name needs quoting, that
  // writes the environment it was started with.
  const QString program = dir.path() + "/my \"programs\"/$galecrest";
  ASSERT_TRUE(QDir().mkpath(QFileInfo(program).absolutePath()));
  const QString dump = dir.path() + "/environment";
  ASSERT_TRUE(testing_support::writeFile(program, "#!/bin/sh\nenv > '" + dump.toUtf8() + "'\n"));
  QFile(program).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

  const ScopedVariable config("XDG_CONFIG_HOME", env.root().toUtf8() + "/config");
  const ScopedVariable primary("GALECREST_PRIMARY_SERVER", "http://127.0.0.1:8099/");
  const ScopedVariable backup("GALECREST_BACKUP_SERVER", "http://127.0.0.1:8098");
  const ScopedVariable site("GALECREST_WEB_SITE", "http://127.0.0.1:8097/pages%20and$more");
  qunsetenv("GALECREST_SPC_WEB_SITE");

  ASSERT_TRUE(SetStartWithSystem(true, program));
  const QByteArray entry = readFile(AutostartEntryPath());
  ASSERT_TRUE(entry.startsWith("[Desktop Entry]\n")) << entry.toStdString();
  const QByteArray errors = RunExecLine(entry);
  const QByteArray started = readFile(dump);
  ASSERT_FALSE(started.isEmpty()) << "the entry did not start the program: " << errors.toStdString() << "\n"
                                  << entry.toStdString();
  const QList<QByteArray> lines = started.split('\n');
  for (const QByteArray& expected : QList<QByteArray>{
           "GALECREST_PRIMARY_SERVER=http://127.0.0.1:8099", "GALECREST_BACKUP_SERVER=http://127.0.0.1:8098",
           "GALECREST_WEB_SITE=http://127.0.0.1:8097/pages%20and$more", "GALECREST_HOME=" + env.home().toUtf8(),
           "GALECREST_REGISTRY=" + env.registryPath().toUtf8()})
    EXPECT_TRUE(lines.contains(expected)) << expected.toStdString() << " missing in\n" << started.toStdString();
  for (const QByteArray& line : lines) EXPECT_FALSE(line.startsWith("GALECREST_SPC_WEB_SITE")) << "not set: not passed";

  // Without overrides the entry holds only the program.
  qunsetenv("GALECREST_HOME");
  qunsetenv("GALECREST_REGISTRY");
  qunsetenv("GALECREST_PRIMARY_SERVER");
  qunsetenv("GALECREST_BACKUP_SERVER");
  qunsetenv("GALECREST_WEB_SITE");
  ASSERT_TRUE(SetStartWithSystem(true, "/opt/galecrest/galecrest"));
  EXPECT_TRUE(readFile(AutostartEntryPath()).contains("\nExec=\"/opt/galecrest/galecrest\"\n"));
  ASSERT_TRUE(SetStartWithSystem(false, program));
  EXPECT_FALSE(QFile::exists(AutostartEntryPath()));
}

}  // namespace
