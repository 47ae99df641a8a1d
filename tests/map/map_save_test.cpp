// The map's upload settings dialog, the saved image (FreeImage) and the
// hand-off to the real gcupload against an FTP server on 127.0.0.1.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QSet>
#include <csignal>

#include <unistd.h>

#include "map/map_image.h"
#include "map/map_state.h"
#include "map/upload_handoff.h"
#include "map/windows/map_window.h"
#include "map/windows/map_windows.h"
#include "map/windows/save_window.h"
#include "platform/file_roads.h"
#include "platform/message_box.h"
#include "platform/program_folder.h"
#include "platform/registry.h"
#include "shell/main_frame.h"
#include "shell/program_state.h"
#include "shell/reg_settings.h"
#include "shell/settings_schema.h"
#include "support/ftp_test_server.h"
#include "support/shown_captions.h"
#include "support/test_env.h"
#include "support/wait.h"

using testing_support::FtpTestServer;
using testing_support::readFile;
using testing_support::WaitUntil;
using testing_support::writeFile;

namespace {

const char* kPassword = "s3cret pass";

class MapSaveTest : public ::testing::Test {
 protected:
  // gSettings is pointed at this fixture's store before any window is loaded. Both message
  // handlers record each box as "title: text" into messages, which the upload test compares whole,
  // and every question is answered yes.
  void SetUp() override {
    ASSERT_TRUE(platform::installShippedData(QStringLiteral(GALECREST_SOURCE_DATA_DIR), env.home()));
    gSettings = &settings;
    platform::setMessageHandler(
        [this](const QString& t, const QString& title, platform::MsgIcon) { messages << title + ": " + t; });
    platform::setModelessMessageHandler(
        [this](const QString& t, const QString& title, platform::MsgIcon) { messages << title + ": " + t; });
    platform::setQuestionHandler([](const QString&, const QString&) { return true; });
    // QFile::copy makes no folders, so the temp folder is made before the map data fixture is
    // copied into the program's map data file.
    QDir().mkpath(platform::programPath("temp"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(GALECREST_MAP_FIXTURES "/ActiveWWA_OK.txt"), map::MapDataFile()));
    // The saved state, Oklahoma (OK), is the one the ActiveWWA_OK fixture was copied for.
    setting::Save(settings, setting::MapAbbrev, "OK");
    setting::Save(settings, setting::MapState, "Oklahoma");
  }
  // The upload process is checked before the windows go. Deleting windows that were never loaded
  // deletes a null pointer, which does nothing. The handlers are cleared last so that no later
  // test calls lambdas that captured this fixture.
  void TearDown() override {
    map::UploadHandOff::Instance().CheckHungProcess();
    delete SaveWindow::IfLoaded();
    delete MapWindowIfOpen();
    gSettings = nullptr;
    platform::setMessageHandler({});
    platform::setModelessMessageHandler({});
    platform::setQuestionHandler({});
  }
  // The map is opened the way the program opens it, through PublishingWindows. Its refresh timer
  // is then stopped, so that no refresh changes the map between two captures or grabs within a
  // test.
  MapWindow& Open() {
    PublishingWindows publishing;
    publishing.OpenMap();
    MapWindow* w = MapWindowIfOpen();
    EXPECT_NE(w, nullptr);
    w->Timer1.stop();
    return *w;
  }
  QString Log() const { return QString::fromUtf8(readFile(env.home() + "/galecrest.log")); }
  // Points the upload account at the local test server's port, using the login the servers below
  // accept, and ticks the upload. Only the password save is asserted; without a stored password,
  // gcupload would have no login to give.
  void Account(const FtpTestServer& s) {
    setting::Save(settings, setting::WWAFTPServer, "127.0.0.1");
    setting::Save(settings, setting::WWAFTPPort, QString::number(s.Port()));
    setting::Save(settings, setting::WWAFTPUsername, "uploader");
    ASSERT_TRUE(setting::Save(settings, setting::WWAFTPPassword, kPassword));
    setting::Save(settings, setting::WWAFTP, "1");
  }

  // The declaration order matters: env exists before registry takes its path, and registry exists
  // before settings wraps it. Destruction runs in reverse order.
  testing_support::ScopedProgramEnv env;
  platform::Registry registry{env.registryPath()};
  CRegSettings settings{"Galecrest", &registry};
  SilentFrame frame;
  QStringList messages;
};

TEST_F(MapSaveTest, TheDialogsSettings) {
  // stored is the JpegQual value put in the store, where nullptr means none is saved. shown is the
  // box's text, and kept is KeptQuality. Missing, empty or non-numeric values fall back to 80. A
  // number is shown as stored but kept within 0..100, so 150 is kept as 100 and -5 as 0.
  struct Case {
    const char* stored;
    QString shown;
    int kept;
  };
  const Case qualities[] = {{nullptr, "80", 80}, {"", "80", 80},      {"abc", "80", 80},
                            {"35", "35", 35},    {"150", "150", 100}, {"-5", "-5", 0}};
  for (const Case& c : qualities) {
    SCOPED_TRACE(c.stored ? c.stored : "(none)");
    // The nullptr case comes first, while nothing is stored yet; each later case writes over the
    // value before it.
    if (c.stored) setting::Save(settings, setting::JpegQual, c.stored);
    SaveWindow& save = SaveWindow::Load(settings);
    EXPECT_EQ(save.txtJpeg->text(), c.shown);
    EXPECT_EQ(save.KeptQuality(), c.kept);
    // Deleting the window makes the next Load build a new one from the store, rather than handing
    // back this window.
    delete &save;
  }
  setting::Save(settings, setting::JpegQual, "80");
  SaveWindow& save = SaveWindow::Load(settings);
  EXPECT_EQ(save.windowTitle(), "Galecrest Real-Time Map Upload Settings");
  EXPECT_TRUE(save.optFormat[0]->isChecked());
  EXPECT_EQ(save.txtFTPPort->text(), "21");
  EXPECT_EQ(save.txtPassword->echoMode(), QLineEdit::Password);
  // The spinner's up arrow raises by ten; the kept quality follows it, typing does not.
  save.vsbJpeg->triggerAction(QAbstractSlider::SliderSingleStepSub);
  EXPECT_EQ(save.txtJpeg->text(), "90");
  EXPECT_EQ(save.KeptQuality(), 90);
  save.txtJpeg->setText("20");
  EXPECT_EQ(save.KeptQuality(), 90);
  // Upload ticks the local copy; clearing it leaves the local copy.
  save.chkFTP->click();
  EXPECT_TRUE(save.chkLocal->isChecked());
  save.chkFTP->click();
  EXPECT_TRUE(save.chkLocal->isChecked());
  // PNG: no quality.
  save.optFormat[1]->click();
  EXPECT_FALSE(save.txtJpeg->isEnabled());
  EXPECT_FALSE(save.vsbJpeg->isEnabled());
  // What is typed into the four account boxes is saved once the user is
  // done with the box (not at every key: the store may be held by another
  // program), the others wait for "Save && Hide".
  save.show();
  // The window must be active for the clicks below to move focus, since leaving a box is what
  // saves it.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&save, testing_support::kProgramDeadlineMs));
  // Each box's text chosen whole (Ctrl+A) and typed over.
  QTest::mouseClick(save.txtFTP, Qt::LeftButton);
  QTest::keyClick(save.txtFTP, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(save.txtFTP, "ftp.example.net");
  // The server setting is still empty while the box is being typed in. The click into the password
  // box ends that edit, and only then is "ftp.example.net" saved.
  EXPECT_EQ(setting::Get(settings, setting::WWAFTPServer), "") << "saved before the user was done";
  QTest::mouseClick(save.txtPassword, Qt::LeftButton);  // the box left
  EXPECT_EQ(setting::Get(settings, setting::WWAFTPServer), "ftp.example.net");
  QTest::keyClick(save.txtPassword, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(save.txtPassword, "pw");
  // Tab leaves the password box, so Get returns "pw" at once, although the store file never holds
  // it (checked at the end of the test).
  QTest::keyClick(save.txtPassword, Qt::Key_Tab);
  EXPECT_EQ(setting::Get(settings, setting::WWAFTPPassword), "pw");
  // The port is typed, then the box is entered and left, yet the store keeps "21" until Save &&
  // Hide.
  save.txtFTPPort->setText("2121");
  QTest::mouseClick(save.txtFTPPort, Qt::LeftButton);
  QTest::mouseClick(save.txtUsername, Qt::LeftButton);
  EXPECT_EQ(setting::Get(settings, setting::WWAFTPPort), "21") << "the port box saves nothing by itself";
  // Save && Hide writes the remaining values and only hides the window, so IfLoaded still returns
  // this same window.
  save.cmdExit->click();
  EXPECT_FALSE(save.isVisible()) << "hidden, still loaded";
  EXPECT_EQ(SaveWindow::IfLoaded(), &save);
  EXPECT_EQ(setting::Get(settings, setting::WWAFTPPort), "2121");
  EXPECT_EQ(setting::Get(settings, setting::JpegQual), "20");
  EXPECT_EQ(setting::Get(settings, setting::WWASaveFormat), "False");
  EXPECT_EQ(setting::Get(settings, setting::WWALocal), "1");
  EXPECT_EQ(setting::Get(settings, setting::WWAFTP), "0");

  const QByteArray shots = qgetenv("GALECREST_SCREENSHOT_DIR");
  // A screenshot is taken only when the variable names a folder, and only after every check above.
  // The sample account and format set here therefore change no outcome, except the final check of
  // the store.
  if (!shots.isEmpty()) {
    save.chkFTP->click();
    save.optFormat[0]->click();
    save.txtJpeg->setText("80");
    save.txtUsername->setText("weather");
    save.txtRemoteDir->setText("/public_html/maps");
    save.show();
    save.grab().save(QString::fromLocal8Bit(shots) + "/map-upload.png");
  }
  // The store file is searched for the password as a quoted value.
  EXPECT_FALSE(readFile(env.registryPath()).contains("\"pw\"")) << "the password is not in the store";
}

TEST_F(MapSaveTest, TheSchemaNamesItsValuesAsTheDialogShowsThem) {
  // The two ticks, the format, the quality and the account's five.
  EXPECT_EQ(testing_support::ExpectCaptionsShown(SaveWindow::Load(settings)), 9);
}

TEST_F(MapSaveTest, SaveAndHideWritesInItsOrder) {
  SaveWindow& save = SaveWindow::Load(settings);
  save.txtPassword->setText("pw");
  save.cmdExit->click();
  // GetAllSettings gives the section's values in the order they were written. Only the upload
  // names and JpegQual are kept, so the MapAbbrev and MapState saved in SetUp drop out. A missing
  // section gives an empty list, which fails the comparison.
  QStringList order;
  for (const auto& [name, text] :
       settings.GetAllSettings("Settings").value_or(std::vector<std::pair<QString, QString>>{}))
    if (name.startsWith("WWA") || name == "JpegQual") order << name;
  // The password is kept by the desktop's keyring, not in the store.
  EXPECT_EQ(order, QStringList({"WWAFTP", "WWAFTPPort", "WWALocal", "WWAFTPServer", "WWAFTPUsername", "WWAFTPRemoteDir",
                                "JpegQual", "WWASaveFormat"}));
  EXPECT_EQ(setting::Get(settings, setting::WWAFTPPassword), "pw");
}

TEST_F(MapSaveTest, TheSavedImages) {
  MapWindow& w = Open();
  w.show();
  // The map window is grabbed before any store, so it can later be shown to look the same after
  // the capture stamp and after a failed store.
  const QImage before = w.grab().toImage();
  SaveWindow& save = SaveWindow::Load(settings);
  const QString jpg = platform::programPath("galecrest_wwa.jpg"), png = platform::programPath("galecrest_wwa.png");

  // JPEG at two qualities.
  setting::Save(settings, setting::JpegQual, "35");
  // The old window is deleted so that the new one reads the JpegQual of 35 that was just stored.
  delete &save;
  SaveWindow& at35 = SaveWindow::Load(settings);
  at35.StoreWWA();
  EXPECT_EQ(at35.StatusText(), "Image stored and compressed successfully.");
  const qint64 small = QFileInfo(jpg).size();
  // The scrollbar is set to -80 and the store runs again; the same picture stored at the higher
  // quality must make a larger file than at 35.
  at35.vsbJpeg->setValue(-80);
  at35.StoreWWA();
  const qint64 large = QFileInfo(jpg).size();
  EXPECT_GT(small, 0);
  EXPECT_LT(small, large);
  // The capture: the window's whole content under its caption strip, stamped.
  const QImage bmp(map::CaptureBitmapFile());
  EXPECT_EQ(bmp.width(), w.width());
  EXPECT_GT(bmp.height(), w.height() - w.menuBar()->height()) << "the bottom is not cut off";
  EXPECT_EQ(QImage(jpg).size(), bmp.size());

  // PNG: the captured pixels exactly; the JPEG stays beside it.
  at35.optFormat[1]->click();
  at35.StoreWWA();
  ASSERT_TRUE(QFile::exists(png));
  // Both images are converted to RGB32, so only pixels are compared, proving the PNG holds exactly
  // the captured pixels.
  EXPECT_EQ(QImage(png).convertToFormat(QImage::Format_RGB32),
            QImage(map::CaptureBitmapFile()).convertToFormat(QImage::Format_RGB32));
  EXPECT_TRUE(QFile::exists(jpg));

  // The window looks as before.
  EXPECT_EQ(w.grab().toImage(), before);
  EXPECT_TRUE(w.menuBar()->isVisible());
  EXPECT_FALSE(w.lblTime->isVisible());
  EXPECT_TRUE(Log().isEmpty()) << Log().toStdString();

  // What holds the image's write-aside name (a hard or a symbolic link to a
  // user's file, a folder) is taken away, never written through.
  const QString users = env.root() + "/users-file.txt";
  ASSERT_TRUE(writeFile(users, "the user's own words"));
  const QString aside = platform::asidePath(png);
  for (const char* what : {"a hard link", "a symbolic link", "a folder"}) {
    SCOPED_TRACE(what);
    bool placed = false;
    if (QString(what) == "a hard link") placed = ::link(QFile::encodeName(users), QFile::encodeName(aside)) == 0;
    if (QString(what) == "a symbolic link") placed = QFile::link(users, aside);
    if (QString(what) == "a folder") placed = QDir().mkpath(aside + "/x");
    ASSERT_TRUE(placed);
    // The PNG is removed so that a readable PNG afterwards proves this store wrote it.
    QFile::remove(png);
    at35.StoreWWA();
    EXPECT_EQ(at35.StatusText(), "Image stored and compressed successfully.");
    EXPECT_EQ(readFile(users), "the user's own words");
    EXPECT_FALSE(QImage(png).isNull());
    EXPECT_FALSE(QFileInfo(aside).exists() || QFileInfo(aside).isSymLink());
  }

  // A target that cannot be replaced (a folder holding a file) is said and
  // logged, and leaves nothing aside.
  QFile::remove(png);
  // A folder holding a file stands where the PNG goes, so it cannot be replaced.
  ASSERT_TRUE(QDir().mkpath(png));
  ASSERT_TRUE(writeFile(png + "/kept.txt", "kept"));
  at35.StoreWWA();
  EXPECT_EQ(at35.StatusText(), "Error in creating real-time map capture.");
  EXPECT_EQ(readFile(png + "/kept.txt"), "kept");
  EXPECT_FALSE(QFileInfo::exists(aside)) << "a failed write leaves nothing aside";
  EXPECT_TRUE(Log().contains("StoreWWA")) << Log().toStdString();
  EXPECT_EQ(w.grab().toImage(), before) << "the stamp is undone on the failure road too";
}

// The texts a label shows each time it is painted.
class PaintedTexts : public QObject {
 public:
  // The filter is installed on construction and removed on destruction, so it must not outlive the
  // label. The local object below is destroyed before TearDown deletes the window.
  explicit PaintedTexts(QLabel* label) : label_(label) { label->installEventFilter(this); }
  ~PaintedTexts() override { label_->removeEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The text is recorded at each paint, which catches the stamp that is painted only during the
    // capture. Returning false lets the label paint as usual.
    if (watched == label_ && event->type() == QEvent::Paint) texts << label_->text();
    return false;
  }
  QStringList texts;

 private:
  QLabel* label_;
};

// The image's stamp names the program's web site in force.
TEST_F(MapSaveTest, TheStampNamesTheWebSiteInForce) {
  const struct {
    const char* site;  // GALECREST_WEB_SITE, or nullptr
    QString stamp;
  } cases[] = {
      {nullptr, QString::fromUtf8("Galecrest\u00A9 www.galecrest.net")},
      {"http://weather.example.org", QString::fromUtf8("Galecrest\u00A9 weather.example.org")},
      {"https://127.0.0.1:8443/", QString::fromUtf8("Galecrest\u00A9 127.0.0.1:8443")},
  };
  MapWindow& w = Open();
  SaveWindow& save = SaveWindow::Load(settings);
  PaintedTexts painted(w.lblUpdate);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.site ? c.site : "the built-in site");
    if (c.site)
      qputenv("GALECREST_WEB_SITE", c.site);
    else
      qunsetenv("GALECREST_WEB_SITE");
    painted.texts.clear();
    save.StoreWWA();
    EXPECT_EQ(save.StatusText(), "Image stored and compressed successfully.");
    EXPECT_TRUE(painted.texts.contains(c.stamp)) << painted.texts.join("\n").toStdString();
  }
  // The variable is unset so that later tests see the built-in site.
  qunsetenv("GALECREST_WEB_SITE");
}

TEST_F(MapSaveTest, AHiddenMapIsCapturedAsItWouldShow) {
  MapWindow& w = Open();
  w.hide();  // as in the tray
  SaveWindow& save = SaveWindow::Load(settings);
  save.StoreWWA();
  EXPECT_EQ(save.StatusText(), "Image stored and compressed successfully.");
  const QImage bmp(map::CaptureBitmapFile());
  ASSERT_FALSE(bmp.isNull());
  EXPECT_EQ(bmp.width(), w.width());
  // Every third pixel in each direction is sampled. More than 50 distinct colours rules out a
  // single-colour fill drawn in place of the hidden map.
  QSet<QRgb> colours;
  for (int y = 0; y < bmp.height(); y += 3)
    for (int x = 0; x < bmp.width(); x += 3) colours.insert(bmp.pixel(x, y));
  EXPECT_GT(colours.size(), 50) << "the map is drawn, not a blank";
  EXPECT_FALSE(w.isVisible());
}

TEST_F(MapSaveTest, TheHandOffToGcupload) {
  FtpTestServer ftp({"uploader", kPassword, QString(), false, 0});
  ASSERT_TRUE(ftp.Started());
  Account(ftp);
  MapWindow& w = Open();
  SaveWindow& save = SaveWindow::Load(settings);
  ASSERT_TRUE(save.chkFTP->isChecked());
  save.StoreWWA();
  // The upload runs in another process, so the test waits for the file to arrive and for the
  // hand-off to stop before comparing the bytes.
  ASSERT_TRUE(WaitUntil(
      [&] { return QFile::exists(ftp.Root() + "/galecrest_wwa.jpg") && !map::UploadHandOff::Instance().Running(); },
      testing_support::kProgramDeadlineMs));
  EXPECT_EQ(readFile(ftp.Root() + "/galecrest_wwa.jpg"), readFile(platform::programPath("galecrest_wwa.jpg")));
  EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
  (void)w;

  // An empty password box: the message, the image, no upload.
  // Connections only ("DISCONNECT" may still follow the upload's end).
  const int connections = int(ftp.Events().count("CONNECT"));
  save.txtPassword->clear();
  // The JPEG is removed so that its return proves the image is still stored when the upload is
  // refused.
  QFile::remove(platform::programPath("galecrest_wwa.jpg"));
  save.StoreWWA();
  EXPECT_TRUE(QFile::exists(platform::programPath("galecrest_wwa.jpg")));
  EXPECT_EQ(messages,
            QStringList{"Galecrest Error: Cannot Upload Galecrest Real-Time Map Display due to missing settings"});
  EXPECT_FALSE(map::UploadHandOff::Instance().Running());
  EXPECT_EQ(int(ftp.Events().count("CONNECT")), connections) << ftp.Events().join("\n").toStdString();
}

TEST_F(MapSaveTest, ANewSaveEndsOnlyTheUploadThisProgramStarted) {
  FtpTestServer slow({"uploader", kPassword, QString(), false, 20000});
  ASSERT_TRUE(slow.Started());
  Account(slow);
  setting::Save(settings, setting::WWASaveFormat, "False");  // a PNG: large enough to be held
  Open();
  // Another program's process of the same name.
  QTemporaryDir other;
  const QString decoyPath = other.filePath("gcupload");
  ASSERT_TRUE(QFile::copy("/bin/sleep", decoyPath));
  QProcess decoy;
  decoy.start(decoyPath, {"60"});
  ASSERT_TRUE(decoy.waitForStarted(testing_support::kProgramDeadlineMs));

  SaveWindow& save = SaveWindow::Load(settings);
  save.StoreWWA();
  // The test waits for STOR, so that the first upload is in the middle of its transfer when the
  // second store comes.
  ASSERT_TRUE(slow.WaitForEvent("STOR ")) << slow.Events().join("\n").toStdString();
  const qint64 first = map::UploadHandOff::Instance().ProcessId();
  ASSERT_GT(first, 0);
  save.StoreWWA();
  EXPECT_NE(map::UploadHandOff::Instance().ProcessId(), first) << "a new upload runs";
  // Signal 0 only tests whether the process id still exists; a non-zero result means the first
  // upload's process is gone.
  EXPECT_NE(::kill(pid_t(first), 0), 0) << "the held one has ended";
  EXPECT_EQ(decoy.state(), QProcess::Running) << "the other program's process lives on";
  // The decoy is killed and waited for so that it does not outlive the test.
  decoy.kill();
  decoy.waitForFinished(testing_support::kProgramDeadlineMs);
}

}  // namespace
