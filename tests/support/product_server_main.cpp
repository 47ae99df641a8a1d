// gc_product_server: the tests' product server as a program of its own, to
// run Galecrest against (GALECREST_PRIMARY_SERVER / GALECREST_BACKUP_SERVER /
// GALECREST_WEB_SITE).  Prints "Product server at http://127.0.0.1:<port>"
// on stdout, the offices it has products for, its national, tropical and
// roundup products and the states of its map data on stderr, and serves
// until SIGTERM or SIGINT.

#include <sys/socket.h>
#include <unistd.h>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QMap>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>

#include "support/product_server.h"

namespace {

// The two ends of the socket pair made in main: OnSignal writes to [1] and a QSocketNotifier
// watches [0]. They stay -1 until socketpair succeeds, and the handlers are only installed after
// that, so OnSignal never writes to -1.
int signalPipe[2] = {-1, -1};

// Runs inside the signal handler, where Qt may not be called, but write() may; the one byte it
// sends makes the notifier on the other end fire in the event loop, which then quits. The result
// is ignored because a handler has nowhere to report a failure.
void OnSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

// Writes one line to stderr and flushes at once, so a process reading the pipe sees each line as
// it is written; main also hands it to the server as its log at the end of startup.
void Err(const QString& line) {
  std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
  std::fflush(stderr);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("gc_product_server"));

  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Serves the clock file, office bundles, national and tropical bundles, single products,\n"
                     "roundups, the map data, the status message and the version file on 127.0.0.1."));
  parser.addHelpOption();
  // The default folder comes from the source data directory,
  // GALECREST_SOURCE_DATA_DIR/../public-data/products, with the ".." removed by cleanPath.
  const QCommandLineOption products(
      QStringLiteral("products"), QStringLiteral("Folder of product files."), QStringLiteral("DIR"),
      QDir::cleanPath(QStringLiteral(GALECREST_SOURCE_DATA_DIR "/../public-data/products")));
  const QCommandLineOption catalogue(QStringLiteral("catalogue"),
                                     QStringLiteral("The product catalogue (galecrest.ini)."), QStringLiteral("FILE"),
                                     QStringLiteral(GALECREST_SOURCE_DATA_DIR "/galecrest.ini"));
  const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port to listen on (0: any free port)."),
                                QStringLiteral("N"), QStringLiteral("0"));
  const QCommandLineOption clockOffset(QStringLiteral("clock-offset"),
                                       QStringLiteral("Minutes added to the time in the clock file."),
                                       QStringLiteral("MINUTES"), QStringLiteral("0"));
  const QCommandLineOption shift(QStringLiteral("shift-to-now"),
                                 QStringLiteral("Rewrite the products' times to the current time."));
  const QCommandLineOption noLastModified(
      QStringLiteral("no-last-modified"),
      QStringLiteral("Answer without Last-Modified headers, as a forwarding server that drops them."));
  // No default value: when the option is absent, main uses the folder geo beside the products
  // folder.
  const QCommandLineOption geo(QStringLiteral("geo"),
                               QStringLiteral("Folder of counties.csv and zones.csv for the map data (default: the "
                                              "folder geo beside the products folder)."),
                               QStringLiteral("DIR"));
  parser.addOptions({products, catalogue, port, clockOffset, shift, noLastModified, geo});
  parser.process(app);

  // toUInt gives false for text such as "-1" or "abc", and 70000 parses but fails the range check.
  // Bad options end with code 2, and failures to start end with code 1.
  bool portOk = false, offsetOk = false;
  const uint portNumber = parser.value(port).toUInt(&portOk);
  const int offset = parser.value(clockOffset).toInt(&offsetOk);
  if (!portOk || portNumber > 65535 || !offsetOk) {
    Err(QStringLiteral("gc_product_server: --port needs a number up to 65535, --clock-offset a number of minutes"));
    return 2;
  }

  // A port of 0 lets the system choose a free port, and Url() shows the port actually taken.
  testing_support::ProductServer server{quint16(portNumber)};
  if (!server.IsListening()) {
    Err(QStringLiteral("gc_product_server: cannot listen on 127.0.0.1:%1: %2")
            .arg(portNumber)
            .arg(server.ErrorString()));
    return 1;
  }
  // The number of products taken from the folder. It is below zero when the folder or the
  // catalogue cannot be read, which ends the program.
  const int taken = server.LoadProducts(parser.value(products), parser.value(catalogue));
  if (taken < 0) {
    Err(QStringLiteral("gc_product_server: cannot read the products folder %1 or the catalogue %2")
            .arg(parser.value(products), parser.value(catalogue)));
    return 1;
  }
  // With --products /x/products and no --geo, the map data is looked for in /x/products/../geo.
  const QString geoFolder =
      parser.isSet(geo) ? parser.value(geo) : QDir(parser.value(products)).absoluteFilePath(QStringLiteral("../geo"));
  // A negative result does not stop the server: map data is still served, and the startup report
  // says it has polygons only.
  const int centres = server.LoadCentres(geoFolder);
  server.SetClockOffsetMinutes(offset);
  server.SetShiftToNow(parser.isSet(shift));
  server.SetOmitLastModified(parser.isSet(noLastModified));

  // The URL is the only text on stdout and is flushed at once, so a script can read the first line
  // and learn the port; everything else goes to stderr.
  std::printf("Product server at %s\n", server.Url().toLatin1().constData());
  std::fflush(stdout);
  Err(QStringLiteral("%1 products for %2 offices from %3")
          .arg(taken)
          .arg(server.Offices().size())
          .arg(parser.value(products)));
  for (const QString& office : server.Offices())
    Err(QStringLiteral("  %1: %2").arg(office, server.Identifiers(office).join(u' ')));
  using testing_support::ProductServer;
  // The group names the server files national, outlook, tropical and roundup products under, each
  // with the caption printed before its identifiers.
  const struct {
    const char* group;
    const char* caption;
  } groups[] = {{ProductServer::kNationalGroup, "National products (KSPC.zip)"},
                {ProductServer::kOutlookGroup, "Day 1 to 3 outlooks (SPCNHC.zip)"},
                {ProductServer::kTropicalGroup, "Tropical products (KTPC.zip)"},
                {ProductServer::kRoundupGroup, "Roundups"}};
  for (const auto& g : groups)
    Err(QStringLiteral("%1: %2").arg(QLatin1String(g.caption), server.Identifiers(QLatin1String(g.group)).join(u' ')));
  if (centres < 0)
    Err(QStringLiteral("No counties.csv or zones.csv in %1: the map data has polygons only").arg(geoFolder));
  // The states of the map data, with their number of lines.
  QMap<QString, int> states;
  // A data line has at least five comma-separated fields, and the third is a UGC code whose first
  // two letters are the state, so "TOR,C,OKC027,..." counts for OK. The empty piece after the last
  // line ending has no comma and is skipped. QMap keeps the states in alphabetical order.
  const QList<QByteArray> lines = server.MapDataBytes().split('\n');
  for (const QByteArray& line : lines)
    if (line.count(',') >= 4) ++states[QString::fromLatin1(line.split(',').value(2).left(2))];
  QStringList perState;
  for (auto it = states.cbegin(); it != states.cend(); ++it)
    perState << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
  Err(QStringLiteral("Map data (ActiveWWA.txt): %1").arg(perState.join(QStringLiteral(", "))));
  // The server only logs its requests from here on, so they do not interleave with the startup
  // report above.
  server.SetLog(Err);

  // SIGTERM and SIGINT end the event loop through a socket pair.
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) {
    Err(QStringLiteral("gc_product_server: no socket pair for signals"));
    return 1;
  }
  // The byte from OnSignal makes the read end readable, and activated then quits the application
  // from inside the event loop.
  QSocketNotifier notifier(signalPipe[0], QSocketNotifier::Read);
  QObject::connect(&notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
  // SA_RESTART makes system calls interrupted by the signal resume instead of failing with EINTR,
  // and the empty mask blocks no other signal while the handler runs.
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);

  // exec returns 0 once quit has run after SIGTERM or SIGINT.
  const int code = app.exec();
  Err(QStringLiteral("Product server stopped"));
  return code;
}
