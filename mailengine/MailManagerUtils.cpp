/*
 * Sets up and takes down the mail engine, whose work is driven by three timers and by callbacks
 * from the POP3 manager and the IMAP clients. The constructor ties the timers to handlers of the
 * engine and hooks two events of the ICS manager. Those hooks hold a plain pointer to the engine,
 * so the destructor clears them, with the ones set elsewhere, before the members go. IMAP jobs
 * stay disabled in the engine until Initialisize is called.
 */
#include "MailManagerUtils.h"

#include <QCoreApplication>
#include <QObject>
#include <QTimer>

#include "HTMLEditorUtils.h"
#include "ICSHelp.h"
#include "IMAPJobsUtils.h"
#include "MailManagerShared.h"

VELMORA_PROPERTIES(TMailManager, published<&Self::FSortColumn_>("SortColumn_"),
                   published<&Self::FSortDirection_>("SortDirection_"))

TMailManager* MailManager = nullptr;

namespace {

constexpr int kNextKontoMs = 2000;
constexpr int kSMTPOrderMs = 10000;
constexpr int kIMAPJobsMs = 8000;

}  // namespace

// ---------------------------------------------------------------------------------------
// Engine object

TMailManager::TMailManager(bool aRunningAsService)
    : TStreamableClass(nullptr),
      RunningAsService(aRunningAsService),
      ICSManager(ICSMailManager),
      FContext(std::make_unique<QObject>()) {
  // FContext is parent and connection context of the timers, so destroying it deletes them and
  // ends their connections. The plain pointers must not be deleted separately.
  TimerDownloadNextKonto = new QTimer(FContext.get());
  TimerDownloadNextKonto->setInterval(kNextKontoMs);
  QObject::connect(TimerDownloadNextKonto, &QTimer::timeout, FContext.get(),
                   [this] { TimerDownloadNextKontoTimer(); });
  TimerCheckSMTPOrder = new QTimer(FContext.get());
  TimerCheckSMTPOrder->setInterval(kSMTPOrderMs);
  QObject::connect(TimerCheckSMTPOrder, &QTimer::timeout, FContext.get(),
                   [this] { TimerCheckSMTPOrderOnTimer(); });
  TimerIMAPJobs = new QTimer(FContext.get());
  TimerIMAPJobs->setInterval(kIMAPJobsMs);
  QObject::connect(TimerIMAPJobs, &QTimer::timeout, FContext.get(), [this] { TimerIMAPJobsOnTimer(); });
  // Qt timers need an application's event loop, so without an application object the outbox and
  // IMAP job timers stay off. The account timer is not started here in either case.
  if (QCoreApplication::instance()) {
    TimerCheckSMTPOrder->start();
    TimerIMAPJobs->start();
  }
  if (ICSManager) {
    ICSManager->OnReadyDownloadMails = [this](TICSMailManager*) { Pop3Ready(); };
    ICSManager->OnSmtpStateEvent = [this](TICSMailManager* Sender, const QByteArray& StateText, int Error) {
      if (OnSmtpStateEvent) OnSmtpStateEvent(this, Sender->GlobalSMTPMailID, StateText, Error);
    };
  }
}

TMailManager::~TMailManager() {
  // Handlers bound outside the constructor are cleared as well; a new event bound to this engine
  // has to be added to this list.
  if (ICSManager) {
    ICSManager->OnReadyDownloadMails = nullptr;
    ICSManager->OnSmtpStateEvent = nullptr;
    // A send still running must not report to a freed engine.
    ICSManager->OnReadySMTP = nullptr;
    ICSManager->OnDownloadMail = nullptr;
    ICSManager->OnInfoMailsOfServer = nullptr;
    ICSManager->OnDownloadMailsBegin = nullptr;
    ICSManager->OnDownloadMailsNext = nullptr;
    ICSManager->OnDownloadMailsEnd = nullptr;
    ICSManager->OnMailExist = nullptr;
    ICSManager->OnAfterDeletePop3 = nullptr;
  }
  // The accounts' IMAP clients outlive the engine: they must not call into it any more.
  for (int i = 0; i < MailKonten->Count(); ++i)
    if (TIndyIMAPManager* imap = MailKonten->GetItem(i)->IndyIMAPManager) {
      imap->OnDownloadMail = nullptr;
      imap->OnDownloadMailsBegin = nullptr;
      imap->OnDownloadMailsNext = nullptr;
      imap->OnDownloadMailsEnd = nullptr;
      imap->OnSynchronisizeMailBoxes = nullptr;
      imap->OnConnected = nullptr;
      imap->OnDisconnected = nullptr;
      imap->OnError = nullptr;
    }
  // The scratch accounts are not part of MailKonten, so the loop above does not reach them.
  if (FExternMailKonten) FExternMailKonten->CloseIMAPConnections();
}

void TMailManager::Initialisize() {
  // Two switches are set, one in the engine and one in the job queue itself.
  FIMAPJobsEnabled = true;
  IMAPJobs->Enabled = true;
}
