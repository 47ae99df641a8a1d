// gtest main for tests of the core libraries: Qt's core application object
// (event loops, timers, the keychain's D-Bus calls), no windows.
#include <gtest/gtest.h>
#include <QCoreApplication>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
