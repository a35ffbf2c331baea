// The POP3 side of the mail clients' wrapper without a server: a transcript of a hostile
// server, and the priority rules of a fetched mail.
#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include "FakeMailServer.h"
#include "ICSHelp.h"
#include "Pop3MailUtils.h"
#include "ProtocolCapture.h"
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
  EXPECT_EQ(files.filter(QRegularExpression("^____evil-[0-9a-f]{16}\\.eml$")).size(), 1)
      << files.join(u' ').toStdString();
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

namespace {

// The start of a TLS session up to the UIDL listing, for a server holding mails of these sizes
// and UIDLs.
QStringList TlsSession(const QList<QPair<qint64, QByteArray>>& mails) {
  QStringList t{"S: +OK",
                "C: USER u",
                "S: +OK",
                "C: PASS p",
                "S: +OK",
                "C: STAT",
                QStringLiteral("S: +OK %1 0").arg(mails.size()),
                "C: LIST",
                "S: +OK"};
  for (int i = 0; i < mails.size(); ++i) t << QStringLiteral("S: %1 %2").arg(i + 1).arg(mails[i].first);
  t << "S: ."
    << "C: STAT" << QStringLiteral("S: +OK %1 0").arg(mails.size()) << "C: UIDL"
    << "S: +OK";
  for (int i = 0; i < mails.size(); ++i)
    t << QStringLiteral("S: %1 %2").arg(i + 1).arg(QString::fromLatin1(mails[i].second));
  t << "S: .";
  return t;
}

QStringList Mail(int Num, const char* Subject) {
  return {QStringLiteral("C: RETR %1").arg(Num),
          "S: +OK",
          QStringLiteral("S: Subject: %1").arg(Subject),
          "S: ",
          "S: Text",
          "S: ."};
}

struct Pop3Download {
  TICSMailManager mm;
  QTemporaryDir dir;
  QStringList fetched;
  QSet<QString> stored;
  int ready = 0;

  explicit Pop3Download(testsupport::FakeMailServer& server) {
    mm.Pop3TransportFactory = server.transportFactory();
    mm.OnReadyDownloadMails = [this](TICSMailManager*) { ++ready; };
    mm.OnMailExist = [this](TICSMailManager*, const QByteArray&, const QString& uidl) {
      return stored.contains(uidl);
    };
    mm.OnDownloadMail = [this](TICSMailManager*, TPop3Mail* m, platform::Pop3Client*) {
      fetched << m->Subject();
      stored.insert(QString::fromLatin1(m->Uidl()));
    };
  }
  QString folder() const { return dir.filePath(QStringLiteral("acc")); }
};

}  // namespace

// A hostile server: two UIDLs with one safe name, a message listed at 150 MB, one listed
// small that streams 150 MB, an endless one and one with a 10 MB header line. Each bad one
// is skipped with one entry and never fetched again; the mails behind them arrive in the
// same download, each in a file of its own, and the skipped ones are not deleted.
TEST(ICSHelpPop3Fake, BadMessagesAreSkippedAndTheMailsBehindThemArrive) {
  const QList<QPair<qint64, QByteArray>> mails = {{40, "../coll"}, {157286400, "gross"}, {40, "gelogen"},
                                                  {40, "endlos"},  {40, "langezeile"},   {40, "__coll"}};
  QStringList t = TlsSession(mails) + Mail(1, "erste");
  // 2 is skipped by its listed size; 3 streams 150 MB where 40 bytes were listed.
  t << "C: RETR 3"
    << "S: +OK"
    << "S: Subject: gelogen"
    << "S: "
    << "R: 1500000 " + QString(100, u'x') << "S: ."
    << "X:";
  t += TlsSession(mails);
  t << "C: RETR 4"
    << "S: +OK"
    << "S: Subject: endlos"
    << "S: "
    << "R: * endlos ohne Ende"
    << "X:";
  t += TlsSession(mails);
  t << "C: RETR 5"
    << "S: +OK"
    << "S+ Subject: "
    << "R+ 10485760 x"
    << "S: "
    << "S: ."
    << "X:";
  t += TlsSession(mails) + Mail(6, "letzte");
  t << "C: DELE 1"
    << "S: +OK"
    << "C: DELE 6"
    << "S: +OK"
    << "C: QUIT"
    << "S: +OK";
  testsupport::FakeMailServer server(t);
  Pop3Download d(server);
  d.mm.MaxMailMs = 3000;
  d.mm.WantDeleteAfterPop3 = true;
  testsupport::ProtocolCapture capture;
  ASSERT_TRUE(d.mm.DownloadMailsSSL(QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("127.0.0.1"),
                                    995, d.folder()));
  ASSERT_TRUE(testsupport::waitFor([&] { return d.ready > 0; }, 120000));
  EXPECT_TRUE(server.mismatches().isEmpty()) << server.mismatches().join(u'\n').toStdString();
  EXPECT_EQ(d.mm.MaxMailBytes, 104857600);  // the default of the setting
  EXPECT_EQ(d.fetched, QStringList({"erste", "letzte"}));
  EXPECT_EQ(d.ready, 1);
  EXPECT_EQ(server.connections(), 4);
  // Each skipped for its bound; the streaming ones by the deadline or the byte bound, whichever
  // comes first on this machine (each has a test of its own below).
  const struct {
    const char* mail;
    const char* reason;
  } skipped[] = {{"Mail 2 (gross)", "157286400 Bytes, mehr als 104857600 Bytes"},
                 {"Mail 3 (gelogen)", ""},
                 {"Mail 4 (endlos)", ""},
                 {"Mail 5 (langezeile)", "Zeile der Mail 5 ist zu lang"}};
  for (const auto& s : skipped)
    EXPECT_EQ(
        capture.count(ptError, QString::fromUtf8(s.mail) + QStringLiteral(" von u wird übersprungen: ") +
                                   QString::fromUtf8(s.reason)),
        1)
        << s.mail;
  const QStringList files = QDir(d.folder()).entryList({QStringLiteral("*.eml")}, QDir::Files);
  EXPECT_EQ(files.size(), 2) << files.join(u' ').toStdString();
  EXPECT_TRUE(files.contains(QStringLiteral("__coll.eml")));
}

// A message listed small that streams 150 MB is cut at the byte bound, long before its
// deadline, and the mail behind it arrives in the same download.
TEST(ICSHelpPop3Fake, MessageBeyondTheByteBoundIsCutAndTheNextArrives) {
  const QList<QPair<qint64, QByteArray>> mails = {{40, "gelogen"}, {40, "danach"}};
  QStringList t = TlsSession(mails);
  t << "C: RETR 1"
    << "S: +OK"
    << "S: Subject: gelogen"
    << "S: "
    << "R: 1500000 " + QString(100, u'x') << "S: ."
    << "X:";
  t += TlsSession(mails) + Mail(2, "danach");
  t << "C: QUIT"
    << "S: +OK";
  testsupport::FakeMailServer server(t);
  Pop3Download d(server);
  d.mm.MaxMailBytes = 1048576;
  d.mm.MaxMailMs = 600000;
  testsupport::ProtocolCapture capture;
  ASSERT_TRUE(d.mm.DownloadMailsSSL(QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("127.0.0.1"),
                                    995, d.folder()));
  ASSERT_TRUE(testsupport::waitFor([&] { return d.ready > 0; }, 60000));
  EXPECT_TRUE(server.mismatches().isEmpty()) << server.mismatches().join(u'\n').toStdString();
  EXPECT_EQ(d.fetched, QStringList({"danach"}));
  EXPECT_EQ(
      capture.count(ptError, QStringLiteral("Mail 1 (gelogen) von u wird übersprungen: Mail 1 ist größer "
                                            "als 1048576 Bytes")),
      1);
  EXPECT_EQ(QDir(d.folder()).entryList({QStringLiteral("*.eml")}, QDir::Files), QStringList({"danach.eml"}));
}

// A message that streams without end where no byte bound could stop it in time: its deadline,
// which no byte restarts, ends it, and the mail behind it arrives.
TEST(ICSHelpPop3Fake, EndlessMessageEndsAtItsDeadline) {
  const QList<QPair<qint64, QByteArray>> mails = {{40, "endlos"}, {40, "danach"}};
  QStringList t = TlsSession(mails);
  t << "C: RETR 1"
    << "S: +OK"
    << "S: Subject: endlos"
    << "S: "
    << "R: * endlos ohne Ende"
    << "X:";
  t += TlsSession(mails) + Mail(2, "danach");
  t << "C: QUIT"
    << "S: +OK";
  testsupport::FakeMailServer server(t);
  Pop3Download d(server);
  d.mm.MaxMailBytes = qint64(1) << 40;
  d.mm.MaxMailMs = 2000;
  testsupport::ProtocolCapture capture;
  ASSERT_TRUE(d.mm.DownloadMailsSSL(QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("127.0.0.1"),
                                    995, d.folder()));
  ASSERT_TRUE(testsupport::waitFor([&] { return d.ready > 0; }, 60000));
  EXPECT_TRUE(server.mismatches().isEmpty()) << server.mismatches().join(u'\n').toStdString();
  EXPECT_EQ(d.fetched, QStringList({"danach"}));
  EXPECT_EQ(
      capture.count(ptError, QStringLiteral("Mail 1 (endlos) von u wird übersprungen: Zeitlimit für die "
                                            "Mail 1 überschritten")),
      1);
}

// The plain path: whether a mail is here is asked by its UIDL, so a second UIDL with the same
// safe name is fetched too, into a file of its own.
TEST(ICSHelpPop3Fake, PlainPathTellsCollidingUidlsApart) {
  QStringList t{"S: +OK",      "C: USER u",   "S: +OK",    "C: PASS p",       "S: +OK",  "C: STAT",
                "S: +OK 2 80", "C: LIST",     "S: +OK",    "S: 1 40",         "S: 2 40", "S: .",
                "C: STAT",     "S: +OK 2 80", "C: UIDL 1", "S: +OK 1 ../coll"};
  t += Mail(1, "erste");
  t << "C: UIDL 2"
    << "S: +OK 2 __coll";
  t += Mail(2, "zweite");
  t << "C: QUIT"
    << "S: +OK";
  testsupport::FakeMailServer server(t);
  Pop3Download d(server);
  ASSERT_TRUE(d.mm.DownloadMails(QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("127.0.0.1"), 110,
                                 d.folder()));
  ASSERT_TRUE(testsupport::waitFor([&] { return d.ready > 0; }, 10000));
  EXPECT_TRUE(server.mismatches().isEmpty()) << server.mismatches().join(u'\n').toStdString();
  EXPECT_EQ(d.fetched, QStringList({"erste", "zweite"}));
  const QStringList files = QDir(d.dir.path()).entryList({QStringLiteral("acc*.eml")}, QDir::Files);
  EXPECT_EQ(files.size(), 2) << files.join(u' ').toStdString();
}
