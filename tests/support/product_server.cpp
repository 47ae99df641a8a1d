#include "product_server.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include <zip.h>

namespace testing_support {

namespace {

constexpr qsizetype kMaxRequestHeader = 64 * 1024;
const QByteArray kNotFoundPage = "<html><body>Not Found</body></html>";
const QByteArray kErrorPage = "<html><body>Service Unavailable</body></html>";

// A line without its end, and its end ("\n", "\r\n", "\r\r\n" or none).
struct Line {
  QByteArray text;
  QByteArray end;
};

QList<Line> SplitLines(const QByteArray& bytes) {
  QList<Line> lines;
  qsizetype pos = 0;
  while (pos < bytes.size()) {
    const qsizetype lf = bytes.indexOf('\n', pos);
    const qsizetype stop = lf < 0 ? bytes.size() : lf + 1;
    qsizetype textEnd = lf < 0 ? stop : lf;
    while (textEnd > pos && bytes[textEnd - 1] == '\r') --textEnd;
    lines.append({bytes.mid(pos, textEnd - pos), bytes.mid(textEnd, stop - textEnd)});
    pos = stop;
  }
  return lines;
}

QByteArray JoinLines(const QList<Line>& lines) {
  QByteArray out;
  for (const Line& line : lines) out += line.text + line.end;
  return out;
}

bool AllDigits(const QByteArray& text, qsizetype from, qsizetype count) {
  if (from < 0 || from + count > text.size()) return false;
  for (qsizetype i = from; i < from + count; ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

// The WMO heading ("WFUS54 KOUN 121445"): the first line whose
// characters 13-18 are digits.
qsizetype HeadingIndex(const QList<Line>& lines) {
  for (qsizetype i = 0; i < lines.size(); ++i)
    if (AllDigits(lines[i].text, 12, 6)) return i;
  return -1;
}

// The AWIPS identifier: the line after the heading, first 6 characters.
QString PilOf(const QByteArray& product) {
  const QList<Line> lines = SplitLines(product);
  const qsizetype heading = HeadingIndex(lines);
  if (heading < 0 || heading + 1 >= lines.size()) return QString();
  const QByteArray pil = lines[heading + 1].text.trimmed().left(6);
  return pil.size() == 6 ? QString::fromLatin1(pil) : QString();
}

// The products of a file: each SOH ... ETX frame, or the whole file.
QList<QByteArray> SplitCapture(const QByteArray& file) {
  qsizetype soh = file.indexOf('\x01');
  if (soh < 0) return {file};
  QList<QByteArray> products;
  while (soh >= 0) {
    const qsizetype start = soh + 1;
    const qsizetype next = file.indexOf('\x01', start);
    qsizetype end = next < 0 ? file.size() : next;
    const qsizetype etx = file.indexOf('\x03', start);
    if (etx >= 0 && etx < end) end = etx;
    products << file.mid(start, end - start);
    soh = next;
  }
  return products;
}

// "OKC027-..." or "OKZ025-...": the first line of a UGC block.
bool IsUgcStart(const QByteArray& text) {
  if (text.size() < 6) return false;
  auto letter = [](char c) { return c >= 'A' && c <= 'Z'; };
  return letter(text[0]) && letter(text[1]) && (text[2] == 'C' || text[2] == 'Z') && AllDigits(text, 3, 3);
}

// Where a UGC line's trailing "DDHHMM-" starts; -1 when it has none.
qsizetype UgcTimeAt(const QByteArray& text) {
  qsizetype end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  if (end < 7 || text[end - 1] != '-') return -1;
  const qsizetype at = end - 7;
  if (!AllDigits(text, at, 6)) return -1;
  if (at > 0 && text[at - 1] != '-') return -1;
  return at;
}

// "1221 AM CDT THU MAY 7 2015": a year 20xx and AM, PM, UTC or Z as words.
bool IsIssuanceLine(const QByteArray& text) {
  bool year = false, mark = false;
  for (const QByteArray& word : text.split(' ')) {
    if (word.size() == 4 && word.startsWith("20") && AllDigits(word, 0, 4)) year = true;
    if (word == "AM" || word == "PM" || word == "UTC" || word == "Z") mark = true;
  }
  return year && mark;
}

QByteArray Rfc1123(const QDateTime& when) {
  return QLocale::c().toString(when.toUTC(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'")).toLatin1();
}

// The zip archive of the members, built in memory.
QByteArray Zip(const QMap<QString, QByteArray>& members, const QDateTime& modified) {
  if (members.isEmpty()) {
    // libzip writes no archive without members; an empty zip is the end record alone.
    QByteArray end("PK\x05\x06", 4);
    end.append(18, '\0');
    return end;
  }
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_t* archive = buffer ? zip_open_from_source(buffer, ZIP_TRUNCATE, &error) : nullptr;
  zip_error_fini(&error);
  if (!archive) {
    if (buffer) zip_source_free(buffer);
    return QByteArray();
  }
  zip_source_keep(buffer);
  for (auto it = members.cbegin(); it != members.cend(); ++it) {
    zip_source_t* data = zip_source_buffer(archive, it.value().constData(), zip_uint64_t(it.value().size()), 0);
    if (!data) continue;
    const zip_int64_t index = zip_file_add(archive, it.key().toUtf8().constData(), data, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      zip_source_free(data);
      continue;
    }
    zip_file_set_mtime(archive, zip_uint64_t(index), time_t(modified.toSecsSinceEpoch()), 0);
  }
  QByteArray bytes;
  if (zip_close(archive) != 0) {
    zip_discard(archive);
  } else if (zip_source_open(buffer) == 0) {
    zip_source_seek(buffer, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(buffer);
    zip_source_seek(buffer, 0, SEEK_SET);
    if (size > 0) {
      bytes.resize(size);
      if (zip_source_read(buffer, bytes.data(), zip_uint64_t(size)) != size) bytes.clear();
    }
    zip_source_close(buffer);
  }
  zip_source_free(buffer);
  return bytes;
}

QByteArray ReasonPhrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 400:
      return "Bad Request";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
  }
  return "Error";
}

}  // namespace

ProductServer::ProductServer(quint16 port, QObject* parent) : QObject(parent) {
  connect(&server_, &QTcpServer::newConnection, this, [this] {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
      connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Read(socket); });
      connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
  });
  server_.listen(QHostAddress::LocalHost, port);
}

ProductServer::~ProductServer() {
  server_.close();
  qDeleteAll(server_.findChildren<QTcpSocket*>());
}

QString ProductServer::Url() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }
QString ProductServer::PrimaryUrl() const { return Url() + QStringLiteral("/weather/"); }
QString ProductServer::BackupUrl() const { return Url() + QStringLiteral("/ingest_files/"); }

// --- products ---------------------------------------------------------------

bool ProductServer::LoadCatalogue(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  catalogue_.clear();
  catalogueOffices_.clear();
  QString section;
  for (const Line& line : SplitLines(file.readAll())) {
    const QString text = QString::fromLatin1(line.text).trimmed();
    if (text.startsWith(u'[') && text.endsWith(u']')) {
      const QString name = text.mid(1, text.size() - 2);
      const bool office = name == QStringLiteral("PHFO") ||
                          (name.size() == 4 && name[0] == u'K' &&
                           std::all_of(name.begin() + 1, name.end(), [](QChar c) { return c >= u'A' && c <= u'Z'; }));
      section = office ? name : QString();
      if (office) catalogueOffices_.insert(name);
      continue;
    }
    // "TOROUN,KOUN,TOROUNOK"
    if (section.isEmpty() || text.size() < 20 || text[6] != u',' || text[11] != u',') continue;
    catalogue_.append({text.mid(12, 8), text.mid(7, 4)});
  }
  return true;
}

int ProductServer::LoadProducts(const QString& folder, const QString& cataloguePath) {
  if (!LoadCatalogue(cataloguePath) || !QFileInfo(folder).isDir()) return -1;
  QStringList files;
  QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QString suffix = QFileInfo(path).suffix();
    if (suffix == QStringLiteral("txt") || suffix == QStringLiteral("TXT")) files << path;
  }
  files.sort();
  int taken = 0;
  for (const QString& path : files) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) continue;
    for (const QByteArray& product : SplitCapture(file.readAll())) {
      const QString pil = PilOf(product);
      if (pil.isEmpty()) continue;
      for (const auto& [id8, office] : catalogue_) {
        if (!id8.startsWith(pil)) continue;
        AddProduct(office, id8, product);
        ++taken;
        break;
      }
    }
  }
  return taken;
}

QString ProductServer::AddProduct(const QString& id8, const QByteArray& text) {
  QString office;
  for (const auto& [id, itsOffice] : catalogue_) {
    if (id == id8) {
      office = itsOffice;
      break;
    }
  }
  if (office.isEmpty()) {
    const QString place = id8.mid(3, 3);
    office = place == QStringLiteral("HFO") ? QStringLiteral("PHFO") : QStringLiteral("K") + place;
  }
  AddProduct(office, id8, text);
  return office;
}

void ProductServer::AddProduct(const QString& office, const QString& id8, const QByteArray& text) {
  const QString before = officeOf_.value(id8);
  if (!before.isEmpty() && before != office) Changed(before);
  // A bundle holds the latest product of each identifier.
  products_[id8] = text;
  officeOf_.insert(id8, office);
  Changed(office);
}

void ProductServer::RemoveProduct(const QString& id8) {
  if (!products_.remove(id8)) return;
  Changed(officeOf_.take(id8));
}

void ProductServer::ClearProducts() {
  const QStringList offices = Offices();
  products_.clear();
  officeOf_.clear();
  for (const QString& office : offices) Changed(office);
}

QStringList ProductServer::Offices() const {
  QStringList offices;
  for (const QString& office : officeOf_)
    if (!offices.contains(office)) offices << office;
  offices.sort();
  return offices;
}

QStringList ProductServer::Identifiers(const QString& office) const {
  QStringList ids;
  for (auto it = officeOf_.cbegin(); it != officeOf_.cend(); ++it)
    if (it.value() == office) ids << it.key();
  ids.sort();
  return ids;
}

QByteArray ProductServer::BundleBytes(const QString& office) {
  if (!bundles_.contains(office) && !catalogueOffices_.contains(office)) return QByteArray();
  return Built(office).zip;
}

QByteArray ProductServer::MemberBytes(const QString& id8) {
  if (!officeOf_.contains(id8)) return QByteArray();
  return Built(officeOf_.value(id8)).members.value(id8 + QStringLiteral(".txt"));
}

void ProductServer::SetLastModified(const QString& office, const QDateTime& when) {
  Bundle& bundle = bundles_[office];
  bundle.lastModified = when.toUTC();
  bundle.lastModifiedSet = true;
}

QDateTime ProductServer::LastModified(const QString& office) { return Built(office).lastModified; }

void ProductServer::Changed(const QString& office) {
  Bundle& bundle = bundles_[office];
  bundle.stale = true;
  bundle.lastModifiedSet = false;
}

ProductServer::Bundle& ProductServer::Built(const QString& office) {
  Bundle& bundle = bundles_[office];
  if (!bundle.stale) return bundle;
  QDateTime now = QDateTime::currentDateTimeUtc();
  now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
  bundle.members.clear();
  for (auto it = officeOf_.cbegin(); it != officeOf_.cend(); ++it) {
    if (it.value() != office) continue;
    const QByteArray product = products_.value(it.key());
    bundle.members.insert(it.key() + QStringLiteral(".txt"), shiftToNow_ ? ShiftProduct(product, now) : product);
  }
  if (!bundle.lastModifiedSet) {
    // Later than the previous stamp, so that a client sees every change.
    const QDateTime previous = bundle.lastModified;
    bundle.lastModified = previous.isValid() && previous >= now ? previous.addSecs(1) : now;
  }
  bundle.zip = Zip(bundle.members, bundle.lastModified);
  bundle.stale = false;
  return bundle;
}

// --- time -------------------------------------------------------------------

void ProductServer::SetShiftToNow(bool on) {
  if (shiftToNow_ == on) return;
  shiftToNow_ = on;
  Refresh();
}

void ProductServer::Refresh() {
  for (const QString& office : bundles_.keys()) Changed(office);
}

QByteArray ProductServer::ShiftProduct(const QByteArray& product, const QDateTime& nowUtc) {
  QList<Line> lines = SplitLines(product);
  const qsizetype heading = HeadingIndex(lines);
  if (heading < 0) return product;
  const QDateTime now = nowUtc.toUTC();
  const QByteArray headingTime = now.toString(QStringLiteral("ddHHmm")).toLatin1();
  const QByteArray expires = now.addSecs(3600).toString(QStringLiteral("ddHHmm")).toLatin1();
  lines[heading].text.replace(12, 6, headingTime);
  bool inUgc = false, issuanceDone = false;
  for (qsizetype i = heading + 1; i < lines.size(); ++i) {
    QByteArray& text = lines[i].text;
    if (IsUgcStart(text)) inUgc = true;
    if (inUgc) {
      const qsizetype at = UgcTimeAt(text);
      if (at >= 0) {
        text.replace(at, 6, expires);
        inUgc = false;
      } else if (!text.trimmed().endsWith('-')) {
        inUgc = false;
      }
      continue;
    }
    if (!issuanceDone && IsIssuanceLine(text)) {
      text = QLocale::c().toString(now, QStringLiteral("hmm AP 'UTC' ddd MMM d yyyy")).toLatin1();
      issuanceDone = true;
    }
  }
  return JoinLines(lines);
}

// --- HTTP -------------------------------------------------------------------

void ProductServer::Read(QTcpSocket* socket) {
  if (socket->property("gcAnswered").toBool()) {
    socket->readAll();
    return;
  }
  const QByteArray request = socket->property("gcRequest").toByteArray() + socket->readAll();
  const qsizetype headerEnd = request.indexOf("\r\n\r\n");
  if (headerEnd < 0) {
    if (request.size() > kMaxRequestHeader)
      socket->abort();
    else
      socket->setProperty("gcRequest", request);
    return;
  }
  socket->setProperty("gcAnswered", true);
  socket->setProperty("gcRequest", QVariant());
  const QList<QByteArray> first = request.left(request.indexOf("\r\n")).split(' ');
  const QByteArray method = first.value(0);
  QByteArray target = first.value(1);
  if (const qsizetype query = target.indexOf('?'); query >= 0) target.truncate(query);
  const QString path = QString::fromLatin1(target);
  requests_ << path;
  if (first.size() != 3 || !target.startsWith('/')) {
    Write(socket, method, path, {400, "text/html", "<html><body>Bad Request</body></html>", {}});
    return;
  }
  if (method != "GET" && method != "HEAD") {
    Write(socket, method, path, {405, "text/html", "<html><body>Method Not Allowed</body></html>", {}});
    return;
  }
  const auto fault = faults_.constFind(path);
  if (fault == faults_.cend()) {
    Reply(socket, method, path, Answer::Normal);
    return;
  }
  std::visit(
      [&](const auto& kind) {
        using Kind = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<Kind, Slow>) {
          QPointer<QTcpSocket> guarded(socket);
          QTimer::singleShot(kind.ms, socket, [this, guarded, method, path] {
            if (guarded) Reply(guarded, method, path, Answer::Normal);
          });
        } else if constexpr (std::is_same_v<Kind, Hold>) {
          held_.append({path, method, QPointer<QTcpSocket>(socket)});
        } else if constexpr (std::is_same_v<Kind, Drop>) {
          Log(QStringLiteral("%1 %2 dropped").arg(QString::fromLatin1(method), path));
          socket->disconnectFromHost();
        } else if constexpr (std::is_same_v<Kind, NotFound>) {
          Reply(socket, method, path, Answer::NotFound);
        } else if constexpr (std::is_same_v<Kind, ErrorPage>) {
          Reply(socket, method, path, Answer::ErrorPage);
        } else if constexpr (std::is_same_v<Kind, ShortBody>) {
          Reply(socket, method, path, Answer::ShortBody);
        } else if constexpr (std::is_same_v<Kind, Corrupt>) {
          Reply(socket, method, path, Answer::Corrupt);
        }
      },
      fault.value());
}

void ProductServer::Release(const QString& path) {
  const QList<HeldRequest> held = held_;
  held_.erase(std::remove_if(held_.begin(), held_.end(), [&](const HeldRequest& h) { return h.path == path; }),
              held_.end());
  for (const HeldRequest& request : held)
    if (request.path == path && request.socket) Reply(request.socket, request.method, path, Answer::Normal);
}

int ProductServer::Held() const {
  return int(std::count_if(held_.cbegin(), held_.cend(), [](const HeldRequest& h) { return !h.socket.isNull(); }));
}

QByteArray ProductServer::ZipOf(const QString& memberName, const QByteArray& bytes) {
  QMap<QString, QByteArray> members;
  members.insert(memberName, bytes);
  return Zip(members, QDateTime::currentDateTimeUtc());
}

void ProductServer::Reply(QTcpSocket* socket, const QByteArray& method, const QString& path, Answer answer) {
  auto script = scripts_.find(path);
  if (answer == Answer::Normal && script != scripts_.end() && !script->isEmpty()) {
    const Scripted next = script->takeFirst();
    Write(socket, method, path, {next.status, next.contentType, next.body, {}});
    return;
  }
  Response response;
  switch (answer) {
    case Answer::NotFound:
      response = {404, "text/html", kNotFoundPage, {}};
      break;
    case Answer::ErrorPage:
      response = {200, "text/html", kErrorPage, {}};
      break;
    case Answer::Corrupt:
      response = Resolve(path);
      for (qsizetype i = response.body.size() / 4; i < response.body.size(); ++i) response.body[i] = char(0xA5);
      break;
    case Answer::Normal:
    case Answer::ShortBody:
      response = Resolve(path);
      break;
  }
  Write(socket, method, path, response, answer == Answer::ShortBody);
}

ProductServer::Response ProductServer::Resolve(const QString& path) {
  const Response notFound{404, "text/html", kNotFoundPage, {}};
  if (path == QLatin1String(kClockPath)) {
    const QDateTime clock = QDateTime::currentDateTimeUtc().addSecs(qint64(clockOffsetMinutes_) * 60);
    return {200,
            "text/plain",
            "DATETIME\r\n" + clock.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1() + "\r\n",
            {}};
  }
  static const QString weather = QStringLiteral("/weather/");
  if (path.startsWith(weather) && path.endsWith(QStringLiteral(".zip"))) {
    const QString office = path.mid(weather.size(), path.size() - weather.size() - 4);
    if (!catalogueOffices_.contains(office) && !Offices().contains(office)) return notFound;
    const Bundle& bundle = Built(office);
    return {200, "application/zip", bundle.zip, Rfc1123(bundle.lastModified)};
  }
  static const QString ingest = QStringLiteral("/ingest_files/");
  for (const QString& folder : {ingest, weather}) {
    if (!path.startsWith(folder)) continue;
    const QString file = path.mid(folder.size());
    if (pictures_.contains(file)) {
      const QString ext = file.section(QLatin1Char('.'), -1).toLower();
      const QByteArray type = ext == QLatin1String("gif")   ? "image/gif"
                              : ext == QLatin1String("png") ? "image/png"
                                                            : "image/jpeg";
      return {200, type, pictures_.value(file), {}};
    }
    if (!path.endsWith(QStringLiteral(".TXT"))) continue;
    const QString name = path.mid(folder.size(), path.size() - folder.size() - 4);
    if (documents_.contains(name)) return {200, "text/plain", documents_.value(name), {}};
    if (!officeOf_.contains(name)) return notFound;
    return {200, "text/plain", MemberBytes(name), {}};
  }
  return notFound;
}

void ProductServer::Write(QTcpSocket* socket, const QByteArray& method, const QString& path, const Response& response,
                          bool shortBody) {
  const bool head = method == "HEAD";
  QByteArray header = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + ReasonPhrase(response.status) +
                      "\r\nContent-Type: " + response.contentType +
                      "\r\nContent-Length: " + QByteArray::number(response.body.size());
  if (!response.lastModified.isEmpty()) header += "\r\nLast-Modified: " + response.lastModified;
  if (response.status == 405) header += "\r\nAllow: GET, HEAD";
  header += "\r\nConnection: close\r\n\r\n";
  socket->write(header);
  qsizetype sent = 0;
  if (!head) {
    sent = shortBody ? response.body.size() / 2 : response.body.size();
    socket->write(response.body.constData(), sent);
  }
  socket->disconnectFromHost();
  Log(QStringLiteral("%1 %2 %3 %4%5")
          .arg(QString::fromLatin1(method), path)
          .arg(response.status)
          .arg(sent)
          .arg(shortBody ? QStringLiteral(" (short)") : QString()));
}

void ProductServer::Log(const QString& line) const {
  if (log_) log_(line);
}

}  // namespace testing_support
