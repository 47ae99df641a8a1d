// Where the text and picture viewers open: over the main window, on the
// screen; and Escape closes them.
#include <gtest/gtest.h>

#include <QImage>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include "library/windows/graphics_window.h"
#include "library/windows/text_window.h"

namespace {

// Before each test, shows a bare widget named like the main window at a fixed place, so each
// viewer's position can be measured against it.
class ViewerPlacementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    main.setObjectName("frmMain");
    main.setGeometry(500, 200, 700, 450);
    main.show();
    // Waiting for exposure lets the window manager settle the frame, so the frameGeometry() that
    // the placement checks read is final.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  }
  // The window's centre lies on the main window's (the title bar's allowance aside).
  void ExpectCentredOverMain(const QWidget& w) {
    // With SetUp's geometry the client centre is (850, 425); the title bar shifts frame centres
    // vertically, hence 2 pixels of slack across but 25 down.
    const QPoint offset = w.frameGeometry().center() - main.frameGeometry().center();
    EXPECT_LE(std::abs(offset.x()), 2) << w.frameGeometry().x();
    EXPECT_LE(std::abs(offset.y()), 25) << w.frameGeometry().y();
    EXPECT_TRUE(main.screen()->availableGeometry().contains(w.frameGeometry().topLeft()));
  }
  QWidget main;
};

TEST_F(ViewerPlacementTest, ViewersOpenOverTheMainWindowAndEscapeClosesThem) {
  QPointer<TextWindow> text = OpenTextWindow("Product", "Some text\r\n");
  ASSERT_TRUE(text);
  ExpectCentredOverMain(*text);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(text));
  text->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(text));
  QTest::keyClick(text->findChild<QWidget*>("RichTextBox1"), Qt::Key_Escape);
  // Escape leaves the window to a deferred delete; flushing those events here lets the QPointer
  // turn null without running the event loop.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(text.isNull()) << "Escape closes the text";

  QTemporaryDir dir;
  const QString picture = dir.filePath("radar.png");
  QImage image(320, 240, QImage::Format_RGB32);
  image.fill(Qt::darkGreen);
  ASSERT_TRUE(image.save(picture));
  QPointer<GraphicsWindow> viewer = OpenGraphicsWindow(picture, "Radar");
  ASSERT_TRUE(viewer);
  ExpectCentredOverMain(*viewer);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(viewer));
  viewer->activateWindow();
  // The key goes to the picture viewer itself, not to a named child as for the text.
  QTest::keyClick(viewer, Qt::Key_Escape);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(viewer.isNull()) << "Escape closes the picture";

  // With the main window in the tray, the screen's centre.
  main.hide();
  QPointer<TextWindow> alone = OpenTextWindow("Product", "Some text\r\n");
  // With the main window hidden, the reference is the centre of the screen's free area.
  const QPoint offset = alone->frameGeometry().center() - alone->screen()->availableGeometry().center();
  EXPECT_LE(std::abs(offset.x()), 2);
  EXPECT_LE(std::abs(offset.y()), 25);
  delete alone;
}

}  // namespace
