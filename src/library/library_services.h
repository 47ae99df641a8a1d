#pragma once
// What the product library offers the shell.

#include "library/download_text.h"
#include "shell/neighbours.h"

class ProductLibraryServices : public LibraryService {
 public:
  Transfer& LibraryTransfer() override { return inet5_; }
  QStringList BookmarkMenuCaptions() override;
  QCoro::Task<platform::DownloadResult> DownloadText(QString url) override;

 private:
  LibraryTransferControl inet5_;
};
