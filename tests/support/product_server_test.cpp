// The product server as a client sees it: clock file, bundles built from a
// products folder, single products, Last-Modified, faults, times moved to
// now; the national, tropical and roundup products under the names the
// program asks for, the map data file, the status message and the version file.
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
#include "version.h"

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
// The second product of the capture file in products/a, after kTor1. Like kTor1 it begins with the
// blank line and sequence number after the start byte, and the served member keeps them.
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

// Builds one catalogue section with one CR LF line per product type, in the form
// "identifier,office,name". The identifier is the type followed by the office without its first
// letter, and the name adds the state: for KOUN and OK, TOR gives "TOROUN,KOUN,TOROUNOK". That
// last field is the name the product is served under, as in TOROUNOK.txt in KOUN.zip.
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
  // Folder a holds a capture file of two products, each between \x01 and \x03 and followed by CR
  // LF. Folder b holds single files: a later KOUN tornado warning, a KTSA warning with an
  // upper-case extension, a national product, and notes.md with the KTSA warning's text under
  // another extension. The catalogue gets both office sections and a national section.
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
  // Removed with its contents when the fixture is destroyed; both paths above point into it.
  QTemporaryDir dir;
};

// The members of a zip archive held in memory; nothing when it is no zip.
std::optional<QMap<QString, QByteArray>> Unzip(const QByteArray& bytes) {
  zip_error_t error;
  zip_error_init(&error);
  // With freep 0, libzip reads the QByteArray's bytes without owning them, so bytes must stay
  // alive until zip_discard, which runs before this function returns.
  zip_source_t* source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
  // ZIP_CHECKCONS makes the open check the archive's consistency, so a damaged archive, such as
  // the Corrupt fault sends, is rejected here rather than on reading.
  zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr;
  zip_error_fini(&error);
  if (!archive) {
    // A failed open leaves the source with the caller, so it is freed here. After a successful
    // open the archive owns the source, and zip_discard releases it.
    if (source) zip_source_free(source);
    return std::nullopt;
  }
  QMap<QString, QByteArray> members;
  bool ok = true;
  for (zip_int64_t i = 0; ok && i < zip_get_num_entries(archive, 0); ++i) {
    zip_stat_t stat;
    zip_file_t* file = nullptr;
    // The && skips the open when the stat fails, so a member is only opened when its size is
    // known.
    ok = zip_stat_index(archive, zip_uint64_t(i), 0, &stat) == 0 &&
         (file = zip_fopen_index(archive, zip_uint64_t(i), 0)) != nullptr;
    if (!ok) break;
    QByteArray data(qsizetype(stat.size), '\0');
    // A read shorter than the stat'd size marks the whole archive as unreadable. The member is
    // still inserted, but the map is discarded at the end.
    ok = zip_fread(file, data.data(), stat.size) == zip_int64_t(stat.size);
    zip_fclose(file);
    members.insert(QString::fromUtf8(stat.name), data);
  }
  zip_discard(archive);
  // Any member that could not be stat'd, opened or fully read turns the result into nullopt.
  if (!ok) return std::nullopt;
  return members;
}

// --- a client ---------------------------------------------------------------

struct Fetched {
  QNetworkReply::NetworkError error = QNetworkReply::NoError;
  // Stays 0 when no HTTP response arrived, as when the server drops the connection.
  int status = 0;
  QByteArray body;
  // Each is empty when the reply lacks the header, which is how the tests see a missing
  // Last-Modified.
  QByteArray contentType, contentLength, lastModified;
};

class Client {
 public:
  // Body bytes are stored on the reply in the dynamic property "body" as they arrive, so the part
  // received before a failed reply is kept. The lambda's context is the reply, so the connection
  // ends when the reply is deleted. Returning the unfinished reply lets a test act, as with Hold,
  // before it calls Finish.
  QNetworkReply* Start(const QString& url, bool head = false) {
    QNetworkRequest request{QUrl(url)};
    QNetworkReply* reply = head ? manager_.head(request) : manager_.get(request);
    QObject::connect(reply, &QNetworkReply::readyRead, reply,
                     [reply] { reply->setProperty("body", reply->property("body").toByteArray() + reply->readAll()); });
    return reply;
  }
  // Waits until the reply is finished. If it never finishes, the expectation fails and the fields
  // are read anyway. The body is what readyRead stored plus anything still unread, and deleteLater
  // frees the reply once control returns to the event loop.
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
  // One manager per Client, and every request of a Client goes through it.
  QNetworkAccessManager manager_;
};

// "Mon, 14 Dec 2026 12:00:00 GMT"
QDateTime HttpDate(const QByteArray& text) {
  // The C locale makes the English day and month names parse whatever the system locale is, and
  // the text is GMT, so the result is marked UTC. Empty or malformed text gives an invalid
  // QDateTime, which the tests read as a missing or bad header.
  QDateTime time =
      QLocale::c().toDateTime(QString::fromLatin1(text), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
  time.setTimeSpec(Qt::UTC);
  return time;
}

QDateTime ClockTime(const QByteArray& body) {
  const QList<QByteArray> lines = body.split('\n');
  // The clock file must start with the line DATETIME ending in CR LF; splitting on LF leaves the
  // CR. The second line, trimmed, is "yyyy-MM-dd HH:mm:ss" in UTC. Any other body, such as an HTML
  // page, gives an invalid time.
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
  // The shown time may differ from the test's own clock by at most 5 seconds.
  EXPECT_LE(std::abs(shown.secsTo(QDateTime::currentDateTimeUtc())), 5);

  // An offset of -90 moves the shown time back an hour and a half.
  server.SetClockOffsetMinutes(-90);
  clock = client.Get(url);
  shown = ClockTime(clock.body);
  ASSERT_TRUE(shown.isValid());
  EXPECT_LE(std::abs(shown.secsTo(QDateTime::currentDateTimeUtc().addSecs(-90 * 60))), 5);

  server.SetFault(ProductServer::kClockPath, ProductServer::NotFound{});
  EXPECT_EQ(client.Get(url).status, 404);
  // ErrorPage answers 200 with an HTML body, so only the body shows that no clock file came.
  server.SetFault(ProductServer::kClockPath, ProductServer::ErrorPage{});
  clock = client.Get(url);
  EXPECT_EQ(clock.status, 200);
  EXPECT_EQ(clock.contentType, "text/html");
  EXPECT_FALSE(ClockTime(clock.body).isValid());
}

TEST(ProductServer, BundlesAndSingleProductsFromAFolder) {
  ProductsFolder folder;
  ProductServer server;
  // Four products are expected from the folder ProductsFolder builds.
  ASSERT_EQ(server.LoadProducts(folder.products(), folder.catalogue()), 4);
  // The offices come back in alphabetical order.
  EXPECT_EQ(server.Offices(), QStringList({"KOUN", "KTSA"}));
  Client client;

  const Fetched koun = client.Get(server.PrimaryUrl() + "KOUN.zip");
  EXPECT_EQ(koun.status, 200);
  EXPECT_EQ(koun.contentType, "application/zip");
  EXPECT_EQ(koun.contentLength, QByteArray::number(koun.body.size()));
  EXPECT_TRUE(HttpDate(koun.lastModified).isValid()) << koun.lastModified.toStdString();
  const auto members = Unzip(koun.body);
  ASSERT_TRUE(members.has_value());
  // Member names are catalogue names with ".txt", and QMap returns them sorted.
  EXPECT_EQ(members->keys(), QStringList({"SVSOUNOK.txt", "TOROUNOK.txt"}));
  // The \x01 and \x03 around each product of the capture, and the CR LF between them, are not part
  // of the member.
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
  // Single products in the backup folder have an upper-case ".TXT" and are served as text/plain.
  EXPECT_EQ(single.status, 200);
  EXPECT_EQ(single.contentType, "text/plain");
  EXPECT_EQ(single.body, kSvr);
  // TOROUNOK's single file is also the later warning.
  EXPECT_EQ(client.Get(server.BackupUrl() + "TOROUNOK.TXT").body, kTor2);

  // An unknown office and a lower-case name both give 404, since bundle names are matched exactly.
  EXPECT_EQ(client.Get(server.PrimaryUrl() + "KXYZ.zip").status, 404);
  EXPECT_EQ(client.Get(server.PrimaryUrl() + "koun.zip").status, 404);
  // PNSWSHUS is in the catalogue's national section, yet nothing is served under it.
  EXPECT_EQ(client.Get(server.BackupUrl() + "PNSWSHUS.TXT").status, 404);

  // An office of the catalogue without products: an empty bundle.
  server.RemoveProduct("SVRTSAOK");
  // After losing its only product, KTSA still gets an archive with no members rather than 404.
  const auto empty = Unzip(client.Get(server.PrimaryUrl() + "KTSA.zip").body);
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->isEmpty());

  // Requests lists the paths asked for, in order. KOUN.zip counts its GET and its HEAD, and
  // KTSA.zip its two GETs.
  EXPECT_EQ(server.Requests().first(), "/weather/KOUN.zip");
  EXPECT_EQ(server.RequestCount("/weather/KOUN.zip"), 2);
  EXPECT_EQ(server.RequestCount("/weather/KTSA.zip"), 2);
}

TEST(ProductServer, LastModifiedChangesOnlyWithTheContent) {
  ProductServer server;
  // Given only a name, AddProduct returns the office it files the product under, here KTSA.
  EXPECT_EQ(server.AddProduct("SVRTSAOK", kSvr), "KTSA");
  Client client;
  const QString url = server.PrimaryUrl() + "KTSA.zip";

  const Fetched first = client.Get(url);
  const Fetched second = client.Get(url);
  ASSERT_FALSE(first.lastModified.isEmpty());
  // Two requests for unchanged content get the same stamp and the same bytes.
  EXPECT_EQ(first.lastModified, second.lastModified);
  EXPECT_EQ(first.body, second.body);

  // SetLastModified pins the bundle's stamp, and the header shows it as an HTTP date.
  server.SetLastModified("KTSA", QDateTime(QDate(2026, 12, 14), QTime(12, 0), Qt::UTC));
  EXPECT_EQ(client.Get(url).lastModified, "Mon, 14 Dec 2026 12:00:00 GMT");

  // New content: a new, later stamp.
  server.AddProduct("SVSTSAOK", kSvs);
  const Fetched changed = client.Get(url);
  // New content gets a stamp later than the pinned one.
  EXPECT_GT(HttpDate(changed.lastModified), QDateTime(QDate(2026, 12, 14), QTime(12, 0), Qt::UTC));
  // The bundle now holds both members, sorted by name.
  EXPECT_EQ(Unzip(changed.body)->keys(), QStringList({"SVRTSAOK.txt", "SVSTSAOK.txt"}));

  // As a forwarding server that drops the header: the same bundle, no stamp.
  server.SetOmitLastModified(true);
  const Fetched forwarded = client.Get(url);
  EXPECT_TRUE(forwarded.lastModified.isEmpty());
  // Dropping the header does not change the bundle's bytes.
  EXPECT_EQ(forwarded.body, changed.body);
}

TEST(ProductServer, Faults) {
  ProductServer server;
  // With an office given, AddProduct files the product under KOUN directly.
  server.AddProduct("KOUN", "TOROUNOK", kTor2);
  const QString path = "/weather/KOUN.zip";
  const QString url = server.Url() + path;
  // The bundle's bytes before any fault are the reference each fault below is compared with.
  const QByteArray zip = server.BundleBytes("KOUN");
  ASSERT_TRUE(Unzip(zip).has_value());
  Client client;

  // Drop ends the connection without a response, so there is no status and no body.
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

  // ShortBody announces the whole zip's length but sends half the bytes; for a zip of 300 bytes,
  // 150.
  server.SetFault(path, ProductServer::ShortBody{});
  Fetched shortBody = client.Get(url);
  EXPECT_NE(shortBody.error, QNetworkReply::NoError);
  EXPECT_EQ(shortBody.contentLength, QByteArray::number(zip.size()));
  EXPECT_EQ(shortBody.body, zip.left(zip.size() / 2));

  // Corrupt sends the same length and type and starts with the zip local header signature, but its
  // bytes differ and Unzip's consistency check rejects them.
  server.SetFault(path, ProductServer::Corrupt{});
  Fetched corrupt = client.Get(url);
  EXPECT_EQ(corrupt.error, QNetworkReply::NoError);
  EXPECT_EQ(corrupt.status, 200);
  EXPECT_EQ(corrupt.contentType, "application/zip");
  EXPECT_EQ(corrupt.body.size(), zip.size());
  EXPECT_EQ(corrupt.body.left(4), "PK\x03\x04");
  EXPECT_NE(corrupt.body, zip);
  EXPECT_FALSE(Unzip(corrupt.body).has_value());

  server.SetFault(path, ProductServer::ServerError{});
  Fetched serverError = client.Get(url);
  EXPECT_EQ(serverError.status, 500);
  EXPECT_EQ(serverError.contentType, "text/html");

  // A redirect (here to a single product of the same server, which the client follows).
  server.SetFault(path, ProductServer::Redirect{server.BackupUrl() + "TOROUNOK.TXT"});
  // The client follows the redirect, so the reply carries the target's status and body.
  Fetched redirected = client.Get(url);
  EXPECT_EQ(redirected.status, 200);
  EXPECT_EQ(redirected.body, kTor2);

  // Oversize announces 1073741824 bytes, 2 to the 30th, and stops with an error after the zip's
  // first 1024 bytes.
  server.SetFault(path, ProductServer::Oversize{});
  Fetched oversize = client.Get(url);
  EXPECT_NE(oversize.error, QNetworkReply::NoError);
  EXPECT_EQ(oversize.contentLength, "1073741824");
  EXPECT_EQ(oversize.body, zip.left(1024));

  // Reset announces the full length and resets the connection after at most a quarter of it.
  server.SetFault(path, ProductServer::Reset{});
  Fetched reset = client.Get(url);
  EXPECT_NE(reset.error, QNetworkReply::NoError);
  EXPECT_EQ(reset.contentLength, QByteArray::number(zip.size()));
  EXPECT_LE(reset.body.size(), zip.size() / 4);

  // NotZip sends a zip type and a Last-Modified stamp, but the body is no archive.
  server.SetFault(path, ProductServer::NotZip{});
  Fetched notZip = client.Get(url);
  EXPECT_EQ(notZip.error, QNetworkReply::NoError);
  EXPECT_EQ(notZip.contentType, "application/zip");
  EXPECT_FALSE(notZip.lastModified.isEmpty());
  EXPECT_FALSE(Unzip(notZip.body).has_value());

  // Hold keeps the request waiting on the server until Release. Held counts the waiting requests,
  // so the test waits until it is 1 before releasing.
  server.SetFault(path, ProductServer::Hold{});
  QNetworkReply* held = client.Start(url);
  ASSERT_TRUE(WaitUntil([&] { return server.Held() == 1; }));
  EXPECT_FALSE(held->isFinished());
  server.Release(path);
  Fetched released = Client::Finish(held);
  EXPECT_EQ(released.status, 200);
  EXPECT_EQ(released.body, zip);

  // Slow{300} delays the reply by about 300 ms; the check allows 50 ms of timer slack.
  server.SetFault(path, ProductServer::Slow{300});
  QElapsedTimer elapsed;
  elapsed.start();
  Fetched slow = client.Get(url);
  EXPECT_GE(elapsed.elapsed(), 250);
  EXPECT_EQ(slow.body, zip);

  // ClearFault restores the normal bundle.
  server.ClearFault(path);
  EXPECT_EQ(client.Get(url).body, zip);
  // Faults hold for their exact path only.
  server.SetFault(path, ProductServer::Drop{});
  EXPECT_EQ(client.Get(server.BackupUrl() + "TOROUNOK.TXT").body, kTor2);
}

TEST(ProductServer, ShiftProductMovesTheTimesToNow) {
  // Builds the expected text from kSvr by replacing its heading time, the expiry at the end of its
  // UGC block and its issuance line. Everything else, the VTEC line included, must stay as it was.
  auto shifted = [](const QByteArray& heading, const QByteArray& expiry, const QByteArray& issuance) {
    QByteArray text = kSvr;
    return text.replace("KTSA 121450", "KTSA " + heading)
        .replace("007-121545-", "007-" + expiry + "-")
        .replace("950 AM CDT Sun Apr 12 2015", issuance);
  };
  // The heading becomes now as ddHHmm, the UGC expiry becomes now plus an hour, and the issuance
  // line becomes now in UTC on a 12-hour clock. So 10:30 on 14 Dec 2026 gives 141030, 141130 and
  // "1030 AM UTC Mon Dec 14 2026".
  EXPECT_EQ(ProductServer::ShiftProduct(kSvr, QDateTime(QDate(2026, 12, 14), QTime(10, 30), Qt::UTC)),
            shifted("141030", "141130", "1030 AM UTC Mon Dec 14 2026"));
  // At 23:30 on 31 Dec, the expiry an hour on falls on the 1st: 010030.
  EXPECT_EQ(ProductServer::ShiftProduct(kSvr, QDateTime(QDate(2026, 12, 31), QTime(23, 30), Qt::UTC)),
            shifted("312330", "010030", "1130 PM UTC Thu Dec 31 2026"));
  // Five past midnight is written 1205 AM.
  EXPECT_EQ(ProductServer::ShiftProduct(kSvr, QDateTime(QDate(2027, 1, 1), QTime(0, 5), Qt::UTC)),
            shifted("010005", "010105", "1205 AM UTC Fri Jan 1 2027"));
  // CR CR LF lines and a UGC line ending on its expiry.
  QByteArray tor = kTor1;
  // kTor1's expiry was 45 minutes after its heading (kSvr's was 55) and again becomes an hour
  // after now. Its upper-case issuance line is replaced by the mixed-case form.
  EXPECT_EQ(ProductServer::ShiftProduct(kTor1, QDateTime(QDate(2026, 7, 4), QTime(12, 0), Qt::UTC)),
            tor.replace("KOUN 121445", "KOUN 041200")
                .replace("087-121530-", "087-041300-")
                .replace("945 AM CDT SUN APR 12 2015", "1200 PM UTC Sat Jul 4 2026"));
}

TEST(ProductServer, ShiftToNowOnServedProducts) {
  ProductsFolder folder;
  ProductServer server;
  ASSERT_EQ(server.LoadProducts(folder.products(), folder.catalogue()), 4);
  // Shifting applies as products are served; the stored texts stay as they were, as the last
  // request shows.
  server.SetShiftToNow(true);
  Client client;

  const QDateTime before = QDateTime::currentDateTimeUtc();
  const Fetched single = client.Get(server.BackupUrl() + "SVRTSAOK.TXT");
  const auto bundle = Unzip(client.Get(server.PrimaryUrl() + "KOUN.zip").body);
  const QDateTime after = QDateTime::currentDateTimeUtc();
  ASSERT_TRUE(bundle.has_value());

  // The minute may change during the requests, so the shift to either the time before or the time
  // after them is accepted.
  const bool svrNow = single.body == ProductServer::ShiftProduct(kSvr, before) ||
                      single.body == ProductServer::ShiftProduct(kSvr, after);
  EXPECT_TRUE(svrNow) << single.body.toStdString();
  EXPECT_NE(single.body, kSvr);
  auto torAt = [](const QDateTime& t) { return ProductServer::ShiftProduct(kTor2, t); };
  const QByteArray tor = bundle->value("TOROUNOK.txt");
  EXPECT_TRUE(tor == torAt(before) || tor == torAt(after)) << tor.toStdString();
  // The office's products keep their order of issue: the statement, issued
  // before that warning, reads as issued a minute before it.
  auto svsAt = [](const QDateTime& t) { return ProductServer::ShiftProduct(kSvs, t.addSecs(-60)); };
  const QByteArray svs = bundle->value("SVSOUNOK.txt");
  EXPECT_TRUE(svs == svsAt(before) || svs == svsAt(after)) << svs.toStdString();

  server.SetShiftToNow(false);
  // With shifting off, the original text is served again.
  EXPECT_EQ(client.Get(server.BackupUrl() + "SVRTSAOK.TXT").body, kSvr);
}

// --- national, tropical and roundup products ---------------------------------

QByteArray NationalFixture(const QString& name) {
  // The fixture folders come from the build's GALECREST_NATIONAL_FIXTURES and
  // GALECREST_CONDITIONS_FIXTURES.
  return testing_support::readFile(QStringLiteral(GALECREST_NATIONAL_FIXTURES "/") + name);
}
QByteArray RoundupFixture(const QString& name) {
  return testing_support::readFile(QStringLiteral(GALECREST_CONDITIONS_FIXTURES "/") + name);
}

TEST(ProductServer, NationalTropicalAndRoundupProductsUnderTheProgramsNames) {
  // Real products in a folder of their own: the national and tropical
  // fixtures (an outlook-points product the program never asks for among
  // them) and two roundups.
  QTemporaryDir dir;
  const QString products = dir.path() + "/products";
  ASSERT_TRUE(QDir().mkpath(products + "/national"));
  ASSERT_TRUE(QDir().mkpath(products + "/roundups"));
  const QStringList national = QDir(GALECREST_NATIONAL_FIXTURES).entryList({"*.txt"}, QDir::Files);
  // The test relies on exactly fifteen national fixtures.
  ASSERT_EQ(national.size(), 15);
  for (const QString& name : national)
    ASSERT_TRUE(testing_support::writeFile(products + "/national/" + name, NationalFixture(name)));
  for (const char* name : {"RWRMTMT.TXT", "RWRWA_202210231820.txt"})
    ASSERT_TRUE(testing_support::writeFile(products + "/roundups/" + name, RoundupFixture(name)));
  ASSERT_TRUE(testing_support::writeFile(dir.path() + "/catalogue.ini", CatalogueSection("KOUN", "OK")));

  ProductServer server;
  // Seventeen files are copied, and sixteen count as products.
  EXPECT_EQ(server.LoadProducts(products, dir.path() + "/catalogue.ini"), 16);
  // The catalogue names only KOUN, and none of these products are filed under it.
  EXPECT_TRUE(server.Offices().isEmpty()) << "the groups are no offices";
  Client client;

  // The bundles of the national text cycle, the tropical cycle and the outlook summary.
  const struct {
    const char* bundle;
    QList<QPair<QString, QString>> members;  // member, fixture
  } bundles[] = {
      {"KSPC.zip",
       {{"SAWWNSUS.txt", "SAW3_100329.txt"},
        {"SELWNSUS.txt", "SEL9_202205012048.txt"},  // the later of the two watches
        {"STAHRYUS.txt", "STADTS_202311061215.txt"},
        {"SWODY1US.txt", "SWODY1_201804031740.txt"},
        {"SWODY2US.txt", "SWODY2_201803311714.txt"},
        {"SWODY3US.txt", "SWODY3_201803290708.txt"},
        {"SWOWKCUS.txt", "SWOMCD_202003240850.txt"},
        {"WOUWNSUS.txt", "WOU6_201804031713.txt"}}},
      {"KTPC.zip",
       {{"HADT41US.txt", "TCDAT1_202010101441.txt"},
        {"HAFT25US.txt", "TCMAT5_200608292045.txt"},
        {"HAPT31US.txt", "TCPAT1_202010120245.txt"},
        {"HAPT32US.txt", "TCPAT2_201706190240.txt"},
        {"HEPZ32US.txt", "TCPEP2_201406031822.txt"}}},
      {"SPCNHC.zip",
       {{"SWODY1.txt", "SWODY1_201804031740.txt"},
        {"SWODY2.txt", "SWODY2_201803311714.txt"},
        {"SWODY3.txt", "SWODY3_201803290708.txt"}}},
  };
  // The three day outlooks appear twice: in KSPC.zip with the US suffix, and in SPCNHC.zip without
  // it.
  for (const auto& b : bundles) {
    const Fetched fetched = client.Get(server.PrimaryUrl() + b.bundle);
    EXPECT_EQ(fetched.status, 200) << b.bundle;
    EXPECT_TRUE(HttpDate(fetched.lastModified).isValid()) << b.bundle;
    const auto members = Unzip(fetched.body);
    ASSERT_TRUE(members.has_value()) << b.bundle;
    QStringList names;
    for (const auto& [member, fixture] : b.members) {
      names << member;
      EXPECT_EQ(members->value(member), NationalFixture(fixture)) << b.bundle << " " << member.toStdString();
    }
    // Each member must match its fixture byte for byte, and there must be no others. QMap returns
    // keys sorted, so each list above is in name order.
    EXPECT_EQ(members->keys(), names) << b.bundle;
  }

  // Single products in both folders, the roundups under their state's name.
  const struct {
    QString url;
    QByteArray body;  // empty: 404
  } singles[] = {
      {server.BackupUrl() + "SELWNSUS.TXT", NationalFixture("SEL9_202205012048.txt")},
      {server.PrimaryUrl() + "STAHRYUS.TXT", NationalFixture("STADTS_202311061215.txt")},
      {server.BackupUrl() + "HEPZ32US.TXT", NationalFixture("TCPEP2_201406031822.txt")},
      {server.PrimaryUrl() + "RWRMTMT.TXT", RoundupFixture("RWRMTMT.TXT")},
      {server.BackupUrl() + "RWRMTMT.TXT", RoundupFixture("RWRMTMT.TXT")},
      {server.BackupUrl() + "RWRWAWA.TXT", RoundupFixture("RWRWA_202210231820.txt")},
      {server.BackupUrl() + "PWOWNSUS.TXT", {}},
      {server.BackupUrl() + "PTSDY2.TXT", {}},
      {server.PrimaryUrl() + "roundups.zip", {}},
  };
  for (const auto& c : singles) {
    const Fetched fetched = client.Get(c.url);
    // The case expects 404 when it has no body, and otherwise 200 with exactly the fixture. A
    // roundup is served in both folders as RWR plus its state, and no bundle is served for the
    // roundup group.
    EXPECT_EQ(fetched.status, c.body.isEmpty() ? 404 : 200) << c.url.toStdString();
    if (!c.body.isEmpty()) {
      EXPECT_EQ(fetched.body, c.body) << c.url.toStdString();
    }
  }
}

TEST(ProductServer, GroupNamesOfIdentifiers) {
  using Names = QList<QPair<QString, QString>>;
  // A roundup whose PIL line has a trailing space and whose UGC line starts with the state MT,
  // which gives the name RWRMTMT.
  const QByteArray roundup = "ASUS45 KTFX 112010\r\nRWRMT \r\n\r\nMTZ001>007-043-112100-\r\nWest of the divide\r\n";
  const struct {
    const char* pil;
    QByteArray product;
    Names names;
  } cases[] = {
      {"SEL9", {}, {{"KSPC", "SELWNSUS"}}},
      {"SAW3", {}, {{"KSPC", "SAWWNSUS"}}},
      {"WOU6", {}, {{"KSPC", "WOUWNSUS"}}},
      {"SWOMCD", {}, {{"KSPC", "SWOWKCUS"}}},
      {"SWODY2", {}, {{"KSPC", "SWODY2US"}, {"SPCNHC", "SWODY2"}}},
      {"STADTS", {}, {{"KSPC", "STAHRYUS"}}},
      {"STAHRY", {}, {{"KSPC", "STAHRYUS"}}},
      {"TCPAT1", {}, {{"KTPC", "HAPT31US"}}},
      {"TCMAT5", {}, {{"KTPC", "HAFT25US"}}},
      {"TCDAT2", {}, {{"KTPC", "HADT42US"}}},
      {"TWOAT", {}, {{"KTPC", "HAWT20US"}}},
      {"TWDAT", {}, {{"KTPC", "HATT20US"}}},
      {"TCPEP3", {}, {{"KTPC", "HEPZ33US"}}},
      {"TCMEP1", {}, {{"KTPC", "HEFZ21US"}}},
      {"TCDEP4", {}, {{"KTPC", "HEDZ44US"}}},
      {"TWOEP", {}, {{"KTPC", "HEWZ20US"}}},
      {"TWDEP", {}, {{"KTPC", "HETNHCUS"}}},
      {"RWRMT", roundup, {{"roundups", "RWRMTMT"}}},
      // What the program never asks for: the central Pacific, updates, outlook points, others.
      {"TCMCP1", {}, {}},
      {"TWOCP", {}, {}},
      {"TCUAT1", {}, {}},
      {"TCPAT6", {}, {}},
      {"PTSDY2", {}, {}},
      {"SWODY4", {}, {}},
      {"PNSWSH", {}, {}},
      {"RWRMT", "ASUS45 KTFX 112010\r\nRWRMT\r\nno UGC line\r\n", {}},
  };
  // GroupNames gives each group and name a product is served under. One PIL may give two pairs, as
  // SWODY2 does, or none, and STADTS and STAHRY give the same name. The product text only matters
  // for roundups, which take the state from the UGC line; without one there is no name.
  for (const auto& c : cases) EXPECT_EQ(ProductServer::GroupNames(c.pil, c.product), c.names) << c.pil;
}

TEST(ProductServer, ShiftNationalProductKeepsThePeriods) {
  const struct {
    const char* file;
    QDateTime now;
    QList<QPair<QByteArray, QByteArray>> changes;  // each text before and after
  } cases[] = {
      // Headed 031740 on 3 April: valid from 70 minutes before to 18:20 after.
      {"SWODY1_201804031740.txt",
       QDateTime(QDate(2026, 12, 14), QTime(10, 30), Qt::UTC),
       {{"KWNS 031740", "KWNS 141030"},
        {"SPC AC 031739", "SPC AC 141029"},
        {"1239 PM CDT Tue Apr 03 2018", "1030 AM UTC Mon Dec 14 2026"},
        {"Valid 031630Z - 041200Z", "Valid 140920Z - 150450Z"}}},
      // Across the end of March and of December.
      {"SWODY3_201803290708.txt",
       QDateTime(QDate(2026, 12, 30), QTime(23, 0), Qt::UTC),
       {{"KWNS 290708", "KWNS 302300"},
        {"SPC AC 290707", "SPC AC 302259"},
        {"0207 AM CDT Thu Mar 29 2018", "1100 PM UTC Wed Dec 30 2026"},
        {"Valid 311200Z - 011200Z", "Valid 020352Z - 030352Z"}}},
      // No issuance line: the heading's day in a month of 31 days; the UGC-less watch times.
      {"SAW3_100329.txt",
       QDateTime(QDate(2026, 7, 1), QTime(0, 0), Qt::UTC),
       {{"KWNS 100329", "KWNS 010000"},
        {"SPC AWW 100329", "SPC AWW 010000"},
        {"100335Z - 100900Z", "010006Z - 010531Z"}}},
      // Day/time with a slash; the first of the next month.
      {"TCMAT5_200608292045.txt",
       QDateTime(QDate(2026, 2, 27), QTime(20, 45), Qt::UTC),
       {{"KNHC 292045", "KNHC 272045"},
        {"2100 UTC TUE AUG 29 2006", "845 PM UTC Fri Feb 27 2026"},
        {"AT 29/2100Z", "AT 27/2100Z"},
        {"AT 29/1800Z", "AT 27/1800Z"},
        {"VALID 30/0600Z", "VALID 28/0600Z"},
        {"VALID 30/1800Z", "VALID 28/1800Z"},
        {"VALID 31/0600Z", "VALID 01/0600Z"},
        {"VALID 31/1800Z", "VALID 01/1800Z"},
        {"VALID 01/1800Z", "VALID 02/1800Z"},
        {"VALID 02/1800Z", "VALID 03/1800Z"},
        {"VALID 03/1800Z", "VALID 04/1800Z"},
        {"AT 30/0300Z", "AT 28/0300Z"}}},
  };
  for (const auto& c : cases) {
    // Each time in the text keeps its distance from the heading. For SWODY3 the heading is 29 Mar
    // 07:08 and now is 30 Dec 23:00. The valid start, 31 Mar 12:00, lies 2 days 4 h 52 min after
    // the heading and becomes 2 Jan 03:52, across the year's end. The issuance line becomes now.
    const QByteArray original = NationalFixture(c.file);
    // Applied from the last to the first, so that no new text is changed again.
    QByteArray expected = original;
    for (auto it = c.changes.crbegin(); it != c.changes.crend(); ++it) {
      // Each text to be replaced must occur in the fixture, so a time that is missing from the
      // fixture cannot pass unnoticed.
      EXPECT_GE(expected.count(it->first), 1) << c.file << " " << it->first.toStdString();
      expected.replace(it->first, it->second);
    }
    // TCMAT5's heading moves from 292045 to 272045, a whole number of days, so each dd/HHMMZ keeps
    // its hour. 31/0600Z lies two days after the 29th and becomes 01/0600Z, since 27 Feb 2026 plus
    // two days is 1 March.
    EXPECT_EQ(ProductServer::ShiftNationalProduct(original, c.now), expected) << c.file;
  }
  // A watch with a UGC line: its expiry as ShiftProduct has it, an hour on.
  const QByteArray sel = NationalFixture("SEL9_202205012048.txt");
  const QDateTime now(QDate(2026, 12, 14), QTime(10, 30), Qt::UTC);
  // A watch with a UGC line gets ShiftProduct's result, and its SPC WW line also takes now's day
  // and time.
  EXPECT_EQ(ProductServer::ShiftNationalProduct(sel, now),
            ProductServer::ShiftProduct(sel, now).replace("SPC WW 012048", "SPC WW 141030"));
  // The UGC expiry is an hour after now: 141130.
  EXPECT_TRUE(ProductServer::ShiftProduct(sel, now).contains("TXZ000-141130-"));
}

// --- the map data file ------------------------------------------------------

// A tornado warning with a polygon for two counties, then a statement that
// cancels one of them and draws a smaller polygon; winter products for
// zones (one without a centre), and a watch of the national group.
const QByteArray kMapTor =
    "WFUS54 KOUN 121445\r\r\nTOROUN\r\r\n\r\r\nOKC027-087-121530-\r\r\n"
    "/O.NEW.KOUN.TO.W.0017.150412T1445Z-150412T1530Z/\r\r\n\r\r\nTORNADO WARNING\r\r\n"
    "945 AM CDT SUN APR 12 2015\r\r\n\r\r\nLAT...LON 3520 9740 3530 9720 3510 9700\r\r\n      3500 9730\r\r\n"
    "TIME...MOT...LOC 1445Z 240DEG 25KT 3520 9740\r\r\n\r\r\n$$\r\r\n";
// Cancels OKC087 (CAN) and continues OKC027 (CON) with its own, smaller polygon and the same end
// time.
const QByteArray kMapSvs =
    "WWUS54 KOUN 121505\nSVSOUN\n\nSEVERE WEATHER STATEMENT\n1005 AM CDT SUN APR 12 2015\n\n"
    "OKC087-121530-\n/O.CAN.KOUN.TO.W.0017.000000T0000Z-150412T1530Z/\n\nTHE WARNING IS CANCELLED.\n\n$$\n\n"
    "OKC027-121530-\n/O.CON.KOUN.TO.W.0017.000000T0000Z-150412T1530Z/\n\nLAT...LON 3520 9740 3530 9720 3510 "
    "9710\n\n$$\n";
// OKZ004>006 stands for zones 004 to 006, and OKZ999 has no centre in CentresFolder. One segment
// carries two VTEC events, WS.W and HT.Y.
const QByteArray kMapWsw =
    "WWUS44 KOUN 120900\nWSWOUN\n\nWINTER STORM MESSAGE\n400 AM CDT SUN APR 12 2015\n\nOKZ004>006-\nOKZ999-130000-\n"
    "/O.NEW.KOUN.WS.W.0003.150412T1800Z-150413T0000Z/\n/O.NEW.KOUN.HT.Y.0001.150412T1800Z-150413T0000Z/\n\n$$\n";
// The PIL line has trailing spaces and the office is KWNS; the test files it under KSPC.
const QByteArray kMapWou =
    "WOUS64 KWNS 121400\nWOU6  \n\nTORNADO WATCH OUTLINE UPDATE FOR WT 26\n900 AM CDT SUN APR 12 2015\n\n"
    "TXC001-130000-\n/O.NEW.KWNS.TO.A.0026.150412T1400Z-150413T0000Z/\n\n$$\n";

struct CentresFolder {
  // counties.csv and zones.csv give the centres, and zones_retired.csv adds OKZ006. Its OKZ005 row
  // is not used where zones.csv has one, as the expected map data shows. One zone name is quoted
  // because it holds a comma.
  CentresFolder() {
    EXPECT_TRUE(testing_support::writeFile(dir.path() + "/counties.csv",
                                           "state_fips,county_fips,ugc,name,state,cwa,cwa_all,lat,lon,time_zone\n"
                                           "40,027,OKC027,Cleveland,OK,OUN,OUN,35.2023,-97.3264,C\n"
                                           "40,087,OKC087,McClain,OK,OUN,OUN,35.0092,-97.4440,C\n"
                                           "48,001,TXC001,Anderson,TX,FWD,FWD,31.8133,-95.6525,C\n"));
    EXPECT_TRUE(
        testing_support::writeFile(dir.path() + "/zones.csv",
                                   "ugc,state,zone,name,cwa,cwa_all,lat,lon,time_zone,fe_area,short_name\n"
                                   "OKZ004,OK,004,Texas,OUN,OUN,36.7480,-101.4893,C,,Texas\n"
                                   "OKZ005,OK,005,\"Beaver, the county\",OUN,OUN,36.7497,-100.4767,C,,Beaver\n"));
    EXPECT_TRUE(testing_support::writeFile(dir.path() + "/zones_retired.csv",
                                           "ugc,name_2022,cwa,lat,lon,name_source,in_iem_discontinued\n"
                                           "OKZ006,Old Harper,OUN,36.7981,-99.6671,nws,yes\n"
                                           "OKZ005,Old Beaver,OUN,1.0,-1.0,nws,yes\n"));
  }
  QTemporaryDir dir;
};

TEST(ProductServer, MapDataOfTheEventsInEffect) {
  CentresFolder centres;
  ProductServer server;
  // Six centres: three counties, two zones and the one retired zone zones.csv lacks.
  EXPECT_EQ(server.LoadCentres(centres.dir.path()), 6);
  // Added out of order: the statement comes after the warning by its time of issue.
  server.AddProduct("KOUN", "SVSOUNOK", kMapSvs);
  server.AddProduct("KOUN", "WSWOUNOK", kMapWsw);
  server.AddProduct("KOUN", "TOROUNOK", kMapTor);
  server.AddProduct("KSPC", "WOUWNSUS", kMapWou);
  Client client;
  const QString url = server.Url() + ProductServer::kMapDataPath;

  const Fetched first = client.Get(url);
  EXPECT_EQ(first.status, 200);
  EXPECT_EQ(first.contentType, "text/plain");
  EXPECT_TRUE(HttpDate(first.lastModified).isValid()) << first.lastModified.toStdString();
  // Each line holds event, kind (C county centre, Z zone centre, L polygon), UGC, VTEC end and
  // coordinates. The event is the VTEC phenomenon and significance: TO.W gives TOR, TO.A TOA, HT.Y
  // HTY, WS.W WSW. Centres are lon;lat from the CSV. Polygons are lat;lon from LAT...LON in
  // hundredths, with west longitudes negated, so 3520 9740 becomes 35.20;-97.40. Lines are sorted,
  // OKZ999 gets none, cancelled OKC087 is gone, and the polygon is the statement's.
  const QByteArray expected =
      "HTY,Z,OKZ004,150413T0000Z,-101.4893;36.7480\r\n"
      "HTY,Z,OKZ005,150413T0000Z,-100.4767;36.7497\r\n"
      "HTY,Z,OKZ006,150413T0000Z,-99.6671;36.7981\r\n"
      "TOA,C,TXC001,150413T0000Z,-95.6525;31.8133\r\n"
      "TOR,C,OKC027,150412T1530Z,-97.3264;35.2023\r\n"
      "TOR,L,OKC027,150412T1530Z,35.20;-97.40;35.30;-97.20;35.10;-97.10\r\n"
      "WSW,Z,OKZ004,150413T0000Z,-101.4893;36.7480\r\n"
      "WSW,Z,OKZ005,150413T0000Z,-100.4767;36.7497\r\n"
      "WSW,Z,OKZ006,150413T0000Z,-99.6671;36.7981\r\n";
  EXPECT_EQ(first.body, expected);
  // MapDataBytes gives the same bytes without a request.
  EXPECT_EQ(server.MapDataBytes(), expected);
  for (const QByteArray& line : first.body.split('\n')) {
    if (line.isEmpty()) continue;
    EXPECT_GE(line.size() - 1, 35) << line.toStdString();  // the map reads only such lines
    // The character before the CR must be a digit.
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(line.at(line.size() - 2)))) << line.toStdString();
  }

  // Unchanged content: the same stamp, and HEAD tells it without the body.
  const Fetched head = client.Head(url);
  EXPECT_EQ(head.lastModified, first.lastModified);
  EXPECT_TRUE(head.body.isEmpty());
  // Content-Length gives the body's length even though HEAD sends no body.
  EXPECT_EQ(head.contentLength, QByteArray::number(expected.size()));

  // Without its warning the statement's polygon and county go too; a later stamp.
  server.RemoveProduct("TOROUNOK");
  server.RemoveProduct("SVSOUNOK");
  const Fetched changed = client.Get(url);
  EXPECT_FALSE(changed.body.contains("TOR,")) << changed.body.toStdString();
  EXPECT_GT(HttpDate(changed.lastModified), HttpDate(first.lastModified));

  // The warning alone, moved to now: both counties and its own polygon;
  // every event ends an hour after the data was made.
  server.AddProduct("KOUN", "TOROUNOK", kMapTor);
  server.SetShiftToNow(true);
  const QDateTime before = QDateTime::currentDateTimeUtc();
  const QByteArray shifted = client.Get(url).body;
  const QDateTime after = QDateTime::currentDateTimeUtc();
  const QList<QByteArray> lines = shifted.trimmed().split('\n');
  // Ten lines: the two TOR counties and the warning's polygon, three HTY and three WSW zones, and
  // the TOA county.
  ASSERT_EQ(lines.size(), 10) << shifted.toStdString();
  // Ends are written as VTEC times, yyMMddTHHmmZ, an hour after now.
  auto endAt = [](const QDateTime& t) { return t.addSecs(3600).toString("yyMMdd'T'HHmm'Z'").toLatin1(); };
  for (const QByteArray& line : lines) {
    const QByteArray end = line.split(',').value(3);
    EXPECT_TRUE(end == endAt(before) || end == endAt(after)) << line.toStdString();
  }
  EXPECT_TRUE(shifted.contains("TOR,C,OKC087,")) << shifted.toStdString();
  // The polygon has four points, because the LAT...LON block continues on the next line with 3500
  // 9730.
  EXPECT_TRUE(shifted.contains(",35.20;-97.40;35.30;-97.20;35.10;-97.00;35.00;-97.30\r\n")) << shifted.toStdString();
}

TEST(ProductServer, StatusMessageAndVersionFile) {
  ProductServer server;
  Client client;
  // The version file is "major.minor" followed by CR LF.
  const QByteArray version = QByteArray::number(kVersionMajor) + "." + QByteArray::number(kVersionMinor) + "\r\n";
  const QDateTime before = QDateTime::currentDateTimeUtc();
  const struct {
    QString url;
    QByteArray start;
  } cases[] = {
      {server.Url() + ProductServer::kVersionPath, version},
      {server.PrimaryUrl() + "GCSTATUS.TXT", "NOUS40 KGCS "},
      {server.BackupUrl() + "GCSTATUS.TXT", "NOUS40 KGCS "},
  };
  // The version file sits at kVersionPath from the server root, and the status message, in both
  // folders, starts with its WMO heading.
  for (const auto& c : cases) {
    const Fetched fetched = client.Get(c.url);
    EXPECT_EQ(fetched.status, 200) << c.url.toStdString();
    EXPECT_EQ(fetched.contentType, "text/plain");
    EXPECT_TRUE(fetched.body.startsWith(c.start)) << fetched.body.toStdString();
  }
  EXPECT_EQ(client.Get(server.Url() + ProductServer::kVersionPath).body, version);

  // The status message is issued at the request: its heading and issuance line tell now.
  const QByteArray status = client.Get(server.PrimaryUrl() + "GCSTATUS.TXT").body;
  const QDateTime after = QDateTime::currentDateTimeUtc();
  const QList<QByteArray> lines = status.split('\n');
  ASSERT_GE(lines.size(), 6);
  const QByteArray heading = lines[0].trimmed();
  // The heading ends in the day, hour and minute of the request in UTC; a change of minute during
  // the test is accepted.
  EXPECT_TRUE(heading.endsWith(before.toString("ddHHmm").toLatin1()) ||
              heading.endsWith(after.toString("ddHHmm").toLatin1()))
      << heading.toStdString();
  EXPECT_EQ(lines[1].trimmed(), "GCSTATUS");
  EXPECT_TRUE(status.contains("running normally")) << status.toStdString();
  EXPECT_FALSE(status.toUpper().contains("VALID")) << "the expiry comes from the heading";
  // The message ends with the $$ line and CR LF.
  EXPECT_TRUE(status.endsWith("$$\r\n"));

  // A status message of the test's own replaces it.
  server.AddDocument("GCSTATUS", "Galecrest status\r\nAll servers are down.\r\n");
  EXPECT_EQ(client.Get(server.BackupUrl() + "GCSTATUS.TXT").body, "Galecrest status\r\nAll servers are down.\r\n");
}

}  // namespace
