// Products per second of normalise + expiry + UGC decoding over a folder of
// real products (by default the shared product collection).
//   bench_decode [folder] [rounds]
#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>

#include "library/product_text.h"
#include "warnings/product_expiry.h"
#include "warnings/ugc_codes.h"

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(GALECREST_DEFAULT_PRODUCTS);
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 20;

  QList<QByteArray> products;
  QDirIterator it(folder, {QStringLiteral("*.txt"), QStringLiteral("*.TXT")}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile f(it.next());
    if (f.open(QIODevice::ReadOnly)) products << f.readAll();
  }
  if (products.isEmpty()) {
    std::fprintf(stderr, "no products in %s\n", qPrintable(folder));
    return 1;
  }
  QTemporaryDir work;
  const QString path = work.path() + QStringLiteral("/product.txt");

  using Clock = std::chrono::steady_clock;
  Clock::duration spent{};
  long decoded = 0, codes = 0;
  for (int r = 0; r < rounds; ++r) {
    for (const QByteArray& bytes : products) {
      QFile out(path);
      if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 1;
      out.write(bytes);
      out.close();
      const auto start = Clock::now();
      NormaliseProductFile(path);
      GetProductExpiry(path);
      spent += Clock::now() - start;
      codes += ProductUgcCodes.size();
      ++decoded;
    }
  }
  const double seconds = std::chrono::duration<double>(spent).count();
  std::printf("%d products x %d rounds: %.0f products per second (%.1f us each, %ld codes)\n",
              int(products.size()), rounds, decoded / seconds, 1e6 * seconds / decoded, codes);
  return 0;
}
