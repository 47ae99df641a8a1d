#pragma once
// The publishing part as the rest of the program reaches it: the map
// window (the summary window comes with its own part).

#include "shell/neighbours.h"

class PublishingWindows : public PublishingService {
 public:
  bool RapidcastLoaded() const override { return false; }
  QString SummaryIntervalText() const override { return QStringLiteral("5"); }
  bool LocalCopyChosen() const override { return false; }
  void GenSum() override {}
  void OpenRapidcast() override {}
  // Opens the map window with its tray icon; the main window's Map button
  // and item stay disabled until it closes.
  void OpenMap() override;
};
