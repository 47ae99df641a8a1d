#pragma once
// Fetching a document as text into the library's work file.

#include <QCoroTask>
#include <QString>

#include "platform/download_result.h"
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

// program folder/temp/tempEMWIN.txt
QString LibraryWorkFile();

// Fetches url as text (30-second time-out) through the library's transfer.
// Ok with the text, normalised, when the document arrived: the bytes that
// the work file then holds too, or, when the work file cannot be written,
// would hold (writeFailure then says why, naming it).  Error when the reply
// is empty, begins with "<" or contains " proxy " (the work file is then
// rewritten as an empty product) or on another failure (the work file
// stays as it was); Timeout when the request timed out or found no server;
// Busy when the transfer was still running another request; Cancelled
// when the exit road ended it.
QCoro::Task<platform::DownloadResult> DownloadText(LibraryTransferControl& inet, QString url);
