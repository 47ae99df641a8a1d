// Stores the crash test's stream of products as the ingest does, in batches
// of the sizes a receiver's port delivers, and prints every product the
// store reports stored, as "NAME RUN ROUND", until it is killed.
//   emwin_store_probe <run>
#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QRandomGenerator>
#include <cstdio>
#include <deque>

#include "emwin/packet_reader.h"
#include "platform/program_folder.h"
#include "shell/program_settings.h"
#include "shell/program_state.h"
#include "store_stream.h"

namespace {

// A sending's last part: where its packet ends in the stream.
struct LastPart {
  qint64 end;
  QString name;
  int round;
};

class PrintingView : public ReaderView {
 public:
  void ProductStored(const QString& name) override {
    std::printf("%s %d %d\n", qPrintable(name), run, taken.value(name));
    std::fflush(stdout);
  }
  int run = 0;
  QHash<QString, int> taken;  // the round of each product's last sending the reader has had whole
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 2) return 2;
  const int run = std::atoi(argv[1]);
  ProgramOptions& options = OptionsForTests();
  options.emwinTextDir = platform::programPath(QStringLiteral("EMWINIngest/Text/"));
  options.emwinGraphicsDir = platform::programPath(QStringLiteral("EMWINIngest/Graphics/"));
  QDir().mkpath(options.emwinTextDir);
  QDir().mkpath(options.emwinGraphicsDir);
  options.emwinVersions = 2;  // the older version is moved up too

  PrintingView view;
  view.run = run;
  PacketReader reader(&view);
  QRandomGenerator random{quint32(run)};
  QByteArray stream;  // not yet handed to the reader
  qint64 handed = 0;  // bytes handed to the reader
  std::deque<LastPart> lastParts;
  for (int round = 1; round <= 100000; ++round) {
    const QList<QByteArray> packets = StreamRound(run, round);
    for (int product = 1, at = 0; product <= kStreamProducts; ++product) {
      for (int part = 1; part <= StreamParts(product); ++part) stream += packets[at++];
      lastParts.push_back({handed + stream.size(), QString::fromLatin1(StreamName(product)), round});
    }
    // Batches of 1130 to 10000 bytes, as the port delivers them.
    while (stream.size() >= 10000) {
      const int size = int(random.bounded(1130, 10001));
      handed += size;
      while (!lastParts.empty() && lastParts.front().end <= handed) {
        view.taken.insert(lastParts.front().name, lastParts.front().round);
        lastParts.pop_front();
      }
      reader.ProcessBatch(stream.left(size));
      stream.remove(0, size);
    }
  }
  return 0;
}
