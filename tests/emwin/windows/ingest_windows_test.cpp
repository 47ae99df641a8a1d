// The EMWIN ingest window over real serial terminals (socat pairs): the
// capture received and stored, the ports' failures, the data-loss watch
// with its mails and switch-overs, the closed-port road, the window's
// commands, and the settings dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSerialPort>
#include <QTest>
#include <QUrl>
#include <memory>

#include "config/email_settings.h"
#include "emwin/windows/emwin_windows.h"
#include "emwin/windows/ingest_setup_dialog.h"
#include "emwin/windows/ingest_window.h"
#include "library/product_retrieval.h"
#include "platform/message_box.h"
#include "platform/open_external.h"
#include "platform/program_folder.h"
#include "platform/registry.h"
#include "serial_capture.h"
#include "shell/log.h"
#include "shell/program_settings.h"
#include "shell/program_state.h"
#include "shell/reg_settings.h"
#include "shell/settings_schema.h"
#include "support/pty_pair.h"
#include "support/smtp_test_server.h"
#include "support/test_env.h"
#include "support/wait.h"
#include "warnings/mail_alerts.h"

using testing_support::PtyPair;
using testing_support::readFile;
using testing_support::WaitUntil;

namespace {

// Every packet in these tests carries this one date string, so products differ only by name,
// packet numbering and payload.
constexpr const char* kDate = "03/03/2026 03:00:00 PM";

// The capture as one stream, a spare packet in front for the hunt at Start.
QByteArray CaptureStream() {
  QByteArray stream = MakePacket("SPARE001.TXT", 1, 1, kDate, "spare");
  // The recorded capture's packets follow the spare one in their given order.
  for (const QByteArray& p : SerialPackets()) stream += p;
  return stream;
}

// A short burst of packets of one product, enough for a few batches.
QByteArray Burst(const QByteArray& name, int packets = 6) {
  QByteArray stream;
  // Packets are numbered 1 to packets of packets total, each with its own payload, so with the
  // default of 6 the product is whole once packet 6 of 6 arrives, carrying "part 1" through "part
  // 6".
  for (int i = 1; i <= packets; ++i) stream += MakePacket(name, i, packets, kDate, "part " + QByteArray::number(i));
  return stream;
}

// The bytes that arrived at a port of the ingest from its terminal: those
// the ingest read and those still waiting in the port.  Each arrival is counted
// before the ingest's handler runs, whose connection the port's first Open
// makes, so the count is made before that; after the handler it notes what
// the ingest left waiting.
class PortIntake {
 public:
  // Keeps the QSerialPort inside the SerialPacketPort; the connections below use context_ as their
  // receiver, so they are cut when the intake is destroyed.
  explicit PortIntake(SerialPacketPort& port) : port_(port.Port()) {
    QObject::connect(&port_, &QSerialPort::readyRead, &context_, [this] {
      // Worked: with 40 bytes left waiting and a chunk of 500 arriving, bytesAvailable reads 540,
      // so 500 is added and waiting_ becomes 540; if the ingest then reads 512, the received
      // handler sets waiting_ to 28 for the next difference.
      arrived_ += port_.bytesAvailable() - waiting_;
      waiting_ = port_.bytesAvailable();
    });
    QObject::connect(&port, &SerialPacketPort::received, &context_, [this] { waiting_ = port_.bytesAvailable(); });
    // A close drops what the port held, so waiting_ goes to zero and a later reopen counts from an
    // empty buffer.
    QObject::connect(&port_, &QIODevice::aboutToClose, &context_, [this] { waiting_ = 0; });
  }
  // Send compares this with the bytes the writer wrote; equal numbers mean nothing written is
  // still on its way.
  qint64 Arrived() const { return arrived_; }

 private:
  QSerialPort& port_;
  QObject context_;
  qint64 arrived_ = 0, waiting_ = 0;
};

// A ProductViewer that keeps only the last text shown and the version label; the label starts as
// "stale" so a test can tell a label set to empty from one never touched.
class RecordingViewer : public ProductViewer {
 public:
  void SetVersionButtonsEnabled(bool) override {}
  void SetBookmarkControlsEnabled(bool) override {}
  void SetRefreshEnabled(bool) override {}
  void ShowExpiry(Stamp) override {}
  void ShowNothingFor(const QString&) override {}
  bool Accumulate() const override { return false; }
  void ShowText(const QString& t, bool) override { text = t; }
  void ShowRequest(const QString&) override {}
  void SelectRequest() override {}
  void SetVersionLabel(const QString& t) override { versionLabel = t; }
  QString text, versionLabel = "stale";
};

class IngestWindowTest : public ::testing::Test {
 protected:
  // Each test starts with the primary terminal pair running, the global settings on this fixture's
  // store, and the store's folders, version count and data source set.
  void SetUp() override {
    ASSERT_TRUE(primary.Started());
    // Cleared in TearDown; settings must outlive every use of gSettings.
    gSettings = &settings;
    OptionsForTests().emwinTextDir = platform::programPath("EMWINIngest/Text/");
    OptionsForTests().emwinGraphicsDir = platform::programPath("EMWINIngest/Graphics/");
    OptionsForTests().emwinVersions = 1;
    // Internet here lets tests see a Start change the source to EmwinReceiver.
    OptionsForTests().dataSource = DataSource::Internet;
    // Both message routes append the text to messages, so tests compare the exact texts and their
    // number instead of boxes appearing.
    platform::setModelessMessageHandler([this](const QString& t, const QString&, platform::MsgIcon) { messages << t; });
    platform::setMessageHandler([this](const QString& t, const QString&, platform::MsgIcon) { messages << t; });
    // Records each URL the window asks to open and reports success; a test can replace it with one
    // that reports failure.
    platform::setExternalOpener([this](const QUrl& url) {
      opened << url;
      return true;
    });
    // The window opens the program ends of the two terminal pairs; the tests write at the other
    // ends.
    setting::Save(settings, setting::EMWINPort, primary.ProgramEnd());
    setting::Save(settings, setting::EMWINBackupPort, backup.ProgramEnd());
  }
  void TearDown() override {
    // Writers stop first so no bytes reach a port while the window goes away.
    primary.StopWriter();
    backup.StopWriter();
    // Deleting a null pointer does nothing, so these lines also serve tests that loaded no dialog
    // or window.
    delete EmwinSetupDialog::Loaded();
    delete EmwinWindowIfLoaded();
    // Objects handed to deleteLater are destroyed here, while gSettings and the handlers still
    // point at this fixture.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    gSettings = nullptr;
    platform::setModelessMessageHandler({});
    platform::setMessageHandler({});
    platform::setExternalOpener({});
  }
  // The window, its ports' intakes counting from before the ports first open.
  EmwinWindow& Window() {
    EmwinWindow& w = LoadedEmwinWindow();
    // counted_ is a QPointer, so it turns null when a test deletes the window; the next call then
    // makes fresh intakes for the new window's ports, and they must connect before that window's
    // first Open connects the ingest's handler.
    if (counted_ != &w) {
      counted_ = &w;
      primaryIntake = std::make_unique<PortIntake>(w.Ingest().Primary());
      backupIntake = std::make_unique<PortIntake>(w.Ingest().Backup());
    }
    w.show();
    return w;
  }
  // Writes the stream into a terminal in random chunks and waits until every
  // byte written has arrived at the port and taken() holds: nothing is still
  // on its way to reach the program in a later step.
  bool Send(PtyPair& pty, const PortIntake& intake, const QByteArray& stream, quint32 seed,
            const std::function<bool()>& taken) {
    // Shared so the generator lives as long as any copy of the chunk-size lambda; the fixed seed
    // makes the split into chunks repeatable.
    auto random = std::make_shared<QRandomGenerator>(seed);
    // The receiver goes on sending: the last packets wanted are not the last ones sent.
    const QByteArray filler = MakePacket("FILLER01.TXT", 1, 1, kDate, "filler");
    // Each chunk is 80 to 2999 bytes, since bounded excludes its upper end; the two fillers ride
    // behind the wanted stream.
    pty.Write(stream + filler + filler, [random] { return int(random->bounded(80, 3000)); });
    // Three conditions must hold together: the writer has finished, the intake counted exactly
    // pty.Written() bytes, and the caller's check passes.
    const bool done = WaitUntil([&] { return pty.WriterDone() && intake.Arrived() == pty.Written() && taken(); },
                                testing_support::kProgramDeadlineMs);
    // On timeout the labels, status text and stored files go into the failure report so a slow run
    // can be told from a stuck one.
    if (!done && EmwinWindowIfLoaded()) {
      EmwinWindow* w = EmwinWindowIfLoaded();
      ADD_FAILURE() << "writer done " << pty.WriterDone() << " written " << pty.Written() << " arrived "
                    << intake.Arrived() << " total " << w->lblTotal->text().toStdString() << " bad "
                    << w->lblBad->text().toStdString() << " status " << w->picStatus->Text().toStdString() << " stored "
                    << QDir(Options().emwinTextDir).entryList(QDir::Files).join(" ").toStdString();
    }
    return done;
  }
  // Looks only in the text folder; graphics products are not checked here.
  bool Stored(const QString& name) const { return QFile::exists(Options().emwinTextDir + name); }

  testing_support::ScopedProgramEnv env;
  // Members are built in declaration order, so env exists before registry reads its path, and
  // registry before settings takes its address.
  platform::Registry registry{env.registryPath()};
  CRegSettings settings{"Galecrest", &registry};
  PtyPair primary, backup;
  // Set by Window(); null until a test first calls it.
  std::unique_ptr<PortIntake> primaryIntake, backupIntake;
  QStringList messages;
  QList<QUrl> opened;

 private:
  QPointer<EmwinWindow> counted_;
};

TEST_F(IngestWindowTest, StartReceivesTheCaptureAndStoresItsProducts) {
  EmwinWindow& w = Window();
  EXPECT_EQ(w.windowTitle(), "Galecrest EMWIN Ingestor");
  // Loading the window makes these three folders under the program folder.
  for (const char* folder : {"EMWINIngest/track/temp", "EMWINIngest/Text", "EMWINIngest/Graphics"})
    EXPECT_TRUE(QDir(platform::programPath(folder)).exists()) << folder;
  // Before any batch the good-rate label reads 100%.
  EXPECT_EQ(w.lblGood->text(), "100%");
  w.StartClick();
  EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
  EXPECT_FALSE(w.cmdStart->isEnabled());
  EXPECT_TRUE(w.cmdStop->isEnabled());
  EXPECT_EQ(Options().dataSource, DataSource::EmwinReceiver);
  EXPECT_TRUE(w.Ingest().Watchdog().isActive());
  // Reset here so the check after sending proves each batch sets the source again, not only Start.
  OptionsForTests().dataSource = DataSource::Internet;

  // TAILS001 goes last, so waiting for its file covers the capture ahead of it; the seed only
  // fixes the chunk sizes.
  ASSERT_TRUE(Send(primary, *primaryIntake, CaptureStream() + Burst("TAILS001.TXT"), 20261214,
                   [&] { return Stored("TAILS001.TXT"); }));
  EXPECT_TRUE(Stored("SAHOURLY.TXT"));
  EXPECT_TRUE(Stored("TAFALLUS.TXT"));
  EXPECT_EQ(Options().dataSource, DataSource::EmwinReceiver) << "every batch sets the EMWIN store as the data source";
  EXPECT_GT(w.lblTotal->text().toInt(), 400);
  EXPECT_TRUE(w.lblGood->text().endsWith('%'));
  EXPECT_FALSE(w.Text1->toPlainText().isEmpty());
  ASSERT_GT(w.listNewProds->count(), 10);
  // More than 10 products arrived, yet the recent list holds at most 101 rows.
  EXPECT_LE(w.listNewProds->count(), 101);
  const auto row = [&](const char* name) {
    const QList<QListWidgetItem*> found = w.listNewProds->findItems(name, Qt::MatchExactly);
    // Gives -1 for a name not in the list.
    return found.isEmpty() ? -1 : w.listNewProds->row(found.first());
  };
  EXPECT_GE(row("SAHOURLY.TXT"), 0);
  EXPECT_LT(row("TAILS001.TXT"), row("SAHOURLY.TXT")) << "the newest first";

  // Screenshots are saved only when the variable names a folder.
  const QByteArray shots = qgetenv("GALECREST_SCREENSHOT_DIR");
  if (!shots.isEmpty()) {
    w.UpdateStatus(0.6, w.picStatus->Text());
    w.grab().save(QString::fromLocal8Bit(shots) + "/emwin.png");
  }

  // "Reset Error Rate": the labels wait for the next batch.
  const QString total = w.lblTotal->text();
  w.ResetErrorRate();
  EXPECT_EQ(w.lblTotal->text(), total);
  // The reader's block count restarts at zero at once.
  EXPECT_EQ(w.Ingest().Reader().TotalBlocks(), 0);

  // Stop closes the primary port and swaps the buttons but keeps the watchdog timer going.
  w.StopClick();
  EXPECT_TRUE(w.cmdStart->isEnabled());
  EXPECT_FALSE(w.cmdStop->isEnabled());
  EXPECT_FALSE(w.Ingest().Primary().IsOpen());
  EXPECT_TRUE(w.Ingest().Watchdog().isActive()) << "Stop leaves the watch running";
}

TEST_F(IngestWindowTest, AStartThatCannotOpenItsPortSaysWhyAndOpensTheSettings) {
  struct Case {
    const char* what;
    QString port;
    bool held;
    const char* message;
  };
  // Two ways a Start fails to open the primary: a path with no device behind it, and a real
  // terminal already opened by another QSerialPort in this process.
  const Case cases[] = {
      {"no such device", QDir::tempPath() + "/no-such-terminal", false,
       "You have chosen an invalid COM Port number. Please make this correction and try again"},
      {"held by another program", primary.ProgramEnd(), true,
       "This COM Port is already in use. Please correct this or disable the EMWIN ingest."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    messages.clear();
    setting::Save(settings, setting::EMWINPort, c.port);
    // Made for every case but opened only when held; it closes as it leaves scope at the end of
    // the iteration.
    QSerialPort other(c.port);
    if (c.held) {
      ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    }
    // The previous iteration deleted its window, so this builds a new one with fresh intakes.
    EmwinWindow& w = Window();
    w.StartClick();
    EXPECT_EQ(messages, QStringList{c.message});
    ASSERT_NE(EmwinSetupDialog::Loaded(), nullptr);
    EXPECT_TRUE(EmwinSetupDialog::Loaded()->isVisible());
    // The buttons stay as after a successful Start, with Stop enabled.
    EXPECT_TRUE(w.cmdStop->isEnabled());
    EXPECT_FALSE(w.cmdStart->isEnabled());
    EXPECT_FALSE(w.Ingest().Primary().IsOpen());
    EXPECT_EQ(Options().dataSource, DataSource::EmwinReceiver);
    // The watch runs all the same: nothing fills the store now.
    EXPECT_TRUE(w.Ingest().Watchdog().isActive());
    // Each tick counts one minute of silence; two is the first count the status shows.
    w.Ingest().WatchdogTick();
    w.Ingest().WatchdogTick();
    EXPECT_EQ(w.picStatus->Text(), "No Incoming Data For 2 Minutes");
    delete EmwinSetupDialog::Loaded();
    // Deleting here lets the next case load a window that reads the newly saved port.
    delete &w;
  }
}

// Adds a running backup terminal pair and a local SMTP server, and points the live mail settings
// at it with no authentication and no encryption.
class WatchdogTest : public IngestWindowTest {
 protected:
  void SetUp() override {
    IngestWindowTest::SetUp();
    ASSERT_TRUE(backup.Started());
    ASSERT_TRUE(mail.Started());
    EmailSettingsForm& form = LiveEmailSettings();
    form.txtEmailFrom = "ingest@example.net";
    form.txtEmailServer = "127.0.0.1";
    form.txtSMTPPort = QString::number(mail.Port());
    form.SetAuthenticate(0);
    gEmailEncryptFlag = 0;
  }
  // Starts receiving and waits until a first product arrived.
  EmwinWindow& Receiving() {
    EmwinWindow& w = Window();
    w.StartClick();
    // Two products of 8 and 6 packets; the wait ends when the second is stored, so the ingest has
    // had data before any tick.
    EXPECT_TRUE(Send(primary, *primaryIntake, Burst("FIRST001.TXT", 8) + Burst("FIRST002.TXT"), 1,
                     [&] { return Stored("FIRST002.TXT"); }));
    return w;
  }
  void Tick(EmwinWindow& w, int times) {
    // Calls WatchdogTick directly, each call standing for one minute, instead of waiting on the
    // timer.
    for (int i = 0; i < times; ++i) w.Ingest().WatchdogTick();
  }
  QStringList Subjects() const {
    QStringList subjects;
    for (const QByteArray& m : mail.Messages())
      for (const QByteArray& line : m.split('\n'))
        if (line.startsWith("Subject: ")) subjects << QString::fromLatin1(line.mid(9)).trimmed();
    return subjects;
  }

  testing_support::SmtpTestServer mail{{}};
};

TEST_F(WatchdogTest, SilenceSwitchesToTheBackupPortMailsOnceAndThePrimaryTakesOver) {
  // Backup switch-over and data-loss mail on, Internet switch-over off.
  setting::Save(settings, setting::EMWINSwitchover, "1");
  setting::Save(settings, setting::EMWINDataLossCheck, "1");
  setting::Save(settings, setting::EMWINDataLossEmail, "duty@example.net");
  EmwinWindow& w = Receiving();

  Tick(w, 1);
  EXPECT_NE(w.picStatus->Text(), "No Incoming Data For 1 Minutes") << "nothing shows at the first minute";
  Tick(w, 1);
  EXPECT_EQ(w.picStatus->Text(), "No Incoming Data For 2 Minutes");
  EXPECT_EQ(Options().dataSource, DataSource::EmwinReceiver) << "no Internet switch-over configured";
  // At four minutes the backup port is still closed; the switch-over and the mail come at minute
  // five.
  Tick(w, 2);
  EXPECT_EQ(w.picStatus->Text(), "No Incoming Data For 4 Minutes");
  EXPECT_FALSE(w.Ingest().Backup().IsOpen());
  Tick(w, 1);
  EXPECT_EQ(w.picStatus->Text(), "Backup Port Open...Awaiting Data");
  EXPECT_TRUE(w.Ingest().OnBackupPort());
  EXPECT_TRUE(w.Ingest().Backup().IsOpen());
  ASSERT_TRUE(mail.WaitForMessages(1));
  // The count goes on from five while on the backup port: 3 more ticks read 8 minutes.
  Tick(w, 3);
  EXPECT_EQ(w.picStatus->Text(), "No Incoming Data For 8 Minutes");
  // None of this shows a message; the mail goes out without one.
  EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();

  // The backup receiver delivers; the first batch sends the resumed mail.
  ASSERT_TRUE(Send(backup, *backupIntake, Burst("BACKUP01.TXT", 8) + Burst("BACKUP02.TXT"), 2,
                   [&] { return Stored("BACKUP02.TXT"); }));
  // The resumed mail comes from the first batch on the backup port.
  ASSERT_TRUE(mail.WaitForMessages(2));
  EXPECT_EQ(Subjects(), (QStringList{"Galecrest EMWIN Ingest Down", "Galecrest EMWIN Ingest Resumed"}));
  EXPECT_TRUE(mail.Messages().first().contains("duty@example.net"));
  // Each arrives whole, within the line limit of mail, which the server holds.
  const QList<testing_support::SmtpTestServer::Shown> shown = mail.ShownMessages();
  ASSERT_EQ(shown.size(), 2);
  // The body names the five-minute mark at which the down mail was sent.
  EXPECT_EQ(shown[0].body, "No data received from Galecrest EMWIN Ingest for 5 minutes\r\n");
  EXPECT_EQ(shown[1].body, "Galecrest EMWIN ingest has resumed\r\n");
  // 998 is the mail line limit, not counting the CRLF.
  for (const QByteArray& m : mail.Messages()) EXPECT_LE(testing_support::SmtpTestServer::LongestLine(m), 998);

  // Data on the primary brings reception back there and closes the backup port.
  ASSERT_TRUE(Send(primary, *primaryIntake, Burst("BACK0001.TXT", 8) + Burst("BACK0002.TXT"), 3,
                   [&] { return Stored("BACK0002.TXT"); }));
  // Once the primary's data is stored, the ingest has left the backup and closed it.
  EXPECT_FALSE(w.Ingest().OnBackupPort());
  EXPECT_FALSE(w.Ingest().Backup().IsOpen());

  // A new outage mails again at its fifth minute and opens the backup port
  // again; the backup receiver is silent now, so the outage goes on.
  Tick(w, 5);
  EXPECT_TRUE(w.Ingest().OnBackupPort());
  EXPECT_TRUE(w.Ingest().Backup().IsOpen());
  ASSERT_TRUE(mail.WaitForMessages(3));
  EXPECT_EQ(Subjects(), (QStringList{"Galecrest EMWIN Ingest Down", "Galecrest EMWIN Ingest Resumed",
                                     "Galecrest EMWIN Ingest Down"}));
  EXPECT_TRUE(w.Ingest().DataLost());
}

TEST_F(WatchdogTest, SilenceMovesTheWarningCheckToTheInternetUntilTheNextBatchEvenAfterStop) {
  // Internet switch-over on, backup switch-over off, so the backup port stays closed throughout.
  setting::Save(settings, setting::EMWINInternetSwitchover, "1");
  setting::Save(settings, setting::EMWINDataLossCheck, "1");  // no recipient: no mail, a log line
  EmwinWindow& w = Receiving();
  Tick(w, 1);
  EXPECT_EQ(Options().dataSource, DataSource::EmwinReceiver);
  Tick(w, 1);
  // The second silent minute moves the source to the Internet.
  EXPECT_EQ(Options().dataSource, DataSource::Internet);
  // Waits on the source itself, not on a file: the next batch from the primary sets it back to
  // EmwinReceiver.
  ASSERT_TRUE(Send(primary, *primaryIntake, Burst("AGAIN001.TXT", 8), 4,
                   [&] { return Options().dataSource == DataSource::EmwinReceiver; }));

  // After Stop the watch still counts and still switches.
  w.StopClick();
  // After Stop, two ticks again move the source and show the count, so the watch counts from the
  // last batch whatever the port's state.
  Tick(w, 2);
  EXPECT_EQ(Options().dataSource, DataSource::Internet);
  EXPECT_EQ(w.picStatus->Text(), "No Incoming Data For 2 Minutes");
  // Ticks 2 plus 3 reach the five-minute data-loss point; with no recipient the ingest writes a
  // log line and sends no mail.
  Tick(w, 3);
  EXPECT_TRUE(mail.Messages().isEmpty());
  EXPECT_TRUE(readFile(LogFilePath()).contains("No data-loss recipient is set"));
  EXPECT_FALSE(w.Ingest().Backup().IsOpen());
}

TEST_F(WatchdogTest, AnEmptyMailServerIsReportedAndTheMailStillTried) {
  setting::Save(settings, setting::EMWINDataLossCheck, "1");
  setting::Save(settings, setting::EMWINDataLossEmail, "duty@example.net");
  // The server name is cleared after SetUp filled it.
  LiveEmailSettings().txtEmailServer.clear();
  EmwinWindow& w = Receiving();
  // Five ticks reach the data-loss point: the missing server shows as one message and the loss is
  // still marked.
  Tick(w, 5);
  EXPECT_EQ(messages, QStringList{"Please setup your outgoing mail server"});
  EXPECT_TRUE(w.Ingest().DataLost());
}

TEST_F(IngestWindowTest, APrimaryPortThatGoesAwayStopsTheIngest) {
  EmwinWindow& w = Window();
  w.StartClick();
  const QByteArray stream = CaptureStream();
  // Same chunking as Send, but nothing waits for all bytes: the terminal is ended mid-stream.
  auto random = std::make_shared<QRandomGenerator>(5);
  primary.Write(stream, [random] { return int(random->bounded(80, 3000)); });
  // More than 20 blocks counted shows the port is reading before it goes away.
  ASSERT_TRUE(WaitUntil([&] { return w.lblTotal->text().toInt() > 20; }, testing_support::kProgramDeadlineMs));
  // Ending the terminal makes the open port fail; the window reacts by stopping, which enables
  // Start again.
  primary.End();
  ASSERT_TRUE(WaitUntil([&] { return w.cmdStart->isEnabled(); }, testing_support::kProgramDeadlineMs));
  EXPECT_EQ(messages, QStringList{"The EMWIN COM Port Device is not open."});
  EXPECT_FALSE(w.cmdStop->isEnabled());
  EXPECT_FALSE(w.Ingest().Primary().IsOpen());
  EXPECT_TRUE(readFile(LogFilePath()).contains("8012"));
}

TEST_F(IngestWindowTest, TheRecentListAndTheStatusFileOpenWhatTheyName) {
  RecordingViewer viewer;
  // Routes product display to the recorder; it is set back to null before the other entries are
  // opened.
  SetProductViewer(&viewer);
  // Set directly, since no Start runs in this test.
  OptionsForTests().dataSource = DataSource::EmwinReceiver;
  EmwinWindow& w = Window();
  // The file goes straight into the text folder, where a stored product would be.
  ASSERT_TRUE(testing_support::writeFile(Options().emwinTextDir + "ZFPOKCOK.TXT", "ZONE FORECAST FOR OKLAHOMA\r\n"));
  w.OpenEntry("ZFPOKCOK.TXT");
  ASSERT_TRUE(WaitUntil([&] { return viewer.text.contains("ZONE FORECAST FOR OKLAHOMA"); }));
  // Waited on apart from the text; starting from "stale", an empty label proves it was written.
  ASSERT_TRUE(WaitUntil([&] { return viewer.versionLabel.isEmpty(); }));
  EXPECT_EQ(gVersionIndex, 0);
  SetProductViewer(nullptr);

  // An HTM entry goes to the external opener; a ZIS entry opens nothing, so only one URL is
  // recorded.
  w.OpenEntry("PAGE0001.HTM");
  w.OpenEntry("ARCHIVE1.ZIS");
  EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(Options().emwinTextDir + "PAGE0001.HTM")});

  opened.clear();
  // With no statistics file yet there is a message and no URL.
  w.ViewStatusMessage();
  EXPECT_EQ(messages, QStringList{"A log file does not yet exist for today."});
  ASSERT_TRUE(testing_support::writeFile(PacketReader::StatisticsFile(), "statistics"));
  w.ViewStatusMessage();
  EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(PacketReader::StatisticsFile())});
  // An opener that reports failure leads to the last message.
  platform::setExternalOpener([](const QUrl&) { return false; });
  w.ViewStatusMessage();
  EXPECT_EQ(messages.last(), "Galecrest could not find a default viewer to load the log file.");
}

TEST_F(IngestWindowTest, TheWindowModeAndTheTray) {
  EmwinWindow& w = Window();
  EXPECT_FALSE(w.isMinimized()) << "\"Maximize on Startup\" is the default";
  // The tray menu, hidden from the menu bar.
  EXPECT_EQ(w.mnuTray->defaultAction()->text(), "Maximize EMWIN Ingestor");
  EXPECT_FALSE(w.menuBar()->actions().contains(w.mnuTray->menuAction()));
  // Deleted so the next load reads the tray settings saved below.
  delete &w;

  // EMWINSys True with EMWINMax False selects the tray mode.
  setting::Save(settings, setting::EMWINSys, "True");
  setting::Save(settings, setting::EMWINMax, "False");
  // Loaded directly, not through Window(), since no intakes are needed.
  EmwinWindow& tray = LoadedEmwinWindow();
  tray.show();
  EXPECT_TRUE(tray.isMinimized()) << "the tray mode starts minimised";
  EXPECT_TRUE(tray.TrayMode());
  QApplication::processEvents();
  // Where the desktop offers no tray, LoadTrayIcon makes no icon and the window is not hidden.
  if (!QSystemTrayIcon::isSystemTrayAvailable()) {
    tray.LoadTrayIcon();
    EXPECT_FALSE(tray.HasTrayIcon());
    EXPECT_TRUE(tray.isVisible()) << "without a tray the window stays reachable";
  }
  // A Trigger activation brings the window back, with or without a tray.
  tray.TrayActivated(QSystemTrayIcon::Trigger);
  EXPECT_TRUE(tray.isVisible());
  EXPECT_FALSE(tray.isMinimized());
}

TEST_F(IngestWindowTest, TheServiceOpensTheWindowAndStartsReceiving) {
  EmwinWindows service;
  // OpenAndStart loads the same window and opens the primary port saved in SetUp.
  service.OpenAndStart();
  ASSERT_NE(EmwinWindowIfLoaded(), nullptr);
  EXPECT_TRUE(EmwinWindowIfLoaded()->Ingest().Primary().IsOpen());
  // Either shown or present as a tray icon, depending on the mode and on the desktop.
  EXPECT_TRUE(EmwinWindowIfLoaded()->isVisible() || EmwinWindowIfLoaded()->HasTrayIcon());
  service.OpenSetup();
  ASSERT_NE(EmwinSetupDialog::Loaded(), nullptr);
  EmwinWindowIfLoaded()->close();
  // close() leads to a deferred delete; flushing DeferredDelete runs it so the loaded pointer
  // reads null.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(EmwinWindowIfLoaded(), nullptr) << "closing unloads the window";
}

// Groups the dialog tests under the same fixture, with its settings store and message capture.
class SetupDialogTest : public IngestWindowTest {};

TEST_F(SetupDialogTest, AFirstOpenShowsTheDefaults) {
  settings.DeleteSetting("Settings", "");  // no settings stored at all
  EmwinSetupDialog& d = EmwinSetupDialog::Open();
  EXPECT_EQ(d.windowTitle(), "EMWIN Standalone Ingestor Settings");
  EXPECT_EQ(d.cmbCommPort->currentText(), "1");
  EXPECT_EQ(d.cmbBaud->currentText(), "9600");
  EXPECT_EQ(d.cmbBkupComm->currentText(), "2");
  EXPECT_EQ(d.cmbBkupBaud->currentText(), "9600");
  EXPECT_TRUE(d.cmbBkupComm->isEnabled());
  EXPECT_TRUE(d.cmbBkupBaud->isEnabled());
  EXPECT_EQ(d.txtVersions->text(), "1");
  EXPECT_EQ(d.txtTextDir->text(), platform::programPath("EMWINIngest/Text/"));
  EXPECT_EQ(d.txtGraphicsDir->text(), platform::programPath("EMWINIngest/Graphics/"));
  EXPECT_EQ(d.txtDataLossEmail->text(), "");
  EXPECT_FALSE(d.chkSwitchOver->isChecked());
  EXPECT_FALSE(d.chkInternetSwitch->isChecked());
  EXPECT_FALSE(d.chkDataLoss->isChecked());
  EXPECT_TRUE(d.optMax->isChecked());
  EXPECT_FALSE(d.optMin->isChecked() || d.optSys->isChecked());
  EXPECT_FALSE(d.chkAuto->isChecked());
  // At least eight port choices are listed.
  EXPECT_GE(d.cmbCommPort->count(), 8);
  const QByteArray shots = qgetenv("GALECREST_SCREENSHOT_DIR");
  if (!shots.isEmpty()) d.grab().save(QString::fromLocal8Bit(shots) + "/emwin-setup.png");

  // The window loaded with nothing stored.
  const IngestSettings s = IngestSettings::Load(settings);
  // The four strings joined give 1960029600 only as "1", "9600", "2" and "9600", the values the
  // dialog shows above.
  EXPECT_EQ(s.primaryPort + s.primaryBaud + s.backupPort + s.backupBaud, "1960029600");
  EXPECT_EQ(s.switchToBackup + s.switchToInternet + s.dataLossCheck, 0);
  EXPECT_TRUE(s.dataLossRecipient.isEmpty());
}

TEST_F(SetupDialogTest, TheSwitchOverBoxesExcludeEachOtherAndTheSpinnerCounts) {
  EmwinSetupDialog& d = EmwinSetupDialog::Open();
  // Ticking the Internet switch-over clears the backup one and disables the backup port and baud
  // boxes.
  d.chkInternetSwitch->click();
  EXPECT_FALSE(d.chkSwitchOver->isChecked());
  EXPECT_FALSE(d.cmbBkupComm->isEnabled());
  EXPECT_FALSE(d.cmbBkupBaud->isEnabled());
  // Ticking the backup one clears the Internet box and enables the backup port again; unticking it
  // disables the port once more.
  d.chkSwitchOver->click();
  EXPECT_TRUE(d.chkSwitchOver->isChecked());
  EXPECT_FALSE(d.chkInternetSwitch->isChecked());
  EXPECT_TRUE(d.cmbBkupComm->isEnabled());
  d.chkSwitchOver->click();
  EXPECT_FALSE(d.cmbBkupComm->isEnabled());

  // The up arrow raises the number; typing does not move the spinner.
  d.show();
  // A click 3 pixels from the top of the scroll bar lands on its up arrow, taking the count from 1
  // to 2.
  QTest::mouseClick(d.VScroll1, Qt::LeftButton, {}, QPoint(d.VScroll1->width() / 2, 3));
  EXPECT_EQ(d.txtVersions->text(), "2");
  d.txtVersions->setText("9");
  // The spinner stays at 2 after 9 is typed: typing in the box does not feed back into it.
  EXPECT_EQ(d.Form().vscroll, 2);

  // Stored ticked, a box runs its rule at load; both ticked leaves the Internet one.
  delete &d;
  setting::Save(settings, setting::EMWINSwitchover, "1");
  setting::Save(settings, setting::EMWINInternetSwitchover, "1");
  EmwinSetupDialog& both = EmwinSetupDialog::Open();
  // Loading both leaves the Internet one ticked and the backup port disabled.
  EXPECT_FALSE(both.chkSwitchOver->isChecked());
  EXPECT_TRUE(both.chkInternetSwitch->isChecked());
  EXPECT_FALSE(both.cmbBkupComm->isEnabled());
}

TEST_F(SetupDialogTest, SaveAndExitChecksTheFoldersAndWritesInItsOrder) {
  // Starts from an empty store so GetAllSettings shows only what a passing save writes.
  settings.DeleteSetting("Settings", "");
  const QString text = env.root() + "/text";
  const QString graphics = env.root() + "/graphics";
  // Only the text folder is made; the graphics folder is made in the loop below.
  ASSERT_TRUE(QDir().mkpath(text));
  // The window is loaded so the save's push into its ingest settings can be checked.
  EmwinWindow& w = Window();
  EmwinSetupDialog& d = EmwinSetupDialog::Open();
  // The port box takes free text, here a device path rather than a number.
  d.cmbCommPort->setEditText("/dev/ttyUSB0");
  d.cmbBaud->setEditText("19200");
  d.chkSwitchOver->click();
  d.cmbBkupComm->setEditText("3");
  d.txtTextDir->setText(text);
  d.txtGraphicsDir->setText(graphics);
  d.txtDataLossEmail->setText("duty@example.net");
  d.chkDataLoss->click();
  // optSys selects tray mode; chkDataLoss and chkAuto go from unticked to ticked.
  d.optSys->click();
  d.chkAuto->click();

  struct Refusal {
    const char* versions;
    bool graphicsExists;
    const char* message;
  };
  const Refusal refusals[] = {
      {"3", false, "The EMWIN Text Directory Does Not Exist. Please create it."},
      {"abc", true, "The number of versions to keep of each product must be a whole number from 1 to 20."},
      {"21", true, "The number of versions to keep of each product must be a whole number from 1 to 20."},
      {"", true, "The number of versions to keep of each product must be a whole number from 1 to 20."},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.versions);
    // From the second row the graphics folder exists, so only the version text fails; mkpath on an
    // existing path succeeds again.
    if (r.graphicsExists) {
      ASSERT_TRUE(QDir().mkpath(graphics));
    }
    d.Form().txtVersions = r.versions;  // as typed, past the box's own check
    messages.clear();
    d.SaveAndExit();
    EXPECT_EQ(messages, QStringList{r.message});
    EXPECT_EQ(EmwinSetupDialog::Loaded(), &d) << "the dialog stays open";
    // The store was emptied at the start, so any value found would mean a write.
    EXPECT_FALSE(settings.GetAllSettings("Settings").has_value()) << "nothing is saved";
  }
  // An empty folder box names no folder, though "/" exists.
  d.txtVersions->setText("4");
  // Each box in turn is cleared and then put back, so only one folder is empty at a time.
  for (QLineEdit* box : {d.txtTextDir, d.txtGraphicsDir}) {
    const QString kept = box->text();
    box->clear();
    messages.clear();
    d.SaveAndExit();
    EXPECT_EQ(messages, QStringList{"The EMWIN Text Directory Does Not Exist. Please create it."});
    EXPECT_EQ(EmwinSetupDialog::Loaded(), &d) << "the dialog stays open";
    EXPECT_FALSE(settings.GetAllSettings("Settings").has_value()) << "nothing is saved";
    box->setText(kept);
  }
  messages.clear();

  // 4 lies in 1 to 20 and both folders exist, so this save passes.
  d.txtVersions->setText("4");
  d.SaveAndExit();
  EXPECT_EQ(messages.size(), 0) << messages.join("\n").toStdString();
  EXPECT_EQ(EmwinSetupDialog::Loaded(), nullptr);
  const auto stored = settings.GetAllSettings("Settings");
  ASSERT_TRUE(stored.has_value());
  QStringList order;
  QMap<QString, QString> values;
  // Reads the stored name-value pairs in their stored order.
  for (const auto& [name, value] : *stored) {
    order << name;
    values[name] = value;
  }
  EXPECT_EQ(order.mid(0, 15),
            (QStringList{"EMWINBaud", "EMWINPort", "EMWINTextDir", "EMWINGraphicsDir", "EMWINVersions", "EMWINMax",
                         "EMWINMin", "EMWINSys", "EMWINAuto", "EMWINDataLossCheck", "EMWINDataLossEmail",
                         "EMWINBackupBaud", "EMWINBackupPort", "EMWINSwitchover", "EMWINInternetSwitchover"}))
      << "then the program settings' reload may add its own";
  // The save adds a trailing slash to each folder path.
  EXPECT_EQ(values["EMWINTextDir"], text + "/");
  EXPECT_EQ(values["EMWINGraphicsDir"], graphics + "/");
  EXPECT_EQ(values["EMWINPort"], "/dev/ttyUSB0");
  // optSys saves Sys as True and Max as False.
  EXPECT_EQ(values["EMWINSys"], "True");
  EXPECT_EQ(values["EMWINMax"], "False");
  EXPECT_EQ(values["EMWINAuto"], "1");
  EXPECT_EQ(values["EMWINSwitchover"], "1");

  // Pushed: the window's port settings, the store's globals.
  EXPECT_EQ(w.Ingest().Settings().primaryPort, "/dev/ttyUSB0");
  EXPECT_EQ(w.Ingest().Settings().primaryBaud, "19200");
  EXPECT_EQ(w.Ingest().Settings().backupPort, "3");
  EXPECT_EQ(w.Ingest().Settings().switchToBackup, 1);
  EXPECT_TRUE(w.Ingest().Settings().dataLossRecipient.isEmpty()) << "read when the window next loads";
  // The store's options change at once too: a version count of 4 and both folders with their
  // slash.
  EXPECT_EQ(Options().emwinVersions, 4);
  EXPECT_EQ(Options().emwinTextDir, text + "/");
  EXPECT_EQ(Options().emwinGraphicsDir, graphics + "/");
}

}  // namespace
