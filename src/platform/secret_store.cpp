/*
 * Passwords are read, written and deleted through QtKeychain jobs. runJob runs each job
 * synchronously in a local event loop with a time limit. classify maps the job's error to Ok,
 * NotFound or Unavailable. Each store method then either records that the service answered, or
 * calls Failed, which marks the whole store unavailable and fixes the reason WhyUnavailable
 * reports. After the first failure, no method contacts the service again.
 */
#include "secret_store.h"

#include <qt6keychain/keychain.h>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <memory>

namespace platform {

namespace {

struct Outcome {
  bool finished = false;
  QKeychain::Error error = QKeychain::NoError;
  QString text;
};

// Runs one keychain job to its end, or until the timeout, in a local event
// loop.  The job deletes itself when it finishes, even after a time-out,
// so nothing it calls back into is freed under it.
template <typename Job, typename Setup>
Outcome runJob(const QString& service, int timeoutMs, Setup&& setup) {
  // The result is shared with the finished handler, so it stays alive as long as any copy of that
  // lambda does.
  auto outcome = std::make_shared<Outcome>();
  // Without an application object no event loop can run; NoBackendAvailable with finished still
  // false makes Classify report NoAnswer.
  if (!QCoreApplication::instance()) {
    outcome->error = QKeychain::NoBackendAvailable;
    return *outcome;
  }
  auto* job = new Job(service);
  job->setAutoDelete(true);
  job->setInsecureFallback(false);
  setup(job);
  QEventLoop loop;
  QObject::connect(job, &QKeychain::Job::finished, &loop, [outcome, &loop](QKeychain::Job* j) {
    outcome->finished = true;
    outcome->error = j->error();
    if (auto* r = qobject_cast<QKeychain::ReadPasswordJob*>(j)) outcome->text = r->textData();
    loop.quit();
  });
  QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
  job->start();
  // exec is skipped when the handler already ran during start(); ExcludeUserInputEvents keeps
  // clicks and keys from being handled while the loop waits.
  if (!outcome->finished) loop.exec(QEventLoop::ExcludeUserInputEvents);
  // On a time-out the handler is cut off, so a later finish cannot touch the destroyed loop, and
  // the request counts as OtherError.
  if (!outcome->finished) {
    QObject::disconnect(job, &QKeychain::Job::finished, &loop, nullptr);
    outcome->error = QKeychain::OtherError;
  }
  return *outcome;
}

SecretStore::Result classify(const Outcome& o) {
  if (o.error == QKeychain::NoError) return SecretStore::Result::Ok;
  if (o.error == QKeychain::EntryNotFound) return SecretStore::Result::NotFound;
  return SecretStore::Result::Unavailable;
}

}  // namespace

// For example, a finished request failing with OtherError is Declined when an earlier request in
// this run got an answer, and NoAnswer otherwise.
SecretStore::Why KeychainSecretStore::Classify(bool finished, int keychainError, bool answeredBefore) {
  if (!finished || keychainError == QKeychain::NoBackendAvailable) return Why::NoAnswer;
  if (keychainError == QKeychain::AccessDeniedByUser || keychainError == QKeychain::AccessDenied) return Why::Declined;
  return answeredBefore ? Why::Declined : Why::NoAnswer;
}

void KeychainSecretStore::Failed(bool finished, int keychainError) {
  unavailable_ = true;
  why_ = Classify(finished, keychainError, answered_);
}

KeychainSecretStore::KeychainSecretStore(QString service, int timeoutMs)
    : service_(std::move(service)), timeoutMs_(timeoutMs) {}

KeychainSecretStore& KeychainSecretStore::instance() {
  static KeychainSecretStore store(QStringLiteral("Galecrest"));
  return store;
}

SecretStore::Result KeychainSecretStore::read(const QString& key, QString* value) {
  if (unavailable_) return Result::Unavailable;
  Outcome o = runJob<QKeychain::ReadPasswordJob>(service_, timeoutMs_, [&](auto* job) { job->setKey(key); });
  Result r = classify(o);
  // NotFound is still an answer from the service, so it sets answered_.
  if (r == Result::Unavailable)
    Failed(o.finished, o.error);
  else
    answered_ = true;
  if (r == Result::Ok && value) *value = o.text;
  return r;
}

SecretStore::Result KeychainSecretStore::write(const QString& key, const QString& value) {
  if (unavailable_) return Result::Unavailable;
  Outcome o = runJob<QKeychain::WritePasswordJob>(service_, timeoutMs_, [&](auto* job) {
    job->setKey(key);
    job->setTextData(value);
  });
  Result r = classify(o);
  // Any result but Ok, NotFound included, disables the store.
  if (r != Result::Ok) {
    Failed(o.finished, o.error);
    return Result::Unavailable;
  }
  answered_ = true;
  return r;
}

SecretStore::Result KeychainSecretStore::remove(const QString& key) {
  if (unavailable_) return Result::Unavailable;
  Outcome o = runJob<QKeychain::DeletePasswordJob>(service_, timeoutMs_, [&](auto* job) { job->setKey(key); });
  // Deleting a missing entry is not a failure of the service.
  if (o.error == QKeychain::EntryNotFound || o.error == QKeychain::CouldNotDeleteEntry) {
    answered_ = true;
    return Result::NotFound;
  }
  Result r = classify(o);
  if (r == Result::Unavailable)
    Failed(o.finished, o.error);
  else
    answered_ = true;
  return r;
}

}  // namespace platform
