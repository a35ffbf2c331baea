// The outbox: the next waiting mail goes out through the ICS mail manager, and inline
// images travel as parts of the mail.
#include <QFileInfo>
#include <QTimer>
#include <exception>

#include "ApplicationUtils.h"
#include "AtomicFile.h"
#include "DateUtils.h"
#include "ICSHelp.h"
#include "MailManagerCalendar.h"
#include "MailManagerShared.h"
#include "MailManagerUtils.h"
#include "MailServerTblUtils.h"
#include "OptionsUtils.h"
#include "WindowsUtils.h"

using mailmanager::AccountAlive;
using mailmanager::Address;
using mailmanager::AddressLine;
using mailmanager::Hub;
using mailmanager::Protocol;
using mailmanager::SenderLine;

namespace {

bool SmtpIdle(const TICSMailManager* Ics) {
  return Ics->SmtpSSLGlobalResult == SmtpGlobalResultNone || Ics->SmtpSSLGlobalResult == SmtpGlobalResultQuit;
}

// Only letters, digits and "+.-" of an image type go into the HTML.
QString ImageType(QString Type) {
  Type.removeIf([](QChar c) {
    return !(c.isLetterOrNumber() && c.unicode() < 128) && c != u'+' && c != u'.' && c != u'-';
  });
  return Type.toLower();
}

}  // namespace

void TMailManager::TimerCheckSMTPOrderOnTimer() {
  TimerCheckSMTPOrder->stop();
  try {
    const bool idle = ICSManager && SmtpIdle(ICSManager) && MailKonten->OutBoxCount() > 0;
    // While the client runs, it sends (its tables own the outbox).
    if (idle && !(RunningAsService && (ClientRunning ? ClientRunning() : AppHandler->AppRunning())))
      SendNextOutBoxMail();
  } catch (const std::exception& e) {
    Protocol(ptException, QStringLiteral("TMailManager.TimerCheckSMTPOrderOnTimer... ") +
                              QString::fromLocal8Bit(e.what()));
  }
  TimerCheckSMTPOrder->start();
}

void TMailManager::PrepareSend(TMail* Mail, QString& Attachments, QString& Html, bool& IsVCalendar) {
  IsVCalendar = mailmanagercalendar::IsVCalendarMail(Mail);
  Attachments = Mail->SMTPAttachmentNames();
  if (!Mail->MailServerID().isEmpty()) {
    // The mail's own attachments travel inside the mail-server message.
    if (const TMailMessage* message = MailServers->MailMessageOfID(Mail->MailMessageID())) {
      const QString file = TMail::CreateSMTPMailMessageFileName(message->MessageID());
      if (!file.isEmpty()) Attachments = file + u';';
    }
  }
  Html = QString::fromUtf8(Mail->MailBlob()->HTMLText());
  if (Html.contains(QStringLiteral("src=\"data:image")))
    Html = ChangeInlineImagesToPartInfos(Mail, Html, Attachments);
}

// A line break in a recipient or sender text would start a new header line or a new
// command: such a mail stays in the outbox, reported once, and the next one goes.
TMail* TMailManager::FirstSendableOutBoxMail(TMailKonto* Konto) {
  const auto broken = [](const QString& Text) { return Text.contains(u'\r') || Text.contains(u'\n'); };
  const bool senderBroken = broken(Address(Konto)) || broken(platform::fromCp1252(Konto->DisplayName()));
  for (int i = 0; i < Konto->Mails()->Count(); ++i) {
    TMail* mail = Konto->Mails()->GetItem(i);
    if (mail->MailState() != MailStatePostausgang) continue;
    if (!senderBroken && !broken(mail->Dest()) && !broken(mail->CC()) && !broken(mail->BCC())) return mail;
    if (FRefusedOutBoxMails.contains(mail->ID())) continue;
    FRefusedOutBoxMails.insert(mail->ID());
    Protocol(ptError,
             QStringLiteral("TMailManager.SendNextOutBoxMail... Empfänger oder Absender enthält einen "
                            "Zeilenumbruch, die Mail wird nicht gesendet: ") +
                 mail->Subject());
  }
  return nullptr;
}

void TMailManager::SendNextOutBoxMail() {
  GlobalSendMail = nullptr;
  if (!ICSManager) return;
  for (int k = 0; k < MailKonten->Count(); ++k) {
    TMailKonto* konto = MailKonten->GetItem(k);
    if (konto->OutBoxCount() == 0) continue;
    if (!SmtpIdle(ICSManager)) return;
    TMail* mail = FirstSendableOutBoxMail(konto);
    if (!mail) continue;
    Hub([&](TMyEventHandler* h) { h->AddToSearchManager(this, mail); });
    mail->LoadBlob();
    GlobalSendMail = mail;
    FSendMailID = mail->ID();
    if (OnDoSendMail) OnDoSendMail(this, konto, mail);
    // The handler may have removed the mail or its account.
    if (!AccountAlive(konto) || konto->MailOfID(FSendMailID) != mail) {
      GlobalSendMail = nullptr;
      FSendMailID.clear();
      return;
    }
    QString attachments, html;
    bool calendar = false;
    PrepareSend(mail, attachments, html, calendar);
    const QString password = QString::fromUtf8(konto->PasswordPlain());
    ICSManager->GlobalSMTPMailID = mail->ID();
    ICSManager->ICSSendAnyMailEx(
        QString::fromUtf8(konto->UserName()), password, platform::fromCp1252(konto->SMTPServer()),
        QString::number(konto->SMTPPort()), Address(konto), SenderLine(konto), AddressLine(mail->Receivers()),
        AddressLine(mail->CCs()), AddressLine(mail->BCCs()), mail->Subject(),
        QString::fromUtf8(mail->MailBlob()->PlainText()), html, attachments, !html.isEmpty(), true, calendar,
        mail->Priority(), mail->CreateSMTPFileName(),
        [this](TICSMailManager*, const QByteArray& StateText, int Error) {
          ICSMailManagerOnSmtpStateEvent(StateText, Error);
        },
        [this](platform::SmtpClient* Sender) { ICSMailManagerOnReadySMTP(Sender); },
        !mail->MailMessageID().isEmpty());
    mail->UnloadBlob();
    return;
  }
}

void TMailManager::ICSMailManagerOnSmtpStateEvent(const QByteArray& StateText, int Error) {
  Protocol(ptInfo, QStringLiteral("TMailManager.ICSMailManagerOnSmtpStateEvent... ") +
                       QString::fromLatin1(StateText) + u' ' + QString::number(Error));
  if (OnSmtpStateEvent)
    OnSmtpStateEvent(this, ICSManager ? ICSManager->GlobalSMTPMailID : QByteArray(), StateText, Error);
}

void TMailManager::ICSMailManagerOnReadySMTP(QObject* Sender) {
  // The mail may have gone while the server took it: found again by its ID.
  TMail* mail = FSendMailID.isEmpty() ? nullptr : MailKonten->MailOfID(FSendMailID);
  GlobalSendMail = mail;
  if (mail) {
    TMailKonto* konto = mail->MailKonto();
    mail->SetMailState(MailStateSended);
    if (konto) {
      mail->SetLocalFolderID(konto->LocalFolders()->LocalFolderIDOfType(FolderTypeGesendete));
      const QByteArray outbox = konto->LocalFolders()->LocalFolderIDOfType(FolderTypePostausgang);
      Hub([&](TMyEventHandler* h) { h->UpdateMailStateInView(this, mail, outbox, false, false, true); });
    }
    mail->SetReaded(true);
    mail->SetReadedAt(Now());
    Hub([&](TMyEventHandler* h) {
      h->UpdateMailStateInView(this, mail, mail->LocalFolderID(), true, false, false);
    });
  }
  TOptions* options = Options;
  if (!RunningAsService && PlaySound && options->PlaySoundSmtp() &&
      QFileInfo::exists(options->PlaySoundSmtpFileName()))
    PlaySound(options->PlaySoundSmtpFileName());
  if (OnReadySMTP) OnReadySMTP(Sender, mail);
  TimerCheckSMTPOrder->start();
}

QString TMailManager::ChangeInlineImagesToPartInfos(TMail*, const QString& HTML, QString& Attachments) {
  static const QString marker = QStringLiteral("src=\"data:image");
  QString result = HTML;
  int i = 0;
  qsizetype from = 0;
  for (qsizetype c = result.indexOf(marker, from); c >= 0; c = result.indexOf(marker, from)) {
    // The comma must lie inside the attribute; a broken data URL stays as it is and the
    // search goes on behind it.
    const qsizetype quote = result.indexOf(u'"', c + 5);
    const qsizetype comma = result.indexOf(u',', c);
    from = c + marker.size();
    if (quote < 0 || comma < 0 || comma > quote) continue;
    QString data = result.mid(comma + 1, quote - comma - 1);
    data.remove(u'\r').remove(u'\n').remove(QStringLiteral("&#xA;"));
    const auto decoded = QByteArray::fromBase64Encoding(
        data.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty()) continue;
    const QString file =
        TempFolder + QStringLiteral("/Image") + QString::number(i + 1) + QStringLiteral(".png");
    if (!platform::writeFileAtomic(file, decoded.decoded)) {
      Protocol(ptError, QStringLiteral("Datei ") + file + QStringLiteral(" kann nicht gespeichert werden"));
      continue;
    }
    ++i;
    Attachments += file + u';';
    const QString cid =
        QStringLiteral("src=\"cid:image") + QString::number(i) + QStringLiteral(".png@") + QString::number(i);
    result.replace(c, quote - c, cid);
    from = c + cid.size();
  }
  return result;
}

QString TMailManager::CheckImagesInHTMLCode(TMail* Mail, const QString& HTML) {
  static const QString marker = QStringLiteral("src=\"cid:");
  QString result = HTML;
  const TPartInfos* parts = Mail && Mail->MailBlob() ? Mail->MailBlob()->PartInfos() : nullptr;
  qsizetype from = 0;
  for (qsizetype c = result.indexOf(marker, from); c >= 0; c = result.indexOf(marker, from)) {
    const qsizetype open = c + 4;  // the opening double quote
    const qsizetype close = result.indexOf(u'"', open + 1);
    from = open + 1;
    if (close < 0) break;
    const QString cid = result.mid(open + 5, close - open - 5);
    const TPartInfo* part = parts ? parts->PartInfoOfContentId(cid.toUtf8()) : nullptr;
    if (!part) continue;
    QString type = ImageType(QFileInfo(part->GetFileName()).suffix());
    if (type.isEmpty()) {
      const QByteArray ct = part->ContentType().toLower();
      type =
          ct.startsWith("image/") ? ImageType(QString::fromLatin1(ct.mid(6).split(';').first())) : QString();
    }
    if (type.isEmpty()) continue;
    const QString url = QStringLiteral("data:image/") + type + QStringLiteral(";base64,") +
                        QString::fromLatin1(part->Bytes().toBase64());
    result.replace(open + 1, close - open - 1, url);
    from = open + 1 + url.size() + 1;
  }
  return result;
}
