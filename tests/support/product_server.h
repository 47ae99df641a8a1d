#pragma once
// A product server on 127.0.0.1 for the tests and for running the program
// against: the clock file, the office bundles, the national and tropical
// bundles and the map data file in the primary folder (/weather/), single
// products in both folders and in the backup folder (/ingest_files/), the
// status message, the version file of the program's web site, and faults to
// order per path.  HTTP/1.1, one request per connection, GET and HEAD.

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <functional>
#include <memory>
#include <variant>

class QTcpSocket;
class QTimer;

namespace testing_support {

class ProductServer : public QObject {
 public:
  // Faults, set per exact path ("/weather/KOUN.zip").
  struct Slow {  // the normal answer after ms milliseconds
    int ms = 0;
  };
  struct Hold {};       // no answer until Release(path); then the normal one
  struct Drop {};       // the connection closed without any response
  struct NotFound {};   // 404 with an HTML page
  struct ErrorPage {};  // 200, text/html, "<html><body>Service Unavailable</body></html>"
  struct ShortBody {};  // the true Content-Length, half the body, then the connection closed
  struct Corrupt {};    // the true headers; the body's bytes after its first quarter overwritten
  struct ServerError {  // that status (500 unless said) with a short HTML page
    int status = 500;
  };
  struct Redirect {  // 302 Found to location ("http://127.0.0.2:8080/weather/KDMX.zip")
    QString location;
  };
  struct Oversize {};    // the true headers but a Content-Length of 1 GiB, a little of the body, then closed
  struct Reset {};       // the true headers, a quarter of the body, then the connection reset
  struct NotZip {};      // 200, application/zip, a Last-Modified of its own, and bytes that are no zip archive
  struct Empty {};       // 200, application/zip, a Last-Modified of its own, and no bytes at all
  struct Drip {          // the true headers, then one byte of the body every everyMs milliseconds, the
    int everyMs = 5000;  // whole body in the end; Release(path) sends the rest at once, Cut(path) hangs up
  };
  using Fault = std::variant<Slow, Hold, Drop, NotFound, ErrorPage, ShortBody, Corrupt, ServerError, Redirect, Oversize,
                             Reset, NotZip, Empty, Drip>;

  // The clock file; SetFault(kClockPath, NotFound{}) makes it missing,
  // ErrorPage{} an HTML page.
  static constexpr const char* kClockPath = "/weather/DATETIME.TXT";
  // The map's data file, built from the products served (see MapDataBytes).
  static constexpr const char* kMapDataPath = "/weather/ActiveWWA.txt";
  // The version file of the program's web site: the program's major and
  // minor version ("4.2"), so that the update check finds it current.
  static constexpr const char* kVersionPath = "/GCversion.txt";

  // The groups that are no office, each under a name of its own in place of
  // an office.  The national products under their catalogue identifiers
  // ("SELWNSUS" ... "STAHRYUS") in KSPC.zip, the tropical ones ("HAPT31US" ...)
  // in KTPC.zip, the day 1 to 3 outlooks as "SWODY1" ... "SWODY3" in
  // SPCNHC.zip; the roundups ("RWRMTMT") as single products only.
  static constexpr const char* kNationalGroup = "KSPC";
  static constexpr const char* kTropicalGroup = "KTPC";
  static constexpr const char* kOutlookGroup = "SPCNHC";
  static constexpr const char* kRoundupGroup = "roundups";

  // Listens on 127.0.0.1 at port (0: any free port).
  explicit ProductServer(quint16 port = 0, QObject* parent = nullptr);
  ~ProductServer() override;
  ProductServer(const ProductServer&) = delete;
  ProductServer& operator=(const ProductServer&) = delete;

  bool IsListening() const { return server_.isListening(); }
  QString ErrorString() const { return server_.errorString(); }
  quint16 Port() const { return server_.serverPort(); }
  QString Url() const;         // http://127.0.0.1:<port>
  QString PrimaryUrl() const;  // Url() + "/weather/"
  QString BackupUrl() const;   // Url() + "/ingest_files/"

  // --- products -------------------------------------------------------------

  // Reads the office sections of the catalogue (galecrest.ini): which
  // office each 8-character product identifier belongs to.  False when
  // the file cannot be read.
  bool LoadCatalogue(const QString& path);
  // Loads the catalogue and every *.txt / *.TXT file below folder: each
  // product whose AWIPS identifier belongs to an office goes to that
  // office's bundle; national, tropical and roundup products go to their
  // groups under the names the program asks for (see GroupNames).  The
  // number of products taken; -1 when the catalogue or the folder cannot
  // be read.
  int LoadProducts(const QString& folder, const QString& cataloguePath);
  // The groups and identifiers under which a product that belongs to no
  // office is served, from its AWIPS identifier ("SEL9", "SWODY1",
  // "TCPAT1", "RWRMT"): SEL, SAW, WOU, SWOMCD, SWODY1-3, PWO and STADTS or
  // STAHRY to KSPC (the outlooks also to SPCNHC); TCP, TCM, TCD of bins 1
  // to 5 and TWO, TWD of the Atlantic and East Pacific to KTPC; a roundup
  // under its identifier and the state of its first UGC ("RWRMT" + "MT").
  // Empty for the others.
  static QList<QPair<QString, QString>> GroupNames(const QString& pil, const QByteArray& product);
  // The centres of counties and zones for the map data file: counties.csv,
  // zones.csv and, where present, zones_retired.csv of the folder (columns
  // ugc, lat, lon).  The number of centres; -1 when neither of the first two
  // can be read.
  int LoadCentres(const QString& geoFolder);
  // Adds a product as it is under its identifier ("TOROUNOK").  The office
  // comes from the catalogue; for identifiers it does not know, "K" and
  // the identifier's characters 4-6 ("PHFO" for HFO).  Gives the office.
  QString AddProduct(const QString& id8, const QByteArray& text);
  void AddProduct(const QString& office, const QString& id8, const QByteArray& text);
  // The product served under an identifier (empty when none is).
  QByteArray Product(const QString& id8) const { return products_.value(id8); }
  void RemoveProduct(const QString& id8);
  void ClearProducts();
  QStringList Offices() const;                           // offices with products, sorted (no groups)
  QStringList Identifiers(const QString& office) const;  // the identifiers of an office or group, sorted

  // A document served as "<name>.TXT" in both product folders, besides the
  // products: older versions ("1_WSWOUNOK") and the status message ("GCSTATUS").
  // Without one of its own the status message is made at each request: a
  // short product issued then, saying that the servers run normally.
  void AddDocument(const QString& name, const QByteArray& bytes) { documents_.insert(name, bytes); }

  // A picture served under its file name ("RADALLUS.GIF") in both product folders.
  void AddPicture(const QString& fileName, const QByteArray& bytes) { pictures_.insert(fileName, bytes); }

  // Replies given in turn to the next requests of a path, before its normal answers.
  struct Scripted {
    int status = 200;
    QByteArray contentType = "text/plain";
    QByteArray body;
  };
  void Script(const QString& path, QList<Scripted> replies) { scripts_.insert(path, std::move(replies)); }
  // A zip archive of one member.
  static QByteArray ZipOf(const QString& memberName, const QByteArray& bytes);

  // The bundle and the member as they are served now (empty when unknown).
  QByteArray BundleBytes(const QString& office);
  QByteArray MemberBytes(const QString& id8);

  // A bundle's Last-Modified, kept until its content changes; a change
  // stamps the time of the next build, always later than the one before.
  void SetLastModified(const QString& office, const QDateTime& when);
  QDateTime LastModified(const QString& office);

  // The map data file as served now, and its Last-Modified (kept like a
  // bundle's).  One line per zone or county of each event in effect in the
  // products served (their VTEC lines followed in order of issue: an event
  // cancelled, expired or upgraded is left out), "code,kind,ugc,end,lon;lat"
  // with the map legend's code ("TOR", "SVA"; others the phenomenon and
  // significance letters, "HTY"), kind Z or C, the event's VTEC end (when
  // shifting: an hour after the build) and the centre from LoadCentres; and
  // one line per LAT...LON polygon of an event, "code,L,ugc,end,lat;lon;...".
  // Sorted, CR LF line ends.
  QByteArray MapDataBytes();
  QDateTime MapDataLastModified();

  // --- time -----------------------------------------------------------------

  // The clock file shows the UTC time moved by this many minutes.
  void SetClockOffsetMinutes(int minutes) { clockOffsetMinutes_ = minutes; }
  int ClockOffsetMinutes() const { return clockOffsetMinutes_; }
  // Products rewritten to the time their bundle is built (see ShiftProduct).
  void SetShiftToNow(bool on);
  // Rebuilds every bundle at its next request (new times when shifting).
  void Refresh();
  // One product moved to nowUtc: the WMO heading's DDHHMM becomes now, each
  // UGC expiry now + 1 hour, the first issuance line after the heading
  // "1030 AM UTC Mon Dec 14 2026".  Everything else unchanged.
  static QByteArray ShiftProduct(const QByteArray& product, const QDateTime& nowUtc);
  // A national or tropical product moved to nowUtc: ShiftProduct, and every
  // other time of the forms DDHHMMZ and DD/HHMMZ (valid periods, watch and
  // storm times) and the "SPC AC 031739" line's time moved as far as the
  // heading, so that periods keep their length ("Valid 031630Z - 041200Z"
  // of a product headed 031740 becomes now - 70 minutes to now + 18:20).
  static QByteArray ShiftNationalProduct(const QByteArray& product, const QDateTime& nowUtc);

  // --- faults and requests --------------------------------------------------

  void SetFault(const QString& path, Fault fault) {
    faults_.insert(path, fault);
    faultOnce_.remove(path);
  }
  // The fault for the next request of path only; the later ones get the
  // normal answer.
  void SetFaultOnce(const QString& path, Fault fault) {
    faults_.insert(path, fault);
    faultOnce_.insert(path);
  }
  // Every reply without its Last-Modified, as a forwarding server that drops
  // the header answers.
  void SetOmitLastModified(bool omit) { omitLastModified_ = omit; }
  void ClearFault(const QString& path) {
    faults_.remove(path);
    faultOnce_.remove(path);
  }
  // Answers the held requests of a path normally, and sends the dripping
  // ones the rest of their body; the fault stays.
  void Release(const QString& path);
  // Hangs up on the held and the dripping requests of a path, without the
  // rest of their answer (as a server that gives up); the fault stays.
  void Cut(const QString& path);
  // The requests held or dripping.
  int Held() const;

  QStringList Requests() const { return requests_; }  // paths in the order asked
  int RequestCount(const QString& path) const { return int(requests_.count(path)); }
  void ClearRequests() { requests_.clear(); }

  // Called with one line per request ("GET /weather/KOUN.zip 200 1234").
  void SetLog(std::function<void(const QString&)> log) { log_ = std::move(log); }

 private:
  struct Response {
    int status = 200;
    QByteArray contentType = "text/plain";
    QByteArray body;
    QByteArray lastModified;
  };
  enum class Answer { Normal, NotFound, ErrorPage, ShortBody, Corrupt };
  struct Generated {
    bool stale = true;
    QDateTime lastModified;
    QByteArray bytes;
  };
  struct Bundle {
    bool stale = true;
    bool lastModifiedSet = false;  // by SetLastModified since the last change
    QDateTime lastModified;
    QMap<QString, QByteArray> members;  // file name -> bytes
    QByteArray zip;
  };
  // A body sent a byte at a time: how much of it went.
  struct Dripping {
    QByteArray body;
    qsizetype sent = 0;
    QPointer<QTimer> timer;
  };
  struct HeldRequest {
    QString path;
    QByteArray method;
    QPointer<QTcpSocket> socket;
    std::shared_ptr<Dripping> drip;  // none: held without an answer
  };

  void Read(QTcpSocket* socket);
  void Reply(QTcpSocket* socket, const QByteArray& method, const QString& path, Answer answer);
  // The reply's status line and headers, up to the blank line.
  QByteArray Header(const Response& response) const;
  void Write(QTcpSocket* socket, const QByteArray& method, const QString& path, const Response& response,
             bool shortBody = false);
  Response Resolve(const QString& path);
  void Changed(const QString& office);
  Bundle& Built(const QString& office);
  QString OfficeOfPil(const QString& pil) const;
  bool ServesBundle(const QString& group) const;
  Generated& BuiltMapData();
  void Log(const QString& line) const;

  QTcpServer server_;
  int clockOffsetMinutes_ = 0;
  bool omitLastModified_ = false;
  bool shiftToNow_ = false;
  QSet<QString> catalogueOffices_;
  QList<QPair<QString, QString>> catalogue_;  // (identifier, office) in file order
  QMap<QString, QByteArray> products_;        // identifier -> its latest product
  QHash<QString, QString> officeOf_;          // identifier -> office
  QMap<QString, Bundle> bundles_;
  QHash<QString, QPair<QByteArray, QByteArray>> centres_;  // UGC -> (lon, lat) as written
  Generated mapData_;
  QHash<QString, Fault> faults_;
  QSet<QString> faultOnce_;
  QHash<QString, QByteArray> documents_;
  QHash<QString, QByteArray> pictures_;
  QHash<QString, QList<Scripted>> scripts_;
  QList<HeldRequest> held_;
  QStringList requests_;
  std::function<void(const QString&)> log_;
};

}  // namespace testing_support
