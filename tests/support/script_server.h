#pragma once
// The test servers written in Python (SMTP, FTP): started under Debian's
// python3 on a free port of 127.0.0.1, waited for until they say they
// listen, and ended; and the self-signed certificate of the test run that
// their TLS shows.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>

namespace testing_support {

// A port on 127.0.0.1 that nothing listens on.
int FreeLocalPort();
// A port on 127.0.0.1 that refuses connections and stays so: held by a
// socket that does not listen, for the rest of the test program.
int ClosedLocalPort();

// The certificate and key of the test run, made once ("CN=127.0.0.1").
struct CertificateFiles {
  QString cert, key;
};
const CertificateFiles& TestCertificate();
// A second one of the same form, which no test trusts: a server that shows
// it is one whose certificate does not pass the client's check.
const CertificateFiles& UntrustedCertificate();

// Starts the script of tests/support with argsFor(port) and waits for the
// ready text on its output.  The script binds the port itself, so a port
// taken meanwhile is tried again.  The port, or 0 when it did not come up.
int StartScriptServer(QProcess& process, const QString& script, const std::function<QStringList(int port)>& argsFor,
                      const QByteArray& ready);
// Ends a server started so.
void StopScriptServer(QProcess& process);

}  // namespace testing_support
