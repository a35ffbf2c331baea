// Settings.ini holds the keys every stored secret depends on: an existing key is never
// replaced, a damaged file is kept and reported and nothing is written into it, and a key is
// added only to a file that was read completely.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "CryptUtils.h"
#include "DataRoot.h"
#include "TestSupport.h"

namespace {

class DeploymentSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    previousRoot = qgetenv("VELMORA_DATA");
    qputenv("VELMORA_DATA", dir.path().toUtf8());
    ASSERT_TRUE(QDir().mkpath(folder()));
    platform::resetDeploymentSettings();
    previousReport = platform::deploymentSettings->report;
    platform::setDeploymentReport([this](const QString& text) { reports << text; });
  }
  void TearDown() override {
    platform::setDeploymentReport(previousReport);
    qputenv("VELMORA_DATA", previousRoot);
    platform::resetDeploymentSettings();
  }
  QString folder() const { return dir.path() + QStringLiteral("/Velmora/Mail"); }
  QString ini() const { return folder() + QStringLiteral("/Settings.ini"); }

  QTemporaryDir dir;
  QByteArray previousRoot;
  QStringList reports;
  std::function<void(const QString&)> previousReport;
};

const QByteArray Key = "0123456789ABCDEF0123456789ABCDEF";
const QByteArray Sound =
    "; Einstellungen der Installation\n"
    "[Deployment]\n"
    "DefaultAES128Key=" +
    Key +
    "\n"
    "ServiceLoginWord=Anmeldewort-der-Installation\n"
    "MailServerTableKey=FEDCBA9876543210FEDCBA9876543210\n"
    "\n"
    "[Andere]\n"
    "Wert=1\n";

}  // namespace

TEST_F(DeploymentSettingsTest, DamagedFileKeepsItsKeysAndGetsNoNewOnes) {
  const QByteArray password = "Postfach-Passwort";
  const QByteArray stored = EncryptAES128String(password, Key);
  ASSERT_FALSE(stored.isEmpty());
  const qsizetype middle = Sound.indexOf("ServiceLoginWord=") + 10;
  const struct {
    const char* name;
    QByteArray bytes;
  } damages[] = {
      {"cut in the middle", Sound.left(middle)},
      {"bytes that are no text", Sound + QByteArray("\0\0\xFF\xFE", 4) + "\n"},
      {"a broken line", QByteArray(Sound).replace("Wert=1", "Wert")},
  };
  for (const auto& d : damages) {
    SCOPED_TRACE(d.name);
    QDir f(folder());
    for (const QString& old : f.entryList({"Settings.ini.*.defekt"})) f.remove(old);
    ASSERT_TRUE(testsupport::writeFile(ini(), d.bytes));
    platform::resetDeploymentSettings();
    reports.clear();

    // A start reads every key: the ones the file still holds are kept, none is written.
    EXPECT_EQ(DefaultAES128Key(), Key);
    EXPECT_EQ(DecryptAES128String(stored, DefaultAES128Key()), password);
    const QString login = platform::deploymentSetting(QStringLiteral("ServiceLoginWord"), QString(), true);
    const QString table = platform::deploymentSetting(QStringLiteral("MailServerTableKey"), QString(), true);
    platform::deploymentSetting(QStringLiteral("TlsVerifyPeer"), QStringLiteral("1"));
    if (d.bytes.contains("MailServerTableKey=FEDC")) {
      EXPECT_EQ(table, QStringLiteral("FEDCBA9876543210FEDCBA9876543210"));
    }
    EXPECT_FALSE(login.isEmpty());
    EXPECT_EQ(testsupport::readFile(ini()), d.bytes);

    ASSERT_EQ(reports.size(), 1) << reports.join('\n').toStdString();
    EXPECT_TRUE(reports[0].startsWith("Settings.ini nicht vollständig lesbar: " + ini()))
        << reports[0].toStdString();
    const QStringList copies = f.entryList({"Settings.ini.*.defekt"});
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(testsupport::readFile(f.filePath(copies[0])), d.bytes);
  }
}

TEST_F(DeploymentSettingsTest, MissingKeyIsAddedToAWholeFileAndNothingElseChanges) {
  ASSERT_TRUE(testsupport::writeFile(ini(), Sound));
  EXPECT_EQ(DefaultAES128Key(), Key);
  const QString added = platform::deploymentSetting(QStringLiteral("LinkServerLoginWord"), QString(), true);
  EXPECT_EQ(added.size(), 32);
  const QByteArray now = testsupport::readFile(ini());
  // One line more, at the end of its section; comments, order and the other section stay.
  EXPECT_EQ(now, QByteArray(Sound).replace("\n\n[Andere]",
                                           "\nLinkServerLoginWord=" + added.toLatin1() + "\n\n[Andere]"));
  EXPECT_TRUE(reports.isEmpty());
  EXPECT_EQ(QFile::permissions(ini()),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
  platform::resetDeploymentSettings();
  EXPECT_EQ(platform::deploymentSetting(QStringLiteral("LinkServerLoginWord"), QString(), true), added);

  // A file without the section gets it; an empty value is a value.
  ASSERT_TRUE(testsupport::writeFile(ini(), "[Andere]\nWert=1\n"));
  platform::resetDeploymentSettings();
  EXPECT_EQ(platform::deploymentSetting(QStringLiteral("TlsCipherList"), QString()), QString());
  EXPECT_EQ(testsupport::readFile(ini()), QByteArray("[Andere]\nWert=1\n[Deployment]\nTlsCipherList=\n"));
  platform::resetDeploymentSettings();
  EXPECT_EQ(platform::deploymentSetting(QStringLiteral("TlsCipherList"), QStringLiteral("anders")),
            QString());
}
