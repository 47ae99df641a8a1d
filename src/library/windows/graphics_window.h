#pragma once
// A picture window (frmGraphics): one picture, the window sized to it,
// under a File menu to print or close it.  Any number can be open; each
// is deleted when it closes.

#include <QMainWindow>
#include <QPrinter>
#include <functional>

class QLabel;

class GraphicsWindow : public QMainWindow {
  Q_OBJECT
 public:
  GraphicsWindow();

  // Loads the picture file into Image1 and fits the window to it; false
  // when the file holds no picture.
  bool LoadPicture(const QString& path);

  // mnuPrint_Click: the window, picture included, on the program's printer
  // (rendered onto the page, scaled down to fit).  Nothing is reported.
  void PrintWindow();

  // Called on the printer before it prints (the tests print to a PDF file).
  static void SetPrinterPrepare(std::function<bool(QPrinter&)> prepare);

  QLabel* Image1;
};

// Opens a new picture window on the file under the caption.
GraphicsWindow* OpenGraphicsWindow(const QString& path, const QString& caption);

// Opens a stored national picture: the window's client area is the picture
// plus the margins; a file that does not decode opens an empty window.
GraphicsWindow* OpenStoredPictureWindow(const QString& path, const QString& caption, int widthMarginTwips,
                                        int heightMarginTwips);
