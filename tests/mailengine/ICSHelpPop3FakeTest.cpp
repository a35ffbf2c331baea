// The POP3 side of the mail clients' wrapper without a server: a transcript of a hostile
// server, and the priority rules of a fetched mail.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "FakeMailServer.h"
#include "ICSHelp.h"
#include "Pop3MailUtils.h"
#include "TestSupport.h"

TEST(ICSHelpPop3Fake, HostileUidlStaysInTheFolderAndBrokenTransferIsNotKept) {
  TICSMailManager mm;
  QTemporaryDir dir;
  testsupport::FakeMailServer server(QStringList{"S: +OK",
                                                 "C: USER u",
                                                 "S: +OK",
                                                 "C: PASS p",
                                                 "S: +OK",
                                                 "C: STAT",
                                                 "S: +OK 2 40",
                                                 "C: LIST",
                                                 "S: +OK",
                                                 "S: 1 20",
                                                 "S: 2 20",
                                                 "S: .",
                                                 "C: STAT",
                                                 "S: +OK 2 40",
                                                 "C: UIDL",
                                                 "S: +OK",
                                                 "S: 1 ../../evil",
                                                 "S: 2 good",
                                                 "S: .",
                                                 "C: RETR 1",
                                                 "S: +OK",
                                                 "S: Subject: x",
                                                 "S: ",
                                                 "S: body",
                                                 "S: .",
                                                 "C: RETR 2",
                                                 "S: +OK",
                                                 "S: Subject: y",
                                                 "X:"});
  mm.Pop3TransportFactory = server.transportFactory();
  int ready = 0;
  QStringList uidls;
  mm.OnReadyDownloadMails = [&](TICSMailManager*) { ++ready; };
  mm.OnDownloadMail = [&](TICSMailManager*, TPop3Mail* m, platform::Pop3Client*) {
    uidls << QString::fromLatin1(m->Uidl());
  };
  const QString folder = dir.filePath(QStringLiteral("acc"));
  ASSERT_TRUE(mm.DownloadMailsSSL(QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("127.0.0.1"), 995,
                                  folder));
  ASSERT_TRUE(testsupport::waitFor([&] { return ready > 0; }, 5000));
  EXPECT_TRUE(server.mismatches().isEmpty()) << server.mismatches().join(u'\n').toStdString();
  EXPECT_EQ(uidls, QStringList{"../../evil"});
  const QStringList files = QDir(folder).entryList(QDir::Files);
  EXPECT_TRUE(files.contains(QStringLiteral("____evil.eml"))) << files.join(u' ').toStdString();
  EXPECT_FALSE(files.contains(QStringLiteral("good.eml")));  // cut off: not kept as if stored
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList());
}

TEST(ICSHelpPop3Rules, PriorityAndImportance) {
  struct Case {
    const char* header;
    int priority;
    int importance;
  };
  const Case cases[] = {
      {"X-Priority: 1\r\n", 2, 0},           {"X-Priority: 5 (Lowest)\r\n", -1, 0},
      {"X-Priority: 3\r\n", 0, 0},           {"Priority: urgent\r\n", 2, 0},
      {"Priority: high\r\n", 1, 0},          {"Priority: LOW\r\n", -1, 0},
      {"X-MSMail-Priority: High\r\n", 2, 0}, {"Importance: high\r\n", 0, 1},
      {"Importance: low\r\n", 0, 0},         {"Priority: normal\r\nX-Priority: 1\r\n", 0, 0},
  };
  QTemporaryDir dir;
  for (const Case& c : cases) {
    const QString f = dir.filePath(QStringLiteral("m.eml"));
    ASSERT_TRUE(
        testsupport::writeFile(f, QByteArray("From: a@x.de\r\n") + c.header + "Subject: s\r\n\r\nText\r\n"));
    TPop3Mail m;
    ASSERT_TRUE(m.LoadFromRawFile(f));
    EXPECT_EQ(TICSMailManager::Pop3MailPriority(m), c.priority) << c.header;
    EXPECT_EQ(TICSMailManager::Pop3MailImportance(m), c.importance) << c.header;
  }
}
