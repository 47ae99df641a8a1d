/*
 * Shows a frameless, top-most startup picture with the owner's name and version, centred on the
 * primary screen. The same window doubles as a waiting notice: SetWaiting gives it a title bar, a
 * red message and a Quit button wired to the caller's callback. EndWaiting hides it again and
 * restores the splash flags. While a callback is set, Quit, Escape and closing the window all
 * invoke it.
 */
#include "splash.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "shell/windows/image_catalogue.h"
#include "version.h"

namespace {
// The splash look, which EndWaiting puts back after SetWaiting switches to a normal window.
constexpr Qt::WindowFlags kSplashFlags = Qt::SplashScreen | Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint;
}  // namespace

SplashWindow::SplashWindow() {
  setObjectName(QStringLiteral("frmSplash"));
  setWindowTitle(QStringLiteral("Galecrest"));
  setWindowFlags(kSplashFlags);
  // 7,290 x 5,490 twips.
  setFixedSize(486, 366);
  Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  // The picture label covers the whole window and shows a dark background until LoadPicture sets a
  // picture.
  Image1->setGeometry(0, 0, width(), height());
  Image1->setStyleSheet(QStringLiteral("background-color: #10244a"));
  lblName = new QLabel(this);
  lblName->setObjectName(QStringLiteral("lblName"));
  lblVersion = new QLabel(QStringLiteral("Version %1.%2").arg(kVersionMajor).arg(kVersionMinor), this);
  lblVersion->setObjectName(QStringLiteral("lblVersion"));
  for (QLabel* l : {lblName, lblVersion}) l->setStyleSheet(QStringLiteral("color: white; background: transparent"));
  // Name and version sit in the bottom strip, 20 px in from each side: on the 366 px window they
  // start at y 310 and 334.
  lblName->setGeometry(20, height() - 56, width() - 40, 20);
  lblVersion->setGeometry(20, height() - 32, width() - 40, 20);
  lblStore = new QLabel(this);
  lblStore->setObjectName(QStringLiteral("lblStore"));
  lblStore->setWordWrap(true);
  lblStore->setStyleSheet(QStringLiteral("color: white; background-color: #b00000; padding: 4px"));
  lblStore->setGeometry(20, 20, width() - 40, 80);
  // The message and Quit stay hidden until SetWaiting.
  lblStore->hide();
  cmdQuit = new QPushButton(QStringLiteral("&Quit"), this);
  cmdQuit->setObjectName(QStringLiteral("cmdQuit"));
  cmdQuit->setGeometry(width() - 120, 108, 100, 28);
  cmdQuit->hide();
  // Clicking Quit does nothing once EndWaiting has cleared the callback.
  connect(cmdQuit, &QPushButton::clicked, this, [this] {
    if (quit_) quit_();
  });
  // Moves the window's centre onto the centre of the screen's free area; with no primary screen
  // the window stays where it is.
  if (QScreen* screen = QGuiApplication::primaryScreen()) move(screen->availableGeometry().center() - rect().center());
}

void SplashWindow::SetOwner(const QString& name) { lblName->setText(name); }

void SplashWindow::SetStoreWord(const QString& word) {
  lblStore->setText(word);
  // An empty word hides the banner.
  lblStore->setVisible(!word.isEmpty());
}

void SplashWindow::SetWaiting(const QString& word, std::function<void()> quit) {
  quit_ = std::move(quit);
  SetStoreWord(word);
  // Changing the flags hides the window, so show, raise and activate follow to bring it back in
  // front with Quit focused.
  setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  cmdQuit->show();
  cmdQuit->setDefault(true);
  show();
  raise();
  activateWindow();
  cmdQuit->setFocus();
}

void SplashWindow::EndWaiting() {
  quit_ = nullptr;
  SetStoreWord(QString());
  cmdQuit->hide();
  hide();
  // Back to the splash flags while hidden; the window stays hidden until shown again.
  setWindowFlags(kSplashFlags);
}

void SplashWindow::keyPressEvent(QKeyEvent* event) {
  // Escape quits only while waiting; otherwise the key goes to the normal handling.
  if (quit_ && event->key() == Qt::Key_Escape) {
    quit_();
    return;
  }
  QWidget::keyPressEvent(event);
}

void SplashWindow::closeEvent(QCloseEvent* event) {
  // Closing the waiting window counts as Quit, and the close still goes ahead.
  if (quit_) quit_();
  QWidget::closeEvent(event);
}

void SplashWindow::LoadPicture() {
  const QPixmap picture = ProgramFolderPicture(QStringLiteral("galecrest.jpg"), QStringLiteral("Startup"), size());
  // A null picture leaves the background as it is.
  if (!picture.isNull()) Image1->setPixmap(picture);
}
