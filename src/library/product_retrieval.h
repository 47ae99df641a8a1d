#pragma once
// Any text product by its identifier: from the EMWIN store or the product
// server by the data source, into the work file temp/tempEMWIN.txt,
// normalised, and (when asked) shown in the viewer of the "Text Data" tab
// with an indicator telling whether it is still current.

#include <QString>
#include <optional>

#include <QCoroTask>

#include "library/download_text.h"
#include "platform/download_result.h"
#include "warnings/time_stamps.h"

// The stored version on display: 0 the newest, -n the n-th older one.
extern int gVersionIndex;
// The identifier (without a version prefix) and caption of the latest
// request that was to be shown (the bookmark command reads it).
extern QString gLastRequest;
// How a retrieval ended.
enum class RetrievalOutcome { Retrieved, TimedOut, Failed };

// What the retrieval shows on the "Text Data" tab; the library's windows
// install the tab's controller.  Without one nothing is shown.
class ProductViewer {
 public:
  virtual ~ProductViewer() = default;
  virtual void SetVersionButtonsEnabled(bool enabled) = 0;    // Previous, Next, Latest
  virtual void SetBookmarkControlsEnabled(bool enabled) = 0;  // Bookmark button and menu item
  virtual void SetRefreshEnabled(bool enabled) = 0;
  // The indicator of the product shown, by its expiry: current while the
  // expiry plus ten minutes is later than now (ProductIsCurrent).
  // The viewer keeps it true as time passes.
  virtual void ShowExpiry(Stamp expiry) = 0;
  // A request for id shown nothing: the indicator goes, and a text of
  // another product goes with it unless the viewer accumulates.
  virtual void ShowNothingFor(const QString& id) = 0;
  virtual bool Accumulate() const = 0;
  // The viewer's text: replaced, or the new text in front of the old.
  virtual void ShowText(const QString& text, bool inFront) = 0;
  // The request box shows the identifier; the window comes up on the tab
  // with the box's text selected.
  virtual void ShowRequest(const QString& id) = 0;
  virtual void SelectRequest() = 0;
  virtual void SetVersionLabel(const QString& text) = 0;
};
ProductViewer& Viewer();
// A product with that expiry is current now: ten minutes after its expiry
// are still to come.
bool ProductIsCurrent(Stamp expiry);
void SetProductViewer(ProductViewer* viewer);

// The library's transfer (Inet5), shared by every retrieval.
LibraryTransferControl& ProgramLibraryTransfer();

// An identifier as a request may name it: an optional version prefix (digits
// and "_") and 1 to 8 letters or digits; upper-cased.  nullopt for anything
// else, which never becomes a path or an address.
std::optional<QString> CheckedProductId(const QString& id);

// Fetches url as a zip archive and takes the product named by its last 12
// characters (the identifier and ".TXT") out of it into the work file,
// normalised.  Only that member is read; nothing else is written.
QCoro::Task<platform::DownloadResult> DownloadZipProduct(LibraryTransferControl& inet, QString url);

// Retrieves (unless retrieve is false) and shows (when showResult) a
// product; how the retrieval ended (Failed when nothing was retrieved).  A
// product shown but not kept (the work file cannot be written) is said as
// a standing failure of the status line, which the next retrieval that
// keeps its product ends.
QCoro::Task<RetrievalOutcome> RetrieveProduct(QString productId, QString caption, bool showResult, bool retrieve);
// The same; true when the product was retrieved.
QCoro::Task<bool> GetProduct(QString productId, QString caption, bool showResult, bool retrieve);

// The address of a product in a folder: the identifier percent-encoded as one path segment.
QString ProductAddress(const QString& folder, const QString& id);
