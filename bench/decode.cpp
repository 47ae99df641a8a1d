// Products per second of the product decoding, in memory and through files.
//   bench_decode [--scratch DIR] [folder] [rounds]
// Every *.txt / *.TXT below the folder (by default the shared product
// collection) is read once; captures of many products are cut into their
// products.  The memory road is what the warning check does with a product:
// normalise, expiry and issue stamp, UGC codes, kind.  The file road is the
// same through the routines that rewrite and read a file, as the program
// once did with each product; its file is in a scratch folder in DIR
// (default: TMPDIR, else /tmp).  Goal of the memory road: at least 200,000
// products per second on one core.
//
// The decoding with segments is the memory road as the intake calls it:
// the segments too, each with its expiry, codes and kind.  Its yardstick is
// a pass with regular expressions over the same products that finds what
// the decoder finds (tools/regex_pass.py, run here with the system's python3).  The last
// line is the figure: the decoding with segments as a multiple of the regex
// pass, both in their median rounds.  Goal: at least 3 times.
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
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

// Products per second in the median of the rounds' times.
double Median(std::vector<Clock::duration> rounds, size_t products) {
  std::sort(rounds.begin(), rounds.end());
  return double(products) / std::chrono::duration<double>(rounds[rounds.size() / 2]).count();
}

// Products per second.
double Report(const char* road, long products, Clock::duration spent, long codes) {
  const double seconds = std::chrono::duration<double>(spent).count();
  std::printf("%-12s %9.0f products per second (%6.2f us each, %ld codes)\n", road, products / seconds,
              1e6 * seconds / products, codes);
  return products / seconds;
}

// The regex pass over the same products: its products per second, 0 when it
// did not run or found other products.
double RegexPass(const QString& folder, int rounds, size_t products) {
  QProcess python;
  python.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  // The system's Python where there is one, else the first on the PATH.
  const QString program = QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                                : QStringLiteral("python3");
  python.start(program, {QStringLiteral(GALECREST_REGEX_PASS), folder, QString::number(rounds)});
  if (!python.waitForFinished(-1) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0) return 0;
  const QList<QByteArray> lines = python.readAllStandardOutput().trimmed().split('\n');
  if (!lines.first().startsWith(QByteArray::number(qulonglong(products)) + " products,")) {
    std::fprintf(stderr, "the regex pass read other products: %s\n", lines.first().constData());
    return 0;
  }
  const QRegularExpression figure(QStringLiteral("^(\\d+) products per second$"));
  const QRegularExpressionMatch m = figure.match(QString::fromLatin1(lines.last().trimmed()));
  return m.hasMatch() ? m.captured(1).toDouble() : 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  QString folder = QStringLiteral(GALECREST_DEFAULT_PRODUCTS);
  QString scratch = QDir::tempPath();
  int rounds = 200;
  const QStringList args = app.arguments().mid(1);
  for (qsizetype i = 0, positional = 0; i < args.size(); ++i) {
    bool number = false;
    if (args[i] == QLatin1String("--scratch") && i + 1 < args.size()) {
      scratch = args[++i];
    } else if (args[i].startsWith(QLatin1String("--"))) {
      std::fprintf(stderr, "usage: bench_decode [--scratch DIR] [folder] [rounds]\n");
      return 2;
    } else if (positional++ == 0) {
      folder = args[i];
    } else if (const int n = args[i].toInt(&number); number && n > 0) {
      rounds = n;
    } else {
      std::fprintf(stderr, "usage: bench_decode [--scratch DIR] [folder] [rounds]\n");
      return 2;
    }
  }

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
  std::vector<Clock::duration> aloneRounds;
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
    aloneRounds.push_back(spent);
  }
  Report("memory road", decoded, total, codes);
  Report("  fastest", long(products.size()), fastest, codes / rounds);

  // The file road, fewer rounds: it writes and reads files.
  QTemporaryDir work(scratch + QStringLiteral("/bench_decode-XXXXXX"));
  if (!work.isValid()) {
    std::fprintf(stderr, "cannot make a folder in %s\n", qPrintable(scratch));
    return 1;
  }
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

  // The memory road with segments, as the intake decodes.
  long parts = 0;
  decoded = codes = 0;
  total = {};
  fastest = Clock::duration::max();
  std::vector<Clock::duration> segmentRounds;
  for (int r = 0; r < rounds; ++r) {
    const auto start = Clock::now();
    for (const Product& p : products) {
      const decoder::DecodedProduct d =
          decoder::DecodeProduct(std::string_view(p.raw.constData(), size_t(p.raw.size())),
                                 std::string_view(p.id.constData(), size_t(p.id.size())), clock, true);
      codes += d.ugc.codes.size();
      for (const decoder::Segment& s : d.segments.parts) codes += s.ugc.codes.size();
      parts += long(d.segments.parts.size());
      ++decoded;
    }
    const auto t = Clock::now() - start;
    total += t;
    fastest = std::min(fastest, t);
    segmentRounds.push_back(t);
  }
  Report("segments", decoded, total, codes);
  Report("  fastest", long(products.size()), fastest, codes / rounds);
  std::printf("%ld segments a round\n", parts / rounds);

  const double regex = RegexPass(folder, rounds, products.size());
  if (regex <= 0) {
    std::fprintf(stderr, "the regex pass (python3 %s) did not run\n", GALECREST_REGEX_PASS);
    return 1;
  }
  // The ratios of the median rounds: a round that the machine's other work
  // slowed counts no more than one, on either side.
  const double alone = Median(aloneRounds, products.size());
  const double withSegments = Median(segmentRounds, products.size());
  std::printf("median rounds: memory road %.0f, segments %.0f, regex pass %.0f products per second\n", alone,
              withSegments, regex);
  std::printf("decode alone %.1fx the regex pass\n", alone / regex);
  std::printf("decode with segments %.1fx the regex pass (goal 3x)\n", withSegments / regex);
  return 0;
}
