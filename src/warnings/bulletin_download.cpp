#include "bulletin_download.h"

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QTimeZone>

#include "platform/clock.h"
#include "platform/file_roads.h"
#include "platform/program_folder.h"
#include "platform/servers.h"
#include "platform/system_info.h"
#include "shell/log.h"
#include "shell/main_frame.h"
#include "shell/program_settings.h"
#include "shell/program_state.h"

using platform::DownloadResult;
using platform::DownloadStatus;
using platform::TransferResult;
using platform::TransferStatus;

namespace {

const QString kInetTag = QStringLiteral("MainInet1");

// The largest single product the backup server is asked for.
constexpr qint64 kBackupProductCap = 4 * 1024 * 1024;

// The last 8 characters of the folder, as the log names the server.
QString ServerTail(const QString& folder) { return folder.right(8); }

// A server as the status line and the log name it: host and port (the
// scheme's standard port when the address leaves it out).
QString Where(const QString& host, const QUrl& url) {
  const int port = platform::EffectivePort(url);
  return platform::ServerText(host) + (port > 0 ? QStringLiteral(":%1").arg(port) : QString());
}

// A redirect the transfer did not follow, in a few words: where it went
// and why that is refused (the folder is the server's).
QString RefusedRedirectWords(const TransferResult& reply, const QString& folder) {
  const QUrl& to = reply.refusedRedirect;
  const QString& host = reply.refusedRedirectHost;
  const QString where = Where(host, to);
  // An address of another kind (a file on this computer, an FTP server):
  // its scheme, and its server when it names one.
  const QString scheme = platform::ServerText(to.scheme(), 20);
  if (!scheme.isEmpty() && scheme.compare(QLatin1String("http"), Qt::CaseInsensitive) != 0 &&
      scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
    return QStringLiteral("redirected to another scheme (") + scheme + QLatin1Char(':') +
           (host.isEmpty() ? QString() : QStringLiteral("//") + where) + QLatin1Char(')');
  if (host.compare(QUrl(folder).host(), Qt::CaseInsensitive) != 0)
    return QStringLiteral("redirected to another host (") + where + QLatin1Char(')');
  const QUrl server(folder);
  if (to.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 &&
      server.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0)
    return QStringLiteral("redirected from https to http (") + where + QLatin1Char(')');
  if (to.scheme().compare(server.scheme(), Qt::CaseInsensitive) == 0)
    return QStringLiteral("redirected to another port (") + where + QLatin1Char(')');
  return QStringLiteral("redirected to another scheme (") + scheme + QStringLiteral("://") + where + QLatin1Char(')');
}

// A secure connection refused (the server's certificate, or its TLS).
bool SecureConnectionRefused(const TransferResult& reply) {
  return reply.failure == platform::TransferFailure::CertificateNotTrusted ||
         reply.failure == platform::TransferFailure::SecureConnectionFailed;
}

// A redirect followed to a server that gave no reply for want of a
// connection (nothing listening, a certificate not trusted, the connection
// closed): what a request made there directly would have met.
bool NoConnectionAfterRedirect(const TransferResult& reply) {
  if (reply.status != TransferStatus::HttpError || !reply.refusedRedirect.isEmpty()) return false;
  switch (reply.failure) {
    case platform::TransferFailure::CouldNotConnect:
    case platform::TransferFailure::CertificateNotTrusted:
    case platform::TransferFailure::SecureConnectionFailed:
    case platform::TransferFailure::ConnectionClosed:
      return true;
    case platform::TransferFailure::None:
    case platform::TransferFailure::TooManyRedirects:
      break;
  }
  return false;
}

// The log entry of a server that could not be reached.
void LogCannotConnect(const QString& why, const QString& folder) {
  LogEvent(kInetTag, 12029,
           QStringLiteral("Cannot Connect To Server: :") + why + QStringLiteral(" Server:") + ServerTail(folder));
}

// What went wrong with a reply that is no success, in a few words for the
// status line and the log ("HTTP 500", "redirected to another host ...",
// "could not connect (host:port)" after a redirect).
QString FailureWords(const TransferResult& reply, const QString& folder, qint64 cap) {
  if (!reply.refusedRedirect.isEmpty()) return RefusedRedirectWords(reply, folder);
  if (const QString why = platform::NoReplyWords(reply); !why.isEmpty()) return why;
  switch (reply.status) {
    case TransferStatus::HttpError:
      return reply.httpStatus > 0 ? QStringLiteral("HTTP %1").arg(reply.httpStatus) : QStringLiteral("an error reply");
    case TransferStatus::TooLarge:
      return QStringLiteral("too large (over %1 MB)").arg(cap / (1024 * 1024));
    case TransferStatus::ShortBody:
      return QStringLiteral("the download was cut off");
    case TransferStatus::Busy:
      return QStringLiteral("the transfer was busy");
    default:
      return platform::TransferStatusWord(reply.status);
  }
}

// What the transfer's end means for the check, with the status line and
// log entries of a failed request (file: the name asked for).  why, when
// given, receives what went wrong with a reply that is an Error, and with a
// connection that failed for the server's certificate or its TLS (which
// "Unable to connect to server." alone would not tell).
DownloadStatus Outcome(const TransferResult& reply, const QString& folder, const QString& file, qint64 cap,
                       QString* why) {
  switch (reply.status) {
    case TransferStatus::Ok:
      return DownloadStatus::Ok;
    case TransferStatus::Cancelled:
      return DownloadStatus::Cancelled;
    case TransferStatus::Timeout:
      Frame().SetStatus(QStringLiteral("Connection to server timed out."));
      return DownloadStatus::Timeout;
    case TransferStatus::ConnectFailed:
      if (!platform::internetConnected()) {
        Frame().SetStatus(QStringLiteral("No Internet Connection Detected"));
        return DownloadStatus::ConnectFailed;
      }
      {
        const QString named = platform::NoReplyWords(reply);
        LogCannotConnect(named.isEmpty() ? platform::TransferStatusWord(reply.status) : named, folder);
        if (why && SecureConnectionRefused(reply)) *why = named;
        return DownloadStatus::ConnectFailed;
      }
    case TransferStatus::Busy:
    case TransferStatus::HttpError:
    case TransferStatus::TooLarge:
    case TransferStatus::ShortBody:
      break;
  }
  const QString what = FailureWords(reply, folder, cap);
  // A redirect refused is said as what it is; any other failure as the
  // server's error.
  const QString kind =
      reply.refusedRedirect.isEmpty() ? QStringLiteral("Unknown Error: ") : QStringLiteral("Redirect Not Followed: ");
  LogEvent(kInetTag, reply.httpStatus > 0 ? reply.httpStatus : 1,
           kind + what + QStringLiteral(" for ") + file + QStringLiteral(" Server:") + ServerTail(folder));
  if (why) *why = what;
  return DownloadStatus::Error;
}

// A product that is simply not on the backup server is no error: it is
// logged once a day at most (in the program folder's log).
void LogAbsentProduct(const QString& file, const QString& folder) {
  static QHash<QString, QDate> logged;
  const QDate today = platform::clock().nowLocal().date();
  const QString key = platform::programFolder() + QLatin1Char('/') + file;
  if (logged.value(key) == today) return;
  logged.insert(key, today);
  LogEvent(kInetTag, 404,
           QStringLiteral("Not on the server (logged once a day): ") + file + QStringLiteral(" Server:") +
               ServerTail(folder));
}

// Members of an office's bundle left out for their size: each logged once
// in a program run (a bundle that comes again without a new stamp is read
// at every check).
void LogOversizedMembers(const QString& stem, const QStringList& members) {
  static QSet<QString> logged;
  for (const QString& member : members) {
    const QString key = platform::programFolder() + QLatin1Char('/') + stem + QLatin1Char('/') + member;
    if (logged.contains(key)) continue;
    logged.insert(key);
    LogEvent(kInetTag, 1,
             QStringLiteral("Bundle member left out, too large: ") + member + QStringLiteral(" in ") + stem +
                 QStringLiteral(".zip"));
  }
}

void LogState(int state, const QString& folder) {
  LogVerbose(kInetTag, QStringLiteral("Verbose Logging State: %1 Server: ").arg(state) + ServerTail(folder));
}

// The day, month name and year of an HTTP date ("15 Nov 1994").
bool IsHttpDay(const QString& text) {
  const QLocale c = QLocale::c();
  return c.toDate(text, QStringLiteral("dd MMM yyyy")).isValid() ||
         c.toDate(text.trimmed(), QStringLiteral("d MMM yyyy")).isValid();
}

QString FirstLine(const QString& path) {
  const auto bytes = platform::readWholeFile(path);
  if (!bytes) return QString();
  QByteArray line = bytes->left(bytes->indexOf('\n') < 0 ? bytes->size() : bytes->indexOf('\n'));
  if (line.endsWith('\r')) line.chop(1);
  return QString::fromLatin1(line);
}

// Writes a file of Incoming/ as it came (the folder exists): aside first,
// on the disk (now, or when durable is flushed), then renamed over the old
// one, so that a failure (a full disk) leaves the old file as it was and no
// empty or cut one.  Without durable the caller makes the names durable
// with one platform::syncFolder.
bool WriteIncoming(const QString& path, const QByteArray& bytes, QString* why, platform::DeferredSync* durable) {
  return durable ? durable->replace(path, bytes, why) : platform::replaceFileAtomically(path, bytes, why, false);
}

// A name of Incoming/ as the status line and the log say it.
QString IncomingName(const QString& path) {
  return QStringLiteral("Incoming/") + path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// Whether a folder holds one of the program's own names in Incoming/ (a
// bundle member, the bundle, its time), where a file is to be written: the
// rename that puts the file in place fails on it, at every check.
bool FolderAt(const QString& path) {
  struct stat held {};
  return ::lstat(QFile::encodeName(path).constData(), &held) == 0 && S_ISDIR(held.st_mode);
}

// Frees a name of Incoming/ that a folder holds: an empty folder is
// removed, another moved aside as "<name>.damaged" (or the first free
// "<name>.2.damaged" ...), as the program frees its other own names, and the
// log says which.  The empty text, or why the name cannot be written when
// the folder cannot be taken away ("cannot write Incoming/KDMX.zip: a folder
// holds its name (Permission denied)").
QString FreeIncomingName(const QString& path) {
  QString aside;
  if (const int error = platform::freeName(path, &aside); error != 0)
    return QStringLiteral("cannot write ") + IncomingName(path) + QStringLiteral(": a folder holds its name (") +
           platform::writeErrorText(error) + QLatin1Char(')');
  LogEvent(kInetTag, 1,
           aside.isEmpty() ? QStringLiteral("An empty folder held ") + IncomingName(path) + QStringLiteral(": removed")
                           : QStringLiteral("A folder held ") + IncomingName(path) +
                                 QStringLiteral(": moved aside as ") + IncomingName(aside));
  return QString();
}

}  // namespace

WarningTransferControl::~WarningTransferControl() {
  *alive_ = false;
  Cancel();
}

bool WarningTransferControl::StillExecuting() const {
  return std::any_of(lanes_.begin(), lanes_.end(),
                     [](const platform::HttpTransfer& lane) { return lane.StillExecuting(); });
}

void WarningTransferControl::Cancel() {
  for (platform::HttpTransfer& lane : lanes_) lane.Cancel();
}

bool WarningTransferControl::LaneFree() const {
  return std::any_of(lanes_.begin(), lanes_.end(),
                     [](const platform::HttpTransfer& lane) { return !lane.StillExecuting(); });
}

QCoro::Task<TransferResult> WarningTransferControl::Fetch(QUrl url, int requestTimeout, int wait, qint64 maxBytes,
                                                          std::function<bool(const TransferResult&)> onHeaders) {
  // The first free lane (the first, busy, when none is: it answers Busy).
  platform::HttpTransfer* lane = &lanes_[0];
  for (platform::HttpTransfer& candidate : lanes_)
    if (!candidate.StillExecuting()) {
      lane = &candidate;
      break;
    }
  lane->SetProxy(Options().ProxyServerInUse(), Options().proxyPort);
  platform::TransferLimits limits;
  limits.inactivitySeconds = qMin(requestTimeout, limits_.request);
  limits.deadlineSeconds = qMin(wait, limits_.wait);
  limits.maxBytes = maxBytes;
  limits.onHeaders = std::move(onHeaders);
  // The product data come from the server chosen, never from another host
  // that a redirect (a proxy's login page, a misconfigured server) names.
  limits.sameHostRedirectsOnly = true;
  co_return co_await lane->Get(std::move(url), std::move(limits));
}

QString PrimaryFolder() { return PrimaryProductFolder(); }
QString BackupFolder() { return platform::serverAddress(platform::kBackupServer) + QStringLiteral("/ingest_files/"); }
QString IncomingFolder() { return platform::programPath(QStringLiteral("Incoming")); }

std::optional<QDateTime> ServerClock(const QByteArray& reply) {
  const int crlf = reply.indexOf("\r\n");
  QString text = QString::fromLatin1(crlf < 0 ? reply : reply.mid(crlf + 1)).trimmed();
  if (text.endsWith(QLatin1String(" GMT")) || text.endsWith(QLatin1String(" UTC"))) text.chop(4);
  if (text.endsWith(QLatin1Char('Z'))) text.chop(1);
  static const QStringList forms = {
      QStringLiteral("yyyy-MM-dd HH:mm:ss"),  QStringLiteral("yyyy-MM-ddTHH:mm:ss"),
      QStringLiteral("yyyy-MM-dd HH:mm"),     QStringLiteral("M/d/yyyy h:mm:ss AP"),
      QStringLiteral("M/d/yyyy h:mm AP"),     QStringLiteral("M/d/yyyy H:mm:ss"),
      QStringLiteral("M/d/yyyy H:mm"),        QStringLiteral("ddd, dd MMM yyyy HH:mm:ss"),
      QStringLiteral("dd MMM yyyy HH:mm:ss"),
  };
  const QLocale c = QLocale::c();
  for (const QString& form : forms) {
    QDateTime when = c.toDateTime(text, form);
    if (when.isValid()) {
      when.setTimeSpec(Qt::UTC);
      return when;
    }
  }
  return std::nullopt;
}

QString ChooseServer(const QByteArray& reply, const QDateTime& utcNow) {
  if (reply.isEmpty()) return BackupFolder();
  const std::optional<QDateTime> server = ServerClock(reply);
  if (!server) return BackupFolder();
  if (reply.startsWith('<') || reply.contains(" proxy ")) return BackupFolder();
  // Minute boundaries between the two times.
  auto minutes = [](const QDateTime& t) {
    const qint64 s = t.toSecsSinceEpoch();
    return s >= 0 ? s / 60 : (s - 59) / 60;
  };
  const qint64 boundaries = qAbs(minutes(*server) - minutes(utcNow));
  return boundaries > 20 ? BackupFolder() : PrimaryFolder();
}

QCoro::Task<QString> GetServer(WarningTransferControl& inet) {
  if (!platform::internetConnected()) co_return BackupFolder();
  const QDateTime utcNow = platform::clock().nowUtc();
  if (inet.StillExecuting()) inet.Cancel();
  const TransferResult reply =
      co_await inet.Fetch(QUrl(PrimaryFolder() + QStringLiteral("DATETIME.TXT")), inet.Limits().clock, 40, 64 * 1024);
  if (!reply.ok()) {
    // A primary server refused for its certificate does not heal by
    // itself; the backup server would hide it, so the log names it.
    if (reply.status != TransferStatus::Cancelled && SecureConnectionRefused(reply))
      LogCannotConnect(platform::NoReplyWords(reply), PrimaryFolder());
    co_return BackupFolder();
  }
  co_return ChooseServer(reply.body, utcNow);
}

// --- bundles ----------------------------------------------------------------

bool IsProductMemberName(const QString& name) {
  static const QRegularExpression form(
      QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_]{1,12}\\.[Tt][Xx][Tt]")));
  return form.match(name).hasMatch();
}

std::optional<BundleMembers> ReadBundle(const QByteArray& zip, const BundleLimits& limits, QStringList* oversized) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(zip.constData(), zip_uint64_t(zip.size()), 0, &error);
  if (!source) {
    zip_error_fini(&error);
    return std::nullopt;
  }
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  zip_error_fini(&error);
  if (!archive) {
    zip_source_free(source);
    return std::nullopt;
  }
  BundleMembers members;
  bool damaged = false;
  qint64 total = 0;
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < count && int(members.size()) < limits.maxMembers; ++i) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, zip_uint64_t(i), 0, &stat) != 0) {
      damaged = true;
      break;
    }
    const QString name = QString::fromUtf8(stat.name ? stat.name : "");
    if (!IsProductMemberName(name)) continue;
    if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE) continue;
    if (!(stat.valid & ZIP_STAT_SIZE)) continue;
    if (qint64(stat.size) > limits.maxMemberBytes) {
      if (oversized) *oversized << name + QStringLiteral(" (%1 bytes)").arg(qint64(stat.size));
      continue;
    }
    if (total + qint64(stat.size) > limits.maxTotalBytes) break;
    zip_file_t* member = zip_fopen_index(archive, zip_uint64_t(i), 0);
    if (!member) {
      damaged = true;
      break;
    }
    // Read one byte past the stated size, so that a member larger than it
    // claims is caught.
    QByteArray bytes(qsizetype(stat.size) + 1, Qt::Uninitialized);
    zip_int64_t got = 0;
    while (got < zip_int64_t(bytes.size())) {
      const zip_int64_t n = zip_fread(member, bytes.data() + got, zip_uint64_t(bytes.size() - got));
      if (n < 0) {
        damaged = true;
        break;
      }
      if (n == 0) break;
      got += n;
    }
    zip_fclose(member);
    if (damaged || got != zip_int64_t(stat.size)) {
      damaged = true;
      break;
    }
    bytes.truncate(qsizetype(got));
    total += got;
    members.emplace_back(name, std::move(bytes));
  }
  zip_discard(archive);
  if (damaged) return std::nullopt;
  return members;
}

QCoro::Task<DownloadStatus> DownloadBundle(WarningTransferControl& inet, QString folder, QString stem,
                                           UnpackedProducts* unpacked, BundleLimits limits, QString* writeFailure,
                                           platform::DeferredSync* durable, QString* failure) {
  const QString file = stem + QStringLiteral(".zip");
  auto refused = [failure](const QString& why) {
    if (failure) *failure = why;
  };
  if (inet.StillExecuting()) inet.Cancel();
  LogVerbose(QStringLiteral("GetW"), QStringLiteral("Verbose Logging Get Zip: ") + stem);
  if (!platform::internetConnected()) co_return DownloadStatus::NoNet;

  const QString incoming = IncomingFolder();
  const QString timePath = incoming + QLatin1Char('/') + stem + QStringLiteral(".time");
  const QString zipPath = incoming + QLatin1Char('/') + stem + QStringLiteral(".zip");
  enum class Head { Unseen, Page, Unstamped, Unchanged, New };
  Head head = Head::Unseen;
  QString lastModified;
  auto checkHeaders = [&head, &lastModified, timePath](const TransferResult& reply) {
    lastModified = reply.Header("Last-Modified");
    // A reply without a stamp that can be kept (none at all, as a forwarding
    // server may leave it out, or no date) is taken in as new, unless it is
    // a web page rather than a bundle.
    if (lastModified.isEmpty() || (lastModified.size() > 20 && !IsHttpDay(lastModified.mid(5, 11)))) {
      const bool page = reply.Header("Content-Type").contains(QLatin1String("text/html"), Qt::CaseInsensitive);
      head = page ? Head::Page : Head::Unstamped;
      return !page;
    }
    if (QFile::exists(timePath) && FirstLine(timePath) == lastModified) {
      head = Head::Unchanged;
      return false;
    }
    head = Head::New;
    return true;
  };
  const TransferResult reply = co_await inet.Fetch(QUrl(folder + file), 30, 40, limits.maxBundleBytes, checkHeaders);
  if (reply.status == TransferStatus::Cancelled) co_return DownloadStatus::Cancelled;
  LogState(reply.ok() ? 12 : 11, folder);
  const DownloadStatus outcome = Outcome(reply, folder, file, limits.maxBundleBytes, failure);
  if (outcome != DownloadStatus::Ok) co_return outcome;
  if (head == Head::Unseen) {
    LogEvent(kInetTag, 1,
             QStringLiteral("Unknown Error: no reply for ") + file + QStringLiteral(" Server:") + ServerTail(folder));
    refused(QStringLiteral("no reply"));
    co_return DownloadStatus::Error;
  }
  if (head == Head::Page) {
    LogEvent(kInetTag, 1,
             QStringLiteral("No bundle: the server sent a web page for ") + file + QStringLiteral(" Server:") +
                 ServerTail(folder));
    refused(QStringLiteral("a web page in place of the bundle"));
    co_return DownloadStatus::Error;
  }
  if (head == Head::Unchanged) co_return DownloadStatus::Ok;
  if (head == Head::Unstamped)
    LogVerbose(QStringLiteral("GetW"), QStringLiteral("Verbose Logging Get Zip without Last-Modified: ") + stem);

  // An empty reply is no bundle (an empty zip archive has its end record).
  if (reply.body.isEmpty()) {
    LogEvent(kInetTag, 1,
             QStringLiteral("Empty bundle: the server sent no bytes for ") + file + QStringLiteral(" Server:") +
                 ServerTail(folder));
    refused(QStringLiteral("empty reply"));
    co_return DownloadStatus::Corrupted;
  }
  QStringList oversized;
  std::optional<BundleMembers> members = ReadBundle(reply.body, limits, &oversized);
  LogOversizedMembers(stem, oversized);
  if (!members) {
    LogEvent(kInetTag, 1,
             QStringLiteral("Corrupted bundle: ") + file + QStringLiteral(" is not a readable zip archive Server:") +
                 ServerTail(folder));
    refused(QStringLiteral("not a readable zip archive"));
    co_return DownloadStatus::Corrupted;
  }

  // Members first, then the bundle and, last, its time: a check that stops
  // half-way leaves the old time, so the next check downloads again.
  if (!QDir().mkpath(incoming)) {
    LogEvent(kInetTag, 1, QStringLiteral("Cannot create ") + incoming);
    if (writeFailure && writeFailure->isEmpty()) *writeFailure = QStringLiteral("Cannot create ") + incoming;
    co_return DownloadStatus::Error;
  }
  // A file that cannot be written (a full disk) is said to the check; the
  // products are taken in from memory all the same, and the old time stays,
  // so that the next check downloads the bundle again.
  QString why;
  auto failed = [&](const QString& path) {
    LogEvent(kInetTag, 1, QStringLiteral("Cannot write ") + path + QStringLiteral(": ") + why);
    if (writeFailure && writeFailure->isEmpty()) *writeFailure = why;
  };
  // A name held by a folder that cannot be taken away is no failure of the
  // disk: the office's bundle is not kept, which is said naming the file
  // and why (the products are taken in from memory all the same).
  auto freed = [&](const QString& path) {
    if (!FolderAt(path)) return true;
    const QString held = FreeIncomingName(path);
    if (held.isEmpty()) return true;
    LogEvent(kInetTag, 75, QStringLiteral("Path/File access error: ") + held);
    if (failure && failure->isEmpty()) *failure = held;
    return false;
  };
  // Writes a file of Incoming/; a write that fails on a folder at its name
  // is made again once the folder is taken away.  False when it was not
  // written (which is said).
  auto put = [&](const QString& path, const QByteArray& bytes) {
    if (WriteIncoming(path, bytes, &why, durable)) return true;
    if (FolderAt(path)) {
      if (!freed(path)) return false;
      if (WriteIncoming(path, bytes, &why, durable)) return true;
    }
    failed(path);
    return false;
  };
  bool written = true;
  for (auto& [name, bytes] : *members) {
    if (written) written = put(incoming + QLatin1Char('/') + name, bytes);
    if (unpacked) unpacked->insert(name.left(name.size() - 4).toUpper(), std::move(bytes));
  }
  if (!written) {
    if (!durable) platform::syncFolder(incoming);
    co_return DownloadStatus::Error;
  }
  // The bundle as received, for the record (nothing reads it back).
  put(zipPath, reply.body);
  // A bundle without a stamp leaves none: the next check downloads again;
  // so does one whose time cannot be written.
  const bool timeFree = freed(timePath);
  if (timeFree && head == Head::Unstamped) {
    QFile::remove(timePath);
  } else if (timeFree && lastModified.size() > 20 && durable) {
    durable->replaceAfter(timePath, lastModified.toLatin1() + "\r\n");
  } else if (timeFree && lastModified.size() > 20 &&
             !platform::replaceFileAtomically(timePath, lastModified.toLatin1() + "\r\n", &why)) {
    failed(timePath);
  }
  if (!durable) platform::syncFolder(incoming);
  co_return DownloadStatus::Ok;
}

// --- backup products ----------------------------------------------------------

std::optional<QByteArray> CleanBackupReply(const QByteArray& reply) {
  if (reply.startsWith('<') || reply.contains("<HTML>") || reply.contains(" proxy ") || reply.size() < 10)
    return std::nullopt;
  QByteArray text;
  text.reserve(reply.size() + reply.size() / 16);
  for (char c : reply) {
    if (c == '\r') continue;
    if (c == '\n') text += '\r';
    text += c;
  }
  const int etx = text.indexOf('\x03', 1);
  if (etx > 0) text.truncate(etx);
  return text;
}

QCoro::Task<BackupReply> RequestBackupProduct(WarningTransferControl* inet, QString folder, QString id) {
  BackupReply result;
  if (!platform::internetConnected()) {
    result.offline = true;
    co_return result;
  }
  LogVerbose(QStringLiteral("GetWarn"), QStringLiteral("Verbose Logging Using backup server."));
  if (!inet->LaneFree()) inet->Cancel();
  result.reply = co_await inet->Fetch(QUrl(folder + id + QStringLiteral(".TXT")), 30, 40, kBackupProductCap);
  // A redirect to where no connection can be made fails every product
  // after it as well: it ends the walk as the server itself out of reach.
  if (NoConnectionAfterRedirect(result.reply)) result.reply.status = TransferStatus::ConnectFailed;
  co_return result;
}

DownloadResult BackupProductResult(const BackupReply& backup, const QString& folder, const QString& id,
                                   QString* failure, bool* refusedRedirect) {
  const QString file = id + QStringLiteral(".TXT");
  const TransferResult& reply = backup.reply;
  DownloadResult result;
  result.status = DownloadStatus::Error;
  if (refusedRedirect) *refusedRedirect = false;
  if (backup.offline) {
    result.status = DownloadStatus::NoNet;
    return result;
  }
  if (reply.status == TransferStatus::Cancelled) {
    result.status = DownloadStatus::Cancelled;
    return result;
  }
  LogState(reply.ok() ? 12 : 11, folder);
  if (reply.status == TransferStatus::HttpError && reply.httpStatus == 404 && reply.refusedRedirect.isEmpty()) {
    LogAbsentProduct(file, folder);
    return result;
  }
  result.status = Outcome(reply, folder, file, kBackupProductCap, failure);
  if (refusedRedirect) *refusedRedirect = !reply.refusedRedirect.isEmpty();
  if (result.status != DownloadStatus::Ok) return result;
  std::optional<QByteArray> text = CleanBackupReply(reply.body);
  if (!text) {
    LogEvent(kInetTag, 1,
             QStringLiteral("No product: the server sent a web page or an empty reply for ") + file +
                 QStringLiteral(" Server:") + ServerTail(folder));
    if (failure) *failure = QStringLiteral("a web page in place of the product");
    result.status = DownloadStatus::Error;
    return result;
  }
  result.data = std::move(*text);
  return result;
}
