// The product server as a client sees it: clock file, bundles built from a
// products folder, single products, Last-Modified, faults, times moved to now.
#include <gtest/gtest.h>
#include <zip.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <optional>

#include "support/product_server.h"
#include "support/test_env.h"
#include "support/wait.h"

using testing_support::ProductServer;
using testing_support::WaitUntil;

namespace {

// --- fixtures ---------------------------------------------------------------

// Two products in one capture file (CR CR LF), framing bytes left out.
const QByteArray kTor1 =
    "\r\r\n101 \r\r\nWFUS54 KOUN 121445\r\r\nTOROUN\r\r\n\r\r\nOKC027-087-121530-\r\r\n"
    "/O.NEW.KOUN.TO.W.0017.150412T1445Z-150412T1530Z/\r\r\n\r\r\nBULLETIN - EAS ACTIVATION REQUESTED\r\r\n"
    "TORNADO WARNING\r\r\nNATIONAL WEATHER SERVICE NORMAN OK\r\r\n945 AM CDT SUN APR 12 2015\r\r\n\r\r\n"
    "THE NATIONAL WEATHER SERVICE IN NORMAN HAS WARNED FOR\r\r\n\r\r\n$$\r\r\n";
const QByteArray kSvs =
    "\r\r\n102 \r\r\nWWUS54 KOUN 121455\r\r\nSVSOUN\r\r\n\r\r\nSEVERE WEATHER STATEMENT\r\r\n"
    "NATIONAL WEATHER SERVICE NORMAN OK\r\r\n955 AM CDT SUN APR 12 2015\r\r\n\r\r\nOKC027-121530-\r\r\n"
    "THE TORNADO WARNING REMAINS IN EFFECT\r\r\n\r\r\n$$\r\r\n";
// A second tornado warning of the office, in a file of its own (LF).
const QByteArray kTor2 =
    "WFUS54 KOUN 121510\nTOROUN\n\nOKC109-121600-\n\nBULLETIN - EAS ACTIVATION REQUESTED\nTORNADO WARNING\n"
    "1010 AM CDT SUN APR 12 2015\n\n$$\n";
// Another office (CR LF), with a UGC block over two lines.
const QByteArray kSvr =
    "WUUS54 KTSA 121450\r\nSVRTSA\r\n\r\nOKC001-003-005-\r\n007-121545-\r\n"
    "/O.NEW.KTSA.SV.W.0042.150412T1450Z-150412T1545Z/\r\n\r\nBULLETIN - IMMEDIATE BROADCAST REQUESTED\r\n"
    "Severe Thunderstorm Warning\r\nNational Weather Service Tulsa OK\r\n950 AM CDT Sun Apr 12 2015\r\n\r\n"
    "The National Weather Service in Tulsa has warned for\r\n\r\n$$\r\n";
// A national product: in no office's list.
const QByteArray kNational = "NOUS41 KWBC 121200\nPNSWSH\n\nPUBLIC INFORMATION STATEMENT\n";

QByteArray CatalogueSection(const QByteArray& office, const QByteArray& state) {
  static const char* const kTypes[] = {"TOR", "SVR", "SVS", "WCN", "FFW", "FFS", "FFA", "FLW", "FLS", "NPW",
                                       "SPS", "HWO", "CEM", "SMW", "MWS", "CFW", "WSW", "HLS", "LSR", "NOW"};
  QByteArray out = "[" + office + "]\r\n";
  for (const char* type : kTypes)
    out += type + office.mid(1) + "," + office + "," + type + office.mid(1) + state + "\r\n";
  return out;
}

// A products folder and a catalogue with the offices KOUN and KTSA.
struct ProductsFolder {
  ProductsFolder() {
    const QString root = dir.path();
    EXPECT_TRUE(QDir(root).mkpath(QStringLiteral("products/a")));
    EXPECT_TRUE(QDir(root).mkpath(QStringLiteral("products/b")));
    EXPECT_TRUE(testing_support::writeFile(root + "/products/a/capture.txt",
                                           "\x01" + kTor1 + "\x03\r\n\x01" + kSvs + "\x03\r\n"));
    EXPECT_TRUE(testing_support::writeFile(root + "/products/b/TOROUN.txt", kTor2));
    EXPECT_TRUE(testing_support::writeFile(root + "/products/b/SVRTSA.TXT", kSvr));
    EXPECT_TRUE(testing_support::writeFile(root + "/products/b/national.txt", kNational));
    EXPECT_TRUE(testing_support::writeFile(root + "/products/b/notes.md", kSvr));
    EXPECT_TRUE(testing_support::writeFile(root + "/catalogue.ini",
                                           CatalogueSection("KOUN", "OK") + CatalogueSection("KTSA", "OK") +
                                               "[EMWIN National Text]\r\nSELWNSUS\r\nPNSWSHUS\r\n"));
  }
  QString products() const { return dir.path() + "/products"; }
  QString catalogue() const { return dir.path() + "/catalogue.ini"; }
  QTemporaryDir dir;
};

// The members of a zip archive held in memory; nothing when it is no zip.
std::optional<QMap<QString, QByteArray>> Unzip(const QByteArray& bytes) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
  zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr;
  zip_error_fini(&error);
  if (!archive) {
    if (source) zip_source_free(source);
    return std::nullopt;
  }
  QMap<QString, QByteArray> members;
  bool ok = true;
  for (zip_int64_t i = 0; ok && i < zip_get_num_entries(archive, 0); ++i) {
    zip_stat_t stat;
    zip_file_t* file = nullptr;
    ok = zip_stat_index(archive, zip_uint64_t(i), 0, &stat) == 0 &&
         (file = zip_fopen_index(archive, zip_uint64_t(i), 0)) != nullptr;
    if (!ok) break;
    QByteArray data(qsizetype(stat.size), '\0');
    ok = zip_fread(file, data.data(), stat.size) == zip_int64_t(stat.size);
    zip_fclose(file);
    members.insert(QString::fromUtf8(stat.name), data);
  }
  zip_discard(archive);
  if (!ok) return std::nullopt;
  return members;
}

// --- a client ---------------------------------------------------------------

struct Fetched {
  QNetworkReply::NetworkError error = QNetworkReply::NoError;
  int status = 0;
  QByteArray body;
  QByteArray contentType, contentLength, lastModified;
};

class Client {
 public:
  QNetworkReply* Start(const QString& url, bool head = false) {
    QNetworkRequest request{QUrl(url)};
    QNetworkReply* reply = head ? manager_.head(request) : manager_.get(request);
    QObject::connect(reply, &QNetworkReply::readyRead, reply,
                     [reply] { reply->setProperty("body", reply->property("body").toByteArray() + reply->readAll()); });
    return reply;
  }
  static Fetched Finish(QNetworkReply* reply) {
    Fetched fetched;
    EXPECT_TRUE(WaitUntil([reply] { return reply->isFinished(); })) << "no reply";
    fetched.error = reply->error();
    fetched.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    fetched.body = reply->property("body").toByteArray() + reply->readAll();
    fetched.contentType = reply->rawHeader("Content-Type");
    fetched.contentLength = reply->rawHeader("Content-Length");
    fetched.lastModified = reply->rawHeader("Last-Modified");
    reply->deleteLater();
    return fetched;
  }
  Fetched Get(const QString& url) { return Finish(Start(url)); }
  Fetched Head(const QString& url) { return Finish(Start(url, true)); }

 private:
  QNetworkAccessManager manager_;
};

// "Mon, 14 Dec 2026 12:00:00 GMT"
QDateTime HttpDate(const QByteArray& text) {
  QDateTime time =
      QLocale::c().toDateTime(QString::fromLatin1(text), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
  time.setTimeSpec(Qt::UTC);
  return time;
}

QDateTime ClockTime(const QByteArray& body) {
  const QList<QByteArray> lines = body.split('\n');
  if (lines.size() < 2 || lines[0] != "DATETIME\r") return QDateTime();
  QDateTime time =
      QDateTime::fromString(QString::fromLatin1(lines[1].trimmed()), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  time.setTimeSpec(Qt::UTC);
  return time;
}

// --- tests ------------------------------------------------------------------

TEST(ProductServer, ClockFile) {
  ProductServer server;
  ASSERT_TRUE(server.IsListening());
  Client client;
  const QString url = server.PrimaryUrl() + "DATETIME.TXT";

  Fetched clock = client.Get(url);
  EXPECT_EQ(clock.status, 200);
  QDateTime shown = ClockTime(clock.body);
  ASSERT_TRUE(shown.isValid()) << clock.body.toStdString();
  EXPECT_LE(std::abs(shown.secsTo(QDateTime::currentDateTimeUtc())), 5);

  server.SetClockOffsetMinutes(-90);
  clock = client.Get(url);
  shown = ClockTime(clock.body);
  ASSERT_TRUE(shown.isValid());
  EXPECT_LE(std::abs(shown.secsTo(QDateTime::currentDateTimeUtc().addSecs(-90 * 60))), 5);

  server.SetFault(ProductServer::kClockPath, ProductServer::NotFound{});
  EXPECT_EQ(client.Get(url).status, 404);
  server.SetFault(ProductServer::kClockPath, ProductServer::ErrorPage{});
  clock = client.Get(url);
  EXPECT_EQ(clock.status, 200);
  EXPECT_EQ(clock.contentType, "text/html");
  EXPECT_FALSE(ClockTime(clock.body).isValid());
}

TEST(ProductServer, BundlesAndSingleProductsFromAFolder) {
  ProductsFolder folder;
  ProductServer server;
  ASSERT_EQ(server.LoadProducts(folder.products(), folder.catalogue()), 4);
  EXPECT_EQ(server.Offices(), QStringList({"KOUN", "KTSA"}));
  Client client;

  const Fetched koun = client.Get(server.PrimaryUrl() + "KOUN.zip");
  EXPECT_EQ(koun.status, 200);
  EXPECT_EQ(koun.contentType, "application/zip");
  EXPECT_EQ(koun.contentLength, QByteArray::number(koun.body.size()));
  EXPECT_TRUE(HttpDate(koun.lastModified).isValid()) << koun.lastModified.toStdString();
  const auto members = Unzip(koun.body);
  ASSERT_TRUE(members.has_value());
  EXPECT_EQ(members->keys(), QStringList({"SVSOUNOK.txt", "TOROUNOK.txt"}));
  EXPECT_EQ(members->value("SVSOUNOK.txt"), kSvs);
  // Two products of one identifier: the member holds the later one.
  EXPECT_EQ(members->value("TOROUNOK.txt"), kTor2);

  const auto tsa = Unzip(client.Get(server.PrimaryUrl() + "KTSA.zip").body);
  ASSERT_TRUE(tsa.has_value());
  EXPECT_EQ(tsa->keys(), QStringList({"SVRTSAOK.txt"}));
  EXPECT_EQ(tsa->value("SVRTSAOK.txt"), kSvr);

  // HEAD: the same headers, no body.
  const Fetched head = client.Head(server.PrimaryUrl() + "KOUN.zip");
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.contentLength, koun.contentLength);
  EXPECT_TRUE(head.body.isEmpty());

  // The backup folder: one product by its identifier.
  const Fetched single = client.Get(server.BackupUrl() + "SVRTSAOK.TXT");
  EXPECT_EQ(single.status, 200);
  EXPECT_EQ(single.contentType, "text/plain");
  EXPECT_EQ(single.body, kSvr);
  EXPECT_EQ(client.Get(server.BackupUrl() + "TOROUNOK.TXT").body, kTor2);

  EXPECT_EQ(client.Get(server.PrimaryUrl() + "KXYZ.zip").status, 404);
  EXPECT_EQ(client.Get(server.PrimaryUrl() + "koun.zip").status, 404);
  EXPECT_EQ(client.Get(server.BackupUrl() + "PNSWSHUS.TXT").status, 404);

  // An office of the catalogue without products: an empty bundle.
  server.RemoveProduct("SVRTSAOK");
  const auto empty = Unzip(client.Get(server.PrimaryUrl() + "KTSA.zip").body);
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->isEmpty());

  EXPECT_EQ(server.Requests().first(), "/weather/KOUN.zip");
  EXPECT_EQ(server.RequestCount("/weather/KOUN.zip"), 2);
  EXPECT_EQ(server.RequestCount("/weather/KTSA.zip"), 2);
}

TEST(ProductServer, LastModifiedChangesOnlyWithTheContent) {
  ProductServer server;
  EXPECT_EQ(server.AddProduct("SVRTSAOK", kSvr), "KTSA");
  Client client;
  const QString url = server.PrimaryUrl() + "KTSA.zip";

  const Fetched first = client.Get(url);
  const Fetched second = client.Get(url);
  ASSERT_FALSE(first.lastModified.isEmpty());
  EXPECT_EQ(first.lastModified, second.lastModified);
  EXPECT_EQ(first.body, second.body);

  server.SetLastModified("KTSA", QDateTime(QDate(2026, 12, 14), QTime(12, 0), Qt::UTC));
  EXPECT_EQ(client.Get(url).lastModified, "Mon, 14 Dec 2026 12:00:00 GMT");

  // New content: a new, later stamp.
  server.AddProduct("SVSTSAOK", kSvs);
  const Fetched changed = client.Get(url);
  EXPECT_GT(HttpDate(changed.lastModified), QDateTime(QDate(2026, 12, 14), QTime(12, 0), Qt::UTC));
  EXPECT_EQ(Unzip(changed.body)->keys(), QStringList({"SVRTSAOK.txt", "SVSTSAOK.txt"}));
}

TEST(ProductServer, Faults) {
  ProductServer server;
  server.AddProduct("KOUN", "TOROUNOK", kTor2);
  const QString path = "/weather/KOUN.zip";
  const QString url = server.Url() + path;
  const QByteArray zip = server.BundleBytes("KOUN");
  ASSERT_TRUE(Unzip(zip).has_value());
  Client client;

  server.SetFault(path, ProductServer::Drop{});
  Fetched dropped = client.Get(url);
  EXPECT_NE(dropped.error, QNetworkReply::NoError);
  EXPECT_EQ(dropped.status, 0);
  EXPECT_TRUE(dropped.body.isEmpty());

  server.SetFault(path, ProductServer::NotFound{});
  Fetched notFound = client.Get(url);
  EXPECT_EQ(notFound.status, 404);
  EXPECT_EQ(notFound.contentType, "text/html");

  server.SetFault(path, ProductServer::ErrorPage{});
  Fetched errorPage = client.Get(url);
  EXPECT_EQ(errorPage.error, QNetworkReply::NoError);
  EXPECT_EQ(errorPage.status, 200);
  EXPECT_EQ(errorPage.contentType, "text/html");
  EXPECT_EQ(errorPage.body, "<html><body>Service Unavailable</body></html>");

  server.SetFault(path, ProductServer::ShortBody{});
  Fetched shortBody = client.Get(url);
  EXPECT_NE(shortBody.error, QNetworkReply::NoError);
  EXPECT_EQ(shortBody.contentLength, QByteArray::number(zip.size()));
  EXPECT_EQ(shortBody.body, zip.left(zip.size() / 2));

  server.SetFault(path, ProductServer::Corrupt{});
  Fetched corrupt = client.Get(url);
  EXPECT_EQ(corrupt.error, QNetworkReply::NoError);
  EXPECT_EQ(corrupt.status, 200);
  EXPECT_EQ(corrupt.contentType, "application/zip");
  EXPECT_EQ(corrupt.body.size(), zip.size());
  EXPECT_EQ(corrupt.body.left(4), "PK\x03\x04");
  EXPECT_NE(corrupt.body, zip);
  EXPECT_FALSE(Unzip(corrupt.body).has_value());

  server.SetFault(path, ProductServer::Hold{});
  QNetworkReply* held = client.Start(url);
  ASSERT_TRUE(WaitUntil([&] { return server.Held() == 1; }));
  EXPECT_FALSE(held->isFinished());
  server.Release(path);
  Fetched released = Client::Finish(held);
  EXPECT_EQ(released.status, 200);
  EXPECT_EQ(released.body, zip);

  server.SetFault(path, ProductServer::Slow{300});
  QElapsedTimer elapsed;
  elapsed.start();
  Fetched slow = client.Get(url);
  EXPECT_GE(elapsed.elapsed(), 250);
  EXPECT_EQ(slow.body, zip);

  server.ClearFault(path);
  EXPECT_EQ(client.Get(url).body, zip);
  // Faults hold for their exact path only.
  server.SetFault(path, ProductServer::Drop{});
  EXPECT_EQ(client.Get(server.BackupUrl() + "TOROUNOK.TXT").body, kTor2);
}

TEST(ProductServer, ShiftProductMovesTheTimesToNow) {
  auto shifted = [](const QByteArray& heading, const QByteArray& expiry, const QByteArray& issuance) {
    QByteArray text = kSvr;
    return text.replace("KTSA 121450", "KTSA " + heading)
        .replace("007-121545-", "007-" + expiry + "-")
        .replace("950 AM CDT Sun Apr 12 2015", issuance);
  };
  EXPECT_EQ(ProductServer::ShiftProduct(kSvr, QDateTime(QDate(2026, 12, 14), QTime(10, 30), Qt::UTC)),
            shifted("141030", "141130", "1030 AM UTC Mon Dec 14 2026"));
  EXPECT_EQ(ProductServer::ShiftProduct(kSvr, QDateTime(QDate(2026, 12, 31), QTime(23, 30), Qt::UTC)),
            shifted("312330", "010030", "1130 PM UTC Thu Dec 31 2026"));
  EXPECT_EQ(ProductServer::ShiftProduct(kSvr, QDateTime(QDate(2027, 1, 1), QTime(0, 5), Qt::UTC)),
            shifted("010005", "010105", "1205 AM UTC Fri Jan 1 2027"));
  // CR CR LF lines and a UGC line ending on its expiry.
  QByteArray tor = kTor1;
  EXPECT_EQ(ProductServer::ShiftProduct(kTor1, QDateTime(QDate(2026, 7, 4), QTime(12, 0), Qt::UTC)),
            tor.replace("KOUN 121445", "KOUN 041200")
                .replace("087-121530-", "087-041300-")
                .replace("945 AM CDT SUN APR 12 2015", "1200 PM UTC Sat Jul 4 2026"));
}

TEST(ProductServer, ShiftToNowOnServedProducts) {
  ProductsFolder folder;
  ProductServer server;
  ASSERT_EQ(server.LoadProducts(folder.products(), folder.catalogue()), 4);
  server.SetShiftToNow(true);
  Client client;

  const QDateTime before = QDateTime::currentDateTimeUtc();
  const Fetched single = client.Get(server.BackupUrl() + "SVRTSAOK.TXT");
  const auto bundle = Unzip(client.Get(server.PrimaryUrl() + "KOUN.zip").body);
  const QDateTime after = QDateTime::currentDateTimeUtc();
  ASSERT_TRUE(bundle.has_value());

  const bool svrNow = single.body == ProductServer::ShiftProduct(kSvr, before) ||
                      single.body == ProductServer::ShiftProduct(kSvr, after);
  EXPECT_TRUE(svrNow) << single.body.toStdString();
  EXPECT_NE(single.body, kSvr);
  auto torAt = [](const QDateTime& t) { return ProductServer::ShiftProduct(kTor2, t); };
  const QByteArray tor = bundle->value("TOROUNOK.txt");
  EXPECT_TRUE(tor == torAt(before) || tor == torAt(after)) << tor.toStdString();

  server.SetShiftToNow(false);
  EXPECT_EQ(client.Get(server.BackupUrl() + "SVRTSAOK.TXT").body, kSvr);
}

}  // namespace
