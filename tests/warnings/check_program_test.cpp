// The real program against the standalone product server, both as
// processes: the check at start-up fetches the bundle of the user's office,
// stores its products and keeps the parts that concern the user.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include "platform/registry.h"
#include "shell/reg_settings.h"
#include "support/test_env.h"
#include "support/wait.h"

using testing_support::readFile;
using testing_support::writeFile;

namespace {

QByteArray Crlf(const QList<QByteArray>& lines) { return lines.join("\r\n") + "\r\n"; }

// Reads the process's standard output until a line matching the pattern
// comes; the line's first capture.
QString WaitForLine(QProcess& process, const QRegularExpression& pattern, int deadlineMs = 60000) {
  QDeadlineTimer deadline(deadlineMs);
  QByteArray seen;
  while (!deadline.hasExpired()) {
    seen += process.readAllStandardOutput();
    for (const QByteArray& line : seen.split('\n')) {
      const QRegularExpressionMatch match = pattern.match(QString::fromUtf8(line));
      if (match.hasMatch()) return match.captured(1);
    }
    if (process.state() != QProcess::Running) return QString();
    process.waitForReadyRead(int(std::min<qint64>(deadline.remainingTime(), 500)));
  }
  return QString();
}

TEST(CheckProgram, TheProgramStoresTheMatchingProductsOfTheServersBundle) {
  testing_support::ScopedProgramEnv env;
  {
    platform::Registry registry(env.registryPath());
    CRegSettings settings("Galecrest", &registry);
    settings.SaveSetting("Settings", "AppInfo", "1");
    settings.SaveSetting("Settings", "openmessage", "1");
    settings.SaveSetting("Settings", "Startup", "1");  // a check right after start-up
    settings.SaveSetting("Settings", "Server", "0");
  }
  // The user watches Marshall County, Iowa (office Des Moines).
  const QByteArray shipped = readFile(QStringLiteral(GALECREST_SOURCE_DATA_DIR "/galecrest.cfg"));
  const QByteArray alarms = shipped.left(shipped.indexOf("[Counties Selected]"));
  ASSERT_TRUE(QDir().mkpath(env.home()));
  ASSERT_TRUE(
      writeFile(env.home() + "/galecrest.cfg",
                alarms + Crlf({"[Counties Selected]", "Marshall,IA", "[County/Zone Codes]", "IAC127",
                               "[Marine Selected]", "[Marine Zone Codes]", "[NWS Office Headers]", "KDMX",
                               "[NWS Count]", "1", "[States]", "IA", "[States Count]", "1", "[Email]", "[End]"})));

  // Real products: two of Des Moines for the user's county, one of Jackson.
  QTemporaryDir products;
  for (const char* name : {"TORDMX_201807192054.txt", "SVSDMX_201807192105.txt", "TORJAN_200508291656.txt"})
    ASSERT_TRUE(QFile::copy(QStringLiteral(GALECREST_TEST_FIXTURES "/") + name, products.path() + "/" + name));

  QProcess server;
  server.setProgram(testing_support::binDir() + "/gc_product_server");
  server.setArguments({"--products", products.path(), "--catalogue",
                       QStringLiteral(GALECREST_SOURCE_DATA_DIR "/galecrest.ini"), "--shift-to-now"});
  server.setProcessChannelMode(QProcess::SeparateChannels);
  server.start();
  ASSERT_TRUE(server.waitForStarted());
  const QString url = WaitForLine(server, QRegularExpression("^Product server at (http://127\\.0\\.0\\.1:\\d+)"));
  ASSERT_FALSE(url.isEmpty()) << server.readAllStandardError().toStdString();

  QProcess program;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("GALECREST_PRIMARY_SERVER", url);
  environment.insert("GALECREST_BACKUP_SERVER", url);
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  program.setProcessEnvironment(environment);
  program.setProgram(testing_support::binDir() + "/galecrest");
  program.start();
  ASSERT_TRUE(program.waitForStarted());

  // The statement's part for Marshall County stays in the store; Story
  // County's part of it and Jackson's warning do not concern the user.
  const QString warnings = env.home() + "/warnings";
  auto listed = [](const QStringList& files) {
    return !files.filter(QRegularExpression("DMXTOR1\\.TXT$")).isEmpty() &&
           !files.filter(QRegularExpression("DMXSVS\\d\\.TXT$")).isEmpty();
  };
  const bool stored =
      testing_support::WaitUntil([&] { return listed(QDir(warnings).entryList(QDir::Files, QDir::Name)); }, 90000);
  const QStringList files = QDir(warnings).entryList(QDir::Files, QDir::Name);
  program.terminate();
  ASSERT_TRUE(program.waitForFinished(30000));
  server.terminate();
  server.waitForFinished(10000);
  ASSERT_TRUE(stored) << files.join(" ").toStdString() << "\n" << readFile(env.home() + "/galecrest.log").toStdString();

  EXPECT_EQ(files.filter(QRegularExpression("DMXSVS\\d\\.TXT$")).size(), 1) << files.join(" ").toStdString();
  EXPECT_EQ(files.filter("JANTOR").size(), 0) << "another office's bundle is not fetched";
  EXPECT_TRUE(QFileInfo::exists(env.home() + "/Incoming/KDMX.zip"));
  EXPECT_TRUE(QFileInfo::exists(env.home() + "/Incoming/KDMX.time"));
  EXPECT_FALSE(readFile(env.home() + "/galecrest.log").contains("GetWARN"));
  EXPECT_EQ(program.exitCode(), 0);
}

}  // namespace
