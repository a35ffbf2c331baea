// The tray notifier opens files and links through the same guarded opener as the client.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "DesktopOpener.h"
#include "MainQuillon.h"
#include "ShellUtils.h"
#include "SpeicherManagerUtils.h"
#include "TestSupport.h"

namespace {

TEST(QuillonOpener, TheTrayNotifierInstallsTheGuardedOpener) {
  InstallQuillonGuiHooks([]() -> QWidget* { return nullptr; });
  auto* hook = ShellManager->OnOpenUrl.target<bool (*)(const QUrl&)>();
  ASSERT_NE(hook, nullptr);
  EXPECT_EQ(*hook, &OpenWithDesktop);

  RecordingDesktopService desktop;
  QTemporaryDir dir;
  const QString entry = dir.filePath(QStringLiteral("evil.desktop"));
  ASSERT_TRUE(testsupport::writeFile(entry, "[Desktop Entry]\nType=Application\nExec=true\n"));
  EXPECT_LE(ShellOpen(0, entry), 32);
  EXPECT_EQ(ShellOpen(0, QStringLiteral("https://example.test/a")), 33);
  ASSERT_EQ(desktop.Opened.size(), 1);
  EXPECT_EQ(desktop.Opened[0], QUrl(QStringLiteral("https://example.test/a")));
  EXPECT_TRUE(QFile::exists(entry));
  *GuiServices = TGuiServices();
}

}  // namespace
