// The program's start as a user meets it: galecrest started on an X server
// of its own (Xvfb, 1366 x 768) with a fresh program folder and settings,
// past the first-run wizard and otherwise as installed.  For each run:
//   - the wall time to "Galecrest is starting" and to "Galecrest is running";
//   - the CPU time (user + system) of the process up to "Galecrest is
//     running" (the three seconds of the splash are idle and cost nothing);
//   - the shared libraries mapped at "running";
//   - the resident memory (VmRSS, and its anonymous part) 30 seconds after
//     "running".
// Goals: at most 0.6 s of CPU and at most 80 MB (MiB here) resident.
//
//   bench_startup [--folder DIR] [--program PATH] [--settle SECONDS] [--mappings N] [runs]
//
// --mappings N also prints, for each run, the N largest parts of the
// resident memory by what is mapped (a library, the heap, anonymous memory).
// The program folders are made in DIR (default: TMPDIR, else /tmp).  The
// last line gives the medians.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "platform/registry.h"
#include "shell/reg_settings.h"

namespace {

struct Run {
  double starting = 0, running = 0;  // seconds from the process's start
  double cpuStarting = 0;            // seconds, up to "starting"
  double cpu = 0;                    // seconds, up to "running"
  int libraries = 0;                 // mapped at "running"
  double residentMb = 0, anonymousMb = 0;
};

// user + system time of a process, in seconds; -1 when it cannot be read.
double CpuSeconds(qint64 pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return -1;
  const QByteArray text = stat.readAll();
  // The fields after the command's closing parenthesis: state is field 3,
  // utime field 14 and stime field 15.
  const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
  if (fields.size() < 13) return -1;
  return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(::sysconf(_SC_CLK_TCK));
}

// A field of /proc/<pid>/status in MiB; -1 when it cannot be read.
double StatusMb(qint64 pid, const QByteArray& field) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith(field + ':')) return line.mid(field.size() + 1).trimmed().split(' ').value(0).toDouble() / 1024;
  return -1;
}

// The shared libraries a process has mapped.
int Libraries(qint64 pid) {
  QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
  if (!maps.open(QIODevice::ReadOnly)) return -1;
  QSet<QByteArray> seen;
  for (const QByteArray& line : maps.readAll().split('\n')) {
    const qsizetype slash = line.indexOf('/');
    if (slash < 0) continue;
    const QByteArray path = line.mid(slash);
    if (path.endsWith(".so") || path.contains(".so.")) seen.insert(path);
  }
  return int(seen.size());
}

// The resident memory of a process by what is mapped (a library's path,
// "[heap]", "anonymous"), the largest first.
std::vector<std::pair<double, QByteArray>> ResidentByMapping(qint64 pid) {
  QFile smaps(QStringLiteral("/proc/%1/smaps").arg(pid));
  std::vector<std::pair<double, QByteArray>> sizes;
  if (!smaps.open(QIODevice::ReadOnly)) return sizes;
  QHash<QByteArray, double> kb;
  QByteArray current;
  for (const QByteArray& line : smaps.readAll().split('\n')) {
    const QList<QByteArray> fields = line.simplified().split(' ');
    if (fields.size() >= 5 && fields[0].contains('-') && !fields[0].endsWith(':')) {
      current = fields.size() >= 6 ? fields.mid(5).join(' ') : QByteArray("anonymous");
    } else if (fields.size() >= 2 && fields[0] == "Rss:") {
      kb[current] += fields[1].toDouble();
    }
  }
  for (auto it = kb.cbegin(); it != kb.cend(); ++it) sizes.emplace_back(it.value() / 1024, it.key());
  std::sort(sizes.begin(), sizes.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  return sizes;
}

// Reads the process's standard output until the line comes.
bool WaitForLine(QProcess& process, QByteArray& seen, const QByteArray& line, int deadlineMs) {
  QDeadlineTimer deadline(deadlineMs);
  while (!deadline.hasExpired()) {
    seen += process.readAllStandardOutput();
    if (seen.contains(line + '\n')) return true;
    if (process.state() != QProcess::Running) return false;
    process.waitForReadyRead(5);
  }
  return false;
}

// An X server of its own; its display (":5"), or nothing.
std::optional<QString> StartXServer(QProcess& xserver) {
  xserver.start(QStringLiteral("Xvfb"),
                {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                 QStringLiteral("1366x768x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
  if (!xserver.waitForStarted()) return std::nullopt;
  QDeadlineTimer deadline(15000);
  QByteArray out;
  while (!out.contains('\n') && !deadline.hasExpired() && xserver.state() == QProcess::Running) {
    xserver.waitForReadyRead(200);
    out += xserver.readAllStandardOutput();
  }
  if (!out.contains('\n')) return std::nullopt;
  return QStringLiteral(":") + QString::fromLatin1(out.trimmed());
}

std::optional<Run> Measure(const QString& program, const QString& folder, const QString& display, int settleSeconds,
                           int mappings) {
  QTemporaryDir root(folder + QStringLiteral("/bench_startup-XXXXXX"));
  if (!root.isValid()) {
    std::fprintf(stderr, "cannot make a folder in %s\n", qPrintable(folder));
    return std::nullopt;
  }
  const QString home = root.path() + QStringLiteral("/home");
  const QString registryPath = root.path() + QStringLiteral("/registry.sqlite");
  {
    platform::Registry registry(registryPath);
    CRegSettings settings(QStringLiteral("Galecrest"), &registry);
    settings.SaveSetting(QStringLiteral("Settings"), QStringLiteral("AppInfo"), QStringLiteral("1"));
  }
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("GALECREST_HOME"), home);
  environment.insert(QStringLiteral("GALECREST_REGISTRY"), registryPath);
  environment.insert(QStringLiteral("DISPLAY"), display);
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  QProcess galecrest;
  galecrest.setProcessEnvironment(environment);
  galecrest.setProgram(program);
  galecrest.setProcessChannelMode(QProcess::SeparateChannels);
  galecrest.setStandardErrorFile(QProcess::nullDevice());
  QElapsedTimer clock;
  clock.start();
  galecrest.start();
  if (!galecrest.waitForStarted()) {
    std::fprintf(stderr, "%s did not start\n", qPrintable(program));
    return std::nullopt;
  }
  const qint64 pid = galecrest.processId();
  Run run;
  QByteArray seen;
  if (!WaitForLine(galecrest, seen, "Galecrest is starting", 60000)) {
    std::fprintf(stderr, "the program did not say it was starting\n");
    return std::nullopt;
  }
  run.cpuStarting = CpuSeconds(pid);
  run.starting = double(clock.nsecsElapsed()) / 1e9;
  if (!WaitForLine(galecrest, seen, "Galecrest is running", 60000)) {
    std::fprintf(stderr, "the program did not say it was running\n");
    return std::nullopt;
  }
  run.cpu = CpuSeconds(pid);
  run.running = double(clock.nsecsElapsed()) / 1e9;
  run.libraries = Libraries(pid);
  QDeadlineTimer settle(qint64(settleSeconds) * 1000);
  while (!settle.hasExpired() && galecrest.state() == QProcess::Running) {
    galecrest.readAllStandardOutput();
    galecrest.waitForReadyRead(int(std::min<qint64>(settle.remainingTime(), 500)));
  }
  if (galecrest.state() != QProcess::Running) {
    std::fprintf(stderr, "the program ended by itself\n");
    return std::nullopt;
  }
  run.residentMb = StatusMb(pid, "VmRSS");
  run.anonymousMb = StatusMb(pid, "RssAnon");
  const auto sizes = ResidentByMapping(pid);
  for (size_t i = 0; i < sizes.size() && int(i) < mappings; ++i)
    std::printf("  %6.1f MiB  %s\n", sizes[i].first, sizes[i].second.constData());
  galecrest.terminate();
  if (!galecrest.waitForFinished(30000)) galecrest.kill();
  galecrest.waitForFinished(5000);
  return run;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QString folder = QDir::tempPath();
  QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/galecrest");
  int settleSeconds = 30, runs = 3, mappings = 0;
  const QStringList args = app.arguments().mid(1);
  for (qsizetype i = 0; i < args.size(); ++i) {
    bool number = false;
    if (args[i] == QLatin1String("--folder") && i + 1 < args.size()) {
      folder = args[++i];
    } else if (args[i] == QLatin1String("--program") && i + 1 < args.size()) {
      program = args[++i];
    } else if (args[i] == QLatin1String("--settle") && i + 1 < args.size()) {
      settleSeconds = args[++i].toInt();
    } else if (args[i] == QLatin1String("--mappings") && i + 1 < args.size()) {
      mappings = args[++i].toInt();
    } else if (const int n = args[i].toInt(&number); number && n > 0) {
      runs = n;
    } else {
      std::fprintf(stderr,
                   "usage: bench_startup [--folder DIR] [--program PATH] [--settle SECONDS] [--mappings N] "
                   "[runs]\n");
      return 2;
    }
  }

  QProcess xserver;
  const std::optional<QString> display = StartXServer(xserver);
  if (!display) {
    std::fprintf(stderr, "Xvfb did not start\n");
    return 1;
  }
  std::printf("%s on Xvfb %s at 1366x768, program folders in %s\n", qPrintable(program), qPrintable(*display),
              qPrintable(folder));
  std::vector<double> cpu, resident, anonymous, running, libraries;
  for (int i = 0; i < runs; ++i) {
    const std::optional<Run> run = Measure(program, folder, *display, settleSeconds, mappings);
    if (!run) {
      xserver.kill();
      xserver.waitForFinished(5000);
      return 1;
    }
    std::printf(
        "run %d: starting after %.2f s (CPU %.3f s), running after %.2f s, CPU to running %.3f s, %d libraries, "
        "%.1f MiB resident after %d s (%.1f MiB anonymous)\n",
        i + 1, run->starting, run->cpuStarting, run->running, run->cpu, run->libraries, run->residentMb, settleSeconds,
        run->anonymousMb);
    std::fflush(stdout);
    cpu.push_back(run->cpu);
    resident.push_back(run->residentMb);
    anonymous.push_back(run->anonymousMb);
    running.push_back(run->running);
    libraries.push_back(run->libraries);
  }
  xserver.terminate();
  xserver.waitForFinished(5000);
  std::printf(
      "start-up, median of %d: CPU to running %.3f s (goal 0.6), resident after %d s %.1f MiB (goal 80; %.1f MiB "
      "anonymous), running after %.2f s, %.0f libraries\n",
      runs, Median(cpu), settleSeconds, Median(resident), Median(anonymous), Median(running), Median(libraries));
  return 0;
}
