#pragma once
// Fetching a document as text into the library's work file.

#include <QString>

#include "platform/http_transfer.h"
#include "shell/neighbours.h"

// The library's transfer (Inet5), with the program's proxy settings.
class LibraryTransferControl : public Transfer {
 public:
  platform::HttpTransfer& Http() { return http_; }
  bool StillExecuting() const override { return http_.StillExecuting(); }
  void Cancel() override { http_.Cancel(); }

 private:
  platform::HttpTransfer http_;
};

LibraryTransferControl& Inet5();

// program folder/temp/tempEMWIN.txt
QString LibraryWorkFile();

// Fetches url as text (30-second time-out).  The empty text when the
// document arrived (the work file then holds it, normalised), "error" when
// it did not (an error page or an empty reply leaves a work file of blank
// lines and "$$"; a failed request leaves the work file as it was), "BUSY"
// when the transfer was still running another request.
QString DownloadText(const QString& url);
