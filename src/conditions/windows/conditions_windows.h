#pragma once
// The current-conditions panels on the main window: each panel's controls
// draw its ConditionsPanel, and the program's ConditionsService answers
// the lists' handlers.

#include <QPointer>

#include "conditions/conditions_refresh.h"
#include "shell/neighbours.h"

class QComboBox;

class ConditionsWindows : public ConditionsService, private PanelLists {
 public:
  // Takes over the panels of the main window built after this call.
  ConditionsWindows();
  ~ConditionsWindows() override;

  void RefreshPanel(int panel) override;
  std::optional<QStringList> LocationsOfRegion(int panel, const QString& region) override;
  void ChooseLocation(int panel, const QString& region, const QString& location) override;
  void ClearPanel(int panel) override;
  Transfer& ConditionsTransfer() override { return inet_; }
  // No refresh runs or waits.
  bool RefreshIdle() const { return refresh_.Idle(); }

 private:
  QString StateText(int index) const override;
  QString LocationText(int index) const override;

  ConditionsTransferControl inet_;
  ConditionsRefresh refresh_{inet_, *this};
  QPointer<QComboBox> states_[2], locations_[2];
};
