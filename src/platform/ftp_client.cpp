#include "ftp_client.h"

#include <curl/curl.h>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <memory>
#include <optional>

#include "platform/file_roads.h"

namespace platform {

namespace {

struct Upload {
  QIODevice* file = nullptr;
};

size_t ReadFile(char* buffer, size_t size, size_t count, void* user) {
  auto* upload = static_cast<Upload*>(user);
  const qint64 n = upload->file->read(buffer, qint64(size * count));
  return n < 0 ? CURL_READFUNC_ABORT : size_t(n);
}

// The server's replies as they come; the client's own lines are never kept
// (they carry the password).
struct Replies {
  QString last;
  bool loggedIn = false;
  const FtpControl* control = nullptr;
};

int Trace(CURL*, curl_infotype type, char* data, size_t size, void* user) {
  if (type != CURLINFO_HEADER_IN) return 0;
  auto* replies = static_cast<Replies*>(user);
  QString line = QString::fromLatin1(data, qsizetype(size)).trimmed();
  if (line.isEmpty()) return 0;
  replies->last = line;
  if (!replies->loggedIn && line.startsWith(QLatin1String("230"))) {
    replies->loggedIn = true;
    if (replies->control->onLoggedIn) replies->control->onLoggedIn();
  }
  return 0;
}

int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* control = static_cast<const FtpControl*>(user);
  return control->cancel && control->cancel->load() ? 1 : 0;
}

std::atomic<int> gSessions{0};

int CodeOf(CURLcode code) {
  switch (code) {
    case CURLE_OK:
      return ftp_error::Ok;
    case CURLE_COULDNT_RESOLVE_HOST:
      return ftp_error::NameNotResolved;
    case CURLE_COULDNT_CONNECT:
      return ftp_error::CannotConnect;
    case CURLE_OPERATION_TIMEDOUT:
      return ftp_error::Timeout;
    case CURLE_LOGIN_DENIED:
      return ftp_error::LoginRefused;
    default:
      return ftp_error::Extended;
  }
}

// A failure of the secure connection, named in libcurl's words (detail):
// the server's last reply is then its go-ahead for TLS, which says nothing
// of what went wrong.  nullopt for any other failure.
std::optional<QString> TlsFailure(CURLcode code, const char* detail) {
  const QString what = QString::fromLocal8Bit(detail && *detail ? detail : curl_easy_strerror(code)).trimmed();
  switch (code) {
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
      return QStringLiteral("The server's certificate was not accepted: ") + what;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_USE_SSL_FAILED:
      return QStringLiteral("The secure connection to the server failed: ") + what;
    default:
      return std::nullopt;
  }
}

// libcurl before 8.1 answers an active data connection without its TLS
// handshake, so with a server that wants protected data the upload breaks.
// With those, an active session protects the commands (the login) only and
// sends the data in the clear: the images are public once published.
bool ActiveDataTlsWorks() { return curl_version_info(CURLVERSION_NOW)->version_num >= 0x080100; }

// The folder as a URL path: absolute from the server's root ("%2F"), else from the login folder.
QString FolderPath(const QString& folder) {
  if (folder.isEmpty()) return QString();
  QString path;
  QString rest = folder;
  if (rest.startsWith(QLatin1Char('/'))) {
    path = QStringLiteral("%2F");
    rest = rest.mid(1);
  }
  for (const QString& part : rest.split(QLatin1Char('/'), Qt::SkipEmptyParts))
    path += QString::fromLatin1(QUrl::toPercentEncoding(part)) + QLatin1Char('/');
  return path;
}

}  // namespace

FtpResult FtpPutFiles(const FtpAccount& account, const QString& remoteFolder, const QStringList& localFiles,
                      const FtpControl& control) {
  FtpResult result;
  result.session = ++gSessions;
  static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  if (!initialised) {
    result.code = ftp_error::CannotConnect;
    return result;
  }
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) {
    result.code = ftp_error::CannotConnect;
    return result;
  }
  Replies replies;
  replies.control = &control;
  char errors[CURL_ERROR_SIZE] = {};
  const QByteArray user = account.user.toUtf8(), password = account.password.toUtf8(),
                   ca = account.caFile.toLocal8Bit();
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
  curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
  // Active mode on an old libcurl: TLS on the commands only when the server offers it.
  bool controlOnly = !account.passive && !ActiveDataTlsWorks();
  curl_easy_setopt(c, CURLOPT_USE_SSL, long(controlOnly ? CURLUSESSL_CONTROL : CURLUSESSL_TRY));
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!ca.isEmpty()) curl_easy_setopt(c, CURLOPT_CAINFO, ca.constData());
  curl_easy_setopt(c, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_SINGLECWD));
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, long(account.timeoutSeconds));
  curl_easy_setopt(c, CURLOPT_FTP_RESPONSE_TIMEOUT, long(account.timeoutSeconds));
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, long(account.timeoutSeconds));
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(c, CURLOPT_TRANSFERTEXT, 0L);  // binary
  curl_easy_setopt(c, CURLOPT_READFUNCTION, &ReadFile);
  curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);  // the trace below keeps the server's lines only
  curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, &Trace);
  curl_easy_setopt(c, CURLOPT_DEBUGDATA, &replies);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &Progress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &control);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errors);
  if (account.passive)
    curl_easy_setopt(c, CURLOPT_FTPPORT, static_cast<const char*>(nullptr));
  else
    curl_easy_setopt(c, CURLOPT_FTPPORT, "-");
  const QString base = QStringLiteral("ftp://%1:%2/").arg(account.host).arg(account.port) + FolderPath(remoteFolder);
  for (const QString& local : localFiles) {
    // Only a plain file of the folder's own is put: what a link points to,
    // a named pipe or a device never is.
    ReadFailure failure = ReadFailure::None;
    std::optional<QByteArray> bytes = readOwnFile(local, kReadCap, &failure);
    if (!bytes) {
      result.code = ftp_error::Extended;
      result.reply = QStringLiteral("The file ") + QFileInfo(local).fileName() + QStringLiteral(" cannot be read (") +
                     readFailureText(failure) + QStringLiteral(").");
      result.loggedIn = replies.loggedIn;
      return result;
    }
    QBuffer file(&*bytes);
    file.open(QIODevice::ReadOnly);
    const QString name = QFileInfo(local).fileName();
    const QString temporary = QStringLiteral(".") + name + QStringLiteral(".part");
    const QByteArray url = (base + QString::fromLatin1(QUrl::toPercentEncoding(temporary))).toUtf8();
    const QByteArray from = ("RNFR " + temporary).toUtf8(), to = ("RNTO " + name).toUtf8();
    curl_slist* rename = curl_slist_append(nullptr, from.constData());
    rename = curl_slist_append(rename, to.constData());
    Upload upload{&file};
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_READDATA, &upload);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(file.size()));
    curl_easy_setopt(c, CURLOPT_POSTQUOTE, rename);
    errors[0] = '\0';
    CURLcode code = curl_easy_perform(c);
    if (code == CURLE_USE_SSL_FAILED && controlOnly) {
      // The server offers no TLS at all: plain FTP, as the try above would do.
      controlOnly = false;
      curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_NONE));
      file.seek(0);
      errors[0] = '\0';
      code = curl_easy_perform(c);
    }
    curl_easy_setopt(c, CURLOPT_POSTQUOTE, static_cast<curl_slist*>(nullptr));
    curl_slist_free_all(rename);
    result.loggedIn = replies.loggedIn;
    if (code != CURLE_OK) {
      result.code = CodeOf(code);
      result.reply = TlsFailure(code, errors).value_or(replies.last);
      return result;
    }
    ++result.filesPut;
  }
  return result;
}

}  // namespace platform
