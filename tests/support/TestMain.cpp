// Entry point of every test executable: an application object for the event loop, a
// private data root, so tests never touch the user's files, and a fresh set of the test
// program's program-wide objects for every test.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>

#include "ScopedGlobals.h"
#include "TestSupport.h"

#ifdef VELMORA_TEST_GUI
#include <QApplication>
#include <QFont>
#include <QFontInfo>

#include "FmxAnimations.h"
#include "GlyphPainter.h"
using TestApp = QApplication;
#else
using TestApp = QCoreApplication;
#endif

namespace {

// CTest reads the test list at build time, where the fonts of the test machine need not exist.
bool ListsTests(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--gtest_list_tests") == 0) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir runtimeDir;
  if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) qputenv("XDG_RUNTIME_DIR", runtimeDir.path().toUtf8());
  // Widgets never need a display in tests.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  testsupport::dataRoot();
  const bool listing = ListsTests(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  TestApp app(argc, argv);
#ifdef VELMORA_TEST_GUI
  // Geometry and colours are final as soon as an animation starts; tests that need real
  // durations set the factor themselves.
  Fmx::setAnimationScale(0);
  // Layouts are measured in Calibri's metrics, which Carlito has; another font fails every
  // measurement in a way that hides the cause.
  if (!listing) {
    const QString family = QFontInfo(QFont(QStringLiteral("Calibri"))).family();
    if (family.compare(QStringLiteral("Carlito"), Qt::CaseInsensitive) != 0) {
      std::fprintf(stderr,
                   "The font \"Calibri\" resolves to \"%s\", not to Carlito: install fonts-crosextra-carlito "
                   "(bash .ci/install-deps).\n",
                   family.toUtf8().constData());
      return 2;
    }
  }
  // As the client does at start-up: the painted glyphs join the copied ones in the program folder.
  if (!listing)
    glyphs::writeMissingDrawnGlyphs(glyphs::glyphFolder16(QCoreApplication::applicationDirPath()));
#else
  (void)listing;
#endif
  testsupport::InstallGlobalsListener();
  return RUN_ALL_TESTS();
}
