/*
 * Keeps the program-wide set of six services and the command handlers that depend on which of them
 * are installed. Every slot starts out as an idle implementation that does nothing, or only logs,
 * so Services() can be called before anything is installed. InstallServices puts the given
 * services in place, fills each null slot with the idle one, and rewires the commands so that
 * those belonging to absent services lose their handler. ResetServices goes back to the all-idle
 * set with every command cleared. The file also holds the fixed list of condition regions.
 */
#include "neighbours.h"

#include "shell/commands.h"
#include "shell/log.h"

namespace {

class IdleWarnings : public WarningEngineService {
 public:
  // The only idle method with a visible effect: a manual warnings request leaves a log entry
  // instead of passing silently.
  void GetWarnings() override { LogEvent(QStringLiteral("GetWarnings"), 0, QStringLiteral("No warning engine.")); }
  void LoadWarnings() override {}
  void RemoveSelectedWarning() override {}
  Transfer& WarningTransfer() override { return transfer_; }

 private:
  // Each idle class owns its own transfer object, and the instances are function statics, so the
  // references handed out stay valid until the program exits.
  IdleTransfer transfer_;
};

class IdleNational : public NationalService {
 public:
  void SPCDL() override {}
  void SPCTDL() override {}
  void SPCGDL() override {}
  void TPCDL() override {}
  Transfer& NationalTransfer() override { return national_; }
  Transfer& TropicalTransfer() override { return tropical_; }
  Transfer& NationalPictureTransfer() override { return pictures_; }

 private:
  IdleTransfer national_, tropical_, pictures_;
};

class IdleLibrary : public LibraryService {
 public:
  Transfer& LibraryTransfer() override { return transfer_; }
  QStringList BookmarkMenuCaptions() override { return {}; }
  // Completes without waiting and returns a default-constructed DownloadResult.
  QCoro::Task<platform::DownloadResult> DownloadText(QString) override { co_return platform::DownloadResult{}; }

 private:
  IdleTransfer transfer_;
};

class IdleConditions : public ConditionsService {
 public:
  void RefreshPanel(int) override {}
  // Returns an engaged but empty list, not std::nullopt.
  std::optional<QStringList> LocationsOfRegion(int, const QString&) override { return QStringList(); }
  Transfer& ConditionsTransfer() override { return transfer_; }

 private:
  IdleTransfer transfer_;
};

class IdlePublishing : public PublishingService {
 public:
  bool RapidcastLoaded() const override { return false; }
  // Reports "5" so that callers which display the summary interval still get text.
  QString SummaryIntervalText() const override { return QStringLiteral("5"); }
  bool LocalCopyChosen() const override { return false; }
  void GenSum() override {}
  void OpenRapidcast() override {}
  void OpenMap() override {}
};

class IdleEmwin : public EmwinService {
 public:
  void OpenAndStart() override {}
  void Open() override {}
};

// The function-local statics are created on the first call and live until exit, so every call
// returns the same six addresses and the pointers in a Neighbours never dangle.
Neighbours Idle() {
  static IdleWarnings warnings;
  static IdleNational national;
  static IdleLibrary library;
  static IdleConditions conditions;
  static IdlePublishing publishing;
  static IdleEmwin emwin;
  return {&warnings, &national, &library, &conditions, &publishing, &emwin};
}

Neighbours& Current() {
  // Initialised to the idle set on first use, which is what makes Services() usable before
  // InstallServices has run.
  static Neighbours current = Idle();
  return current;
}

}  // namespace

Neighbours& Services() { return Current(); }

namespace {

// The commands of the menus and buttons that each service owns; a service
// that is not installed leaves its commands without a handler (greyed).
void InstallCommands(const Neighbours& installed) {
  CommandTable& commands = CommandTable::Instance();
  // A service that is absent gets an empty Handler rather than no entry, which replaces any
  // handler left over from an earlier install.
  auto install = [&commands](bool present, Command command, CommandTable::Handler handler) {
    commands.Install(command, present ? std::move(handler) : CommandTable::Handler());
  };
  // Each handler goes through Services() at the moment it runs instead of capturing a pointer, so
  // it always reaches the service currently installed.
  install(installed.warnings, Command::ManualUpdate, [](int) { Services().warnings->GetWarnings(); });
  install(installed.warnings, Command::RemoveWarning, [](int) { Services().warnings->RemoveSelectedWarning(); });
  install(installed.warnings, Command::PrintSummary, [](int) { Services().warnings->PrintSummary(); });
  install(installed.national, Command::RetrieveNational, [](int) { Services().national->SPCDL(); });
  install(installed.national, Command::RetrieveTropical, [](int) { Services().national->TPCDL(); });
  // The only handler that uses its int argument, passing it on as the panel number.
  install(installed.conditions, Command::RefreshConditions,
          [](int panel) { Services().conditions->RefreshPanel(panel); });
  install(installed.publishing, Command::Rapidcast, [](int) { Services().publishing->OpenRapidcast(); });
  install(installed.publishing, Command::OpenMap, [](int) { Services().publishing->OpenMap(); });
  install(installed.emwin, Command::EmwinIngest, [](int) { Services().emwin->Open(); });
}

}  // namespace

void InstallServices(const Neighbours& services) {
  // A null slot is filled from the idle set; for example, a Neighbours with only warnings set
  // leaves the other five slots idle.
  const Neighbours idle = Idle();
  Current() = {services.warnings ? services.warnings : idle.warnings,
               services.national ? services.national : idle.national,
               services.library ? services.library : idle.library,
               services.conditions ? services.conditions : idle.conditions,
               services.publishing ? services.publishing : idle.publishing,
               services.emwin ? services.emwin : idle.emwin};
  // Passes the caller's set, not the merged one, so commands of slots that were null get empty
  // handlers even though an idle service now sits in that slot.
  InstallCommands(services);
}

void ResetServices() {
  Current() = Idle();
  // An empty brace list leaves every slot null, so every command handled here loses its handler.
  InstallCommands({});
}

const QStringList& ConditionsRegions() {
  // Built once on the first call and returned by reference, so all callers share one list whose
  // order is the list order the panels use.
  static const QStringList regions = {"Alabama",
                                      "Arizona",
                                      "Arkansas",
                                      "California - Northern/Central",
                                      "California - Southern",
                                      "Caribbean",
                                      "Colorado",
                                      "Connecticut",
                                      "Delaware",
                                      "Florida",
                                      "Georgia",
                                      "Hawaii",
                                      "Idaho",
                                      "Illinois",
                                      "Indiana",
                                      "Iowa",
                                      "Kansas",
                                      "Kentucky",
                                      "Louisiana",
                                      "Maine",
                                      "Maryland",
                                      "Massachusetts",
                                      "Mexico",
                                      "Michigan",
                                      "Minnesota",
                                      "Mississippi",
                                      "Missouri",
                                      "Montana",
                                      "Nebraska",
                                      "Nevada",
                                      "New Hampshire",
                                      "New Jersey",
                                      "New Mexico",
                                      "New York - Upstate/Western",
                                      "New York - NYC Metro/Long Island",
                                      "North Carolina",
                                      "North Dakota",
                                      "Ohio",
                                      "Oklahoma",
                                      "Ontario",
                                      "Oregon",
                                      "Pennsylvania",
                                      "Puerto Rico/Virgin Islands",
                                      "Quebec",
                                      "Rhode Island",
                                      "Saskatchewan",
                                      "South Carolina",
                                      "South Dakota",
                                      "Tennessee",
                                      "Texas - Northern",
                                      "Texas - Central/Southern",
                                      "Texas - Western",
                                      "Utah",
                                      "Vermont",
                                      "Virginia/DC",
                                      "Washington",
                                      "West Virginia",
                                      "Wisconsin",
                                      "Wyoming"};
  return regions;
}
