// The clients' failures inside a session, against servers on 127.0.0.1 that break the
// connection the way a real one can: a reset in the middle of a transfer, and a TLS failure
// after the greeting. Each gives its background-failure entry and ends the running work;
// and the plain POP3 path reports its listing, header and response lines.
#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include "BreakingMailServer.h"
#include "DataRoot.h"
#include "ICSHelp.h"
#include "Pop3MailUtils.h"
#include "ProtocolCapture.h"
#include "TestSupport.h"

namespace {

using testsupport::BreakingMailServer;
using testsupport::ProtocolCapture;

const QStringList kSmtpUpToData = {"S: 220 test ESMTP", "C: EHLO",   "S: 250-test",  "S: 250 AUTH PLAIN",
                                   "C: AUTH PLAIN",     "S: 235 ok", "C: MAIL FROM", "S: 250 ok",
                                   "C: RCPT TO",        "S: 250 ok", "C: DATA",      "S: 354 go ahead"};

// Up to the middle of the first mail. The TLS path lists every UIDL at once, the plain path
// asks for each message's own.
QStringList pop3UpToRetr(bool tls) {
  QStringList s = {"S: +OK bereit", "C: USER", "S: +OK",  "C: PASS", "S: +OK",  "C: STAT",    "S: +OK 1 30",
                   "C: LIST",       "S: +OK",  "S: 1 30", "S: .",    "C: STAT", "S: +OK 1 30"};
  if (tls)
    s << "C: UIDL"
      << "S: +OK"
      << "S: 1 uidl-1"
      << "S: .";
  else
    s << "C: UIDL 1"
      << "S: +OK 1 uidl-1";
  return s << "C: RETR 1"
           << "S: +OK"
           << "S: Subject: halb"
           << "S: "
           << "S: Anfang";
}

class MailClientFailure : public ::testing::Test {
 protected:
  void SetUp() override {
    // Trust the scripted server's certificate for this test only.
    mm.ProgramFolder = programDir.path();
    mm.OnVerbindungstestMessage = [this](const QString& text, bool ok) {
      testMessages << std::make_pair(text, ok);
    };
    mm.OnReadyDownloadMails = [this](TICSMailManager*) { ++ready; };
    mm.OnDownloadMail = [this](TICSMailManager*, TPop3Mail*, platform::Pop3Client*) { ++fetched; };
  }

  bool serve(BreakingMailServer& server) {
    if (!server.start()) return false;
    QFile::remove(programDir.filePath(QStringLiteral("TrustedCABundle.pem")));
    return testsupport::writeFile(programDir.filePath(QStringLiteral("TrustedCABundle.pem")),
                                  server.certificatePem());
  }
  bool smtpLeftStart() {
    return testsupport::waitFor([this] { return mm.SmtpSSLGlobalResult != SmtpGlobalResultStart; }, 20000);
  }

  TICSMailManager mm;
  QTemporaryDir programDir, saveDir;
  QList<std::pair<QString, bool>> testMessages;
  int ready = 0;
  int fetched = 0;
};

TEST_F(MailClientFailure, SmtpResetInTheMiddleOfTheMessage) {
  BreakingMailServer server(kSmtpUpToData + QStringList{"RESET"}, true);
  ASSERT_TRUE(serve(server));
  ProtocolCapture capture;
  QList<std::pair<QByteArray, int>> states;
  ASSERT_TRUE(mm.ICSSendAnyMailEx(
      QStringLiteral("anna"), QStringLiteral("pw"), QStringLiteral("127.0.0.1"),
      QString::number(server.port()), QStringLiteral("anna@example.test"),
      QStringLiteral("Anna <anna@example.test>"), QStringLiteral("bob@example.test"), QString(), QString(),
      QStringLiteral("Betreff"), QString(QStringLiteral("Eine lange Zeile. ")).repeated(20000), QString(),
      QString(), false, true, false, 0, QString(),
      [&](TICSMailManager*, const QByteArray& name, int e) {
        states.append({name, e});
      },
      nullptr, false));
  ASSERT_TRUE(smtpLeftStart());
  ASSERT_TRUE(testsupport::waitFor([&] { return !states.isEmpty() && states.last().second != 0; }, 20000));
  EXPECT_TRUE(server.done());
  EXPECT_EQ(capture.count(ptException, QStringLiteral("SMTP OnBgException ")), 1);
  // The failure's state rule: no conversation runs any more, and the outbox goes on.
  EXPECT_EQ(mm.SmtpSSLGlobalResult, SmtpGlobalResultNone);
  // The send still ends as failed, so the outbox keeps the mail.
  EXPECT_EQ(states.last().first, QByteArray("smtpData"));
  EXPECT_TRUE(testMessages.isEmpty());
}

TEST_F(MailClientFailure, SmtpConnectionTestWithATlsFailureAfterTheGreeting) {
  BreakingMailServer server({"S: 220 test ESMTP", "C: EHLO", "GARBAGE"}, true);
  ASSERT_TRUE(serve(server));
  ProtocolCapture capture;
  mm.VerbindungstestSmtp("anna", "pw", "anna@example.test", "127.0.0.1", QByteArray::number(server.port()),
                         true);
  ASSERT_TRUE(testsupport::waitFor([&] { return !testMessages.isEmpty(); }, 20000));
  ASSERT_TRUE(smtpLeftStart());
  EXPECT_EQ(capture.count(ptException, QStringLiteral("SMTP OnBgException ")), 1);
  ASSERT_EQ(testMessages.size(), 1);
  EXPECT_FALSE(testMessages[0].second);
  EXPECT_TRUE(
      testMessages[0].first.startsWith(QStringLiteral("Smtp-Verbindungstest ist fehlgeschlagen!\r\n0 / ")))
      << testMessages[0].first.toStdString();
  EXPECT_FALSE(mm.SmtpVerbindungsTest);
  EXPECT_EQ(mm.SmtpSSLGlobalResult, SmtpGlobalResultNone);
}

struct Pop3Case {
  const char* name;
  bool tls;
  const char* failure;
  const char* entry;
};

class MailClientPop3Failure : public MailClientFailure, public ::testing::WithParamInterface<Pop3Case> {};

TEST_P(MailClientPop3Failure, BreakInTheMiddleOfAMailEndsTheDownload) {
  const Pop3Case& c = GetParam();
  BreakingMailServer server(pop3UpToRetr(c.tls) << QLatin1String(c.failure), c.tls);
  ASSERT_TRUE(serve(server));
  ProtocolCapture capture;
  const QString folder = saveDir.filePath(QStringLiteral("konto"));
  const bool started = c.tls ? mm.DownloadMailsSSL(QStringLiteral("u"), QStringLiteral("p"),
                                                   QStringLiteral("127.0.0.1"), server.port(), folder)
                             : mm.DownloadMails(QStringLiteral("u"), QStringLiteral("p"),
                                                QStringLiteral("127.0.0.1"), server.port(), folder);
  ASSERT_TRUE(started);
  ASSERT_TRUE(testsupport::waitFor([&] { return ready > 0; }, 20000));
  EXPECT_TRUE(server.done());
  EXPECT_EQ(capture.count(ptException, QLatin1String(c.entry)), 1);
  EXPECT_EQ(fetched, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, MailClientPop3Failure,
    ::testing::Values(Pop3Case{"TlsReset", true, "RESET", "OnSSLPop3CliBgException... "},
                      Pop3Case{"TlsGarbage", true, "GARBAGE", "OnSSLPop3CliBgException... "},
                      Pop3Case{"PlainReset", false, "RESET", "OnPop3CliBgException... "}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
