// The download cycle of the mail engine: every active account in turn, POP3 through the
// ICS mail manager and IMAP through the account's IMAP client, and the connection tests.
#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include "ApplicationUtils.h"
#include "AtomicFile.h"
#include "DataRoot.h"
#include "ICSHelp.h"
#include "MailManagerHub.h"
#include "MailManagerShared.h"
#include "MailManagerUtils.h"
#include "OptionsUtils.h"
#include "Pop3Client.h"

using mailmanager::AccountAlive;
using mailmanager::Address;
using mailmanager::AddressFolder;
using mailmanager::AppFolder;
using mailmanager::Protocol;

// ---------------------------------------------------------------------------------------
// Download cycle

void TMailManager::TimerDownloadNextKontoTimer() {
  TimerDownloadNextKonto->stop();
  DownloadMails();
}

bool TMailManager::StartDownloadMails() {
  if (DownLoading) return false;
  MailKontoDownloadCounter = 0;
  DownLoaded = 0;
  DownloadMails();
  return true;
}

void TMailManager::SkipInactiveAccounts() {
  while (MailKontoDownloadCounter >= 0 && MailKontoDownloadCounter < MailKonten->Count() &&
         !MailKonten->GetItem(MailKontoDownloadCounter)->Active())
    ++MailKontoDownloadCounter;
}

QString TMailManager::RawMailFolder(TMailKonto* MailKonto) {
  const QString folder = AppFolder(&TMyApplicationManager::Pop3Folder) + u'/' + AddressFolder(MailKonto);
  platform::makePrivateFolder(folder);
  if (!QFileInfo(folder).isDir()) {
    Protocol(ptError,
             QStringLiteral("Verzeichnis ") + folder + QStringLiteral(" kann nicht erstellt werden!"));
    return QString();
  }
  return folder;
}

void TMailManager::DownloadMails() {
  OnlyOneMailAccount = false;
  if (RunningAsService) {
    if (!Options->UseService()) return;
    Protocol(ptInfo, QStringLiteral("TMailManager.DownloadMails..."));
  } else {
    mailmanagerhub::CleanErrorDisplay(this);
  }
  TimerDownloadNextKonto->stop();
  if (MailKontoDownloadCounter < 0 || MailKontoDownloadCounter >= MailKonten->Count()) return;
  const bool first = MailKontoDownloadCounter == 0;
  SkipInactiveAccounts();
  if (MailKontoDownloadCounter >= MailKonten->Count()) {
    // A cycle without an active account still ends, so the programs re-arm their timers.
    if (first) {
      mailmanagerhub::ReadyDownloadMails();
      DownLoading = false;
    }
    return;
  }
  TMailKonto* konto = MailKonten->GetItem(MailKontoDownloadCounter);
  FCurrentKonto = konto;
  DownLoading = true;
  const QString folder = RawMailFolder(konto);
  if (folder.isEmpty()) {
    AccountFinished();
    return;
  }
  Protocol(ptInfo, QStringLiteral("Mails von ") + Address(konto) + QStringLiteral(" werden abgerufen..."));
  if (konto->IsPop3Konto()) {
    StartPop3(konto, folder);
    return;
  }
  DownloadIMAPAccount(konto, nullptr, true);
  AccountFinished();
}

void TMailManager::StartPop3(TMailKonto* MailKonto, const QString& Folder) {
  TICSMailManager* ics = ICSManager;
  if (!ics) {
    AccountFinished();
    return;
  }
  ics->OnDownloadMail = [this](TICSMailManager* s, TPop3Mail* m, platform::Pop3Client* c) {
    OnDownloadMail(s, m, c);
  };
  ics->OnInfoMailsOfServer = [](TICSMailManager*, const QByteArray& UserName, int MailsCount) {
    if (TMailKonto* k = MailKonten->MailKontoOfUsername(UserName)) k->SetMailsOfPop3Server(MailsCount);
  };
  ics->OnDownloadMailsBegin = [this](TICSMailManager*, int n) {
    if (OnDownloadMailsBegin) OnDownloadMailsBegin(this, n, nullptr);
  };
  ics->OnDownloadMailsNext = [this](TICSMailManager*, int i, int n) {
    if (OnDownloadMailsNext) OnDownloadMailsNext(this, i, n, nullptr);
  };
  ics->OnDownloadMailsEnd = [this](TICSMailManager*, int n) {
    if (OnDownloadMailsEnd) OnDownloadMailsEnd(this, n, nullptr);
  };
  ics->OnMailExist = [](TICSMailManager*, const QByteArray& UserName, const QString& UIDL) {
    TMailKonto* k = MailKonten->MailKontoOfUsername(UserName);
    return k && k->MailOfUIDL(UIDL);
  };
  ics->WantDeleteAfterPop3 = MailKonto->WantDeleteAfterPop3();
  const QString user = QString::fromUtf8(MailKonto->UserName());
  const QString password = QString::fromUtf8(MailKonto->PasswordPlain());
  const QString server = platform::fromCp1252(MailKonto->POP3Server());
  FPop3Running = true;
  if (MailKonto->UseSSL())
    ics->DownloadMailsSSL(user, password, server, MailKonto->POP3Port(), Folder);
  else
    ics->DownloadMails(user, password, server, MailKonto->POP3Port(), Folder);
}

void TMailManager::Pop3Ready() {
  // The connection test of the ICS mail manager ends through the same event.
  if (!FPop3Running) return;
  FPop3Running = false;
  AccountFinished();
}

bool TMailManager::DownloadIMAPAccount(TMailKonto* MailKonto, TLocalFolder* LocalFolder, bool WholeAccount) {
  if (MailKonto->IMAPServer().isEmpty() || MailKonto->IMAPPort() <= 0 || MailKonto->UserName().isEmpty() ||
      MailKonto->Password().isEmpty())
    return false;
  CheckIndyIMAPManager(MailKonto);
  TIndyIMAPManager* imap = MailKonto->IndyIMAPManager;
  if (!imap || !imap->Connected()) return false;
  if (!WholeAccount) {
    OnlyOneMailAccount = true;
    DownLoading = true;
  }
  imap->SynchronisizeMailBoxes();
  if (!AccountAlive(MailKonto) || MailKonto->IndyIMAPManager != imap) return true;
  if (WholeAccount) MailKonto->ResetIMAPMailsExist();
  DownloadMailboxen(MailKonto, MailKonto->LocalFolders(), LocalFolder);
  if (!AccountAlive(MailKonto) || MailKonto->IndyIMAPManager != imap) return true;
  if (WholeAccount) {
    const QString database = DatabaseFolder;
    if (!database.isEmpty())
      platform::writeFileAtomic(database + u'/' +
                                    platform::safeFileName(platform::fromCp1252(MailKonto->IMAPServer()) +
                                                           QStringLiteral("-IMAP-Capability.txt")),
                                imap->Capabilities.join(QStringLiteral("\r\n")).toUtf8());
  }
  MailKonto->DeleteDoubleGesendete();
  return true;
}

void TMailManager::DownloadMailboxen(TMailKonto* MailKonto, TLocalFolders* LocalFolders,
                                     TLocalFolder* LocalFolder) {
  TIndyIMAPManager* imap = MailKonto->IndyIMAPManager;
  if (!imap || !LocalFolders) return;
  ++FMailboxDepth;
  const bool wasLoading = DownLoading;
  DownLoading = true;
  if (LocalFolder) {
    Protocol(ptInfo, QStringLiteral("Download Mailbox ") + LocalFolder->FullName());
    imap->DownloadMails(LocalFolder->FullName());
  } else {
    for (int i = 0; i < LocalFolders->Count(); ++i) {
      TLocalFolder* folder = LocalFolders->GetItem(i);
      if (folder->IMAPAbonnieren()) {
        Protocol(ptInfo, QStringLiteral("Download Mailbox ") + folder->FullName());
        imap->DownloadMails(folder->FullName());
        // The account, its connection or this folder went away meanwhile: stop here.
        if (!AccountAlive(MailKonto) || MailKonto->IndyIMAPManager != imap || i >= LocalFolders->Count() ||
            LocalFolders->GetItem(i) != folder)
          break;
      } else {
        Protocol(ptInfo,
                 QStringLiteral("Mailbox ") + folder->FullName() + QStringLiteral(" wird nicht abonniert"));
      }
      DownloadMailboxen(MailKonto, folder->LocalFolders(), nullptr);
      if (!AccountAlive(MailKonto) || MailKonto->IndyIMAPManager != imap) break;
    }
  }
  --FMailboxDepth;
  if (FMailboxDepth == 0) DownLoading = wasLoading;
}

void TMailManager::AccountFinished() {
  mailmanagerhub::ReadyDownloadMails();
  if (OnlyOneMailAccount) {
    OnlyOneMailAccount = false;
    DownLoading = false;
    PlayDownloadSound();
    return;
  }
  TimerDownloadNextKonto->stop();
  // Accounts may have been added or removed while this one was fetched: go on after it, or
  // at its old place when it is gone.
  const int index = FCurrentKonto ? MailKonten->IndexOf(FCurrentKonto) : -1;
  if (index >= 0)
    MailKontoDownloadCounter = index + 1;
  else if (!FCurrentKonto)
    ++MailKontoDownloadCounter;
  FCurrentKonto = nullptr;
  SkipInactiveAccounts();
  if (MailKontoDownloadCounter < MailKonten->Count()) {
    mailmanagerhub::ShowProgressBar(this);
    TimerDownloadNextKonto->start();
    return;
  }
  mailmanagerhub::ReadyDownloadMails();
  DownLoading = false;
  PlayDownloadSound();
}

void TMailManager::PlayDownloadSound() {
  if (RunningAsService || DownLoaded <= 0 || !PlaySound) return;
  TOptions* options = Options;
  if (!options->PlaySoundPop3() || !QFileInfo::exists(options->PlaySoundPop3FileName())) return;
  PlaySound(options->PlaySoundPop3FileName());
}

void TMailManager::DownloadThisAccount(TMailKonto* MailKonto, TLocalFolder* LocalFolder) {
  if (!MailKonto) return;
  if (RunningAsService) {
    if (!Options->UseService()) return;
  } else if (MailKonto->IsIMAPKonto() && !LocalFolder) {
    MailKonto->ResetIMAPMailsExist();
    mailmanagerhub::CleanErrorDisplay(this);
  }
  TimerDownloadNextKonto->stop();
  const QString folder = RawMailFolder(MailKonto);
  if (folder.isEmpty()) return;
  Protocol(ptInfo,
           QStringLiteral("Mails von ") + Address(MailKonto) + QStringLiteral(" werden abgerufen..."));
  if (MailKonto->IsPop3Konto()) {
    // The single download runs on its own: without the flag its end would go on with the
    // cycle's next account.
    OnlyOneMailAccount = true;
    DownLoading = true;
    StartPop3(MailKonto, folder);
    return;
  }
  if (DownloadIMAPAccount(MailKonto, LocalFolder, false)) AccountFinished();
}

// ---------------------------------------------------------------------------------------
// IMAP client binding and connection tests

void TMailManager::CheckIndyIMAPManager(TMailKonto* MailKonto) {
  if (!MailKonto) return;
  if (!MailKonto->IndyIMAPManager) MailKonto->IndyIMAPManager = new TIndyIMAPManager();
  TIndyIMAPManager* imap = MailKonto->IndyIMAPManager;
  imap->MailKonto = MailKonto;
  imap->UseSSL = MailKonto->UseSSL();
  imap->EMailAdresse = Address(MailKonto);
  imap->EMailKonto = QString::fromUtf8(MailKonto->UserName());
  imap->EMailPasswort = QString::fromUtf8(MailKonto->PasswordPlain());
  imap->IMAP4Server = platform::fromCp1252(MailKonto->IMAPServer());
  imap->IMAP4Port = MailKonto->IMAPPort();
  if (ICSManager) imap->ProgramFolder = ICSManager->ProgramFolder;
  imap->OnDownloadMail = [this](TIndyIMAPManager* s, int i, const TIdMessageCollection& l, const QString& b,
                                TMailKonto* k) { IndyIMAPManagerOnDownloadMail(s, i, l, b, k); };
  imap->OnDownloadMailsBegin = [this](TIndyIMAPManager*, int n, TMailKonto* k) {
    if (OnDownloadMailsBegin) OnDownloadMailsBegin(this, n, k);
  };
  imap->OnDownloadMailsNext = [this](TIndyIMAPManager*, int i, int n, TMailKonto* k) {
    if (OnDownloadMailsNext) OnDownloadMailsNext(this, i, n, k);
  };
  imap->OnDownloadMailsEnd = [this](TIndyIMAPManager*, int n, TMailKonto* k) {
    if (OnDownloadMailsEnd) OnDownloadMailsEnd(this, n, k);
  };
  imap->OnSynchronisizeMailBoxes = [this](TIndyIMAPManager* s, const QString& a, const QStringList& l,
                                          TMailKonto* k) {
    IndyIMAPManagerOnSynchronisizeMailBoxes(s, a, l, k);
  };
  imap->OnConnected = [this](TIndyIMAPManager*, TMailKonto*) {
    mailmanagerhub::UpdateIMAPConnenctionState(this, true);
  };
  imap->OnDisconnected = [this](TIndyIMAPManager*, TMailKonto*) {
    mailmanagerhub::UpdateIMAPConnenctionState(this, false);
  };
  // The download that met the error ends by itself and clears DownLoading then; clearing it
  // here would let a second cycle start before the running one has finished.
  imap->OnError = [this](TIndyIMAPManager*, const QString& Error) {
    mailmanagerhub::IndyIMAPManagerOnError(this, Error);
  };
  if (!imap->Connected()) imap->IsIdIMAP4Ready();
}

bool TMailManager::IMAPVerbindungstest(TMailKonto* MailKonto) {
  if (!MailKonto || MailKonto->IMAPServer().isEmpty() || MailKonto->IMAPPort() <= 0 ||
      MailKonto->UserName().isEmpty() || MailKonto->Password().isEmpty())
    return false;
  CheckIndyIMAPManager(MailKonto);
  const bool connected = MailKonto->IndyIMAPManager && MailKonto->IndyIMAPManager->Connected();
  const QString text = connected ? QStringLiteral("IMAP-Verbindungstest ist erfolgreich")
                                 : QStringLiteral("IMAP-Verbindungstest ist fehlgeschlagen!");
  if (ICSManager && ICSManager->OnVerbindungstestMessage)
    ICSManager->OnVerbindungstestMessage(text, connected);
  else
    Protocol(connected ? ptInfo : ptError, text);
  return connected;
}

void TMailManager::Verbindungstest(TMailKonto* MailKonto) {
  if (!MailKonto || !ICSManager) return;
  const QByteArray password = MailKonto->PasswordPlain();
  if (MailKonto->IsPop3Konto()) {
    Protocol(ptInfo, QStringLiteral("Pop3-Verbindungstest zu ") + Address(MailKonto) +
                         QStringLiteral(" wird gestartet..."));
    ICSManager->VerbindungstestPop3(MailKonto->UserName(), password, MailKonto->POP3Server(),
                                    QByteArray::number(MailKonto->POP3Port()), MailKonto->UseSSL());
  } else {
    Protocol(ptInfo, QStringLiteral("IMAP-Verbindungstest zu ") + Address(MailKonto) +
                         QStringLiteral(" wird gestartet..."));
    IMAPVerbindungstest(MailKonto);
  }
  Protocol(ptInfo, QStringLiteral("Smtp-Verbindungstest zu ") + Address(MailKonto) +
                       QStringLiteral(" wird gestartet..."));
  ICSManager->VerbindungstestSmtp(MailKonto->UserName(), password, MailKonto->MailAdresse(),
                                  MailKonto->SMTPServer(), QByteArray::number(MailKonto->SMTPPort()),
                                  MailKonto->UseSSL());
}

void TMailManager::MailsBeiProviderLöschen(TMailKonto* MailKonto) {
  if (!MailKonto || !ICSManager) return;
  ICSManager->OnAfterDeletePop3 = [this](TICSMailManager*, int DeleteCount) {
    mailmanagerhub::AfterDeletePop3(this, DeleteCount);
  };
  if (!MailKonto->UseSSL()) return;
  ICSManager->DeletePop3EmailsSSL(QString::fromUtf8(MailKonto->UserName()),
                                  QString::fromUtf8(MailKonto->PasswordPlain()),
                                  platform::fromCp1252(MailKonto->POP3Server()), MailKonto->POP3Port());
  MailKonto->SetMailsOfPop3Server(0);
}

void TMailManager::IndyIMAPManagerOnSynchronisizeMailBoxes(TIndyIMAPManager*, const QString&,
                                                           const QStringList& List, TMailKonto* aMailKonto) {
  if (!aMailKonto) return;
  const QString database = DatabaseFolder;
  if (!database.isEmpty())
    platform::writeFileAtomic(database + QStringLiteral("/IMAP-Mailboxen.txt"),
                              List.join(QStringLiteral("\r\n")).toUtf8());
  aMailKonto->ResetLocalFolderIMAPServerExist(aMailKonto->LocalFolders());
  int processed = 0;
  for (const QString& line : List) {
    if (line.isEmpty()) continue;
    aMailKonto->LocalFolders()->SearchOrCreateFolder(aMailKonto->LocalFolders(), line,
                                                     line.section(u'.', -1));
    ++processed;
  }
  aMailKonto->CheckLocalFolderIMAPServerExist(&List);
  if (processed > 0) mailmanagerhub::UpdateMainBar(this);
}
