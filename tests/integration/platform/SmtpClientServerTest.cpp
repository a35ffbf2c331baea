/*
 * Sends one mail through the SMTP client as a chain of callbacks: connectToServer() starts it, and
 * each request that completes without error launches the next from onRequestDone. QUIT or the
 * first error sets the finished flag that the test waits for. Every result is collected on the way
 * and judged afterwards, and the mail is then read back from the server to confirm recipient and
 * login.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "SmtpClient.h"
#include "SmtpTestServer.h"
#include "TestPeers.h"
#include "TestSupport.h"
#include "TlsContext.h"

using namespace platform;
using testsupport::SmtpTestServer;

// The whole explicit-TLS conversation against a real server: EHLO, STARTTLS, EHLO again,
// AUTH (offered only after the upgrade), envelope and data.
TEST(SmtpClientServer, StartTlsSession) {
  VELMORA_REQUIRE_PEER(SmtpTestServer::isAvailable(), "SMTP server (python3-aiosmtpd, openssl)");
  SmtpTestServer server(QStringLiteral("anna@example.test"), QStringLiteral("secret"),
                        SmtpTestServer::Mode::StartTls);
  ASSERT_TRUE(server.start()) << server.errorString().toStdString();
  QTemporaryDir folder;
  // The certificate must lie in the folder before prepare() runs, so that the configuration taken
  // from the context can trust this server.
  ASSERT_TRUE(QFile::copy(server.certificateFile(), folder.filePath(QStringLiteral("TrustedCABundle.pem"))));
  TlsContext ctx;
  ctx.materialFolder = folder.path();
  ctx.prepare();

  SmtpClient c;
  c.host = QStringLiteral("127.0.0.1");
  c.port = server.port();
  c.tlsMode = SmtpTlsMode::Explicit;
  c.tlsConfiguration = ctx.configuration();
  c.userName = server.user();
  c.password = server.password();
  c.sender = QStringLiteral("anna@example.test");
  c.addRecipients(QStringLiteral("bob@example.test"));
  c.message.from = QStringLiteral("Anna <anna@example.test>");
  c.message.to = QStringLiteral("bob@example.test");
  c.message.subject = QStringLiteral("Über STARTTLS");
  c.message.plainText = QStringLiteral("Hallo");

  QList<std::pair<SmtpRequest, int>> done;
  QStringList mechsBefore;
  int ehlos = 0;
  bool finished = false;
  // The lambda captures the test's locals by reference, so they have to live as long as requests
  // can still complete.
  c.onRequestDone = [&](SmtpRequest rq, int e) {
    done.append({rq, e});
    // An error starts no further request, so the wait ends at once and the failed request stays
    // last in the list.
    if (e != 0) {
      finished = true;
      return;
    }
    switch (rq) {
      case SmtpRequest::Connect:
        c.ehlo();
        break;
      case SmtpRequest::Ehlo:
        // EHLO completes twice, and only the counter tells the two apart: the first leads to
        // STARTTLS, the second to AUTH. The mechanisms are copied at the first, before the
        // encrypted EHLO can bring a new list.
        if (++ehlos == 1) {
          mechsBefore = c.serverAuthMechanisms();
          EXPECT_TRUE(c.serverOffersStartTls());
          c.startTls();
        } else {
          c.auth();
        }
        break;
      case SmtpRequest::StartTls:
        c.ehlo();
        break;
      case SmtpRequest::Auth:
        c.mailFrom();
        break;
      case SmtpRequest::MailFrom:
        c.rcptTo();
        break;
      case SmtpRequest::RcptTo:
        c.data();
        break;
      case SmtpRequest::Data:
        c.quit();
        break;
      // QUIT has no case of its own and ends the conversation here.
      default:
        finished = true;
        break;
    }
  };
  c.connectToServer();
  ASSERT_TRUE(testsupport::waitFor([&] { return finished; }, 20000));
  // An aborted conversation ends with another request and fails here. The list cannot be empty,
  // because the callback appends before it sets the flag.
  ASSERT_EQ(done.last().first, SmtpRequest::Quit);
  for (const auto& d : done) EXPECT_EQ(d.second, 0) << int(d.first) << " " << c.errorMessage().toStdString();
  EXPECT_TRUE(mechsBefore.isEmpty());  // no login offered in the clear
  ASSERT_TRUE(server.waitForMessages(1, 10000));
  const SmtpTestServer::Message m = server.messages().first();
  EXPECT_EQ(m.rcptTos, QStringList{"bob@example.test"});
  EXPECT_FALSE(m.authUser.isEmpty());
}
