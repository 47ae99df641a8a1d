#pragma once
// A TLS front for a plain server of the tests on 127.0.0.1: it takes TLS
// connections with the test run's certificate (TestCertificate, or another
// one given) and relays their bytes to the plain server and back, so that a
// test reaches the same server over https.

#include <QObject>
#include <QSslServer>
#include <QString>

#include "script_server.h"

namespace testing_support {

class TlsRelay : public QObject {
 public:
  // Listens on a free port of 127.0.0.1 and relays to backendPort there,
  // showing certificate (UntrustedCertificate(): one the client refuses).
  explicit TlsRelay(quint16 backendPort, const CertificateFiles& certificate = TestCertificate(),
                    QObject* parent = nullptr);
  bool IsListening() const { return server_.isListening(); }
  quint16 Port() const { return server_.serverPort(); }
  QString Url() const;  // https://127.0.0.1:<port>

 private:
  void Relay();
  QSslServer server_;
  quint16 backend_;
};

// Makes this program's TLS connections trust the test run's certificate
// besides the system's (for the rest of the test program).
void TrustTestCertificate();

}  // namespace testing_support
