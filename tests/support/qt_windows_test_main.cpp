// gtest main for tests of the windows: widgets under the offscreen platform.
#include <gtest/gtest.h>
#include <QApplication>

int main(int argc, char** argv) {
  // The offscreen platform with one 1366 x 768 screen, the smallest the
  // windows must fit, as CTest runs the tests; a platform named with its
  // own options is taken as it is.
  QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  if (platform.isEmpty() || platform == "offscreen") platform = "offscreen:configfile=" GALECREST_TEST_SCREEN;
  qputenv("QT_QPA_PLATFORM", platform);
  // As in the program, nothing is set up for the web window's browser: its
  // library starts the engine when the first page is shown.
  QApplication app(argc, argv);
  // As in the program, closing the last window does not end the event loop.
  app.setQuitOnLastWindowClosed(false);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
