// Entry point of every test executable: an application object for the event loop, a
// private data root, so tests never touch the user's files, and a fresh set of the test
// program's program-wide objects for every test.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "ScopedGlobals.h"
#include "TestSupport.h"

#ifdef VELMORA_TEST_GUI
#include <QApplication>
using TestApp = QApplication;
#else
using TestApp = QCoreApplication;
#endif

int main(int argc, char** argv) {
  QTemporaryDir runtimeDir;
  if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) qputenv("XDG_RUNTIME_DIR", runtimeDir.path().toUtf8());
  // Widgets never need a display in tests.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  testsupport::dataRoot();
  ::testing::InitGoogleTest(&argc, argv);
  TestApp app(argc, argv);
  testsupport::InstallGlobalsListener();
  return RUN_ALL_TESTS();
}
