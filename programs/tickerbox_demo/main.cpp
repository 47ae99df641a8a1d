// tickerbox_demo: hosts two Tickerbox controls, made by class name through the
// library's factory and set up by property name as a host would: a crawler
// as the program's alert windows store it, and a vertical scroller with word
// wrap.  The buttons open the property page of the crawler and the about box.
#include <QApplication>
#include <QFont>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "tickerbox/windows/tickerbox.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("Tickerbox demo"));

  // The crawler comes from the library's factory by tkb::kProgId and the scroller below by
  // tkb::kClassName. Settings then go in by name through setProperty, so a misspelled name does
  // not fail: it becomes a dynamic property on the widget.
  QWidget* crawler = tickerbox_create_control(tkb::kProgId, &window);
  crawler->setFixedHeight(56);
  crawler->setProperty("ScrollDirection", 2);
  crawler->setProperty("ScrollSpeed", 50);
  crawler->setProperty("ScrollRepeatCount", 1000.0f);
  crawler->setProperty("Font", QFont(QStringLiteral("Arial"), 21.75));
  crawler->setProperty("ShadowColor", 0x000000u);
  crawler->setProperty("ShadowSize", 3);
  crawler->setProperty("ShadowDirection", 4);
  crawler->setProperty("TextAlign", 3);
  crawler->setProperty("FontColor", 0xFFFFFFu);
  crawler->setProperty("BackColor", 0x0080FFu);
  crawler->setProperty("Text", QStringLiteral("SEVERE THUNDERSTORM WARNING for Lake County until 6:45 PM CDT|"
                                              "Winds to 60 mph and quarter size hail"));

  QWidget* scroller = tickerbox_create_control(tkb::kClassName, &window);
  scroller->setMinimumHeight(170);
  scroller->setProperty("WordWrap", true);
  scroller->setProperty("Font", QFont(QStringLiteral("Arial"), 14, QFont::Bold));
  scroller->setProperty("FontColor", 0x000080u);
  scroller->setProperty("BackColor", 0xE0FFFFu);
  scroller->setProperty("ScrollSpeed", 30);
  scroller->setProperty("ScrollRepeatCount", 0.0f);
  scroller->setProperty("Text", QStringLiteral("Active warnings||Tornado Watch 212 until 9 PM for Lake, Porter "
                                               "and LaPorte counties||Flood Advisory for the Kankakee River"));

  auto* properties = new QPushButton(QStringLiteral("Properties..."), &window);
  // The lambda captures by reference. The window and crawler live in main until app.exec returns,
  // and using the window as context drops the connection when the window is destroyed. The modal
  // page exists only for the length of exec.
  QObject::connect(properties, &QPushButton::clicked, &window, [&] {
    TKBTxtScrll::Options page(&window);
    page.SetSelectedControls({crawler});
    page.exec();
  });
  auto* about = new QPushButton(QStringLiteral("About..."), &window);
  // About is called by name with the scroller as context; invokeMethod returns false if no such
  // method exists, and that result is ignored here.
  QObject::connect(about, &QPushButton::clicked, scroller,
                   [scroller] { QMetaObject::invokeMethod(scroller, "About"); });

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(properties);
  buttons->addWidget(about);
  // Passing the window installs the layout on it, and the button row added with addLayout becomes
  // a child of that layout.
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(crawler);
  layout->addWidget(scroller);
  layout->addLayout(buttons);
  window.resize(640, 320);
  // A fixed position puts the window in the same place on every start.
  window.move(0, 0);
  window.show();

  // Scrolling is started by name only after the window is shown; as with About, an unknown name
  // would be ignored.
  QMetaObject::invokeMethod(crawler, "StartScroll");
  QMetaObject::invokeMethod(scroller, "StartScroll");
  return app.exec();
}
