#pragma once
// Files put on an FTP server over one connection: host, port, user and
// password, passive or active, a remote folder changed into as a CWD
// takes it ("/public_html" from the server's root, "maps" from the login
// folder, empty: the login folder).  AUTH TLS whenever the server offers
// it, its certificate and host name checked; plain FTP only with a server
// that offers no TLS.  (In active mode on a libcurl older than 8.1 only
// the commands are protected: see the source.)  Each file goes up under a temporary name and is
// renamed over its real name once complete.  Results are the Internet error
// codes the program's texts know.

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

namespace platform {

struct FtpAccount {
  QString host;
  int port = 21;
  QString user, password;
  bool passive = true;
  QString caFile;  // a further certificate to trust (tests); empty: the system's
  int timeoutSeconds = 60;
};

// Internet error codes of the results.
namespace ftp_error {
inline constexpr int Ok = 0;
inline constexpr int Timeout = 12002;   // no answer in time
inline constexpr int Extended = 12003;  // the server refused: its reply is the last response info
inline constexpr int NameNotResolved = 12007;
inline constexpr int LoginRefused = 12014;
inline constexpr int CannotConnect = 12029;
}  // namespace ftp_error

struct FtpResult {
  int code = ftp_error::Ok;
  int filesPut = 0;
  // The text of a refusal (12003): the server's last reply line, or, when
  // TLS failed (a certificate that is not trusted), what went wrong with it.
  QString reply;
  int session = 0;        // this upload's number in the process (1, 2, ...)
  bool loggedIn = false;  // the server took the login
  bool ok() const { return code == ftp_error::Ok; }
};

struct FtpControl {
  // Set from another thread, ends the upload at the next chance (a failure).
  const std::atomic<bool>* cancel = nullptr;
  // Called (on the uploading thread) once the server has taken the login.
  std::function<void()> onLoggedIn;
};

// Puts the local files, in order, into the remote folder under their own
// names; stops at the first failure.  It blocks while it works and touches
// nothing shared, so it may run on a worker thread; the caller hands a
// refusal's reply to setLastResponseInfo itself.
FtpResult FtpPutFiles(const FtpAccount& account, const QString& remoteFolder, const QStringList& localFiles,
                      const FtpControl& control = {});

}  // namespace platform
