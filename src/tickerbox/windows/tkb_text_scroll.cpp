/*
 * The control's behaviour: setters check and store fields, lay the text out through
 * RenderScrollText into the off-screen picture_, and send propertyChanged. The QTimer's timeout
 * runs Timer1_Timer, which takes the next copy position from tkb::ScrollStep and copies the whole
 * picture onto face_. At the end of a pass, FinishScrollPass counts it, lays out again and emits
 * ScrollFinished. paintEvent draws the background, then face_, then the border. Errors arrive as
 * ControlError exceptions; Trap reports them and lets the member go on, while a few members end
 * silently instead. Key and mouse events are turned into the original's codes before their signals
 * go out.
 */
#include "tickerbox/windows/tkb_text_scroll.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include "tickerbox/scroll_text_file.h"
#include "tickerbox/values.h"
#include "tickerbox/windows/error_report.h"
#include "tickerbox/windows/frm_about.h"

using tkb::ControlError;

namespace {

constexpr int kLargestInterval = 65535;  // the largest interval the scroll timer takes, in milliseconds
// The starting value of faceBackColor_, set in the constructor.
constexpr quint32 kButtonFace = 0x8000000F;

// The name under which Trap and the other reports show an error.
QString Proc(const char* kind, const char* member) { return tkb::ProcedureName(kind, member); }

// Runs one step of a procedure; a run-time error is reported under the
// procedure's name and the procedure goes on.
template <class Step>
void Trap(const QString& procedure, Step&& step) {
  // Only ControlError is caught; any other exception leaves the member. Each Trap call is a
  // separate step, so a failing step does not skip the next one.
  try {
    step();
  } catch (const ControlError& error) {
    tkb::ReportControlError(procedure, error);
  }
}

// The key code of the original's events (the Windows virtual-key code).
short KeyCodeOf(const QKeyEvent* e) {
  const int key = e->key();
  // Qt's codes for A to Z and 0 to 9 are their upper-case ASCII values, which are also the
  // virtual-key codes, so they pass through unchanged.
  if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) return static_cast<short>(key);
  // F1 maps to 112; for example F5 gives 112 + 4 = 116.
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return static_cast<short>(112 + key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Backspace:
      return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return 13;
    case Qt::Key_Shift:
      return 16;
    case Qt::Key_Control:
      return 17;
    case Qt::Key_Alt:
      return 18;
    case Qt::Key_Pause:
      return 19;
    case Qt::Key_CapsLock:
      return 20;
    case Qt::Key_Escape:
      return 27;
    case Qt::Key_Space:
      return 32;
    case Qt::Key_PageUp:
      return 33;
    case Qt::Key_PageDown:
      return 34;
    case Qt::Key_End:
      return 35;
    case Qt::Key_Home:
      return 36;
    case Qt::Key_Left:
      return 37;
    case Qt::Key_Up:
      return 38;
    case Qt::Key_Right:
      return 39;
    case Qt::Key_Down:
      return 40;
    case Qt::Key_Print:
      return 44;
    case Qt::Key_Insert:
      return 45;
    case Qt::Key_Delete:
      return 46;
    case Qt::Key_NumLock:
      return 144;
    case Qt::Key_ScrollLock:
      return 145;
    // Keys with no virtual-key code here report 0.
    default:
      return 0;
  }
}

// Shift 1, Ctrl 2, Alt 4.
short ShiftOf(Qt::KeyboardModifiers modifiers) {
  // The bits combine; for example Shift with Alt gives 5.
  short shift = 0;
  if (modifiers & Qt::ShiftModifier) shift |= 1;
  if (modifiers & Qt::ControlModifier) shift |= 2;
  if (modifiers & Qt::AltModifier) shift |= 4;
  return shift;
}

// Left 1, right 2, middle 4.
short ButtonsOf(Qt::MouseButtons buttons) {
  // Presses and releases pass the single button that changed, while moves pass every held button;
  // left and right held together give 3.
  short b = 0;
  if (buttons & Qt::LeftButton) b |= 1;
  if (buttons & Qt::RightButton) b |= 2;
  if (buttons & Qt::MiddleButton) b |= 4;
  return b;
}

}  // namespace

// The timer has this widget as parent, so Qt deletes it with the control. The picture starts with
// the widget's font. StrongFocus lets key events reach the control, and mouse tracking sends
// MouseMove without a held button.
tkbTextScroll::tkbTextScroll(QWidget* parent) : QWidget(parent), faceBackColor_(kButtonFace), timer_(new QTimer(this)) {
  timer_->setObjectName(QStringLiteral("Timer1"));
  timer_->setTimerType(Qt::PreciseTimer);
  connect(timer_, &QTimer::timeout, this, &tkbTextScroll::Timer1_Timer);
  picture_.SetFont(QWidget::font());
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
}

tkbTextScroll::~tkbTextScroll() = default;

// ---- The face ----

QRect tkbTextScroll::FaceRect() const { return borderStyle_ == 1 ? rect().adjusted(1, 1, -1, -1) : rect(); }

QSizeF tkbTextScroll::FaceSize() const { return QSizeF(FaceRect().size()); }

// The value is checked before it is stored, so a refused colour leaves the old one. ClearFace
// drops the image so that the next EnsureFace fills a new one with the new colour.
void tkbTextScroll::SetFaceBackColor(quint32 value) {
  if (!tkb::IsValidOleColor(value)) throw ControlError::InvalidPropertyValue();
  faceBackColor_ = value;
  ClearFace();
}

void tkbTextScroll::SetFaceBackStyle(int value) {
  if (value != 0 && value != 1) throw ControlError::InvalidPropertyValue();
  backStyle_ = value;
  ClearFace();
}

void tkbTextScroll::SetFaceBorderStyle(int value) {
  // Only 0 and 1 are accepted; 1 makes FaceRect shrink by one pixel on every side.
  if (value != 0 && value != 1) throw ControlError::InvalidPropertyValue();
  borderStyle_ = value;
  ClearFace();
}

void tkbTextScroll::ClearFace() {
  // A null face makes paintEvent show only the background.
  face_ = QImage();
  update();
}

// The face's image, made when a tick first copies onto it: its background
// colour, or clear when the back style is transparent.
void tkbTextScroll::EnsureFace() {
  const QSize size = FaceRect().size();
  // The image is rebuilt only when it is null or its size no longer matches the face.
  if (!face_.isNull() && face_.size() == size) return;
  const QColor fill = backStyle_ == 1 ? tkb::OleColorToQColor(faceBackColor_) : QColor(Qt::transparent);
  face_ = tkb::MakeImage(size, QImage::Format_ARGB32_Premultiplied, fill, ControlError::OutOfMemory());
}

// A plain source copy of the whole picture onto the face.
void tkbTextScroll::CopyPictureToFace(QPoint at) {
  EnsureFace();
  // Nothing is copied when there is no face image or nothing has been laid out yet.
  if (face_.isNull() || picture_.Image().isNull()) return;
  QPainter painter(&face_);
  // Source mode replaces the face's pixels, alpha included, so clear parts of the picture wipe
  // what the last tick left there instead of blending over it.
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(at, picture_.Image());
  painter.end();
  update(FaceRect());
}

void tkbTextScroll::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect face = FaceRect();
  // With a transparent back style no fill is drawn and only face_'s pixels appear.
  if (backStyle_ == 1) painter.fillRect(face, tkb::OleColorToQColor(faceBackColor_));
  if (!face_.isNull()) painter.drawImage(face.topLeft(), face_);
  if (borderStyle_ == 1) {
    painter.setPen(palette().color(QPalette::WindowText));
    // The border takes the widget's outer ring of pixels, just outside the one-pixel inset of
    // FaceRect, so the border and the face never overlap.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}

// A new size shows the background until the next tick.
void tkbTextScroll::resizeEvent(QResizeEvent*) {
  // The face is dropped only when its size changed; EnsureFace makes a new one at the next copy.
  if (face_.size() != FaceRect().size()) face_ = QImage();
}

// ---- The scroll timer ----

void tkbTextScroll::SetTimerEnabled(bool on) {
  // timerEnabled_ is the on state that IsScrolling reports; the QTimer itself runs only when
  // ArmTimer allows it.
  timerEnabled_ = on;
  ArmTimer();
}

void tkbTextScroll::SetTimerInterval(int milliseconds) {
  // A refused value throws before anything changes, so interval_ and the timer stay as they were.
  if (milliseconds < 0 || milliseconds > kLargestInterval) throw ControlError::InvalidPropertyValue();
  interval_ = milliseconds;
  if (timer_->isActive()) timer_->stop();  // a new interval counts from now
  ArmTimer();
}

// An interval of 0 keeps the timer from ticking even while it is on
// (a Qt timer of 0 would fire at every pass of the event loop).
void tkbTextScroll::ArmTimer() {
  if (timerEnabled_ && interval_ > 0) {
    // The timer is started only when inactive, so a repeated enable does not restart its
    // countdown; SetTimerInterval stops it first for that reason.
    if (!timer_->isActive()) timer_->start(interval_);
  } else {
    timer_->stop();
  }
}

// ---- The interface ----

quint32 tkbTextScroll::BackColor() const { return picture_.BackColor(); }

void tkbTextScroll::SetBackColor(quint32 value) {
  const QString proc = Proc("Property Let", "BackColor");
  // A refused colour is reported, but the notification and the layout still run, with the old
  // colour.
  Trap(proc, [&] { SetFaceBackColor(value); });
  emit propertyChanged(QStringLiteral("BackColor"));
  Trap(proc, [&] { RenderScrollText(); });
}

bool tkbTextScroll::Enabled() const { return isEnabled(); }

void tkbTextScroll::SetEnabled(bool value) {
  QWidget::setEnabled(value);
  emit propertyChanged(QStringLiteral("Enabled"));
}

QFont tkbTextScroll::Font() const { return picture_.Font(); }

void tkbTextScroll::SetFont(const QFont& value) {
  // The font lives in picture_, so Font() reads it back from there.
  picture_.SetFont(value);
  Trap(Proc("Property Set", "Font"), [&] { RenderScrollText(); });
  emit propertyChanged(QStringLiteral("Font"));
}

tkbTextScroll::tkbBackStyle tkbTextScroll::BackStyle() const { return static_cast<tkbBackStyle>(backStyle_); }

void tkbTextScroll::SetBackStyle(tkbBackStyle value) {
  // A value other than 0 or 1 is reported, and the property is notified anyway.
  Trap(Proc("Property Let", "BackStyle"), [&] { SetFaceBackStyle(value); });
  emit propertyChanged(QStringLiteral("BackStyle"));
}

tkbTextScroll::tkbBorderStyles tkbTextScroll::BorderStyle() const { return static_cast<tkbBorderStyles>(borderStyle_); }

void tkbTextScroll::SetBorderStyle(tkbBorderStyles value) {
  Trap(Proc("Property Let", "BorderStyle"), [&] { SetFaceBorderStyle(value); });
  emit propertyChanged(QStringLiteral("BorderStyle"));
}

QString tkbTextScroll::Text() const { return text_; }

// The Text let ends at its first error without a report.
void tkbTextScroll::SetText(const QString& value) {
  // The text is stored before the layout. If the layout fails twice, text_ already holds the
  // fallback text and no notification is sent.
  text_ = value;
  try {
    RenderScrollText();
  } catch (const ControlError&) {
    return;
  }
  emit propertyChanged(QStringLiteral("Text"));
}

// The lets that store a field, lay out and notify.
void tkbTextScroll::LetAndLayOut(const char* member) {
  // member names both the procedure in reports and the notified property, so it must be the
  // property's name.
  Trap(Proc("Property Let", member), [&] { RenderScrollText(); });
  emit propertyChanged(QString::fromLatin1(member));
}

quint32 tkbTextScroll::FontColor() const { return fontColor_; }
void tkbTextScroll::SetFontColor(quint32 value) {
  fontColor_ = value;
  LetAndLayOut("FontColor");
}

quint32 tkbTextScroll::ShadowColor() const { return shadowColor_; }
void tkbTextScroll::SetShadowColor(quint32 value) {
  shadowColor_ = value;
  LetAndLayOut("ShadowColor");
}

short tkbTextScroll::ShadowSize() const { return shadowSize_; }
void tkbTextScroll::SetShadowSize(short value) {
  shadowSize_ = value;
  LetAndLayOut("ShadowSize");
}

tkbTextScroll::tkbScrollText_DropShadowDirection tkbTextScroll::ShadowDirection() const {
  return static_cast<tkbScrollText_DropShadowDirection>(shadowDirection_);
}
void tkbTextScroll::SetShadowDirection(tkbScrollText_DropShadowDirection value) {
  shadowDirection_ = value;
  LetAndLayOut("ShadowDirection");
}

tkbTextScroll::tkbScrollText_ScrollDirection tkbTextScroll::ScrollDirection() const {
  return static_cast<tkbScrollText_ScrollDirection>(scrollDirection_);
}
void tkbTextScroll::SetScrollDirection(tkbScrollText_ScrollDirection value) {
  scrollDirection_ = value;
  LetAndLayOut("ScrollDirection");
}

int tkbTextScroll::ScrollSpeed() const { return interval_; }

// An interval the timer refuses (negative, or above 65,535) is reported and
// the interval stays; the property is notified all the same.
void tkbTextScroll::SetScrollSpeed(int value) {
  Trap(Proc("Property Let", "ScrollSpeed"), [&] { SetTimerInterval(value); });
  emit propertyChanged(QStringLiteral("ScrollSpeed"));
}

float tkbTextScroll::ScrollRepeatCount() const { return scrollRepeatCount_; }
void tkbTextScroll::SetScrollRepeatCount(float value) {
  // No layout here; the count is only read when a pass ends, through CountFinishedPass.
  scrollRepeatCount_ = value;
  emit propertyChanged(QStringLiteral("ScrollRepeatCount"));
}

tkbTextScroll::tkbScrollText_TextJustify tkbTextScroll::TextAlign() const {
  return static_cast<tkbScrollText_TextJustify>(textAlign_);
}
void tkbTextScroll::SetTextAlign(tkbScrollText_TextJustify value) {
  textAlign_ = value;
  LetAndLayOut("TextAlign");
}

// This is true even when an interval of 0 keeps the QTimer from ticking.
bool tkbTextScroll::IsScrolling() const { return timerEnabled_; }

bool tkbTextScroll::WordWrap() const { return wordWrap_; }
void tkbTextScroll::SetWordWrap(bool value) {
  wordWrap_ = value;
  LetAndLayOut("WordWrap");
}

void tkbTextScroll::About() {
  // The box has the control's window as parent, and exec blocks until it closes.
  TKBTxtScrll::frmAbout about(window());
  about.exec();
}

void tkbTextScroll::Refresh() { ClearFace(); }

// StartScroll ends at its first error without a report.
bool tkbTextScroll::StartScroll() {
  // If both layouts fail, the timer is not enabled and stays as it was; the result is false on
  // every path.
  try {
    RenderScrollText();
    SetTimerEnabled(true);
  } catch (const ControlError&) {
  }
  return false;
}

bool tkbTextScroll::StopScroll() {
  // The timer goes off first because RenderOnce puts back the state it found, so the layout leaves
  // it off. The pass count is reset so that repeats count from zero at the next start.
  SetTimerEnabled(false);
  Trap(Proc("Function", "StopScroll"), [&] { RenderScrollText(); });
  passCount_ = 0;
  return false;
}

bool tkbTextScroll::LoadFromFile(const QString& strFilePath) {
  const tkb::ScrollTextFile file = tkb::ReadScrollTextFile(strFilePath);
  // A missing file changes nothing.
  if (!file.exists) return false;
  // Read errors are reported one by one, and the text read is still applied.
  for (const ControlError& error : file.errors) tkb::ReportControlError(Proc("Function", "LoadFromFile"), error);
  SetText(file.text);  // through the interface: lays out and notifies "Text"
  return true;
}

// ---- Persistence ----

void tkbTextScroll::ReadProperties(const tkb::PropertyBag& bag, quint32 ambientBackColor, const QFont& ambientFont) {
  // Each property is a separate Trap step, so a bad value skips only that one property. Defaults
  // come from StoredPropertyDefault with the ambient colour and font. Fields are written directly
  // or through the face setters, so nothing is notified.
  const QString proc = Proc("Sub", "UserControl_ReadProperties");
  auto value = [&](const char* name) {
    const QString n = QString::fromLatin1(name);
    return bag.ReadProperty(n, tkb::StoredPropertyDefault(n, ambientBackColor, ambientFont));
  };
  Trap(proc, [&] { SetFaceBackColor(tkb::ToOleColor(value("BackColor"))); });
  Trap(proc, [&] { QWidget::setEnabled(tkb::ToBoolean(value("Enabled"))); });
  Trap(proc, [&] { picture_.SetFont(tkb::ToFont(value("Font"))); });
  Trap(proc, [&] { SetFaceBackStyle(tkb::ToInteger(value("BackStyle"))); });
  Trap(proc, [&] { SetFaceBorderStyle(tkb::ToInteger(value("BorderStyle"))); });
  Trap(proc, [&] { text_ = tkb::ToText(value("Text")); });
  Trap(proc, [&] { fontColor_ = tkb::ToOleColor(value("FontColor")); });
  Trap(proc, [&] { shadowColor_ = tkb::ToOleColor(value("ShadowColor")); });
  Trap(proc, [&] { shadowSize_ = tkb::ToInteger(value("ShadowSize")); });
  Trap(proc, [&] { shadowDirection_ = tkb::ToLong(value("ShadowDirection")); });
  Trap(proc, [&] { scrollDirection_ = tkb::ToLong(value("ScrollDirection")); });
  // An interval out of range is reported, and the current interval stays.
  Trap(proc, [&] { SetTimerInterval(tkb::ToLong(value("ScrollSpeed"))); });
  Trap(proc, [&] { scrollRepeatCount_ = tkb::ToSingle(value("ScrollRepeatCount")); });
  Trap(proc, [&] { textAlign_ = tkb::ToLong(value("TextAlign")); });
  Trap(proc, [&] { wordWrap_ = tkb::ToBoolean(value("WordWrap")); });
}

void tkbTextScroll::WriteProperties(tkb::PropertyBag& bag) const {
  // The names follow the order that ReadProperties uses. The two styles are stored as 16-bit
  // values, and the colours as unsigned 32-bit ones.
  bag.WriteProperty(QStringLiteral("BackColor"), QVariant::fromValue<quint32>(faceBackColor_));
  bag.WriteProperty(QStringLiteral("Enabled"), isEnabled());
  bag.WriteProperty(QStringLiteral("Font"), picture_.Font());
  bag.WriteProperty(QStringLiteral("BackStyle"), QVariant::fromValue<qint16>(static_cast<qint16>(backStyle_)));
  bag.WriteProperty(QStringLiteral("BorderStyle"), QVariant::fromValue<qint16>(static_cast<qint16>(borderStyle_)));
  bag.WriteProperty(QStringLiteral("Text"), text_);
  bag.WriteProperty(QStringLiteral("FontColor"), QVariant::fromValue<quint32>(fontColor_));
  bag.WriteProperty(QStringLiteral("ShadowColor"), QVariant::fromValue<quint32>(shadowColor_));
  bag.WriteProperty(QStringLiteral("ShadowSize"), QVariant::fromValue<qint16>(shadowSize_));
  bag.WriteProperty(QStringLiteral("ShadowDirection"), QVariant::fromValue<qint32>(shadowDirection_));
  bag.WriteProperty(QStringLiteral("ScrollDirection"), QVariant::fromValue<qint32>(scrollDirection_));
  bag.WriteProperty(QStringLiteral("ScrollSpeed"), QVariant::fromValue<qint32>(interval_));
  bag.WriteProperty(QStringLiteral("ScrollRepeatCount"), QVariant::fromValue<float>(scrollRepeatCount_));
  bag.WriteProperty(QStringLiteral("TextAlign"), QVariant::fromValue<qint32>(textAlign_));
  bag.WriteProperty(QStringLiteral("WordWrap"), wordWrap_);
}

// ---- Layout ----

// Lays the text out; on a failure the text becomes the fallback text and the
// layout runs once more, and a second failure goes to the caller.
void tkbTextScroll::RenderScrollText() {
  try {
    RenderOnce();
    return;
  } catch (const ControlError&) {
  }
  // The fallback text replaces text_, which is what the second RenderOnce lays out again.
  textLines_ = {QString::fromLatin1(tkb::kFallbackText)};
  text_ = QString::fromLatin1(tkb::kFallbackText);
  RenderOnce();
}

void tkbTextScroll::RenderOnce() {
  // The timer is paused for the layout and put back to its earlier state at both exits.
  const bool wasRunning = timerEnabled_;
  SetTimerEnabled(false);
  // With empty text nothing is cleared, so the old picture and face stay.
  if (text_.isEmpty()) {
    SetTimerEnabled(wasRunning);
    return;
  }
  LoadTextArray();
  picture_.Clear();
  ClearFace();
  picture_.SetBackColor(faceBackColor_);
  const QSizeF face = FaceSize();
  // Only vertical and horizontal directions resize the picture; its current size goes into
  // PictureSize too.
  if (tkb::IsVertical(scrollDirection_) || tkb::IsHorizontal(scrollDirection_)) {
    std::vector<double> widths;
    for (const QString& line : textLines_) widths.push_back(picture_.TextWidth(line));
    picture_.Resize(
        tkb::PictureSize(scrollDirection_, shadowSize_, picture_.TextHeight(), widths, face, QSizeF(picture_.Size())));
  }
  for (const QString& line : textLines_) PrintText(line);
  // The positions start at the face's size; a 200 by 50 face gives scrollY 50 and scrollX 200.
  scroll_.scrollY = static_cast<float>(face.height());
  scroll_.scrollX = static_cast<float>(face.width());
  picture_.position = tkb::PlacePicture(scrollDirection_, textAlign_, QSizeF(picture_.Size()), face, picture_.position);
  SetTimerEnabled(wasRunning);
}

void tkbTextScroll::LoadTextArray() {
  // Starting from one empty line means a failed split leaves one empty line to print.
  textLines_ = {QString()};
  Trap(Proc("Sub", "LoadTextArray"), [&] {
    textLines_ = tkb::SplitTextLines(text_, scrollDirection_);
    // Word wrap applies only when scrolling vertically.
    if (tkb::IsVertical(scrollDirection_) && wordWrap_) DoWordWrap();
  });
}

// When the face is too wide for a wrap width, the error is reported and the
// lines stay as they are.
void tkbTextScroll::DoWordWrap() {
  Trap(Proc("Sub", "DoWordWrap"), [&] {
    const int width = tkb::WrapWidth(FaceSize().width());
    // Widths are measured with picture_'s current font, so the font has to be set before the
    // layout.
    textLines_ =
        tkb::DoWordWrap(textLines_, width, shadowSize_, [this](const QString& s) { return picture_.TextWidth(s); });
  });
}

// One line: its shadow copies, one pixel apart, then the text on top.
void tkbTextScroll::PrintText(const QString& line) {
  const QString proc = Proc("Sub", "PrintText");
  Trap(proc, [&] {
    double x = 0;
    // The start x is set only when PrintStartX returns true; otherwise the print position left by
    // the previous line is kept.
    if (tkb::PrintStartX(textAlign_, picture_.Size().width(), picture_.TextWidth(line), shadowSize_, &x))
      picture_.printPosition.setX(x);
  });
  Trap(proc, [&] { picture_.SetDrawColor(shadowColor_); });
  const tkb::LinePlacement placement = tkb::PlaceLine(picture_.printPosition, shadowSize_, shadowDirection_);
  // The shadow copies are printed before the text, so the text is drawn over them in the font
  // colour.
  for (const QPointF& at : placement.shadows) {
    picture_.printPosition = at;
    picture_.Print(line);
  }
  picture_.printPosition = placement.text;
  Trap(proc, [&] { picture_.SetDrawColor(fontColor_); });
  picture_.Print(line);
}

// ---- Scrolling ----

// A failing tick stops the timer before it reports, so the report is shown
// once and not again at every following tick.
void tkbTextScroll::Timer1_Timer() {
  const tkb::ScrollTick tick =
      tkb::ScrollStep(scrollDirection_, scroll_, picture_.position, QSizeF(picture_.Size()), FaceSize());
  // When the step reports no copy, this tick does nothing.
  if (!tick.copies) return;
  try {
    CopyPictureToFace(tick.copyAt);
  } catch (const ControlError& error) {
    SetTimerEnabled(false);
    tkb::ReportControlError(Proc("Sub", "Timer1_Timer"), error);
  }
  // The end of a pass is still handled after a copy failed.
  if (tick.passOver) FinishScrollPass();
}

// The end of a pass: count it, lay out again (the positions return to their
// start), tell the host.  Ends silently at an error.
void tkbTextScroll::FinishScrollPass() {
  try {
    // The timer stops before the layout once CountFinishedPass says the repeats are done, so
    // RenderOnce keeps it off. ScrollFinished is skipped if the layout fails twice.
    if (tkb::CountFinishedPass(scrollRepeatCount_, passCount_)) SetTimerEnabled(false);
    RenderScrollText();
    emit ScrollFinished();
  } catch (const ControlError&) {
  }
}

// ---- Events of the face ----

void tkbTextScroll::MouseEvent(void (tkbTextScroll::*signal)(short, short, float, float), short button, QMouseEvent* e) {
  // Coordinates are relative to the face; with a border, widget point (10, 10) becomes (9, 9).
  const QPointF at = e->position() - QPointF(FaceRect().topLeft());
  emit(this->*signal)(button, ShiftOf(e->modifiers()), static_cast<float>(at.x()), static_cast<float>(at.y()));
}

void tkbTextScroll::mousePressEvent(QMouseEvent* e) {
  pressed_ = true;
  MouseEvent(&tkbTextScroll::MouseDown, ButtonsOf(e->button()), e);
}

void tkbTextScroll::mouseReleaseEvent(QMouseEvent* e) {
  MouseEvent(&tkbTextScroll::MouseUp, ButtonsOf(e->button()), e);
  // A click needs a press on the control and a release inside the whole widget, border included.
  const bool click = pressed_ && rect().contains(e->position().toPoint());
  pressed_ = false;
  if (click) emit Click();
}

// The second press of a double click raises DblClick in place of MouseDown,
// and its release no Click.
void tkbTextScroll::mouseDoubleClickEvent(QMouseEvent*) {
  // Clearing the flag means the following release emits no Click.
  pressed_ = false;
  emit DblClick();
}

void tkbTextScroll::mouseMoveEvent(QMouseEvent* e) {
  MouseEvent(&tkbTextScroll::MouseMove, ButtonsOf(e->buttons()), e);
}

void tkbTextScroll::keyPressEvent(QKeyEvent* e) {
  emit KeyDown(KeyCodeOf(e), ShiftOf(e->modifiers()));
  const QString text = e->text();
  // Only the first character of the text, when below 256, becomes KeyPress; keys with no text,
  // such as arrows, raise KeyDown only.
  if (!text.isEmpty() && text.at(0).unicode() < 256) emit KeyPress(static_cast<short>(text.at(0).unicode()));
}

void tkbTextScroll::keyReleaseEvent(QKeyEvent* e) {
  // Auto-repeat releases are skipped, so each physical release gives one KeyUp, while KeyDown
  // still repeats.
  if (e->isAutoRepeat()) return;
  emit KeyUp(KeyCodeOf(e), ShiftOf(e->modifiers()));
}
