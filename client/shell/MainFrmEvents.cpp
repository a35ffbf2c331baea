// The main window's bindings of the event hub and of the mail engine, made once in FormCreate
// for the life of the window, and the handlers that forward to the FMX main form and to the
// service connector or do their own small piece of work. The dialog hosts' openers and
// closers live in MainFrmDialogHosts.cpp.
#include <QApplication>
#include <QBuffer>
#include <QCursor>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHash>
#include <QIcon>
#include <QMimeDatabase>
#include <QStyle>
#include <utility>

#include "ApplicationUtils.h"
#include "Cp1252.h"
#include "DateUtils.h"
#include "DialogService.h"
#include "FMXForm.h"
#include "ICSHelp.h"
#include "IMAPJobsUtils.h"
#include "KategorienUtils.h"
#include "KontakteTblUtils.h"
#include "LangUtils.h"
#include "LocalFolderUtils.h"
#include "MailKontenTblUtils.h"
#include "MailManagerUtils.h"
#include "MailServerTblUtils.h"
#include "MainFrm.h"
#include "OptionsUtils.h"
#include "ProtocolUtils.h"
#include "ServiceConnectorUtils.h"
#include "ShellUtils.h"
#include "SoundFile.h"
#include "SpeicherManagerUtils.h"
#include "TermineTblUtils.h"
#include "VclImageList.h"
#include "VclUtils.h"
#include "ViewMailPropsUtils.h"
#include "WatchManagerUtils.h"

namespace {

// Binds Event to the window's member: the event's arguments are handed on as they come.
template <class Event, class R, class... A>
void bindMember(Event& E, TfrmMain* Window, R (TfrmMain::*Member)(A...)) {
  // The parameter types are taken from the member's own signature, so a reference parameter stays
  // a reference on its way through the lambda. OnReadBytesStart, for instance, gets the caller's
  // own quint32 BufferSize and not a copy. The lambda holds Window as a plain pointer, so the
  // event has to be cleared before the window is destroyed.
  E = [Window, Member](A... Args) -> R { return (Window->*Member)(std::forward<A>(Args)...); };
}

// A hub event bound to the window's handler of the same name.
#define VELMORA_HUB_ROW(Group, Name)                                                                   \
  TfrmMain::TEventBinding {                                                                            \
    Group, #Name, [](TfrmMain* W) { bindMember(MyEventHandler->Name, W, &TfrmMain::Name); },           \
        [] { MyEventHandler->Name = nullptr; }, [] { return static_cast<bool>(MyEventHandler->Name); } \
  }
// A hub event bound straight to the FMX main form's handler, which needs no form instance.
#define VELMORA_FMX_STATIC_ROW(Name)                                                                   \
  TfrmMain::TEventBinding {                                                                            \
    "FMXStatic", #Name, [](TfrmMain*) { MyEventHandler->Name = &TFireMonkeyForm::Name; },              \
        [] { MyEventHandler->Name = nullptr; }, [] { return static_cast<bool>(MyEventHandler->Name); } \
  }
// A mail engine event bound to the window's handler "MailManager" + its name.
#define VELMORA_ENGINE_ROW(Name)                                                                          \
  TfrmMain::TEventBinding {                                                                               \
    "Engine", #Name, [](TfrmMain* W) { bindMember(MailManager->Name, W, &TfrmMain::MailManager##Name); }, \
        [] { MailManager->Name = nullptr; }, [] { return static_cast<bool>(MailManager->Name); }          \
  }

// The desktop's icon of a kind of file, at 16 x 16; null when there is none.
QImage desktopFileIcon(const QString& FileName) {
  const QFileInfo info(FileName);
  QIcon icon;
  // A folder is recognised by asking the file system, so the name must be that of an existing
  // folder. Everything else is judged below by its extension alone, which also works for a file
  // that is not on disk.
  if (info.isDir()) {
    icon = QIcon::fromTheme(QStringLiteral("folder"));
  } else {
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension);
    icon = QIcon::fromTheme(mime.iconName());
    // Icon themes seldom have a picture for each exact type, so the generic icon of the type's
    // family is tried next.
    if (icon.isNull()) icon = QIcon::fromTheme(mime.genericIconName());
  }
  // The file icon provider draws on the widget style and therefore needs a full QApplication.
  // Under a plain QGuiApplication the icon stays null and the caller gets a null image.
  if (icon.isNull() && qobject_cast<QApplication*>(QCoreApplication::instance()))
    icon = QFileIconProvider().icon(info.isDir() ? QFileIconProvider::Folder : QFileIconProvider::File);
  return icon.isNull() ? QImage() : icon.pixmap(16, 16).toImage();
}

// The index of the file's kind in the window's file icons, adding it on first use; -1 when
// the desktop has no icon for it.
int fileIconIndex(const QString& FileName) {
  // Icons and pixmaps need a GUI application object. This -1 is returned before the hash is
  // touched, so a call made too early does not spoil the answer of a later one.
  if (FileName.isEmpty() || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return -1;
  const QFileInfo info(FileName);
  // The key is the kind of file, not its name: a.pdf and b.pdf both give application/pdf and share
  // one picture in the list. Folders get a fixed key of their own.
  const QString key = info.isDir()
                          ? QStringLiteral("inode/directory")
                          : QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension).name();
  // The hash lives as long as the program and has no lock, so calls belong on the GUI thread,
  // where pixmaps have to be handled anyway.
  static QHash<QString, int> indexes;
  if (auto it = indexes.constFind(key); it != indexes.constEnd()) return *it;
  const QImage image = desktopFileIcon(FileName);
  const int index = image.isNull() ? -1 : TfrmMain::FileIcons()->Add(image);
  // A failed lookup is stored too. A kind without an icon is searched for once, and after that its
  // -1 comes straight from the hash.
  indexes.insert(key, index);
  return index;
}

// Passes a null mail on as a null account, so that a caller needs just one test for both cases.
TMailKonto* accountOfMail(TMail* Mail) {
  return Mail ? Mail->MailKonto() : nullptr;
}

}  // namespace

// A replaceable hook. The sound binding made in BindEvents reads it at each call, so a new player
// takes effect without binding again, and an empty function silences the sounds.
std::function<void(const QString& FileName)> TfrmMain::SoundPlayer = [](const QString& FileName) {
  platform::playSoundFile(FileName);
};

VclImageList* TfrmMain::FileIcons() {
  // Made on first use and kept for the program's life: the foundation's icon cache holds
  // indexes into it.
  static VclImageList* list = new VclImageList(nullptr, 16, 16);
  return list;
}

// The one table from which BindEvents and UnbindEvents both work, so an event listed here is set
// and cleared by the same row. A hub row needs a window method with exactly the event's name, an
// engine row one with MailManager in front, and a method that does not fit the event fails to
// compile.
const std::vector<TfrmMain::TEventBinding>& TfrmMain::EventBindings() {
  // The rows are built on the first call. Their functions capture nothing and look up the hub or
  // the mail engine when they are run, so the table itself can be built before either of them
  // exists.
  static const std::vector<TEventBinding> rows = {
      // Dialog hosts: openers (MainFrmDialogHosts.cpp).
      VELMORA_HUB_ROW("Dialog", OnShowMail),
      VELMORA_HUB_ROW("Dialog", OnPrintMail),
      VELMORA_HUB_ROW("Dialog", OnNewMail),
      VELMORA_HUB_ROW("Dialog", OnAnswhereMail),
      VELMORA_HUB_ROW("Dialog", OnShowMailTechnisch),
      VELMORA_HUB_ROW("Dialog", OnShowSearchManager),
      VELMORA_HUB_ROW("Dialog", OnEditSignatur),
      VELMORA_HUB_ROW("Dialog", OnEditKontakt),
      VELMORA_HUB_ROW("Dialog", OnEditTermin),
      VELMORA_HUB_ROW("Dialog", OnEditJunkItem),
      VELMORA_HUB_ROW("Dialog", OnOrdnerAbonnieren),
      VELMORA_HUB_ROW("Dialog", OnEditHTMLTable),
      VELMORA_HUB_ROW("Dialog", OnEditHTMLLinie),
      VELMORA_HUB_ROW("Dialog", OnEditHTMLBild),
      VELMORA_HUB_ROW("Dialog", OnShowErinnerung),
      VELMORA_HUB_ROW("Dialog", OnEditMailServerProtocol),
      VELMORA_HUB_ROW("Dialog", OnEditMailMessage),
      VELMORA_HUB_ROW("Dialog", OnOpenImportDateItems),
      VELMORA_HUB_ROW("Dialog", OnOpenExportDateItems),
      VELMORA_HUB_ROW("Dialog", OnFotoBearbeiten),
      VELMORA_HUB_ROW("Dialog", OnOpenVCard),
      VELMORA_HUB_ROW("Dialog", OnVisitenKarteZuordnen),
      VELMORA_HUB_ROW("Dialog", OnEditVisitenKarte),
      VELMORA_HUB_ROW("Dialog", OnShowInfo),
      VELMORA_HUB_ROW("Dialog", OnGetColorPicker),
      // Closers and updates of open hosts.
      VELMORA_HUB_ROW("Closer", OnCloseFireMonkeyFormShowMail),
      VELMORA_HUB_ROW("Closer", OnCloseFireMonkeyFormAnswhereMail),
      VELMORA_HUB_ROW("Closer", OnCloseAnyWindowFromMail),
      VELMORA_HUB_ROW("Closer", OnCloseAnyWindowFromDateItem),
      VELMORA_HUB_ROW("Closer", OnInfoDeleteMailServer),
      VELMORA_HUB_ROW("Closer", OnUpdateKontaktVisitenKarte),
      VELMORA_HUB_ROW("Closer", OnUpdateKontaktCropImage),
      VELMORA_HUB_ROW("Closer", OnAnyChildWindowCound),
      // Forwards to the FMX main form.
      VELMORA_HUB_ROW("FMX", OnUpdateMainBar),
      VELMORA_HUB_ROW("FMX", OnUpdateMainView),
      VELMORA_HUB_ROW("FMX", OnRepaintMainView),
      VELMORA_HUB_ROW("FMX", OnEditKontaktFrmIsClose),
      VELMORA_HUB_ROW("FMX", OnEditTerminFrmIsClose),
      VELMORA_HUB_ROW("FMX", OnEditJunkItemFrmIsClose),
      VELMORA_HUB_ROW("FMX", OnRefreshKalender),
      VELMORA_HUB_ROW("FMX", OnAfterDeletePop3),
      VELMORA_HUB_ROW("FMX", OnCleanErrorDisplay),
      VELMORA_HUB_ROW("FMX", OnUpdateIMAPConnenctionState),
      VELMORA_HUB_ROW("FMX", OnIndyIMAPManagerOnError),
      VELMORA_HUB_ROW("FMX", OnUpdateMailStateInView),
      VELMORA_HUB_ROW("FMX", OnUpdateGelesenStateInView),
      VELMORA_HUB_ROW("FMX", OnShowBottomText),
      VELMORA_HUB_ROW("FMX", OnShowUrl),
      VELMORA_HUB_ROW("FMX", OnGetFileName),
      VELMORA_HUB_ROW("FMX", OnGetGraficFileName),
      VELMORA_HUB_ROW("FMX", OnWM_WINDOWPOSCHANGING),
      VELMORA_HUB_ROW("FMX", OnShowProgressBar),
      VELMORA_HUB_ROW("FMX", OnIsModalDialogOpen),
      VELMORA_HUB_ROW("FMX", OnIsModalFormOpen),
      VELMORA_HUB_ROW("FMX", OnReadBytesStart),
      VELMORA_HUB_ROW("FMX", OnReadBytesRead),
      VELMORA_HUB_ROW("FMX", OnReadBytesEnd),
      VELMORA_HUB_ROW("FMX", OnUpdateServiceConnectionState),
      VELMORA_HUB_ROW("FMX", OnUpdateMailServerConnectionState),
      VELMORA_HUB_ROW("FMX", OnUpdateMailServerConnectionStates),
      VELMORA_HUB_ROW("FMX", OnUpdateMailServerToMuchParticipants),
      VELMORA_HUB_ROW("FMX", OnUpdateMailServerUnknownParticipant),
      // Straight to the FMX main form, before the window has a reference to it.
      VELMORA_FMX_STATIC_ROW(OnServiceOptionsIsLoaded),
      VELMORA_FMX_STATIC_ROW(OnServiceValuesIsLoaded),
      VELMORA_FMX_STATIC_ROW(OnTagesProtokollIsLoaded),
      // Forwards to the service connector.
      VELMORA_HUB_ROW("Service", OnSendMailServerToService),
      VELMORA_HUB_ROW("Service", OnSendMailMessageToService),
      VELMORA_HUB_ROW("Service", OnSendMailKontoToService),
      VELMORA_HUB_ROW("Service", OnSendMailKontoIndexToService),
      VELMORA_HUB_ROW("Service", OnSendLocalFoldersToService),
      VELMORA_HUB_ROW("Service", OnSendKategorieToService),
      VELMORA_HUB_ROW("Service", OnSendKontaktGruppeToService),
      VELMORA_HUB_ROW("Service", OnSendDateItemsGroupToService),
      VELMORA_HUB_ROW("Service", OnSendDateItemToService),
      VELMORA_HUB_ROW("Service", OnSendJunkItemToService),
      VELMORA_HUB_ROW("Service", OnSendOptionsToService),
      VELMORA_HUB_ROW("Service", OnUpdateMail),
      VELMORA_HUB_ROW("Service", OnRestartService),
      VELMORA_HUB_ROW("Service", OnGetServiceOptions),
      VELMORA_HUB_ROW("Service", OnTakeServiceOptions),
      VELMORA_HUB_ROW("Service", OnGetServiceValues),
      VELMORA_HUB_ROW("Service", OnGetTagesProtokoll),
      VELMORA_HUB_ROW("Service", OnAddToSearchManager),
      // Handlers that do their own work.
      VELMORA_HUB_ROW("OwnWork", OnInfoRestartApp),
      VELMORA_HUB_ROW("OwnWork", OnMainformPosition),
      VELMORA_HUB_ROW("OwnWork", OnGetCursorPos),
      VELMORA_HUB_ROW("OwnWork", OnDoMouseMove),
      VELMORA_HUB_ROW("OwnWork", OnMouseClick),
      VELMORA_HUB_ROW("OwnWork", OnShutDown),
      VELMORA_HUB_ROW("OwnWork", OnShowMessage),
      VELMORA_HUB_ROW("OwnWork", OnShellExecuteSimple),
      VELMORA_HUB_ROW("OwnWork", OnReadyDownloadMails),
      VELMORA_HUB_ROW("OwnWork", OnSetForegroundWindow),
      VELMORA_HUB_ROW("OwnWork", OnSaveFiles),
      VELMORA_HUB_ROW("OwnWork", OnMailsAbrufen),
      VELMORA_HUB_ROW("OwnWork", OnDownloadThisAccount),
      VELMORA_HUB_ROW("OwnWork", OnMailsBeiProviderLöschen),
      VELMORA_HUB_ROW("OwnWork", OnShowAttachment),
      VELMORA_HUB_ROW("OwnWork", OnConvertOfficeToHTML),
      VELMORA_HUB_ROW("OwnWork", OnShowPop3Balloon),
      VELMORA_HUB_ROW("OwnWork", OnSendDateItem),
      VELMORA_HUB_ROW("OwnWork", OnGetSystemImage),
      VELMORA_HUB_ROW("OwnWork", OnTakeDragDrop),
      VELMORA_HUB_ROW("OwnWork", OnTakeCheckedKontakte),
      VELMORA_HUB_ROW("OwnWork", OnNeuerVCardKontakt),
      VELMORA_HUB_ROW("OwnWork", OnDeleteMail),
      VELMORA_HUB_ROW("OwnWork", OnIMAPAnswheredMailState),
      VELMORA_HUB_ROW("OwnWork", OnOrdnerAlsGelesenMarkieren),
      VELMORA_HUB_ROW("OwnWork", OnSetCaption),
      VELMORA_HUB_ROW("OwnWork", OnCheckOnlineUpdate),
      VELMORA_HUB_ROW("OwnWork", OnNotConnectedMailMessage),
      // The mail engine.
      VELMORA_ENGINE_ROW(OnNewMail),
      VELMORA_ENGINE_ROW(OnDownloadMailsBegin),
      VELMORA_ENGINE_ROW(OnDownloadMailsNext),
      VELMORA_ENGINE_ROW(OnDownloadMailsEnd),
      VELMORA_ENGINE_ROW(OnDoSendMail),
      VELMORA_ENGINE_ROW(OnDoDeleteMail),
      VELMORA_ENGINE_ROW(OnDoNewMailBox),
      VELMORA_ENGINE_ROW(OnReadySMTP),
      VELMORA_ENGINE_ROW(OnDoMoveMail),
      VELMORA_ENGINE_ROW(OnDoRenameMailBox),
      VELMORA_ENGINE_ROW(OnDoDeleteMailBox),
      VELMORA_ENGINE_ROW(OnSmtpStateEvent),
  };
  return rows;
}

#undef VELMORA_HUB_ROW
#undef VELMORA_FMX_STATIC_ROW
#undef VELMORA_ENGINE_ROW

// The hub, the mail engine, ICSMailManager and ShellManager must all exist by now, since each is
// used here without a test. Binding a second time simply replaces the earlier functions.
void TfrmMain::BindEvents() {
  for (const TEventBinding& row : EventBindings()) row.Bind(this);

  // The connection test's result, the download and send sounds and the desktop's file icons.
  ICSMailManager->OnVerbindungstestMessage = [this](const QString& Text, bool Success) {
    // The test's outcome picks the kind of box: information for success, error for failure. The
    // lambda uses the window as the dialog's parent, which is why UnbindEvents has to clear it.
    DialogService::Current().MessageDlg(Text, Success ? TMsgDlgType::mtInformation : TMsgDlgType::mtError,
                                        TMsgDlgButtons(mbOK), this);
  };
  // The hook is looked up inside the lambda rather than copied into it, so a SoundPlayer assigned
  // after the binding is still the one that plays.
  MailManager->PlaySound = [](const QString& FileName) {
    if (SoundPlayer) SoundPlayer(FileName);
  };
  // Both hooks get the same function, so every index they return counts in the list of FileIcons()
  // and equal kinds of file share an entry.
  ShellManager->OnGetSystemIcon = fileIconIndex;
  ShellManager->OnLoadFileIcon = fileIconIndex;
}

// Undoes BindEvents. The managers are tested here one by one, because at shutdown some of them may
// already be gone.
void TfrmMain::UnbindEvents() {
  // A row's Unbind writes to the hub or to the mail engine without a test of its own, so the loop
  // runs just when both are there.
  if (MyEventHandler && MailManager)
    for (const TEventBinding& row : EventBindings()) row.Unbind();
  if (ICSMailManager) ICSMailManager->OnVerbindungstestMessage = nullptr;
  if (MailManager) MailManager->PlaySound = nullptr;
  if (ShellManager) {
    ShellManager->OnGetSystemIcon = nullptr;
    ShellManager->OnLoadFileIcon = nullptr;
  }
}

// ---- Forwards to the FMX main form ----

void TfrmMain::OnUpdateMainBar(TSender) {
  // The FMX form can be missing while events already or still arrive. This and the following
  // forwards fetch the pointer into a local, test it and drop the event when it is null. Keep that
  // test in any new forward.
  if (TFireMonkeyForm* form = FFireMonkeyForm) form->UpdateMainBar();
}

void TfrmMain::OnUpdateMainView(TSender) {
  // The caption is renewed together with the view and after it, and stays as it is while there is
  // no form.
  if (TFireMonkeyForm* form = FFireMonkeyForm) {
    form->UpdateMainView();
    UpdateCaption();
  }
}

void TfrmMain::OnRepaintMainView(TSender) {
  if (TFireMonkeyForm* form = FFireMonkeyForm) form->RepaintMainView();
}

void TfrmMain::OnEditKontaktFrmIsClose(TSender Sender) {
  if (TFireMonkeyForm* form = FFireMonkeyForm) form->OnEditKontaktFrmIsClose(Sender);
}

void TfrmMain::OnEditTerminFrmIsClose(TPersistent* Sender, TDateItem* DateItem) {
  if (TFireMonkeyForm* form = FFireMonkeyForm) form->OnEditTerminFrmIsClose(Sender, DateItem);
}

void TfrmMain::OnEditJunkItemFrmIsClose(TSender Sender) {
  if (TFireMonkeyForm* form = FFireMonkeyForm) form->OnEditJunkItemFrmIsClose(Sender);
}

void TfrmMain::OnRefreshKalender(TPersistent* Sender, TDateItem* DateItem) {
  if (TFireMonkeyForm* form = FFireMonkeyForm) form->OnRefreshKalender(Sender, DateItem);
}

void TfrmMain::OnAfterDeletePop3(TPersistent* Sender, int DeleteCount) {
  if (TFireMonkeyForm* form = FFireMonkeyForm) form->OnAfterDeletePop3(Sender, DeleteCount);
}

void TfrmMain::OnCleanErrorDisplay(TSender Sender) {
  if (TFireMonkeyForm* form = FFireMonkeyForm) form->OnCleanErrorDisplay(Sender);
}

void TfrmMain::OnUpdateIMAPConnenctionState(TPersistent* Sender, bool Connected) {
  if (TFireMonkeyForm* form = FFireMonkeyForm) form->OnUpdateIMAPConnenctionState(Sender, Connected);
}

void TfrmMain::OnIndyIMAPManagerOnError(TPersistent* Sender, const QString& aError) {
  if (TFireMonkeyForm* form = FFireMonkeyForm) form->OnIndyIMAPManagerOnError(Sender, aError);
}

void TfrmMain::OnUpdateMailStateInView(TPersistent* Sender, TMail* Mail, const QByteArray& LocalFolderID,
                                       bool New, bool Update, bool Delete) {
  if (TFireMonkeyForm* form = FFireMonkeyForm)
    form->OnUpdateMailStateInView(Sender, Mail, LocalFolderID, New, Update, Delete);
}

void TfrmMain::OnUpdateGelesenStateInView(TPersistent* Sender, TMailKonto* MailKonto,
                                          const QByteArray& LocalFolderID) {
  if (TFireMonkeyForm* form = FFireMonkeyForm)
    form->OnUpdateGelesenStateInView(Sender, MailKonto, LocalFolderID);
}

void TfrmMain::OnShowBottomText(TPersistent* Sender, const QString& Text) {
  if (TFireMonkeyForm* form = FFireMonkeyForm) form->OnShowBottomText(Sender, Text);
}

void TfrmMain::OnShowUrl(TPersistent* Sender, const QString& URL) {
  if (TFireMonkeyForm* form = FFireMonkeyForm) form->OnShowUrl(Sender, URL);
}

QString TfrmMain::OnGetFileName(const QString& ExistFileName, QObject* aEdit,
                                const QString& DefaultDirectory) {
  TFireMonkeyForm* form = FFireMonkeyForm;
  // Without a form the answer is an empty name, so a caller has to be ready for an empty result.
  return form ? form->OnGetFileName(ExistFileName, aEdit, DefaultDirectory) : QString();
}

QString TfrmMain::OnGetGraficFileName(const QString& ExistFileName, QObject* aEdit,
                                      const QString& DefaultDirectory) {
  TFireMonkeyForm* form = FFireMonkeyForm;
  return form ? form->OnGetGraficFileName(ExistFileName, aEdit, DefaultDirectory) : QString();
}

void TfrmMain::OnWM_WINDOWPOSCHANGING(TPersistent* Sender, int Left, int Top, int LastLeft, int LastTop) {
  if (TFireMonkeyForm* form = FFireMonkeyForm)
    form->OnWM_WINDOWPOSCHANGING(Sender, Left, Top, LastLeft, LastTop);
}

void TfrmMain::OnShowProgressBar(TSender) {
  if (TFireMonkeyForm* form = FFireMonkeyForm) form->ShowProgressBar();
}

// This question and OnIsModalFormOpen below are answered by the same query of the form. Without a
// form the answer is false, meaning that nothing modal is open.
bool TfrmMain::OnIsModalDialogOpen(TPersistent*) {
  TFireMonkeyForm* form = FFireMonkeyForm;
  return form && form->IsModalFormOpen();
}

bool TfrmMain::OnIsModalFormOpen(TPersistent*) {
  TFireMonkeyForm* form = FFireMonkeyForm;
  return form && form->IsModalFormOpen();
}

void TfrmMain::OnReadBytesStart(TSocketRW*, quint32& BufferSize) {
  // BufferSize is still the caller's variable here, since the binding hands the reference through.
  // The socket is not passed on, so the form learns the amount but not the connection it belongs
  // to.
  if (TFireMonkeyForm* form = FFireMonkeyForm) form->OnReadBytesStart(BufferSize);
}

void TfrmMain::OnReadBytesRead(TSocketRW*, quint32& Position) {
  if (TFireMonkeyForm* form = FFireMonkeyForm) form->OnReadBytesRead(Position);
}

void TfrmMain::OnReadBytesEnd(TSender) {
  if (TFireMonkeyForm* form = FFireMonkeyForm) form->OnReadBytesEnd();
}

void TfrmMain::OnUpdateServiceConnectionState(TSender) {
  // The event carries no state of its own. The connector's present RealConnected is read at this
  // moment, so a late event shows the state as it is now and not as it was when the event was
  // raised.
  if (TFireMonkeyForm* form = FFireMonkeyForm) form->UpdateServiceConnected(ServiceConnector->RealConnected);
}

void TfrmMain::OnUpdateMailServerConnectionState(TMailServerSocket* MailServerSocket, bool Connected) {
  if (TFireMonkeyForm* form = FFireMonkeyForm)
    form->UpdateMailServerConnectionState(MailServerSocket, Connected);
}

void TfrmMain::OnUpdateMailServerConnectionStates(TSender Sender) {
  if (TFireMonkeyForm* form = FFireMonkeyForm) form->UpdateMailServerConnectionStates(Sender);
}

void TfrmMain::OnUpdateMailServerToMuchParticipants(const QByteArray& MailServerSocketID,
                                                    const QByteArray& MailServerName) {
  if (TFireMonkeyForm* form = FFireMonkeyForm)
    form->UpdateMailServerToMuchParticipants(MailServerSocketID, MailServerName);
}

void TfrmMain::OnUpdateMailServerUnknownParticipant(const QByteArray& MailServerSocketID,
                                                    const QByteArray& MailServerName) {
  // A refused participant shows the same lamp as too many.
  if (TFireMonkeyForm* form = FFireMonkeyForm)
    form->UpdateMailServerToMuchParticipants(MailServerSocketID, MailServerName);
}

// ---- Forwards to the service connector ----

void TfrmMain::OnSendMailServerToService(TMailServer* MailServer, bool Delete) {
  // Unlike the form, the connector is used without a null test in this whole group. It has to
  // exist for as long as these events can be raised.
  ServiceConnector->SendMailServerToService(MailServer, Delete);
}

void TfrmMain::OnSendMailMessageToService(TMail* Mail, TMailServer* MailServer, TMailMessage* MailMessage,
                                          bool Delete) {
  // The order of the arguments changes here: the connector takes the Delete flag before the mail
  // message, while the event brings it last.
  ServiceConnector->SendMailMessageToService(Mail, MailServer, Delete, MailMessage);
}

void TfrmMain::OnSendMailKontoToService(TMailKonto* MailKonto, bool Delete) {
  ServiceConnector->SendMailKontoToService(MailKonto, Delete);
}

void TfrmMain::OnSendMailKontoIndexToService(TMailKonto* MailKonto, int Index) {
  ServiceConnector->SendMailKontoIndexToService(MailKonto, Index);
}

void TfrmMain::OnSendLocalFoldersToService(TMailKonto* MailKonto, TLocalFolders* LocalFolders) {
  ServiceConnector->SendLocalFoldersToService(MailKonto, LocalFolders);
}

void TfrmMain::OnSendKategorieToService(TKategorie* Kategorie, bool Delete) {
  ServiceConnector->SendKategorieToService(Kategorie, Delete);
}

void TfrmMain::OnSendKontaktGruppeToService(TKontaktGruppe* KontaktGruppe, bool Delete) {
  ServiceConnector->SendKontaktGruppeToService(KontaktGruppe, Delete);
}

void TfrmMain::OnSendDateItemsGroupToService(TDateItemsGroup* DateItemsGroup, bool Delete) {
  ServiceConnector->SendDateItemsGroupToService(DateItemsGroup, Delete);
}

void TfrmMain::OnSendDateItemToService(TDateItemsGroup* DateItemsGroup, TDateItem* DateItem, bool Delete) {
  ServiceConnector->SendDateItemToService(DateItemsGroup, DateItem, Delete);
}

void TfrmMain::OnSendJunkItemToService(TJunkItem* JunkItem, bool Delete) {
  ServiceConnector->SendJunkItemToService(JunkItem, Delete);
}

void TfrmMain::OnSendOptionsToService(TSender) {
  ServiceConnector->SendOptions();
}

void TfrmMain::OnUpdateMail(TMailKonto* MailKonto, TMail* Mail, bool Delete) {
  ServiceConnector->UpdateMail(MailKonto, Mail, Delete);
}

void TfrmMain::OnRestartService(TSender) {
  ServiceConnector->RestartService();
}

void TfrmMain::OnGetServiceOptions(TSender) {
  ServiceConnector->GetServiceOptions();
}

void TfrmMain::OnTakeServiceOptions(TSender) {
  ServiceConnector->TakeServiceOptions();
}

void TfrmMain::OnGetServiceValues(TSender) {
  ServiceConnector->GetServiceValues();
}

void TfrmMain::OnGetTagesProtokoll(TSender) {
  ServiceConnector->GetTagesProtokoll();
}

void TfrmMain::OnAddToSearchManager(TPersistent*, TMail* Mail) {
  // A mail is added to the search by asking the service to rebuild the index for it. Nothing is
  // indexed in this process by this handler.
  ServiceConnector->SendReBuildIndexToService(Mail);
}

// ---- Handlers that do their own work ----

void TfrmMain::OnInfoRestartApp(TSender) {
  WantRestart();
}

QPoint TfrmMain::OnMainformPosition(TPersistent*) {
  return MainformPositionFMX();
}

QPoint TfrmMain::OnGetCursorPos(TPersistent*) {
  return QCursor::pos();
}

void TfrmMain::OnDoMouseMove(TPersistent*, int X, int Y) {
  // widgetAt takes screen coordinates and gives null where none of this program's widgets lies.
  // The pointer is thus not moved to a spot that belongs to another program.
  if (QApplication::widgetAt(X, Y)) MouseMoveTo(X, Y);
}

void TfrmMain::OnMouseClick(TPersistent*, int X, int Y) {
  // The same test guards the click, which would otherwise land in whatever other program lies at
  // that point.
  if (QApplication::widgetAt(X, Y)) MouseClickAt(X, Y, true);
}

void TfrmMain::OnShutDown(TSender) {
  // Logged before close(), because the closing may take down what the log needs. close() runs
  // through the window's close event, which can still turn the request down.
  ProtocolManager->SendToMainThread(ptInfo, QStringLiteral("OnShutDown... "));
  close();
}

void TfrmMain::OnShowMessage(TPersistent*, const QString& S) {
  DialogService::Current().ShowMessage(S, this);
}

void TfrmMain::OnReadyDownloadMails(TSender) {
  if (!WatchManager) return;
  // Starting a timer that is already running begins its interval anew, so several of these events
  // in quick succession lead to one wait counted from the last of them.
  if (QTimer* timer = WatchManager->TimerDownloadMails()) timer->start();
}

void TfrmMain::OnSetForegroundWindow(TSender) {
  // raise() changes just the stacking order, while activateWindow() asks for the keyboard focus.
  // Both are needed to bring the window to the user.
  raise();
  activateWindow();
}

void TfrmMain::OnSaveFiles(TSender) {
  // A failed save is written to the protocol and goes no further, so whoever raised the event
  // carries on. This covers exceptions derived from std::exception; others pass through. An unset
  // SaveClasses means there is nothing to save.
  try {
    if (SaveClasses) SaveClasses();
  } catch (const std::exception& E) {
    ProtocolManager->SendToMainThread(
        ptException, QStringLiteral("TfrmMain.OnSaveFiles... ") + QString::fromUtf8(E.what()));
  }
}

void TfrmMain::OnMailsAbrufen(TSender) {
  // A running download is left alone and its counters are not touched; the user gets a notice
  // instead. The text is translated first and then turned into the CP1252 bytes that ShowInfo is
  // given.
  if (MailManager->DownLoading) {
    if (TFireMonkeyForm* form = FFireMonkeyForm)
      form->ShowInfo(platform::toCp1252(LangText(QStringLiteral("E-Mails werden bereits abgerufen!"))));
    return;
  }
  // The account counter goes back to zero even when there are no accounts and the method ends on
  // the next line.
  MailManager->MailKontoDownloadCounter = 0;
  if (MailKonten->Count() == 0) return;
  // The progress bar is shown and DownLoaded reset before the engine starts, so that the engine's
  // begin and progress events find both ready.
  if (TFireMonkeyForm* form = FFireMonkeyForm) form->ShowProgressBar();
  MailManager->DownLoaded = 0;
  MailManager->DownloadMails();
}

void TfrmMain::OnDownloadThisAccount(TPersistent*, TMailKonto* MailKonto, TLocalFolder* LocalFolder) {
  // A request for a single account is turned down with a beep during a download, where the general
  // request shows a notice. Resetting DownLoaded below would upset the count of the run in
  // progress.
  if (MailManager->DownLoading) {
    SystemBeep();
    return;
  }
  MailManager->DownLoaded = 0;
  MailManager->DownloadThisAccount(MailKonto, LocalFolder);
}

void TfrmMain::OnMailsBeiProviderLöschen(TPersistent*, TMailKonto* MailKonto) {
  // Deleting at the provider must not run alongside a download, so it is refused with the same
  // beep.
  if (MailManager->DownLoading) {
    SystemBeep();
    return;
  }
  MailManager->MailsBeiProviderLöschen(MailKonto);
}

void TfrmMain::OnShowAttachment(TPersistent*, TMail* Mail, const QByteArray& PartInfoID) {
  ShowAttachment(Mail, PartInfoID);
}

QString TfrmMain::OnConvertOfficeToHTML(TPersistent*, const QString& OfficeFileName) {
  return ConvertOfficeToHTML(OfficeFileName);
}

void TfrmMain::OnShowPop3Balloon(TMailMessage* MailMessage) {
  ShowMailMessageBalloon(MailMessage);
}

void TfrmMain::OnSendDateItem(TPersistent*, TDateItem* DateItem) {
  // The appointment is sent from the first account, at index 0, so at least one account must
  // exist. The new mail is given the appointment's ID and not the object.
  if (!DateItem || MailKonten->Count() == 0) return;
  MailKonten->DoNewMail(MailKonten->GetItem(0), DateItem->ID());
}

// Turns the icon of a file's kind into a BMP held in a new memory stream. True means that
// MemoryStream points to that stream, and since nothing here frees it, that falls to the receiving
// side. The early exits return false and leave the parameter as it was.
bool TfrmMain::OnGetSystemImage(TPersistent*, const QString& FileName, TMemoryStream*& MemoryStream) {
  try {
    const int index = GetSystemIconIndex(FileName);
    if (index < 0) return false;
    QImage bitmap;
    // The index is looked up in the list that fileIconIndex fills, which is why both ShellManager
    // hooks must go on returning indexes into that same list.
    if (!FileIcons()->GetBitmap(index, bitmap)) return false;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !bitmap.save(&buffer, "BMP")) return false;
    MemoryStream = new TMemoryStream(bytes);
    // The reader is to begin at the first byte of the picture, wherever the constructor left the
    // position.
    MemoryStream->SetPosition(0);
    return true;
  } catch (...) {
    return false;
  }
}

void TfrmMain::OnTakeDragDrop(TPersistent*, const QStringList& T) {
  // Opens the first mail file of the dropped names and ignores the rest. With a.txt, b.EML and
  // c.eml, a.txt is skipped, b.EML is opened and c.eml is not reached. The suffix is what follows
  // the last dot, so mail.eml.zip does not count.
  for (const QString& name : T) {
    if (QFileInfo(name).suffix().compare(QStringLiteral("eml"), Qt::CaseInsensitive) != 0) continue;
    MailManager->OpenExternMail(name);
    return;
  }
}

void TfrmMain::OnTakeCheckedKontakte(TPersistent* Sender, TvCard* vCard) {
  if (vCard) Kontakte->TakeVisitenKarte(Sender, vCard);
}

void TfrmMain::OnNeuerVCardKontakt(TPersistent* Sender, TvCard* vCard) {
  if (!vCard) return;
  // The editor is asked for through the hub and only when a contact came back, so a null result
  // ends here without a dialog.
  if (TKontakt* kontakt = Kontakte->NeuerKontaktOvervCard(Sender, vCard))
    MyEventHandler->EditKontakt(nullptr, kontakt);
}

void TfrmMain::OnDeleteMail(TPersistent*, TMailKonto* MailKonto, TMail* Mail) {
  if (!Mail) return;
  // The service hears of it while the record still exists.
  ServiceConnector->UpdateMail(MailKonto, Mail, true);
  // The list of the given account comes first; the mail's own list serves when no account was
  // passed.
  TMails* mails = MailKonto ? MailKonto->Mails() : Mail->Mails();
  if (!mails) return;
  // A negative index means that the mail is not in that list, and then nothing is deleted. After
  // the deletion Mail must not be used any more, so further steps that need it belong above this
  // point.
  const int index = mails->IndexOfLiving(Mail);
  if (index >= 0) mails->Delete(index);
}

void TfrmMain::OnIMAPAnswheredMailState(TPersistent*, TMail* Mail) {
  // A null mail gives a null account, which ends the method. Just IMAP keeps an answered mark on
  // the server; POP3 has none to set.
  TMailKonto* konto = accountOfMail(Mail);
  if (konto && konto->IsIMAPKonto()) MailManager->CheckIMAPGeantwortet(Mail);
}

void TfrmMain::OnOrdnerAlsGelesenMarkieren(TPersistent*, TMailKonto* MailKonto, TLocalFolder* LocalFolder) {
  if (!MailKonto || !LocalFolder) return;
  // Marks the unread mails of one folder as read. Of three mails in the folder with one already
  // read, two are changed; that one and the mails of other folders are skipped, which also spares
  // the engine needless calls.
  const QByteArray folderID = LocalFolder->ID();
  TMails* mails = MailKonto->Mails();
  for (int i = 0; i < mails->Count(); ++i) {
    TMail* mail = mails->GetItem(i);
    if (mail->LocalFolderID() != folderID || mail->Readed()) continue;
    // For an IMAP account the engine is called while the mail still counts as unread here; the
    // local mark follows on the next line.
    if (MailKonto->IsIMAPKonto()) MailManager->CheckIMAPGelesenUngelesen(mail, true);
    mail->SetReaded(true);
  }
}

void TfrmMain::OnSetCaption(TPersistent*, const QString& Text) {
  setWindowTitle(Text);
}

void TfrmMain::OnCheckOnlineUpdate(TSender) {
  CheckOnlineUpdateNow();
}

void TfrmMain::OnNotConnectedMailMessage(TMailServer* MailServer, TMailMessage* MailMessage) {
  if (!MailMessage) return;
  // The entry is added to the message's own event list, so it belongs to that message. Without a
  // server it simply has no partner. The view is refreshed last, once the entry is complete.
  TMailMessageEvent* event = MailMessage->MailMessageEvents()->Add();
  event->SetEventType(EventTypeNotConnected);
  if (MailServer) event->SetPartner(MailServer->DisplayString());
  if (TFireMonkeyForm* form = FFireMonkeyForm) form->UpdateMainView();
}

void TfrmMain::NewMailBalloon(TMailKonto* MailKonto, TMail* Mail) {
  ShowNewMailBalloon(MailKonto, Mail);
}

// ---- The mail engine's events ----

void TfrmMain::MailManagerOnNewMail(TMailManager* Sender, TMailKonto* MailKonto, TMail* Mail) {
  // Lets waiting paints and input through, so that the window stays alive while many mails arrive.
  // Other handlers can run inside this call, so state read before it may have changed afterwards.
  QCoreApplication::processEvents();
  // The categories are written straight into the mail's own set, chosen by the sender's first
  // address. This has to come before the form and the service are told, since both are meant to
  // see the mail with its categories.
  if (Mail) AddAutoKategorien(*Mail->UseKategorien(), Mail->Froms()->DisplayFirstAddress());
  if (TFireMonkeyForm* form = FFireMonkeyForm) form->OnNewMail(Sender, MailKonto, Mail);
  if (Options->ShowPop3Balloon()) NewMailBalloon(MailKonto, Mail);
  if (Mail) ServiceConnector->UpdateMail(MailKonto, Mail, false);
}

void TfrmMain::MailManagerOnDownloadMailsBegin(TMailManager*, int MailsCount, TMailKonto*) {
  // The display for bytes read is used here for counting mails: ten mails make a total of 10. The
  // lower bound of 0 matters because -1 cast to quint32 would become 4294967295.
  if (TFireMonkeyForm* form = FFireMonkeyForm) form->OnReadBytesStart(quint32(qMax(0, MailsCount)));
}

void TfrmMain::MailManagerOnDownloadMailsNext(TMailManager*, int MailIndex, int, TMailKonto*) {
  // The mail's index takes the place of the byte position, so index 3 of ten mails is shown as 3
  // out of 10. Negative values are raised to 0 for the same reason as in the begin event.
  if (TFireMonkeyForm* form = FFireMonkeyForm) form->OnReadBytesRead(quint32(qMax(0, MailIndex)));
}

void TfrmMain::MailManagerOnDownloadMailsEnd(TMailManager*, int, TMailKonto*) {
  if (TFireMonkeyForm* form = FFireMonkeyForm) form->OnReadBytesEnd();
}

void TfrmMain::MailManagerOnDoSendMail(TMailManager* Sender, TMailKonto* MailKonto, TMail* Mail) {
  if (TFireMonkeyForm* form = FFireMonkeyForm) form->OnDoSendMail(Sender, MailKonto, Mail);
}

void TfrmMain::MailManagerOnDoDeleteMail(TMailManager* Sender, TMailKonto* MailKonto, TMail* Mail) {
  if (TFireMonkeyForm* form = FFireMonkeyForm) form->OnDoDeleteMail(Sender, MailKonto, Mail);
}

void TfrmMain::MailManagerOnDoNewMailBox(TMailManager* Sender, TMailKonto* MailKonto,
                                         const QString& MailBox) {
  // The server made the mailbox: the side bar stops striking its folder out at once, not only
  // after the next synchronisation.
  if (TLocalFolder* folder = MailKonto ? MailKonto->LocalFolders()->LocalFolderOfFullName(MailBox) : nullptr)
    folder->SetAufIMAPServer(true);
  // Comes after the folder has been marked, so the form already finds it as present on the server.
  if (TFireMonkeyForm* form = FFireMonkeyForm) form->OnDoNewMailBox(Sender, MailKonto, MailBox);
}

void TfrmMain::MailManagerOnReadySMTP(QObject*, TMail* Mail) {
  if (TFireMonkeyForm* form = FFireMonkeyForm) form->OnReadySMTP(Mail);
}

void TfrmMain::MailManagerOnDoMoveMail(TMailManager* Sender, TMailKonto* MailKonto, TMail* Mail,
                                       TIMAPJob* IMAPJob) {
  // The form is told first, while the mail still carries the ID of its old folder.
  if (TFireMonkeyForm* form = FFireMonkeyForm) form->OnDoMoveMail(Sender, MailKonto, Mail, IMAPJob);
  if (!Mail) return;
  // The service hears of the mail twice: here with the old folder ID and again below after the
  // change. Keep both calls on their sides of SetLocalFolderID.
  ServiceConnector->UpdateMail(MailKonto, Mail, false);
  TLocalFolder* folder = MailKonto && IMAPJob
                             ? MailKonto->LocalFolders()->LocalFolderOfFullName(IMAPJob->TargetMailBox)
                             : nullptr;
  // The job names its target by the full mailbox name, which is turned into a local folder here.
  // If there is no account, job or matching folder, the mail keeps its folder ID.
  if (folder) Mail->SetLocalFolderID(folder->ID());
  ServiceConnector->UpdateMail(MailKonto, Mail, false);
  // The view is rebuilt when the target folder is the one on display, so that the mail appears
  // there. A move into another folder needs no rebuild at this point.
  if (folder && folder->ID() == ViewMailProps->ActiveLocalFolderID())
    if (TFireMonkeyForm* form = FFireMonkeyForm) form->UpdateMainView();
}

void TfrmMain::MailManagerOnDoRenameMailBox(TMailManager* Sender, TMailKonto* MailKonto,
                                            const QString& MailBox, const QString& TargetMailBox) {
  if (TLocalFolder* folder =
          MailKonto ? MailKonto->LocalFolders()->LocalFolderOfFullName(MailBox) : nullptr) {
    // The folder was found by its old full name, so the lookup has to precede this. RenameName
    // holds the wanted name until the server has carried out the change; it is taken over first
    // and cleared afterwards, because the other order would leave the folder with an empty name.
    folder->SetName(folder->RenameName());
    folder->SetRenameName(QString());
  }
  if (TFireMonkeyForm* form = FFireMonkeyForm)
    form->OnDoRenameMailBox(Sender, MailKonto, MailBox, TargetMailBox);
}

void TfrmMain::MailManagerOnDoDeleteMailBox(TMailManager* Sender, TMailKonto* MailKonto,
                                            const QString& MailBox) {
  if (TLocalFolder* folder =
          MailKonto ? MailKonto->LocalFolders()->LocalFolderOfFullName(MailBox) : nullptr) {
    // Removes the local folder once the server has deleted its mailbox. From here on the folder
    // pointer must not be used.
    if (TCollection* list = folder->Collection()) list->Delete(folder->Index());
    // The service gets the whole folder list of the account, so it must be sent after the removal
    // or it would still contain the deleted folder. MailKonto cannot be null here, because a
    // folder was found through it.
    MyEventHandler->SendLocalFoldersToService(MailKonto, MailKonto->LocalFolders());
  }
  // The form is told even when no local folder matched, and after the list has changed, so it
  // reads the list without the folder.
  if (TFireMonkeyForm* form = FFireMonkeyForm) form->OnDoDeleteMailBox(Sender, MailKonto, MailBox);
}

void TfrmMain::MailManagerOnSmtpStateEvent(TMailManager*, const QByteArray& MailID,
                                           const QByteArray& StateText, int Error) {
  // The event names the mail by its ID, so the mail is looked up anew each time. An empty ID, or
  // one that no longer belongs to a mail, ends the handler without effect.
  TMail* mail = MailID.isEmpty() ? nullptr : MailKonten->MailOfID(MailID);
  if (!mail) return;
  if (Error != 0) {
    // After an error the mail goes back to the outbox state, unless it is already marked as failed
    // to send; that stronger mark must not be overwritten.
    if (mail->MailState() != MailStateSendedError) mail->SetMailState(MailStatePostausgang);
  } else if (StateText.contains("smtpData")) {
    // The sending time is set when the error-free state text contains smtpData, and a repeated
    // event of that kind moves it to the later time. With an error code the branch above is taken
    // even if the text matches, and other error-free states change nothing.
    mail->SetSendedAt(Now());
  }
}
