// IMAP jobs: the queued changes of IMAP mails and mailboxes are carried out on the server
// one pass at a time.
#include <QTimer>
#include <exception>

#include "DateUtils.h"
#include "IMAPJobsUtils.h"
#include "MailManagerShared.h"
#include "MailManagerUtils.h"

using mailmanager::AccountAlive;
using mailmanager::Address;
using mailmanager::AddressLine;
using mailmanager::Hub;
using mailmanager::ImapFlagsOf;
using mailmanager::Protocol;
using mailmanager::SenderLine;

void TMailManager::TimerIMAPJobsOnTimer() {
  // The service never works the queue off: its job table is only a copy of the client's.
  if (RunningAsService || !IMAPJobs->Enabled || FIMAPJobsRunning) return;
  FIMAPJobsRunning = true;
  TimerIMAPJobs->stop();
  // Jobs are found again by ID: blocking IMAP calls let user actions change the table.
  QList<QByteArray> ids;
  for (int i = 0; i < IMAPJobs->Count(); ++i) ids << IMAPJobs->GetItem(i)->ID();
  FUnreachable.clear();
  try {
    for (const QByteArray& id : ids) {
      TIMAPJob* job = IMAPJobs->IMAPJobOfID(id);
      if (job && job->CanRun()) DispatchIMAPJob(job);
    }
  } catch (const std::exception& e) {
    Protocol(ptException,
             QStringLiteral("TMailManager.TimerIMAPJobsOnTimer... ") + QString::fromLocal8Bit(e.what()));
  }
  FUnreachable.clear();
  FIMAPJobsRunning = false;
  TimerIMAPJobs->start();
}

void TMailManager::DispatchIMAPJob(TIMAPJob* Job) {
  if (!Job) return;
  TMailKonto* konto = MailKonten->MailKontoOfID(Job->MailKontoID);
  if (!konto) {
    Job->SetReady(Now());
    return;
  }
  // A POP3 account has no IMAP server to reach: its job is closed by the checks below.
  if (konto->IsIMAPKonto()) {
    if (FUnreachable.contains(konto)) return;
    // A download or another operation is using the connection: next pass.
    if (konto->IndyIMAPManager && konto->IndyIMAPManager->InUse()) return;
    CheckIndyIMAPManager(konto);
    if (!AccountAlive(konto)) return;
    TIndyIMAPManager* imap = konto->IndyIMAPManager;
    if (imap && !imap->Connected() && !imap->InUse()) imap->IsIdIMAP4Ready();
    if (!AccountAlive(konto) || !konto->IndyIMAPManager || !konto->IndyIMAPManager->Connected()) {
      FUnreachable.insert(konto);
      return;
    }
  }
  switch (Job->IMAPJobType) {
    case IMAPJobTypeSent:
      IMAPSendMail(Job, konto);
      break;
    case IMAPJobTypeDelete:
      IMAPDeleteMail(Job, konto, false);
      break;
    case IMAPJobTypeTryDelete:
      IMAPDeleteMail(Job, konto, true);
      break;
    case IMAPJobTypeMove:
      IMAPMoveMail(Job, konto);
      break;
    case IMAPJobTypeStoreFlags:
      IMAPStoreFlags(Job, konto);
      break;
    case IMAPJobTypeNewMailBox:
    case IMAPJobTypeRenameMailBox:
    case IMAPJobTypeDeleteMailBox:
      IMAPMailBoxJob(Job, konto);
      break;
    default:
      break;
  }
}

bool TMailManager::CheckJob(TIMAPJob* Job, TMailKonto* Konto, bool NeedsMail, TMail*& Mail) {
  Mail = nullptr;
  Job->BeginTry();
  auto close = [Job](const QString& Error) {
    Job->Error = Error.toUtf8();
    Job->SetReady(Now());
    return false;
  };
  if (!Konto || !AccountAlive(Konto))
    return close(QStringLiteral("Mailkonto ") + QString::fromLatin1(Job->MailKontoID) +
                 QStringLiteral(" = nil"));
  if (NeedsMail) {
    Mail = Konto->MailOfID(Job->MailID);
    if (!Mail)
      return close(QStringLiteral("Mail ") + QString::fromLatin1(Job->MailID) + QStringLiteral(" = nil"));
  }
  if (!Konto->IsIMAPKonto())
    return close(QStringLiteral("Mailkonto ") + QString::fromLatin1(Job->MailKontoID) +
                 QStringLiteral(" ist kein IMAP-Konto"));
  return true;
}

bool TMailManager::JobConnected(TIMAPJob* Job, TMailKonto* Konto) {
  if (Konto->IndyIMAPManager && Konto->IndyIMAPManager->Connected()) return true;
  Job->Error = (QStringLiteral("IMAP-Server ") + platform::fromCp1252(Konto->IMAPServer()) +
                QStringLiteral(" ist nicht verbunden"))
                   .toUtf8();
  Job->Change();
  return false;
}

void TMailManager::IMAPSendMail(TIMAPJob* Job, TMailKonto* Konto) {
  TMail* mail = nullptr;
  if (!CheckJob(Job, Konto, true, mail)) return;
  const QByteArray jobID = Job->ID();
  const QByteArray mailID = mail->ID();
  try {
    mail->LoadBlob();
    Hub([&](TMyEventHandler* h) { h->AddToSearchManager(this, mail); });
    QString attachments, html;
    bool calendar = false;
    PrepareSend(mail, attachments, html, calendar);
    if (!JobConnected(Job, Konto)) {
      mail->UnloadBlob();
      return;
    }
    const QString password = QString::fromUtf8(Konto->PasswordPlain());
    const QString msgID = Konto->CreateIMAPMessageID(mail);
    mail->SetMessageID(msgID.toLatin1());
    mail->SetIMAPMailBox(Job->MailBox);
    mail->SetAufIMAPServerExist(true);
    const QString subject = mail->Subject();
    const bool ok = Konto->IndyIMAPManager->SendMail(
        Konto, Job->MailBox, msgID, ImapFlagsOf(mail), QString::fromUtf8(Konto->UserName()), password,
        platform::fromCp1252(Konto->IMAPServer()), QString::number(Konto->IMAPPort()), Address(Konto),
        SenderLine(Konto), AddressLine(mail->Receivers()), AddressLine(mail->CCs()),
        AddressLine(mail->BCCs()), subject, QString::fromUtf8(mail->MailBlob()->PlainText()), html,
        attachments, Konto->UseSSL(), calendar, mail->Priority(), [](TIndyIMAPManager*, TMailKonto*) {},
        mail->CreateIMAPSendFileName(), !mail->MailMessageID().isEmpty());
    // The blocking store let user actions run: job, account and mail are looked up again.
    Job = IMAPJobs->IMAPJobOfID(jobID);
    mail = AccountAlive(Konto) ? Konto->MailOfID(mailID) : nullptr;
    if (Job) {
      if (ok) {
        Job->SetReady(Now());
        if (OnDoSendMail && mail) OnDoSendMail(this, Konto, mail);
      } else {
        Job->Error =
            (QStringLiteral("Mail ") + subject + QStringLiteral(" konnte nicht versendet werden")).toUtf8();
        Job->Change();
      }
    }
    if (mail) mail->UnloadBlob();
  } catch (const std::exception& e) {
    Protocol(ptException, QStringLiteral("TMailManager.IMAPSendMail... ") + QString::fromLocal8Bit(e.what()));
    if (TMail* m = AccountAlive(Konto) ? Konto->MailOfID(mailID) : nullptr) m->UnloadBlob();
  }
}

void TMailManager::IMAPMoveMail(TIMAPJob* Job, TMailKonto* Konto) {
  TMail* mail = nullptr;
  if (!CheckJob(Job, Konto, true, mail) || !JobConnected(Job, Konto)) return;
  const QByteArray jobID = Job->ID(), mailID = mail->ID();
  const QString subject = mail->Subject();
  try {
    const bool ok =
        Konto->IndyIMAPManager->CopyMail(mail->IMAPMailBox(), Job->TargetMailBox, mail->IMAPUID());
    Job = IMAPJobs->IMAPJobOfID(jobID);
    mail = AccountAlive(Konto) ? Konto->MailOfID(mailID) : nullptr;
    if (!Job) return;
    if (ok) {
      Job->SetReady(Now());
      if (mail) mail->SetIMAPWaitOfReadyJob(false);
      if (Job->EventAfterJob && OnDoMoveMail) OnDoMoveMail(this, Konto, mail, Job);
    } else {
      Job->Error =
          (QStringLiteral("Mail ") + subject + QStringLiteral(" konnte nicht versendet werden")).toUtf8();
      Job->Change();
    }
  } catch (const std::exception& e) {
    Protocol(ptException, QStringLiteral("TMailManager.IMAPMoveMail... ") + QString::fromLocal8Bit(e.what()));
  }
}

void TMailManager::IMAPDeleteMail(TIMAPJob* Job, TMailKonto* Konto, bool TryDelete) {
  TMail* mail = nullptr;
  if (!CheckJob(Job, Konto, true, mail)) return;
  if (Job->MailBox.isEmpty()) {
    Job->Error =
        (QStringLiteral("MailBox von ") + QString::fromLatin1(Job->MailID) + QStringLiteral(" ist leer"))
            .toUtf8();
    Job->SetReady(Now());
    return;
  }
  if (!JobConnected(Job, Konto)) return;
  const QByteArray jobID = Job->ID(), mailID = mail->ID();
  const QString subject = mail->Subject();
  try {
    const QString uid = mail->IMAPUID().isEmpty() ? Job->MailUID : mail->IMAPUID();
    const bool ok = Konto->IndyIMAPManager->DeleteMail(
        Konto, Job->MailBox, uid, Job->UseMessageID ? Job->MailMessageID : QString(), TryDelete);
    Job = IMAPJobs->IMAPJobOfID(jobID);
    mail = AccountAlive(Konto) ? Konto->MailOfID(mailID) : nullptr;
    if (!Job) return;
    const bool deleteTotal = Job->DeleteTotal;
    if (TryDelete) {
      Job->SetReady(Now());
      if (ok && OnDoDeleteMail) OnDoDeleteMail(this, Konto, mail);
    } else if (ok) {
      Job->SetReady(Now());
      if (OnDoDeleteMail) OnDoDeleteMail(this, Konto, mail);
    } else {
      Job->Error =
          (QStringLiteral("Mail ") + subject + QStringLiteral(" konnte nicht gelöscht werden")).toUtf8();
      Job->Change();
    }
    mail = AccountAlive(Konto) ? Konto->MailOfID(mailID) : nullptr;
    if (deleteTotal && mail) Hub([&](TMyEventHandler* h) { h->DeleteMail(this, Konto, mail); });
  } catch (const std::exception& e) {
    Protocol(ptException, (TryDelete ? QStringLiteral("TMailManager.IMAPTryDeleteMail... ")
                                     : QStringLiteral("TMailManager.IMAPDeleteMail... ")) +
                              QString::fromLocal8Bit(e.what()));
  }
}

void TMailManager::IMAPStoreFlags(TIMAPJob* Job, TMailKonto* Konto) {
  TMail* mail = nullptr;
  if (!CheckJob(Job, Konto, true, mail) || !JobConnected(Job, Konto)) return;
  const QByteArray jobID = Job->ID();
  const QByteArray messageID = mail->MessageID();
  try {
    const QString uid = mail->IMAPUID().isEmpty() ? Job->MailUID : mail->IMAPUID();
    const bool ok = Konto->IndyIMAPManager->StoreFlags(
        Konto, Job->MailBox, uid, Job->UseMessageID ? Job->MailMessageID : QString(), ImapFlagsOf(mail));
    Job = IMAPJobs->IMAPJobOfID(jobID);
    if (!Job) return;
    if (!ok)
      Job->Error = (QStringLiteral("Flags von Mail ") + QString::fromUtf8(messageID) +
                    QStringLiteral(" kann nicht gesetzt werden!"))
                       .toUtf8();
    Job->SetReady(Now());
  } catch (const std::exception& e) {
    Protocol(ptException,
             QStringLiteral("TMailManager.IMAPStoreFlags... ") + QString::fromLocal8Bit(e.what()));
  }
}

void TMailManager::IMAPMailBoxJob(TIMAPJob* Job, TMailKonto* Konto) {
  TMail* none = nullptr;
  if (!CheckJob(Job, Konto, false, none) || !JobConnected(Job, Konto)) return;
  const QByteArray jobID = Job->ID();
  const TIMAPJobType type = Job->IMAPJobType;
  const QString box = Job->MailBox, target = Job->TargetMailBox;
  const char* name = type == IMAPJobTypeNewMailBox      ? "TMailManager.IMAPNewMailBox... "
                     : type == IMAPJobTypeRenameMailBox ? "TMailManager.IMAPRenameMailBox... "
                                                        : "TMailManager.IMAPDeleteMailBox... ";
  try {
    TIndyIMAPManager* imap = Konto->IndyIMAPManager;
    bool ok = false;
    QString error;
    if (type == IMAPJobTypeNewMailBox) {
      ok = imap->NewMailBox(Konto, box);
      error = QStringLiteral("Mailbox ") + box + QStringLiteral(" kann nicht angelegt werden!");
    } else if (type == IMAPJobTypeRenameMailBox) {
      ok = imap->RenameMailBox(Konto, box, target);
      error = QStringLiteral("Mailbox ") + box + QStringLiteral(" kann nicht umbenannt werden!");
    } else {
      ok = imap->DeleteMailBox(Konto, box);
      error = QStringLiteral("Mailbox ") + box + QStringLiteral(" kann nicht gelöscht werden!");
    }
    Job = IMAPJobs->IMAPJobOfID(jobID);
    if (Job) {
      if (!ok) Job->Error = error.toUtf8();
      Job->SetReady(Now());
    }
    if (!AccountAlive(Konto)) return;
    if (ok && type == IMAPJobTypeNewMailBox && OnDoNewMailBox) OnDoNewMailBox(this, Konto, box);
    if (ok && type == IMAPJobTypeRenameMailBox && OnDoRenameMailBox)
      OnDoRenameMailBox(this, Konto, box, target);
    if (type == IMAPJobTypeDeleteMailBox && OnDoDeleteMailBox) OnDoDeleteMailBox(this, Konto, box);
  } catch (const std::exception& e) {
    Protocol(ptException, QLatin1String(name) + QString::fromLocal8Bit(e.what()));
  }
}

void TMailManager::QueueFlagsJob(TMail* Mail) {
  TMailKonto* konto = Mail->MailKonto();
  if (!konto) return;
  TIMAPJob* job = IMAPJobs->Add();
  job->TimeStamp = Now();
  job->IMAPJobType = IMAPJobTypeStoreFlags;
  job->MailKontoID = konto->ID();
  job->MailID = Mail->ID();
  job->MailUID = Mail->IMAPUID();
  job->MailMessageID = QString::fromUtf8(Mail->MessageID());
  job->UseMessageID = Mail->IMAPUID().isEmpty();
  job->MailBox = Mail->IMAPMailBox();
  job->Change();
}

void TMailManager::CheckIMAPGelesenUngelesen(TMail* Mail, bool Readed) {
  TMailKonto* konto = Mail ? Mail->MailKonto() : nullptr;
  if (!konto || !konto->IsIMAPKonto() || Mail->Readed() == Readed) return;
  TIdMessageFlags flags = Mail->IMAPFlags();
  if (Readed)
    flags.Include(mfSeen);
  else
    flags.Exclude(mfSeen);
  Mail->SetIMAPFlags(flags);
  QueueFlagsJob(Mail);
}

void TMailManager::CheckIMAPGeantwortet(TMail* Mail) {
  TMailKonto* konto = Mail ? Mail->MailKonto() : nullptr;
  if (!konto || !konto->IsIMAPKonto() || Mail->IMAPFlags().Contains(mfAnswered)) return;
  TIdMessageFlags flags = Mail->IMAPFlags();
  flags.Include(mfAnswered);
  Mail->SetIMAPFlags(flags);
  QueueFlagsJob(Mail);
}

bool TMailManager::IndyIMAPCopyMail(const QString& FromMailbox, const QString& ToMailbox,
                                    TMailKonto* MailKonto, const QString& MessageID) {
  if (FromMailbox.isEmpty() || ToMailbox.isEmpty() || MessageID.isEmpty() || !MailKonto) return false;
  try {
    if (MailKonto->IndyIMAPManager && MailKonto->IndyIMAPManager->InUse()) return false;
    CheckIndyIMAPManager(MailKonto);
    TIndyIMAPManager* imap = AccountAlive(MailKonto) ? MailKonto->IndyIMAPManager : nullptr;
    return imap && imap->Connected() && imap->CopyMail(FromMailbox, ToMailbox, MessageID);
  } catch (const std::exception& e) {
    Protocol(ptException,
             QStringLiteral("TMailManager.IndyIMAPCopyMail... ") + QString::fromLocal8Bit(e.what()));
    return false;
  }
}
