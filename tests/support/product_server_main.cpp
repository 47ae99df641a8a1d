// gc_product_server: the tests' product server as a program of its own, to
// run Galecrest against (GALECREST_PRIMARY_SERVER / GALECREST_BACKUP_SERVER).
// Prints "Product server at http://127.0.0.1:<port>" on stdout, the offices
// it has products for on stderr, and serves until SIGTERM or SIGINT.

#include <sys/socket.h>
#include <unistd.h>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>

#include "support/product_server.h"

namespace {

int signalPipe[2] = {-1, -1};

void OnSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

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
      QStringLiteral("Serves office bundles, single products and the clock file on 127.0.0.1."));
  parser.addHelpOption();
  const QCommandLineOption products(QStringLiteral("products"), QStringLiteral("Folder of product files."),
                                    QStringLiteral("DIR"),
                                    QStringLiteral(GALECREST_SOURCE_DATA_DIR "/../../shared/data/products"));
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
  parser.addOptions({products, catalogue, port, clockOffset, shift});
  parser.process(app);

  bool portOk = false, offsetOk = false;
  const uint portNumber = parser.value(port).toUInt(&portOk);
  const int offset = parser.value(clockOffset).toInt(&offsetOk);
  if (!portOk || portNumber > 65535 || !offsetOk) {
    Err(QStringLiteral("gc_product_server: --port needs a number up to 65535, --clock-offset a number of minutes"));
    return 2;
  }

  testing_support::ProductServer server{quint16(portNumber)};
  if (!server.IsListening()) {
    Err(QStringLiteral("gc_product_server: cannot listen on 127.0.0.1:%1: %2")
            .arg(portNumber)
            .arg(server.ErrorString()));
    return 1;
  }
  const int taken = server.LoadProducts(parser.value(products), parser.value(catalogue));
  if (taken < 0) {
    Err(QStringLiteral("gc_product_server: cannot read the products folder %1 or the catalogue %2")
            .arg(parser.value(products), parser.value(catalogue)));
    return 1;
  }
  server.SetClockOffsetMinutes(offset);
  server.SetShiftToNow(parser.isSet(shift));
  server.SetLog(Err);

  std::printf("Product server at %s\n", server.Url().toLatin1().constData());
  std::fflush(stdout);
  Err(QStringLiteral("%1 products for %2 offices from %3")
          .arg(taken)
          .arg(server.Offices().size())
          .arg(parser.value(products)));
  for (const QString& office : server.Offices())
    Err(QStringLiteral("  %1: %2").arg(office, server.Identifiers(office).join(u' ')));

  // SIGTERM and SIGINT end the event loop through a socket pair.
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) {
    Err(QStringLiteral("gc_product_server: no socket pair for signals"));
    return 1;
  }
  QSocketNotifier notifier(signalPipe[0], QSocketNotifier::Read);
  QObject::connect(&notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);

  const int code = app.exec();
  Err(QStringLiteral("Product server stopped"));
  return code;
}
