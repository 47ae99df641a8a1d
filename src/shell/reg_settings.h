#pragma once
// CRegSettings: the settings store of the program and of the upload
// program.  Text values under one key per section,
// Software\<Company>\<AppName>\<Section>, in the machine store.  Values
// that hold passwords go to the desktop's secret service instead; callers
// see the same GetSetting/SaveSetting either way.

#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace platform {
class Registry;
class SecretStore;
}  // namespace platform

class CRegSettings {
 public:
  static constexpr const char* kDefaultCompany = "Kestrelon Inc";

  // productName: what AppName falls back to; registry and secrets default
  // to the machine store and the desktop's secret service.
  explicit CRegSettings(QString productName = QStringLiteral("Galecrest"), platform::Registry* registry = nullptr,
                        platform::SecretStore* secrets = nullptr);

  QString Company() const { return company_; }
  void SetCompany(const QString& company);
  QString AppName() const { return appName_; }
  void SetAppName(const QString& appName);

  // The value's text, or the default when it is missing, empty-sized or unreadable.
  QString GetSetting(const QString& section, const QString& key, const QString& defaultValue) const;
  // Creates the section's key as needed and stores the text; true on success.
  bool SaveSetting(const QString& section, const QString& key, const QString& value);
  // Deletes one value, or with an empty key the whole section; true on success.
  bool DeleteSetting(const QString& section, const QString& key);
  // Every text value of the section as (name, text) in stored order;
  // nullopt (empty) when the key is missing or holds no text value.
  std::optional<std::vector<std::pair<QString, QString>>> GetAllSettings(const QString& section) const;

  // Value names whose values are passwords (the settings schema says which,
  // matched without regard to case); GetSetting, SaveSetting and
  // DeleteSetting route them to the secret path.
  static bool IsSecretName(const QString& section, const QString& key);

  // The secret path, for any value that holds a password: kept in the
  // desktop's secret service; while none answers, in the store (logged once).
  QString GetSecretSetting(const QString& section, const QString& key, const QString& defaultValue) const;
  bool SaveSecretSetting(const QString& section, const QString& key, const QString& value);
  bool DeleteSecretSetting(const QString& section, const QString& key);

 private:
  QString GetKeyPath(const QString& section) const;
  QString SecretKey(const QString& section, const QString& key) const;
  std::optional<QString> ReadPlain(const QString& section, const QString& key) const;
  bool SavePlain(const QString& section, const QString& key, const QString& value);
  bool DeletePlain(const QString& section, const QString& key) const;
  void NoteSecretFallback() const;

  QString productName_;
  QString company_;
  QString appName_;
  platform::Registry* registry_;
  platform::SecretStore* secrets_;
};
