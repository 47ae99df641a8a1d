#pragma once
// The commands of the main window's menus, buttons and tray menu that reach
// other parts of the program.  The part that owns a command installs its
// handler here when the program is put together; the window greys every
// entry whose command has no handler, so that nothing visible does nothing.

#include <QObject>
#include <QStringList>
#include <array>
#include <functional>

enum class Command {
  ManualUpdate,          // "Manual Bulletin &Update", Update, "Update Warnings": one warning check now
  OpenBrowser,           // "Open Text &Browser..."
  Find,                  // "Find..."
  LocationSetup,         // "Location Setup..."
  AlarmSettings,         // "Configuration/Alarm Settings..."
  ProgramSettings,       // "Display/Server Options..."
  RetrieveNational,      // "Retrieve National Bulletins"
  NationalStormReports,  // "Today's US Storm Reports (Text)": the national reports on the storm-report tab
  NationalConfig,        // "National Configuration..." and "Tropical Configuration..."
  RetrieveTropical,      // "Retrieve Tropical Bulletins"
  BookmarkAdd,           // "Add to Bookmarks" and the Bookmark button
  BookmarkEdit,          // "Modify Bookmarks..."
  OpenBookmark,          // a bookmark of the Bookmarks menu (index: its position)
  EmwinIngest,           // "EMWIN Ingestor..."
  Rapidcast,             // "Rapidcast Java Web Plug-in..."
  Glossary,              // "Galecrest Weather &Glossary"
  SafetyTips,            // "Severe Weather Safety Tips"
  HelpFile,              // "Galecrest Program Help..."
  ViewLog,               // "View Galecrest Log File"
  WhatsNew,              // "What's New?"
  About,                 // "About Galecrest..."
  CheckUpdate,           // "Check For Program Update..."
  RemoveWarning,         // Remove and the Delete key of the warnings grid
  PrintSummary,          // "&Print Bulletin Summary...": the active warnings on the printer
  StatusMessage,         // "Galecrest Status Message": the status product in the viewer
  PrintStormReports,     // the Storm Reports tab's "&Print": the pane in view on the printer
  OpenMap,               // the Map button
  RefreshConditions,     // a current-conditions panel's Refresh (index: the panel)
  RefreshProduct,        // the Text Data tab's Refresh
  OpenJumpmark,          // a link button of the "Jumpmarks/News" tab (index: the link)
  EditJumpmark,          // a link's "!" button (index: the link)
  ForecastLookup,        // "Get Forecast" and Enter in the look-up box
  OpenNews,              // a news button (index: the button)
  NwsStatus,             // "NWS Communications Status"
  Forum,                 // "Galecrest Online User's Forum..."
  Support,               // "Send Message For Support..."
  StoredProduct,         // a national or tropical product item (index: its place in ProductItemNames())
};
inline constexpr int kCommandCount = int(Command::StoredProduct) + 1;

// The national and tropical product items of the main window and the text
// window, "mnuWW" ... "mnuEPACTWD", in menu order (30 names).
const QStringList& ProductItemNames();

class CommandTable : public QObject {
  Q_OBJECT
 public:
  using Handler = std::function<void(int index)>;

  // The program's one table.
  static CommandTable& Instance();

  void Install(Command command, Handler handler);
  void Remove(Command command);
  bool Installed(Command command) const;
  // Runs the command; false when no handler is installed.
  bool Run(Command command, int index = 0);

 signals:
  void changed(Command command);

 private:
  std::array<Handler, kCommandCount> handlers_;
};
