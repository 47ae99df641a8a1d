#include "settings_schema.h"

#include <array>

#include <QUrl>

#include "platform/program_folder.h"
#include "platform/servers.h"
#include "shell/reg_settings.h"

namespace setting {

QString Key::Default() const { return computedDefault ? computedDefault() : QString::fromLatin1(defaultText); }

QString DefaultEMWINTextDir() { return platform::programPath(QStringLiteral("EMWINIngest/Text/")); }
QString DefaultEMWINGraphicsDir() { return platform::programPath(QStringLiteral("EMWINIngest/Graphics/")); }
QString DefaultArchivePath() { return platform::programFolder() + QStringLiteral("/archive/"); }
QString ProgramFolderDefault() { return platform::programFolder(); }
QString DefaultEmailTrailer() {
  return QStringLiteral("This weather bulletin was brought to you by Galecrest at ") +
         QUrl(platform::serverAddress(platform::kWebSite)).host();
}

namespace {
constexpr std::array<Key, 20> kJumpmarkPasswords = {{
    {kJumpmarks, "Password0", Form::Password},  {kJumpmarks, "Password1", Form::Password},
    {kJumpmarks, "Password2", Form::Password},  {kJumpmarks, "Password3", Form::Password},
    {kJumpmarks, "Password4", Form::Password},  {kJumpmarks, "Password5", Form::Password},
    {kJumpmarks, "Password6", Form::Password},  {kJumpmarks, "Password7", Form::Password},
    {kJumpmarks, "Password8", Form::Password},  {kJumpmarks, "Password9", Form::Password},
    {kJumpmarks, "Password10", Form::Password}, {kJumpmarks, "Password11", Form::Password},
    {kJumpmarks, "Password12", Form::Password}, {kJumpmarks, "Password13", Form::Password},
    {kJumpmarks, "Password14", Form::Password}, {kJumpmarks, "Password15", Form::Password},
    {kJumpmarks, "Password16", Form::Password}, {kJumpmarks, "Password17", Form::Password},
    {kJumpmarks, "Password18", Form::Password}, {kJumpmarks, "Password19", Form::Password},
}};
}  // namespace

const Key& JumpmarkPassword(int index) { return kJumpmarkPasswords.at(size_t(index)); }

const std::vector<const Key*>& AllKeys() {
  static const std::vector<const Key*> keys = [] {
    std::vector<const Key*> all = {&Version,
                                   &AppInfo,
                                   &Name,
                                   &Printer,
                                   &openmessage,
                                   &EMWINMessage,
                                   &RapidcastAuto,
                                   &MapStartup,
                                   &EMWINAuto,
                                   &WWAFTP,
                                   &URL,
                                   &Server,
                                   &SPCLocal,
                                   &Time,
                                   &WinStartup,
                                   &Startup,
                                   &CurrCondInet,
                                   &Min,
                                   &Max,
                                   &Sys,
                                   &EMWINTextDir,
                                   &EMWINGraphicsDir,
                                   &TPCTIME,
                                   &SPCTIME,
                                   &CrawlSpeed,
                                   &CrawlTime,
                                   &ProxyCheck,
                                   &ProxyServer,
                                   &ProxyPort,
                                   &EMWINVersions,
                                   &SWRState,
                                   &SWRLoc,
                                   &SWRState2,
                                   &SWRLoc2,
                                   &CityStZip,
                                   &EMWINInternet,
                                   &SoundFile,
                                   &Marine,
                                   &SaveDrive,
                                   &SaveDir,
                                   &SavePath,
                                   &EmailFrom,
                                   &EmailServer,
                                   &SMTPPort,
                                   &EmailEncryptFlag,
                                   &SMTPAuth,
                                   &SMTPUser,
                                   &SMTPAllowPlainLogin,
                                   &EmailLead,
                                   &EmailTrailer,
                                   &SMTPPass,
                                   &WWAFTPPassword,
                                   &RapidcastPwd,
                                   &EMWINPort,
                                   &EMWINBaud,
                                   &EMWINBackupPort,
                                   &EMWINBackupBaud,
                                   &EMWINSwitchover,
                                   &EMWINInternetSwitchover,
                                   &EMWINDataLossCheck,
                                   &EMWINDataLossEmail,
                                   &EMWINMin,
                                   &EMWINMax,
                                   &EMWINSys,
                                   &MapTopMost,
                                   &MapState,
                                   &MapAbbrev,
                                   &MapCity,
                                   &MapCounty,
                                   &MapBlink,
                                   &MapTray,
                                   &newmapmessage,
                                   &WWAFTPServer,
                                   &WWAFTPPort,
                                   &WWAFTPUsername,
                                   &WWAFTPRemoteDir,
                                   &WWALocal,
                                   &WWASaveFormat,
                                   &JpegQual,
                                   &RapidcastIndex,
                                   &RapidcastSummary,
                                   &RapidcastLead,
                                   &RapidcastEnd,
                                   &RapidcastDefault,
                                   &RapidcastLocalDir,
                                   &RapidcastFTP,
                                   &RapidcastFTPPort,
                                   &RapidcastUsername,
                                   &RapidcastRemoteDir,
                                   &RapidcastTime,
                                   &RapidcastTray,
                                   &RapidcastPassive};
    for (const Key& k : kJumpmarkPasswords) all.push_back(&k);
    return all;
  }();
  return keys;
}

bool IsPasswordName(const QString& section, const QString& name) {
  for (const Key* k : AllKeys())
    if (k->form == Form::Password && section.compare(k->Section(), Qt::CaseInsensitive) == 0 &&
        name.compare(k->Name(), Qt::CaseInsensitive) == 0)
      return true;
  return false;
}

QString Get(const CRegSettings& store, const Key& key) {
  return store.GetSetting(key.Section(), key.Name(), key.Default());
}

bool Save(CRegSettings& store, const Key& key, const QString& value) {
  return store.SaveSetting(key.Section(), key.Name(), value);
}

bool Delete(CRegSettings& store, const Key& key) { return store.DeleteSetting(key.Section(), key.Name()); }

bool IsOne(const CRegSettings& store, const Key& key) {
  bool ok = false;
  const int v = Get(store, key).trimmed().toInt(&ok);
  return ok && v == 1;
}

bool IsZero(const CRegSettings& store, const Key& key) {
  bool ok = false;
  const int v = Get(store, key).trimmed().toInt(&ok);
  return ok && v == 0;
}

bool IsTrue(const CRegSettings& store, const Key& key) {
  return Get(store, key).compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
}

}  // namespace setting
