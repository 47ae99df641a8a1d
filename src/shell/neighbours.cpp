#include "neighbours.h"

#include "shell/log.h"

namespace {

class IdleWarnings : public WarningEngineService {
 public:
  void GetWarnings() override { LogEvent(QStringLiteral("GetWarnings"), 0, QStringLiteral("No warning engine.")); }
  void LoadWarnings() override {}
  void RemoveSelectedWarning() override {}
  Transfer& WarningTransfer() override { return transfer_; }

 private:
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
  QString DownloadText(const QString&) override { return QStringLiteral("error"); }

 private:
  IdleTransfer transfer_;
};

class IdleConditions : public ConditionsService {
 public:
  void RefreshPanel(int) override {}
  QStringList LocationsOfRegion(int, const QString&) override { return {}; }
  Transfer& ConditionsTransfer() override { return transfer_; }

 private:
  IdleTransfer transfer_;
};

class IdlePublishing : public PublishingService {
 public:
  bool RapidcastLoaded() const override { return false; }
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
  static Neighbours current = Idle();
  return current;
}

}  // namespace

Neighbours& Services() { return Current(); }

void InstallServices(const Neighbours& services) {
  const Neighbours idle = Idle();
  Current() = {services.warnings ? services.warnings : idle.warnings,
               services.national ? services.national : idle.national,
               services.library ? services.library : idle.library,
               services.conditions ? services.conditions : idle.conditions,
               services.publishing ? services.publishing : idle.publishing,
               services.emwin ? services.emwin : idle.emwin};
}

void ResetServices() { Current() = Idle(); }
