#pragma once
// What the product library offers the shell.

#include "shell/neighbours.h"

class ProductLibraryServices : public LibraryService {
 public:
  Transfer& LibraryTransfer() override { return transfer_; }
  QStringList BookmarkMenuCaptions() override;

 private:
  IdleTransfer transfer_;
};
