#pragma once
// tkbTextScroll: the scrolling text control.  A marquee that scrolls its text
// vertically (bottom to top, one line under the other) or horizontally
// (right to left, all on one line) in a font and colour of its own, with a
// drop shadow, optional word wrap, a speed and a repeat count.
//
// The text is laid out once per change into an off-screen picture (PicText);
// each tick of the scroll timer (Timer1) only copies that picture onto the
// face at its next position: 1 pixel up, or 10 pixels left.  The face keeps
// nothing but what the ticks copied onto it and otherwise shows its
// background colour.
//
// The members are the control's interface in slot order; hosts reach them as
// Qt properties and slots by name or through this class.  A setter that
// "lays out" restarts the pass from its start; every setter sends
// propertyChanged with the property's name.  Every member traps its own
// run-time errors, reports them (error_report.h) and goes on with its next
// step.

#include <QFont>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QStringList>
#include <QWidget>

#include "tickerbox/property_bag.h"
#include "tickerbox/scroll_picture.h"
#include "tickerbox/text_layout.h"
#include "tickerbox/windows/enums.h"
#include "tickerbox/windows/tickerbox_export.h"

class QTimer;

class TICKERBOX_EXPORT tkbTextScroll : public QWidget {
  Q_OBJECT
  Q_PROPERTY(quint32 BackColor READ BackColor WRITE SetBackColor)
  Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
  Q_PROPERTY(QFont Font READ Font WRITE SetFont)
  Q_PROPERTY(cTKBEnums::tkbBackStyle BackStyle READ BackStyle WRITE SetBackStyle)
  Q_PROPERTY(cTKBEnums::tkbBorderStyles BorderStyle READ BorderStyle WRITE SetBorderStyle)
  Q_PROPERTY(QString Text READ Text WRITE SetText)
  Q_PROPERTY(quint32 FontColor READ FontColor WRITE SetFontColor)
  Q_PROPERTY(quint32 ShadowColor READ ShadowColor WRITE SetShadowColor)
  Q_PROPERTY(short ShadowSize READ ShadowSize WRITE SetShadowSize)
  Q_PROPERTY(cTKBEnums::tkbScrollText_DropShadowDirection ShadowDirection READ ShadowDirection WRITE SetShadowDirection)
  Q_PROPERTY(cTKBEnums::tkbScrollText_ScrollDirection ScrollDirection READ ScrollDirection WRITE SetScrollDirection)
  Q_PROPERTY(int ScrollSpeed READ ScrollSpeed WRITE SetScrollSpeed)
  Q_PROPERTY(float ScrollRepeatCount READ ScrollRepeatCount WRITE SetScrollRepeatCount)
  Q_PROPERTY(cTKBEnums::tkbScrollText_TextJustify TextAlign READ TextAlign WRITE SetTextAlign)
  Q_PROPERTY(bool IsScrolling READ IsScrolling)
  Q_PROPERTY(bool WordWrap READ WordWrap WRITE SetWordWrap)

 public:
  using tkbScrollText_ScrollDirection = cTKBEnums::tkbScrollText_ScrollDirection;
  using tkbScrollText_TextJustify = cTKBEnums::tkbScrollText_TextJustify;
  using tkbScrollText_DropShadowDirection = cTKBEnums::tkbScrollText_DropShadowDirection;
  using tkbBorderStyles = cTKBEnums::tkbBorderStyles;
  using tkbBackStyle = cTKBEnums::tkbBackStyle;

  // A new control: empty text, black text with a grey shadow of 3 to the
  // south-east, vertical, centred, one pass, no word wrap; the timer off with
  // an interval of 10; nothing laid out.
  explicit tkbTextScroll(QWidget* parent = nullptr);
  ~tkbTextScroll() override;

  // Colours are OLE colours: red + 256 * green + 65536 * blue (values.h).
  // The background colour of the picture, which every layout copies from the face.
  quint32 BackColor() const;
  void SetBackColor(quint32 value);  // the face's colour; notifies, then lays out
  bool Enabled() const;
  void SetEnabled(bool value);  // no layout
  QFont Font() const;
  void SetFont(const QFont& value);  // lays out, then notifies
  tkbBackStyle BackStyle() const;
  void SetBackStyle(tkbBackStyle value);  // no layout
  tkbBorderStyles BorderStyle() const;
  void SetBorderStyle(tkbBorderStyles value);  // no layout
  QString Text() const;                        // "|" separates the lines
  void SetText(const QString& value);
  quint32 FontColor() const;
  void SetFontColor(quint32 value);
  quint32 ShadowColor() const;
  void SetShadowColor(quint32 value);
  short ShadowSize() const;  // 0 draws no shadow
  void SetShadowSize(short value);
  tkbScrollText_DropShadowDirection ShadowDirection() const;
  void SetShadowDirection(tkbScrollText_DropShadowDirection value);
  tkbScrollText_ScrollDirection ScrollDirection() const;
  void SetScrollDirection(tkbScrollText_ScrollDirection value);
  int ScrollSpeed() const;                 // the timer's interval in milliseconds; 0 never ticks
  void SetScrollSpeed(int value);          // no layout; whether the timer runs is not touched
  float ScrollRepeatCount() const;         // 0 or less scrolls for ever
  void SetScrollRepeatCount(float value);  // no layout
  tkbScrollText_TextJustify TextAlign() const;
  void SetTextAlign(tkbScrollText_TextJustify value);
  bool IsScrolling() const;  // whether the scroll timer is on
  bool WordWrap() const;     // wraps at the face width, vertical scrolling only
  void SetWordWrap(bool value);

  // Persistence through the container's property bag: the fifteen names in
  // their order.  Loading neither lays out nor starts the timer.
  void ReadProperties(const tkb::PropertyBag& bag, quint32 ambientBackColor, const QFont& ambientFont);
  void WriteProperties(tkb::PropertyBag& bag) const;

  // The state behind the face, for hosts that look closer and for tests.
  const QImage& PictureImage() const { return picture_.Image(); }
  QPointF PicturePosition() const { return picture_.position; }
  QStringList TextLines() const { return textLines_; }
  float ScrollX() const { return scroll_.scrollX; }
  float ScrollY() const { return scroll_.scrollY; }
  float PassCount() const { return passCount_; }
  QRect FaceRect() const;  // the face inside the border

 public slots:
  void About();        // shows the about box modally
  void Refresh();      // the face shows its background until the next tick
  bool StartScroll();  // lays out, starts the timer; always false
  bool StopScroll();   // stops the timer, lays out, PassCount 0; always false
  // Loads a text file into Text (its CR LF pairs made "|"); false when the
  // file does not exist.
  bool LoadFromFile(const QString& strFilePath);

  // One tick of the scroll timer; hosts need not call it.
  void Timer1_Timer();

 signals:
  // The events.  The original passes their arguments by reference; these
  // pass them by value, as the control never reads them back.
  void Click();
  void DblClick();
  void KeyDown(short KeyCode, short Shift);
  void KeyPress(short KeyAscii);
  void KeyUp(short KeyCode, short Shift);
  void MouseDown(short Button, short Shift, float x, float y);
  void MouseMove(short Button, short Shift, float x, float y);
  void MouseUp(short Button, short Shift, float x, float y);
  void ScrollFinished();  // at the end of every pass

  // The property-changed notification: the container must save the control again.
  void propertyChanged(const QString& name);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;

 private:
  QSizeF FaceSize() const;
  void SetFaceBackColor(quint32 value);
  void SetFaceBackStyle(int value);
  void SetFaceBorderStyle(int value);
  void ClearFace();
  void EnsureFace();
  void CopyPictureToFace(QPoint at);

  void SetTimerEnabled(bool on);
  void SetTimerInterval(int milliseconds);
  void ArmTimer();

  void RenderScrollText();
  void RenderOnce();
  void LoadTextArray();
  void DoWordWrap();
  void PrintText(const QString& line);
  void FinishScrollPass();

  void LetAndLayOut(const char* member);
  void MouseEvent(void (tkbTextScroll::*signal)(short, short, float, float), short button, QMouseEvent* e);

  // The face.
  quint32 faceBackColor_;
  int backStyle_ = 1;
  int borderStyle_ = 0;
  QImage face_;  // what the ticks copied; null: only the background
  bool pressed_ = false;

  // The control's fields.
  bool wordWrap_ = false;
  int textAlign_ = 1;
  QString text_;
  quint32 fontColor_ = 0;
  quint32 shadowColor_ = 0x808080;
  short shadowSize_ = 3;
  int shadowDirection_ = 4;
  int scrollDirection_ = 1;
  float scrollRepeatCount_ = 1;
  QStringList textLines_ = {QString()};
  tkb::ScrollPositions scroll_;
  float passCount_ = 0;

  tkb::ScrollPicture picture_;  // PicText
  QTimer* timer_;               // Timer1, on while timerEnabled_ and its interval is above 0
  bool timerEnabled_ = false;
  int interval_ = 10;
};
