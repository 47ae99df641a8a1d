// Starts the EMWIN ingest on the port named by its argument and prints the
// message the ingest gives, if any; the tests run it as another user.
#include <QCoreApplication>
#include <cstdio>

#include "emwin/ingest.h"

namespace {
class PrintingView : public IngestView {
 public:
  void PortFailed(const QString& message) override { std::printf("%s\n", qPrintable(message)); }
};
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 2) return 2;
  PrintingView view;
  EmwinIngest ingest(&view);
  ingest.Settings().primaryPort = QString::fromLocal8Bit(argv[1]);
  ingest.Start();
  ingest.Close();
  return 0;
}
