#pragma once
// Passwords are kept in the desktop's secret service, never in the settings
// file.  SecretStore is the small interface the settings store talks to;
// KeychainSecretStore is the real one over QtKeychain.

#include <QString>

namespace platform {

class SecretStore {
 public:
  enum class Result { Ok, NotFound, Unavailable };
  // Why the store is unavailable: the service did not answer (or there is
  // none), or it answered and declined (the user declined to make a
  // keyring for the passwords, or refused the access).
  enum class Why { NoAnswer, Declined };
  virtual ~SecretStore() = default;
  virtual Why WhyUnavailable() const { return Why::NoAnswer; }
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

  Why WhyUnavailable() const override { return why_; }

  // How a failed request counts: a request the service never finished did
  // not get an answer; one refused with a denial, or with any other error
  // once the service has answered in this run (a declined "new keyring"
  // prompt ends that way), was declined.
  static Why Classify(bool finished, int keychainError, bool answeredBefore);

 private:
  void Failed(bool finished, int keychainError);
  QString service_;
  int timeoutMs_;
  // Once the service failed or declined, it is not asked again in this run
  // (no second prompt, no second wait).
  bool unavailable_ = false;
  bool answered_ = false;  // a request ended with an answer of the service
  Why why_ = Why::NoAnswer;
};

}  // namespace platform
