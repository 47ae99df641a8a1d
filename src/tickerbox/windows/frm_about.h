#pragma once
// frmAbout: the control's about box.  320 by 134, centred on the screen, two
// pictures on the left and a scroller of its own that scrolls the class
// name, the version, the maker and the library's description once, at a
// pace that lets them be read; a click on the window or a picture, a key
// press or the end of that first pass closes it.

#include <QDialog>

#include "tickerbox/windows/tickerbox_export.h"

class QLabel;
class tkbTextScroll;

namespace TKBTxtScrll {

class TICKERBOX_EXPORT frmAbout : public QDialog {
  Q_OBJECT

 public:
  explicit frmAbout(QWidget* parent = nullptr);

  tkbTextScroll* Scroller() const { return tkbTextScroll1; }

  // The scroller's pace: milliseconds per pixel.
  static constexpr int kScrollSpeed = 16;

  // The scroller's text: "tkbTextScroll|v2.0.5||by|" and the maker's name one
  // word per line, then "||", the file description, "||" and the comments.
  static QString AboutText();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Form_Load();
  void Unload();

  QLabel* Picture1 = nullptr;
  QLabel* Picture2 = nullptr;
  tkbTextScroll* tkbTextScroll1 = nullptr;
  bool pressed_ = false;
};

}  // namespace TKBTxtScrll
