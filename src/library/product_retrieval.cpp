#include "product_retrieval.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include "library/product_catalogue.h"
#include "library/product_text.h"
#include "platform/clock.h"
#include "platform/file_roads.h"
#include "platform/message_box.h"
#include "platform/program_folder.h"
#include "shell/log.h"
#include "shell/main_frame.h"
#include "shell/program_settings.h"
#include "shell/program_state.h"
#include "warnings/bulletin_download.h"
#include "warnings/product_expiry.h"
#include "warnings/time_stamps.h"

using platform::DownloadResult;
using platform::DownloadStatus;

int gVersionIndex = 0;
QString gLastRequest;

namespace {

class NoViewer : public ProductViewer {
 public:
  void SetVersionButtonsEnabled(bool) override {}
  void SetBookmarkControlsEnabled(bool) override {}
  void SetRefreshEnabled(bool) override {}
  void ShowExpiry(Stamp) override {}
  void ShowNothingFor(const QString&) override {}
  bool Accumulate() const override { return false; }
  void ShowText(const QString&, bool) override {}
  void ShowRequest(const QString&) override {}
  void SelectRequest() override {}
  void SetVersionLabel(const QString&) override {}
};

ProductViewer*& CurrentViewer() {
  static NoViewer none;
  static ProductViewer* viewer = &none;
  return viewer;
}

const QString kTitle = QStringLiteral("Galecrest Error");
const QString kNoVersionOnDisk = QStringLiteral("There is no version of this product available on your hard drive.");
const QString kNoVersionOnServer = QStringLiteral("There is no version of this product available on the server.");
const QString kNotKept = QStringLiteral("The product was retrieved but not kept: ");
const QString kCorrupted =
    QStringLiteral("Current version of this file is corrupted, likely due to EMWIN transmission problems.");

// The identifier without its version prefix.
QString PlainId(const QString& id) {
  static const QRegularExpression version(QStringLiteral("^[0-9]+_"));
  return QString(id).remove(version);
}

// The steps after a failure message: nothing is shown for the identifier.
void AfterFailure(const QString& id) {
  Viewer().ShowNothingFor(PlainId(id));
  Frame().SetStatus(QStringLiteral("Done"));
  Viewer().SelectRequest();
  Viewer().SetRefreshEnabled(true);
}

void NoVersion(const QString& message, const QString& id, bool showResult) {
  if (!showResult) return;
  platform::showMessageModeless(message, kTitle, platform::MsgIcon::Exclamation);
  Viewer().SetVersionLabel(QString());
  gVersionIndex = 0;
  AfterFailure(id);
}

// Writes the work file whole, created anew; why says what failed.
bool WriteWorkFile(const QByteArray& bytes, QString* why) {
  return platform::writeWorkFile(LibraryWorkFile(), bytes, why);
}

}  // namespace

ProductViewer& Viewer() { return *CurrentViewer(); }

// Ten minutes of grace after the expiry, counted on the clock (an expiry at
// 21:55 ends at 22:05): a product is no longer current from its expiry's
// tenth minute on.  A product without an expiry (0) never is.
bool ProductIsCurrent(Stamp expiry) {
  const QDateTime end =
      QDateTime(QDate(int(expiry / 100000000), int(expiry / 1000000 % 100), int(expiry / 10000 % 100)),
                QTime(int(expiry / 100 % 100), int(expiry % 100)), Qt::UTC);
  if (!end.isValid()) return expiry + 10 > CurrentUtcStamp();
  const QDateTime grace = end.addSecs(10 * 60);
  const QDate d = grace.date();
  const QTime t = grace.time();
  return MakeStamp(d.year(), d.month(), d.day(), t.hour(), t.minute()) > CurrentUtcStamp();
}

void SetProductViewer(ProductViewer* viewer) {
  static NoViewer none;
  CurrentViewer() = viewer ? viewer : &none;
}

LibraryTransferControl& ProgramLibraryTransfer() {
  // Lives as long as the program (never destroyed after the application).
  static auto* inet = new LibraryTransferControl;
  return *inet;
}

std::optional<QString> CheckedProductId(const QString& id) {
  // The whole text: "$" alone would let a final line feed through.
  static const QRegularExpression form(
      QRegularExpression::anchoredPattern(QStringLiteral("([0-9]{1,5}_)?[A-Za-z0-9]{1,8}")));
  if (!form.match(id).hasMatch()) return std::nullopt;
  return id.toUpper();
}

QString ProductAddress(const QString& folder, const QString& id) {
  return folder + QString::fromLatin1(QUrl::toPercentEncoding(id + QStringLiteral(".TXT")));
}

QCoro::Task<DownloadResult> DownloadZipProduct(LibraryTransferControl& inet, QString url) {
  DownloadResult result;
  result.status = DownloadStatus::Error;
  if (inet.StillExecuting()) {
    result.status = DownloadStatus::Busy;
    co_return result;
  }
  inet.Http().SetProxy(Options().ProxyServerInUse(), Options().proxyPort);
  platform::TransferLimits limits;
  limits.inactivitySeconds = gRequestTimeout > 0 ? gRequestTimeout : 60;
  limits.deadlineSeconds = 120;
  limits.maxBytes = 16 * 1024 * 1024;
  const platform::TransferResult reply = co_await inet.Http().Get(QUrl(url), limits);
  if (reply.status == platform::TransferStatus::Cancelled) {
    result.status = DownloadStatus::Cancelled;
    co_return result;
  }
  if (!reply.ok()) co_return result;
  // The member the archive is named after: the identifier and ".TXT".
  const QString archive = QUrl::fromPercentEncoding(url.right(12).toLatin1());
  const QString member = archive.left(8) + QStringLiteral(".TXT");
  const std::optional<BundleMembers> members = ReadBundle(reply.body);
  if (!members) co_return result;
  for (const auto& [name, bytes] : *members) {
    if (name.compare(member, Qt::CaseInsensitive) != 0) continue;
    // Taken from memory, whether or not the work file can be written.
    result.status = DownloadStatus::Ok;
    result.data = bytes.isEmpty() ? QByteArray() : NormalisedProductBytes(bytes);
    WriteWorkFile(result.data, &result.writeFailure);
    co_return result;
  }
  co_return result;
}

QCoro::Task<RetrievalOutcome> RetrieveProduct(QString productId, QString caption, bool showResult, bool retrieve) {
  ProductViewer& viewer = Viewer();
  viewer.SetVersionButtonsEnabled(false);
  RetrievalOutcome outcome = RetrievalOutcome::Failed;
  // The product on display by its plain identifier (no version prefix);
  // the bookmark check's silent retrievals leave it alone.
  if (showResult) gLastRequest = PlainId(productId) + caption;
  LibraryTransferControl& inet = ProgramLibraryTransfer();
  // What was retrieved, as the work file holds it; and why the work file
  // does not, when it could not be written (the product is shown all the
  // same, and that it was not kept is said).
  QByteArray product;
  QString notKept;

  if (retrieve) {
    const std::optional<QString> checked = CheckedProductId(productId);
    if (!checked) {
      NoVersion(Options().dataSource == DataSource::Internet ? kNoVersionOnServer : kNoVersionOnDisk, productId,
                showResult);
      co_return outcome;
    }
    const QString id = *checked;
    QString url;
    bool fromStore = false;
    if (Options().dataSource == DataSource::Internet) url = ProductAddress(gServerURLs[0], id);
    if (Options().dataSource != DataSource::Internet) {
      QString stored = Options().emwinTextDir + id + QStringLiteral(".TXT");
      if (!QFileInfo::exists(stored))
        stored = platform::findFileNoCase(Options().emwinTextDir, id + QStringLiteral(".TXT"));
      if (!stored.isEmpty()) {
        const auto bytes = platform::readWholeFile(stored);
        // A stored file that cannot be read, or of no bytes, is no product.
        if (!bytes || bytes->isEmpty()) {
          if (showResult) {
            platform::showMessageModeless(kCorrupted, kTitle, platform::MsgIcon::Exclamation);
            AfterFailure(id);
          }
          co_return outcome;
        }
        product = NormalisedProductBytes(*bytes);
        WriteWorkFile(product, &notKept);
        fromStore = true;
      } else if (UseInternetForMissing()) {
        // Always the primary product folder, whatever the warning check chose.
        url = ProductAddress(PrimaryProductFolder(), id);
      } else {
        NoVersion(kNoVersionOnDisk, id, showResult);
        co_return outcome;
      }
    }

    if (!fromStore) {
      LogVerbose(QStringLiteral("EMWINDL"), QStringLiteral("Verbose Logging Begin DL Bookmarks ") + id);
      DownloadResult text = co_await DownloadText(inet, url);
      LogVerbose(QStringLiteral("EMWINDL"), QStringLiteral("Verbose Logging End DL Bookmarks ") + id);
      if (text.status == DownloadStatus::Timeout) outcome = RetrievalOutcome::TimedOut;
      if (text.status == DownloadStatus::Busy) {
        Frame().SetStatus(QStringLiteral("Already busy downloading bookmarks. please wait"));
        co_return outcome;
      }
      if (text.status == DownloadStatus::Cancelled) co_return outcome;
      if (text.ok()) {
        product = text.data;
        notKept = text.writeFailure;
      } else {
        bool second = false;
        if (Options().dataSource != DataSource::EmwinNetwork) {
          // The same product as a zip archive (data source 1 has no folder of
          // its own for this: the primary folder again).
          const QString zipUrl =
              Options().dataSource == DataSource::Internet ? url : ProductAddress(PrimaryProductFolder(), id);
          const DownloadResult zip = co_await DownloadZipProduct(inet, zipUrl);
          second = zip.ok();
          product = zip.data;
          notKept = zip.writeFailure;
        }
        if (!second) {
          inet.Cancel();
          NoVersion(kNoVersionOnServer, id, showResult);
          if (!showResult) viewer.SetRefreshEnabled(true);
          co_return outcome;
        }
      }
    }
    inet.Cancel();
    if (!notKept.isEmpty()) {
      LogEvent(QStringLiteral("EMWINDL"), 75, QStringLiteral("Path/File access error: ") + notKept);
      // A silent retrieval (the bookmark check) keeps the product from the
      // work file: without it there is nothing to keep.
      if (!showResult) {
        if (!fromStore) viewer.SetRefreshEnabled(true);
        co_return outcome;
      }
    }
    outcome = RetrievalOutcome::Retrieved;
    // Kept: a product said not kept before is no longer the last word.
    if (notKept.isEmpty()) Frame().SetFailure(StandingFailure::NotKept, QString());
    if (!showResult) co_return outcome;
  }

  // The display: current while the product's expiry has not passed.  What
  // was retrieved is shown from memory; without a retrieval, the work file.
  bool readable = true;  // (a work file that cannot be read has no expiry)
  if (!retrieve) {
    const std::optional<QByteArray> work = platform::readWholeFile(LibraryWorkFile());
    readable = work.has_value();
    product = work.value_or(QByteArray());
  }
  const QString what =
      retrieve ? QStringLiteral("Retrieved product") : QStringLiteral("Filename: ") + LibraryWorkFile();
  viewer.ShowExpiry(readable ? ProductExpiryOf(product, what).expiry : 0);
  viewer.ShowText(QString::fromLatin1(product), viewer.Accumulate());
  viewer.ShowRequest(productId.size() > 8 ? productId.right(8) : productId);
  viewer.SetBookmarkControlsEnabled(true);
  viewer.SetRefreshEnabled(true);
  // That it was not kept stands until a retrieval keeps a product again.
  if (notKept.isEmpty())
    Frame().SetStatus(QStringLiteral("Done"));
  else
    Frame().SetFailure(StandingFailure::NotKept, kNotKept + notKept);
  viewer.SetVersionButtonsEnabled(true);
  co_return outcome;
}

QCoro::Task<bool> GetProduct(QString productId, QString caption, bool showResult, bool retrieve) {
  co_return co_await RetrieveProduct(std::move(productId), std::move(caption), showResult, retrieve) ==
      RetrievalOutcome::Retrieved;
}
