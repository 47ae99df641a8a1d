#pragma once
// The publishing part as the rest of the program reaches it: the map
// window and the summary plug-in (Rapidcast).

#include <QObject>

#include "shell/neighbours.h"

class PublishingWindows : public PublishingService {
 public:
  PublishingWindows();
  ~PublishingWindows() override;
  // The program's end: the summary and map windows close even when they
  // are hidden in the tray, so that their closing steps keep their settings.
  static void CloseAtExit();

  bool RapidcastLoaded() const override;
  // The minutes box and the transmit choice as they stand, not as saved.
  QString SummaryIntervalText() const override;
  bool LocalCopyChosen() const override;
  void GenSum() override;
  // Opens the summary window with its tray icon; when it is open, shows it again.
  void OpenRapidcast() override;
  // Opens the map window with its tray icon; the main window's Map button
  // and item stay disabled until it closes.
  void OpenMap() override;

 private:
  QMetaObject::Connection quit_;
};
