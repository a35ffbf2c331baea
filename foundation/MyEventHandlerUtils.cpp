#include "MyEventHandlerUtils.h"

// Events are not stored; the table only names the class.
VELMORA_PROPERTIES(TMyEventHandler)

void TMyEventHandler::InfoRestartApp(TPersistent* Sender) {
  if (OnInfoRestartApp) OnInfoRestartApp(Sender);
}

QPoint TMyEventHandler::MainformPosition(TPersistent* /*Sender*/) {
  return OnMainformPosition ? OnMainformPosition(this) : QPoint(0, 0);
}

QPoint TMyEventHandler::GetCursorPos(TPersistent* /*Sender*/) {
  return OnGetCursorPos ? OnGetCursorPos(this) : QPoint(0, 0);
}

void TMyEventHandler::DoMouseMove(TPersistent* /*Sender*/, int X, int Y) {
  if (OnDoMouseMove) OnDoMouseMove(this, X, Y);
}

void TMyEventHandler::MouseClick(TPersistent* /*Sender*/, int X, int Y) {
  if (OnMouseClick) OnMouseClick(this, X, Y);
}

void TMyEventHandler::ShutDown() {
  if (OnShutDown) OnShutDown(this);
}

void TMyEventHandler::ShowMessage(TPersistent* /*Sender*/, const QString& S) {
  if (OnShowMessage) OnShowMessage(this, S);
}

int TMyEventHandler::ShellExecuteSimple(TPersistent* /*Sender*/, const QString& FileName,
                                        const QString& Param) {
  return OnShellExecuteSimple ? OnShellExecuteSimple(this, FileName, Param) : -1;
}

void TMyEventHandler::SetForegroundWindow(TPersistent* /*Sender*/) {
  if (OnSetForegroundWindow) OnSetForegroundWindow(this);
}

void TMyEventHandler::UpdateMainBar(TPersistent* Sender) {
  if (OnUpdateMainBar) OnUpdateMainBar(Sender);
}

void TMyEventHandler::UpdateMainView(TPersistent* Sender) {
  if (OnUpdateMainView) OnUpdateMainView(Sender);
}

void TMyEventHandler::RepaintMainView(TPersistent* Sender) {
  if (OnRepaintMainView) OnRepaintMainView(Sender);
}

void TMyEventHandler::SetCaption(TPersistent* Sender, const QString& Text) {
  if (OnSetCaption) OnSetCaption(Sender, Text);
}

void TMyEventHandler::WM_WINDOWPOSCHANGING(TPersistent* Sender, int Left, int Top, int LastLeft,
                                           int LastTop) {
  if (OnWM_WINDOWPOSCHANGING) OnWM_WINDOWPOSCHANGING(Sender, Left, Top, LastLeft, LastTop);
}

int TMyEventHandler::AnyChildWindowCound(TPersistent* Sender) {
  return OnAnyChildWindowCound ? OnAnyChildWindowCound(Sender) : -1;
}

bool TMyEventHandler::IsModalFormOpen(TPersistent* Sender) {
  return OnIsModalFormOpen ? OnIsModalFormOpen(Sender) : false;
}

bool TMyEventHandler::IsModalDialogOpen(TPersistent* Sender) {
  return OnIsModalDialogOpen ? OnIsModalDialogOpen(Sender) : false;
}

void TMyEventHandler::ShowProgressBar(TPersistent* Sender) {
  if (OnShowProgressBar) OnShowProgressBar(Sender);
}

void TMyEventHandler::ShowBottomText(TPersistent* Sender, const QString& Text) {
  if (OnShowBottomText) OnShowBottomText(Sender, Text);
}

void TMyEventHandler::ShowInfo(TPersistent* Sender) {
  if (OnShowInfo) OnShowInfo(Sender);
}

void TMyEventHandler::ShowUrl(TPersistent* Sender, const QString& URL) {
  if (OnShowUrl) OnShowUrl(Sender, URL);
}

bool TMyEventHandler::GetSystemImage(TPersistent* Sender, const QString& FileName,
                                     TMemoryStream*& MemoryStream) {
  return OnGetSystemImage ? OnGetSystemImage(Sender, FileName, MemoryStream) : false;
}

void TMyEventHandler::GetColorPicker(TPersistent* Sender, quint32 aColor, const TOnClickColor& OnClickColor) {
  if (OnGetColorPicker) OnGetColorPicker(Sender, aColor, OnClickColor);
}

QString TMyEventHandler::GetFileName(const QString& ExistFileName, QObject* aEdit,
                                     const QString& DefaultDirectory) {
  return OnGetFileName ? OnGetFileName(ExistFileName, aEdit, DefaultDirectory) : QString();
}

QString TMyEventHandler::GetGraficFileName(const QString& ExistFileName, QObject* aEdit,
                                           const QString& DefaultDirectory) {
  return OnGetGraficFileName ? OnGetGraficFileName(ExistFileName, aEdit, DefaultDirectory) : QString();
}

void TMyEventHandler::SaveFiles(TPersistent* /*Sender*/) {
  if (OnSaveFiles) OnSaveFiles(this);
}

void TMyEventHandler::CheckOnlineUpdate(TPersistent* Sender) {
  if (OnCheckOnlineUpdate) OnCheckOnlineUpdate(Sender);
}

void TMyEventHandler::TakeDragDrop(TPersistent* Sender, const QStringList& T) {
  if (OnTakeDragDrop) OnTakeDragDrop(Sender, T);
}

void TMyEventHandler::CleanErrorDisplay(TPersistent* Sender) {
  if (OnCleanErrorDisplay) OnCleanErrorDisplay(Sender);
}

QString TMyEventHandler::ConvertOfficeToHTML(TPersistent* Sender, const QString& OfficeFileName) {
  return OnConvertOfficeToHTML ? OnConvertOfficeToHTML(Sender, OfficeFileName) : QString();
}

void TMyEventHandler::ShowMail(TPersistent* Sender, TMail* Mail, TFormState FormState) {
  if (OnShowMail) OnShowMail(Sender, Mail, FormState);
}

void TMyEventHandler::PrintMail(TMail* Mail) {
  if (OnPrintMail) OnPrintMail(Mail);
}

void TMyEventHandler::NewMail(TPersistent* Sender, TMail* Mail, TFormState FormState) {
  if (OnNewMail) OnNewMail(Sender, Mail, FormState);
}

void TMyEventHandler::AnswhereMail(TPersistent* Sender, TMail* Mail, TFormState FormState,
                                   int TerminAntwort) {
  if (OnAnswhereMail) OnAnswhereMail(Sender, Mail, FormState, TerminAntwort);
}

void TMyEventHandler::ShowMailTechnisch(TPersistent* Sender, TMail* Mail) {
  if (OnShowMailTechnisch) OnShowMailTechnisch(Sender, Mail);
}

void TMyEventHandler::ShowAttachment(TPersistent* Sender, TMail* Mail, const QByteArray& PartInfoID) {
  if (OnShowAttachment) OnShowAttachment(Sender, Mail, PartInfoID);
}

void TMyEventHandler::UpdateMail(TMailKonto* MailKonto, TMail* Mail, bool Delete) {
  if (OnUpdateMail) OnUpdateMail(MailKonto, Mail, Delete);
}

void TMyEventHandler::DeleteMail(TPersistent* Sender, TMailKonto* MailKonto, TMail* Mail) {
  if (OnDeleteMail) OnDeleteMail(Sender, MailKonto, Mail);
}

void TMyEventHandler::UpdateMailStateInView(TPersistent* Sender, TMail* Mail, const QByteArray& LocalFolderID,
                                            bool New, bool Update, bool Delete) {
  if (OnUpdateMailStateInView) OnUpdateMailStateInView(Sender, Mail, LocalFolderID, New, Update, Delete);
}

void TMyEventHandler::UpdateGelesenStateInView(TPersistent* Sender, TMailKonto* MailKonto,
                                               const QByteArray& LocalFolderID) {
  if (OnUpdateGelesenStateInView) OnUpdateGelesenStateInView(Sender, MailKonto, LocalFolderID);
}

void TMyEventHandler::IMAPAnswheredMailState(TPersistent* Sender, TMail* Mail) {
  if (OnIMAPAnswheredMailState) OnIMAPAnswheredMailState(Sender, Mail);
}

void TMyEventHandler::ReadyDownloadMails() {
  if (OnReadyDownloadMails) OnReadyDownloadMails(this);
}

void TMyEventHandler::MailsAbrufen(TPersistent* Sender) {
  if (OnMailsAbrufen) OnMailsAbrufen(Sender);
}

void TMyEventHandler::DownloadThisAccount(TPersistent* Sender, TMailKonto* MailKonto,
                                          TLocalFolder* LocalFolder) {
  if (OnDownloadThisAccount) OnDownloadThisAccount(Sender, MailKonto, LocalFolder);
}

void TMyEventHandler::MailsBeiProviderLöschen(TPersistent* Sender, TMailKonto* MailKonto) {
  if (OnMailsBeiProviderLöschen) OnMailsBeiProviderLöschen(Sender, MailKonto);
}

void TMyEventHandler::AfterDeletePop3(TPersistent* Sender, int DeleteCount) {
  if (OnAfterDeletePop3) OnAfterDeletePop3(Sender, DeleteCount);
}

void TMyEventHandler::OrdnerAbonnieren(TPersistent* Sender, TMailKonto* MailKonto) {
  if (OnOrdnerAbonnieren) OnOrdnerAbonnieren(Sender, MailKonto);
}

void TMyEventHandler::OrdnerAlsGelesenMarkieren(TPersistent* Sender, TMailKonto* MailKonto,
                                                TLocalFolder* LocalFolder) {
  if (OnOrdnerAlsGelesenMarkieren) OnOrdnerAlsGelesenMarkieren(Sender, MailKonto, LocalFolder);
}

void TMyEventHandler::UpdateIMAPConnenctionState(TPersistent* Sender, bool Connected) {
  if (OnUpdateIMAPConnenctionState) OnUpdateIMAPConnenctionState(Sender, Connected);
}

void TMyEventHandler::IndyIMAPManagerOnError(TPersistent* Sender, const QString& aError) {
  if (OnIndyIMAPManagerOnError) OnIndyIMAPManagerOnError(Sender, aError);
}

void TMyEventHandler::AddToSearchManager(TPersistent* Sender, TMail* Mail) {
  if (OnAddToSearchManager) OnAddToSearchManager(Sender, Mail);
}

void TMyEventHandler::ShowSearchManager(TPersistent* Sender) {
  if (OnShowSearchManager) OnShowSearchManager(Sender);
}

void TMyEventHandler::CloseFireMonkeyFormShowMail(TPersistent* Sender, TMail* Mail) {
  if (OnCloseFireMonkeyFormShowMail) OnCloseFireMonkeyFormShowMail(Sender, Mail);
}

void TMyEventHandler::CloseFireMonkeyFormAnswhereMail(TPersistent* Sender, TMail* Mail) {
  if (OnCloseFireMonkeyFormAnswhereMail) OnCloseFireMonkeyFormAnswhereMail(Sender, Mail);
}

void TMyEventHandler::CloseAnyWindowFromMail(TPersistent* Sender, TMail* Mail) {
  if (OnCloseAnyWindowFromMail) OnCloseAnyWindowFromMail(Sender, Mail);
}

void TMyEventHandler::EditHTMLTable(TPersistent* Sender, QObject* HTMLEditor, QObject* Element) {
  if (OnEditHTMLTable) OnEditHTMLTable(Sender, HTMLEditor, Element);
}

void TMyEventHandler::EditHTMLLinie(TPersistent* Sender, QObject* HTMLEditor, QObject* Element) {
  if (OnEditHTMLLinie) OnEditHTMLLinie(Sender, HTMLEditor, Element);
}

void TMyEventHandler::EditHTMLBild(TPersistent* Sender, QObject* HTMLEditor, QObject* Element) {
  if (OnEditHTMLBild) OnEditHTMLBild(Sender, HTMLEditor, Element);
}

void TMyEventHandler::EditSignatur(TPersistent* Sender, TMailKonto* MailKonto, TKontakt* Kontakt) {
  if (OnEditSignatur) OnEditSignatur(Sender, MailKonto, Kontakt);
}

void TMyEventHandler::EditJunkItem(TPersistent* Sender, TJunkItem* JunkItem) {
  if (OnEditJunkItem) OnEditJunkItem(Sender, JunkItem);
}

void TMyEventHandler::EditJunkItemFrmIsClose(TPersistent* Sender) {
  if (OnEditJunkItemFrmIsClose) OnEditJunkItemFrmIsClose(Sender);
}

void TMyEventHandler::OpenVCard(TPersistent* Sender, TMail* Mail, const QString& FileName) {
  if (OnOpenVCard) OnOpenVCard(Sender, Mail, FileName);
}

void TMyEventHandler::EditKontakt(TPersistent* Sender, TKontakt* Kontakt) {
  if (OnEditKontakt) OnEditKontakt(Sender, Kontakt);
}

void TMyEventHandler::EditKontaktFrmIsClose(TPersistent* Sender) {
  if (OnEditKontaktFrmIsClose) OnEditKontaktFrmIsClose(Sender);
}

void TMyEventHandler::VisitenKarteZuordnen(TPersistent* Sender, TvCard* vCard, bool MultiSelect) {
  if (OnVisitenKarteZuordnen) OnVisitenKarteZuordnen(Sender, vCard, MultiSelect);
}

void TMyEventHandler::TakeCheckedKontakte(TPersistent* Sender, TvCard* vCard) {
  if (OnTakeCheckedKontakte) OnTakeCheckedKontakte(Sender, vCard);
}

void TMyEventHandler::NeuerVCardKontakt(TPersistent* Sender, TvCard* vCard) {
  if (OnNeuerVCardKontakt) OnNeuerVCardKontakt(Sender, vCard);
}

void TMyEventHandler::EditVisitenKarte(TPersistent* Sender, TKontakt* Kontakt, TVCardItem* VCardItem,
                                       bool IsNew) {
  if (OnEditVisitenKarte) OnEditVisitenKarte(Sender, Kontakt, VCardItem, IsNew);
}

void TMyEventHandler::UpdateKontaktVisitenKarte(TPersistent* Sender, TKontakt* Kontakt,
                                                TVCardItem* VCardItem) {
  if (OnUpdateKontaktVisitenKarte) OnUpdateKontaktVisitenKarte(Sender, Kontakt, VCardItem);
}

void TMyEventHandler::FotoBearbeiten(TPersistent* Sender, TKontakt* Kontakt, TVCardItem* VCardItem) {
  if (OnFotoBearbeiten) OnFotoBearbeiten(Sender, Kontakt, VCardItem);
}

void TMyEventHandler::UpdateKontaktCropImage(TPersistent* Sender, TKontakt* Kontakt, TVCardItem* VCardItem) {
  if (OnUpdateKontaktCropImage) OnUpdateKontaktCropImage(Sender, Kontakt, VCardItem);
}

void TMyEventHandler::EditTermin(TPersistent* Sender, TDateItem* DateItem, bool IsNew) {
  if (OnEditTermin) OnEditTermin(Sender, DateItem, IsNew);
}

void TMyEventHandler::EditTerminFrmIsClose(TPersistent* Sender, TDateItem* DateItem) {
  if (OnEditTerminFrmIsClose) OnEditTerminFrmIsClose(Sender, DateItem);
}

void TMyEventHandler::RefreshKalender(TPersistent* Sender, TDateItem* DateItem) {
  if (OnRefreshKalender) OnRefreshKalender(Sender, DateItem);
}

void TMyEventHandler::SendDateItem(TPersistent* Sender, TDateItem* DateItem) {
  if (OnSendDateItem) OnSendDateItem(Sender, DateItem);
}

void TMyEventHandler::ShowErinnerung(TPersistent* Sender, TDateItem* DateItem) {
  if (OnShowErinnerung) OnShowErinnerung(Sender, DateItem);
}

void TMyEventHandler::CloseAnyWindowFromDateItem(TPersistent* Sender) {
  if (OnCloseAnyWindowFromDateItem) OnCloseAnyWindowFromDateItem(Sender);
}

void TMyEventHandler::OpenImportDateItems(TPersistent* Sender, const QString& FileName) {
  if (OnOpenImportDateItems) OnOpenImportDateItems(Sender, FileName);
}

void TMyEventHandler::OpenExportDateItems(TPersistent* Sender) {
  if (OnOpenExportDateItems) OnOpenExportDateItems(Sender);
}

void TMyEventHandler::SendMailServerToService(TMailServer* MailServer, bool Delete) {
  if (OnSendMailServerToService) OnSendMailServerToService(MailServer, Delete);
}

void TMyEventHandler::SendMailMessageToService(TMail* Mail, TMailServer* MailServer,
                                               TMailMessage* MailMessage, bool Delete) {
  if (OnSendMailMessageToService) OnSendMailMessageToService(Mail, MailServer, MailMessage, Delete);
}

void TMyEventHandler::SendMailKontoToService(TMailKonto* MailKonto, bool Delete) {
  if (OnSendMailKontoToService) OnSendMailKontoToService(MailKonto, Delete);
}

void TMyEventHandler::SendMailKontoIndexToService(TMailKonto* MailKonto, int Index) {
  if (OnSendMailKontoIndexToService) OnSendMailKontoIndexToService(MailKonto, Index);
}

void TMyEventHandler::SendLocalFoldersToService(TMailKonto* MailKonto, TLocalFolders* LocalFolders) {
  if (OnSendLocalFoldersToService) OnSendLocalFoldersToService(MailKonto, LocalFolders);
}

void TMyEventHandler::SendKategorieToService(TKategorie* Kategorie, bool Delete) {
  if (OnSendKategorieToService) OnSendKategorieToService(Kategorie, Delete);
}

void TMyEventHandler::SendKontaktGruppeToService(TKontaktGruppe* KontaktGruppe, bool Delete) {
  if (OnSendKontaktGruppeToService) OnSendKontaktGruppeToService(KontaktGruppe, Delete);
}

void TMyEventHandler::SendDateItemsGroupToService(TDateItemsGroup* DateItemsGroup, bool Delete) {
  if (OnSendDateItemsGroupToService) OnSendDateItemsGroupToService(DateItemsGroup, Delete);
}

void TMyEventHandler::SendDateItemToService(TDateItemsGroup* DateItemsGroup, TDateItem* DateItem,
                                            bool Delete) {
  if (OnSendDateItemToService) OnSendDateItemToService(DateItemsGroup, DateItem, Delete);
}

void TMyEventHandler::SendJunkItemToService(TJunkItem* JunkItem, bool Delete) {
  if (OnSendJunkItemToService) OnSendJunkItemToService(JunkItem, Delete);
}

void TMyEventHandler::SendOptionsToService(TPersistent* Sender) {
  if (OnSendOptionsToService) OnSendOptionsToService(Sender);
}

void TMyEventHandler::RestartService(TPersistent* /*Sender*/) {
  if (OnRestartService) OnRestartService(this);
}

void TMyEventHandler::GetServiceOptions(TPersistent* Sender) {
  if (OnGetServiceOptions) OnGetServiceOptions(Sender);
}

void TMyEventHandler::GetServiceValues(TPersistent* Sender) {
  if (OnGetServiceValues) OnGetServiceValues(Sender);
}

void TMyEventHandler::GetTagesProtokoll(TPersistent* /*Sender*/) {
  if (OnGetTagesProtokoll) OnGetTagesProtokoll(this);
}

void TMyEventHandler::ServiceOptionsIsLoaded(TPersistent* Sender) {
  if (OnServiceOptionsIsLoaded) OnServiceOptionsIsLoaded(Sender);
}

void TMyEventHandler::ServiceValuesIsLoaded(TPersistent* Sender) {
  if (OnServiceValuesIsLoaded) OnServiceValuesIsLoaded(Sender);
}

void TMyEventHandler::TagesProtokollIsLoaded(TPersistent* /*Sender*/) {
  if (OnTagesProtokollIsLoaded) OnTagesProtokollIsLoaded(this);
}

void TMyEventHandler::TakeServiceOptions(TPersistent* Sender) {
  if (OnTakeServiceOptions) OnTakeServiceOptions(Sender);
}

void TMyEventHandler::UpdateServiceConnectionState(TPersistent* Sender) {
  if (OnUpdateServiceConnectionState) OnUpdateServiceConnectionState(Sender);
}

void TMyEventHandler::ShowPop3Balloon(TMailMessage* MailMessage) {
  if (OnShowPop3Balloon) OnShowPop3Balloon(MailMessage);
}

void TMyEventHandler::ReadBytesStart(TSocketRW* Sender, quint32& BufferSize) {
  if (OnReadBytesStart) OnReadBytesStart(Sender, BufferSize);
}

void TMyEventHandler::ReadBytesRead(TSocketRW* Sender, quint32& Position) {
  if (OnReadBytesRead) OnReadBytesRead(Sender, Position);
}

void TMyEventHandler::ReadBytesEnd(TPersistent* Sender) {
  if (OnReadBytesEnd) OnReadBytesEnd(Sender);
}

void TMyEventHandler::EditMailServerProtocol(TPersistent* Sender, TMailServer* MailServer) {
  if (OnEditMailServerProtocol) OnEditMailServerProtocol(Sender, MailServer);
}

void TMyEventHandler::EditMailMessage(TMailMessage* MailMessage) {
  if (OnEditMailMessage) OnEditMailMessage(MailMessage);
}

void TMyEventHandler::InfoDeleteMailServer(TMailServer* MailServer) {
  if (OnInfoDeleteMailServer) OnInfoDeleteMailServer(MailServer);
}

void TMyEventHandler::SendMailMessageToView(TMail* Mail, TMailServer* MailServer, TMailMessage* MailMessage,
                                            bool Delete) {
  if (OnSendMailMessageToView) OnSendMailMessageToView(Mail, MailServer, MailMessage, Delete);
}

void TMyEventHandler::SendMailMessageEventToView(TMailServer* MailServer, TMailMessage* MailMessage,
                                                 TMailMessageEvent* MailMessageEvent) {
  if (OnSendMailMessageEventToView) OnSendMailMessageEventToView(MailServer, MailMessage, MailMessageEvent);
}

void TMyEventHandler::SendToMuchParticipantToViewer(TPersistent* Sender, TSocketMessage* Socketmessage) {
  if (OnSendToMuchParticipantToViewer) OnSendToMuchParticipantToViewer(Sender, Socketmessage);
}

void TMyEventHandler::SendUnknownParticipantToViewer(TPersistent* Sender, TSocketMessage* Socketmessage) {
  if (OnSendUnknownParticipantToViewer) OnSendUnknownParticipantToViewer(Sender, Socketmessage);
}

void TMyEventHandler::SendMailMessageNotFoundToView(TMailMessage* MailMessage) {
  if (OnSendMailMessageNotFoundToView) OnSendMailMessageNotFoundToView(MailMessage);
}

void TMyEventHandler::RequestMailMessageFromServer(TMailServerSocket* MailServerSocket,
                                                   TMailServer* MailServer, TMailMessage* MailMessage) {
  if (OnRequestMailMessageFromServer)
    OnRequestMailMessageFromServer(MailServerSocket, MailServer, MailMessage);
}

void TMyEventHandler::NotConnectedMailMessage(TMailServer* MailServer, TMailMessage* MailMessage) {
  if (OnNotConnectedMailMessage) OnNotConnectedMailMessage(MailServer, MailMessage);
}

void TMyEventHandler::UpdateMailServerConnectionState(TMailServerSocket* MailServerSocket, bool Connected) {
  if (OnUpdateMailServerConnectionState) OnUpdateMailServerConnectionState(MailServerSocket, Connected);
}

void TMyEventHandler::UpdateMailServerConnectionStates(TPersistent* Sender) {
  if (OnUpdateMailServerConnectionStates) OnUpdateMailServerConnectionStates(Sender);
}

void TMyEventHandler::UpdateMailServerToMuchParticipants(const QByteArray& MailServerSocketID,
                                                         const QByteArray& MailServerName) {
  if (OnUpdateMailServerToMuchParticipants)
    OnUpdateMailServerToMuchParticipants(MailServerSocketID, MailServerName);
}

void TMyEventHandler::UpdateMailServerUnknownParticipant(const QByteArray& MailServerSocketID,
                                                         const QByteArray& MailServerName) {
  if (OnUpdateMailServerUnknownParticipant)
    OnUpdateMailServerUnknownParticipant(MailServerSocketID, MailServerName);
}

void TMyEventHandler::SendHasDocumentScanToView(TPersistent* Sender, TMailKonto* MailKonto, TMail* Mail) {
  if (OnSendHasDocumentScanToView) OnSendHasDocumentScanToView(Sender, MailKonto, Mail);
}

void TMyEventHandler::SendIndexErrorView(TPersistent* Sender, TMailKonto* MailKonto, TMail* Mail) {
  if (OnSendIndexErrorView) OnSendIndexErrorView(Sender, MailKonto, Mail);
}

TMyEventHandler* MyEventHandler = nullptr;
