#pragma once
// The current-conditions panels on the main window: each panel's controls
// draw its ConditionsPanel, and the program's ConditionsService answers
// the lists' handlers.

#include "shell/neighbours.h"

class ConditionsWindows : public ConditionsService {
 public:
  // Takes over the panels of the main window built after this call.
  ConditionsWindows();
  ~ConditionsWindows() override;

  void RefreshPanel(int panel) override;
  std::optional<QStringList> LocationsOfRegion(int panel, const QString& region) override;
  void ChooseLocation(int panel, const QString& region, const QString& location) override;
  void ClearPanel(int panel) override;
  Transfer& ConditionsTransfer() override { return transfer_; }

 private:
  IdleTransfer transfer_;
};
