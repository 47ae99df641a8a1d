#pragma once
// What the product library offers the shell.

#include "shell/neighbours.h"

class ProductLibraryServices : public LibraryService {
 public:
  Transfer& LibraryTransfer() override;
  QStringList BookmarkMenuCaptions() override;
  QString DownloadText(const QString& url) override;
};
