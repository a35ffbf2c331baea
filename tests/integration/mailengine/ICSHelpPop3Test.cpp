// The POP3 side of the mail clients' wrapper against a real Dovecot over TLS and plain.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include "DataRoot.h"
#include "DovecotServer.h"
#include "ICSHelp.h"
#include "Pop3MailUtils.h"
#include "ProtocolCapture.h"
#include "SuiteServer.h"
#include "TestPeers.h"
#include "TestSupport.h"

namespace {

using testsupport::DovecotServer;

// Builds message n, with the number in subject, Message-ID and last line so that mails can be told
// apart. The same arguments give the same bytes, which lets tests compare stored files with a
// fresh call. The line starting with a dot has to survive POP3's dot stuffing. An extraHeader must
// bring its own CRLF.
QByteArray mail(int n, const QByteArray& extraHeader = QByteArray()) {
  return "From: Bob <bob@example.test>\r\nTo: anna@example.test\r\nSubject: Nummer " + QByteArray::number(n) +
         "\r\nMessage-ID: <msg" + QByteArray::number(n) + "@example.test>\r\n" + extraHeader +
         "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nZeile eins\r\n.Punkt am "
         "Anfang\r\nEnde " +
         QByteArray::number(n) + "\r\n";
}

// One Dovecot serves the whole suite, while each test has its own TICSMailManager and folders. The
// manager reports through callbacks that fill shown, fetched and ready; tests start a run, wait
// for ready and then look at the lists, the disk and the server.
class ICSHelpPop3 : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server.start(); }
  static void TearDownTestSuite() { server.stop(); }

  void SetUp() override {
    VELMORA_REQUIRE_PEER(server, "Dovecot (dovecot-imapd, dovecot-pop3d)");
    // The mailbox outlives a single test, so it is emptied first; the counts below rely on
    // starting at zero.
    ASSERT_TRUE(server->doveadm({"expunge", "-u", user, "mailbox", "INBOX", "all"}));
    // This copy is what makes the server trusted: UntrustedServerIsRefused uses a program folder
    // without it and gets no mail.
    ASSERT_TRUE(
        QFile::copy(server->certificateFile(), programDir.filePath(QStringLiteral("TrustedCABundle.pem"))));
    mm.ProgramFolder = programDir.path();
    mm.OnVerbindungstestMessage = [this](const QString& t, bool ok) { shown.append({t, ok}); };
    mm.OnReadyDownloadMails = [this](TICSMailManager*) { ++ready; };
    // Copies the fields during the callback, so no test holds on to the mail pointer afterwards.
    mm.OnDownloadMail = [this](TICSMailManager*, TPop3Mail* m, platform::Pop3Client*) {
      fetched.append({m->Uidl(), m->Subject(), m->MessageID(), m->Priority()});
    };
  }

  // Takes the number after the equals sign: from "INBOX messages=3" the sign is at index 14, and
  // the text from 15 on gives 3. Empty output gives 0.
  int serverCount() {
    QByteArray out;
    server->doveadm({"mailbox", "status", "-u", user, "messages", "INBOX"}, {}, &out);
    return out.trimmed().mid(out.trimmed().indexOf('=') + 1).toInt();
  }
  // Resets ready first so that an earlier run cannot end the wait. True means the run started and
  // reported its end within 20 seconds, not that mails arrived: it also holds for an empty or
  // refused server.
  bool download() {
    ready = 0;
    return mm.DownloadMailsSSL(user, QStringLiteral("secret"), QStringLiteral("127.0.0.1"),
                               server->pop3sPort(), saveDir.filePath(QStringLiteral("anna@example.test"))) &&
           testsupport::waitFor([this] { return ready > 0; }, 20000);
  }

  struct Fetched {
    QByteArray uidl;
    QString subject;
    QString messageId;
    int priority;
  };
  static testsupport::SuiteServer<DovecotServer> server;
  const QString user = QStringLiteral("anna@example.test");
  TICSMailManager mm;
  QTemporaryDir programDir, saveDir;
  QList<std::pair<QString, bool>> shown;
  QList<Fetched> fetched;
  int ready = 0;
};

testsupport::SuiteServer<DovecotServer> ICSHelpPop3::server;

}  // namespace

TEST_F(ICSHelpPop3, FetchesOnlyTheMailsNotStoredYet) {
  for (int n = 1; n <= 3; ++n)
    ASSERT_TRUE(
        server->deliver(user, QStringLiteral("INBOX"), mail(n, n == 3 ? "X-Priority: 1 (Highest)\r\n" : "")));
  int asked = 0;
  QStringList uidls;
  // Returning true means the mail is already stored and is skipped. The handler is asked once per
  // mail in server order, so uidls[i] belongs to mail i + 1.
  mm.OnMailExist = [&](TICSMailManager*, const QByteArray& u, const QString& uidl) {
    EXPECT_EQ(u, QByteArray("anna@example.test"));
    uidls << uidl;
    return ++asked == 2;  // the second mail is already here
  };
  // Starting at -1 tells a handler that was never called from one that was given 0.
  int begin = -1, end = -1, info = -1;
  mm.OnDownloadMailsBegin = [&](TICSMailManager*, int c) { begin = c; };
  mm.OnDownloadMailsEnd = [&](TICSMailManager*, int c) { end = c; };
  mm.OnInfoMailsOfServer = [&](TICSMailManager*, const QByteArray&, int c) { info = c; };
  ASSERT_TRUE(download());
  // All three counts cover the mails on the server, the skipped one included.
  EXPECT_EQ(begin, 3);
  EXPECT_EQ(info, 3);
  EXPECT_EQ(end, 3);
  ASSERT_EQ(uidls.size(), 3);
  ASSERT_EQ(fetched.size(), 2);
  EXPECT_EQ(fetched[0].subject, QStringLiteral("Nummer 1"));
  EXPECT_EQ(fetched[1].subject, QStringLiteral("Nummer 3"));  // fetched right after a skipped one
  EXPECT_EQ(QString::fromLatin1(fetched[1].uidl), uidls[2]);
  EXPECT_EQ(fetched[1].messageId, QStringLiteral("<msg3@example.test>"));
  // "X-Priority: 1 (Highest)" arrives as 2, and a mail without the header as 0.
  EXPECT_EQ(fetched[1].priority, 2);
  EXPECT_EQ(fetched[0].priority, 0);
  const QString folder = saveDir.filePath(QStringLiteral("anna@example.test"));
  // Mails 1 and 3 were fetched. Their raw files must match byte for byte, which also shows that
  // the leading dot was neither doubled nor lost.
  for (int i : {0, 2}) {
    const QString base = folder + u'/' + uidls[i];
    EXPECT_EQ(testsupport::readFile(base + QStringLiteral(".eml")),
              mail(i + 1, i == 2 ? "X-Priority: 1 (Highest)\r\n" : ""));
    EXPECT_TRUE(QFileInfo::exists(base + QStringLiteral(".Pop3")));
    EXPECT_TRUE(QFileInfo::exists(base + QStringLiteral(".Str")));
  }
  EXPECT_FALSE(QFileInfo::exists(folder + u'/' + uidls[1] + QStringLiteral(".eml")));
  // WantDeleteAfterPop3 was not set, so downloading leaves the mailbox as it was.
  EXPECT_EQ(serverCount(), 3);

  // Without a handler, the raw files on disk say what is stored: nothing new to fetch.
  mm.OnMailExist = nullptr;
  ASSERT_TRUE(server->deliver(user, QStringLiteral("INBOX"), mail(4)));
  fetched.clear();
  ASSERT_TRUE(download());
  ASSERT_EQ(fetched.size(), 2);  // the second (never stored) and the fourth
  EXPECT_EQ(fetched[0].subject, QStringLiteral("Nummer 2"));
  EXPECT_EQ(fetched[1].subject, QStringLiteral("Nummer 4"));
}

TEST_F(ICSHelpPop3, DeleteAfterDownloadEmptiesTheServer) {
  for (int n = 1; n <= 5; ++n) ASSERT_TRUE(server->deliver(user, QStringLiteral("INBOX"), mail(n)));
  int asked = 0;
  // Calls 1, 3 and 5 answer "already stored", so only mails 2 and 4 are fetched.
  mm.OnMailExist = [&](TICSMailManager*, const QByteArray&, const QString&) { return ++asked % 2 == 1; };
  mm.WantDeleteAfterPop3 = true;
  testsupport::ProtocolCapture capture;
  ASSERT_TRUE(download());
  EXPECT_EQ(fetched.size(), 2);
  // Five deletions for two downloads: skipped mails are removed from the server too.
  EXPECT_EQ(capture.count(ptSocket, QStringLiteral("wurde gelöscht...")), 5);
  EXPECT_EQ(serverCount(), 0);
}

TEST_F(ICSHelpPop3, EmptyServer) {
  int info = -1;
  mm.OnInfoMailsOfServer = [&](TICSMailManager*, const QByteArray&, int c) { info = c; };
  testsupport::ProtocolCapture capture;
  ASSERT_TRUE(download());
  // The handler is called even when there is nothing to fetch; otherwise info would still be -1.
  EXPECT_EQ(info, 0);
  EXPECT_EQ(capture.count(ptSocket, QStringLiteral("No message to download.")), 1);
  EXPECT_TRUE(fetched.isEmpty());
}

TEST_F(ICSHelpPop3, ConnectionTest) {
  ASSERT_TRUE(server->deliver(user, QStringLiteral("INBOX"), mail(1)));
  mm.VerbindungstestPop3(user.toUtf8(), "wrong", "127.0.0.1", QByteArray::number(server->pop3sPort()), true);
  // Waits for both the message and the end of the run, since the test is repeated below and
  // nothing of the first run may arrive late.
  ASSERT_TRUE(testsupport::waitFor([&] { return !shown.isEmpty() && ready > 0; }, 20000));
  ASSERT_EQ(shown.size(), 1);
  EXPECT_FALSE(shown[0].second);
  // Only the start is compared, because what follows -ERR is the server's own wording.
  EXPECT_TRUE(
      shown[0].first.startsWith(QStringLiteral("Pop3-Verbindungstest ist fehlgeschlagen!\r\n500 / -ERR")))
      << shown[0].first.toStdString();
  EXPECT_FALSE(mm.Pop3VerbindungsTest);

  shown.clear();
  ready = 0;
  mm.VerbindungstestPop3(user.toUtf8(), "secret", "127.0.0.1", QByteArray::number(server->pop3sPort()), true);
  // Waits for ready alone, so the next check also demands that the result message comes no later
  // than the end of the run.
  ASSERT_TRUE(testsupport::waitFor([&] { return ready > 0; }, 20000));
  ASSERT_EQ(shown.size(), 1);
  EXPECT_EQ(shown[0], std::make_pair(QStringLiteral("Verbindungstest Pop3 ist erfolgreich"), true));
  // A mail is waiting in the inbox, but a connection test must not fetch it.
  EXPECT_TRUE(fetched.isEmpty());

  // The next regular download runs normally.
  ASSERT_TRUE(download());
  EXPECT_EQ(fetched.size(), 1);
}

TEST_F(ICSHelpPop3, DeletesAllMailsOnRequest) {
  for (int n = 1; n <= 2; ++n) ASSERT_TRUE(server->deliver(user, QStringLiteral("INBOX"), mail(n)));
  int deleted = -1;
  mm.OnAfterDeletePop3 = [&](TICSMailManager*, int c) { deleted = c; };
  mm.DeletePop3EmailsSSL(user, QStringLiteral("secret"), QStringLiteral("127.0.0.1"), server->pop3sPort());
  // The call's result is not looked at here, so the handler's count is the sign that the run got
  // through.
  ASSERT_TRUE(testsupport::waitFor([&] { return deleted >= 0; }, 20000));
  EXPECT_EQ(deleted, 2);
  // POP3 removes marked mails only when the session ends with QUIT, so the mailbox may still show
  // them for a moment after the handler's report.
  ASSERT_TRUE(testsupport::waitFor([&] { return serverCount() == 0; }, 10000));
}

TEST_F(ICSHelpPop3, UntrustedServerIsRefused) {
  QTemporaryDir bare;
  // Replaces the folder prepared in SetUp() with an empty one, so no certificate bundle is found.
  mm.ProgramFolder = bare.path();
  ASSERT_TRUE(server->deliver(user, QStringLiteral("INBOX"), mail(1)));
  testsupport::ProtocolCapture capture;
  // A refused connection still reports its end, hence true here; the refusal shows in the empty
  // list and the error line.
  ASSERT_TRUE(download());
  EXPECT_TRUE(fetched.isEmpty());
  EXPECT_EQ(capture.count(ptError, QStringLiteral("OnSSLPop3CliRequestDone Error = ")), 1);
}

TEST_F(ICSHelpPop3, PlainDownloadNamesFilesAfterTheFolder) {
  ASSERT_TRUE(server->deliver(user, QStringLiteral("INBOX"), mail(7)));
  // Used as a plain text prefix here: the UIDL follows "plain" directly, without a slash, as the
  // file name below shows. The TLS download puts its files into a folder of that name instead.
  const QString prefix = saveDir.filePath(QStringLiteral("plain"));
  ready = 0;
  testsupport::ProtocolCapture capture;
  ASSERT_TRUE(mm.DownloadMails(user, QStringLiteral("secret"), QStringLiteral("127.0.0.1"),
                               server->pop3Port(), prefix));
  ASSERT_TRUE(testsupport::waitFor([&] { return ready > 0; }, 20000));
  ASSERT_EQ(fetched.size(), 1);
  // The plain client reports its listing, the end of each mail's header and every answer.
  EXPECT_EQ(capture.count(ptSocket, QStringLiteral("OnPop3CliListBegin")), 1);
  EXPECT_EQ(capture.count(ptSocket, QStringLiteral("OnPop3CliListEnd")), 1);
  EXPECT_EQ(capture.count(
                ptSocket,
                QStringLiteral("OnPop3CliHeaderEnd Nummer 7 / Bob <bob@example.test> / anna@example.test")),
            1);
  // Greeting, USER, PASS, STAT, LIST, STAT, UIDL, RETR and QUIT each answer once.
  EXPECT_GE(capture.count(ptSocket, QStringLiteral("OnPop3CliResponse... +OK")), 9);
  EXPECT_EQ(testsupport::readFile(prefix + QString::fromLatin1(fetched[0].uidl) + QStringLiteral(".eml")),
            mail(7));
  // A second run finds the raw file and fetches nothing.
  fetched.clear();
  // download() is not used in this test, so ready has to be reset by hand before the second run;
  // otherwise the wait would end at once.
  ready = 0;
  ASSERT_TRUE(mm.DownloadMails(user, QStringLiteral("secret"), QStringLiteral("127.0.0.1"),
                               server->pop3Port(), prefix));
  ASSERT_TRUE(testsupport::waitFor([&] { return ready > 0; }, 20000));
  EXPECT_TRUE(fetched.isEmpty());
}
