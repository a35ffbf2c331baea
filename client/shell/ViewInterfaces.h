#pragma once
// What the FMX main form knows of its seven views and of the mail view's neighbours: one
// interface per view, the factories that make them, the one reference per view that is set
// only while that view is the live one, the list printers and the composer's Tab handling.
//
// The main form never includes the header of a view from outside the shell: the program's
// main() registers a factory per view name, and such a name without a factory gets an empty
// stand-in (ViewStandIns.h), so the frame of the window works before every view exists. The
// shell's own protocol, service and IMAP-jobs views are made without a factory too.
#include <QByteArray>
#include <QString>
#include <functional>

#include "FmxTypes.h"
#include "NotifyEvent.h"

class FmxForm;
class FmxRectangle;
class FmxStyleBook;
class QObject;
class QWidget;
class TFilterRecords;
class TIMAPJob;
class TMail;
class TMailKonto;
class TProtocolItem;

// Every view. A view is also a QObject (the object that `AsObject` answers): the main form
// owns it as the object's Qt parent and frees it with deleteLater, so that no view goes while
// one of its own handlers is still running.
class IView {
 public:
  virtual ~IView() = default;
  virtual QObject* AsObject() = 0;
  // The view's frame inside the main form, or nullptr. Its controls schedule deferred calls
  // with themselves as context; those are cancelled with the view.
  virtual QWidget* Frame() const = 0;
  virtual void SetVisible(bool Visible) = 0;
};

// The mail view.
class IViewMails : public virtual IView {
 public:
  // Rebuilds the list; RefreshLater does so 500 ms later through the timer manager.
  virtual void UpdateView() = 0;
  virtual void RefreshLater() = 0;
  // Shows or hides the preview pane and keeps the choice in the options.
  virtual void SwapMailVorschau() = 0;
  virtual void OnNewMail(TSender Sender, TMailKonto* MailKonto, TMail* Mail) = 0;
  virtual void OnDoSendMail(TSender Sender, TMailKonto* MailKonto, TMail* Mail) = 0;
  virtual void OnDoMoveMail(TSender Sender, TMailKonto* MailKonto, TMail* Mail, TIMAPJob* IMAPJob) = 0;
  virtual void OnDoDeleteMail(TSender Sender, TMailKonto* MailKonto, TMail* Mail) = 0;
  virtual void OnDoRenameMailBox(TSender Sender, TMailKonto* MailKonto, const QString& MailBox,
                                 const QString& TargetMailBox) = 0;
  virtual void OnDoDeleteMailBox(TSender Sender, TMailKonto* MailKonto, const QString& MailBox) = 0;
  virtual void OnReadySMTP(TMail* Mail) = 0;
  virtual void OnUpdateMailStateInView(TSender Sender, TMail* Mail, const QByteArray& LocalFolderID, bool New,
                                       bool Update, bool Delete) = 0;
  // Liste: print the list.
  virtual void Drucken(bool Liste) = 0;
  virtual void HandleKey(quint16& Key, TShiftState Shift) = 0;
  virtual void OnResize(TSender Sender) = 0;
  // The list's selection colour, and a repaint of the list.
  virtual void SetMultiListSelectedColor(TAlphaColor Color) = 0;
  virtual void RepaintMultiList() = 0;
};

// The calendar view.
class IViewKalender : public virtual IView {
 public:
  virtual void UpdateView() = 0;
  virtual void OnEditTerminFrmIsClose(TSender Sender, TObject* DateItem) = 0;
  virtual void OnRefreshTermin(TSender Sender, TObject* DateItem) = 0;
  // FilterRecords null: the view prints its own list.
  virtual void Drucken(TFilterRecords* FilterRecords) = 0;
  virtual void HandleKey(quint16& Key, TShiftState Shift) = 0;
};

// The settings view.
class IViewEinstellungen : public virtual IView {
 public:
  virtual void UpdateView() = 0;
  virtual void RepaintJunkEmails() = 0;
  virtual void HandleKey(quint16& Key, TShiftState Shift) = 0;
  virtual void Drucken() = 0;
};

// The contacts view.
class IViewKontakte : public virtual IView {
 public:
  // Repaints the list (the contact editor was closed).
  virtual void RefreshView(TSender Sender) = 0;
  virtual void Drucken() = 0;
  virtual void HandleKey(quint16& Key, TShiftState Shift) = 0;
};

// The protocol view.
class IViewProtokoll : public virtual IView {
 public:
  virtual void AddItem(TProtocolItem* ProtocolItem) = 0;
  virtual void Refresh() = 0;
  virtual void Drucken() = 0;
};

// The service view.
class IViewService : public virtual IView {
 public:
  virtual void UpdateView() = 0;
  virtual void Refresh() = 0;
};

// The IMAP-jobs view.
class IViewIMAPJobs : public virtual IView {
 public:
  virtual void Refresh() = 0;
};

// The list printers: each writes a PDF list into the data folder's "Temp" and answers the
// file's path (empty when nothing was written).
class IPrintManager {
 public:
  virtual ~IPrintManager() = default;
  virtual QString PrintMails(TFilterRecords* FilterRecords, const QString& Suchtext) = 0;
  virtual QString PrintKontakte(TFilterRecords* FilterRecords, const QString& Suchtext) = 0;
  virtual QString PrintTermine(TFilterRecords* FilterRecords) = 0;
  virtual QString PrintEinstellungen() = 0;
  virtual QString PrintJunkItems() = 0;
};

// The composer's form (class name "TFireMonkeyFormAnswhereMail") handles Tab itself while its
// HTML editor has the focus.
class IComposerTab {
 public:
  virtual ~IComposerTab() = default;
  virtual void TabIsPressed(bool bVK_CONTROL, bool bVK_SHIFT, bool bVK_MENU) = 0;
};

// What a view is made with: owner (the Qt parent of the view object), the main form, its base
// rectangle and style book, and an ID (the settings and protocol views get an empty one).
struct TViewArgs {
  QObject* Owner = nullptr;
  FmxForm* Form = nullptr;
  FmxRectangle* BaseRectangle = nullptr;
  FmxStyleBook* StyleBook = nullptr;
  QByteArray ID;
};

// The views' factories, one per view; an empty one makes the view's stand-in (the shell's own
// views: the real one). main() fills them before the main window is made; tests set and reset
// them.
struct TViewFactories {
  std::function<IViewMails*(const TViewArgs&)> Mails;
  std::function<IViewKalender*(const TViewArgs&)> Kalender;
  std::function<IViewKontakte*(const TViewArgs&)> Kontakte;
  std::function<IViewEinstellungen*(const TViewArgs&)> Einstellungen;
  std::function<IViewProtokoll*(const TViewArgs&)> Protokoll;
  std::function<IViewService*(const TViewArgs&)> Service;
  std::function<IViewIMAPJobs*(const TViewArgs&)> IMAPJobs;
};
TViewFactories& ViewFactories();

// The one reference per view: set only while that view is the live one, so at most one is set.
extern IViewMails* ViewMails;
extern IViewKalender* ViewKalender;
extern IViewKontakte* ViewKontakte;
extern IViewEinstellungen* ViewEinstellungen;
extern IViewProtokoll* ViewProtokoll;
extern IViewService* ViewService;
extern IViewIMAPJobs* ViewIMAPJobs;
// The name of the view before the live one.
extern QString PreviousViewName;

// The list printers; main() sets the real ones, until then a stand-in that writes nothing.
// Never null.
IPrintManager* PrintManager();
void SetPrintManager(IPrintManager* Manager);
