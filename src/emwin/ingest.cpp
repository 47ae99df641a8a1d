/*
 * Runs the EMWIN receiver ingest. Start opens the primary serial port, and each readyRead on
 * either port goes through Receive to the PacketReader. Port failures and the one-minute watchdog
 * drive the switch to the backup port or to the Internet, and the data-loss mails. EmwinIngest is
 * the reader's ReaderView: it forwards the display calls to the window's IngestView when one is
 * set, and keeps BatchTaken for itself to send the resumed mail. Receive, WatchdogTick and
 * BatchTaken share the onBackupPort_ and dataLost_ flags, and the watchdog counts silence through
 * the reader's SilentMinutes, which ProcessData sets back to zero.
 */
#include "ingest.h"

#include <unistd.h>
#include <QFile>
#include <QRegularExpression>
#include <cerrno>

#include "config/email_settings.h"
#include "platform/clock.h"
#include "shell/log.h"
#include "shell/program_settings.h"
#include "shell/program_state.h"
#include "shell/reg_settings.h"
#include "shell/settings_schema.h"
#include "warnings/mail_alerts.h"

namespace {

// The mail is a task of its own; the caller goes on.
QCoro::Task<> SendMail(QString to, QString subject, QString body) { co_await SendEmail(to, subject, body); }

}  // namespace

// The switch-over and data-loss flags become ints through toInt, so stored text that is no number
// reads as 0, off.
IngestSettings IngestSettings::Load(const CRegSettings& settings) {
  IngestSettings s;
  s.primaryPort = setting::Get(settings, setting::EMWINPort);
  s.primaryBaud = setting::Get(settings, setting::EMWINBaud);
  s.backupPort = setting::Get(settings, setting::EMWINBackupPort);
  s.backupBaud = setting::Get(settings, setting::EMWINBackupBaud);
  s.switchToBackup = setting::Get(settings, setting::EMWINSwitchover).toInt();
  s.switchToInternet = setting::Get(settings, setting::EMWINInternetSwitchover).toInt();
  s.dataLossRecipient = setting::Get(settings, setting::EMWINDataLossEmail);
  s.dataLossCheck = setting::Get(settings, setting::EMWINDataLossCheck).toInt();
  return s;
}

// Legacy numbers count from one: "3" becomes /dev/ttyS2. "9", "COM1" or "/dev/ttyUSB0" pass
// through unchanged, only trimmed.
QString PortDevice(const QString& setting) {
  static const QRegularExpression legacy(QStringLiteral("^[1-8]$"));
  if (legacy.match(setting.trimmed()).hasMatch())
    return QStringLiteral("/dev/ttyS%1").arg(setting.trimmed().toInt() - 1);
  return setting.trimmed();
}

namespace {
// The message of a port this user may not open; which is "" or "BACKUP ".
QString NoPermissionText(const QString& which) {
  // The text of which goes straight before "COM Port", so a non-empty one carries its own trailing
  // space.
  return QStringLiteral("You do not have permission to use this ") + which +
         QStringLiteral(
             "COM Port. Add your user to the group that owns it (usually dialout) and log in again, or "
             "disable the EMWIN ingest.");
}
}  // namespace

// Permission and open errors both count as InUse, so that Open can test for permission afterwards.
// Any error not listed becomes Other.
PortFailure FailureOf(QSerialPort::SerialPortError error) {
  switch (error) {
    case QSerialPort::NoError:
      return PortFailure::None;
    case QSerialPort::DeviceNotFoundError:
      return PortFailure::InvalidPort;
    case QSerialPort::PermissionError:
    case QSerialPort::OpenError:
      return PortFailure::InUse;
    case QSerialPort::ResourceError:
    case QSerialPort::NotOpenError:
      return PortFailure::NotOpen;
    default:
      return PortFailure::Other;
  }
}

// The signals are connected only on the first call (connected_), so reopening never doubles the
// received or failed emissions. Serial parameters are set only after a successful open.
PortFailure SerialPacketPort::Open(const QString& setting, const QString& baud) {
  if (!connected_) {
    connected_ = true;
    connect(&port_, &QSerialPort::readyRead, this, [this] { emit received(); });
    connect(&port_, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError error) {
      // A device that goes away while open: unplugged (a resource error) or
      // hung up (reads that end in nothing, a read error).
      if ((error == QSerialPort::ResourceError || error == QSerialPort::ReadError) && port_.isOpen())
        emit failed(PortFailure::NotOpen);
    });
  }
  // An earlier device is closed first, so the port moves to the new setting's device.
  if (port_.isOpen()) port_.close();
  const QString device = PortDevice(setting);
  port_.setPortName(device);
  port_.setReadBufferSize(0);  // no cap: a full buffer would stop reading
  if (!port_.open(QIODevice::ReadOnly)) {
    const PortFailure failure = FailureOf(port_.error());
    // A device this user may not read is reported as one in use: tell them apart.
    if (failure == PortFailure::InUse && ::access(QFile::encodeName(device).constData(), R_OK) != 0 && errno == EACCES)
      return PortFailure::NoPermission;
    // A failed open with no error recorded still reports Other, so a caller never sees None for a
    // port that is not open.
    return failure == PortFailure::None ? PortFailure::Other : failure;
  }
  // Baud text that is no positive number, such as "" or "abc", falls back to 9600.
  port_.setBaudRate(baud.toInt() > 0 ? baud.toInt() : 9600);
  port_.setParity(QSerialPort::NoParity);
  port_.setDataBits(QSerialPort::Data8);
  port_.setStopBits(QSerialPort::OneStop);
  return PortFailure::None;
}

void SerialPacketPort::Close() {
  if (port_.isOpen()) port_.close();
}

// Each port's signals are tagged with the port they came from. A failure of either port ends the
// whole ingest through PortClosedUnderneath.
EmwinIngest::EmwinIngest(IngestView* view) : view_(view), reader_(this) {
  watchdog_.setInterval(platform::paced(std::chrono::minutes(1)));
  connect(&watchdog_, &QTimer::timeout, this, [this] { WatchdogTick(); });
  connect(&primary_, &SerialPacketPort::received, this, [this] { Receive(true); });
  connect(&backup_, &SerialPacketPort::received, this, [this] { Receive(false); });
  connect(&primary_, &SerialPacketPort::failed, this, [this](PortFailure) { PortClosedUnderneath(true); });
  connect(&backup_, &SerialPacketPort::failed, this, [this](PortFailure) { PortClosedUnderneath(false); });
}

EmwinIngest::~EmwinIngest() { Close(); }

// Counters, buttons, buffer and silence count are reset before the port opens, so the watchdog
// counts from zero minutes. The flags are cleared again for a new run.
void EmwinIngest::Start() {
  stoppedByUser_ = false;
  reader_.ResetCounters();
  if (view_) view_->SetStartStop(false, true);
  reader_.Start();
  reader_.SetSilentMinutes(0);
  dataLost_ = false;
  SwitchDataSource(DataSource::EmwinReceiver);
  const PortFailure failure = primary_.Open(settings_.primaryPort, settings_.primaryBaud);
  // The watch runs after a failed Start too: the data source is the store
  // now, and nothing fills it.
  watchdog_.start();
  if (failure == PortFailure::None) return;
  QString message;
  if (failure == PortFailure::InvalidPort)
    message = QStringLiteral("You have chosen an invalid COM Port number. Please make this correction and try again");
  else if (failure == PortFailure::InUse)
    message = QStringLiteral("This COM Port is already in use. Please correct this or disable the EMWIN ingest.");
  else if (failure == PortFailure::NoPermission)
    message = NoPermissionText(QString());
  // NotOpen and Other leave message empty: the port is closed, but no box is shown.
  primary_.Close();
  if (!message.isEmpty() && view_) view_->PortFailed(message);
}

// The backup port is closed only under switch-over, the only setting under which WatchdogTick
// opens it.
void EmwinIngest::Stop() {
  stoppedByUser_ = true;
  primary_.Close();
  if (settings_.switchToBackup == 1) backup_.Close();
  if (view_) view_->SetStartStop(true, false);
}

void EmwinIngest::Close() {
  primary_.Close();
  if (settings_.switchToBackup == 1) backup_.Close();
}

// Data on the primary port shows it is alive, so the ingest leaves the backup and closes it.
void EmwinIngest::Receive(bool primary) {
  if (primary) {
    onBackupPort_ = false;
    if (settings_.switchToBackup == 1) backup_.Close();
  }
  SerialPacketPort& port = primary ? primary_ : backup_;
  // Bytes on the backup port are read and thrown away unless the watchdog has moved to it, so they
  // do not collect while it is unused.
  if (!primary && !onBackupPort_) {
    port.Port().readAll();  // the backup port is not listened to now
    return;
  }
  reader_.OnReceive(port, primary);
}

// The event is logged as COM or COMM2 by port. StopIngest then shows the view's message and calls
// Stop.
void EmwinIngest::PortClosedUnderneath(bool primary) {
  SwitchDataSource(DataSource::EmwinReceiver);
  LogEvent(primary ? QStringLiteral("COM") : QStringLiteral("COMM2"), 8012,
           QStringLiteral("The EMWIN COM Port Device is not open."));
  (primary ? primary_ : backup_).Close();
  StopIngest(QStringLiteral("The EMWIN COM Port Device is not open."));
}

// Without a recipient the mail is only logged. Otherwise SendMail runs as a task of its own and
// this returns at once.
void EmwinIngest::Mail(const QString& subject, const QString& body) {
  if (settings_.dataLossRecipient.trimmed().isEmpty()) {
    LogEvent(QStringLiteral("EMWINMail"), 1,
             QStringLiteral("No data-loss recipient is set: no mail \"") + subject + QStringLiteral("\""));
    return;
  }
  SendMail(settings_.dataLossRecipient, subject, body);
}

// Called whenever the reader processes data. The "Resumed" mail goes only once after a "Down"
// mail, because dataLost_ is cleared here.
void EmwinIngest::BatchTaken() {
  if (!dataLost_) return;
  Mail(QStringLiteral("Galecrest EMWIN Ingest Resumed"), QStringLiteral("Galecrest EMWIN ingest has resumed"));
  dataLost_ = false;
}

// Each tick adds one silent minute. At minute 2 with Internet switch-over the source becomes the
// Internet. At minute 5 the Down mail goes once if the check is on, and the backup port opens
// under switch-over. Example with switch-over: minutes 2 to 4 only show "No Incoming Data For N
// Minutes".
void EmwinIngest::WatchdogTick() {
  const int minutes = reader_.SilentMinutes() + 1;
  // The count stops at 32767: later ticks leave it and show nothing.
  if (minutes > 32767) return;
  reader_.SetSilentMinutes(minutes);
  // A single silent minute changes no status.
  if (minutes == 1) return;
  const QString silence = QStringLiteral("No Incoming Data For %1 Minutes").arg(minutes);
  UpdateStatus(0.0, silence);
  if (minutes == 5 && settings_.dataLossCheck == 1 && !dataLost_) {
    // The view is told when no mail server is set, but the mail is still tried and dataLost_ still
    // set.
    if (LiveEmailSettings().txtEmailServer.isEmpty() && view_) view_->NoMailServer();
    Mail(QStringLiteral("Galecrest EMWIN Ingest Down"),
         QStringLiteral("No data received from Galecrest EMWIN Ingest for 5 minutes"));
    dataLost_ = true;
  }
  // Only minute 5 exactly matches, so the backup is opened once in each spell of silence.
  if (minutes == 5 && settings_.switchToBackup == 1) {
    onBackupPort_ = true;
    SwitchDataSource(DataSource::EmwinReceiver);
    const PortFailure failure = backup_.Open(settings_.backupPort, settings_.backupBaud);
    if (failure == PortFailure::None) {
      if (view_) view_->UpdateStatus(0.0, QStringLiteral("Backup Port Open...Awaiting Data"));
    } else {
      QString message;
      if (failure == PortFailure::InvalidPort)
        message = QStringLiteral(
            "You have chosen an invalid BACKUP COM Port number. Please make this correction and try again");
      else if (failure == PortFailure::InUse)
        message =
            QStringLiteral("This BACKUP COM Port is already in use. Please correct this or disable the EMWIN ingest.");
      else if (failure == PortFailure::NoPermission)
        message = NoPermissionText(QStringLiteral("BACKUP "));
      backup_.Close();
      if (!message.isEmpty() && view_) view_->PortFailed(message);
    }
  } else if (minutes == 2 && settings_.switchToInternet == 1) {
    SwitchDataSource(DataSource::Internet);
  }
}

void EmwinIngest::UpdateStatus(double fraction, const QString& text) {
  if (view_) view_->UpdateStatus(fraction, text);
}
void EmwinIngest::ShowCounters(const QString& total, const QString& bad, const QString& good) {
  if (view_) view_->ShowCounters(total, bad, good);
}
void EmwinIngest::ShowBlock(const QString& text) {
  if (view_) view_->ShowBlock(text);
}
void EmwinIngest::ProductStored(const QString& name) {
  if (view_) view_->ProductStored(name);
}
// Without a view the count is 0, so the reader never trims the list.
int EmwinIngest::RecentCount() const { return view_ ? view_->RecentCount() : 0; }
void EmwinIngest::RemoveRecentAt(int index) {
  if (view_) view_->RemoveRecentAt(index);
}
void EmwinIngest::StopIngest(const QString& message) {
  if (view_) view_->StopIngest(message);
  Stop();
}
