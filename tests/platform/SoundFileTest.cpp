// The sound player gets the file as an absolute path, so that a file name starting with "-"
// never reaches it as an option.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "SoundFile.h"
#include "TestSupport.h"

namespace {

// A stand-in for the first player looked for: it writes its arguments, one a line, beside itself.
class FakePlayer {
 public:
  FakePlayer() : FOldPath(qgetenv("PATH")) {
    const QString script = FBin.filePath(QStringLiteral("pw-play"));
    testsupport::writeFile(
        script, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args.tmp\"\n/bin/mv \"$0.args.tmp\" \"$0.args\"\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("PATH", FBin.path().toLocal8Bit());
  }
  ~FakePlayer() { qputenv("PATH", FOldPath); }
  // The arguments of its one run; empty when it did not run within the time.
  QByteArray Arguments() const {
    const QString file = FBin.filePath(QStringLiteral("pw-play.args"));
    testsupport::waitFor([&] { return QFile::exists(file); }, 20000);
    return testsupport::readFile(file);
  }

 private:
  QTemporaryDir FBin;
  QByteArray FOldPath;
};

}  // namespace

TEST(SoundFile, ThePlayerGetsAnAbsolutePathEvenForANameThatLooksLikeAnOption) {
  for (const char* name : {"-n.wav", "--help.oga", "klang.wav"}) {
    SCOPED_TRACE(name);
    QTemporaryDir sounds;
    const QString old = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(sounds.path()));
    ASSERT_TRUE(testsupport::writeFile(QString::fromLatin1(name), "RIFF"));
    {
      FakePlayer player;
      const bool started = platform::playSoundFile(QString::fromLatin1(name));
      QDir::setCurrent(old);
      ASSERT_TRUE(started);
      EXPECT_EQ(player.Arguments(), sounds.filePath(QString::fromLatin1(name)).toLocal8Bit() + '\n');
    }
  }
}

TEST(SoundFile, AMissingFileStartsNoPlayer) {
  FakePlayer player;
  QTemporaryDir sounds;
  EXPECT_FALSE(platform::playSoundFile(sounds.filePath(QStringLiteral("-fehlt.wav"))));
  EXPECT_FALSE(platform::playSoundFile(QString()));
  EXPECT_FALSE(platform::playSoundFile(sounds.path()));
}
