/*
 * Helpers for the check benchmarks. They point the program at a scratch folder through environment
 * variables and fill the user's locations with every UGC code the product files name. They start
 * the product server and make its URL both servers, and later SilenceServers overwrites those same
 * variables with a closed local port. They also read CPU time and peak memory from getrusage and
 * pump the event loop.
 */
#include "served_products.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <QTcpServer>

#include <sys/resource.h>

#include <cstdio>

#include "platform/program_folder.h"
#include "shell/program_state.h"
#include "warnings/product_decoder.h"

bool UseScratchProgram(const QTemporaryDir& home, const QString& folder) {
  if (!home.isValid()) {
    std::fprintf(stderr, "cannot make a scratch folder in %s\n", qPrintable(folder));
    return false;
  }
  qputenv("GALECREST_HOME", (home.path() + QStringLiteral("/home")).toUtf8());
  qputenv("GALECREST_REGISTRY", (home.path() + QStringLiteral("/registry.sqlite")).toUtf8());
  if (!platform::installShippedData()) {
    std::fprintf(stderr, "cannot fill the program folder\n");
    return false;
  }
  return true;
}

void WatchEverything(const QString& folder) {
  QDirIterator it(folder, {QStringLiteral("*.txt"), QStringLiteral("*.TXT")}, QDir::Files,
                  QDirIterator::Subdirectories);
  // Dedups across every file and product, so a code named by many products is appended only once;
  // codes already in gLocationSet are not checked.
  QSet<QString> seen;
  static const QStringList marine = {"AN", "AM", "GM", "PZ", "PK", "PH", "PM", "PS",
                                     "LE", "LH", "LM", "LO", "LS", "LC", "SL"};
  while (it.hasNext()) {
    QFile file(it.next());
    if (!file.open(QIODevice::ReadOnly)) continue;
    const QByteArray raw = file.readAll();
    for (const QByteArray& product : decoder::SplitCapture(std::string_view(raw.constData(), size_t(raw.size())))) {
      const QByteArray text = decoder::NormaliseText(std::string_view(product.constData(), size_t(product.size())));
      const auto lines = decoder::SplitLines(std::string_view(text.constData(), size_t(text.size())));
      // The two-letter prefix picks the list: "PZZ130" goes to marineCodes, "IAC001" to
      // countyCodes.
      for (const QString& code : decoder::DecodeUgc(lines).codes) {
        if (seen.contains(code)) continue;
        seen.insert(code);
        (marine.contains(code.left(2)) ? gLocationSet.marineCodes : gLocationSet.countyCodes) << code;
      }
    }
  }
}

std::optional<QStringList> ServeProducts(QProcess& server, const QString& products) {
  server.setProgram(QStringLiteral(GALECREST_PRODUCT_SERVER));
  server.setArguments({QStringLiteral("--products"), products, QStringLiteral("--catalogue"),
                       platform::programPath(QStringLiteral("galecrest.ini")), QStringLiteral("--shift-to-now")});
  server.start();
  // Nullopt when the server does not start or writes nothing on standard output within 30 s.
  if (!server.waitForStarted() || !server.waitForReadyRead(30000)) return std::nullopt;
  // The URL is the fourth space-separated word (index 3) of the first stdout line.
  const QString url = QString::fromLatin1(server.readLine()).trimmed().section(QLatin1Char(' '), 3, 3);
  // Its offices, from the list it writes on standard error.
  QStringList offices;
  const QRegularExpression officeLine(QStringLiteral("^  ([KP][A-Z]{3}): "));
  const QRegularExpression countLine(QStringLiteral("products for (\\d+) offices"));
  server.setReadChannel(QProcess::StandardError);
  int expected = -1;
  // Reads stderr until the count line has been seen and that many offices are gathered; 10 s
  // without a new line ends it early with the offices read so far, possibly none.
  while (expected < 0 || offices.size() < expected) {
    if (!server.canReadLine() && !server.waitForReadyRead(10000)) break;
    while (server.canReadLine()) {
      const QString line = QString::fromLatin1(server.readLine());
      const auto count = countLine.match(line);
      if (count.hasMatch()) expected = count.captured(1).toInt();
      const auto match = officeLine.match(line);
      if (match.hasMatch()) offices << match.captured(1);
    }
  }
  qputenv("GALECREST_PRIMARY_SERVER", url.toUtf8());
  qputenv("GALECREST_BACKUP_SERVER", url.toUtf8());
  return offices;
}

double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // User plus system time, each as seconds plus microseconds.
  return double(usage.ru_utime.tv_sec) + double(usage.ru_utime.tv_usec) / 1e6 + double(usage.ru_stime.tv_sec) +
         double(usage.ru_stime.tv_usec) / 1e6;
}

long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // ru_maxrss is kilobytes on Linux and is the peak over the process's whole life, not the current
  // use.
  return usage.ru_maxrss;
}

void Settle() {
  // Five passes of at most 20 ms each give the event loop up to about 100 ms.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void SilenceServers() {
  QTcpServer probe;
  // Listening on port 0 gets a free port, and closing it leaves that port with no listener.
  probe.listen(QHostAddress::LocalHost);
  const QString nobody = QStringLiteral("http://127.0.0.1:%1/").arg(probe.serverPort());
  probe.close();
  qputenv("GALECREST_PRIMARY_SERVER", nobody.toUtf8());
  qputenv("GALECREST_BACKUP_SERVER", nobody.toUtf8());
}
