#pragma once
// Every value the program keeps in its settings store: its section, name,
// stored form and default, in one place.  Readers and writers name a key
// from here and never repeat a name or a default.  A subsystem that gains
// a setting adds its key here.

#include <QString>
#include <vector>

class CRegSettings;

namespace setting {

// How a value is stored.
enum class Form {
  Text,          // free text
  Number,        // decimal text
  CheckBox,      // "0" or "1" (a check box)
  OptionButton,  // "True" or "False" (an option button)
  Password,      // kept in the desktop's secret service, never in the store's file
};

struct Key {
  const char* section;
  const char* name;
  Form form;
  const char* defaultText = "";
  // Defaults that depend on the program folder are computed when read.
  QString (*computedDefault)() = nullptr;

  QString Section() const { return QLatin1String(section); }
  QString Name() const { return QLatin1String(name); }
  QString Default() const;
};

inline constexpr const char* kSettings = "Settings";
inline constexpr const char* kJumpmarks = "Jumpmarks";

// Defaults inside the program folder.
QString DefaultEMWINTextDir();      // program folder/EMWINIngest/Text/
QString DefaultEMWINGraphicsDir();  // program folder/EMWINIngest/Graphics/
QString DefaultArchivePath();       // program folder/archive/
QString ProgramFolderDefault();     // the program folder itself
QString DefaultEmailTrailer();      // the sentence naming the program and its web site

// --- start-up and the first-run wizard
// The version that last ran, major x 1000 + minor x 100 + revision; its write tests that the store works.
inline constexpr Key Version{kSettings, "Version", Form::Number, "0"};
// "1" once the user accepted the licence in the first-run wizard.
inline constexpr Key AppInfo{kSettings, "AppInfo", Form::Number, "0"};
// The owner's name shown on the splash window.
inline constexpr Key Name{kSettings, "Name", Form::Text, ""};
// The printer alerts print on; the system's default printer when it is gone.
inline constexpr Key Printer{kSettings, "Printer", Form::Text, ""};
// "1" when the user ticked off the welcome note shown after start-up.
inline constexpr Key openmessage{kSettings, "openmessage", Form::CheckBox, "0"};
// "1" when the user ticked off the receiver's set-up note (same value as "EMWINmessage").
inline constexpr Key EMWINMessage{kSettings, "EMWINMessage", Form::CheckBox, "0"};
// Open the summary plug-in at start-up.
inline constexpr Key RapidcastAuto{kSettings, "RapidcastAuto", Form::CheckBox, "0"};
// Open the map window at start-up.
inline constexpr Key MapStartup{kSettings, "MapStartup", Form::OptionButton, "False"};
// Open the receiver window and start receiving at start-up.
inline constexpr Key EMWINAuto{kSettings, "EMWINAuto", Form::CheckBox, "0"};
// Upload the saved map image by FTP.
inline constexpr Key WWAFTP{kSettings, "WWAFTP", Form::CheckBox, "0"};

// --- program settings dialog, in the order the dialog loads them
// Data source of an older release (0-2 Internet, 3 and 4 the receiver); 99 means absent.
inline constexpr Key URL{kSettings, "URL", Form::Number, "99"};
// Data source: 0 Internet servers, 1 receiver on this computer, 2 receiver store on the network.
inline constexpr Key Server{kSettings, "Server", Form::Number, "0"};
// National watch and discussion alerts only for the user's own states.
inline constexpr Key SPCLocal{kSettings, "SPCLocal", Form::CheckBox, "0"};
// Warning check interval, whole minutes 1 to 60.
inline constexpr Key Time{kSettings, "Time", Form::Number, "1"};
// Start the program when the user logs in.
inline constexpr Key WinStartup{kSettings, "WinStartup", Form::CheckBox, "0"};
// Run a warning check at the end of start-up.
inline constexpr Key Startup{kSettings, "Startup", Form::CheckBox, "0"};
// Receiver users: fetch current conditions from the Internet.
inline constexpr Key CurrCondInet{kSettings, "CurrCondInet", Form::CheckBox, "0"};
// Window at start-up: minimised.
inline constexpr Key Min{kSettings, "Min", Form::OptionButton, "False"};
// Window at start-up: shown as it is, neither minimised nor in the tray.
inline constexpr Key Max{kSettings, "Max", Form::OptionButton, "True"};
// Window at start-up: in the system tray.
inline constexpr Key Sys{kSettings, "Sys", Form::OptionButton, "False"};
// Folder of the receiver's text store.
inline constexpr Key EMWINTextDir{kSettings, "EMWINTextDir", Form::Text, "", &DefaultEMWINTextDir};
// Folder of the receiver's graphics store.
inline constexpr Key EMWINGraphicsDir{kSettings, "EMWINGraphicsDir", Form::Text, "", &DefaultEMWINGraphicsDir};
// Tropical products interval, whole minutes 1 to 60.
inline constexpr Key TPCTIME{kSettings, "TPCTIME", Form::Number, "30"};
// National products interval, whole minutes 1 to 60.
inline constexpr Key SPCTIME{kSettings, "SPCTIME", Form::Number, "15"};
// Crawler scroll timer interval in milliseconds, 1 to 1000; less is faster.
inline constexpr Key CrawlSpeed{kSettings, "CrawlSpeed", Form::Number, "50"};
// Minutes a crawler window stays open, 0 to 120.
inline constexpr Key CrawlTime{kSettings, "CrawlTime", Form::Number, "5"};
// Download through the proxy below.
inline constexpr Key ProxyCheck{kSettings, "ProxyCheck", Form::CheckBox, "0"};
// Proxy host, as typed.
inline constexpr Key ProxyServer{kSettings, "ProxyServer", Form::Text, ""};
// Proxy port, as typed.
inline constexpr Key ProxyPort{kSettings, "ProxyPort", Form::Text, ""};
// Number of versions of each receiver product kept.
inline constexpr Key EMWINVersions{kSettings, "EMWINVersions", Form::Number, "1"};

// --- main window
// Region of current-conditions panel 1.
inline constexpr Key SWRState{kSettings, "SWRState", Form::Text, "Alabama"};
// Location of current-conditions panel 1; empty takes the region's first.
inline constexpr Key SWRLoc{kSettings, "SWRLoc", Form::Text, ""};
// Region of current-conditions panel 2.
inline constexpr Key SWRState2{kSettings, "SWRState2", Form::Text, "Alabama"};
// Location of current-conditions panel 2.
inline constexpr Key SWRLoc2{kSettings, "SWRLoc2", Form::Text, ""};
// The city, state or ZIP of the local forecast look-up.
inline constexpr Key CityStZip{kSettings, "CityStZip", Form::Text, "New York, NY"};

// --- map upload (the FTP account of the saved map images)
// The FTP server, its port, the login name and the folder the images go to.
inline constexpr Key WWAFTPServer{kSettings, "WWAFTPServer", Form::Text, ""};
inline constexpr Key WWAFTPPort{kSettings, "WWAFTPPort", Form::Text, "21"};
inline constexpr Key WWAFTPUsername{kSettings, "WWAFTPUsername", Form::Text, ""};
inline constexpr Key WWAFTPRemoteDir{kSettings, "WWAFTPRemoteDir", Form::Text, ""};
// Keep the saved map image in the program folder (the switch that saves it at all).
inline constexpr Key WWALocal{kSettings, "WWALocal", Form::CheckBox, "0"};
// The saved map image is a JPEG ("True") or a PNG ("False").
inline constexpr Key WWASaveFormat{kSettings, "WWASaveFormat", Form::OptionButton, "True"};
// The JPEG quality of the saved map image, 0 to 100 (0: the image library's own).
inline constexpr Key JpegQual{kSettings, "JpegQual", Form::Text, "80"};

// --- the summary plug-in (Rapidcast), in the order its window reads and writes them
// "0": the summary is copied into a local folder; else it is uploaded by FTP.
inline constexpr Key RapidcastIndex{kSettings, "RapidcastIndex", Form::Number, "0"};
// "0": one sentence per product; else the products' own texts.
inline constexpr Key RapidcastSummary{kSettings, "RapidcastSummary", Form::Number, "0"};
// The summary's first words, its text when nothing is in effect, and its last words.
inline constexpr Key RapidcastLead{kSettings, "RapidcastLead", Form::Text, "From the Galecrest Weather Center..."};
inline constexpr Key RapidcastEnd{kSettings, "RapidcastEnd", Form::Text,
                                  "Stay tuned to this web site for the latest weather information..."};
inline constexpr Key RapidcastDefault{kSettings, "RapidcastDefault", Form::Text,
                                      "There are currently no watches, warnings, or advisories in effect..."};
// The folder the summary is copied into (when absent: the program folder and "/").
inline constexpr Key RapidcastLocalDir{kSettings, "RapidcastLocalDir", Form::Text, ""};
// The summary's FTP server, port, login name and folder.
inline constexpr Key RapidcastFTP{kSettings, "RapidcastFTP", Form::Text, ""};
inline constexpr Key RapidcastFTPPort{kSettings, "RapidcastFTPPort", Form::Text, "21"};
inline constexpr Key RapidcastUsername{kSettings, "RapidcastUsername", Form::Text, ""};
inline constexpr Key RapidcastRemoteDir{kSettings, "RapidcastRemoteDir", Form::Text, ""};
// Minutes between summaries while the plug-in is open.
inline constexpr Key RapidcastTime{kSettings, "RapidcastTime", Form::Text, "5"};
// The plug-in's window goes to the tray when it opens.
inline constexpr Key RapidcastTray{kSettings, "RapidcastTray", Form::OptionButton, "False"};
// The summary upload uses passive FTP.
inline constexpr Key RapidcastPassive{kSettings, "RapidcastPassive", Form::CheckBox, "1"};

// --- real-time map
// Keep the map window above the others.
inline constexpr Key MapTopMost{kSettings, "MapTopMost", Form::OptionButton, "False"};
// The mapped state's name and two-letter code.
inline constexpr Key MapState{kSettings, "MapState", Form::Text, "Alabama"};
inline constexpr Key MapAbbrev{kSettings, "MapAbbrev", Form::Text, "AL"};
// Draw the major cities, the county names; blink the warning polygons.
inline constexpr Key MapCity{kSettings, "MapCity", Form::OptionButton, "True"};
inline constexpr Key MapCounty{kSettings, "MapCounty", Form::OptionButton, "False"};
inline constexpr Key MapBlink{kSettings, "MapBlink", Form::OptionButton, "False"};
// Start the map window minimised to its tray icon.
inline constexpr Key MapTray{kSettings, "MapTray", Form::OptionButton, "False"};
// "1" when the user ticked off the note about missing map files.
inline constexpr Key newmapmessage{kSettings, "newmapmessage", Form::CheckBox, "0"};

// --- EMWIN ingest
// The receiver's serial port: a device path, or "1".."8" for /dev/ttyS0..7.
inline constexpr Key EMWINPort{kSettings, "EMWINPort", Form::Text, "1"};
// The receiver port's speed in baud.
inline constexpr Key EMWINBaud{kSettings, "EMWINBaud", Form::Text, "9600"};
// The backup receiver's serial port.
inline constexpr Key EMWINBackupPort{kSettings, "EMWINBackupPort", Form::Text, "2"};
// The backup port's speed in baud.
inline constexpr Key EMWINBackupBaud{kSettings, "EMWINBackupBaud", Form::Text, "9600"};
// "1": after 5 silent minutes reception moves to the backup port.
inline constexpr Key EMWINSwitchover{kSettings, "EMWINSwitchover", Form::CheckBox, "0"};
// "1": after 2 silent minutes the program takes its products from the Internet servers.
inline constexpr Key EMWINInternetSwitchover{kSettings, "EMWINInternetSwitchover", Form::CheckBox, "0"};
// "1": a mail goes out after 5 silent minutes.
inline constexpr Key EMWINDataLossCheck{kSettings, "EMWINDataLossCheck", Form::CheckBox, "0"};
// Where the data-loss and resumed mails go; empty: no mail.
inline constexpr Key EMWINDataLossEmail{kSettings, "EMWINDataLossEmail", Form::Text, ""};
// The ingest window starts minimised.
inline constexpr Key EMWINMin{kSettings, "EMWINMin", Form::OptionButton, "False"};
// The ingest window starts in its normal state.
inline constexpr Key EMWINMax{kSettings, "EMWINMax", Form::OptionButton, "True"};
// The ingest window lives in the tray when minimised.
inline constexpr Key EMWINSys{kSettings, "EMWINSys", Form::OptionButton, "False"};

// --- product browser
// "True": a product the EMWIN store lacks is fetched from the Internet.
inline constexpr Key EMWINInternet{kSettings, "EMWINInternet", Form::OptionButton, "True"};

// --- alarm settings window
// The sound the alarm window's test button plays.
inline constexpr Key SoundFile{kSettings, "SoundFile", Form::Text, "warning.wav"};

// --- location set-up
// The marine area the location window shows (its list position).
inline constexpr Key Marine{kSettings, "Marine", Form::Number, "0"};

// --- archive folder
// The drive (mounted volume) of the archive folder dialog.
inline constexpr Key SaveDrive{kSettings, "SaveDrive", Form::Text, "/"};
// The folder the archive folder dialog's tree shows.
inline constexpr Key SaveDir{kSettings, "SaveDir", Form::Text, "", &ProgramFolderDefault};
// The folder each new product is copied into by the "Save" alert.
inline constexpr Key SavePath{kSettings, "SavePath", Form::Text, "", &DefaultArchivePath};

// --- e-mail and pager settings
// Sender address of the alert mail.
inline constexpr Key EmailFrom{kSettings, "EmailFrom", Form::Text, ""};
// Outgoing mail server; a stored "host:port" loads as the server and the port.
inline constexpr Key EmailServer{kSettings, "EmailServer", Form::Text, ""};
// Port of the outgoing mail server.
inline constexpr Key SMTPPort{kSettings, "SMTPPort", Form::Text, "25"};
// Encryption of the mail connection: 0 none, 1 SSL, 2 TLS.
inline constexpr Key EmailEncryptFlag{kSettings, "EmailEncryptFlag", Form::Number, "0"};
// "1": the mail server wants a login.
inline constexpr Key SMTPAuth{kSettings, "SMTPAuth", Form::CheckBox, "0"};
// User name of the mail server login.
inline constexpr Key SMTPUser{kSettings, "SMTPUser", Form::Text, ""};
// "1": the user lets the login go over a connection without SSL or TLS.
inline constexpr Key SMTPAllowPlainLogin{kSettings, "SMTPAllowPlainLogin", Form::CheckBox, "0"};
// Text before the bulletin in every full e-mail.
inline constexpr Key EmailLead{kSettings, "EmailLead", Form::Text, ""};
// Text after the bulletin in every full e-mail.
inline constexpr Key EmailTrailer{kSettings, "EmailTrailer", Form::Text, "", &DefaultEmailTrailer};

// --- passwords
// Password of the mail server login.
inline constexpr Key SMTPPass{kSettings, "SMTPPass", Form::Password, ""};
// Password of the FTP login of the map upload.
inline constexpr Key WWAFTPPassword{kSettings, "WWAFTPPassword", Form::Password, ""};
// Password of the FTP login of the summary upload.
inline constexpr Key RapidcastPwd{kSettings, "RapidcastPwd", Form::Password, ""};
// Password of the user's web link n (0 to 19); the links file keeps only an empty "P:" line.
const Key& JumpmarkPassword(int index);

// Every key above, for checks that walk the schema.
const std::vector<const Key*>& AllKeys();
// Whether a value name (any case) of the section holds a password.
bool IsPasswordName(const QString& section, const QString& name);

// How the program's windows show a value of the store: the window's title as the user sees it (such as
// "Galecrest Program Settings") and the caption of the control that holds the value, without its '&' (such as
// "Auto-download warnings on Startup"). A value no window shows (the version that last ran, a one-time note's
// tick) has a short plain description as its caption and an empty window; one whose control says too little has
// plain words with the control's text in brackets ("FTP Server (ftp://)"), and a link's password names its link
// ("Password of link 8 (Storm Prediction Center)"). Names are matched without regard to case; a name the schema
// does not know comes back as itself with an empty window.
struct Shown {
  QString window;
  QString caption;
};
Shown ShownAs(const QString& section, const QString& name);

// Reading and writing through the store.
QString Get(const CRegSettings& store, const Key& key);
bool Save(CRegSettings& store, const Key& key, const QString& value);
bool Delete(CRegSettings& store, const Key& key);
// A check box or number value that reads as the whole number 1 ("1", " 1 ").
bool IsOne(const CRegSettings& store, const Key& key);
// A value that reads as the whole number 0 (a one-time note not ticked off).
bool IsZero(const CRegSettings& store, const Key& key);
// An option-button value that reads "True" (any case).
bool IsTrue(const CRegSettings& store, const Key& key);

}  // namespace setting
