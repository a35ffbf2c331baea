#include "WatchManagerUtils.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <exception>

#include "ApplicationUtils.h"
#include "Cp1252.h"
#include "DateUtils.h"
#include "FileHandlerUtils.h"
#include "LoggerUtils.h"
#include "MailKontenTblUtils.h"
#include "MailManagerUtils.h"
#include "MailServerSocketUtils.h"
#include "OptionsUtils.h"
#include "ProtocolUtils.h"
#include "SearchTblUtils.h"
#include "ServiceOptionsUtils.h"
#include "WindowsUtils.h"

namespace watchmanagerhub {
void ShowProgressBar(TPersistent* Sender);
void SendHasDocumentScanToView(TPersistent* Sender, TMailKonto* MailKonto, TMail* Mail);
void SendIndexErrorView(TPersistent* Sender, TMailKonto* MailKonto, TMail* Mail);
}  // namespace watchmanagerhub

namespace {

void Protocol(TProtocolType Type, const QString& Text) {
  ProtocolManager->SendToMainThread(Type, Text);
}

void DebugLog(const QString& Text) {
  Logger->Write(Text);
}

QString L1(const QByteArray& Bytes) {
  return platform::fromCp1252(Bytes);
}

QString exceptionText(const std::exception& e) {
  return QString::fromLocal8Bit(e.what());
}

}  // namespace

TWatchManager::TWatchManager() = default;

TWatchManager::~TWatchManager() {
  // Timers given to an outside owner are not ours to keep running after we are gone.
  for (QTimer* t : {FTimerDownloadMails.data(), FTimerConnectToMailServers.data(), FTimerCheckIndex.data()})
    if (t) t->disconnect();
}

bool TWatchManager::asService() const {
  if (RunningAsService) return RunningAsService();
  return MailDataHooks->RunningAsService && MailDataHooks->RunningAsService();
}

bool TWatchManager::clientRunning() const {
  if (ClientRunning) return ClientRunning();
  return AppHandler->AppRunning();
}

TMailManager* TWatchManager::engine() const {
  return Engine ? Engine : MailManager;
}

QTimer* TWatchManager::makeTimer(QObject* Owner, void (TWatchManager::*Tick)()) {
  if (!Owner) {
    if (!FContext) FContext = std::make_unique<QObject>();
    Owner = FContext.get();
  }
  auto* timer = new QTimer(Owner);
  QObject::connect(timer, &QTimer::timeout, timer, [this, Tick] { (this->*Tick)(); });
  return timer;
}

void TWatchManager::InitialisizeTimer(QObject* Owner) {
  Protocol(ptInfo, QStringLiteral("TWatchManager.Initialisize..."));
  if (!FTimerDownloadMails) FTimerDownloadMails = makeTimer(Owner, &TWatchManager::DownloadMails);
  FTimerDownloadMails->start(DownloadFirstInterval);
  if (!asService()) return;
  if (!FTimerConnectToMailServers)
    FTimerConnectToMailServers = makeTimer(Owner, &TWatchManager::TimerConnectToMailServersOnTimer);
  FTimerConnectToMailServers->start(ConnectFirstInterval);
  if (!FTimerCheckIndex) FTimerCheckIndex = makeTimer(Owner, &TWatchManager::TimerCheckIndexOnTimer);
  FTimerCheckIndex->start(CheckIndexInterval);
}

void TWatchManager::StopTimer() {
  if (FTimerDownloadMails) FTimerDownloadMails->stop();
  if (FTimerConnectToMailServers) FTimerConnectToMailServers->stop();
}

void TWatchManager::ChangeOptionsValues() {
  if (FTimerDownloadMails) FTimerDownloadMails->setInterval(Options->Pop3DownloadInterval());
}

void TWatchManager::EnableDownloadTimer() {
  if (FTimerDownloadMails) FTimerDownloadMails->start();
}

void TWatchManager::DownloadMails() {
  if (ApplicationManager->WantShutDown()) return;
  if (FTimerDownloadMails) FTimerDownloadMails->setInterval(Options->Pop3DownloadInterval());
  const bool service = asService();
  // The service only reports its idle reasons while nobody watches in the client.
  const bool quiet = !service || clientRunning();
  TMailManager* mm = engine();
  if (MailKonten->Count() == 0) {
    if (!quiet) Protocol(ptInfo, QStringLiteral("TWatchManager.DownloadMails... MailKonten.Count = 0"));
    return;
  }
  if (mm && mm->DownLoading) {
    if (!quiet)
      Protocol(ptInfo, QStringLiteral("TWatchManager.DownloadMails... MailManager.DownLoading = true"));
    return;
  }
  if (MailKonten->ActiveKonten() == 0) {
    if (!quiet) Protocol(ptInfo, QStringLiteral("TWatchManager.DownloadMails... MailKonten.ActiveKonten= 0"));
    return;
  }
  if (service) {
    // The running client fetches itself; two programs on one account would fetch twice.
    if (clientRunning()) {
      MailKonten->CloseIMAPConnections();
      return;
    }
    if (!Options->UseService()) return;
    Protocol(ptInfo, QStringLiteral("TWatchManager.DownloadMails..."));
  }
  try {
    if (FTimerDownloadMails) FTimerDownloadMails->stop();
    if (mm) {
      mm->MailKontoDownloadCounter = 0;
      mm->DownLoaded = 0;
    }
    watchmanagerhub::ShowProgressBar(this);
    if (StartDownloadCycle)
      StartDownloadCycle();
    else if (mm)
      mm->DownloadMails();
  } catch (const std::exception&) {
    // A failed cycle must not end the timer's life; the next tick tries again.
  }
}

void TWatchManager::TimerConnectToMailServersOnTimer() {
  if (!asService() || !Options->UseService()) return;
  if (FTimerConnectToMailServers) {
    FTimerConnectToMailServers->stop();
    FTimerConnectToMailServers->setInterval(ConnectInterval);
  }
  Protocol(ptInfo, QStringLiteral("TWatchManager.TimerConnectToMailServersOnTimer..."));
  try {
    if (ConnectToMailServers)
      ConnectToMailServers();
    else
      MailServerSockets->ConnectToMailServers();
  } catch (const std::exception& e) {
    Protocol(ptException,
             QStringLiteral("TWatchManager.TimerConnectToMailServersOnTimer... ") + exceptionText(e));
  }
  if (FTimerConnectToMailServers) FTimerConnectToMailServers->start();
}

void TWatchManager::TimerCheckIndexOnTimer() {
  if (!Options->MailUndDokumenteIndizieren()) {
    DebugLog(QStringLiteral("TWatchManager.TimerCheckIndexOnTimer... deactivate!"));
    return;
  }
  if (FTimerCheckIndex) FTimerCheckIndex->stop();
  try {
    if (!FIndexChecked) {
      FIndexChecked = true;
      if (SearchManager->WortItems()->Count() == 0) loadIndex();
    }
    if (FIndexRebuild) {
      rebuildIndexStep();
      if (FTimerCheckIndex) FTimerCheckIndex->start();
      return;
    }
    bool done = false;
    for (int k = 0; k < MailKonten->Count() && !done; ++k) {
      TMailKonto* konto = MailKonten->GetItem(k);
      TMails* mails = konto->Mails();
      for (int m = 0; m < mails->Count(); ++m) {
        TMail* mail = mails->GetItem(m);
        if (mail->HasDocumentsScan()) continue;
        IndexMail(mail);
        tellViewers(mail);
        done = true;
        break;
      }
    }
  } catch (const std::exception& e) {
    Protocol(ptException, QStringLiteral("TWatchManager.TimerCheckIndexOnTimer... ") + exceptionText(e));
  }
  if (FTimerCheckIndex) FTimerCheckIndex->start();
}

void TWatchManager::logMail(const QString& Prefix, TMail* Mail) {
  TMailKonto* konto = Mail->MailKonto();
  DebugLog(Prefix + (konto ? L1(konto->DisplayString()) : QString()) + QStringLiteral(" / (") +
           QString::number(Mail->Index()) + QStringLiteral(") ") +
           DateTimeToText("dd.mm.yyyy", Mail->DateTimeDouble()) + QStringLiteral(", ") + Mail->Subject());
}

void TWatchManager::tellViewers(TMail* Mail) {
  if (Mail->HasDocumentsScan()) watchmanagerhub::SendHasDocumentScanToView(this, Mail->MailKonto(), Mail);
  if (!Mail->IndexError().isEmpty()) watchmanagerhub::SendIndexErrorView(this, Mail->MailKonto(), Mail);
}

void TWatchManager::IndexMail(TMail* Mail) {
  if (!Mail) return;
  try {
    if (!FIndexChecked && SearchManager->WortItems()->Count() == 0) loadIndex();
    logMail(QStringLiteral("TWatchManager.IndexMail... "), Mail);
    Mail->SetIndexError(QByteArray());
    SearchManager->ReBuildMail(Mail);
  } catch (const std::exception& e) {
    DebugLog(QStringLiteral("TWatchManager.IndexMail... ") + exceptionText(e));
  }
}

void TWatchManager::ReBuildIndex(TMail* Mail) {
  if (!Mail) return;
  try {
    logMail(QStringLiteral("TWatchManager.ReBuildIndex... "), Mail);
    Mail->SetIndexError(QByteArray());
    SearchManager->ReBuildMail(Mail);
    tellViewers(Mail);
  } catch (const std::exception& e) {
    DebugLog(QStringLiteral("TWatchManager.ReBuildIndex... ") + exceptionText(e));
  }
}

// A word index that cannot be read is kept aside and built again from every mail: saving the
// words read before the damage would pass a fraction of the index off as the whole.
void TWatchManager::loadIndex() {
  FIndexChecked = true;
  const QString path = FileHandler->GetSearchManagerBinFile();
  if (!QFileInfo(path).isFile() || SearchManager->LoadFromFile(path)) return;
  const QString copy = TFileHandler::KeepDamagedCopy(path);
  Protocol(ptError, QStringLiteral("Wortindex nicht lesbar: ") + path +
                        (copy.isEmpty() ? QString() : QStringLiteral(", gesichert als ") + copy) +
                        QStringLiteral("; er wird aus allen Mails neu aufgebaut"));
  SearchManager->WortItems()->ClearAndChange();
  // Till the rebuild ends the damaged file stays: a stop half-way finds it again at the next
  // start and builds the whole index, where a half-built one saved would pass for complete.
  FileHandler->HoldDamagedFile(path);
  FIndexRebuild = true;
  FRebuildKonto = 0;
  FRebuildMail = 0;
}

// One slice of the rebuild: the mails in order, marks or not, for a bounded time per tick,
// so the service stays responsive and the rebuild still ends in a few ticks.
void TWatchManager::rebuildIndexStep() {
  QElapsedTimer slice;
  slice.start();
  while (slice.elapsed() < RebuildSliceMs) {
    if (FRebuildKonto >= MailKonten->Count()) {
      FIndexRebuild = false;
      FileHandler->ReleaseDamagedFile(FileHandler->GetSearchManagerBinFile());
      Protocol(ptInfo, QStringLiteral("Wortindex aus allen Mails neu aufgebaut"));
      return;
    }
    TMails* mails = MailKonten->GetItem(FRebuildKonto)->Mails();
    if (FRebuildMail >= mails->Count()) {
      ++FRebuildKonto;
      FRebuildMail = 0;
      continue;
    }
    TMail* mail = mails->GetItem(FRebuildMail++);
    IndexMail(mail);
    tellViewers(mail);
  }
}

TWatchManager* WatchManager = nullptr;
