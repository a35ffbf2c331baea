// The SMTP side of the mail clients' wrapper against transcripts: connection tests, a
// refused log-in, one send at a time, the request names, the numbering of inline images.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "FakeMailServer.h"
#include "ICSHelp.h"
#include "ProtocolCapture.h"
#include "TestSupport.h"

// A connection test logs in, names a sender and quits without handing over a mail, so the
// transcript goes from MAIL FROM straight to QUIT.
TEST(ICSHelp, PlainConnectionTestDoesNotHoldBackTheOutbox) {
  TICSMailManager mm;
  testsupport::FakeMailServer server(
      QStringList{"S: 220 x", "C: EHLO h5", "S: 250-x", "S: 250 AUTH PLAIN", "C: AUTH PLAIN AGFubmEAc2VjcmV0",
                  "S: 235 ok", "C: MAIL FROM:<anna>", "S: 250 ok", "C: QUIT", "S: 221 bye"});
  mm.TransportFactory = server.transportFactory();
  QStringList shown;
  mm.OnVerbindungstestMessage = [&](const QString& t, bool) { shown << t; };
  mm.VerbindungstestSmtp("anna", "secret", "anna@example.test", "127.0.0.1", "25", false);
  // The client exists only once the test has been started, so its name is set here. This is still
  // in time for the scripted "EHLO h5", because the dialogue runs inside waitFor below.
  mm.HtmlSmtpCli->heloName = QStringLiteral("h5");
  ASSERT_TRUE(testsupport::waitFor([&] { return mm.SmtpGlobalResult != SmtpGlobalResultStart; }, 5000));
  EXPECT_TRUE(server.mismatches().isEmpty()) << server.mismatches().join(u'\n').toStdString();
  EXPECT_EQ(shown, QStringList{"Smtp-Verbindungstest ist erfolgreich"});
  EXPECT_EQ(mm.SmtpGlobalResult, SmtpGlobalResultQuit);
  // The plain test reports through SmtpGlobalResult alone. Had it set SmtpSSLGlobalResult to
  // SmtpGlobalResultStart, a send over SSL would wait for it, as
  // SendWhileAnotherRunsIsRefusedAfterTheWait shows.
  EXPECT_EQ(mm.SmtpSSLGlobalResult, SmtpGlobalResultNone);
}

TEST(ICSHelp, PlainFailureSendsNoQuit) {
  TICSMailManager mm;
  testsupport::FakeMailServer server(QStringList{
      "S: 220 x", "C: EHLO h5", "S: 250-x", "S: 250 AUTH LOGIN", "C: AUTH LOGIN", "S: 334 VXNlcm5hbWU6",
      "C: YW5uYQ==", "S: 334 UGFzc3dvcmQ6", "C: d3Jvbmc=", "S: 535 5.7.8 no"});
  mm.TransportFactory = server.transportFactory();
  QStringList shown;
  mm.OnVerbindungstestMessage = [&](const QString& t, bool) { shown << t; };
  mm.VerbindungstestSmtp("anna", "wrong", "anna@example.test", "127.0.0.1", "", false);
  mm.HtmlSmtpCli->heloName = QStringLiteral("h5");
  ASSERT_TRUE(testsupport::waitFor([&] { return mm.SmtpGlobalResult != SmtpGlobalResultStart; }, 5000));
  EXPECT_EQ(mm.SmtpGlobalResult, SmtpGlobalResultError);
  // The message carries the reply code, a slash and then the server's whole line, which is why 535
  // appears twice.
  EXPECT_EQ(shown, QStringList{"Smtp-Verbindungstest ist fehlgeschlagen!\r\n535 / 535 5.7.8 no"});
  // The transcript ends with the refusal. That it was played to its end shows the failure came
  // from the 535 answer and not from an earlier break.
  EXPECT_TRUE(server.finished());
  EXPECT_FALSE(server.written().contains("QUIT"));
}

TEST(ICSHelp, SendWhileAnotherRunsIsRefusedAfterTheWait) {
  TICSMailManager mm;
  mm.SendWaitLimitMs = 30;
  // Setting the state by hand stands in for a send in progress. Nothing ever ends it, so the call
  // below has to give up after its 30 ms limit.
  mm.SmtpSSLGlobalResult = SmtpGlobalResultStart;
  testsupport::ProtocolCapture capture;
  EXPECT_FALSE(mm.ICSSendMailExSSL("u", "p", "127.0.0.1", "1", "a@x.de", "a@x.de", "b@x.de", "", "", "s", "t",
                                   "", "", false, false, 0, "", false));
  EXPECT_EQ(mm.SslHtmlSmtpCli, nullptr);  // nothing was started
  // The state belongs to the send that is running, so the refused call must leave it as it was.
  EXPECT_EQ(mm.SmtpSSLGlobalResult, SmtpGlobalResultStart);
  // How many wait entries fit into 30 ms depends on the machine, so only the first is required.
  EXPECT_GE(capture.count(ptSocket, QStringLiteral("ssl smtp wait... smtp is in work")), 1);
}

TEST(ICSHelp, RequestNames) {
  struct Case {
    int code;
    const char* smtp;
    const char* pop3;
  };
  // The rows sit at the ends of both name tables: 16 is the last SMTP code, 22 the last POP3 code,
  // and 17 is known to POP3 only. 23 and -1 lie outside both and give the fallback text.
  const Case cases[] = {{0, "smtpConnect", "pop3Connect"},
                        {5, "smtpData", "pop3Stat"},
                        {13, "smtpCalcMsgSize", "pop3Uidl"},
                        {16, "smtpCustom", "pop3Auth"},
                        {17, "unknown smtpResult!", "pop3OpenEx"},
                        {22, "unknown smtpResult!", "pop3Custom"},
                        {23, "unknown smtpResult!", "unknown Pop3Request!"},
                        {-1, "unknown smtpResult!", "unknown Pop3Request!"}};
  for (const Case& c : cases) {
    EXPECT_EQ(TICSMailManager::SmtpRequestName(c.code), QByteArray(c.smtp)) << c.code;
    EXPECT_EQ(TICSMailManager::Pop3RequestName(c.code), QByteArray(c.pop3)) << c.code;
  }
}

TEST(ICSHelp, ImageNumberingTouchesOnlyHeaderLines) {
  TICSMailManager mm;
  QTemporaryDir dir, program;
  mm.ProgramFolder = program.path();
  const QString png = dir.filePath(QStringLiteral("bild.png"));
  ASSERT_TRUE(testsupport::writeFile(png, QByteArray("\x89PNG\r\n\x1a\n", 8)));
  testsupport::FakeMailServer server(QStringList{
      "S: 220 x", "C: EHLO h5", "S: 250 x", "C: MAIL FROM:<a@x.de>", "S: 250 ok", "C: RCPT TO:<b@x.de>",
      "S: 250 ok", "C: DATA", "S: 354 go", "C: <data>", "S: 250 ok", "C: QUIT", "S: 221 bye"});
  mm.TransportFactory = server.transportFactory();
  // A mail text that quotes MIME header lines must arrive as written.
  const QString text = QStringLiteral("Content-Type: image/png\nContent-Disposition: attachment\n");
  ASSERT_TRUE(mm.ICSSendMailExSSL("", "", "127.0.0.1", "465", "a@x.de", "A <a@x.de>", "b@x.de", "", "",
                                  "Bild", text, "", png, false, false, 0, "", false));
  mm.SslHtmlSmtpCli->heloName = QStringLiteral("h5");
  // Waiting for the quit state itself, not just for the end of the start state, means that a
  // failed send runs into the timeout and fails here.
  ASSERT_TRUE(testsupport::waitFor([&] { return mm.SmtpSSLGlobalResult == SmtpGlobalResultQuit; }, 5000));
  EXPECT_TRUE(server.mismatches().isEmpty()) << server.mismatches().join(u'\n').toStdString();
  // The quoted "Content-Type: image/png" in the text must not be counted as an image; if it were,
  // the counter would stand at 2.
  EXPECT_EQ(mm.ImageCounter, 1);
  EXPECT_TRUE(server.dataBody().contains("Content-Disposition: attachment"));
  EXPECT_TRUE(server.dataBody().contains("Content-Id: <image1.png@1>"));
  // The one hit is the line quoted in the text, so the image part brings no Content-Disposition of
  // its own.
  EXPECT_EQ(server.dataBody().count("Content-Disposition:"), 1);
}
