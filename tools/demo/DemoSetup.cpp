#include "DemoSetup.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcessEnvironment>
#include <QScreen>
#include <QStandardPaths>

#include "ApplicationUtils.h"
#include "DataRoot.h"
#include "FileHandlerUtils.h"
#include "KategorienUtils.h"
#include "LangUtils.h"
#include "LocalFolderUtils.h"
#include "MailKontenTblUtils.h"
#include "OptionsUtils.h"
#include "TestSupport.h"
#include "WindowsUtils.h"

namespace demo {

namespace {

// An RFC 2047 word for a header (UTF-8, Base64).
QByteArray encodedWord(const QString& Text) {
  return "=?UTF-8?B?" + Text.toUtf8().toBase64() + "?=";
}

QByteArray wrap76(const QByteArray& Base64) {
  QByteArray out;
  for (qsizetype i = 0; i < Base64.size(); i += 76) out += Base64.mid(i, 76) + "\r\n";
  return out;
}

struct MailText {
  QString FromName, FromAddress, ToName, ToAddress, Subject, Date, MessageID, Body;
  bool Latin1 = false;  // 8-bit ISO-8859-1 body instead of Base64 UTF-8
};

QByteArray build(const MailText& m) {
  QByteArray b;
  b += "From: " + encodedWord(m.FromName) + " <" + m.FromAddress.toLatin1() + ">\r\n";
  b += "To: " + m.ToName.toLatin1() + " <" + m.ToAddress.toLatin1() + ">\r\n";
  b += "Subject: " + encodedWord(m.Subject) + "\r\n";
  b += "Date: " + m.Date.toLatin1() + "\r\n";
  b += "Message-ID: <" + m.MessageID.toLatin1() + ">\r\n";
  b += "MIME-Version: 1.0\r\n";
  if (m.Latin1) {
    b += "Content-Type: text/plain; charset=iso-8859-1\r\nContent-Transfer-Encoding: 8bit\r\n\r\n";
    QString body = m.Body;
    b += body.replace(u'\n', QStringLiteral("\r\n")).toLatin1() + "\r\n";
  } else {
    b += "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: base64\r\n\r\n";
    QString body = m.Body;
    b += wrap76(body.replace(u'\n', QStringLiteral("\r\n")).toUtf8().toBase64());
  }
  return b;
}

SampleMail sample(const QString& User, const MailText& m, const QString& Keyword) {
  return {User, m.Subject, m.FromName + QStringLiteral(" <") + m.FromAddress + u'>', Keyword, build(m)};
}

QString anna() {
  return QString::fromLatin1(PopUser);
}

}  // namespace

QList<SampleMail> SampleMails(int PopCount, int ImapCount) {
  const QList<SampleMail> pop = {
      sample(
          anna(),
          {QStringLiteral("Jörg Müller"), QStringLiteral("joerg@example.test"),
           QStringLiteral("Anna Beispiel"), anna(), QStringLiteral("Grüße aus München"),
           QStringLiteral("Tue, 15 Dec 2026 10:11:12 +0100"), QStringLiteral("gruesse-muenchen@example.test"),
           QStringLiteral("Hallo Anna,\n\nherzliche Grüße aus München! Das Frühstück am Gärtnerplatz "
                          "war großartig.\n\nBis bald\nJörg\n"),
           false},
          QStringLiteral("Gärtnerplatz")),
      sample(anna(),
             {QStringLiteral("Bärbel Schröder"), QStringLiteral("baerbel@example.test"),
              QStringLiteral("Anna Beispiel"), anna(), QStringLiteral("Einladung zum Sommerfest"),
              QStringLiteral("Wed, 16 Dec 2026 08:30:00 +0100"), QStringLiteral("sommerfest@example.test"),
              QStringLiteral("Liebe Anna,\n\nam Samstag feiern wir im Straßencafé an der Isar. Für "
                             "Getränke ist gesorgt, bring gern Kuchen mit.\n\nBärbel\n"),
              true},
             QStringLiteral("Straßencafé")),
  };
  const QList<SampleMail> imap = {
      sample(QString::fromLatin1(ImapUser),
             {QStringLiteral("Stadtwerke Köln"), QStringLiteral("rechnung@example.test"),
              QStringLiteral("Imap Beispiel"), QString::fromLatin1(ImapUser),
              QStringLiteral("Ihre Rechnung für Dezember"), QStringLiteral("Wed, 16 Dec 2026 09:00:00 +0100"),
              QStringLiteral("rechnung-dezember@example.test"),
              QStringLiteral("Sehr geehrte Kundin,\n\nIhre Abschlagszahlung für Dezember beträgt 42,50 €. "
                             "Die Überweisung erfolgt wie gewohnt.\n\nMit freundlichen Grüßen\nIhre "
                             "Stadtwerke\n"),
              false},
             QStringLiteral("Abschlagszahlung")),
  };
  return pop.mid(0, PopCount) + imap.mid(0, ImapCount);
}

SampleMail LateMail(bool ForImap) {
  if (ForImap)
    return sample(QString::fromLatin1(ImapUser),
                  {QStringLiteral("Stadtwerke Köln"), QStringLiteral("rechnung@example.test"),
                   QStringLiteral("Imap Beispiel"), QString::fromLatin1(ImapUser),
                   QStringLiteral("Nachtrag zur Rechnung"), QStringLiteral("Thu, 17 Dec 2026 08:15:00 +0100"),
                   QStringLiteral("rechnung-nachtrag@example.test"),
                   QStringLiteral("Sehr geehrte Kundin,\n\nder Zählerstand wurde nachträglich korrigiert.\n\n"
                                  "Ihre Stadtwerke\n"),
                   false},
                  QStringLiteral("Zählerstand"));
  return sample(
      anna(),
      {QStringLiteral("Günther Weiß"), QStringLiteral("guenther@example.test"),
       QStringLiteral("Anna Beispiel"), anna(), QStringLiteral("Nachzügler: Fotos vom Ausflug"),
       QStringLiteral("Thu, 17 Dec 2026 07:45:00 +0100"), QStringLiteral("fotos-ausflug@example.test"),
       QStringLiteral("Hallo Anna,\n\ndie Fotos vom Ausflug zum Königssee sind fertig.\n\nGünther\n"), false},
      QStringLiteral("Königssee"));
}

Servers::Servers() = default;

Servers::~Servers() {
  Stop();
}

bool Servers::IsAvailable() {
  return testsupport::DovecotServer::isAvailable() && testsupport::SmtpTestServer::isAvailable();
}

bool Servers::Start() {
  FDovecot = std::make_unique<testsupport::DovecotServer>(QList<testsupport::DovecotServer::User>{
      {anna(), QString::fromLatin1(PopPassword)},
      {QString::fromLatin1(ImapUser), QString::fromLatin1(ImapPassword)}});
  if (!FDovecot->start()) {
    FError = QStringLiteral("Dovecot: ") + FDovecot->errorString();
    return false;
  }
  FSmtp = std::make_unique<testsupport::SmtpTestServer>(anna(), QString::fromLatin1(PopPassword));
  if (!FSmtp->start()) {
    FError = QStringLiteral("SMTP: ") + FSmtp->errorString();
    return false;
  }
  return true;
}

void Servers::Stop() {
  if (FSmtp) FSmtp->stop();
  if (FDovecot) FDovecot->stop();
}

bool Servers::Deliver(const SampleMail& Mail) {
  if (!FDovecot || !FDovecot->deliver(Mail.User, QStringLiteral("INBOX"), Mail.Bytes)) {
    FError = QStringLiteral("Zustellung fehlgeschlagen: ") + Mail.Subject;
    return false;
  }
  return true;
}

QByteArray Servers::TrustedCertificates() const {
  QByteArray pem;
  if (FDovecot) pem += testsupport::readFile(FDovecot->certificateFile());
  if (FSmtp) pem += testsupport::readFile(FSmtp->certificateFile());
  return pem;
}

bool WriteDataFolder(Servers& S, DataFolder* Result, QString* Error, int DownloadIntervalMs) {
  auto fail = [Error](const QString& Text) {
    if (Error) *Error = Text;
    return false;
  };
  MyApplicationManager->CheckFolder();
  // The accounts' standard folders keep their translated names as aliases, which the client
  // shows: without the word table beside the program they would all read "Language-Error".
  if (LangManager->LangItems.Count() == 0) {
    const QString table = QCoreApplication::applicationDirPath() + QStringLiteral("/Lang.txt");
    if (!QFileInfo(table).isFile() || !LangManager->LoadFromFile(table) ||
        LangManager->LangItems.Count() == 0)
      return fail(QStringLiteral("Wörtertabelle nicht ladbar: ") + table);
  }
  // The defaults of empty tables (the standard calendars among them) come with the load.
  FileHandler->LoadClasses();
  if (MailKonten->Count() != 0) return fail(QStringLiteral("Der Datenordner enthält schon Konten"));

  auto account = [&](TMailKontoTyp Typ, const char* User, const char* Password, const QByteArray& Name) {
    TMailKonto* konto = MailKonten->Add();
    konto->SetMailKontoTyp(Typ);
    konto->SetActive(true);
    konto->SetDescription(Name);
    konto->SetDisplayName(Name);
    konto->SetMailAdresse(User);
    konto->SetUserName(User);
    konto->SetPasswordPlain(Password);
    konto->SetUseSSL(true);
    konto->SetPOP3Server("127.0.0.1");
    konto->SetPOP3Port(S.Dovecot().pop3sPort());
    konto->SetIMAPServer("127.0.0.1");
    konto->SetIMAPPort(S.Dovecot().imapsPort());
    konto->SetSMTPServer("127.0.0.1");
    konto->SetSMTPPort(S.Smtp().port());
    konto->SetAuthentification(true);
    konto->CheckLocalFolderArchitektur();
    return konto;
  };
  TMailKonto* pop = account(MailKontoTypPop3, PopUser, PopPassword, "Anna Beispiel");
  TMailKonto* imap = account(MailKontoTypIMAP, ImapUser, ImapPassword, "Imap Beispiel");
  MailKonten->SetDefaultKonto(pop, true);

  // Mails of this sender get the category when they arrive.
  TKategorie* familie = Kategorien->Add();
  familie->SetBezeichnung(QStringLiteral("Familie"));
  familie->AutoItems().AddAddress(QStringLiteral("joerg@example.test"));

  TMail* mail = pop->Mails()->Add();
  mail->SetTransportDirection(TransportDirectionSend);
  mail->SetMailState(MailStatePostausgang);
  mail->SetLocalFolderID(pop->LocalFolders()->LocalFolderIDOfType(FolderTypePostausgang));
  mail->SetDest(QString::fromUtf8(OutboxReceiver));
  mail->SetSubject(QString::fromUtf8(OutboxSubject));
  mail->ParseEMailAddresses();
  if (!mail->LoadBlob()) return fail(QStringLiteral("Mail-Datei nicht ladbar"));
  // The composer keeps the plain text as UTF-8.
  mail->MailBlob()->SetPlainText(
      QStringLiteral("Hallo Bert,\r\n\r\npasst dir Dienstag um 10 Uhr? Danach gehen "
                     "wir zum Bäcker.\r\n\r\nViele Grüße\r\nAnna")
          .toUtf8());
  const bool saved = mail->SaveBlob();
  mail->UnloadBlob();
  if (!saved) return fail(QStringLiteral("Mail-Datei nicht gespeichert: ") + mail->GetBlobFileName());

  if (DownloadIntervalMs > 0) Options->SetPop3DownloadInterval(DownloadIntervalMs);
  FileHandler->SaveClasses();
  if (!QFileInfo::exists(FileHandler->GetMailKontenBinFile()) ||
      !QFileInfo::exists(FileHandler->GetKalenderBinFile()))
    return fail(QStringLiteral("Tabellen nicht gespeichert in ") + DatabaseFolder);

  if (Result) {
    Result->PopKontoID = pop->ID();
    Result->ImapKontoID = imap->ID();
    Result->OutboxMailID = mail->ID();
    Result->KategorieID = familie->ID();
  }
  return true;
}

bool PrepareProgramFolder(const QString& Folder, const QString& BinDir, const Servers& S, quint16 ServicePort,
                          QString* Error) {
  auto fail = [Error](const QString& Text) {
    if (Error) *Error = Text;
    return false;
  };
  if (!QDir().mkpath(Folder)) return fail(QStringLiteral("Ordner nicht anlegbar: ") + Folder);
  for (const char* name : {"VelmoraMailSrv", "Quillon"}) {
    const QString from = BinDir + u'/' + QLatin1String(name);
    const QString to = Folder + u'/' + QLatin1String(name);
    QFile::remove(to);
    if (!QFile::copy(from, to)) return fail(QStringLiteral("Kopie fehlgeschlagen: ") + from);
  }
  // The glyphs beside the programs: the tray notifier takes its icon from them.
  const QString glyphsFrom = BinDir + QStringLiteral("/Images/16x16");
  const QString glyphsTo = Folder + QStringLiteral("/Images/16x16");
  if (!QDir().mkpath(glyphsTo)) return fail(QStringLiteral("Ordner nicht anlegbar: ") + glyphsTo);
  for (const QString& name : QDir(glyphsFrom).entryList(QDir::Files)) {
    QFile::remove(glyphsTo + u'/' + name);
    if (!QFile::copy(glyphsFrom + u'/' + name, glyphsTo + u'/' + name))
      return fail(QStringLiteral("Kopie fehlgeschlagen: ") + glyphsFrom + u'/' + name);
  }
  // The mail connections trust these beside the system's authorities.
  if (!testsupport::writeFile(Folder + QStringLiteral("/TrustedCABundle.pem"), S.TrustedCertificates()))
    return fail(QStringLiteral("TrustedCABundle.pem nicht geschrieben"));
  if (!testsupport::writeFile(
          Folder + QStringLiteral("/VelmoraMailSrv.ini"),
          "[ServiceSocket]\nIP=127.0.0.1\nPort=" + QByteArray::number(ServicePort) + "\n"))
    return fail(QStringLiteral("VelmoraMailSrv.ini nicht geschrieben"));
  // The (empty) marker switches the service's debug log on.
  if (!testsupport::writeFile(Folder + QStringLiteral("/VelmoraMailSrv.log"), QByteArray()))
    return fail(QStringLiteral("Log-Marker nicht geschrieben"));
  return true;
}

bool PrepareClient(const QString& Folder, const QString& BinDir, quint16 ServicePort, bool MakerMachine,
                   QString* Error) {
  auto fail = [Error](const QString& Text) {
    if (Error) *Error = Text;
    return false;
  };
  for (const char* name : {"VelmoraMail", "Lang.txt"}) {
    const QString from = BinDir + u'/' + QLatin1String(name);
    const QString to = Folder + u'/' + QLatin1String(name);
    QFile::remove(to);
    if (!QFile::copy(from, to)) return fail(QStringLiteral("Kopie fehlgeschlagen: ") + from);
  }
  // The (empty) marker switches the client's debug log on.
  if (!testsupport::writeFile(Folder + QStringLiteral("/VelmoraMail.exe.log"), QByteArray()))
    return fail(QStringLiteral("Log-Marker nicht geschrieben"));
  const QString maker = Folder + QStringLiteral("/TeamHarlenz.txt");
  QFile::remove(maker);
  if (MakerMachine) {
    // The client compares the file with the code of the deployment settings of its data root,
    // which is this process's too; the first call makes the code.
    const QByteArray code =
        platform::deploymentSetting(QLatin1String(MakerMachineCodeSettingKey), QString(), true).toLatin1();
    if (code.isEmpty() || !testsupport::writeFile(maker, code))
      return fail(QStringLiteral("TeamHarlenz.txt nicht geschrieben"));
  }
  Options->SetUseService(true);
  Options->SetServiceIP("127.0.0.1");
  Options->SetServicePort(ServicePort);
  FileHandler->SaveClasses();
  return true;
}

HeadlessDisplay::HeadlessDisplay() = default;

HeadlessDisplay::~HeadlessDisplay() {
  Stop();
}

bool HeadlessDisplay::IsAvailable() {
  return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty();
}

bool HeadlessDisplay::Start() {
  Stop();
  FError.clear();
  // Xvfb picks a free display number itself and writes it to this pipe once it accepts
  // connections: no guessing of numbers, no race with other displays, no polling for a socket.
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    FError = QStringLiteral("pipe2 failed");
    return false;
  }
  const int writeEnd = fds[1];
  FProcess = std::make_unique<QProcess>();
  // The write end alone stays open across exec.
  FProcess->setChildProcessModifier([writeEnd] { ::fcntl(writeEnd, F_SETFD, 0); });
  FProcess->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  FProcess->setStandardOutputFile(QProcess::nullDevice());
  FProcess->start(QStringLiteral("Xvfb"),
                  {QStringLiteral("-displayfd"), QString::number(writeEnd), QStringLiteral("-screen"),
                   QStringLiteral("0"), QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"),
                   QStringLiteral("tcp"), QStringLiteral("-noreset")});
  const bool started = FProcess->waitForStarted(10000);
  ::close(writeEnd);
  QByteArray number;
  if (started) {
    // Up to ten seconds for the line "<number>\n"; an end of the pipe means Xvfb gave up.
    for (int waited = 0; waited < 10000 && !number.endsWith('\n');) {
      pollfd p{fds[0], POLLIN, 0};
      const int ready = ::poll(&p, 1, 100);
      if (ready < 0) break;
      if (ready == 0) {
        waited += 100;
        continue;
      }
      char buffer[32];
      const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
      if (n <= 0) break;
      number.append(buffer, n);
    }
  }
  ::close(fds[0]);
  bool ok = false;
  const int display = number.trimmed().toInt(&ok);
  if (!started || !ok || !number.endsWith('\n')) {
    FError = started ? QStringLiteral("Xvfb meldete keine Bildschirmnummer")
                     : QStringLiteral("Xvfb startet nicht");
    Stop();
    return false;
  }
  FName = u':' + QString::number(display);
  return true;
}

void HeadlessDisplay::Stop() {
  FName.clear();
  if (!FProcess) return;
  if (FProcess->state() != QProcess::NotRunning) {
    FProcess->terminate();
    if (!FProcess->waitForFinished(10000)) {
      FProcess->kill();
      FProcess->waitForFinished(5000);
    }
  }
  FProcess.reset();
}

int GrabScreenMain(int argc, char** argv, const QString& File) {
  qputenv("QT_QPA_PLATFORM", "xcb");
  QGuiApplication app(argc, argv);
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return 2;
  // The whole screen as the X server holds it, every program's windows included.
  return screen->grabWindow(0).save(File, "PNG") ? 0 : 1;
}

bool SaveScreenShot(const QString& Grabber, const QString& Display, const QString& File, QString* Error) {
  QProcess grab;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("DISPLAY"), Display);
  env.remove(QStringLiteral("WAYLAND_DISPLAY"));
  // The grabber ends at once: there is nothing to report on leaks.
  env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
  grab.setProcessEnvironment(env);
  grab.setProcessChannelMode(QProcess::MergedChannels);
  grab.start(Grabber, {QLatin1String(GrabScreenArgument), File});
  if (!grab.waitForFinished(30000)) {
    grab.kill();
    grab.waitForFinished(5000);
    if (Error) *Error = QStringLiteral("Bildschirmfoto: keine Antwort von ") + Grabber;
    return false;
  }
  if (grab.exitStatus() != QProcess::NormalExit || grab.exitCode() != 0 || !QFileInfo(File).size()) {
    if (Error)
      *Error = QStringLiteral("Bildschirmfoto fehlgeschlagen: ") +
               QString::fromLocal8Bit(grab.readAll()).trimmed();
    return false;
  }
  return true;
}

}  // namespace demo
