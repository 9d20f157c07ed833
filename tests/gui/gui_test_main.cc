#include <gtest/gtest.h>

#include <QApplication>

// The window's tests need a QApplication; without a display they use Qt's offscreen platform.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the tests (as the build does to register them) needs no Qt at all.
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  // The window's runs keep their level cache in the build tree, not in the user's folder.
  qputenv("XDG_CACHE_HOME", LUMWICK_TEST_CACHE_DIR);
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
