// Products per second of the product decoding, in memory and through files.
//   bench_decode [folder] [rounds]
// Every *.txt / *.TXT below the folder (by default the shared product
// collection) is read once; captures of many products are cut into their
// products.  The memory road is what the warning check does with a product:
// normalise, expiry and issue stamp, UGC codes, kind.  The file road is the
// same through the routines that rewrite and read a file, as the program
// once did with each product.  Goal of the memory road: at least 200,000
// products per second on one core.
#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>

#include "library/product_text.h"
#include "platform/clock.h"
#include "warnings/product_decoder.h"
#include "warnings/product_expiry.h"
#include "warnings/warn_type.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Product {
  QByteArray raw;
  QByteArray id;
};

// The identifier: the line after the WMO heading (its first six characters).
QByteArray IdOf(const QByteArray& raw) {
  const QByteArray normal = decoder::NormaliseText(std::string_view(raw.constData(), size_t(raw.size())));
  const QList<QByteArray> lines = normal.split('\n');
  for (qsizetype i = 0; i + 1 < lines.size(); ++i)
    if (lines[i].trimmed().size() >= 11) return lines[i + 1].trimmed().left(6);
  return "XXXXXX";
}

void Report(const char* road, long products, Clock::duration spent, long codes) {
  const double seconds = std::chrono::duration<double>(spent).count();
  std::printf("%-12s %9.0f products per second (%6.2f us each, %ld codes)\n", road, products / seconds,
              1e6 * seconds / products, codes);
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(GALECREST_DEFAULT_PRODUCTS);
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 200;

  std::vector<Product> products;
  int files = 0;
  QDirIterator it(folder, {QStringLiteral("*.txt"), QStringLiteral("*.TXT")}, QDir::Files,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile f(it.next());
    if (!f.open(QIODevice::ReadOnly)) continue;
    const QByteArray bytes = f.readAll();
    ++files;
    for (QByteArray& raw : decoder::SplitCapture(std::string_view(bytes.constData(), size_t(bytes.size()))))
      products.push_back({raw, IdOf(raw)});
  }
  if (products.empty()) {
    std::fprintf(stderr, "no products in %s\n", qPrintable(folder));
    return 1;
  }
  std::printf("%d files, %d products, %d rounds\n", files, int(products.size()), rounds);
  const platform::Clock& clock = platform::clock();

  // The memory road.  The machine may be shared: each round is timed and
  // the fastest round is reported beside the mean.
  long decoded = 0, codes = 0;
  Clock::duration total{}, fastest = Clock::duration::max();
  for (int r = 0; r < rounds; ++r) {
    const auto start = Clock::now();
    for (const Product& p : products) {
      const decoder::DecodedProduct d =
          decoder::DecodeProduct(std::string_view(p.raw.constData(), size_t(p.raw.size())),
                                 std::string_view(p.id.constData(), size_t(p.id.size())), clock);
      codes += d.ugc.codes.size();
      ++decoded;
    }
    const auto spent = Clock::now() - start;
    total += spent;
    fastest = std::min(fastest, spent);
  }
  Report("memory road", decoded, total, codes);
  Report("  fastest", long(products.size()), fastest, codes / rounds);

  // The file road, fewer rounds: it writes and reads files.
  QTemporaryDir work;
  const QString path = work.path() + QStringLiteral("/product.txt");
  const int fileRounds = std::max(1, rounds / 20);
  Clock::duration spent{};
  decoded = codes = 0;
  for (int r = 0; r < fileRounds; ++r) {
    for (const Product& p : products) {
      QFile out(path);
      if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 1;
      out.write(p.raw);
      out.close();
      const auto t = Clock::now();
      const QString text = NormaliseProductFile(path);
      const ProductExpiry read = ReadProductExpiry(path);
      QString name;
      NewWarnType(text, QString::fromLatin1(p.id), name);
      spent += Clock::now() - t;
      codes += read.ugc.codes.size();
      ++decoded;
    }
  }
  Report("file road", decoded, spent, codes);
  return 0;
}
