#include "tickerbox/windows/frm_about.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include "tickerbox/identity.h"
#include "tickerbox/text_layout.h"
#include "tickerbox/values.h"
#include "tickerbox/windows/tkb_text_scroll.h"

namespace TKBTxtScrll {

namespace {

// A picture that closes the about box when clicked.
class Picture : public QLabel {
 public:
  Picture(const QPixmap& pixmap, QWidget* parent, std::function<void()> onClick)
      : QLabel(parent), onClick_(std::move(onClick)) {
    setPixmap(pixmap);
  }

 protected:
  void mousePressEvent(QMouseEvent*) override { pressed_ = true; }
  void mouseReleaseEvent(QMouseEvent* e) override {
    const bool click = pressed_ && rect().contains(e->position().toPoint());
    pressed_ = false;
    if (click) onClick_();
  }

 private:
  std::function<void()> onClick_;
  bool pressed_ = false;
};

// The small picture: a strip of text lines running past an arrow.
QPixmap TickerPicture() {
  QPixmap pixmap(30, 32);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(40, 40, 40), 1));
  p.setBrush(QColor(255, 192, 0));
  p.drawRoundedRect(QRectF(1.5, 4.5, 27, 23), 3, 3);
  p.setPen(QPen(QColor(200, 0, 0), 2));
  for (int y : {10, 16, 22}) p.drawLine(QPointF(5, y), QPointF(y == 16 ? 18 : 24, y));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(40, 40, 40));
  p.drawPolygon(QPolygonF({QPointF(20, 13), QPointF(26, 16), QPointF(20, 19)}));
  return pixmap;
}

// The large picture: a storm cloud with a lightning bolt.
QPixmap StormPicture() {
  QPixmap pixmap(67, 82);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath cloud;
  cloud.setFillRule(Qt::WindingFill);
  cloud.addEllipse(QRectF(4, 18, 26, 22));
  cloud.addEllipse(QRectF(16, 8, 32, 30));
  cloud.addEllipse(QRectF(36, 18, 27, 22));
  cloud.addRoundedRect(QRectF(8, 26, 52, 16), 8, 8);
  p.setPen(QPen(QColor(60, 60, 70), 1.5));
  p.setBrush(QColor(130, 135, 150));
  p.drawPath(cloud.simplified());
  p.setPen(QPen(QColor(120, 80, 0), 1));
  p.setBrush(QColor(255, 210, 0));
  p.drawPolygon(QPolygonF({QPointF(34, 40), QPointF(24, 60), QPointF(32, 60), QPointF(26, 79), QPointF(44, 52),
                           QPointF(35, 52), QPointF(42, 40)}));
  return pixmap;
}

}  // namespace

QString frmAbout::AboutText() {
  return QStringLiteral("tkbTextScroll|") + QStringLiteral("v") + QString::number(tkb::kVersionMajor) +
         QLatin1Char('.') + QString::number(tkb::kVersionMinor) + QLatin1Char('.') +
         QString::number(tkb::kVersionRevision) + QStringLiteral("||") + QStringLiteral("by|") +
         QString::fromLatin1(tkb::kCompanyName).split(QLatin1Char(' '), Qt::SkipEmptyParts).join(QLatin1Char('|')) +
         QStringLiteral("||") + QString::fromLatin1(tkb::kFileDescription) + QStringLiteral("||") +
         QString::fromLatin1(tkb::kComments);
}

frmAbout::frmAbout(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("frmAbout"));
  setFixedSize(320, 134);

  Picture1 = new Picture(TickerPicture(), this, [this] { Unload(); });
  Picture1->setObjectName(QStringLiteral("Picture1"));
  Picture1->setGeometry(40, 4, 30, 32);
  Picture2 = new Picture(StormPicture(), this, [this] { Unload(); });
  Picture2->setObjectName(QStringLiteral("Picture2"));
  Picture2->setGeometry(4, 48, 67, 82);

  // The scroller as it is stored on the window.
  tkbTextScroll1 = new tkbTextScroll(this);
  tkbTextScroll1->setObjectName(QStringLiteral("tkbTextScroll1"));
  tkbTextScroll1->setGeometry(76, 4, 237, 125);
  QFont font(QStringLiteral("Arial"), 18, QFont::Bold);
  tkb::PropertyBag stored;
  stored.WriteProperty(QStringLiteral("BackColor"), QVariant::fromValue<quint32>(0x00C0FFFF));
  stored.WriteProperty(QStringLiteral("Font"), font);
  stored.WriteProperty(QStringLiteral("FontColor"), QVariant::fromValue<quint32>(0x0000FF));
  stored.WriteProperty(QStringLiteral("ShadowColor"), QVariant::fromValue<quint32>(0x808080));
  stored.WriteProperty(QStringLiteral("ShadowSize"), QVariant::fromValue<qint16>(3));
  stored.WriteProperty(QStringLiteral("ShadowDirection"), 4);
  stored.WriteProperty(QStringLiteral("ScrollDirection"), 1);
  // A pixel every 16 ms, about 60 pixels a second: each line stays on the
  // face for two seconds, time to read it.  (At 3 ms the whole text went
  // past in about a second.)
  stored.WriteProperty(QStringLiteral("ScrollSpeed"), kScrollSpeed);
  stored.WriteProperty(QStringLiteral("ScrollRepeatCount"), 0.0f);
  stored.WriteProperty(QStringLiteral("TextAlign"), 1);
  stored.WriteProperty(QStringLiteral("WordWrap"), true);
  tkbTextScroll1->ReadProperties(stored, tkb::QColorToOleColor(palette().color(QPalette::Window)), this->font());
  // Key presses go to the window, as if it previewed the keys of its scroller.
  tkbTextScroll1->setFocusPolicy(Qt::NoFocus);
  connect(tkbTextScroll1, &tkbTextScroll::ScrollFinished, this, &frmAbout::Unload);

  Form_Load();
}

void frmAbout::Form_Load() {
  // Centred on the screen: v div 2 rounds v and halves it.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->geometry();
    const QSize size = frameGeometry().size();
    move(area.left() + tkb::Div2(area.width() - size.width()), area.top() + tkb::Div2(area.height() - size.height()));
  }
  setWindowTitle(QString::fromLatin1(tkb::kAppTitle));
  // Two empty lines after the text carry its last line up into the face
  // before the pass, and with it the window, ends.
  tkbTextScroll1->SetText(AboutText() + QStringLiteral("||"));
  tkbTextScroll1->StartScroll();
}

// Unloading the window: it closes, and its scroller stops with it.
void frmAbout::Unload() {
  tkbTextScroll1->StopScroll();
  done(QDialog::Rejected);
}

void frmAbout::mousePressEvent(QMouseEvent*) { pressed_ = true; }

void frmAbout::mouseReleaseEvent(QMouseEvent* e) {
  const bool click = pressed_ && rect().contains(e->position().toPoint());
  pressed_ = false;
  if (click) Unload();
}

// A character key closes the window (the others produce no key press).
void frmAbout::keyPressEvent(QKeyEvent* e) {
  if (!e->text().isEmpty()) Unload();
}

}  // namespace TKBTxtScrll
