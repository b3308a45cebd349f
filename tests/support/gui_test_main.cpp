#include <gtest/gtest.h>

#include <QApplication>

// The main of tests that show windows or use the tray: one widgets application for the whole
// test program; screens render offscreen unless a display is asked for explicitly.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
