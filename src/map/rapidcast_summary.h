#pragma once
// Rapidcast's summary of the active watches, warnings and advisories for
// the user's web page.  GenSum turns the rows of the active list into one
// text (one English sentence per product, or the stored product texts one
// after another), writes it to summary.txt in the program folder, shows it
// on the window's scroller and then copies the file into a local folder or
// has the window upload it.  Everything it shows goes through the window's
// RapidcastView; its failures are appended to rapidcast.log.

#include <QByteArray>
#include <QString>

#include <QCoroTask>

#include "warnings/warning_lists.h"

// The window's choices, read at the start of each run.
struct RapidcastOptions {
  bool condensed = true;    // optSummary element 0: one sentence per product; else the stored texts
  QString lead;             // txtLead, as typed
  QString noWarnings;       // txtNoWarn: the text when nothing is listed
  QString closing;          // txtEnd
  bool localFolder = true;  // optXMIT element 0: copy into localDir; else UploadFile
  QString localDir;         // txtLocalDir, normally ending with "/"
};

// A run-time failure: ends the run in its failure steps, which log
// "<number> : <description>".
struct RapidcastFault {
  int number = 0;
  QString description;
};
// The failures GenSum raises itself.
inline constexpr int kFileNotFound = 53;    // "File not found": a listed product file is missing
inline constexpr int kPathFileAccess = 75;  // "Path/File access error": a file that cannot be read or written
inline constexpr int kDiskFull = 61;        // "Disk full": a file that cannot be written for want of space

// What the Rapidcast window does for GenSum.
class RapidcastView {
 public:
  virtual ~RapidcastView() = default;
  // The live state of the window's option buttons and text boxes.
  virtual RapidcastOptions Options() const = 0;
  // StatusBar1: panel 1 carries progress and result words, panel 2 the
  // "Last Updated: " line.
  virtual void SetStatusText(int panel, const QString& text) = 0;
  // cmdGenSum and mnuGen together.
  virtual void EnableGenerate(bool enabled) = 0;
  // SummaryScroll's Text, StopScroll and StartScroll.
  virtual void SetScrollText(const QString& text) = 0;
  virtual void StopScroll() = 0;
  virtual void StartScroll() = 0;
  // The window's mouse pointer back to the default (UploadFile shows an
  // hourglass while it works).
  virtual void ResetMousePointer() = 0;
  // Uploads SummaryFile() to the user's FTP server.  It reports its own
  // outcome on panel 1 ("No Internet Connection!", "Done." or "There was an
  // error uploading.") and logs its own failed transfers with
  // AppendRapidcastLog; it throws RapidcastFault only for a run-time failure
  // (a port text that is not a number), which ends GenSum in its failure
  // steps.  It may suspend (the transfer runs off the user-interface thread)
  // and resumes GenSum when done.
  virtual QCoro::Task<> UploadFile() = 0;
};

class RapidcastSummary {
 public:
  // The view must outlive every run.
  explicit RapidcastSummary(RapidcastView& view) : view_(view) {}

  // Builds and publishes the summary of rows (the program passes
  // ActiveWarningList; its size is the warnings grid's row count).  The rows
  // are read before the first suspension; a run suspends only inside
  // UploadFile.  cmdGenSum and mnuGen stay disabled while it runs; the
  // caller that starts it from the main timer refuses a second start while
  // one is running.
  QCoro::Task<> GenSum(WarningList rows);

 private:
  RapidcastView& view_;
};

// The summary text S (without its closing CR LF) for the clock's current
// time; throws RapidcastFault when a product file of the full form cannot
// be read.
QString BuildSummary(const WarningList& rows, const RapidcastOptions& options);

// The condensed form's sentence for a row, empty for a row it does not take;
// the kind as the row lists it, action suffix included (BuildSummary takes
// the suffixes out of the body after a storm kind's several-areas sentence).
QString CondensedSentence(const WarningRow& row);

// A stored product as the full form joins it: every line end (CR LF, CR CR
// LF, a lone LF or a run of CRs) made one CR LF, and the control
// characters of the transmission frame (SOH, ETX and the other C0
// characters except the tab) left out.
QString ProductTextForSummary(const QByteArray& bytes);

// program folder/summary.txt and program folder/rapidcast.log
QString SummaryFile();
QString RapidcastLogFile();

// Text in the Windows-1252 code page the summary and the log are written
// in: a character the code page lacks becomes "?".  The code page's five
// unassigned bytes stand for the C1 characters of the same value, so that
// any byte string reads and writes back unchanged.
QByteArray ToWindows1252(const QString& text);
QString FromWindows1252(const QByteArray& bytes);

// Appends text (the caller gives its CR LF line ends) to rapidcast.log
// (platform::appendToLog: its history kept, its last entries past the cap,
// never written through a link); false when the log cannot be written (a
// named pipe or a device in its place is not written), which is said on
// stderr with the entry, and once in the program's log.
bool AppendRapidcastLog(const QString& text);
