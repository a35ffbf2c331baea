// The main window's dialog openers, closers and host updates, and its shell opener.
#include <QPointer>
#include <exception>

#include "ApplicationUtils.h"
#include "DialogHosts.h"
#include "FormRegistry.h"
#include "LocalFolderUtils.h"
#include "LoggerUtils.h"
#include "MailKontenTblUtils.h"
#include "MailServerSocketUtils.h"
#include "MailServerTblUtils.h"
#include "MainFrm.h"
#include "MyEventHandlerUtils.h"
#include "ProtocolUtils.h"
#include "ShellUtils.h"
#include "TermineTblUtils.h"

namespace dh = dialoghosts;

namespace {

// The starred openers let pending window messages run first (a double click's second message,
// a closing host) before they look for an open host.
constexpr int kOpenerWait = 100;

// The text is dropped while no logger exists, so openers can log at any point of the program's
// life.
void debugLog(const QString& Text) {
  if (Logger) Logger->Write(Text);
}

// Makes a host through the kind's factory and shows it; null when the kind has no factory (one
// debug-log line) or the host could not be made (a protocol entry).
template <class Factory, class... A>
TDialogHostWindow* createHost(const char* Opener, const char* ClassName, const Factory& Make, QWidget* Parent,
                              bool Show, A&&... Args) {
  // An unset factory tests false here, so the call further down cannot run on an empty one. The
  // arguments have not been touched at this point.
  if (!Make) {
    debugLog(QStringLiteral("%1... kein Fenster %2 vorhanden")
                 .arg(QLatin1String(Opener), QLatin1String(ClassName)));
    return nullptr;
  }
  // The try block covers both the factory and show(). A std::exception from either ends in a
  // protocol entry and a null result; an exception of another type passes on to the caller.
  try {
    // The arguments follow the parent in the order the opener wrote them, so each opener's list
    // has to fit the signature of its own factory.
    TDialogHostWindow* host = Make(Parent, std::forward<A>(Args)...);
    // Modal openers pass false for Show because ShowModal displays the host later. A factory may
    // also answer null, which is handed on as it is.
    if (host && Show) host->show();
    return host;
  } catch (const std::exception& e) {
    ProtocolManager->SendToMainThread(
        ptException, QLatin1String(Opener) + QStringLiteral("... ") + QString::fromLocal8Bit(e.what()));
  }
  return nullptr;
}

// Shows a modal host and releases it afterwards.
void showModalAndRelease(TDialogHostWindow* Host) {
  // A null host is accepted, so the result of createHost can be passed in directly even when
  // nothing was made.
  if (!Host) return;
  // ShowModal lets events run until the dialog ends, and the host may be destroyed meanwhile. The
  // guarded pointer then turns null and the delete does nothing; a plain pointer would be deleted
  // twice.
  QPointer<TDialogHostWindow> guard(Host);
  Host->ShowModal();
  delete guard.data();
}

// The open host of the class whose key field equals Key.
template <class T>
TDialogHostWindow* findBy(const char* ClassName, T* (TDialogHostWindow::*Field)() const, const T* Key) {
  // Keys are compared as pointers, not by content. A null key is a key too: it matches a host
  // whose own field is null.
  return FindDialogHost(ClassName, [&](TDialogHostWindow* h) { return (h->*Field)() == Key; });
}

// As findBy, but an empty key finds nothing.
template <class T>
TDialogHostWindow* findByGiven(const char* ClassName, T* (TDialogHostWindow::*Field)() const, const T* Key) {
  // Without this test, a request without a key would bring up an unrelated host whose field is
  // also null.
  return Key ? findBy(ClassName, Field, Key) : nullptr;
}

// Editor and element must both match, so two tables in the same editor each get a dialog of their
// own.
TDialogHostWindow* findHTMLHost(const char* ClassName, QObject* HTMLEditor, QObject* Element) {
  return FindDialogHost(ClassName, [&](TDialogHostWindow* h) {
    return h->HTMLEditor() == HTMLEditor && h->Element() == Element;
  });
}

// Takes a failed search as well, so the closers can pass on the result of findBy untested.
void closeHost(TDialogHostWindow* Host) {
  if (Host) Host->close();
}

// The ID of the drafts folder of the mail's account; empty when it has none.
QByteArray draftsFolderID(TMail* Mail) {
  // Each link of the chain may be null: the mail, its account, the account's folders and the
  // drafts folder. Whichever is absent, the answer is an empty ID.
  TMailKonto* konto = Mail ? Mail->MailKonto() : nullptr;
  TLocalFolder* folder =
      konto && konto->LocalFolders() ? konto->LocalFolders()->LocalFolderOfType(FolderTypeEntwürfe) : nullptr;
  return folder ? folder->ID() : QByteArray();
}

}  // namespace

// ---- openers ----

void TfrmMain::OnShowMail(TPersistent*, TMail* Mail, TFormState FormState) {
  // Waiting dispatches messages, and one of them may destroy this window. The guarded pointer
  // shows that, and the method returns before it touches the window again. The other openers that
  // wait use the same pattern.
  QPointer<TfrmMain> self(this);
  WaitWithMessages(kOpenerWait);
  if (!self) return;
  // The search has to come after the wait. If a second request for the same mail is dispatched
  // during the first one's wait and makes the host, the first one finds it here and no second
  // reader opens.
  if (TDialogHostWindow* host = findBy(dh::ShowMail, &TDialogHostWindow::Mail, Mail)) {
    host->BringToFront();
    return;
  }
  createHost("OnShowMail", dh::ShowMail, DialogHostFactories().ShowMail, this, true, Mail, FormState, false);
}

// Shares the reader class with OnShowMail. An open reader is told to print directly; a new one
// gets the wish as the factory's last argument, true here and false in OnShowMail, and DoPrint is
// not called for it.
void TfrmMain::OnPrintMail(TMail* Mail) {
  QPointer<TfrmMain> self(this);
  WaitWithMessages(kOpenerWait);
  if (!self) return;
  if (TDialogHostWindow* host = findBy(dh::ShowMail, &TDialogHostWindow::Mail, Mail)) {
    host->BringToFront();
    host->DoPrint();
    return;
  }
  createHost("OnPrintMail", dh::ShowMail, DialogHostFactories().ShowMail, this, true, Mail, fsÖffnen, true);
}

// There is no search for an open host, so two calls with the same mail give two composers. The 0
// passed to the factory stands where OnAnswhereMail passes TerminAntwort.
void TfrmMain::OnNewMail(TPersistent*, TMail* Mail, TFormState FormState) {
  QPointer<TfrmMain> self(this);
  WaitWithMessages(kOpenerWait);
  if (!self) return;
  createHost("OnNewMail", dh::AnswhereMail, DialogHostFactories().AnswhereMail, this, true, Mail, FormState,
             0);
  // The new mail lies in its account's drafts: the mail view shows it there.
  if (Mail) MyEventHandler->UpdateMailStateInView(nullptr, Mail, draftsFolderID(Mail), true, false, false);
}

void TfrmMain::OnAnswhereMail(TPersistent*, TMail* Mail, TFormState FormState, int TerminAntwort) {
  QPointer<TfrmMain> self(this);
  WaitWithMessages(kOpenerWait);
  if (!self) return;
  // Composers made by OnNewMail are of the same class and are found here too. In that case the
  // method returns without updating the mail view.
  if (TDialogHostWindow* host = findBy(dh::AnswhereMail, &TDialogHostWindow::Mail, Mail)) {
    host->BringToFront();
    return;
  }
  createHost("OnAnswhereMail", dh::AnswhereMail, DialogHostFactories().AnswhereMail, this, true, Mail,
             FormState, TerminAntwort);
  // The flags are New, Update and Delete, in that order. The update runs whether or not a composer
  // could be made, and the folder ID is empty when the account has no drafts folder.
  if (Mail) MyEventHandler->UpdateMailStateInView(nullptr, Mail, draftsFolderID(Mail), true, false, false);
}

// The dialog is modal: the call returns after it has ended and been released, so no search for an
// open host is made.
void TfrmMain::OnShowMailTechnisch(TPersistent*, TMail* Mail) {
  if (!Mail) return;
  showModalAndRelease(createHost("OnShowMailTechnisch", dh::MailViewerTechnisch,
                                 DialogHostFactories().MailViewerTechnisch, this, false, Mail, TempFolder));
}

void TfrmMain::OnShowSearchManager(TSender) {
  showModalAndRelease(
      createHost("OnShowSearchManager", dh::SearchManager, DialogHostFactories().SearchManager, this, false));
}

// One signature editor serves all accounts. It is therefore looked up by class alone and switched
// to the given account instead of a second one being opened.
void TfrmMain::OnEditSignatur(TPersistent*, TMailKonto* MailKonto, TKontakt* Kontakt) {
  if (TDialogHostWindow* host = FindDialogHost(dh::EditSignatur)) {
    if (MailKonto) host->SwapMailKontoOrKontakt(MailKonto, Kontakt);
    host->BringToFront();
    return;
  }
  createHost("OnEditSignatur", dh::EditSignatur, DialogHostFactories().EditSignatur, this, true, MailKonto,
             Kontakt);
}

void TfrmMain::OnEditKontakt(TPersistent*, TKontakt* Kontakt) {
  if (TDialogHostWindow* host = findBy(dh::EditKontakt, &TDialogHostWindow::Kontakt, Kontakt)) {
    host->SwapKontakt(Kontakt);
    host->BringToFront();
    return;
  }
  createHost("OnEditKontakt", dh::EditKontakt, DialogHostFactories().EditKontakt, this, true, Kontakt);
}

// IsNew reaches a newly made editor only; one that is already open for the appointment just comes
// forward.
void TfrmMain::OnEditTermin(TPersistent*, TDateItem* DateItem, bool IsNew) {
  if (TDialogHostWindow* host = findBy(dh::EditTermin, &TDialogHostWindow::DateItem, DateItem)) {
    host->BringToFront();
    return;
  }
  createHost("OnEditTermin", dh::EditTermin, DialogHostFactories().EditTermin, this, true, DateItem, IsNew);
}

void TfrmMain::OnEditJunkItem(TPersistent*, TJunkItem* JunkItem) {
  if (TDialogHostWindow* host = findBy(dh::EditJunkItem, &TDialogHostWindow::JunkItem, JunkItem)) {
    host->SwapJunkItem(JunkItem);
    host->BringToFront();
    return;
  }
  createHost("OnEditJunkItem", dh::EditJunkItem, DialogHostFactories().EditJunkItem, this, true, JunkItem);
}

void TfrmMain::OnOrdnerAbonnieren(TPersistent*, TMailKonto* MailKonto) {
  if (TDialogHostWindow* host = findBy(dh::OrdnerAbonnieren, &TDialogHostWindow::MailKonto, MailKonto)) {
    host->BringToFront();
    return;
  }
  createHost("OnOrdnerAbonnieren", dh::OrdnerAbonnieren, DialogHostFactories().OrdnerAbonnieren, this, true,
             MailKonto);
}

void TfrmMain::OnEditHTMLTable(TPersistent*, QObject* HTMLEditor, QObject* Element) {
  if (TDialogHostWindow* host = findHTMLHost(dh::EditHTMLTable, HTMLEditor, Element)) {
    host->BringToFront();
    return;
  }
  createHost("OnEditHTMLTable", dh::EditHTMLTable, DialogHostFactories().EditHTMLTable, this, true,
             HTMLEditor, Element);
}

void TfrmMain::OnEditHTMLLinie(TPersistent*, QObject* HTMLEditor, QObject* Element) {
  if (TDialogHostWindow* host = findHTMLHost(dh::EditHTMLLinie, HTMLEditor, Element)) {
    host->BringToFront();
    return;
  }
  createHost("OnEditHTMLLinie", dh::EditHTMLLinie, DialogHostFactories().EditHTMLLinie, this, true,
             HTMLEditor, Element);
}

void TfrmMain::OnEditHTMLBild(TPersistent*, QObject* HTMLEditor, QObject* Element) {
  if (TDialogHostWindow* host = findHTMLHost(dh::EditHTMLBild, HTMLEditor, Element)) {
    host->BringToFront();
    return;
  }
  createHost("OnEditHTMLBild", dh::EditHTMLBild, DialogHostFactories().EditHTMLBild, this, true, HTMLEditor,
             Element);
}

// The reminder and the appointment editor are different classes, so both can be open for the same
// appointment.
void TfrmMain::OnShowErinnerung(TPersistent*, TDateItem* DateItem) {
  if (TDialogHostWindow* host = findBy(dh::Erinnerung, &TDialogHostWindow::DateItem, DateItem)) {
    host->BringToFront();
    return;
  }
  createHost("OnShowErinnerung", dh::Erinnerung, DialogHostFactories().Erinnerung, this, true, DateItem);
}

void TfrmMain::OnEditMailServerProtocol(TPersistent*, TMailServer* MailServer) {
  if (TDialogHostWindow* host =
          findBy(dh::EditMailServerProtocol, &TDialogHostWindow::MailServer, MailServer)) {
    host->BringToFront();
    return;
  }
  createHost("OnEditMailServerProtocol", dh::EditMailServerProtocol,
             DialogHostFactories().EditMailServerProtocol, this, true, MailServer);
}

void TfrmMain::OnEditMailMessage(TMailMessage* MailMessage) {
  // With a null message, findBy would match a host that has no message, so the method stops first.
  if (!MailMessage) return;
  if (TDialogHostWindow* host = findBy(dh::EditMailMessage, &TDialogHostWindow::MailMessage, MailMessage)) {
    host->BringToFront();
    return;
  }
  // The mail stays null when the message carries no mail ID or the account table does not exist.
  // The factory is called all the same and must accept a null mail.
  TMail* mail = nullptr;
  if (!MailMessage->MailID().isEmpty() && MailKonten) mail = MailKonten->MailOfID(MailMessage->MailID());
  createHost("OnEditMailMessage", dh::EditMailMessage, DialogHostFactories().EditMailMessage, this, true,
             mail, MailMessage);
}

void TfrmMain::OnOpenImportDateItems(TPersistent*, const QString& FileName) {
  // An open import keeps the file it was opened with.
  if (TDialogHostWindow* host = FindDialogHost(dh::ImportDateItems)) {
    host->BringToFront();
    return;
  }
  createHost("OnOpenImportDateItems", dh::ImportDateItems, DialogHostFactories().ImportDateItems, this, true,
             FileName);
}

void TfrmMain::OnOpenExportDateItems(TSender) {
  if (TDialogHostWindow* host = FindDialogHost(dh::ExportDateItems)) {
    host->BringToFront();
    return;
  }
  createHost("OnOpenExportDateItems", dh::ExportDateItems, DialogHostFactories().ExportDateItems, this, true);
}

void TfrmMain::OnFotoBearbeiten(TPersistent*, TKontakt* Kontakt, TVCardItem* VCardItem) {
  // The contact decides when there is one, and the card counts only without it. With contact A and
  // card 1 open, a request for contact A and card 2 brings the same host forward. With neither
  // given, nothing is found and a new host is made.
  TDialogHostWindow* host = Kontakt ? findBy(dh::EditFoto, &TDialogHostWindow::Kontakt, Kontakt)
                                    : findByGiven(dh::EditFoto, &TDialogHostWindow::VCardItem, VCardItem);
  if (host) {
    host->BringToFront();
    return;
  }
  createHost("OnFotoBearbeiten", dh::EditFoto, DialogHostFactories().EditFoto, this, true, Kontakt,
             VCardItem);
}

void TfrmMain::OnOpenVCard(TPersistent*, TMail* Mail, const QString& FileName) {
  QPointer<TfrmMain> self(this);
  WaitWithMessages(kOpenerWait);
  if (!self) return;
  // The mail alone is the key; FileName is not compared and matters only for a new host.
  if (TDialogHostWindow* host = findBy(dh::ShowVCard, &TDialogHostWindow::Mail, Mail)) {
    host->BringToFront();
    return;
  }
  createHost("OnOpenVCard", dh::ShowVCard, DialogHostFactories().ShowVCard, this, true, Mail, FileName);
}

void TfrmMain::OnVisitenKarteZuordnen(TPersistent*, TvCard* vCard, bool MultiSelect) {
  // Without a card nothing is found, so each such request opens a new selection.
  if (TDialogHostWindow* host = findByGiven(dh::SelectKontakt, &TDialogHostWindow::vCard, vCard)) {
    host->BringToFront();
    return;
  }
  createHost("OnVisitenKarteZuordnen", dh::SelectKontakt, DialogHostFactories().SelectKontakt, this, true,
             vCard, MultiSelect);
}

void TfrmMain::OnEditVisitenKarte(TPersistent*, TKontakt* Kontakt, TVCardItem* VCardItem, bool IsNew) {
  // The contact is the key and the card is not compared. Without a contact a new editor opens each
  // time.
  if (TDialogHostWindow* host = findByGiven(dh::EditVisitenKarte, &TDialogHostWindow::Kontakt, Kontakt)) {
    host->BringToFront();
    return;
  }
  createHost("OnEditVisitenKarte", dh::EditVisitenKarte, DialogHostFactories().EditVisitenKarte, this, true,
             Kontakt, VCardItem, IsNew);
}

void TfrmMain::OnShowInfo(TSender) {
  if (TDialogHostWindow* host = FindDialogHost(dh::ShowInfo)) {
    host->BringToFront();
    return;
  }
  createHost("OnShowInfo", dh::ShowInfo, DialogHostFactories().ShowInfo, this, true);
}

void TfrmMain::OnGetColorPicker(TPersistent* Sender, quint32 aColor, const TOnClickColor& OnClickColor) {
  if (TDialogHostWindow* host = FindDialogHost(dh::ColorPicker)) {
    // The one picker is shared by all callers. It must take over the new colour and callback
    // before it comes forward, or a click would still go to the previous caller.
    host->SwapColor(Sender, aColor, OnClickColor);
    host->BringToFront();
    return;
  }
  createHost("OnGetColorPicker", dh::ColorPicker, DialogHostFactories().ColorPicker, this, true, aColor,
             OnClickColor);
}

// ---- closers and updates ----

void TfrmMain::OnCloseFireMonkeyFormShowMail(TPersistent*, TMail* Mail) {
  closeHost(findBy(dh::ShowMail, &TDialogHostWindow::Mail, Mail));
}

void TfrmMain::OnCloseFireMonkeyFormAnswhereMail(TPersistent*, TMail* Mail) {
  closeHost(findBy(dh::AnswhereMail, &TDialogHostWindow::Mail, Mail));
}

void TfrmMain::OnCloseAnyWindowFromMail(TPersistent*, TMail* Mail) {
  // Two window classes qualify and the order of the forms decides between them, so the list is
  // walked here instead of searching per class. A composer of the same mail stays open.
  for (QWidget* w : FormRegistry::Forms()) {
    auto* host = qobject_cast<TDialogHostWindow*>(w);
    if (!host || host->IsClosed() || host->Mail() != Mail) continue;
    if (host->inherits(dh::ShowMail) || host->inherits(dh::MailViewerTechnisch)) {
      host->close();
      // Stops after the first match, so the walk does not go on over a list that closing may have
      // changed.
      return;
    }
  }
}

void TfrmMain::OnCloseAnyWindowFromDateItem(TSender Sender) {
  // The cast is not checked at run time: whoever raises the event must pass a TDateItem, or null,
  // which is ignored.
  auto* dateItem = static_cast<TDateItem*>(Sender);
  if (!dateItem) return;
  // Closes the editor; a reminder for the same appointment stays open.
  closeHost(findBy(dh::EditTermin, &TDialogHostWindow::DateItem, dateItem));
}

void TfrmMain::OnInfoDeleteMailServer(TMailServer* MailServer) {
  if (!MailServer) return;
  // The protocol window goes first, while the server object it refers to still exists, and then
  // the server's sockets are deleted.
  closeHost(findBy(dh::EditMailServerProtocol, &TDialogHostWindow::MailServer, MailServer));
  if (MailServerSockets) MailServerSockets->DeleteMailServerSocketOfMailServer(MailServer);
}

void TfrmMain::OnUpdateKontaktVisitenKarte(TPersistent*, TKontakt* Kontakt, TVCardItem*) {
  if (TDialogHostWindow* host = findByGiven(dh::EditKontakt, &TDialogHostWindow::Kontakt, Kontakt))
    host->UpdateVisitenKarten();
}

void TfrmMain::OnUpdateKontaktCropImage(TPersistent*, TKontakt* Kontakt, TVCardItem* VCardItem) {
  // A card sends the update to the card editor, no card to the contact editor. If a card is given
  // but its editor is not open, nothing happens; the contact editor is not tried instead.
  if (VCardItem) {
    if (TDialogHostWindow* host = findByGiven(dh::EditVisitenKarte, &TDialogHostWindow::Kontakt, Kontakt))
      host->UpdateFoto();
  } else if (TDialogHostWindow* host = findByGiven(dh::EditKontakt, &TDialogHostWindow::Kontakt, Kontakt)) {
    host->UpdateCropImage();
  }
}

int TfrmMain::OnAnyChildWindowCound(TPersistent*) {
  // The classes that count as child windows. Others, such as the colour picker or the info window,
  // are left out: two readers, one composer and a colour picker give 3.
  static const char* const kCounted[] = {dh::ShowMail,    dh::AnswhereMail,   dh::MailViewerTechnisch,
                                         dh::EditKontakt, dh::EditSignatur,   dh::EditTermin,
                                         dh::Erinnerung,  dh::ImportDateItems};
  int count = 0;
  for (QWidget* w : FormRegistry::Forms()) {
    auto* host = qobject_cast<TDialogHostWindow*>(w);
    // A closed host can still be in the form list and must not be counted.
    if (!host || host->IsClosed()) continue;
    for (const char* name : kCounted)
      if (host->inherits(name)) {
        ++count;
        // inherits() also accepts base classes, so a host could match several names; leaving the
        // inner loop counts it once.
        break;
      }
  }
  return count;
}

// ---- the shell ----

int TfrmMain::OnShellExecuteSimple(TPersistent*, const QString& FileName, const QString& Param) {
  // The desktop opens documents and links only; a parameter would make the file a program call.
  if (!Param.isEmpty()) debugLog(QStringLiteral("ShellExecute... Parameter nicht übergeben: ") + Param);
  // The parameter slot is deliberately empty, even when the caller gave one.
  const int result = ShellOpen(0, FileName, QString());
  // Results up to 32 are errors, as with the Windows ShellExecute: 32 writes an entry, 33 does
  // not. The caller receives the number unchanged in both cases.
  if (result <= 32)
    ProtocolManager->SendToMainThread(ptInfo, QStringLiteral("ShellExecute... ") + GetLastErrorText());
  return result;
}
