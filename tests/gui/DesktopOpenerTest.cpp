// The one guarded desktop opener behind foundation's ShellOpen: what reaches the desktop, what
// stays, and what the refusal leaves behind.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "DesktopOpener.h"
#include "GuiServices.h"
#include "ProtocolCapture.h"
#include "ShellUtils.h"
#include "TestSupport.h"

namespace {

// Calls ShellOpen with links, documents and programs and compares three traces: its return code,
// the URLs that Desktop recorded, and the error entries that Log captured. SetUp installs the GUI
// services before each test body, and the first test checks the hook that is then in place. The
// helpers create their files in the fixture's temporary folder. A code above 32 means the target
// was handed on, 32 or less that it was not. Tests that loop over rows clear both recorders per
// row, so the counts of one row do not leak into the next.
class DesktopOpener : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Dir.isValid());
    InstallGuiServices();
  }
  // A file of the test's folder with the given content, readable and writable by its owner only.
  QString file(const QString& Name, const QByteArray& Content) {
    const QString path = Dir.filePath(Name);
    EXPECT_TRUE(testsupport::writeFile(path, Content));
    // The mode is set explicitly because an execute bit alone is a ground for refusal, and the
    // document tests must not depend on the mode the file was created with.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return path;
  }
  // A copy of a real program, not executable.
  QString elfCopy(const QString& Name) {
    const QString path = Dir.filePath(Name);
    // QFile::copy takes over the source's permissions and refuses to overwrite. The next line
    // therefore has to strip the execute bits, so that only the ELF content can cause the refusal,
    // and each name can be used once per test.
    EXPECT_TRUE(QFile::copy(QStringLiteral("/bin/true"), path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return path;
  }
  // A symbolic link of the test's folder to another of its files.
  QString link(const QString& Name, const QString& Target) {
    const QString path = Dir.filePath(Name);
    // The target is stored as given, so a bare file name resolves against the link's own folder.
    EXPECT_TRUE(QFile::link(Target, path));
    return path;
  }
  QTemporaryDir Dir;
  RecordingDesktopService Desktop;
  testsupport::ProtocolCapture Log;
};

TEST_F(DesktopOpener, ShellOpenIsTheSinglePathAndItsHookIsTheGuardedOpener) {
  // target() returns null when the hook is empty or holds another callable type. Even a lambda
  // that merely forwards to the opener would fail here, and the assertion guards the dereference
  // below.
  auto* hook = ShellManager->OnOpenUrl.target<bool (*)(const QUrl&)>();
  ASSERT_NE(hook, nullptr);
  EXPECT_EQ(*hook, &OpenWithDesktop);
}

TEST_F(DesktopOpener, LinksOnlyWithHttpHttpsOrMailto) {
  struct Row {
    const char* Link;
    bool HandedOn;
  };
  const Row rows[] = {
      {"https://example.test/a", true}, {"http://example.test/b?c=d", true},
      {"mailto:a@example.test", true},  {"HTTPS://example.test/gross", true},
      {"ftp://example.test/", false},   {"smb://host/share", false},
      {"javascript:alert(1)", false},   {"file:///etc/hostname.nicht.da", false},
  };
  for (const Row& row : rows) {
    const QString link = QString::fromLatin1(row.Link);
    Desktop.Opened.clear();
    Log.entries.clear();
    const int result = ShellOpen(0, link);
    if (row.HandedOn) {
      EXPECT_EQ(result, 33) << row.Link;
      ASSERT_EQ(Desktop.Opened.size(), 1) << row.Link;
      // QUrl lowercases the scheme when parsing, so the HTTPS row compares equal whichever
      // spelling reaches the desktop.
      EXPECT_EQ(Desktop.Opened[0], QUrl(link)) << row.Link;
    } else {
      // The loop accepts any code up to 32, as refused links need not share one. The exact 31 for
      // the ftp link is pinned after the loop.
      EXPECT_LE(result, 32) << row.Link;
      EXPECT_TRUE(Desktop.Opened.isEmpty()) << row.Link;
    }
  }
  // The one link that reaches the hook and is refused names itself in an error entry.
  Log.entries.clear();
  EXPECT_EQ(ShellOpen(0, QStringLiteral("ftp://example.test/")), 31);
  // The unfiltered count shows there is exactly one error entry, and the filtered count on the
  // next line shows that this entry carries the link.
  EXPECT_EQ(Log.count(ptError), 1);
  EXPECT_EQ(Log.count(ptError, QStringLiteral("ftp://example.test/")), 1);
  EXPECT_FALSE(GetLastErrorText().isEmpty());
}

TEST_F(DesktopOpener, DocumentsAndFoldersAreHandedOnWithoutParameters) {
  // The name holds spaces, a semicolon and a tilde, which a shell would split or expand. It has to
  // arrive as one file link.
  const QString pdf = file(QStringLiteral("Rechnung 2026; rm -rf ~.pdf"), "%PDF-1.4\n%%EOF\n");
  const QString text = file(QStringLiteral("notiz.txt"), "Hallo\n");
  EXPECT_EQ(ShellOpen(0, pdf, QStringLiteral("-x")), 33);
  EXPECT_EQ(ShellOpen(0, text), 33);
  // A folder normally carries execute bits for searching, yet it must open, so the refusal for
  // that bit has to be limited to files.
  EXPECT_EQ(ShellOpen(0, Dir.path()), 33);
  ASSERT_EQ(Desktop.Opened.size(), 3);
  // The parameter reaches nobody: the desktop gets the bare file link.
  EXPECT_EQ(Desktop.Opened[0], QUrl::fromLocalFile(pdf));
  EXPECT_FALSE(Desktop.Opened[0].hasQuery());
  EXPECT_EQ(Desktop.Opened[1], QUrl::fromLocalFile(text));
  EXPECT_EQ(Desktop.Opened[2], QUrl::fromLocalFile(Dir.path()));
  // A link to a document is a document.
  EXPECT_EQ(ShellOpen(0, link(QStringLiteral("verweis.pdf"), QFileInfo(pdf).fileName())), 33);
  EXPECT_EQ(Desktop.Opened.size(), 4);
  EXPECT_EQ(Log.count(ptError), 0);
}

TEST_F(DesktopOpener, AFileTheDesktopWouldRunStaysUnopenedWithOneErrorEntry) {
  struct Row {
    QString Path;
    const char* What;
  };
  QByteArray windowsProgram("MZ");
  // 2 + 62 gives 64 bytes, the size of a DOS header.
  windowsProgram.append(QByteArray(62, '\0'));
  const QString executableText = file(QStringLiteral("liesmich.txt"), "nur Text\n");
  QFile::setPermissions(executableText, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  // The initialisers run from top to bottom, so evil.desktop is written before the last row links
  // to it.
  const Row rows[] = {
      {file(QStringLiteral("evil.desktop"), "[Desktop Entry]\nType=Application\nExec=sh -c true\n"),
       ".desktop"},
      {file(QStringLiteral("EVIL.DESKTOP"), "[Desktop Entry]\n"), ".DESKTOP"},
      {file(QStringLiteral("rechnung.pdf"), "#!/bin/sh\ntrue\n"), "#! script named .pdf"},
      {file(QStringLiteral("skript"), "#!/usr/bin/env python3\n"), "#! script"},
      {elfCopy(QStringLiteral("bild.jpg")), "ELF copy named .jpg"},
      {elfCopy(QStringLiteral("programm")), "ELF copy"},
      {executableText, "execute bit"},
      {file(QStringLiteral("setup.exe"), windowsProgram), "Windows program"},
      {link(QStringLiteral("rechnung2.pdf"), QStringLiteral("evil.desktop")), "link to a .desktop entry"},
  };
  for (const Row& row : rows) {
    Log.entries.clear();
    Desktop.Opened.clear();
    EXPECT_LE(ShellOpen(0, row.Path), 32) << row.What;
    EXPECT_TRUE(Desktop.Opened.isEmpty()) << row.What;
    // exists() follows symbolic links, so for the link row this also shows that the target is
    // still there.
    EXPECT_TRUE(QFile::exists(row.Path)) << row.What << ": whoever wrote it keeps it";
    EXPECT_EQ(Log.count(ptError), 1) << row.What;
    EXPECT_EQ(Log.count(ptError, row.Path), 1) << row.What << ": the entry names the file";
    EXPECT_TRUE(GetLastErrorText().contains(QStringLiteral("ausführen"))) << row.What;
  }
}

TEST_F(DesktopOpener, AMissingFileGivesTwoAndADesktopThatFailsThirtyOne) {
  // 2 is the Windows code for a file not found, and an empty name is expected to give the same.
  EXPECT_EQ(ShellOpen(0, Dir.filePath(QStringLiteral("fehlt.pdf"))), 2);
  EXPECT_EQ(ShellOpen(0, QString()), 2);
  EXPECT_TRUE(Desktop.Opened.isEmpty());
  // The recorder now reports failure but still notes the URL, which is why one entry is expected
  // in Opened beside the code 31.
  Desktop.Answer = false;
  EXPECT_EQ(ShellOpen(0, file(QStringLiteral("a.pdf"), "%PDF-1.4\n")), 31);
  EXPECT_EQ(Desktop.Opened.size(), 1);
  EXPECT_FALSE(GetLastErrorText().isEmpty());
  EXPECT_EQ(Log.count(ptError), 0) << "the desktop's own failure is the caller's to report";
}

TEST_F(DesktopOpener, TheStandInPutsBackWhatWasThereBefore) {
  {
    // Built while the fixture's recorder is active, the inner one takes over until the closing
    // brace destroys it. The two links show which recorder was in charge at each point.
    RecordingDesktopService inner;
    EXPECT_EQ(ShellOpen(0, QStringLiteral("https://example.test/innen")), 33);
    EXPECT_EQ(inner.Opened.size(), 1);
  }
  EXPECT_TRUE(Desktop.Opened.isEmpty());
  EXPECT_EQ(ShellOpen(0, QStringLiteral("https://example.test/aussen")), 33);
  EXPECT_EQ(Desktop.Opened.size(), 1);
}

}  // namespace
