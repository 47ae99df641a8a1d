#pragma once
// Passwords are kept in the desktop's secret service, never in the settings
// file.  SecretStore is the small interface the settings store talks to;
// KeychainSecretStore is the real one over QtKeychain.

#include <QString>

namespace platform {

class SecretStore {
 public:
  enum class Result { Ok, NotFound, Unavailable };
  virtual ~SecretStore() = default;
  virtual Result read(const QString& key, QString* value) = 0;
  virtual Result write(const QString& key, const QString& value) = 0;
  virtual Result remove(const QString& key) = 0;
};

class KeychainSecretStore : public SecretStore {
 public:
  // service: the name the entries are filed under; timeoutMs: how long one
  // request may wait for the service before it counts as unavailable.
  explicit KeychainSecretStore(QString service, int timeoutMs = 8000);
  Result read(const QString& key, QString* value) override;
  Result write(const QString& key, const QString& value) override;
  Result remove(const QString& key) override;

  // The store the program uses (service "Galecrest").
  static KeychainSecretStore& instance();

 private:
  QString service_;
  int timeoutMs_;
  bool unavailable_ = false;  // once the service failed to answer, stop waiting on it
};

}  // namespace platform
