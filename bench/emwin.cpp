// Packets per second through the EMWIN packet reader and product store
// over the real capture, each pass with new file dates so that every pass
// stores its files; printed with its multiple of the 9600-baud line rate
// (about 0.86 packets a second).  Each pass is one batch of the reader.
// Goal: at least 10,000 times the line rate.
//
//   bench_emwin [--folder DIR] [passes]
//
// The store is a scratch folder in DIR (default: TMPDIR, else /tmp): give a
// folder on the disk the program's folder would be on.  The last line is the
// figure.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

#include "emwin/packet_reader.h"
#include "shell/program_settings.h"
#include "shell/program_state.h"

namespace {

QList<QByteArray> SerialPackets(const QString& capture) {
  QFile file(capture);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QByteArray raw = file.readAll();
  for (char& c : raw) c = char(~c);
  QList<QByteArray> packets;
  qsizetype at = 0;
  while (at + 86 <= raw.size()) {
    QByteArray header = raw.mid(at + 6, 80);
    int length = 1024;
    const qsizetype dl = header.indexOf("/DL");
    QByteArray block;
    if (dl >= 0) {
      length = header.mid(dl + 3, 4).toInt();
      block = qUncompress(QByteArray("\x00\x00\x04\x00", 4) + raw.mid(at + 86, length));
      header.replace(dl, 7, QByteArray(7, ' '));
    } else {
      block = raw.mid(at + 86, 1024);
    }
    packets << QByteArray(6, '\0') + header + block + QByteArray(6, '\0');
    at += 6 + 80 + length + 6;
  }
  return packets;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QString folder = QDir::tempPath();
  int passes = 20;
  const QStringList args = app.arguments().mid(1);
  for (qsizetype i = 0; i < args.size(); ++i) {
    bool number = false;
    if (args[i] == QLatin1String("--folder") && i + 1 < args.size()) {
      folder = args[++i];
    } else if (const int n = args[i].toInt(&number); number && n > 0) {
      passes = n;
    } else {
      std::fprintf(stderr, "usage: bench_emwin [--folder DIR] [passes]\n");
      return 2;
    }
  }
  QTemporaryDir home(folder + QStringLiteral("/bench_emwin-XXXXXX"));
  if (!home.isValid()) {
    std::fprintf(stderr, "cannot make a folder in %s\n", qPrintable(folder));
    return 1;
  }
  qputenv("GALECREST_HOME", home.path().toUtf8());
  UseEmwinStore(home.path() + "/EMWINIngest/Text/", home.path() + "/EMWINIngest/Graphics/", 1);
  QDir().mkpath(Options().emwinTextDir);
  QDir().mkpath(Options().emwinGraphicsDir);
  const QList<QByteArray> packets = SerialPackets(QStringLiteral(GALECREST_EMWIN_CAPTURE));
  if (packets.isEmpty()) {
    std::fprintf(stderr, "no capture\n");
    return 1;
  }
  // One stream per pass, the dates moved to another day of the month.
  QList<QByteArray> streams;
  for (int pass = 0; pass < passes; ++pass) {
    QByteArray stream;
    const QByteArray day = QByteArray::number(10 + pass % 18);
    for (QByteArray p : packets) {
      p.replace("/FD03/03/", "/FD03/" + day + "/");
      stream += p;
    }
    streams << stream;
  }
  PacketReader reader;
  QElapsedTimer timer;
  timer.start();
  for (const QByteArray& stream : streams) reader.ProcessBatch(stream);
  const double seconds = timer.nsecsElapsed() / 1e9;
  const double rate = reader.TotalBlocks() / seconds;
  const double lineRate = 9600.0 / 10.0 / 1116.0;
  std::printf("store: %s\n", qPrintable(home.path()));
  std::printf("%.0f packets in %.3f s: %.0f packets/s, %.0f times the 9600-baud line rate (goal 10000)\n",
              reader.TotalBlocks(), seconds, rate, rate / lineRate);
  return 0;
}
