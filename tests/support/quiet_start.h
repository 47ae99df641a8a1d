/*
 * Provides a StartupHost in which every step does nothing and every question gets a fixed answer,
 * so the start-up sequence runs to its end with no side effects; a test derives from QuietStart
 * and overrides only the steps it watches.
 */
#pragma once
// A start whose steps touch no window and load nothing: the tests that run
// the real start-up sequence override the steps they watch.

#include "shell/startup.h"

namespace testing_support {

struct QuietStart : StartupHost {
  // The fixed answers keep the sequence going: the single copy is acquired, the configuration
  // reads, the wizard succeeds and the settings are default-built.
  SingleCopy AcquireSingleCopy() override { return SingleCopy::Acquired; }
  void InstallShippedData() override {}
  void CreateSplash() override {}
  config_file::ReadOutcome LoadConfiguration() override { return config_file::ReadOutcome::Read; }
  void SetFlashInterval() override {}
  void SelectPrinter(const QString&) override {}
  void ShowMessage(const QString&, const QString&) override {}
  bool RunFirstRunWizard() override { return true; }
  void ShowOwner(const QString&) override {}
  void ProcessEvents() override {}
  void ShowSplash() override {}
  void HideSplash() override {}
  ProgramSettings LoadProgramSettings() override { return {}; }
  void InitMainWindow() override {}
  void ShowMainWindow() override {}
  void OpenRapidcast() override {}
  void OpenMap() override {}
  void ShowOneTimeMessage(const QString&, const setting::Key&) override {}
  bool PanelHasLocation(int) override { return false; }
  void RefreshPanel(int) override {}
  void ApplyWindowMode(bool, bool) override {}
  void LoadWarnings() override {}
  void LoadStoredProducts() override {}
  void GetWarnings() override {}
  void OpenEmwinAndStart() override {}
  void UnloadSplash() override {}
};

}  // namespace testing_support
