#include "reg_settings.h"

#include "platform/registry.h"
#include "platform/secret_store.h"
#include "shell/log.h"
#include "shell/settings_schema.h"
#include "shell/system_routines.h"

using platform::RegType;
using platform::SecretStore;

namespace {

// "*" names the key's default value, which the store holds under the empty name.
QString ValueName(const QString& key) { return key == QLatin1String("*") ? QString() : key; }

}  // namespace

CRegSettings::CRegSettings(QString productName, platform::Registry* registry, platform::SecretStore* secrets)
    : productName_(std::move(productName)),
      company_(QString::fromLatin1(kDefaultCompany)),
      appName_(productName_),
      registry_(registry ? registry : &platform::Registry::machine()),
      secrets_(secrets ? secrets : &platform::KeychainSecretStore::instance()) {}

void CRegSettings::SetCompany(const QString& company) {
  company_ = company.isEmpty() ? QString::fromLatin1(kDefaultCompany) : TrimBlanks(company);
}

void CRegSettings::SetAppName(const QString& appName) {
  appName_ = appName.isEmpty() ? productName_ : TrimBlanks(appName);
}

QString CRegSettings::GetKeyPath(const QString& section) const {
  QString path = QStringLiteral("Software\\") + company_ + QLatin1Char('\\') + appName_;
  if (!section.isEmpty()) path += QLatin1Char('\\') + section;
  return path;
}

bool CRegSettings::IsSecretName(const QString& section, const QString& key) {
  return setting::IsPasswordName(section, key);
}

QString CRegSettings::SecretKey(const QString& section, const QString& key) const {
  // Key and value names are matched without regard to case, so the secret's name is folded.
  return (GetKeyPath(section) + QLatin1Char('\\') + key).toLower();
}

void CRegSettings::NoteSecretFallback() const {
  static bool noted = false;
  if (noted) return;
  noted = true;
  if (secrets_->WhyUnavailable() == SecretStore::Why::Declined)
    LogEvent(QStringLiteral("CRegSettings"), 1,
             QStringLiteral("The desktop's keyring was declined (no keyring was made for Galecrest's passwords); "
                            "passwords are kept in the settings file, and the keyring is not asked again until "
                            "Galecrest starts again."));
  else
    LogEvent(QStringLiteral("CRegSettings"), 1,
             QStringLiteral("The desktop's secret service did not answer; passwords are kept in the settings file."));
}

std::optional<QString> CRegSettings::ReadPlain(const QString& section, const QString& key) const {
  auto value = registry_->queryValue(GetKeyPath(section), ValueName(key));
  // The stored size counts one terminating NUL; a size of 0 means no value.
  if (!value || value->data.isEmpty()) return std::nullopt;
  return QString::fromUtf8(value->data.left(value->data.size() - 1));
}

bool CRegSettings::SavePlain(const QString& section, const QString& key, const QString& value) {
  const QString path = GetKeyPath(section);
  if (!registry_->createKey(path)) return false;
  QByteArray data = value.toUtf8();
  data.append('\0');
  return registry_->setValue(path, ValueName(key), RegType::Sz, data);
}

bool CRegSettings::DeletePlain(const QString& section, const QString& key) const {
  if (key.isEmpty()) return registry_->deleteKey(GetKeyPath(QString()), section);
  return registry_->deleteValue(GetKeyPath(section), ValueName(key));
}

QString CRegSettings::GetSecretSetting(const QString& section, const QString& key, const QString& defaultValue) const {
  QString secret;
  switch (secrets_->read(SecretKey(section, key), &secret)) {
    case SecretStore::Result::Ok:
      return secret;
    case SecretStore::Result::NotFound: {
      // A value kept in the store while the service was away moves into it now.
      auto plain = ReadPlain(section, key);
      if (!plain) return defaultValue;
      if (secrets_->write(SecretKey(section, key), *plain) == SecretStore::Result::Ok) DeletePlain(section, key);
      return *plain;
    }
    case SecretStore::Result::Unavailable:
      break;
  }
  NoteSecretFallback();
  return ReadPlain(section, key).value_or(defaultValue);
}

bool CRegSettings::SaveSecretSetting(const QString& section, const QString& key, const QString& value) {
  if (secrets_->write(SecretKey(section, key), value) == SecretStore::Result::Ok) {
    DeletePlain(section, key);  // no copy stays behind in the store
    return true;
  }
  NoteSecretFallback();
  return SavePlain(section, key, value);
}

bool CRegSettings::DeleteSecretSetting(const QString& section, const QString& key) {
  const bool inService = secrets_->remove(SecretKey(section, key)) == SecretStore::Result::Ok;
  const bool inStore = DeletePlain(section, key);
  return inService || inStore;
}

QString CRegSettings::GetSetting(const QString& section, const QString& key, const QString& defaultValue) const {
  if (IsSecretName(section, key)) return GetSecretSetting(section, key, defaultValue);
  return ReadPlain(section, key).value_or(defaultValue);
}

bool CRegSettings::SaveSetting(const QString& section, const QString& key, const QString& value) {
  if (IsSecretName(section, key)) return SaveSecretSetting(section, key, value);
  return SavePlain(section, key, value);
}

bool CRegSettings::DeleteSetting(const QString& section, const QString& key) {
  if (!key.isEmpty() && IsSecretName(section, key)) return DeleteSecretSetting(section, key);
  return DeletePlain(section, key);
}

std::optional<std::vector<std::pair<QString, QString>>> CRegSettings::GetAllSettings(const QString& section) const {
  auto values = registry_->enumValues(GetKeyPath(section));
  if (!values) return std::nullopt;
  std::vector<std::pair<QString, QString>> pairs;
  for (const platform::RegValue& v : *values) {
    if (v.type != RegType::Sz) continue;
    const QByteArray text = v.data.isEmpty() ? QByteArray() : v.data.left(v.data.size() - 1);
    pairs.emplace_back(v.name, QString::fromUtf8(text));
  }
  if (pairs.empty()) return std::nullopt;
  return pairs;
}
