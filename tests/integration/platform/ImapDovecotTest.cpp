// The IMAP client against a real Dovecot on 127.0.0.1, over implicit TLS and plain.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>

#include "DovecotServer.h"
#include "ImapClient.h"
#include "TestPeers.h"
#include "TestSupport.h"

using namespace platform;
using testsupport::DovecotServer;
using testsupport::imapTestMail;

namespace {

// The tests that call login() without arguments share this one account, and the fixture does not
// empty it between tests. What one test leaves there is still visible to the next, so mailbox
// names and Message-IDs must not clash across tests.
const char* const kUser = "imap@example.test";
const char* const kPassword = "imap-secret";

class ImapDovecot : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!DovecotServer::isAvailable()) return;
    server = DovecotServer::shared();
  }
  // The availability check has to come first: without Dovecot the server pointer is null as well,
  // and the assertion would report a failed start instead of a missing peer.
  void SetUp() override {
    VELMORA_REQUIRE_PEER(DovecotServer::isAvailable(), "Dovecot (dovecot-imapd, dovecot-pop3d)");
    ASSERT_NE(server, nullptr) << "Dovecot did not start";
  }

  // Names the server's own certificate as the only CA file and leaves the other options, peer
  // verification among them, at their defaults.
  ImapTlsOptions trusting() const {
    ImapTlsOptions tls;
    tls.caFiles = {server->certificateFile()};
    return tls;
  }

  // Uses EXPECT because gtest's ASSERT macros return void and do not compile in a function with a
  // result. After a failed login the caller therefore still gets a client, and its next request
  // has to stop the test.
  std::unique_ptr<ImapClient> login(const QString& user = kUser, const QString& password = kPassword) {
    auto c = std::make_unique<ImapClient>();
    c->setTimeout(20000);
    EXPECT_TRUE(c->connectToServer("127.0.0.1", server->imapsPort(), true, trusting()))
        << c->lastError().toStdString();
    EXPECT_TRUE(c->login(user, password)) << c->lastError().toStdString();
    return c;
  }

  // Asks Dovecot itself through doveadm, so the count does not depend on the client under test. A
  // failed command gives -1, which cannot be mistaken for an empty mailbox.
  qint64 messagesIn(const QString& user, const QString& mailbox) {
    QByteArray out;
    if (!server->doveadm({"-f", "flow", "mailbox", "status", "-u", user, "messages", mailbox}, {}, &out))
      return -1;
    // Takes the number behind the first equals sign: output ending in "messages=1" and a newline
    // is trimmed, cut after the sign and read as 1.
    return out.trimmed().mid(out.indexOf('=') + 1).toLongLong();
  }

  // Stays null until SetUpTestSuite has found Dovecot. The object comes from shared() and the
  // fixture never deletes it.
  static DovecotServer* server;
};

DovecotServer* ImapDovecot::server = nullptr;

}  // namespace

TEST_F(ImapDovecot, ListSelectAndFetchByUidOverTls) {
  ASSERT_TRUE(server->deliver(kUser, "INBOX", imapTestMail("a1@example.test", "Erste")));
  ASSERT_TRUE(
      server->deliver(kUser, "INBOX", imapTestMail("a2@example.test", "=?UTF-8?Q?Gr=C3=BC=C3=9Fe?=")));
  auto c = login();
  ASSERT_TRUE(c->capability());
  EXPECT_TRUE(c->hasCapability("IMAP4rev1"));

  ImapSelectInfo info;
  ASSERT_TRUE(c->select("INBOX", &info)) << c->lastError().toStdString();
  // Only a lower bound, since the shared account may hold more than the two mails delivered above.
  EXPECT_GE(info.exists, 2);
  EXPECT_GT(info.uidValidity, 0);
  EXPECT_FALSE(info.readOnly);

  QList<quint32> uids;
  // Searching by Message-ID finds the second mail wherever it stands in the mailbox, so the rest
  // of the test does not rely on sequence numbers.
  ASSERT_TRUE(
      c->uidSearch(ImapArgs().atom("HEADER").string("Message-ID").string("<a2@example.test>"), &uids));
  ASSERT_EQ(uids.size(), 1);

  QList<ImapMessage> msgs;
  ASSERT_TRUE(c->uidFetch(imapUidSet(uids),
                          ImapFetchFlags | ImapFetchSize | ImapFetchInternalDate | ImapFetchEnvelope |
                              ImapFetchHeaders | ImapFetchMessage,
                          &msgs))
      << c->lastError().toStdString();
  ASSERT_EQ(msgs.size(), 1);
  const ImapMessage& m = msgs[0];
  EXPECT_EQ(m.uid, uids[0]);
  // The body must come back byte for byte as delivered, and the size the server reports must match
  // it.
  EXPECT_EQ(m.message, imapTestMail("a2@example.test", "=?UTF-8?Q?Gr=C3=BC=C3=9Fe?="));
  EXPECT_EQ(m.size, m.message.size());
  EXPECT_TRUE(m.headers.startsWith("From: Bert"));
  EXPECT_EQ(m.envelope.messageId, "<a2@example.test>");
  // The envelope keeps the subject as the raw encoded word. Decoding, where C3 BC becomes ü, is
  // not part of the fetch.
  EXPECT_EQ(m.envelope.subject, "=?UTF-8?Q?Gr=C3=BC=C3=9Fe?=");
  EXPECT_EQ(m.envelope.from.value(0).address(), "bert@example.test");
  EXPECT_TRUE(m.internalDate.isValid());
  EXPECT_FALSE(m.flags & ImapFlagSeen);  // BODY.PEEK leaves \Seen alone

  // Replacing flags leaves exactly the new set.
  ASSERT_TRUE(c->uidStore(imapUidSet(uids), ImapStoreMode::Add, ImapFlagSeen | ImapFlagFlagged));
  ASSERT_TRUE(c->uidStore(imapUidSet(uids), ImapStoreMode::Replace, ImapFlagSeen));
  ASSERT_TRUE(c->uidFetch(imapUidSet(uids), ImapFetchFlags, &msgs));
  ASSERT_EQ(msgs.size(), 1);
  // The server alone controls \Recent and a client cannot store it, so it is masked out before
  // comparing.
  EXPECT_EQ(msgs[0].flags & ~ImapFlags(ImapFlagRecent), ImapFlags(ImapFlagSeen));

  // The whole mailbox by UID: 1:* gives every message.
  ASSERT_TRUE(c->uidFetch("1:*", ImapFetchFlags | ImapFetchEnvelope, &msgs));
  // The list still held one message from the fetch before, so equality also shows that uidFetch
  // replaces its contents instead of appending.
  EXPECT_EQ(msgs.size(), c->selectInfo().exists);
  EXPECT_TRUE(c->logout());
  EXPECT_EQ(c->state(), ImapState::Disconnected);
}

TEST_F(ImapDovecot, UmlautMailboxesAppendCopyExpunge) {
  auto c = login();
  const QString drafts = QString::fromUtf16(u"Entwürfe");
  const QString trash = QString::fromUtf16(u"Gelöschte Elemente");
  // The dot is this server's hierarchy delimiter, which makes the last part a child of the trash
  // mailbox.
  const QString nested = QString::fromUtf16(u"Gelöschte Elemente.Ältere");
  ASSERT_TRUE(c->create(drafts)) << c->lastError().toStdString();
  ASSERT_TRUE(c->create(trash));
  ASSERT_TRUE(c->create(nested));
  // A refused command must not cost the connection, which the rest of the test goes on using.
  EXPECT_FALSE(c->create(drafts));  // exists already
  EXPECT_TRUE(c->isConnected());

  // The server took our modified UTF-7 for the same names that doveadm shows in UTF-8.
  QByteArray out;
  ASSERT_TRUE(server->doveadm({"mailbox", "list", "-u", kUser}, {}, &out));
  EXPECT_TRUE(QString::fromUtf8(out).contains(drafts)) << out.constData();
  EXPECT_TRUE(QString::fromUtf8(out).contains(nested)) << out.constData();

  QList<ImapMailboxInfo> boxes;
  ASSERT_TRUE(c->list("", "*", &boxes));
  QStringList names;
  for (const auto& b : boxes) {
    names << b.name;
    EXPECT_EQ(b.delimiter, ".");
  }
  EXPECT_TRUE(names.contains(drafts));
  EXPECT_TRUE(names.contains(nested));
  // Unlike the star, the percent sign does not cross a delimiter, so only direct children match.
  // The parent itself lacks the trailing dot and stays out.
  ASSERT_TRUE(c->list("", QString::fromUtf16(u"Gelöschte Elemente.%"), &boxes));
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_EQ(boxes[0].name, nested);

  ASSERT_TRUE(c->subscribe(drafts));
  ASSERT_TRUE(c->lsub("", "*", &boxes));
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_EQ(boxes[0].name, drafts);
  ASSERT_TRUE(c->unsubscribe(drafts));

  const QByteArray message = imapTestMail("d1@example.test", "Entwurf");
  quint32 uid = 0;
  // The UID handed back here addresses the message in the copy and store below, so zero would make
  // them pointless.
  ASSERT_TRUE(c->append(drafts, message, ImapFlagSeen | ImapFlagDraft, QDateTime::currentDateTime(), &uid))
      << c->lastError().toStdString();
  EXPECT_GT(uid, 0u);
  EXPECT_FALSE(c->append("Gibt es nicht", message, 0));
  EXPECT_EQ(messagesIn(kUser, drafts), 1);

  ImapStatusInfo status;
  ASSERT_TRUE(c->status(drafts, &status));
  EXPECT_EQ(status.messages, 1);
  // The only message was appended with Seen, so none counts as unseen.
  EXPECT_EQ(status.unseen, 0);

  // Move by UID: copy, mark deleted, expunge.
  ASSERT_TRUE(c->select(drafts));
  // The copy has to precede the Deleted flag, because IMAP copies flags along with the message.
  // The check on the nested mailbox at the end expects just Seen and Draft.
  ASSERT_TRUE(c->uidCopy(QByteArray::number(uid), nested));
  ASSERT_TRUE(c->uidStore(QByteArray::number(uid), ImapStoreMode::Add, ImapFlagDeleted));
  ASSERT_TRUE(c->expunge());
  // The cached count has to follow the expunge, from 1 to 0, without selecting the mailbox again.
  EXPECT_EQ(c->selectInfo().exists, 0);
  EXPECT_EQ(messagesIn(kUser, drafts), 0);
  EXPECT_EQ(messagesIn(kUser, nested), 1);

  ASSERT_TRUE(c->examine(nested));
  EXPECT_TRUE(c->selectInfo().readOnly);
  QList<ImapMessage> msgs;
  ASSERT_TRUE(c->uidFetch("1:*", ImapFetchFlags | ImapFetchMessage, &msgs));
  ASSERT_EQ(msgs.size(), 1);
  EXPECT_EQ(msgs[0].message, message);
  EXPECT_EQ(msgs[0].flags & ~ImapFlags(ImapFlagRecent), ImapFlags(ImapFlagSeen | ImapFlagDraft));

  const QString renamed = QString::fromUtf16(u"Entwürfe (alt)");
  ASSERT_TRUE(c->rename(drafts, renamed));
  ASSERT_TRUE(c->deleteMailbox(renamed));
  // A failed SELECT also gives up the mailbox that was open, here the nested one, so the state
  // drops back to Authenticated.
  EXPECT_FALSE(c->select(renamed));
  EXPECT_EQ(c->state(), ImapState::Authenticated);
}

TEST_F(ImapDovecot, PlainLoginWithLiteralPassword) {
  auto c = std::make_unique<ImapClient>();
  c->setTimeout(20000);
  ASSERT_TRUE(c->connectToServer("127.0.0.1", server->imapPort(), false, ImapTlsOptions()))
      << c->lastError().toStdString();
  // The wrong password must leave the connection open and unauthenticated, since the correct login
  // follows on the same one.
  EXPECT_FALSE(c->login("imap2@example.test", "falsch"));
  EXPECT_EQ(c->state(), ImapState::NotAuthenticated);
  // Umlauts do not fit into a 7-bit IMAP quoted string and the quotes would need escaping, so this
  // password exercises the literal form.
  ASSERT_TRUE(c->login("imap2@example.test", QString::fromUtf16(u"Grüße \"mit\" Zeichen")))
      << c->lastError().toStdString();
  EXPECT_TRUE(c->noop());
}

TEST_F(ImapDovecot, UntrustedCertificateIsRefusedWhenVerifying) {
  // A bundle with some other CA, and a folder holding only that one.
  const QString otherDir = testsupport::dataRoot() + "/other-ca";
  const QString otherCa = otherDir + "/other-ca.pem";
  QDir().mkpath(otherDir);
  QProcess openssl;
  // The key file ends in .key, which leaves other-ca.pem as the only .pem file in the folder.
  openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                            otherDir + "/key.pem.key", "-out", otherCa, "-days", "2", "-subj",
                            "/CN=localhost", "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1"});
  ASSERT_TRUE(openssl.waitForFinished(30000));
  ASSERT_EQ(openssl.exitCode(), 0);
  struct Case {
    const char* name;
    bool verify;
    QStringList caFiles;
    QStringList caFolders;
    bool connects;
  };
  // The third row lists a foreign CA ahead of the right one, so a single match among several files
  // has to be enough. The first row checks that empty lists mean refusal, not a connection without
  // verification.
  const Case cases[] = {
      {"no CA at all", true, {}, {}, false},
      {"CA bundle without the server's CA", true, {otherCa}, {otherDir}, false},
      {"the server's certificate trusted", true, {otherCa, server->certificateFile()}, {}, true},
      {"trusted through the CA folder", true, {}, {server->folder()}, true},
      {"verification off", false, {}, {}, true},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    // A new client for each row keeps errors and connection state from carrying over.
    ImapClient c;
    c.setTimeout(20000);
    ImapTlsOptions tls;
    tls.verifyPeer = tc.verify;
    tls.caFiles = tc.caFiles;
    tls.caFolders = tc.caFolders;
    EXPECT_EQ(c.connectToServer("127.0.0.1", server->imapsPort(), true, tls), tc.connects)
        << c.lastError().toStdString();
    EXPECT_EQ(c.isConnected(), tc.connects);
    if (!tc.connects) {
      // The error has to mention the certificate, otherwise a closed port or a timeout would pass
      // as a refusal.
      EXPECT_TRUE(c.lastError().contains("certificate", Qt::CaseInsensitive)) << c.lastError().toStdString();
    }
  }
}

// Removing one message by UID leaves other messages that some client marked \Deleted.
TEST_F(ImapDovecot, UidExpungeRemovesOnlyTheGivenMessage) {
  auto c = login();
  const QString box = "Expunge";
  ASSERT_TRUE(c->create(box));
  quint32 first = 0, second = 0;
  // Both messages arrive already marked Deleted, so a plain EXPUNGE would remove the two of them.
  ASSERT_TRUE(c->append(box, imapTestMail("e1@example.test", "eins"), ImapFlagDeleted, QDateTime(), &first));
  ASSERT_TRUE(c->append(box, imapTestMail("e2@example.test", "zwei"), ImapFlagDeleted, QDateTime(), &second));
  ASSERT_TRUE(c->select(box));
  // UID EXPUNGE belongs to the UIDPLUS extension, so the test stops here if the server does not
  // announce it.
  ASSERT_TRUE(c->hasCapability("UIDPLUS"));
  ASSERT_TRUE(c->uidExpunge(QByteArray::number(first)));
  QList<ImapMessage> msgs;
  ASSERT_TRUE(c->uidFetch("1:*", ImapFetchFlags, &msgs));
  ASSERT_EQ(msgs.size(), 1);
  EXPECT_EQ(msgs[0].uid, second);
}
