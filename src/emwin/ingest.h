#pragma once
// The EMWIN ingest: the receiver's primary and backup serial ports feeding
// the packet reader, Start, Stop and Close, and the one-minute data-loss
// watchdog (silence texts, the data-loss and resumed mails, the switch to
// the backup port or to the Internet servers).  The ingest window is a
// view over it.

#include <QObject>
#include <QSerialPort>
#include <QTimer>
#include <memory>

#include "emwin/packet_reader.h"

class CRegSettings;

// The ingest's settings members, with the registry's defaults.
struct IngestSettings {
  QString primaryPort = QStringLiteral("1");
  QString primaryBaud = QStringLiteral("9600");
  QString backupPort = QStringLiteral("2");
  QString backupBaud = QStringLiteral("9600");
  int switchToBackup = 0;
  int switchToInternet = 0;
  QString dataLossRecipient;
  int dataLossCheck = 0;
  static IngestSettings Load(const CRegSettings& settings);
};

// A port setting as a device: "1".."8" are the legacy numbers of
// /dev/ttyS0..7; anything else is a device path.
QString PortDevice(const QString& setting);

// What opening a port found, as the receiver's messages know it.
// NoPermission: the device exists but this user may not open it (not in the
// group that owns it, usually dialout), which the system reports like a
// device in use.
enum class PortFailure { None, InvalidPort /* 8002 */, InUse /* 8005 */, NotOpen /* 8012 */, NoPermission, Other };
PortFailure FailureOf(QSerialPort::SerialPortError error);

// A serial port as the packet reader reads it; the bytes are kept in full.
class SerialPacketPort : public QObject, public PacketPort {
  Q_OBJECT
 public:
  PortFailure Open(const QString& setting, const QString& baud);
  void Close();
  int BytesWaiting() const override { return int(port_.bytesAvailable()); }
  QByteArray ReadAll() override { return port_.readAll(); }
  bool IsOpen() const override { return port_.isOpen(); }
  QSerialPort& Port() { return port_; }

 signals:
  void received();
  void failed(PortFailure failure);

 private:
  QSerialPort port_;
  bool connected_ = false;
};

// The window's part: what the ingest shows and asks.
class IngestView : public ReaderView {
 public:
  virtual void SetStartStop(bool startEnabled, bool stopEnabled) {
    (void)startEnabled;
    (void)stopEnabled;
  }
  // A failure's message box (title "Galecrest Error", critical), then the settings dialog.
  virtual void PortFailed(const QString& message) { (void)message; }
  // The missing mail server's message.
  virtual void NoMailServer() {}
};

class EmwinIngest : public QObject, private IngestView {
  Q_OBJECT
 public:
  explicit EmwinIngest(IngestView* view = nullptr);
  ~EmwinIngest() override;

  void SetView(IngestView* view) { view_ = view; }
  IngestSettings& Settings() { return settings_; }
  PacketReader& Reader() { return reader_; }
  SerialPacketPort& Primary() { return primary_; }
  SerialPacketPort& Backup() { return backup_; }

  void Start();         // cmdStart_Click
  void Stop();          // cmdStop_Click
  void Close();         // the ports closed (the window's Close)
  void WatchdogTick();  // Timer1_Timer
  QTimer& Watchdog() { return watchdog_; }

  bool OnBackupPort() const { return onBackupPort_; }
  bool DataLost() const { return dataLost_; }
  bool StoppedByUser() const { return stoppedByUser_; }

 private:
  // ReaderView: the reader's controls go to the window; the batch hook is ours.
  void UpdateStatus(double fraction, const QString& text) override;
  void ShowCounters(const QString& total, const QString& bad, const QString& good) override;
  void ShowBlock(const QString& text) override;
  void ProductStored(const QString& name) override;
  int RecentCount() const override;
  void RemoveRecentAt(int index) override;
  void StopIngest(const QString& message) override;
  void BatchTaken() override;

  void Receive(bool primary);
  void PortClosedUnderneath(bool primary);
  void Mail(const QString& subject, const QString& body);

  IngestView* view_;
  IngestSettings settings_;
  PacketReader reader_;
  SerialPacketPort primary_, backup_;
  QTimer watchdog_;
  bool stoppedByUser_ = false, onBackupPort_ = false, dataLost_ = false;
};
