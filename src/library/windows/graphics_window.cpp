/*
 * Shows a picture file in a window sized to it, and prints that window. OpenGraphicsWindow
 * discards the window when the file does not decode. OpenStoredPictureWindow instead keeps an
 * empty picture area of fixed size and sizes the window from margins given in twips. PrintWindow
 * grabs the window as a pixmap and draws it on the page. It gets the printer from a hook set by
 * SetPrinterPrepare and shared by all the windows, or else from the program's printer.
 */
#include "graphics_window.h"

#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QShortcut>

#include "platform/picture_file.h"
#include "platform/windows/window_size.h"
#include "warnings/windows/text_printer.h"

namespace {
// A function-local static, so the hook exists on first use. It stays empty until SetPrinterPrepare
// fills it.
std::function<bool(QPrinter&)>& Prepare() {
  static std::function<bool(QPrinter&)> prepare;
  return prepare;
}
}  // namespace

GraphicsWindow::GraphicsWindow() {
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName(QStringLiteral("frmGraphics"));
  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  file->setObjectName(QStringLiteral("mnuFile"));
  QAction* print = file->addAction(QStringLiteral("&Print"));
  print->setObjectName(QStringLiteral("mnuPrint"));
  QAction* close = file->addAction(QStringLiteral("&Close"));
  close->setObjectName(QStringLiteral("mnuClose"));
  connect(print, &QAction::triggered, this, [this] { PrintWindow(); });
  connect(close, &QAction::triggered, this, [this] { this->close(); });
  // Escape closes the picture, as File, Close does.
  connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, [this] { this->close(); });

  Image1 = new QLabel;
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setCentralWidget(Image1);
}

bool GraphicsWindow::LoadPicture(const QString& path) {
  const QImage image = platform::readPicture(path);
  if (image.isNull()) return false;
  Image1->setPixmap(QPixmap::fromImage(image));
  Image1->setFixedSize(image.size());
  // Once the label's size is fixed, adjustSize fits the window to the picture plus its menu bar.
  adjustSize();
  return true;
}

void GraphicsWindow::PrintWindow() {
  QPrinter printer(QPrinter::HighResolution);
  // A hook that is set replaces UseProgramPrinter completely. If either one returns false, the
  // print is dropped without a message.
  if (Prepare()) {
    if (!Prepare()(printer)) return;
  } else if (!UseProgramPrinter(printer)) {
    return;
  }
  if (!printer.isValid()) return;
  // grab renders the whole window, menu bar included, so the printout matches what is on screen.
  const QPixmap shot = grab();
  QPainter painter;
  if (!painter.begin(&printer)) return;
  const QRect page = painter.viewport();
  // The window at the printer's resolution for the screen's, never larger than the page.
  const double dpiScale = double(printer.resolution()) / double(logicalDpiX() > 0 ? logicalDpiX() : 96);
  // Dividing by devicePixelRatio turns grabbed device pixels into logical ones. For example, a
  // 600×400 window at 96 dpi on a 600 dpi printer becomes 3750×2500. If that exceeds the page, it
  // is shrunk to fit with its proportions kept.
  QSizeF size = QSizeF(shot.size()) / shot.devicePixelRatio() * dpiScale;
  if (size.width() > page.width() || size.height() > page.height()) size.scale(page.size(), Qt::KeepAspectRatio);
  painter.drawPixmap(QRectF(QPointF(0, 0), size), shot, QRectF(shot.rect()));
  painter.end();
}

void GraphicsWindow::SetPrinterPrepare(std::function<bool(QPrinter&)> prepare) { Prepare() = std::move(prepare); }

GraphicsWindow* OpenGraphicsWindow(const QString& path, const QString& caption) {
  auto* window = new GraphicsWindow;
  if (!window->LoadPicture(path)) {
    // A window whose file does not decode is deleted before it is ever shown, and the caller gets
    // null.
    delete window;
    return nullptr;
  }
  window->setWindowTitle(caption);
  PlaceOverMainWindow(window);
  window->show();
  return window;
}

GraphicsWindow* OpenStoredPictureWindow(const QString& path, const QString& caption, int widthMarginTwips,
                                        int heightMarginTwips) {
  auto* window = new GraphicsWindow;
  // A file that holds no picture leaves the picture box at its design size, empty.
  if (!window->LoadPicture(path)) window->Image1->setFixedSize(8415 / 15, 6975 / 15);
  window->setWindowTitle(caption);
  // The margins are taken for the client area at the logical dpi (120 twips = 8 px at 96 dpi).
  const double perTwip = window->logicalDpiX() / 1440.0;
  // The height margin is never less than the menu bar's height, so the bar has room above the
  // picture.
  const int menu = window->menuBar()->sizeHint().height();
  // A fixed size keeps the user from resizing the window away from the picture plus its margins.
  window->setFixedSize(window->Image1->width() + int(widthMarginTwips * perTwip),
                       window->Image1->height() + std::max(menu, int(heightMarginTwips * perTwip)));
  PlaceOverMainWindow(window);
  window->show();
  return window;
}
