#pragma once
// What the product library offers the shell.

#include <functional>

#include "library/download_text.h"
#include "shell/neighbours.h"

class ProductLibraryServices : public LibraryService {
 public:
  Transfer& LibraryTransfer() override;
  QStringList BookmarkMenuCaptions() override;
  QCoro::Task<platform::DownloadResult> DownloadText(QString url) override;
  void ShowTextWindow(const QString& caption, const QString& text) override;
  void SetBrowserInternetVisible(bool visible) override;
  bool SharedTextAccumulates() override;
  QString SharedText() override;
  void ShowSharedText(const QString& caption, const QString& text) override;
};

// The library's windows install what opens a text viewer window.
void SetTextWindowOpener(std::function<void(const QString& caption, const QString& text)> opener);
// The library's windows install the shared text window's parts.
struct SharedTextHooks {
  std::function<bool()> accumulates;
  std::function<QString()> text;
  std::function<void(const QString& caption, const QString& text)> show;
};
void SetSharedTextHooks(SharedTextHooks hooks);

// The browser window installs what shows or hides its Internet item.
void SetBrowserInternetVisibility(std::function<void(bool visible)> apply);
