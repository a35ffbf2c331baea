// The SMTP side of the mail clients' wrapper against a real SMTP server (aiosmtpd).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>

#include "DataRoot.h"
#include "ICSHelp.h"
#include "ProtocolCapture.h"
#include "SmtpTestServer.h"
#include "SuiteServer.h"
#include "TestPeers.h"
#include "TestSupport.h"

namespace {

using testsupport::header;
using testsupport::partOfType;
using testsupport::SmtpTestServer;

// Changes one deployment setting for the running program. The value has to be in the file before
// the cached settings are reset, hence the explicit sync(): without it QSettings may write only
// when ini is destroyed, after the reset.
void setDeployment(const QString& key, const QString& value) {
  QSettings ini(platform::dataRoot() + QStringLiteral("/Velmora/Mail/Settings.ini"), QSettings::IniFormat);
  ini.setValue(QStringLiteral("Deployment/") + key, value);
  ini.sync();
  platform::resetDeploymentSettings();
}

// One reported step of a send. The error is 0 on success, otherwise an SMTP reply code such as 535
// or a platform code such as kErrTlsHandshake.
struct StateEvent {
  QByteArray name;
  int error;
};

// One SMTP server serves the whole suite, while each test has its own manager. A send returns
// early and reports its steps to recorder(), which fills events; waitDone() lets it run to the
// end, and then the tests compare the events with what the server received.
class ICSHelpSmtp : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server.start(); }
  static void TearDownTestSuite() { server.stop(); }

  void SetUp() override {
    VELMORA_REQUIRE_PEER(server, "SMTP server (python3-aiosmtpd, openssl)");
    // The setting lives in a file and outlasts a test, so it is set again here in case an earlier
    // test stopped before restoring it.
    setDeployment(QStringLiteral("TlsVerifyPeer"), QStringLiteral("1"));
    // The program folder holds the server's certificate as trusted bundle.
    ASSERT_TRUE(
        QFile::copy(server->certificateFile(), programDir.filePath(QStringLiteral("TrustedCABundle.pem"))));
    mm.ProgramFolder = programDir.path();
    mm.OnVerbindungstestMessage = [this](const QString& text, bool ok) {
      testMessages << std::make_pair(text, ok);
    };
    // The server's list grows over the suite, so this size is also the index of the next message
    // to arrive.
    before = server->messages().size();
  }

  // The returned handler holds a pointer to the fixture and also checks that events come from this
  // test's manager.
  TOnSmtpStateEvent recorder() {
    return [this](TICSMailManager* sender, const QByteArray& name, int error) {
      EXPECT_EQ(sender, &mm);
      events.append({name, error});
    };
  }
  QList<QByteArray> eventNames() const {
    QList<QByteArray> n;
    for (const auto& e : events) n << e.name;
    return n;
  }
  // Quit and None count as the end, Error does not, because the client still says QUIT after an
  // error. Call it only after a send was started, as None also counts as done. A repeated run
  // relies on the new call having left the previous end state by the time it returns.
  bool waitDone() {
    return testsupport::waitFor(
        [this] {
          return mm.SmtpSSLGlobalResult == SmtpGlobalResultQuit ||
                 mm.SmtpSSLGlobalResult == SmtpGlobalResultNone;
        },
        20000);
  }
  // Returns the path even when writing failed; the failure is recorded and the test goes on.
  QString file(const QString& name, const QByteArray& data) {
    const QString p = dataDir.filePath(name);
    EXPECT_TRUE(testsupport::writeFile(p, data));
    return p;
  }
  // Sends a short plain text mail to one recipient, with no attachments and no copy file. The
  // result says only that the send was started: a wrong password or an untrusted server still
  // gives true and shows up later in the events.
  bool sendSimple(const QString& password, const QString& subject = QStringLiteral("Hallo")) {
    return mm.ICSSendAnyMailEx(server->user(), password, QStringLiteral("127.0.0.1"),
                               QString::number(server->port()), QStringLiteral("anna@example.test"),
                               QStringLiteral("Anna <anna@example.test>"), QStringLiteral("bob@example.test"),
                               QString(), QString(), subject, QStringLiteral("Text"), QString(), QString(),
                               false, true, false, 0, QString(), recorder(), nullptr, false);
  }

  static testsupport::SuiteServer<SmtpTestServer> server;
  TICSMailManager mm;
  QTemporaryDir programDir, dataDir;
  QList<StateEvent> events;
  QList<std::pair<QString, bool>> testMessages;
  int before = 0;
};

testsupport::SuiteServer<SmtpTestServer> ICSHelpSmtp::server;

}  // namespace

TEST_F(ICSHelpSmtp, HtmlMailWithAttachmentsReachesTheServerAsBuilt) {
  // Binary content after the PDF mark: i * 7 cut to a byte runs through all 256 values, zero bytes
  // and bare line ends included, so damage in transport would show.
  QByteArray pdf("%PDF-1.4\n");
  for (int i = 0; i < 3000; ++i) pdf.append(char(i * 7));
  // The line holding a single dot would end the message early if it were not dot stuffed, and
  // \xC3\xBC is a UTF-8 "ü".
  const QByteArray ics(
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nSUMMARY:Besprechung \xC3\xBC\r\n.\r\nEND:VCALENDAR\r\n");
  // The lengths count the bytes: 8 of signature plus 5 for "first" or 6 for "second". The contents
  // differ so that the order of the images can be checked.
  const QByteArray png1("\x89PNG\r\n\x1a\nfirst", 13), png2("\x89PNG\r\n\x1a\nsecond", 14);
  // Paths are joined with semicolons, the last one closed by one too. The upper-case extension of
  // Termin.ICS must not keep it from being recognised.
  const QString attachments =
      file(QStringLiteral("Bericht.pdf"), pdf) + u';' + file(QStringLiteral("Termin.ICS"), ics) + u';' +
      file(QStringLiteral("a.png"), png1) + u';' + file(QStringLiteral("b.png"), png2) + u';';
  // Lines starting with one and two dots check that dot stuffing is undone exactly.
  const QString plain = QStringLiteral("Grüße,\n.eine Zeile mit Punkt\n..und zwei\nEnde");
  // The references count the images in attachment order: a.png is image1.png@1 and b.png is
  // image2.png@2, whatever the files are called.
  const QString html =
      QStringLiteral("<p>Grüße <img src=\"cid:image1.png@1\"><img src=\"cid:image2.png@2\"></p>");
  // Umlauts and a dash need encoding, and the length needs folding; the reader must get back one
  // unbroken line.
  const QString subject =
      QStringLiteral("Grüße aus Köln – ein längerer Betreff, der gefaltet werden muss, weil er lang ist");
  const QString copy = dataDir.filePath(QStringLiteral("copy.txt"));
  int ready = 0;
  // The recipients cover the awkward forms: a semicolon between addresses, a comma inside a quoted
  // name, a non-ASCII name, and a hidden address that may appear only in the envelope.
  ASSERT_TRUE(mm.ICSSendAnyMailEx(
      server->user(), server->password(), QStringLiteral("127.0.0.1"), QString::number(server->port()),
      QStringLiteral("anna@example.test"), QStringLiteral("Anna Beispiel <anna@example.test>"),
      QStringLiteral("Bob <bob@example.test>; \"Doe, Carl\" <carl@example.test>"),
      QStringLiteral("Cäcilie Ü <cc@example.test>"), QStringLiteral("hidden@example.test"), subject, plain,
      html, attachments, true, true, false, 1, copy, recorder(), [&](platform::SmtpClient*) { ++ready; },
      true));
  ASSERT_TRUE(waitDone());
  EXPECT_EQ(mm.SmtpSSLGlobalResult, SmtpGlobalResultQuit);
  // The order of the steps is fixed; smtpToFile comes between data and quit, as a copy file was
  // asked for.
  EXPECT_EQ(eventNames(), (QList<QByteArray>{"smtpConnect", "smtpEhlo", "smtpAuth", "smtpMailFrom",
                                             "smtpRcptTo", "smtpData", "smtpToFile", "smtpQuit"}));
  for (const auto& e : events) EXPECT_EQ(e.error, 0) << e.name.constData();
  EXPECT_EQ(ready, 1);
  EXPECT_EQ(mm.ImageCounter, 2);

  // The client being done does not prove that the server has recorded the message yet, so this
  // waits separately.
  ASSERT_TRUE(server->waitForMessages(before + 1, 10000));
  const SmtpTestServer::Message m = server->messages().at(before);
  EXPECT_EQ(m.mailFrom, QStringLiteral("anna@example.test"));
  // The envelope holds bare addresses in the order To, Cc, Bcc.
  EXPECT_EQ(m.rcptTos,
            (QStringList{"bob@example.test", "carl@example.test", "cc@example.test", "hidden@example.test"}));
  EXPECT_FALSE(m.authUser.isEmpty());
  EXPECT_FALSE(m.data.contains("hidden@example.test"));  // BCC stays out of every header
  EXPECT_EQ(testsupport::readFile(copy), m.data);        // the copy is the message as sent

  const QJsonObject d = SmtpTestServer::describe(m.file);
  ASSERT_FALSE(d.isEmpty());
  EXPECT_TRUE(d.value(QStringLiteral("defects")).toArray().isEmpty());
  EXPECT_EQ(header(d, "from"), QStringLiteral("Anna Beispiel <anna@example.test>"));
  // The semicolon of the input has become the comma a header needs, and the quotes keep the comma
  // in the name from splitting it.
  EXPECT_EQ(header(d, "to"), QStringLiteral("Bob <bob@example.test>, \"Doe, Carl\" <carl@example.test>"));
  EXPECT_EQ(header(d, "cc"), QStringLiteral("Cäcilie Ü <cc@example.test>"));
  EXPECT_EQ(header(d, "subject"), subject);
  EXPECT_EQ(header(d, "x-mailer"), QStringLiteral("Velmora Mail / MailMessage"));
  EXPECT_EQ(header(d, "x-priority"), QStringLiteral("1"));
  EXPECT_TRUE(header(d, "bcc").isEmpty());

  const QJsonArray parts = d.value(QStringLiteral("parts")).toArray();
  QStringList types;
  for (const QJsonValue& v : parts) types << v.toObject().value(QStringLiteral("type")).toString();
  // Containers are listed before their contents: mixed holds the alternative with its two texts,
  // then the attachments in the given order.
  EXPECT_EQ(types, (QStringList{"multipart/mixed", "multipart/alternative", "text/plain", "text/html",
                                "application/pdf", "application/ics", "image/png", "image/png"}));
  QString plainBack =
      partOfType(parts, QStringLiteral("text/plain")).value(QStringLiteral("text")).toString();
  // Mail text travels with CRLF, while the original uses LF, so line ends are evened out before
  // comparing.
  plainBack.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  EXPECT_EQ(plainBack.toStdString(), plain.toStdString());
  QString htmlBack = partOfType(parts, QStringLiteral("text/html")).value(QStringLiteral("text")).toString();
  htmlBack.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  EXPECT_EQ(htmlBack.toStdString(), html.toStdString());
  const QJsonObject pdfPart = partOfType(parts, QStringLiteral("application/pdf"));
  EXPECT_EQ(pdfPart.value(QStringLiteral("filename")).toString(), QStringLiteral("Bericht.pdf"));
  EXPECT_EQ(pdfPart.value(QStringLiteral("disposition")).toString(), QStringLiteral("attachment"));
  // The description is JSON, which cannot hold raw bytes, so contents come as hex.
  EXPECT_EQ(QByteArray::fromHex(pdfPart.value(QStringLiteral("bytes_hex")).toString().toLatin1()), pdf);
  // The calendar file goes out as it is, typed application/ics with its charset.
  const QJsonObject icsPart = partOfType(parts, QStringLiteral("application/ics"));
  EXPECT_EQ(icsPart.value(QStringLiteral("charset")).toString(), QStringLiteral("utf-8"));
  EXPECT_NE(icsPart.value(QStringLiteral("cte")).toString(), QStringLiteral("base64"));
  // (Python's parser hands unencoded parts back with LF line ends.)
  EXPECT_EQ(QByteArray::fromHex(icsPart.value(QStringLiteral("bytes_hex")).toString().toLatin1())
                .replace("\n", "\r\n"),
            ics);
  for (int i = 0; i < 2; ++i) {
    const QJsonObject img = partOfType(parts, QStringLiteral("image/png"), i);
    // arg() fills both places of %1: for i = 0 this is <image1.png@1>. The header has angle
    // brackets, the cid: reference in the HTML has none.
    EXPECT_EQ(img.value(QStringLiteral("content_id")).toString(),
              QStringLiteral("<image%1.png@%1>").arg(i + 1));
    EXPECT_EQ(QByteArray::fromHex(img.value(QStringLiteral("bytes_hex")).toString().toLatin1()),
              i ? png2 : png1);
  }
}

TEST_F(ICSHelpSmtp, InvitationGoesOutAsTextCalendar) {
  // Passed in place of the plain text body; its METHOD line has to come back as the method
  // parameter of the content type.
  const QString ical = QStringLiteral("BEGIN:VCALENDAR\nMETHOD:REQUEST\nEND:VCALENDAR\n");
  // At 90 characters this is longer than the 78 recommended for a header line, and being pure
  // ASCII it tests folding without any encoding.
  const QString longSubject = QStringLiteral(
      "Einladung zur Besprechung der Quartalszahlen im grossen Sitzungssaal am Montag um neun Uhr");
  ASSERT_TRUE(mm.ICSSendAnyMailEx(
      server->user(), server->password(), QStringLiteral("127.0.0.1"), QString::number(server->port()),
      QStringLiteral("anna@example.test"), QStringLiteral("Anna <anna@example.test>"),
      QStringLiteral("bob@example.test"), QString(), QString(), longSubject, ical, QString(), QString(),
      false, true, true, 0, QString(), recorder(), nullptr, false));
  ASSERT_TRUE(waitDone());
  ASSERT_TRUE(server->waitForMessages(before + 1, 10000));
  const QJsonObject d = SmtpTestServer::describe(server->messages().at(before).file);
  const QJsonArray parts = d.value(QStringLiteral("parts")).toArray();
  // An invitation is a single part, without a multipart container around it.
  ASSERT_EQ(parts.size(), 1);
  const QJsonObject p = parts.first().toObject();
  EXPECT_EQ(p.value(QStringLiteral("type")).toString(), QStringLiteral("text/calendar"));
  EXPECT_EQ(p.value(QStringLiteral("params")).toObject().value(QStringLiteral("method")).toString(),
            QStringLiteral("REQUEST"));
  EXPECT_EQ(p.value(QStringLiteral("charset")).toString(), QStringLiteral("utf-8"));
  // Unlike the HTML mail above, this one carries no "/ MailMessage" in its mailer name.
  EXPECT_EQ(header(d, "x-mailer"), QStringLiteral("Velmora Mail"));
  EXPECT_EQ(header(d, "subject"), longSubject);  // folded on the wire, whole when read
}

TEST_F(ICSHelpSmtp, RefusedPasswordEndsWithQuitAfterTheError) {
  QList<TSmtpGlobalResult> statesAtEvents;
  ASSERT_TRUE(sendSimple(QStringLiteral("wrong")));
  // sendSimple() has put recorder() in place, so the wrapper goes on after it and before
  // waitDone(). The two lists stay in step only if no event fires in between.
  auto inner = mm.OnSmtpStateEvent;
  mm.OnSmtpStateEvent = [&](TICSMailManager* s, const QByteArray& n, int e) {
    // Taken before the inner handler runs, so it is the state the manager shows at the moment of
    // the event.
    statesAtEvents << mm.SmtpSSLGlobalResult;
    inner(s, n, e);
  };
  ASSERT_TRUE(waitDone());
  EXPECT_EQ(mm.SmtpSSLGlobalResult, SmtpGlobalResultQuit);
  // Connect, EHLO, the failed login and QUIT; nothing between login and QUIT is tried.
  ASSERT_EQ(events.size(), 4);
  EXPECT_EQ(events[2].name, QByteArray("smtpAuth"));
  EXPECT_EQ(events[2].error, 535);
  // The state is Error only at this point and Quit in the end, which is why waitDone() must not
  // stop at Error.
  EXPECT_EQ(statesAtEvents[2], SmtpGlobalResultError);
  EXPECT_EQ(events[3].name, QByteArray("smtpQuit"));
  EXPECT_EQ(server->messages().size(), before);
}

TEST_F(ICSHelpSmtp, SelfSignedServerIsRefusedUnlessTrusted) {
  QTemporaryDir bare;
  // Takes the place of the folder from SetUp(), so the server's certificate is known nowhere.
  mm.ProgramFolder = bare.path();
  testsupport::ProtocolCapture capture;
  ASSERT_TRUE(sendSimple(server->password()));
  ASSERT_TRUE(waitDone());
  ASSERT_FALSE(events.isEmpty());
  EXPECT_EQ(events.first().name, QByteArray("smtpConnect"));
  // The failed handshake is reported as the error of the connect step, so it is the first event.
  EXPECT_EQ(events.first().error, platform::kErrTlsHandshake);
  EXPECT_EQ(mm.SmtpSSLGlobalResult, SmtpGlobalResultQuit);
  EXPECT_EQ(capture.count(ptError, QStringLiteral("OnSslSmtpClientRequestDone")), 1);
  EXPECT_TRUE(QFileInfo(bare.filePath(QStringLiteral("TrustedCaStore"))).isDir());  // created on the way

  // A certificate in the store folder is trusted as well.
  events.clear();
  // Relies on the first attempt having created TrustedCaStore, since QFile::copy() makes no
  // folders.
  ASSERT_TRUE(
      QFile::copy(server->certificateFile(), bare.filePath(QStringLiteral("TrustedCaStore/test.pem"))));
  ASSERT_TRUE(sendSimple(server->password()));
  ASSERT_TRUE(waitDone());
  ASSERT_FALSE(events.isEmpty());
  EXPECT_EQ(events.last().name, QByteArray("smtpQuit"));
  // Index 5 follows connect, EHLO, login, MAIL FROM and RCPT TO; error 0 means that the server
  // took the message.
  EXPECT_EQ(events[5].name, QByteArray("smtpData"));
  EXPECT_EQ(events[5].error, 0);

  // Verification switched off reaches an untrusted server.
  QTemporaryDir bare2;
  // A fresh folder with neither bundle nor store, so only the setting below can let the send
  // through.
  mm.ProgramFolder = bare2.path();
  setDeployment(QStringLiteral("TlsVerifyPeer"), QStringLiteral("0"));
  events.clear();
  ASSERT_TRUE(sendSimple(server->password()));
  ASSERT_TRUE(waitDone());
  ASSERT_GE(events.size(), 6);
  EXPECT_EQ(events[5].name, QByteArray("smtpData"));
  EXPECT_EQ(events[5].error, 0);
  setDeployment(QStringLiteral("TlsVerifyPeer"), QStringLiteral("1"));
}

TEST_F(ICSHelpSmtp, ConnectionTestStopsAfterMailFrom) {
  // The connection test takes no handler as an argument, so it is set directly.
  mm.OnSmtpStateEvent = recorder();
  mm.VerbindungstestSmtp(server->user().toUtf8(), server->password().toUtf8(), "anna@example.test",
                         "127.0.0.1", QByteArray::number(server->port()), true);
  ASSERT_TRUE(waitDone());
  ASSERT_EQ(testMessages.size(), 1);
  EXPECT_EQ(testMessages[0], std::make_pair(QStringLiteral("Smtp-Verbindungstest ist erfolgreich"), true));
  // Stops before RCPT TO and DATA, so login and sender are checked without any mail going out.
  EXPECT_EQ(eventNames(),
            (QList<QByteArray>{"smtpConnect", "smtpEhlo", "smtpAuth", "smtpMailFrom", "smtpQuit"}));
  EXPECT_FALSE(mm.SmtpVerbindungsTest);

  // Only the messages are cleared; events keeps growing and is not looked at again.
  testMessages.clear();
  mm.VerbindungstestSmtp(server->user().toUtf8(), "wrong", "anna@example.test", "127.0.0.1",
                         QByteArray::number(server->port()), true);
  ASSERT_TRUE(waitDone());
  ASSERT_EQ(testMessages.size(), 1);
  EXPECT_FALSE(testMessages[0].second);
  // The first 535 is the error code, the second begins the server's answer; the wording after it
  // is left open.
  EXPECT_TRUE(testMessages[0].first.startsWith(
      QStringLiteral("SMTP-Verbindungstest ist fehlgeschlagen!\r\n535 / 535 ")))
      << testMessages[0].first.toStdString();
}

TEST_F(ICSHelpSmtp, SimpleSendCarriesReceiptRequests) {
  // The address with the name comes before the bare one here, the reverse of ICSSendAnyMailEx().
  // The last address carries a line break followed by a Bcc line, which must produce neither a
  // header nor a recipient.
  ASSERT_TRUE(mm.ICSSendAnyMail(
      server->user(), server->password(), QStringLiteral("127.0.0.1"), QString::number(server->port()),
      QStringLiteral("Anna <anna@example.test>"), QStringLiteral("anna@example.test"),
      QStringLiteral("bob@example.test"), QStringLiteral("Quittung"), QStringLiteral("<b>Hallo</b>"),
      QString(), true, true, QString(), QString(), QStringLiteral("bcc@example.test"), recorder(), true, true,
      "zustell@example.test", "lese@example.test\r\nBcc: x@evil.test", false));
  ASSERT_TRUE(waitDone());
  ASSERT_TRUE(server->waitForMessages(before + 1, 10000));
  const SmtpTestServer::Message m = server->messages().at(before);
  EXPECT_EQ(m.mailFrom, QStringLiteral("anna@example.test"));
  // Exactly the two intended recipients; the address behind the line break is not among them.
  EXPECT_EQ(m.rcptTos, (QStringList{"bob@example.test", "bcc@example.test"}));
  const QJsonObject d = SmtpTestServer::describe(m.file);
  EXPECT_EQ(header(d, "return-receipt-to"), QStringLiteral("zustell@example.test"));
  // Compares only the start, leaving open what becomes of the text after the line break.
  EXPECT_TRUE(header(d, "disposition-notification-to").startsWith(QStringLiteral("lese@example.test")));
  EXPECT_TRUE(header(d, "bcc").isEmpty());  // a line break in an address starts no header of its own
  EXPECT_EQ(header(d, "from"), QStringLiteral("Anna <anna@example.test>"));
  const QJsonArray parts = d.value(QStringLiteral("parts")).toArray();
  // The HTML body travels alone as a single part, without a plain text alternative beside it.
  ASSERT_EQ(parts.size(), 1);
  EXPECT_EQ(parts[0].toObject().value(QStringLiteral("type")).toString(), QStringLiteral("text/html"));
}
