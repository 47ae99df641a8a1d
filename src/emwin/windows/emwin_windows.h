#pragma once
// The EMWIN ingest as the rest of the program reaches it: the ingest
// window with its tray icon, reception started, and the settings dialog.

#include "shell/neighbours.h"

class EmwinWindows : public EmwinService {
 public:
  void OpenAndStart() override;
  void Open() override;
  void OpenSetup() override;
};
