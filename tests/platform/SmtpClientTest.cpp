/*
 * Tests the SMTP side from the inside out: the reply parser, the encoders for headers, bodies and
 * addresses, dot-stuffing, and then whole sessions of the client against a scripted server. In the
 * scripts "S: " is a line the server sends, "C: " one it expects, "C: <data>" stands for the
 * message body and "X:" closes the connection. A test sets the client's fields first, then hands
 * Driver a list of steps and afterwards checks the recorded results, the server's mismatches and
 * the bytes written.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTimeZone>

#include "FakeMailServer.h"
#include "SmtpClient.h"
#include "SmtpMessage.h"
#include "SmtpMime.h"
#include "SmtpReplyParser.h"
#include "TestSupport.h"

using namespace platform;

namespace {

// The error is 0 on success, the server's reply code after a refusal (such as 535), or one of the
// client's own codes.
struct Done {
  SmtpRequest rq;
  int error;
};

// Drives the client through `steps` the way the mail manager does: each step starts when
// the previous one completed without error.
struct Driver {
  // Declared before the client and so destroyed after it, since the client uses this server's
  // transport factory.
  testsupport::FakeMailServer server;
  SmtpClient client;
  QList<Done> done;
  QList<std::function<void()>> steps;
  bool stopped = false;

  explicit Driver(const QStringList& script) : server(script) {
    client.host = QStringLiteral("mail.example.test");
    client.port = 465;
    client.tlsMode = SmtpTlsMode::Implicit;
    client.heloName = QStringLiteral("client.example.test");
    client.setTransportFactory(server.transportFactory());
    // The callback captures this, so a Driver must stay where it was constructed.
    client.onRequestDone = [this](SmtpRequest rq, int error) {
      done.append({rq, error});
      // After an error the remaining steps are dropped, so the failed request is the last entry in
      // done.
      if (error != 0 || steps.isEmpty()) {
        stopped = true;
        return;
      }
      steps.takeFirst()();
    };
  }
  void run(QList<std::function<void()>> s) {
    steps = std::move(s);
    steps.takeFirst()();
    // On a timeout this leaves only run(); the calling test goes on and fails at its check of
    // done.size().
    ASSERT_TRUE(testsupport::waitFor([this] { return stopped; }, 5000));
  }
};

}  // namespace

TEST(SmtpReplyParser, Replies) {
  SmtpReplyParser p;
  // The chunk ends inside the code of the last line: "25" here, "0 SIZE 1000" in the next feed.
  p.feed("220 mail.example.test ESMTP\r\n250-mail.example.test\r\n250-AUTH PLAIN LOGIN\r\n25");
  SmtpReply r;
  ASSERT_TRUE(p.next(r));
  EXPECT_EQ(r.code, 220);
  EXPECT_EQ(r.text(), QByteArray("mail.example.test ESMTP"));
  EXPECT_FALSE(p.next(r));  // the multi-line reply is not complete yet
  p.feed("0 SIZE 1000\r\n");
  ASSERT_TRUE(p.next(r));
  EXPECT_EQ(r.code, 250);
  // Each line is kept without its code and separator, and the line with the space after the code
  // closes the reply.
  EXPECT_EQ(r.lines, (QList<QByteArray>{"mail.example.test", "AUTH PLAIN LOGIN", "SIZE 1000"}));
  EXPECT_FALSE(p.failed());

  // In order: the code changes within one reply, no code, four digits, a code out of range, and a
  // separator that is neither space nor hyphen.
  const char* broken[] = {"250-a\r\n251 b\r\n", "hello\r\n", "2500 x\r\n", "999 x\r\n", "250_x\r\n"};
  for (const char* b : broken) {
    SmtpReplyParser q;
    q.feed(b);
    EXPECT_TRUE(q.failed()) << b;
    EXPECT_FALSE(q.next(r)) << b;
  }
  SmtpReplyParser flood;
  // Digits without a line break: the length limit must act during feed(), before any line is
  // complete.
  flood.feed(QByteArray(SmtpReplyParser::kMaxLineLength + 10, '2'));
  EXPECT_TRUE(flood.failed());
}

TEST(SmtpMime, Encoders) {
  EXPECT_EQ(encodeHeaderText(QStringLiteral("Hello world")), QByteArray("Hello world"));
  EXPECT_EQ(encodeHeaderText(QStringLiteral("Grüße")), QByteArray("=?UTF-8?B?R3LDvMOfZQ==?="));
  // A line break in a subject must not start a header of its own.
  EXPECT_EQ(encodeHeaderText(QStringLiteral("a\r\nBcc: x@y")), QByteArray("a Bcc: x@y"));
  // A bare LF becomes CRLF, a blank before a line end is encoded so that it survives transport,
  // and a dot at the start of a line becomes =2E.
  EXPECT_EQ(encodeQuotedPrintable("a=b\nc \n.dot\r\n\xC3\xA4"),
            QByteArray("a=3Db\r\nc=20\r\n=2Edot\r\n=C3=A4"));
  const QByteArray longLine = encodeQuotedPrintable(QByteArray(100, 'x'));
  // 75 characters and the soft break "=" make 76, the longest line quoted-printable allows; the
  // other 25 follow.
  EXPECT_EQ(longLine, QByteArray(75, 'x') + "=\r\n" + QByteArray(25, 'x'));
  // Semicolon and comma both separate, except inside quotes, and the empty entry after the last
  // semicolon is dropped.
  EXPECT_EQ(splitAddressList(QStringLiteral(" a@x.de; \"Doe, John\" <j@y.de>,<c@z.de>;")),
            (QStringList{"a@x.de", "\"Doe, John\" <j@y.de>", "<c@z.de>"}));
  EXPECT_EQ(bareAddress(QStringLiteral("\"Doe, John\" <j@y.de>")), QByteArray("j@y.de"));
  // An address with a line break gives an empty result, not a shortened address, so callers can
  // recognise it as invalid.
  EXPECT_EQ(bareAddress(QStringLiteral("evil@x.de>\r\nRCPT TO:<other@y.de")), QByteArray());
  // Only the display name with non-ASCII letters is encoded. Each further address starts a folded
  // line, whose leading space marks it as a continuation.
  EXPECT_EQ(encodeAddressList(QStringLiteral("Jörg Ü <j@y.de>; \"Doe, John\" <d@y.de>; plain@z.de")),
            QByteArray("=?UTF-8?B?SsO2cmcgw5w=?= <j@y.de>,\r\n \"Doe, John\" <d@y.de>,\r\n plain@z.de"));
  const QByteArray longSubject = "Subject: " + QByteArray(60, 'a') + " " + QByteArray(30, 'b') + " c";
  // The first part has 9 + 60 = 69 characters; with the space and the next word it would be 100,
  // so the line breaks before that space, which then opens the continuation.
  EXPECT_EQ(foldHeaderLine(longSubject),
            "Subject: " + QByteArray(60, 'a') + "\r\n " + QByteArray(30, 'b') + " c");
  // The only space follows the header name and is not used for a break, so the line stays at 109
  // characters.
  EXPECT_EQ(foldHeaderLine("Subject: " + QByteArray(100, 'x')), "Subject: " + QByteArray(100, 'x'));
  EXPECT_EQ(rfc5322Date(QDateTime(QDate(2024, 1, 1), QTime(9, 5, 3), QTimeZone(3600))),
            QByteArray("Mon, 01 Jan 2024 09:05:03 +0100"));
}

TEST(SmtpMessage, DotStuffing) {
  // The added dot depends only on the first character of a line, so "..c" gets a third one. The
  // terminating line comes last.
  EXPECT_EQ(dotStuff(".a\r\nb\r\n..c\r\n"), QByteArray("..a\r\nb\r\n...c\r\n.\r\n"));
  EXPECT_EQ(dotStuff("x"), QByteArray("x\r\n.\r\n"));
  // A lone dot in the text would end the message early; doubled, it is ordinary content.
  EXPECT_EQ(dotStuff("a\r\n.\r\n"), QByteArray("a\r\n..\r\n.\r\n"));
}

TEST(SmtpClient, ImplicitTlsSendWithAuthPlain) {
  Driver d({
      "S: 220 mail.example.test ESMTP",
      "C: EHLO client.example.test",
      "S: 250-mail.example.test",
      "S: 250-AUTH LOGIN PLAIN CRAM-MD5",
      "S: 250 8BITMIME",
      "C: AUTH PLAIN AGFubmEAc2VjcmV0",
      "S: 235 2.7.0 Authentication successful",
      "C: MAIL FROM:<anna@example.test>",
      "S: 250 OK",
      "C: RCPT TO:<bob@example.test>",
      "S: 250 OK",
      "C: RCPT TO:<carl@example.test>",
      "S: 251 will forward",
      "C: RCPT TO:<hidden@example.test>",
      "S: 250 OK",
      "C: DATA",
      "S: 354 go ahead",
      "C: <data>",
      "S: 250 queued",
      "C: QUIT",
      "S: 221 bye",
      "X:",
  });
  SmtpClient& c = d.client;
  c.userName = QStringLiteral("anna");
  c.password = QStringLiteral("secret");
  c.sender = QStringLiteral("anna@example.test");
  // Calls add to the list, and the trailing semicolon in the next one leaves no empty recipient.
  c.addRecipients(QStringLiteral("Bob <bob@example.test>"));
  c.addRecipients(QStringLiteral("carl@example.test;"));
  // This address is in the envelope only: it gets a RCPT command but is not set in the message's
  // fields.
  c.addRecipients(QStringLiteral("\"Hidden, H\" <hidden@example.test>"));
  c.message.from = QStringLiteral("Anna <anna@example.test>");
  c.message.to = QStringLiteral("Bob <bob@example.test>");
  c.message.subject = QStringLiteral("Test");
  c.message.plainText = QStringLiteral(".leading dot\n..two\nend");
  QList<QByteArray> logged;
  c.onCommand = [&](const QByteArray& l) { logged << l; };
  // The single rcptTo() step sends all three RCPT commands and completes after the last answer, so
  // there are seven results. The 251 counts as success like the 250.
  d.run({[&] { c.connectToServer(); }, [&] { c.ehlo(); }, [&] { c.auth(); }, [&] { c.mailFrom(); },
         [&] { c.rcptTo(); }, [&] { c.data(); }, [&] { c.quit(); }});
  EXPECT_TRUE(d.server.mismatches().isEmpty()) << d.server.mismatches().join(u'\n').toStdString();
  EXPECT_TRUE(d.server.finished());
  ASSERT_EQ(d.done.size(), 7);
  for (const Done& x : d.done) EXPECT_EQ(x.error, 0);
  EXPECT_EQ(d.done[5].rq, SmtpRequest::Data);
  EXPECT_EQ(c.serverAuthMechanisms(), (QStringList{"LOGIN", "PLAIN", "CRAM-MD5"}));
  // The body went out dot-stuffed and ends before the terminating line.
  QByteArray sent = d.server.dataBody().join("\r\n") + "\r\n";
  // dotStuff() appends ".\r\n", three bytes that the server's recorded body does not contain.
  EXPECT_EQ(sent, dotStuff(c.builtMessage()).chopped(3));
  // The password never reaches the command log.
  for (const QByteArray& l : logged) EXPECT_FALSE(l.contains("AGFubmEAc2VjcmV0")) << l.constData();
  EXPECT_EQ(c.state(), SmtpConnectionState::Disconnected);
}

// Both mechanisms need several exchanges, yet auth() completes once, after the final 235. The
// CRAM-MD5 case also covers the spelling "AUTH=" in the EHLO answer.
TEST(SmtpClient, AuthMechanisms) {
  struct Case {
    const char* name;
    QStringList script;
  };
  // CRAM-MD5 answer from the example of RFC 2195.
  const QList<Case> cases = {
      {"LOGIN",
       {"S: 220 x", "C: EHLO client.example.test", "S: 250-x", "S: 250 AUTH LOGIN", "C: AUTH LOGIN",
        "S: 334 VXNlcm5hbWU6", "C: dGlt", "S: 334 UGFzc3dvcmQ6", "C: dGFuc3RhYWZ0YW5zdGFhZg==", "S: 235 ok"}},
      {"CRAM-MD5",
       {"S: 220 x", "C: EHLO client.example.test", "S: 250-x", "S: 250 AUTH=CRAM-MD5", "C: AUTH CRAM-MD5",
        "S: 334 PDE4OTYuNjk3MTcwOTUyQHBvc3RvZmZpY2UucmVzdG9uLm1jaS5uZXQ+",
        "C: dGltIGI5MTNhNjAyYzdlZGE3YTQ5NWI0ZTZlNzMzNGQzODkw", "S: 235 ok"}},
  };
  for (const Case& k : cases) {
    Driver d(k.script);
    d.client.userName = QStringLiteral("tim");
    d.client.password = QStringLiteral("tanstaaftanstaaf");
    d.run({[&] { d.client.connectToServer(); }, [&] { d.client.ehlo(); }, [&] { d.client.auth(); }});
    EXPECT_TRUE(d.server.mismatches().isEmpty()) << k.name << d.server.mismatches().join(u'\n').toStdString();
    ASSERT_EQ(d.done.size(), 3) << k.name;
    EXPECT_EQ(d.done[2].error, 0) << k.name;
  }
  // The order in which the server lists the mechanisms does not matter. With true PLAIN wins; with
  // false CRAM-MD5 is taken, which does not send the password itself. An unknown mechanism gives
  // None.
  EXPECT_EQ(chooseSmtpAuth({"LOGIN", "PLAIN", "CRAM-MD5"}, true), SmtpAuthMethod::Plain);
  EXPECT_EQ(chooseSmtpAuth({"LOGIN", "PLAIN", "CRAM-MD5"}, false), SmtpAuthMethod::CramMd5);
  EXPECT_EQ(chooseSmtpAuth({"XOAUTH2"}, true), SmtpAuthMethod::None);
}

TEST(SmtpClient, RefusedPasswordGivesReplyCode) {
  Driver d({"S: 220 x", "C: EHLO client.example.test", "S: 250-x", "S: 250 AUTH PLAIN",
            "C: AUTH PLAIN AGFubmEAd3Jvbmc=", "S: 535 5.7.8 Authentication credentials invalid"});
  d.client.userName = QStringLiteral("anna");
  d.client.password = QStringLiteral("wrong");
  d.run({[&] { d.client.connectToServer(); }, [&] { d.client.ehlo(); }, [&] { d.client.auth(); }});
  ASSERT_EQ(d.done.size(), 3);
  EXPECT_EQ(d.done[2].rq, SmtpRequest::Auth);
  // Unlike the POP3 client with its single code for negative answers, this one passes on the
  // server's own number.
  EXPECT_EQ(d.done[2].error, 535);
  EXPECT_EQ(d.client.errorMessage(), QStringLiteral("535 5.7.8 Authentication credentials invalid"));
}

TEST(SmtpClient, StartTlsDropsInjectedCleartextAndCapabilities) {
  // The "250 injected" line arrives in the same chunk as the 220 before the handshake; it
  // must not be taken as the answer to the EHLO sent over TLS.
  Driver d({"S: 220 x", "C: EHLO client.example.test", "S: 250-x", "S: 250-AUTH PLAIN", "S: 250 STARTTLS",
            "C: STARTTLS", "S: 220 go ahead", "S: 250 injected", "C: EHLO client.example.test", "S: 250-x",
            "S: 250 AUTH LOGIN"});
  d.client.tlsMode = SmtpTlsMode::Explicit;
  bool sawStartTls = false;
  d.run({[&] { d.client.connectToServer(); }, [&] { d.client.ehlo(); },
         [&] {
           // Read before startTls(), because the upgrade discards what the server announced in
           // cleartext.
           sawStartTls = d.client.serverOffersStartTls();
           d.client.startTls();
         },
         [&] {
           // PLAIN came from the unencrypted EHLO and must be forgotten; only the second EHLO
           // fills the list again.
           EXPECT_TRUE(d.client.serverAuthMechanisms().isEmpty());
           d.client.ehlo();
         }});
  EXPECT_TRUE(sawStartTls);
  EXPECT_TRUE(d.server.mismatches().isEmpty()) << d.server.mismatches().join(u'\n').toStdString();
  ASSERT_EQ(d.done.size(), 4);
  EXPECT_EQ(d.server.tlsUpgrades(), 1);
  EXPECT_EQ(d.client.serverAuthMechanisms(), QStringList{"LOGIN"});
}

TEST(SmtpClient, ExplicitTlsNeverLogsInBeforeTheUpgrade) {
  Driver d({"S: 220 x", "C: EHLO client.example.test", "S: 250-x", "S: 250 AUTH PLAIN"});
  d.client.tlsMode = SmtpTlsMode::Explicit;
  d.client.userName = QStringLiteral("anna");
  d.client.password = QStringLiteral("secret");
  d.run({[&] { d.client.connectToServer(); }, [&] { d.client.ehlo(); }, [&] { d.client.auth(); }});
  ASSERT_EQ(d.done.size(), 3);
  // Reply codes end at 599, so a value from 10000 up shows that the client itself refused,
  // although the server offered PLAIN.
  EXPECT_GE(d.done[2].error, 10000);
  EXPECT_FALSE(d.server.written().contains("AUTH"));
}

TEST(SmtpClient, HostileRecipientIsRefusedBeforeAnythingIsSent) {
  // A smuggled command, a line break, and what a broken list leaves: a word without "@".
  for (const QString& hostile :
       {QStringLiteral("b@x.de>\r\nRCPT TO:<c@y.de"), QStringLiteral("b@x.de\r\nX-Injected-Addr: 1"),
        QStringLiteral("1"), QStringLiteral("Bob <postmaster>")}) {
    SCOPED_TRACE(hostile.toStdString());
    Driver d({"S: 220 x", "C: EHLO client.example.test", "S: 250 x", "C: MAIL FROM:<a@x.de>", "S: 250 ok"});
    d.client.sender = QStringLiteral("a@x.de");
    // Set directly, so that addRecipients() cannot split or change the hostile entry. The valid
    // address comes first on purpose: not even that one may be sent, so the whole list has to be
    // checked before the first RCPT.
    d.client.recipients = {QStringLiteral("ok@y.de"), hostile};
    d.run({[&] { d.client.connectToServer(); }, [&] { d.client.ehlo(); }, [&] { d.client.mailFrom(); },
           [&] { d.client.rcptTo(); }});
    ASSERT_EQ(d.done.size(), 4);
    EXPECT_GE(d.done[3].error, 10000);
    EXPECT_FALSE(d.server.written().contains("RCPT"));
    EXPECT_TRUE(d.client.errorMessage().startsWith("Ungültige Empfängeradresse"));
  }
}

TEST(SmtpClient, ServerClosingMidRequestEndsTheRequest) {
  Driver d({"S: 220 x", "C: EHLO client.example.test", "X:"});
  d.run({[&] { d.client.connectToServer(); }, [&] { d.client.ehlo(); }});
  ASSERT_EQ(d.done.size(), 2);
  EXPECT_EQ(d.done[1].error, kErrConnectionClosed);
  EXPECT_EQ(d.client.state(), SmtpConnectionState::Disconnected);
  // QUIT on a closed session completes at once and without error.
  bool quitDone = false;
  // Replaces the Driver's callback, so this completion is not added to done.
  d.client.onRequestDone = [&](SmtpRequest rq, int error) {
    quitDone = rq == SmtpRequest::Quit && error == 0;
  };
  d.client.quit();
  // Waiting covers both cases, a callback from within quit() and one that arrives later through
  // the event loop.
  EXPECT_TRUE(testsupport::waitFor([&] { return quitDone; }, 2000));
}

TEST(SmtpClient, SaveToFileWritesTheMessageSentByData) {
  Driver d({"S: 220 x", "C: EHLO client.example.test", "S: 250 x", "C: DATA", "S: 354 go", "C: <data>",
            "S: 250 ok"});
  d.client.message.plainText = QStringLiteral("Hallo");
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("copy.txt"));
  // Writing the file comes after data() and is a request like the others, with its own completion.
  d.run({[&] { d.client.connectToServer(); }, [&] { d.client.ehlo(); }, [&] { d.client.data(); },
         [&] { d.client.writeToFile(file); }});
  ASSERT_EQ(d.done.size(), 4);
  EXPECT_EQ(d.done[3].rq, SmtpRequest::ToFile);
  EXPECT_EQ(testsupport::readFile(file), d.client.builtMessage());
  // "Hallo" does not start with a dot, so here the transmitted body equals the built message
  // without any unstuffing.
  EXPECT_EQ(d.server.dataBody().join("\r\n") + "\r\n", d.client.builtMessage());
}

TEST(SmtpClient, MissingAttachmentFailsData) {
  Driver d({"S: 220 x", "C: EHLO client.example.test", "S: 250 x"});
  d.client.message.attachments = {QStringLiteral("/nonexistent/file.pdf")};
  d.run({[&] { d.client.connectToServer(); }, [&] { d.client.ehlo(); }, [&] { d.client.data(); }});
  ASSERT_EQ(d.done.size(), 3);
  // The message is built before the command goes out, so an unreadable attachment fails while the
  // server has not yet been told to expect data.
  EXPECT_EQ(d.done[2].error, kErrLocal);
  EXPECT_FALSE(d.server.written().contains("DATA"));
}

TEST(SmtpClient, SilentServerTimesOut) {
  Driver d({"S: 220 x", "C: EHLO client.example.test"});
  // Far below the 5000 ms that run() waits, so it is the client's own timeout that ends the
  // request.
  d.client.timeoutMs = 50;
  d.run({[&] { d.client.connectToServer(); }, [&] { d.client.ehlo(); }});
  ASSERT_EQ(d.done.size(), 2);
  EXPECT_EQ(d.done[1].rq, SmtpRequest::Ehlo);
  EXPECT_EQ(d.done[1].error, kErrTimeout);
  // The timeout also closes the session; otherwise a late answer could be taken for the reply to a
  // later command.
  EXPECT_EQ(d.client.state(), SmtpConnectionState::Disconnected);
}
