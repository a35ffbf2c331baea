/*
 * Tests the POP3 reply parser on its own, then the client against a scripted server. In the
 * scripts "S: " is a line the server sends, "C: " one it expects and "X:" closes the connection.
 * Pop3Driver chains the requests: the completion callback records each result and starts the next
 * step, until one fails or none is left. The tests then check the recorded results, the parsed
 * data and the bytes the client wrote. The last test feeds random input to the POP3 and SMTP
 * parsers together.
 */
#include <gtest/gtest.h>

#include "FakeMailServer.h"
#include "Pop3Client.h"
#include "Pop3ReplyParser.h"
#include "TestSupport.h"

using namespace platform;

TEST(Pop3ReplyParser, ByteByByte) {
  const QByteArray stream =
      "+OK ready\r\n+OK 2 messages\r\n1 120\r\n2 200\r\n.\r\n-ERR no such message\r\n+OK\r\n..dot\r\n.\r\n";
  Pop3ReplyParser p;
  QList<QByteArray> seen;
  // One entry per response in the stream. The third is true although its reply is -ERR: a negative
  // status has no body, so the parser must not wait for a closing dot there.
  const bool multi[] = {false, true, true, true};
  int response = 0;
  p.expectMultiline(multi[0]);
  for (char c : stream) {
    p.feed(QByteArray(1, c));
    QByteArray text;
    // One byte completes at most one line, but the loop still drains until None, as a caller with
    // larger chunks has to.
    for (;;) {
      const auto ev = p.next(text);
      if (ev == Pop3ReplyParser::Event::None) break;
      if (ev == Pop3ReplyParser::Event::Status) seen << (p.positive() ? "S+ " : "S- ") + text;
      if (ev == Pop3ReplyParser::Event::Line) seen << "L " + text;
      if (ev == Pop3ReplyParser::Event::End) seen << "E";
      // A response ends with its closing dot, or with the status line itself if no body follows.
      const bool complete =
          ev == Pop3ReplyParser::Event::End || (ev == Pop3ReplyParser::Event::Status && !p.inBody());
      // The parser must know the kind of the next response before its status line arrives. After
      // the fourth response the counter is 4 and the array is not read again.
      if (complete && ++response < 4) p.expectMultiline(multi[response]);
    }
  }
  EXPECT_EQ(seen, (QList<QByteArray>{"S+ +OK ready", "S+ +OK 2 messages", "L 1 120", "L 2 200", "E",
                                     "S- -ERR no such message", "S+ +OK", "L .dot", "E"}));
  EXPECT_FALSE(p.failed());

  Pop3ReplyParser bad;
  bad.feed("HELLO\r\n");
  QByteArray t;
  // The bad status line is noticed while reading events, so next() comes before the check of
  // failed().
  EXPECT_EQ(bad.next(t), Pop3ReplyParser::Event::None);
  EXPECT_TRUE(bad.failed());
  Pop3ReplyParser flood;
  // No line break at all: the parser has to give up on length instead of buffering without end.
  flood.feed(QByteArray(Pop3ReplyParser::kMaxLineLength + 2, 'x'));
  EXPECT_EQ(flood.next(t), Pop3ReplyParser::Event::None);
  EXPECT_TRUE(flood.failed());
}

namespace {

struct Pop3Driver {
  // Declared before the client, so it is destroyed after it; the client holds a transport factory
  // obtained from this server.
  testsupport::FakeMailServer server;
  Pop3Client client;
  QList<std::pair<Pop3Request, int>> done;
  QList<std::function<void()>> steps;
  bool stopped = false;

  explicit Pop3Driver(const QStringList& script) : server(script) {
    client.host = QStringLiteral("pop.example.test");
    client.port = 995;
    client.tlsMode = Pop3TlsMode::Implicit;
    client.userName = QStringLiteral("anna");
    client.password = QStringLiteral("secret");
    client.setTransportFactory(server.transportFactory());
    client.onRequestDone = [this](Pop3Request rq, int error) {
      done.append({rq, error});
      // The last request also stops the run, because its completion finds the list empty. A
      // successful run therefore leaves one entry in done per step.
      if (error != 0 || steps.isEmpty()) {
        stopped = true;
        return;
      }
      // The step leaves the list before it runs, so a request that completes inside the call
      // already finds its successor at the front.
      steps.takeFirst()();
    };
  }
  void run(QList<std::function<void()>> s) {
    steps = std::move(s);
    steps.takeFirst()();
    // A failed assertion only leaves run(), not the calling test, which is why the tests assert
    // the size of done before they index it.
    ASSERT_TRUE(testsupport::waitFor([this] { return stopped; }, 5000));
  }
};

}  // namespace

TEST(Pop3Client, FullSession) {
  Pop3Driver d({"S: +OK POP3 ready",
                "C: USER anna",
                "S: +OK",
                "C: PASS secret",
                "S: +OK logged in",
                "C: STAT",
                "S: +OK 2 320",
                "C: LIST",
                "S: +OK 2 messages",
                "S: 1 120",
                "S: 2 200",
                "S: .",
                "C: UIDL",
                "S: +OK",
                "S: 1 000000017a",
                "S: 2 000000018b",
                "S: .",
                "C: RETR 2",
                "S: +OK 200 octets",
                "S: Subject: hi",
                "S: Message-ID:",
                "S:  <abc@example.test>",
                "S: ",
                "S: ..leading dot",
                "S: body",
                "S: .",
                "C: DELE 1",
                "S: +OK deleted",
                "C: QUIT",
                "S: +OK bye",
                "X:"});
  QList<std::pair<int, qint64>> listed;
  QList<std::pair<int, QByteArray>> uidls;
  QList<QByteArray> lines;
  QList<QByteArray> commands;
  d.client.onListLine = [&](int n, qint64 s) { listed.append({n, s}); };
  d.client.onUidlLine = [&](int n, const QByteArray& u) { uidls.append({n, u}); };
  d.client.onMessageLine = [&](const QByteArray& l) { lines << l; };
  d.client.onCommand = [&](const QByteArray& l) { commands << l; };
  Pop3Client& c = d.client;
  d.run({[&] { c.connectToServer(); }, [&] { c.user(); }, [&] { c.pass(); }, [&] { c.stat(); },
         [&] {
           // STAT has been answered once this step starts, so its two numbers can be read here.
           EXPECT_EQ(c.msgCount(), 2);
           EXPECT_EQ(c.msgSize(), 320);
           c.list();
         },
         [&] { c.uidl(); }, [&] { c.retr(2); }, [&] { c.dele(1); }, [&] { c.quit(); }});
  EXPECT_TRUE(d.server.mismatches().isEmpty()) << d.server.mismatches().join(u'\n').toStdString();
  // Connecting counts as a request too: nine steps, nine completions.
  ASSERT_EQ(d.done.size(), 9);
  for (const auto& x : d.done) EXPECT_EQ(x.second, 0);
  EXPECT_EQ(listed, (QList<std::pair<int, qint64>>{{1, 120}, {2, 200}}));
  EXPECT_EQ(uidls, (QList<std::pair<int, QByteArray>>{{1, "000000017a"}, {2, "000000018b"}}));
  // The closing dot is not delivered, the empty line is, and "..leading dot" has lost its stuffed
  // dot.
  EXPECT_EQ(lines, (QList<QByteArray>{"Subject: hi", "Message-ID:", " <abc@example.test>", "", ".leading dot",
                                      "body"}));
  // The header's own line has no value here; the id comes from the folded line after it.
  EXPECT_EQ(c.messageId(), QByteArray("<abc@example.test>"));
  EXPECT_TRUE(commands.contains("PASS ****"));
  EXPECT_FALSE(commands.contains("PASS secret"));
  EXPECT_EQ(c.state(), Pop3ConnectionState::Disconnected);
}

TEST(Pop3Client, NegativeAnswersAndClosedConnections) {
  {
    Pop3Driver d({"S: +OK ready", "C: USER anna", "S: +OK", "C: PASS secret",
                  "S: -ERR [AUTH] Authentication failed."});
    d.run({[&] { d.client.connectToServer(); }, [&] { d.client.user(); }, [&] { d.client.pass(); }});
    ASSERT_EQ(d.done.size(), 3);
    // Index 2 is PASS, after connecting and USER. Every negative answer has this one code, so the
    // server's reason is found only in errorMessage().
    EXPECT_EQ(d.done[2].second, kPop3ErrNegative);
    EXPECT_EQ(d.client.errorMessage(), QStringLiteral("-ERR [AUTH] Authentication failed."));
  }
  {
    // Closed in the middle of a message: the request fails, it does not look complete.
    Pop3Driver d({"S: +OK ready", "C: RETR 1", "S: +OK", "S: Subject: x", "X:"});
    d.run({[&] { d.client.connectToServer(); }, [&] { d.client.retr(1); }});
    ASSERT_EQ(d.done.size(), 2);
    EXPECT_EQ(d.done[1].second, kErrConnectionClosed);
  }
  {
    Pop3Driver d({"S: +OK ready", "C: USER anna", "S: +OK"});
    // Written out as it is, this password would end the PASS line and add a DELE command. The
    // client has to refuse it locally, before sending.
    d.client.password = QStringLiteral("x\r\nDELE 1");
    d.run({[&] { d.client.connectToServer(); }, [&] { d.client.user(); }, [&] { d.client.pass(); }});
    ASSERT_EQ(d.done.size(), 3);
    EXPECT_EQ(d.done[2].second, kErrLocal);
    EXPECT_FALSE(d.server.written().contains("DELE"));
  }
}

#include <random>

#include "SmtpReplyParser.h"

// Random bytes in random chunks: both reply parsers stay bounded and never hang.
TEST(MailReplyParsers, SurviveGarbage) {
  // The fixed seed makes each run use the same bytes, so a failure can be repeated.
  std::mt19937 rng(20261217);
  const QByteArray alphabet("+-OKER0123456789 .\r\n\r\nxyz");
  for (int round = 0; round < 200; ++round) {
    QByteArray data;
    const int n = int(rng() % 2000);
    // Three of four bytes come from the alphabet of reply characters, with the line break listed
    // twice, so that some input gets past the first check; the rest are arbitrary bytes.
    for (int i = 0; i < n; ++i)
      data.append(rng() % 4 == 0 ? char(rng() % 256) : alphabet[int(rng() % alphabet.size())]);
    SmtpReplyParser smtp;
    Pop3ReplyParser pop3;
    for (qsizetype pos = 0; pos < data.size();) {
      const qsizetype len = qMin<qsizetype>(1 + rng() % 64, data.size() - pos);
      smtp.feed(data.mid(pos, len));
      pop3.feed(data.mid(pos, len));
      pos += len;
      SmtpReply r;
      while (smtp.next(r)) EXPECT_TRUE(r.code >= 100 && r.code <= 599);
      QByteArray t;
      int events = 0;
      while (pop3.next(t) != Pop3ReplyParser::Event::None) {
        // A round has fewer than 2000 bytes, so this many events would mean that next() reports
        // events without consuming input.
        ASSERT_LT(++events, 10000);
        // The kind of response may only be changed between responses, not within a body.
        if (!pop3.inBody()) pop3.expectMultiline(rng() % 2 == 0);
      }
    }
  }
}
