/*
 * Describes the program's stored settings. Each Key carries a section, a value name, a form, and a
 * fixed or computed default; AllKeys lists the named keys and the twenty link passwords. Lookups
 * by name match section and name without regard to case. IsPasswordName picks out the password
 * keys, and ShownAs turns a stored name into the window title and field caption that name it to
 * the user. The helpers at the end read and write a Key through a CRegSettings, supplying its
 * section, name and default, and test its text for one, zero or True.
 */
#include "settings_schema.h"

#include <array>

#include <QUrl>

#include "platform/program_folder.h"
#include "platform/servers.h"
#include "shell/jumpmarks.h"
#include "shell/reg_settings.h"

namespace setting {

// A key with a computedDefault works its default out on every call, so a folder or server address
// is current each time. Otherwise its fixed defaultText is read as Latin-1.
QString Key::Default() const { return computedDefault ? computedDefault() : QString::fromLatin1(defaultText); }

// The EMWIN folder defaults are built by platform::programPath. The archive default is the program
// folder plus /archive/, with a trailing slash.
QString DefaultEMWINTextDir() { return platform::programPath(QStringLiteral("EMWINIngest/Text/")); }
QString DefaultEMWINGraphicsDir() { return platform::programPath(QStringLiteral("EMWINIngest/Graphics/")); }
QString DefaultArchivePath() { return platform::programFolder() + QStringLiteral("/archive/"); }
QString ProgramFolderDefault() { return platform::programFolder(); }
// The website appears by host only: QUrl's host() drops the scheme, port and path of the server
// address.
QString DefaultEmailTrailer() {
  return QStringLiteral("This weather bulletin was brought to you by Galecrest at ") +
         QUrl(platform::serverAddress(platform::kWebSite)).host();
}

namespace {
// Link passwords Password0 to Password19 in the kJumpmarks section; index i belongs to link i+1.
// Each is of Form::Password, so IsPasswordName treats them as passwords.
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

// The index must be 0 to 19, or at() throws std::out_of_range. A negative index becomes a huge
// size_t and throws too.
const Key& JumpmarkPassword(int index) { return kJumpmarkPasswords.at(size_t(index)); }

const std::vector<const Key*>& AllKeys() {
  // Built once, on the first call, as a function-local static. The link-password pointers point
  // into a static array, so they stay valid for the whole run.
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
    // The link passwords come last, in index order, after the named keys.
    for (const Key& k : kJumpmarkPasswords) all.push_back(&k);
    return all;
  }();
  return keys;
}

namespace {

// Whether the key is the value of that section and name (any case).
bool Names(const Key& key, const QString& section, const QString& name) {
  // Both parts are compared without regard to case. For example, "smtppass" matches SMTPPass when
  // the sections match as well.
  return section.compare(key.Section(), Qt::CaseInsensitive) == 0 && name.compare(key.Name(), Qt::CaseInsensitive) == 0;
}

// The windows' titles.
constexpr const char* kNoWindow = "";
// kNoWindow marks settings that no window shows; ShownAs then hands back an empty window title.
constexpr const char* kMain = "Galecrest";  // followed by the version, or by what the program is doing
constexpr const char* kSetup = "Galecrest Setup";
constexpr const char* kProgramSettings = "Galecrest Program Settings";
constexpr const char* kAlarms = "Galecrest Configuration/Alarm Settings";
constexpr const char* kLocations = "Galecrest Location Setup";
constexpr const char* kEmail = "E-mail/Pager Settings";
constexpr const char* kArchive = "Auto Save Directory";
constexpr const char* kBrowser = "Weather Information Browser";
constexpr const char* kLinkEditor = "Change URL";
constexpr const char* kIngestSetup = "EMWIN Standalone Ingestor Settings";
constexpr const char* kMap = "Current Watches and Warnings";  // followed by "for" and the state's name
constexpr const char* kMapUpload = "Galecrest Real-Time Map Upload Settings";
constexpr const char* kRapidcast = "Rapidcast Summary Web Plug-in";

// Ties a key to the title of the window that edits it and to the caption of its field there.
struct ShownKey {
  const Key* key;
  const char* window;
  const char* caption;
};

// ShownAs searches this table in order, and the first match wins. The link passwords are not
// listed here; ShownAs names them by their link instead. MapState and MapAbbrev share one caption.
constexpr ShownKey kShown[] = {
    {&Version, kNoWindow, "Version that last ran"},
    {&AppInfo, kSetup, "I Agree"},
    {&Name, kSetup, "Your Name"},
    {&Printer, kAlarms, "Printer Options"},
    {&openmessage, kNoWindow, "Welcome note not shown again"},
    {&EMWINMessage, kNoWindow, "EMWIN set-up note not shown again"},
    {&RapidcastAuto, kRapidcast, "Load Rapidcast Plug-in at startup"},
    {&MapStartup, kMap, "Load Real-Time Map Display at Startup"},
    {&EMWINAuto, kIngestSetup, "Auto-run EMWIN Ingestor on Program Start-up"},
    {&WWAFTP, kMapUpload, "Upload Image To Web Server"},
    {&URL, kNoWindow, "Data source of an older release"},
    {&Server, kProgramSettings, "Choose a Server or EMWIN Stream"},
    {&SPCLocal, kProgramSettings, "Alarm/Display only Storm Prediction Center weather watches"},
    {&Time, kProgramSettings, "Check for new warnings every"},
    {&WinStartup, kProgramSettings, "Load Galecrest at Windows Startup"},
    {&Startup, kProgramSettings, "Auto-download warnings on Startup"},
    {&CurrCondInet, kProgramSettings, "Use Internet to retrieve current conditions"},
    {&Min, kProgramSettings, "Minimize Window on Startup"},
    {&Max, kProgramSettings, "Maximize Window on Startup"},
    {&Sys, kProgramSettings, "System Tray on Startup"},
    {&EMWINTextDir, kProgramSettings, "EMWIN Text Data Directory"},
    {&EMWINGraphicsDir, kProgramSettings, "EMWIN Graphics Data Directory"},
    {&TPCTIME, kProgramSettings, "Check for new tropical products every"},
    {&SPCTIME, kProgramSettings, "Check for new national products every"},
    {&CrawlSpeed, kProgramSettings, "Speed of warning scroller/crawler"},
    {&CrawlTime, kProgramSettings, "Keep scroller/crawler active for"},
    {&ProxyCheck, kProgramSettings, "Use a proxy server"},
    {&ProxyServer, kProgramSettings, "Proxy"},
    {&ProxyPort, kProgramSettings, "Proxy Port"},
    {&EMWINVersions, kIngestSetup, "Number of versions to keep of each product"},
    {&SWRState, kMain, "Location 1: Choose a State or Province"},
    {&SWRLoc, kMain, "Location 1: Now Choose A Location"},
    {&SWRState2, kMain, "Location 2: Choose a State or Province"},
    {&SWRLoc2, kMain, "Location 2: Now Choose A Location"},
    {&CityStZip, kMain, "Local Forecast by \"City, St\" or Zip Code"},
    {&WWAFTPServer, kMapUpload, "FTP Server (ftp://)"},
    {&WWAFTPPort, kMapUpload, "Port"},
    {&WWAFTPUsername, kMapUpload, "Username"},
    {&WWAFTPRemoteDir, kMapUpload, "Remote Directory (if needed)"},
    {&WWALocal, kMapUpload, "Store Local Copy (install directory)"},
    {&WWASaveFormat, kMapUpload, "Store as galecrest_wwa.jpg"},
    {&JpegQual, kMapUpload, "Quality %"},
    {&RapidcastIndex, kRapidcast, "Transmission"},
    {&RapidcastSummary, kRapidcast, "Summary"},
    {&RapidcastLead, kRapidcast, "Lead-in"},
    {&RapidcastEnd, kRapidcast, "Closing"},
    {&RapidcastDefault, kRapidcast, "Default Message"},
    {&RapidcastLocalDir, kRapidcast, "Local Directory"},
    {&RapidcastFTP, kRapidcast, "FTP Server"},
    {&RapidcastFTPPort, kRapidcast, "Port"},
    {&RapidcastUsername, kRapidcast, "Username"},
    {&RapidcastRemoteDir, kRapidcast, "Remote Directory"},
    {&RapidcastTime, kRapidcast, "Generate Summary Every"},
    {&RapidcastTray, kRapidcast, "Minimize on Startup"},
    {&RapidcastPassive, kRapidcast, "Passive Transfer"},
    {&MapTopMost, kMap, "Keep This Window On Top"},
    {&MapState, kMap, "States A-M/N-W"},
    {&MapAbbrev, kMap, "States A-M/N-W"},
    {&MapCity, kMap, "Show Major Cities"},
    {&MapCounty, kMap, "Show County Names"},
    {&MapBlink, kMap, "Blink Warnings"},
    {&MapTray, kMap, "Minimize to Tray Icon on Startup"},
    {&newmapmessage, kNoWindow, "Missing map files note not shown again"},
    {&EMWINPort, kIngestSetup, "Comm Port"},
    {&EMWINBaud, kIngestSetup, "Baud Rate"},
    {&EMWINBackupPort, kIngestSetup, "Backup Comm Port"},
    {&EMWINBackupBaud, kIngestSetup, "Backup Baud Rate"},
    {&EMWINSwitchover, kIngestSetup, "Auto-Switchover"},
    {&EMWINInternetSwitchover, kIngestSetup, "Use Internet Feed During Signal Loss"},
    {&EMWINDataLossCheck, kIngestSetup, "Send email/page after 5 minutes"},
    {&EMWINDataLossEmail, kIngestSetup, "E-mail/Pager/Cell-Phone Address"},
    {&EMWINMin, kIngestSetup, "Minimize on Startup"},
    {&EMWINMax, kIngestSetup, "Maximize on Startup"},
    {&EMWINSys, kIngestSetup, "System Tray Icon"},
    {&EMWINInternet, kBrowser, "Use Internet to retrieve files not found on harddrive"},
    {&SoundFile, kAlarms, "Audio Alarm Test"},
    {&Marine, kLocations, "Marine Zone Configuration"},
    {&SaveDrive, kArchive, "Drive"},
    {&SaveDir, kArchive, "Directory tree"},
    {&SavePath, kArchive, "Save directory"},
    {&EmailFrom, kEmail, "From (Your) E-mail Address"},
    {&EmailServer, kEmail, "Outgoing Mail (SMTP) Server"},
    {&SMTPPort, kEmail, "SMTP Port"},
    {&EmailEncryptFlag, kEmail, "Encryption Options"},
    {&SMTPAuth, kEmail, "SMTP Server Requires Authentication"},
    {&SMTPUser, kEmail, "Username"},
    {&SMTPAllowPlainLogin, kEmail, "Allow the login without SSL or TLS"},
    {&EmailLead, kEmail, "Header"},
    {&EmailTrailer, kEmail, "Trailer"},
    {&SMTPPass, kEmail, "Password"},
    {&WWAFTPPassword, kMapUpload, "Password"},
    {&RapidcastPwd, kRapidcast, "Password"},
};

}  // namespace

// Scans AllKeys on each call. Only keys whose form is Password count, whatever the case of the
// section and name given.
bool IsPasswordName(const QString& section, const QString& name) {
  for (const Key* k : AllKeys())
    if (k->form == Form::Password && Names(*k, section, name)) return true;
  return false;
}

Shown ShownAs(const QString& section, const QString& name) {
  // Named keys come first. A match gives the window title and caption as written in kShown, read
  // as UTF-8.
  for (const ShownKey& shown : kShown)
    if (Names(*shown.key, section, name)) return {QString::fromUtf8(shown.window), QString::fromUtf8(shown.caption)};
  // A link's password by its link: its place among the links (the first
  // column 1 to 10, the second 11 to 20), and its title when it has one.
  for (size_t i = 0; i < kJumpmarkPasswords.size(); ++i) {
    if (!Names(kJumpmarkPasswords[i], section, name)) continue;
    // The title comes from gJumpmarks at the same index i. For example, index 0 with the caption "
    // Radar " gives "Password of link 1 (Radar)"; a blank caption leaves "Password of link 1".
    QString caption = QStringLiteral("Password of link %1").arg(i + 1);
    const QString title = gJumpmarks[i].Caption.trimmed();
    if (!title.isEmpty()) caption += QStringLiteral(" (") + title + QLatin1Char(')');
    return {QString::fromUtf8(kLinkEditor), caption};
  }
  // An unknown setting gets an empty window title and its own value name as caption, so the caller
  // still has a word to show.
  return {QString(), name};
}

// A missing, empty-sized or unreadable value reads as Default(). The store sends password names to
// its secret path by itself.
QString Get(const CRegSettings& store, const Key& key) {
  return store.GetSetting(key.Section(), key.Name(), key.Default());
}

// False means the store has not taken the value yet, which it keeps, reports and tries again, or
// that the section's key cannot be named.
bool Save(CRegSettings& store, const Key& key, const QString& value) {
  return store.SaveSetting(key.Section(), key.Name(), value);
}

// Deletes only this value. When the store is busy, the deletion is kept and tried again, as a save
// is.
bool Delete(CRegSettings& store, const Key& key) { return store.DeleteSetting(key.Section(), key.Name()); }

// One only when the trimmed text parses as an integer equal to 1: " 1 " and "01" pass, "1.0",
// "True" and an empty text do not. A missing value is judged by its default.
bool IsOne(const CRegSettings& store, const Key& key) {
  bool ok = false;
  const int v = Get(store, key).trimmed().toInt(&ok);
  return ok && v == 1;
}

// Not the opposite of IsOne: a text that is no number, such as "abc", is neither one nor zero, so
// !IsOne and IsZero differ for it.
bool IsZero(const CRegSettings& store, const Key& key) {
  bool ok = false;
  const int v = Get(store, key).trimmed().toInt(&ok);
  return ok && v == 0;
}

// Compares the whole text with "True", ignoring case and without trimming: "true" and "TRUE" pass,
// while " True" and "1" do not.
bool IsTrue(const CRegSettings& store, const Key& key) {
  return Get(store, key).compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
}

}  // namespace setting
