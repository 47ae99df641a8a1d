// The real program against the standalone product server, both as
// processes: the check at start-up fetches the bundle of the user's office,
// stores its products and keeps the parts that concern the user.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include "platform/registry.h"
#include "shell/reg_settings.h"
#include "shell/startup.h"
#include "support/product_server.h"
#include "support/script_server.h"
#include "support/streaming_server.h"
#include "support/test_env.h"
#include "support/wait.h"
#include "support/x_program.h"

using testing_support::readFile;
using testing_support::writeFile;

namespace {

QByteArray Crlf(const QList<QByteArray>& lines) { return lines.join("\r\n") + "\r\n"; }

// A line of /proc/<pid>/status in kB ("VmRSS", "VmHWM"); -1 when it cannot be read.
qint64 StatusKb(qint64 pid, const QByteArray& field) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith(field + ':')) return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong();
  return -1;
}

// Reads the process's standard output until a line matching the pattern
// comes; the line's first capture.
QString WaitForLine(QProcess& process, const QRegularExpression& pattern,
                    int deadlineMs = testing_support::kProgramDeadlineMs) {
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
  ASSERT_TRUE(server.waitForStarted(testing_support::kProgramDeadlineMs));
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
  ASSERT_TRUE(program.waitForStarted(testing_support::kProgramDeadlineMs));

  // The statement's part for Marshall County stays in the store; Story
  // County's part of it and Jackson's warning do not concern the user.
  const QString warnings = env.home() + "/warnings";
  auto listed = [](const QStringList& files) {
    return !files.filter(QRegularExpression("DMXTOR1\\.TXT$")).isEmpty() &&
           !files.filter(QRegularExpression("DMXSVS\\d\\.TXT$")).isEmpty();
  };
  const bool stored = testing_support::WaitUntil(
      [&] { return listed(QDir(warnings).entryList(QDir::Files, QDir::Name)); }, testing_support::kProgramDeadlineMs);
  const QStringList files = QDir(warnings).entryList(QDir::Files, QDir::Name);
  program.terminate();
  ASSERT_TRUE(program.waitForFinished(testing_support::kProgramDeadlineMs));
  server.terminate();
  server.waitForFinished(testing_support::kProgramDeadlineMs);
  ASSERT_TRUE(stored) << files.join(" ").toStdString() << "\n" << readFile(env.home() + "/galecrest.log").toStdString();

  EXPECT_EQ(files.filter(QRegularExpression("DMXSVS\\d\\.TXT$")).size(), 1) << files.join(" ").toStdString();
  EXPECT_EQ(files.filter("JANTOR").size(), 0) << "another office's bundle is not fetched";
  EXPECT_TRUE(QFileInfo::exists(env.home() + "/Incoming/KDMX.zip"));
  EXPECT_TRUE(QFileInfo::exists(env.home() + "/Incoming/KDMX.time"));
  EXPECT_FALSE(readFile(env.home() + "/galecrest.log").contains("GetWARN"));
  EXPECT_EQ(program.exitCode(), 0);
}

// A server that answers every request with a chunked reply without end:
// the clock file and the backup server's product are each cut off at their
// cap, the check goes on past both, and the program's memory stays bounded.
TEST(CheckProgram, AServerThatStreamsWithoutEndCostsBoundedMemory) {
  testing_support::ScopedProgramEnv env;
  {
    platform::Registry registry(env.registryPath());
    CRegSettings settings("Galecrest", &registry);
    settings.SaveSetting("Settings", "AppInfo", "1");
    settings.SaveSetting("Settings", "openmessage", "1");
    settings.SaveSetting("Settings", "Startup", "1");  // a check right after start-up
    settings.SaveSetting("Settings", "Server", "0");
  }
  // The user watches Marshall County, Iowa, for tornado warnings only: the
  // check asks for the clock file, then for one product.
  const QByteArray shipped = readFile(QStringLiteral(GALECREST_SOURCE_DATA_DIR "/galecrest.cfg"));
  QList<QByteArray> alarms = shipped.left(shipped.indexOf("[Counties Selected]")).split('\n');
  for (qsizetype i = 2; i < alarms.size(); ++i) {
    const qsizetype comma = alarms[i].indexOf(',');
    if (comma > 0 && alarms[i].mid(comma, 5) == ",YES,") alarms[i].replace(comma, 5, ",NO,");
  }
  ASSERT_TRUE(QDir().mkpath(env.home()));
  ASSERT_TRUE(writeFile(
      env.home() + "/galecrest.cfg",
      alarms.join('\n') + Crlf({"[Counties Selected]", "Marshall,IA", "[County/Zone Codes]", "IAC127",
                                "[Marine Selected]", "[Marine Zone Codes]", "[NWS Office Headers]", "KDMX",
                                "[NWS Count]", "1", "[States]", "IA", "[States Count]", "1", "[Email]", "[End]"})));

  testing_support::StreamingServer server(testing_support::StreamingServer::Mode::Chunked);
  ASSERT_TRUE(server.Started());
  QProcess program;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"GALECREST_PRIMARY_SERVER", "GALECREST_BACKUP_SERVER", "GALECREST_WEB_SITE"})
    environment.insert(name, server.Url());
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  program.setProcessEnvironment(environment);
  program.setProgram(testing_support::binDir() + "/galecrest");
  program.start();
  ASSERT_TRUE(program.waitForStarted(testing_support::kProgramDeadlineMs));

  // Until the product's reply has been cut off, or the memory has run away.
  const qint64 limitKb = 200 * 1024;
  qint64 resident = 0;
  auto cutOff = [&] { return readFile(env.home() + "/galecrest.log").contains("too large"); };
  const bool ended = testing_support::WaitUntil(
      [&] {
        resident = std::max(resident, StatusKb(program.processId(), "VmRSS"));
        return cutOff() || resident > limitKb || program.state() != QProcess::Running;
      },
      testing_support::kProgramDeadlineMs);
  const qint64 peak = StatusKb(program.processId(), "VmHWM");
  const QString log = QString::fromUtf8(readFile(env.home() + "/galecrest.log"));
  program.kill();
  program.waitForFinished(testing_support::kProgramDeadlineMs);

  EXPECT_TRUE(ended && cutOff()) << "the check did not get past the endless replies\n"
                                 << log.toStdString() << "\nasked for: " << server.Requests().join(' ').toStdString();
  EXPECT_LT(peak, limitKb) << "kB; the server sent " << server.BytesSent() / 1024 << " kB";
  const QList<QByteArray> requests = server.Requests();
  ASSERT_GE(requests.size(), 2);
  EXPECT_EQ(requests[0], "/weather/DATETIME.TXT");
  EXPECT_EQ(requests[1], "/ingest_files/TORDMXIA.TXT");
  EXPECT_TRUE(log.contains("Unknown Error: too large")) << log.toStdString();
}

// The X server of a test and the tool that finds and answers its windows;
// nothing when either is not installed.
class XDesktop {
 public:
  XDesktop()
      : installed_(!QStandardPaths::findExecutable("Xvfb").isEmpty() &&
                   !QStandardPaths::findExecutable("xdotool").isEmpty()) {
    if (installed_) display_ = server_.Start();
  }
  bool Installed() const { return installed_; }
  // Empty when the server did not start.
  QString Display() const { return display_; }
  QString ServerState() { return server_.State(); }
  // The windows of that title.
  QStringList Windows(const QString& title) const {
    return Tool({"search", "--name", "^" + title + "$"}).split('\n', Qt::SkipEmptyParts);
  }
  // The Return key on a window, as the user presses it.
  void PressReturn(const QString& window) const {
    Tool({"windowfocus", "--sync", window});
    Tool({"key", "Return"});
  }

 private:
  QString Tool(const QStringList& arguments) const {
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", display_);
    tool.setProcessEnvironment(environment);
    tool.start("xdotool", arguments);
    tool.waitForFinished(testing_support::kProgramDeadlineMs);
    return QString::fromLatin1(tool.readAllStandardOutput());
  }
  bool installed_;
  testing_support::XServer server_;
  QString display_;
};

// A computer east of UTC, with warnings stored by an earlier run: the
// program says once that it will not work there, and ends when the user
// has read it.
TEST(TimeZoneProgram, AComputerEastOfUtcIsToldOnceAndTheProgramEnds) {
  XDesktop x;
  if (!x.Installed()) GTEST_SKIP() << "no Xvfb and xdotool to show and answer the message";
  ASSERT_FALSE(x.Display().isEmpty()) << "Xvfb did not start: " << x.ServerState().toStdString();
  testing_support::ScopedProgramEnv env;
  {
    platform::Registry registry(env.registryPath());
    CRegSettings settings("Galecrest", &registry);
    settings.SaveSetting("Settings", "AppInfo", "1");
    settings.SaveSetting("Settings", "openmessage", "1");
    settings.SaveSetting("Settings", "Startup", "0");
    // This version ran before: the stored warnings are kept.
    settings.SaveSetting("Settings", "Version", QString::number(StartupSequence::VersionNumber()));
  }
  // The user watches Marshall and Story Counties, Iowa; three parts of
  // real products for them are in the store, valid for another hour.
  const QByteArray shipped = readFile(QStringLiteral(GALECREST_SOURCE_DATA_DIR "/galecrest.cfg"));
  const QByteArray alarms = shipped.left(shipped.indexOf("[Counties Selected]"));
  ASSERT_TRUE(QDir().mkpath(env.home() + "/warnings"));
  ASSERT_TRUE(
      writeFile(env.home() + "/galecrest.cfg",
                alarms + Crlf({"[Counties Selected]", "Marshall,IA", "Story,IA", "[County/Zone Codes]", "IAC127",
                               "IAC169", "[Marine Selected]", "[Marine Zone Codes]", "[NWS Office Headers]", "KDMX",
                               "[NWS Count]", "2", "[States]", "IA", "[States Count]", "2", "[Email]", "[End]"})));
  const QDateTime now = QDateTime::currentDateTimeUtc();
  const QString expiry = now.addSecs(3600).toString("yyyyMMddHHmm");
  struct Stored {
    const char* fixture;
    const char* name;
  };
  for (const Stored& stored :
       {Stored{"TORDMX_201807192054.txt", "DMXTOR1"}, Stored{"SVSDMX_201807192105.txt", "DMXSVS1"},
        Stored{"SVSDMX_201807192105.txt", "DMXSVS2"}}) {
    const QByteArray product = testing_support::ProductServer::ShiftProduct(
        readFile(QStringLiteral(GALECREST_TEST_FIXTURES "/") + stored.fixture), now);
    ASSERT_TRUE(writeFile(env.home() + "/warnings/" + expiry + stored.name + ".TXT", product));
  }

  QProcess program;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("TZ", "Europe/Paris");
  environment.insert("DISPLAY", x.Display());
  environment.insert("QT_QPA_PLATFORM", "xcb");
  const QString closed = QStringLiteral("http://127.0.0.1:%1").arg(testing_support::ClosedLocalPort());
  for (const char* name : {"GALECREST_PRIMARY_SERVER", "GALECREST_BACKUP_SERVER", "GALECREST_WEB_SITE"})
    environment.insert(name, closed);
  program.setProcessEnvironment(environment);
  program.setProgram(testing_support::binDir() + "/galecrest");
  program.start();
  ASSERT_TRUE(program.waitForStarted(testing_support::kProgramDeadlineMs));

  // The message, and only one.
  const QString title = "Galecrest Error";
  QStringList shown;
  ASSERT_TRUE(testing_support::WaitUntil(
      [&] { return !(shown = x.Windows(title)).isEmpty() || program.state() != QProcess::Running; },
      testing_support::kProgramDeadlineMs))
      << "no message";
  ASSERT_EQ(shown.size(), 1) << "the program ended with " << program.exitCode() << ":\n"
                             << program.readAllStandardOutput().toStdString()
                             << program.readAllStandardError().toStdString() << x.ServerState().toStdString();
  // Read and answered: the program ends; a further message would keep it running.
  int messages = 1;
  x.PressReturn(shown[0]);
  const bool ended = testing_support::WaitUntil(
      [&] {
        const QStringList again = x.Windows(title);
        if (!again.isEmpty() && again != shown) {
          ++messages;
          shown = again;
          x.PressReturn(again[0]);
        }
        return program.state() != QProcess::Running;
      },
      testing_support::kProgramDeadlineMs);
  if (!ended) {
    program.kill();
    program.waitForFinished(testing_support::kProgramDeadlineMs);
  }
  EXPECT_TRUE(ended) << "the program went on running";
  EXPECT_EQ(messages, 1);
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0);
}

}  // namespace
