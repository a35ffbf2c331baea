// The client against replayed server transcripts: what it sends is compared byte for byte,
// the server's answers arrive in the pieces the script gives.
#include <gtest/gtest.h>

#include <QTimeZone>

#include "FakeMailServer.h"
#include "ImapClient.h"

using namespace platform;
using testsupport::FakeMailServer;
using testsupport::Transcript;

namespace {

// A client on the first connection of the transcript.
struct Session {
  explicit Session(const char* transcript) : server(Transcript::fromText(transcript, "transcript")) {
    client = std::make_unique<ImapClient>(server.imapIo());
    client->setTimeout(1000);
  }
  FakeMailServer server;
  std::unique_ptr<ImapClient> client;
};

}  // namespace

TEST(ImapClient, LoginQuotesAndUsesLiteralsForOutsideText) {
  Session s(R"(
    S: * OK IMAP4rev1 ready
    C: V0001 LOGIN "anna@example.test" "pa\"ss\\word"
    S: V0001 NO [AUTHENTICATIONFAILED] no
    # CR LF in the user name and an umlaut in the password: literals, so nothing is injected.
    C: V0002 LOGIN {24}
    S: + go ahead
    C: anna
    C: V0003 DELETE INBOX {8}
    S: + ok
    C: grüße!
    S: * CAPABILITY IMAP4rev1 UIDPLUS
    --
    S: V0002 OK [CAPABILITY IMAP4rev1 UIDPLUS MOVE] Logged in
  )");
  ASSERT_TRUE(s.client->start());
  EXPECT_EQ(s.client->state(), ImapState::NotAuthenticated);
  EXPECT_FALSE(s.client->login("anna@example.test", "pa\"ss\\word"));
  EXPECT_TRUE(s.client->lastError().contains("no"));
  ASSERT_TRUE(s.client->login("anna\r\nV0003 DELETE INBOX", QString::fromUtf16(u"grüße!")))
      << s.client->lastError().toStdString();
  EXPECT_EQ(s.client->state(), ImapState::Authenticated);
  EXPECT_TRUE(s.client->hasCapability("move"));
  EXPECT_EQ(s.server.problems(), "");
}

TEST(ImapClient, SelectListAndFetchByUid) {
  // The literal of the fetch answer is split across two reads.
  Session s(R"(
    S: * PREAUTH [CAPABILITY IMAP4rev1] hi
    C: V0001 LIST "" "*"
    S: * LIST (\HasChildren) "." INBOX
    S: * LIST (\HasNoChildren) "." "INBOX.Entw&APw-rfe"
    --
    S: * LIST (\Noselect) NIL "Gel&APY-schte Elemente"
    S: V0001 OK done
    C: V0002 SELECT "INBOX.Entw&APw-rfe"
    S: * 3 EXISTS
    S: * 1 RECENT
    S: * OK [UIDVALIDITY 1700000000] ok
    S: * OK [UIDNEXT 12] next
    --
    S: * FLAGS (\Seen \Draft)
    S: V0002 OK [READ-WRITE] Select completed
    C: V0003 UID FETCH 1:3,7 (UID FLAGS RFC822.SIZE INTERNALDATE ENVELOPE BODY.PEEK[])
    S: * 1 FETCH (UID 7 FLAGS (\Seen \Answered $Junk) RFC822.SIZE 20 INTERNALDATE " 7-Mar-2025 10:00:01 +0100" ENVELOPE ("Fri, 7 Mar 2025 10:00:00 +0100" "=?UTF-8?Q?Gr=C3=BC=C3=9Fe?=" (("Bert" NIL "bert" "example.test")) NIL NIL NIL NIL NIL NIL "<m1@example.test>") BODY[] {20}
    S+ Subj
    --
    S: ect: a
    S:
    S: Hello!)
    --
    # Flag news without a UID: not ours.
    S: * 2 FETCH (FLAGS (\Deleted))
    --
    S: V0003 OK Fetch completed
    C: V0004 UID STORE 7 FLAGS.SILENT (\Seen)
    S: V0004 OK
    C: V0005 UID COPY 7 "Gel&APY-schte Elemente"
    S: V0005 OK [COPYUID 1 7 3] Done
    C: V0006 UID STORE 7 +FLAGS.SILENT (\Deleted)
    S: V0006 OK
    C: V0007 EXPUNGE
    S: * 1 EXPUNGE
    S: V0007 OK Expunged
  )");
  ASSERT_TRUE(s.client->start());
  EXPECT_EQ(s.client->state(), ImapState::Authenticated);

  QList<ImapMailboxInfo> boxes;
  ASSERT_TRUE(s.client->list("", "*", &boxes));
  ASSERT_EQ(boxes.size(), 3);
  EXPECT_EQ(boxes[1].name, QString::fromUtf16(u"INBOX.Entwürfe"));
  EXPECT_EQ(boxes[1].delimiter, ".");
  EXPECT_TRUE(boxes[2].hasAttribute("\\noselect"));
  EXPECT_TRUE(boxes[2].delimiter.isEmpty());

  ImapSelectInfo info;
  ASSERT_TRUE(s.client->select(QString::fromUtf16(u"INBOX.Entwürfe"), &info));
  EXPECT_EQ(info.exists, 3);
  EXPECT_EQ(info.recent, 1);
  EXPECT_EQ(info.uidValidity, 1700000000);
  EXPECT_EQ(info.uidNext, 12);
  EXPECT_FALSE(info.readOnly);
  EXPECT_EQ(s.client->state(), ImapState::Selected);

  QList<ImapMessage> msgs;
  ASSERT_TRUE(s.client->uidFetch(
      imapUidSet({7, 2, 1, 3, 3}),
      ImapFetchFlags | ImapFetchSize | ImapFetchInternalDate | ImapFetchEnvelope | ImapFetchMessage, &msgs))
      << s.client->lastError().toStdString();
  ASSERT_EQ(msgs.size(), 1);
  const ImapMessage& m = msgs[0];
  EXPECT_EQ(m.uid, 7u);
  EXPECT_EQ(m.flags, ImapFlags(ImapFlagSeen | ImapFlagAnswered));
  EXPECT_EQ(m.flagAtoms.size(), 3);
  EXPECT_EQ(m.size, 20);
  EXPECT_EQ(m.internalDate.toUTC(), QDateTime(QDate(2025, 3, 7), QTime(9, 0, 1), Qt::UTC));
  EXPECT_EQ(m.envelope.messageId, "<m1@example.test>");
  EXPECT_EQ(m.envelope.from.value(0).address(), "bert@example.test");
  EXPECT_EQ(m.message, "Subject: a\r\n\r\nHello!");

  EXPECT_TRUE(s.client->uidStore("7", ImapStoreMode::Replace, ImapFlagSeen | ImapFlagRecent));
  EXPECT_TRUE(s.client->uidCopy("7", QString::fromUtf16(u"Gelöschte Elemente")));
  EXPECT_TRUE(s.client->uidStore("7", ImapStoreMode::Add, ImapFlagDeleted));
  EXPECT_TRUE(s.client->expunge());
  EXPECT_EQ(s.client->selectInfo().exists, 2);
  EXPECT_EQ(s.server.problems(), "");
}

TEST(ImapClient, AppendWaitsForContinuationAndStopsWhenRefused) {
  const QByteArray message = "From: a@example.test\r\nSubject: x\r\n\r\nbody\r\n";
  ASSERT_EQ(message.size(), 42);
  Session s(R"(
    S: * PREAUTH hi
    C: V0001 APPEND "Sent" (\Seen) {42}
    S: V0001 NO [TRYCREATE] no such mailbox
    C: V0002 APPEND "Sent" (\Answered \Seen) "01-Feb-2025 08:30:00 +0100" {42}
    S: + OK
    C: From: a@example.test
    C: Subject: x
    C:
    C: body
    C:
    S: V0002 OK [APPENDUID 1700000000 42] Append completed
  )");
  ASSERT_TRUE(s.client->start());
  EXPECT_FALSE(s.client->append("Sent", message, ImapFlagSeen));
  EXPECT_FALSE(s.server.written().contains("Subject"));  // no message bytes without "+"
  EXPECT_TRUE(s.client->isConnected());
  quint32 uid = 0;
  const QDateTime when(QDate(2025, 2, 1), QTime(8, 30), QTimeZone(3600));
  ASSERT_TRUE(s.client->append("Sent", message, ImapFlagSeen | ImapFlagAnswered, when, &uid))
      << s.client->lastError().toStdString();
  EXPECT_EQ(uid, 42u);
  EXPECT_EQ(s.server.problems(), "");
}

TEST(ImapClient, RefusesWhatCouldBeInjectedOrInterleaved) {
  Session s(R"(
    S: * PREAUTH hi
    C: V0001 SELECT "INBOX"
    S: * 1 EXISTS
    --
    S: V0001 OK [READ-ONLY] done
    C: V0002 CREATE "a&AA0ACg-b \"c\""
    S: V0002 OK
  )");
  ASSERT_TRUE(s.client->start());
  // A timer that runs while the client waits must not start a second command on the link.
  bool refused = false;
  s.server.setOnClientWaits([&] {
    if (s.client->isBusy()) refused = !s.client->noop() && s.client->lastError().contains("belegt");
  });
  ImapSelectInfo info;
  ASSERT_TRUE(s.client->select("INBOX", &info));
  EXPECT_TRUE(refused);
  EXPECT_TRUE(info.readOnly);
  s.server.setOnClientWaits(nullptr);
  // UID sets are numbers only; CR LF in a mailbox name travels inside modified UTF-7.
  EXPECT_FALSE(s.client->uidFetch("1 BODY[]", ImapFetchFlags, nullptr));
  EXPECT_FALSE(s.client->uidStore("1\r\nV9 LOGOUT", ImapStoreMode::Add, ImapFlagSeen));
  EXPECT_FALSE(s.client->uidSearch(ImapArgs().atom("HEADER \"x\""), nullptr));
  EXPECT_TRUE(s.client->create("a\r\nb \"c\""));
  EXPECT_EQ(s.server.problems(), "");
}

TEST(ImapClient, SearchByHeaderSendsTheValueAsString) {
  Session s(R"(
    S: * PREAUTH hi
    C: V0001 SELECT "INBOX"
    S: V0001 OK done
    C: V0002 UID SEARCH HEADER "Message-ID" "<x\"y@z>"
    S: * SEARCH 4 9
    S: V0002 OK
  )");
  ASSERT_TRUE(s.client->start());
  ASSERT_TRUE(s.client->select("INBOX"));
  QList<quint32> uids;
  ASSERT_TRUE(s.client->uidSearch(ImapArgs().atom("HEADER").string("Message-ID").string("<x\"y@z>"), &uids));
  EXPECT_EQ(uids, (QList<quint32>{4, 9}));
  EXPECT_EQ(s.server.problems(), "");
}

TEST(ImapClient, LinkFailuresEndTheConnection) {
  struct Case {
    const char* name;
    const char* transcript;
    const char* alert;
  };
  const Case cases[] = {
      {"server says BYE",
       "S: * PREAUTH hi\nC: V0001 NOOP\nS: * BYE [ALERT] shutting down\nX:", "shutting down"},
      {"server closes", "S: * PREAUTH hi\nC: V0001 NOOP\nX:", ""},
      {"server falls silent", "S: * PREAUTH hi\nC: V0001 NOOP", ""},
      {"hostile literal", "S: * PREAUTH hi\nC: V0001 NOOP\nS: * 1 FETCH (BODY[] {99999999999}", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s(c.transcript);
    int downs = 0;
    QString alert;
    s.client->onDisconnected = [&] { ++downs; };
    s.client->onAlert = [&](const QString& a) { alert = a; };
    ASSERT_TRUE(s.client->start());
    EXPECT_FALSE(s.client->noop());
    EXPECT_EQ(s.client->state(), ImapState::Disconnected);
    EXPECT_FALSE(s.client->isConnected());
    EXPECT_EQ(downs, 1);
    EXPECT_FALSE(s.client->lastError().isEmpty());
    EXPECT_EQ(alert, QString::fromLatin1(c.alert));
    EXPECT_FALSE(s.client->noop());  // no command on a dead link
    EXPECT_TRUE(s.server.mismatches().isEmpty()) << s.server.mismatches().join(u'\n').toStdString();
  }
  Session s("S: * BYE too many connections\nX:");
  EXPECT_FALSE(s.client->start());
  EXPECT_TRUE(s.client->lastError().contains("too many connections"));
}

TEST(ImapClient, FlagNamesAndUidSets) {
  EXPECT_EQ(imapFlagsFromAtoms({"\\seen", "\\ANSWERED", "$Forwarded", "\\Recent"}),
            ImapFlags(ImapFlagSeen | ImapFlagAnswered | ImapFlagRecent));
  EXPECT_EQ(imapFlagAtoms(ImapFlagSeen | ImapFlagAnswered | ImapFlagRecent),
            (QList<QByteArray>{"\\Answered", "\\Seen"}));
  EXPECT_EQ(imapUidSet({9, 1, 2, 3, 5, 6, 9}), "1:3,5:6,9");
  EXPECT_EQ(imapUidSet({}), "");
}
