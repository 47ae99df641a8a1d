/*
 * Holds the single settings dialog for saving the map window as an image and uploading it, and
 * does that save. Load builds the dialog once; the constructor lays out the controls, wires them
 * and fills them from the settings through Form_Load. StoreWWA puts a temporary stamp on the map
 * window, captures it, stores the capture and converts it to JPEG or PNG at keptQuality_. When
 * uploading is checked and the account is filled in, it then hands the image to UploadHandOff.
 * Edits to the account boxes set typed_, so they are saved when a box is left or the dialog hides.
 */
#include "save_window.h"

#include <QCheckBox>
#include <QDateTime>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QUrl>
#include <QVBoxLayout>

#include "map/map_image.h"
#include "map/upload_handoff.h"
#include "map/windows/map_window.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/servers.h"
#include "shell/log.h"
#include "shell/reg_settings.h"
#include "shell/settings_schema.h"
#include "warnings/time_stamps.h"

namespace {

// Set by Load and cleared by the destructor, so once the close box deletes the dialog, the next
// Load builds it again from the settings.
SaveWindow* gSave = nullptr;

// The height of the caption strip drawn above a captured window.
constexpr int kCaptionHeight = 24;

// The saved image's stamp: the program's name and its web site in force
// (its host, and its port when it names one).
QString StampText() {
  const QString site = platform::serverAddress(platform::kWebSite);
  const QUrl url(site);
  QString address = url.host();
  if (address.isEmpty())
    address = site;  // written without a scheme
  else if (url.port() != -1)
    address += QLatin1Char(':') + QString::number(url.port());
  return QStringLiteral("Galecrest\u00A9 ") + address;
}

// The map window as the image shows it: its content, whole, under a strip
// with its caption (the desktop's frame is not the program's to capture).
// A hidden or minimised window is rendered as it would show.
QImage CaptureMapImage(MapWindow& map) {
  // Activating the layout first places the widgets, even in a hidden window, so the grab shows the
  // current arrangement.
  if (QLayout* layout = map.layout()) layout->activate();
  const QPixmap content = map.grab();
  // The image is the content plus the strip, for example 800x600 content makes an 800x624 image.
  QImage image(content.width(), content.height() + kCaptionHeight, QImage::Format_RGB32);
  image.fill(QColor(0, 0, 128));
  QPainter painter(&image);
  QFont caption = map.font();
  caption.setBold(true);
  caption.setPixelSize(13);
  painter.setFont(caption);
  painter.setPen(Qt::white);
  // The caption is inset 8 pixels on each side and centred vertically in the strip.
  painter.drawText(QRect(8, 0, image.width() - 16, kCaptionHeight), Qt::AlignVCenter | Qt::AlignLeft,
                   map.windowTitle());
  painter.drawPixmap(0, kCaptionHeight, content);
  painter.end();
  return image;
}

// The stamp on the map window while it is captured; the window's own look
// comes back when this ends, whatever road the save takes.
class MapStamp {
 public:
  // The label's current text and font are kept so the destructor can put them back.
  explicit MapStamp(MapWindow& map) : map_(map), caption_(map.lblUpdate->text()), font_(map.lblUpdate->font()) {
    QFont stamped = font_;
    stamped.setPointSize(11);
    map.lblUpdate->setFont(stamped);
    map.lblUpdate->setText(StampText());
    // The change label and the menu bar are hidden so the capture leaves them out.
    map.lblChange->hide();
    map.menuBar()->hide();
    map.lblTime->setText(
        QStringLiteral("Updated: ") +
        FormatStampLocal(platform::clock().nowLocal().toString(QStringLiteral("yyyyMMddHHmm")), false).trimmed());
    map.lblTime->show();
  }
  // Undoes each change the constructor made, then activates the layout again because widgets were
  // shown and hidden.
  ~MapStamp() {
    map_.lblUpdate->setFont(font_);
    map_.lblUpdate->setText(caption_);
    map_.lblChange->show();
    map_.lblTime->hide();
    map_.menuBar()->show();
    if (QLayout* layout = map_.layout()) layout->activate();
  }

 private:
  MapWindow& map_;
  QString caption_;
  QFont font_;
};

}  // namespace

SaveWindow& SaveWindow::Load(CRegSettings& settings) {
  // Built only on the first call; later calls return the same dialog until it is deleted.
  if (!gSave) gSave = new SaveWindow(settings);
  return *gSave;
}

SaveWindow* SaveWindow::IfLoaded() { return gSave; }

SaveWindow::SaveWindow(CRegSettings& settings) : settings_(settings) {
  setObjectName(QStringLiteral("frmSave"));
  setWindowTitle(QStringLiteral("Galecrest Real-Time Map Upload Settings"));
  // The close box deletes the dialog, and the destructor then clears gSave.
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);

  auto* page = new QVBoxLayout(this);
  auto* capture = new QGroupBox(QStringLiteral("Screen Capture/Upload Options"));
  capture->setObjectName(QStringLiteral("FramePlus4"));
  auto* cgrid = new QGridLayout(capture);
  chkLocal = new QCheckBox(QStringLiteral("Store Local Copy (install directory)"));
  chkLocal->setObjectName(QStringLiteral("chkLocal"));
  chkFTP = new QCheckBox(QStringLiteral("Upload Image To Web Server"));
  chkFTP->setObjectName(QStringLiteral("chkFTP"));
  optFormat[1] = new QRadioButton(QStringLiteral("Store as galecrest_wwa.png"));
  optFormat[1]->setObjectName(QStringLiteral("optFormat1"));
  optFormat[0] = new QRadioButton(QStringLiteral("Store as galecrest_wwa.jpg"));
  optFormat[0]->setObjectName(QStringLiteral("optFormat0"));
  optFormat[0]->setChecked(true);
  auto* quality = new QLabel(QStringLiteral("Quality %"));
  quality->setObjectName(QStringLiteral("Label2"));
  txtJpeg = new QLineEdit;
  txtJpeg->setObjectName(QStringLiteral("txtJpeg"));
  txtJpeg->setFixedWidth(40);
  vsbJpeg = new QScrollBar(Qt::Vertical);
  vsbJpeg->setObjectName(QStringLiteral("vsbJpeg"));
  // Shown as 0 (top) to -100 (bottom) so that the top end and the up arrow mean 100.
  vsbJpeg->setRange(-100, 0);
  vsbJpeg->setSingleStep(10);
  vsbJpeg->setPageStep(10);
  vsbJpeg->setFixedHeight(34);
  // A value of -80 stands for quality 80, the default that Form_Load replaces.
  vsbJpeg->setValue(-80);
  cgrid->addWidget(chkLocal, 0, 0, 1, 3);
  cgrid->addWidget(chkFTP, 1, 0, 1, 3);
  cgrid->addWidget(optFormat[1], 2, 0, 1, 3);
  cgrid->addWidget(optFormat[0], 3, 0);
  cgrid->addWidget(quality, 3, 1, Qt::AlignRight);
  auto* qualityBox = new QHBoxLayout;
  qualityBox->setSpacing(0);
  qualityBox->addWidget(txtJpeg);
  qualityBox->addWidget(vsbJpeg);
  cgrid->addLayout(qualityBox, 3, 2);
  page->addWidget(capture);

  auto* ftp = new QGroupBox(QStringLiteral("FTP Options"));
  ftp->setObjectName(QStringLiteral("Frame2"));
  auto* fgrid = new QGridLayout(ftp);
  // Small helpers that create a named line edit or label, so the grid code stays short.
  auto box = [](const char* name) {
    auto* b = new QLineEdit;
    b->setObjectName(QLatin1String(name));
    return b;
  };
  auto label = [](const char* name, const QString& text) {
    auto* l = new QLabel(text);
    l->setObjectName(QLatin1String(name));
    return l;
  };
  txtFTP = box("txtFTP");
  txtFTP->setToolTip(QStringLiteral("Enter your FTP server name or IP address"));
  txtFTPPort = box("txtFTPPort");
  txtFTPPort->setToolTip(txtFTP->toolTip());
  txtFTPPort->setFixedWidth(50);
  txtUsername = box("txtUsername");
  txtPassword = box("txtPassword");
  txtPassword->setEchoMode(QLineEdit::Password);
  txtRemoteDir = box("txtRemoteDir");
  txtRemoteDir->setToolTip(QStringLiteral("Leave blank to store in your defauly log-in directory"));
  fgrid->addWidget(label("lblFTP", QStringLiteral("ftp://")), 0, 0);
  auto* server = new QHBoxLayout;
  server->addWidget(txtFTP, 1);
  server->addWidget(label("Label3", QStringLiteral(" Port")));
  server->addWidget(txtFTPPort);
  fgrid->addLayout(server, 0, 1);
  fgrid->addWidget(label("lblUsername", QStringLiteral("Username")), 1, 0);
  fgrid->addWidget(txtUsername, 1, 1);
  fgrid->addWidget(label("lblPassword", QStringLiteral("Password")), 2, 0);
  fgrid->addWidget(txtPassword, 2, 1);
  fgrid->addWidget(label("lblRemoteDir", QStringLiteral("Remote Directory (if needed)")), 3, 0);
  fgrid->addWidget(txtRemoteDir, 3, 1);
  page->addWidget(ftp);

  auto* note =
      label("Label1", QStringLiteral("Images will be created/stored when new bulletins arrive or have expired."));
  note->setWordWrap(true);
  page->addWidget(note);
  cmdExit = new QPushButton(QStringLiteral("Save && Hide"));
  cmdExit->setObjectName(QStringLiteral("cmdExit"));
  page->addWidget(cmdExit, 0, Qt::AlignHCenter);
  status_ = new QLabel;
  status_->setObjectName(QStringLiteral("StatusBar1"));
  status_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  page->addWidget(status_);

  // Checking the upload box also checks the local copy; unchecking it leaves the local copy as it
  // is.
  connect(chkFTP, &QCheckBox::clicked, this, [this] {
    if (chkFTP->isChecked()) chkLocal->setChecked(true);
  });
  connect(optFormat[0], &QRadioButton::clicked, this, [this] { optFormat_Click(0); });
  connect(optFormat[1], &QRadioButton::clicked, this, [this] { optFormat_Click(1); });
  // keptQuality_, which StoreWWA passes to the conversion, follows the spinner here and is also
  // set at load.
  connect(vsbJpeg, &QScrollBar::valueChanged, this, [this] {
    txtJpeg->setText(QString::number(Spinner()));
    keptQuality_ = Spinner();
  });
  // Only these four boxes are tracked; the port and quality boxes are written only by
  // SaveSettings.
  for (QLineEdit* typed : {txtFTP, txtUsername, txtPassword, txtRemoteDir}) {
    connect(typed, &QLineEdit::textEdited, this, [this] { typed_ = true; });
    connect(typed, &QLineEdit::editingFinished, this, [this] { SaveTyped(); });
  }
  // SaveSettings clears typed_, so the hideEvent that follows finds nothing left to save.
  connect(cmdExit, &QPushButton::clicked, this, [this] {
    SaveSettings();
    hide();
  });
  // Runs after the signals are wired; its spinner change is blocked, so this load does not
  // overwrite the box text.
  Form_Load();
}

SaveWindow::~SaveWindow() {
  if (gSave == this) gSave = nullptr;
}

// Negated to match the inverted range, for example 80 sets -80 and 150 is clamped to -100.
void SaveWindow::SetSpinner(int quality) { vsbJpeg->setValue(-qBound(0, quality, 100)); }
int SaveWindow::Spinner() const { return -vsbJpeg->value(); }

// Index 0 is JPEG; only that format uses the quality box and spinner.
void SaveWindow::optFormat_Click(int index) {
  txtJpeg->setEnabled(index == 0);
  vsbJpeg->setEnabled(index == 0);
}

void SaveWindow::Form_Load() {
  // Only the stored text "1" checks a box, which matches what SaveSettings writes.
  chkFTP->setChecked(setting::Get(settings_, setting::WWAFTP).toInt() == 1);
  chkLocal->setChecked(setting::Get(settings_, setting::WWALocal).toInt() == 1);
  const bool jpeg = setting::IsTrue(settings_, setting::WWASaveFormat);
  optFormat[0]->setChecked(jpeg);
  optFormat[1]->setChecked(!jpeg);
  optFormat_Click(jpeg ? 0 : 1);
  txtFTP->setText(setting::Get(settings_, setting::WWAFTPServer));
  txtFTPPort->setText(setting::Get(settings_, setting::WWAFTPPort));
  txtUsername->setText(setting::Get(settings_, setting::WWAFTPUsername));
  txtPassword->setText(setting::Get(settings_, setting::WWAFTPPassword));
  txtRemoteDir->setText(setting::Get(settings_, setting::WWAFTPRemoteDir));
  txtJpeg->setText(setting::Get(settings_, setting::JpegQual));
  bool numeric = false;
  const double stored = txtJpeg->text().trimmed().toDouble(&numeric);
  // Blank or non-numeric text becomes "80"; a numeric value such as "120" stays in the box as
  // typed.
  if (txtJpeg->text().trimmed().isEmpty() || !numeric) txtJpeg->setText(QStringLiteral("80"));
  // The spinner holds 0 to 100: a stored number outside is taken at its end.
  const int quality = qBound(0, int(numeric ? stored : 80), 100);
  // Without the blocker, valueChanged would replace the stored text with the clamped number.
  const QSignalBlocker quiet(vsbJpeg);
  SetSpinner(quality);
  keptQuality_ = quality;
}

void SaveWindow::SaveSettings() {
  // Cleared first so a later hide or an editingFinished does not save again.
  typed_ = false;
  SettingsBatch batch(settings_);
  // The values written here, "1"/"0" and "True"/"False", are the forms that Form_Load reads back.
  setting::Save(settings_, setting::WWAFTP, chkFTP->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
  setting::Save(settings_, setting::WWAFTPPort, txtFTPPort->text());
  setting::Save(settings_, setting::WWALocal, chkLocal->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
  setting::Save(settings_, setting::WWAFTPServer, txtFTP->text());
  setting::Save(settings_, setting::WWAFTPUsername, txtUsername->text());
  setting::Save(settings_, setting::WWAFTPPassword, txtPassword->text());
  setting::Save(settings_, setting::WWAFTPRemoteDir, txtRemoteDir->text());
  setting::Save(settings_, setting::JpegQual, txtJpeg->text());
  setting::Save(settings_, setting::WWASaveFormat,
                optFormat[0]->isChecked() ? QStringLiteral("True") : QStringLiteral("False"));
}

void SaveWindow::SaveTyped() {
  if (typed_) SaveSettings();
}

void SaveWindow::hideEvent(QHideEvent* event) {
  // Hidden or closed (the close box ends the dialog): what was typed is kept.
  SaveTyped();
  QDialog::hideEvent(event);
}

QString SaveWindow::StatusText() const { return status_->text(); }

// Passes the call straight to the upload hand-off and returns its result.
bool SaveWindow::CheckHungProcess() { return map::UploadHandOff::Instance().CheckHungProcess(); }

// Sets the status, logs the number and description under StoreWWA, then checks for a hung upload
// process.
void SaveWindow::SaveFailed(int number, const QString& description) {
  status_->setText(QStringLiteral("Error in creating real-time map capture."));
  LogEvent(QStringLiteral("StoreWWA"), number, description);
  CheckHungProcess();
}

void SaveWindow::StoreWWA() {
  MapWindow* map = MapWindowIfOpen();
  // With no map window open nothing happens and the status text is left as it was.
  if (!map) return;
  QImage picture;
  {
    // The block scope makes the stamp's destructor restore the map window before any file work
    // starts.
    const MapStamp stamp(*map);
    picture = CaptureMapImage(*map);
  }
  // The capture is kept as wwa.bmp; the image is made from the picture in
  // memory, never read back from that file.
  QString why;
  if (!map::StoreCaptureBitmap(picture, &why)) {
    SaveFailed(75, QStringLiteral("Path/File access error: ") + why);
    return;
  }
  const map::ImageFormat format = optFormat[0]->isChecked() ? map::ImageFormat::Jpeg : map::ImageFormat::Png;
  // The quality is the kept spinner value, whatever the quality box currently shows.
  if (!map::ConvertCapture(picture, map::MapImageFile(format), format, keptQuality_, &why)) {
    SaveFailed(75, why);
    return;
  }
  status_->setText(QStringLiteral("Image stored and compressed successfully."));
  // With uploading off, the save ends here after the local store.
  if (!chkFTP->isChecked()) return;
  // The server, username and password must all be filled in; the port and remote directory may be
  // blank.
  if (txtFTP->text().isEmpty() || txtUsername->text().isEmpty() || txtPassword->text().isEmpty()) {
    // The save runs inside the map's refresh, which must not wait for a box.
    platform::showMessageModeless(
        QStringLiteral("Cannot Upload Galecrest Real-Time Map Display due to missing settings"),
        QStringLiteral("Galecrest Error"), platform::MsgIcon::Critical);
    return;
  }
  // Ends an earlier upload that is still running before the new one is started.
  CheckHungProcess();
  map::UploadHandOff::Instance().Start();
}
