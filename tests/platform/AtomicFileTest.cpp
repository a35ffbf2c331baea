// Whole-file writes: the new content is on disk and so is the folder entry that names it,
// so a power loss leaves the old file or the new one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <functional>

#include "AtomicFile.h"
#include "TestSupport.h"

namespace {
// Set while a test watches the calls to fsync of this program.
std::function<void(int fd)> fsyncWatch;
}  // namespace

// Every fsync of the program passes here first (the program's own definition comes before
// the C library's); the real call goes straight to the kernel.
extern "C" int fsync(int fd) {
  if (fsyncWatch) fsyncWatch(fd);
  return int(::syscall(SYS_fsync, fd));
}

TEST(AtomicFile, FolderIsSyncedAfterTheRenameOfEverySave) {
  QTemporaryDir dir, temp;
  const QString path = dir.filePath(QStringLiteral("Tabelle.bin"));
  ASSERT_TRUE(testsupport::writeFile(path, "alt"));
  for (const QString& tempFolder : {QString(), temp.path()}) {
    SCOPED_TRACE(tempFolder.toStdString());
    const QByteArray content = "neu" + tempFolder.toUtf8();
    // What each fsync met: a folder, and whether the target held the new content by then.
    struct Sync {
      bool folder;
      bool renamed;
    };
    std::vector<Sync> syncs;
    fsyncWatch = [&](int fd) {
      struct stat st {};
      ::fstat(fd, &st);
      syncs.push_back({S_ISDIR(st.st_mode), testsupport::readFile(path) == content});
    };
    const bool written = platform::writeFileAtomic(path, content, tempFolder);
    fsyncWatch = nullptr;
    ASSERT_TRUE(written);
    EXPECT_EQ(testsupport::readFile(path), content);
    ASSERT_GE(syncs.size(), 2u);
    // The file's data before its rename, the folder of the target after it.
    EXPECT_FALSE(syncs.front().folder);
    EXPECT_FALSE(syncs.front().renamed);
    EXPECT_TRUE(syncs.back().folder);
    EXPECT_TRUE(syncs.back().renamed);
  }
}
