/*
 * Starts the program in a temporary folder that holds its shipped data, a registry with preset
 * settings and an environment that points it at the test's server, runs it offscreen and preloads
 * the click driver. The test sends commands by writing them to the "go" file in that folder and
 * reads the answers from the program's standard error. Both output channels are gathered into err_
 * and out_, which grow only when Read() drains the process, so every inspecting method calls
 * Read() first. A program still running is killed when the object is destroyed.
 */
#include "support/driven_program.h"

#include <QProcessEnvironment>

#include "platform/program_folder.h"
#include "platform/registry.h"
#include "shell/reg_settings.h"
#include "support/product_server.h"
#include "support/test_env.h"

namespace testing_support {

bool ServeDesMoinesTornado(ProductServer& server) {
  // Stops before adding any product when the server is not listening or the catalogue fails to
  // load.
  if (!server.IsListening() || !server.LoadCatalogue(QStringLiteral(GALECREST_SOURCE_DATA_DIR "/galecrest.ini")))
    return false;
  server.SetShiftToNow(true);
  server.AddProduct(QStringLiteral("TORDMXIA"),
                    readFile(QStringLiteral(GALECREST_WARNING_FIXTURES "/TORDMX_201807192054.txt")));
  return true;
}

bool WatchMarshallCounty(const QString& home) {
  const QByteArray shipped = readFile(QStringLiteral(GALECREST_SOURCE_DATA_DIR "/galecrest.cfg"));
  const QList<QByteArray> lines = {"[Counties Selected]", "Marshall,IA", "[County/Zone Codes]", "IAC127",
                                   "[Marine Selected]",   "[Marine Zone Codes]", "[NWS Office Headers]", "KDMX",
                                   "[NWS Count]",         "1",           "[States]",            "IA",
                                   "[States Count]",      "1",           "[Email]",             "[End]"};
  // Keeps the shipped file up to "[Counties Selected]" and replaces the rest with CRLF-joined
  // lines plus a final CRLF; if the marker is missing, indexOf gives -1 and left(-1) keeps the
  // whole file.
  return !shipped.isEmpty() && writeFile(home + QStringLiteral("/galecrest.cfg"),
                                         shipped.left(shipped.indexOf("[Counties Selected]")) +
                                             lines.join("\r\n") + "\r\n");
}

DrivenProgram::DrivenProgram(const QString& server, const std::vector<std::pair<QString, QString>>& settings,
                             const QString& programFile) {
  platform::installShippedData(QStringLiteral(GALECREST_SOURCE_DATA_DIR), Home());
  {
    // The braces end the registry's and store's lifetime here, before the environment is built.
    platform::Registry registry(RegistryPath());
    CRegSettings store(QStringLiteral("Galecrest"), &registry);
    for (const auto& [name, value] :
         std::vector<std::pair<QString, QString>>{{QStringLiteral("AppInfo"), QStringLiteral("1")},
                                                  {QStringLiteral("openmessage"), QStringLiteral("1")},
                                                  {QStringLiteral("Version"), QStringLiteral("4200")}})
      store.SaveSetting(QStringLiteral("Settings"), name, value);
    // The test's settings are saved after the three defaults, so a setting with the same name is
    // written last.
    for (const auto& [name, value] : settings) store.SaveSetting(QStringLiteral("Settings"), name, value);
  }
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("GALECREST_HOME"), Home());
  environment.insert(QStringLiteral("GALECREST_REGISTRY"), RegistryPath());
  environment.insert(QStringLiteral("GALECREST_PRIMARY_SERVER"), server);
  environment.insert(QStringLiteral("GALECREST_BACKUP_SERVER"), server);
  // An offscreen variant already in the environment is kept; any other value is replaced by plain
  // offscreen.
  if (!environment.value(QStringLiteral("QT_QPA_PLATFORM")).startsWith(QLatin1String("offscreen")))
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  environment.insert(QStringLiteral("LD_PRELOAD"), binDir() + QStringLiteral("/libgc_click_driver.so"));
  // Drive hands each command over through this file.
  environment.insert(QStringLiteral("GALECREST_CLICK_DRIVER_GO"), dir_.path() + QStringLiteral("/go"));
  program.setProcessEnvironment(environment);
  program.setProgram(binDir() + QLatin1Char('/') + programFile);
}

DrivenProgram::~DrivenProgram() {
  // Kills only a running program and then waits at most kProgramDeadlineMs for it to finish.
  if (program.state() == QProcess::NotRunning) return;
  program.kill();
  program.waitForFinished(kProgramDeadlineMs);
}

bool DrivenProgram::WaitToAnnounce(const QByteArray& text, int deadlineMs) { return WaitFor(out_, text, deadlineMs); }

bool DrivenProgram::WaitToSay(const QByteArray& text, int deadlineMs) { return WaitFor(err_, text, deadlineMs); }

bool DrivenProgram::WaitFor(const QByteArray& said, const QByteArray& text, int deadlineMs) {
  // said refers to out_ or err_, so each Read() grows it in place. The wait also ends when the
  // program exits, and the final check tells that exit apart from the text having appeared.
  return WaitUntil(
             [&] {
               Read();
               return said.contains(text) || program.state() == QProcess::NotRunning;
             },
             deadlineMs) &&
         said.contains(text);
}

std::optional<QByteArray> DrivenProgram::Drive(const QByteArray& command) {
  Read();
  // Starts scanning at the end of what has been read so far, so earlier lines are never taken as
  // the reply.
  qsizetype from = err_.size();
  if (!handOverFile(dir_.path() + QStringLiteral("/go"), command)) return std::nullopt;
  std::optional<QByteArray> reply;
  WaitUntil(
      [&] {
        Read();
        while (!reply) {
          const qsizetype end = err_.indexOf('\n', from);
          // A trailing line with no newline yet is left for the next pass, and from stays at its
          // start.
          if (end < 0) break;
          const QByteArray line = err_.mid(from, end - from);
          from = end + 1;
          // A line such as "click driver: message shown: …" is skipped, while any other line
          // starting with "click driver: " becomes the reply.
          if (line.startsWith("click driver: ") && !line.startsWith("click driver: message shown: ") &&
              !line.startsWith("click driver: crawler shown: ") &&
              !line.startsWith("click driver: the main window painted"))
            reply = line;
        }
        return reply || program.state() == QProcess::NotRunning;
      },
      kProgramDeadlineMs);
  // This is nullopt when the handover fails, the program exits, or the deadline passes without a
  // reply.
  return reply;
}

QByteArray DrivenProgram::Said() {
  Read();
  return err_;
}

QByteArray DrivenProgram::Log() const { return readFile(Home() + QStringLiteral("/galecrest.log")); }

void DrivenProgram::Read() {
  err_ += program.readAllStandardError();
  out_ += program.readAllStandardOutput();
}

}  // namespace testing_support
