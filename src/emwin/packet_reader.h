#pragma once
// The EMWIN packet reader: the serial stream of 1116-byte packets cut into
// pieces at the sync (a NUL and "/PF"), each piece's header and checksum
// checked, the counters and the daily block statistics kept, and every
// good 1024-byte block handed to the product store.  Bytes stay bytes:
// every value 0 to 255 passes unchanged.

#include <QByteArray>
#include <QString>

#include "emwin/product_store.h"

// A serial port as the reader uses it.
class PacketPort {
 public:
  virtual ~PacketPort() = default;
  virtual int BytesWaiting() const = 0;
  virtual QByteArray ReadAll() = 0;
  virtual bool IsOpen() const = 0;
};

// The ingest window's controls that the reader drives.
class ReaderView : public StoreView {
 public:
  virtual void UpdateStatus(double fraction, const QString& text) {
    (void)fraction;
    (void)text;
  }
  virtual void ShowCounters(const QString& total, const QString& bad, const QString& good) {
    (void)total;
    (void)bad;
    (void)good;
  }
  virtual void ShowBlock(const QString& text) { (void)text; }
  virtual int RecentCount() const { return 0; }
  virtual void RemoveRecentAt(int index) { (void)index; }
  // A failure that stops the ingest (Stop after the message).
  virtual void StopIngest(const QString& message) { (void)message; }
  // A batch is being taken (the data-loss watch's "resumed" mail).
  virtual void BatchTaken() {}
  void Status(const QString& text) override { UpdateStatus(1.0, text); }
};

// The header text rule: at least 6 characters, each a blank, ".", "/",
// a digit, ":" or a letter.
bool FileCheck(const QByteArray& text);
// A broadcast file name that may become a path: letters and digits with at
// most one inner point.
bool SafeFileName(const QByteArray& name);

class PacketReader : private StoreView {
 public:
  explicit PacketReader(ReaderView* view = nullptr);

  // A receive event of a port (the backup port: primary false).
  void OnReceive(PacketPort& port, bool primary);
  // ProcessData: a batch from the port when 1130 bytes are waiting.
  void ProcessData(PacketPort& port);
  // The cutting and examining of one batch (ProcessData's steps after the read).
  void ProcessBatch(const QByteArray& batch);
  // Start: the receive buffer emptied (the reader hunts); the tail stays.
  void Start();

  double TotalBlocks() const { return totalBlocks_; }
  double BadBlocks() const { return badBlocks_; }
  double PeriodBlocks() const { return periodBlocks_; }
  double PeriodBad() const { return periodBad_; }
  const QString& StatusText() const { return statusText_; }
  bool Processing() const { return processing_; }
  int SilentMinutes() const { return silentMinutes_; }
  void SetSilentMinutes(int minutes) { silentMinutes_ = minutes; }
  void ResetCounters();
  ProductStore& Store() { return store_; }

  // The percentage of good packets as the labels show it ("99%").
  static QString PercentGood(double total, double bad);
  // program folder/MMDDYYYYlog.txt of today.
  static QString StatisticsFile();

 private:
  bool Examine(const QByteArray& piece);
  // The store's messages become the reader's status text.
  void Status(const QString& text) override;
  void ProductStored(const QString& name) override;
  void Bad(const QString& message);
  void ShowCounters();

  ReaderView* view_;
  ProductStore store_;
  QByteArray receiveBuffer_, carriedTail_;
  double totalBlocks_ = 0, badBlocks_ = 0, periodBlocks_ = 0, periodBad_ = 0;
  bool processing_ = false;
  int silentMinutes_ = 0;
  QString statusText_;
};
