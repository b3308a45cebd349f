#include <gtest/gtest.h>

#include <QCoreApplication>

// The main of tests that need no screen: one core application (event loop, timers, files) for
// the whole test program, so a test links only what its folder needs.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  QCoreApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
