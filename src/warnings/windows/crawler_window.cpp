/*
 * Shows one warning in an always-on-top crawler window: a scrolling marquee control, a View Text
 * button and an Acknowledge button, laid out in twips and converted to pixels. OpenCrawler builds
 * a counted window, colours its marquee from the request, keeps the product's file path in the
 * hidden Label1, and places the window through PlaceCrawler from the open-crawler count and the
 * last place. OpenTestCrawlerWindow builds an uncounted, centred window with View Text disabled. A
 * window closes itself on Acknowledge, on Escape, after a successful view, or after
 * Options().crawlTime minute ticks. Because it is deleted on close, it leaves gCrawlerCount
 * exactly once, whichever way it goes.
 */
#include "crawler_window.h"

#include <QCloseEvent>
#include <QFont>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVariant>

#include "platform/file_roads.h"
#include "platform/message_box.h"
#include "shell/neighbours.h"
#include "shell/program_settings.h"
#include "tickerbox/windows/tickerbox.h"

namespace {

// Twips are 1/1440 inch. At 96 pixels an inch, the marquee's 8415 twips give 8415*96/1440 = 561
// pixels, and 561 pixels give back 8415. Integer division truncates, so a value that does not
// divide evenly loses some: 100 twips give 6 pixels, which give back 90 twips.
int TwipsToPixels(int twips) { return twips * 96 / 1440; }
int PixelsToTwips(int pixels) { return pixels * 1440 / 96; }

}  // namespace

// Every marquee setting goes through here. If the marquee control could not be created, the window
// still opens with its buttons, and the marquee's settings are simply skipped.
void SetMarquee(QWidget* marquee, const char* name, const QVariant& value) {
  if (marquee) marquee->setProperty(name, value);
}

// counted decides whether the window joins gCrawlerCount. The count rises here, before OpenCrawler
// places the window, so the count passed to PlaceCrawler already includes the new crawler.
CrawlerWindow::CrawlerWindow(bool counted)
    : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint), counted_(counted) {
  setObjectName(QStringLiteral("frmScroller"));
  // Closing deletes the window, so OpenCrawler's new window needs no owner. The destructor's
  // Uncount still covers a window destroyed without a close event.
  setAttribute(Qt::WA_DeleteOnClose);
  setFixedSize(TwipsToPixels(ClientTwips().width()), TwipsToPixels(ClientTwips().height()));

  MsgScroller1 = tickerbox_create_control("TKBTxtScrll.tkbTextScroll", this);
  if (MsgScroller1) {
    MsgScroller1->setObjectName(QStringLiteral("MsgScroller1"));
    MsgScroller1->setGeometry(TwipsToPixels(240), TwipsToPixels(120), TwipsToPixels(8415), TwipsToPixels(495));
    // The marquee settings every crawler starts with.
    SetMarquee(MsgScroller1, "ScrollDirection", 2);
    SetMarquee(MsgScroller1, "ScrollRepeatCount", 1000.0f);
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(21.75);
    SetMarquee(MsgScroller1, "Font", font);
    SetMarquee(MsgScroller1, "FontColor", quint32(0xFFFFFF));
    SetMarquee(MsgScroller1, "BackColor", quint32(0x0080FF));
    SetMarquee(MsgScroller1, "ShadowColor", quint32(0));
    SetMarquee(MsgScroller1, "ShadowSize", short(3));
    SetMarquee(MsgScroller1, "ShadowDirection", 4);
    SetMarquee(MsgScroller1, "TextAlign", 3);
    SetMarquee(MsgScroller1, "WordWrap", false);
    SetMarquee(MsgScroller1, "BackStyle", 1);
    SetMarquee(MsgScroller1, "BorderStyle", 1);
    // The window's load: the speed of the settings.
    SetMarquee(MsgScroller1, "ScrollSpeed", Options().crawlSpeed);
  }
  QFont buttons(QStringLiteral("Arial"));
  buttons.setPointSizeF(9.75);
  buttons.setBold(true);
  cmdView = new QPushButton(QStringLiteral("View Text"), this);
  cmdView->setObjectName(QStringLiteral("cmdView"));
  cmdView->setGeometry(TwipsToPixels(240), TwipsToPixels(720), TwipsToPixels(4095), TwipsToPixels(495));
  cmdClose = new QPushButton(QStringLiteral("Acknowledge"), this);
  cmdClose->setObjectName(QStringLiteral("cmdClose"));
  cmdClose->setGeometry(TwipsToPixels(4440), TwipsToPixels(720), TwipsToPixels(4215), TwipsToPixels(495));
  for (QPushButton* b : {cmdView, cmdClose}) {
    b->setFont(buttons);
    b->setAutoDefault(true);  // Enter presses the button that has the focus
  }
  // The keyboard reaches the crawler through its buttons: "Acknowledge" is
  // the default button and has the focus; the marquee takes none.
  if (MsgScroller1) MsgScroller1->setFocusPolicy(Qt::NoFocus);
  cmdClose->setDefault(true);
  cmdClose->setFocus();
  // Label1 stays hidden. It only carries the path of the product's text file for ViewText, and the
  // test window clears it.
  Label1 = new QLabel(this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setGeometry(TwipsToPixels(240), TwipsToPixels(1440), TwipsToPixels(975), TwipsToPixels(255));
  Label1->hide();
  connect(cmdClose, &QPushButton::clicked, this, [this] { Acknowledge(); });
  connect(cmdView, &QPushButton::clicked, this, [this] { ViewText(); });
  // One tick a minute. MinuteTick compares the count of ticks with Options().crawlTime, which it
  // reads afresh at each tick.
  Timer1.setInterval(60000);
  connect(&Timer1, &QTimer::timeout, this, [this] { MinuteTick(); });
  Timer1.start();
  if (counted_) gCrawlerCount += 1;
}

CrawlerWindow::~CrawlerWindow() { Uncount(); }

// However the crawler goes (acknowledged, viewed, its time up, the program's
// end), it is no longer one of the open crawlers.
void CrawlerWindow::Uncount() {
  // Clearing counted_ first means closeEvent and the destructor together take the window out of
  // the count once.
  if (!counted_) return;
  counted_ = false;
  gCrawlerCount -= 1;
}

void CrawlerWindow::closeEvent(QCloseEvent* event) {
  Uncount();
  // Stopped so that no MinuteTick runs on a window that is already closing.
  Timer1.stop();
  QWidget::closeEvent(event);
}

void CrawlerWindow::Acknowledge() { close(); }

// Escape acknowledges, and so do Enter and Return where no button takes them.
void CrawlerWindow::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      Acknowledge();
      return;
    default:
      QWidget::keyPressEvent(event);
  }
}

void CrawlerWindow::ViewText() {
  // If the product's file can no longer be read, the crawler stays open and shows a message.
  // Otherwise the file's bytes are shown as Latin-1 text under the crawler's title, and the
  // crawler closes.
  const auto text = platform::readWholeFile(Label1->text());
  if (!text) {
    platform::showMessage(QStringLiteral("The product you are trying to view has expired and is no longer valid"),
                          QStringLiteral("Galecrest Information"));
    return;
  }
  Services().library->ShowTextWindow(windowTitle(), QString::fromLatin1(*text));
  close();
}

void CrawlerWindow::MinuteTick() {
  minutes_ += 1;
  // With crawlTime 3, the window closes on the third tick, three minutes after it opened. A
  // crawlTime of 1 or less closes it on the first tick.
  if (minutes_ >= Options().crawlTime) {
    minutes_ = 0;
    close();
  }
}

void QtCrawlerWindows::OpenCrawler(const CrawlerRequest& request) {
  auto* crawler = new CrawlerWindow(true);
  if (request.colours) {
    SetMarquee(crawler->MsgScroller1, "FontColor", quint32(request.colours->fontColor));
    SetMarquee(crawler->MsgScroller1, "BackColor", quint32(request.colours->backColor));
    SetMarquee(crawler->MsgScroller1, "ShadowColor", quint32(request.colours->shadowColor));
  }
  crawler->setWindowTitle(request.caption);
  crawler->Label1->setText(request.file);
  // The cascade, in twips of the screen and of the whole window.
  const QRect screen =
      QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry() : QRect(0, 0, 1024, 768);
  const QSize window(PixelsToTwips(crawler->frameGeometry().width()), PixelsToTwips(crawler->frameGeometry().height()));
  // PlaceCrawler works in twips: the screen's available size and the window's frame are converted
  // to twips. Its answer is converted back to pixels and offset from the screen's top-left corner.
  const QPoint place = PlaceCrawler(QSize(PixelsToTwips(screen.width()), PixelsToTwips(screen.height())), window,
                                    gCrawlerCount, lastPlace_);
  crawler->move(screen.topLeft() + QPoint(TwipsToPixels(place.x()), TwipsToPixels(place.y())));
  SetMarquee(crawler->MsgScroller1, "Text", request.text);
  crawler->show();
  // StartScroll is invoked on the control by name after the text is set and the window shown, and
  // only when the control exists.
  if (crawler->MsgScroller1) QMetaObject::invokeMethod(crawler->MsgScroller1, "StartScroll");
}

CrawlerWindow* OpenTestCrawlerWindow(const QString& caption, const QString& text) {
  // Uncounted, so this window neither adds to gCrawlerCount nor shifts the cascade. It is centred
  // on the available screen. With Label1 empty and View Text disabled, it closes by Acknowledge,
  // by a key, or when its minute ticks run out.
  auto* crawler = new CrawlerWindow(false);
  const QRect screen =
      QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry() : QRect(0, 0, 1024, 768);
  crawler->move(screen.x() + (screen.width() - crawler->frameGeometry().width()) / 2,
                screen.y() + (screen.height() - crawler->frameGeometry().height()) / 2);
  SetMarquee(crawler->MsgScroller1, "FontColor", quint32(0xFFFFFF));
  SetMarquee(crawler->MsgScroller1, "BackColor", quint32(255));
  SetMarquee(crawler->MsgScroller1, "ShadowColor", quint32(0));
  crawler->setWindowTitle(caption);
  crawler->Label1->clear();
  crawler->cmdView->setEnabled(false);
  SetMarquee(crawler->MsgScroller1, "Text", text);
  crawler->show();
  if (crawler->MsgScroller1) QMetaObject::invokeMethod(crawler->MsgScroller1, "StartScroll");
  return crawler;
}
