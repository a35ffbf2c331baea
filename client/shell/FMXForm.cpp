/*
 * Builds the form's frame in stages, puts one view at a time into it and passes the event hub's
 * events, menu commands and keys to whichever view is there. The constructor lays out the base and
 * the status area, the first show event runs FormShow for the top area, and Initialisize then adds
 * menus, images and status controls. The view references are shared by the whole program, and a
 * non-null one marks its view as live, so the forwarding methods test them before each use.
 * SwitchToView hides and frees the old view before CreateView makes the next one. The destructor
 * frees the views first and then clears the shared references that point into the form.
 */
#include "FMXForm.h"

#include <QApplication>
#include <QResizeEvent>
#include <QShowEvent>
#include <exception>

#include "ApplicationUtils.h"
#include "ControlCheckerUtils.h"
#include "DecodeUTF8Frm.h"
#include "Defines.h"
#include "DialogService.h"
#include "FMXFormHelpers.h"
#include "FMXPopupMenuUtils.h"
#include "FmxImageList.h"
#include "FmxShapes.h"
#include "FmxStyleBook.h"
#include "GlyphFolder.h"
#include "HCControlsUtils.h"
#include "InfoPanelsUtils.h"
#include "InputFrm.h"
#include "LangUtils.h"
#include "LocalFolderUtils.h"
#include "LoggerUtils.h"
#include "MailKontenTblUtils.h"
#include "MainBarUtils.h"
#include "MyControlsImages.h"
#include "MyControlsUtils.h"
#include "ShowMessageFrm.h"
#include "TimerManagerUtils.h"
#include "TreeBarUtils.h"
#include "ViewIMAPJobsUtils.h"
#include "ViewImageListUtils.h"
#include "ViewInterfaces.h"
#include "ViewMailPropsUtils.h"
#include "ViewProtokollUtils.h"
#include "ViewServiceUtils.h"
#include "ViewStandIns.h"
#include "YesNoFrm.h"

// A QPointer becomes null by itself when its object is destroyed, which is why the destructor does
// not reset this one.
QPointer<TFireMonkeyForm> FireMonkeyForm;

namespace {

constexpr TAlphaColor kWhite = 0xFFFFFFFF;
constexpr TAlphaColor kBlack = 0xFF000000;
constexpr quint16 kKeyEscape = 27;
constexpr quint16 kKeyF5 = 116;
// Left, up, right and down have the consecutive codes 37 to 40, so WM_KEYDOWN can test the arrow
// keys as one range from kKeyLeft to kKeyDown.
constexpr quint16 kKeyLeft = 37;
constexpr quint16 kKeyDown = 40;

using fmxform::ExceptionText;
using fmxform::SameText;

// The kit dialog that the platform's active FMX form belongs to, or nullptr.
FmxModalDialog* ActiveKitDialog() {
  // The climb starts at the active form itself and follows the parents, so a form nested at any
  // depth inside a dialog still finds it.
  for (QWidget* w = Fmx::activeForm(); w; w = w->parentWidget())
    if (auto* dialog = qobject_cast<FmxModalDialog*>(w)) return dialog;
  return nullptr;
}

// The cast gives nullptr for an empty slot as well as for an object of another type, so a caller
// has to test the result.
TFMXPopupMenu* MainMenu() {
  return qobject_cast<TFMXPopupMenu*>(FMXPopupMenuMain.Object());
}

// Takes a freed view out of the program: hidden at once, its deferred calls (its own and its
// frame's controls') cancelled at once, the object deleted when control returns to the loop.
void RetireView(IView* View) {
  if (!View) return;
  QObject* object = View->AsObject();
  QWidget* frame = View->Frame();
  if (frame) frame->hide();
  // The object lives on until the event loop runs again. A timer call left pending could reach the
  // view in that time, after its reference has been cleared.
  if (TimerManager) {
    TimerManager->CancelAllTimer(object);
    if (frame) TimerManager->CancelAllTimer(frame);
  }
  // Deletion is deferred because a switch can start in a handler of the view itself, and that
  // handler must be able to return into an object that still exists.
  object->deleteLater();
}

// The shared reference is cleared before the view is retired, so code that runs while the frame is
// being hidden already finds no live view. An empty reference is accepted and does nothing.
template <class Interface>
void FreeView(Interface*& Reference) {
  Interface* view = Reference;
  Reference = nullptr;
  RetireView(view);
}

// Makes the view with the registered factory, or its stand-in when none is registered.
template <class Interface, class StandIn>
Interface* MakeView(const std::function<Interface*(const TViewArgs&)>& Factory, const TViewArgs& Args) {
  return Factory ? Factory(Args) : new StandIn(Args);
}

// The shell's own views need no stand-in: without a registered factory the real view is made.
template <class Interface>
Interface* MakeShellView(const std::function<Interface*(const TViewArgs&)>& Factory,
                         Interface* (*Create)(const TViewArgs&), const TViewArgs& Args) {
  return Factory ? Factory(Args) : Create(Args);
}

}  // namespace

// The dialog works on a copy that starts as the present FileName, so a cancelled question leaves
// FileName unchanged.
bool TOpenDialog::Execute(QWidget* Parent) {
  QString name = FileName;
  if (!DialogService::Current().OpenFile(QString(), InitialDir, Filter, name, Parent)) return false;
  FileName = name;
  return true;
}

// Only what must exist before the first show is made here. FormShow later recolours the base with
// ViewBackgroundColor and adds the top area, while BottomRectangle made here serves as the parent
// of BottomLabel.
TFireMonkeyForm::TFireMonkeyForm(QWidget* Parent) : FmxForm(Parent) {
  setObjectName(QStringLiteral("FireMonkeyForm"));
  // The form as it is laid out: a white base over the whole form with the status area at its
  // bottom.
  BaseRectangle()->SetFillColor(kWhite);
  BaseRectangle()->SetStrokeKind(TBrushKind::None);
  BottomRectangle = FmxRectangle::Create(BaseRectangle()->Widget());
  BottomRectangle->SetFillColor(kWhite);
  BottomRectangle->SetStrokeKind(TBrushKind::None);
  BottomRectangle->SetHeight(23);
  BottomRectangle->SetAlign(TAlignLayout::Bottom);
  BottomRectangle->OnClick = [this](TSender Sender) { BottomRectangleClick(Sender); };
  StyleBook1 = new FmxStyleBook;
  // Resizing reaches FormResize through this event; the resizeEvent override adds nothing to the
  // base class.
  OnResize = [this](FmxForm*) { FormResize(nullptr); };
  FormCreate(nullptr);
}

TFireMonkeyForm::~TFireMonkeyForm() {
  // Must be set before FormDestroy, because FreeAllViews reads it to leave out the call that
  // closes floating controls while the form is going away.
  FDestroying = true;
  FormDestroy(nullptr);
  // The program-wide references to this form's controls go with it.
  auto forget = [this](auto*& Reference) {
    // These references are shared, so one is cleared only if its control lies inside this form. A
    // reference that points into another form is kept.
    if (Reference && Reference->Widget() && isAncestorOf(Reference->Widget())) Reference = nullptr;
  };
  forget(ClientAreaRectangle);
  forget(TopAreaRectangle);
  forget(TitleLabel);
  forget(TitleDotLabel);
  forget(TopAreaLine);
  forget(MainMenuImage);
  forget(BottomLabel);
  // The image list is tested by its parent rather than by widget ancestry; FormShow made this form
  // its parent.
  if (ViewImageList && ViewImageList->parent() == this) ViewImageList = nullptr;
  delete StyleBook1;
}

void TFireMonkeyForm::FormCreate(TSender) {}
void TFireMonkeyForm::FormClose(TSender) {}
void TFireMonkeyForm::FormCloseQuery(TSender, bool&) {}
void TFireMonkeyForm::BottomRectangleClick(TSender) {}

void TFireMonkeyForm::showEvent(QShowEvent* Event) {
  FmxForm::showEvent(Event);
  // Qt sends a show event each time the form is shown, but the frame may be built only once. The
  // flag is set before FormShow, so a show event arriving during the build does not start a second
  // one. OnFirstShow comes last because its receiver may rely on the finished frame.
  if (FShown) return;
  FShown = true;
  FormShow(nullptr);
  if (OnFirstShow) OnFirstShow(this);
}

void TFireMonkeyForm::resizeEvent(QResizeEvent* Event) {
  FmxForm::resizeEvent(Event);
}

void TFireMonkeyForm::FormShow(TSender) {
  GlyphFolder = ImageFolder;
  // The first form shown keeps the reference for as long as it lives; another form shown meanwhile
  // does not take it over.
  if (!FireMonkeyForm) FireMonkeyForm = this;
  // The list is still empty here. Initialisize fills it from GlyphFolder, which is set above.
  ViewImageList = new FmxImageList(this);

  auto* hint = new THintControl(this, BaseRectangle(), false, QStringLiteral("Segoe UI"), kBlack, 11);
  hint->XOffset = -4;
  hint->YOffset = 20;
  HintControl.Set(hint);

  // Needed before TitleLabel is created, which takes it as its left position: 10 with the side
  // bar, 100 without. Initialisize works it out again from the value ShowFloatBar has by then.
  ViewLeftMargin = ShowFloatBar ? 10.0 : 100.0;
  BaseRectangle()->SetFillColor(ViewBackgroundColor);

  ClientAreaRectangle = FmxRectangle::Create(BaseRectangle()->Widget());
  ClientAreaRectangle->Widget()->setObjectName(QStringLiteral("ClientAreaRectangle"));
  ClientAreaRectangle->SetFillColor(kWhite);
  ClientAreaRectangle->SetStrokeKind(TBrushKind::None);
  // Client alignment takes what the other aligned controls leave over. In a form 600 high, the
  // status area's 23 leaves 577 for this rectangle, and the top area then takes 60 of those.
  ClientAreaRectangle->SetAlign(TAlignLayout::Client);

  TopAreaRectangle = FmxRectangle::Create(ClientAreaRectangle->Widget());
  TopAreaRectangle->Widget()->setObjectName(QStringLiteral("TopAreaRectangle"));
  TopAreaRectangle->SetFillColor(ViewBackgroundColor);
  TopAreaRectangle->SetStrokeKind(TBrushKind::None);
  TopAreaRectangle->SetHeight(60);
  TopAreaRectangle->SetAlign(TAlignLayout::Top);
  TopAreaRectangle->OnClick = [this](TSender Sender) { TopRectangleOnClick(Sender); };

  TitleLabel = CreateLabel(this, TopAreaRectangle, LangText(QStringLiteral("E-Mails")), float(ViewLeftMargin),
                           19, 300, TitleFontName, float(TitleFontSize), AccentColor, TitleFontStyles,
                           TTextAlign::Leading, false, 0, 0);
  TitleLabel->SetHeight(26);
  TitleLabel->SetAutoSize(true);
  TitleLabel->SetWordWrap(false);

  TitleDotLabel = CreateLabel(this, TopAreaRectangle, QStringLiteral("."), 0, 19, 200, TitleFontName,
                              float(TitleFontSize), AccentColor, {}, TTextAlign::Leading, false, 0, 0);
  TitleDotLabel->SetHeight(26);
  TitleDotLabel->SetAutoSize(true);
  TitleDotLabel->SetWordWrap(false);
  TitleDotLabel->SetVisible(false);

  MainMenuImage = CreateMenuButton(
      this, TopAreaRectangle, nullptr, 0, 0, 16, 16, [this](TSender Sender) { MainImageMenuOnClick(Sender); },
      LangText(QStringLiteral("Hauptmenü")));
  MainMenuImage->SetMargins(0, 0, 20, 0);
  MainMenuImage->SetAlign(TAlignLayout::Right);

  // Position 59 with height 1 is the last row of the 60 high top area. The bottom alignment set
  // next keeps the line there and lets it follow the width when the form is resized.
  TopAreaLine = CreateLine(this, TopAreaRectangle, SeparatorLineColor, 0, 59, TopAreaRectangle->Width(), 1,
                           TStrokeDash::Solid, 1);
  TopAreaLine->SetAlign(TAlignLayout::Bottom);

  BottomLabel = CreateLabel(this, BottomRectangle, QString(), 10, 4, 1000, QString(), 12, kBlack, {},
                            TTextAlign::Leading, false, 0, 0);
  BottomLabel->SetAutoSize(true);
  BottomLabel->SetWordWrap(false);
}

// Expects FormShow to have run: the image list and the hint come from there, and each is passed
// over if it is missing.
void TFireMonkeyForm::Initialisize() {
  FCalls << QStringLiteral("Initialisize");
  ViewLeftMargin = ShowFloatBar ? 10.0 : 100.0;

  // Reuses a menu already in the slot, so a repeated call does not create a second one; WithShadow
  // counts only for a new menu. The position event is handed over in both cases, so a changed
  // handler reaches an existing menu too.
  auto makeMenu = [this](TPopupSlot& Slot, bool WithShadow) {
    auto* menu = qobject_cast<TFMXPopupMenu*>(Slot.Object());
    if (!menu) {
      menu = new TFMXPopupMenu(this, BaseRectangle(), WithShadow);
      Slot.Set(menu);
    }
    menu->OnMainformPosition = OnMainformPositionFMX;
    return menu;
  };
  TFMXPopupMenu* mainMenu = makeMenu(FMXPopupMenuMain, false);
  mainMenu->OffsetX = 0;
  mainMenu->OffsetY = 0;
  mainMenu->ItemHeight = 30;
  makeMenu(FMXPopupMenuShadow, true);

  if (ViewImageList) LoadImageList(ViewImageList, GlyphFolder);
  if (auto* hint = qobject_cast<THintControl*>(HintControl.Object()))
    hint->OnMainformPosition = OnMainformPositionFMX;
  // An existing dialog is kept, and with it the filter, folder and file name it holds.
  if (!OpenDialog) OpenDialog = std::make_unique<TOpenDialog>();
  CreateStatusAreaControls();
  FormResize(nullptr);
}

// Can run before there is any bar or view, since resizing also happens while the form is first
// being laid out.
void TFireMonkeyForm::FormResize(TSender) {
  if (MainBar) MainBar->Draw();
  if (ViewMails) ViewMails->OnResize(nullptr);
}

void TFireMonkeyForm::FormDestroy(TSender) {
  FreeAllViews();
}

// The first non-null reference answers. As SwitchToView frees the old view before making a new
// one, the order of the list normally makes no difference.
QObject* TFireMonkeyForm::LiveViewObject() const {
  for (IView* view : std::initializer_list<IView*>{ViewMails, ViewKalender, ViewKontakte, ViewEinstellungen,
                                                   ViewProtokoll, ViewService, ViewIMAPJobs})
    if (view) return view->AsObject();
  return nullptr;
}

// Title receives the heading, which can differ from the table name: "Protokoll" yields
// "Ereignis-Protokoll". A view's reference is assigned only after its factory returns, so code
// running inside the view's constructor does not find it there yet.
bool TFireMonkeyForm::CreateView(const QString& View, QString& Title) {
  TViewArgs args;
  args.Owner = this;
  args.Form = this;
  args.BaseRectangle = BaseRectangle();
  args.StyleBook = StyleBook1;
  const TViewFactories& factories = ViewFactories();
  IView* made = nullptr;
  if (SameText(View, QStringLiteral("E-Mails"))) {
    made = ViewMails = MakeView<IViewMails, TViewMailsStandIn>(factories.Mails, args);
    Title = QStringLiteral("E-Mails");
  } else if (SameText(View, QStringLiteral("Kalender"))) {
    made = ViewKalender = MakeView<IViewKalender, TViewKalenderStandIn>(factories.Kalender, args);
    Title = QStringLiteral("Kalender");
  } else if (SameText(View, QStringLiteral("Kontakte"))) {
    made = ViewKontakte = MakeView<IViewKontakte, TViewKontakteStandIn>(factories.Kontakte, args);
    Title = QStringLiteral("Kontakte");
  } else if (SameText(View, QStringLiteral("Einstellungen"))) {
    made = ViewEinstellungen =
        MakeView<IViewEinstellungen, TViewEinstellungenStandIn>(factories.Einstellungen, args);
    Title = QStringLiteral("Einstellungen");
  } else if (SameText(View, QStringLiteral("Protokoll"))) {
    made = ViewProtokoll = MakeShellView<IViewProtokoll>(factories.Protokoll, CreateViewProtokoll, args);
    Title = QStringLiteral("Ereignis-Protokoll");
  } else if (SameText(View, QStringLiteral("Dienst"))) {
    made = ViewService = MakeShellView<IViewService>(factories.Service, CreateViewService, args);
    Title = QStringLiteral("Dienst");
  } else if (SameText(View, QStringLiteral("IMAP-Jobs"))) {
    made = ViewIMAPJobs = MakeShellView<IViewIMAPJobs>(factories.IMAPJobs, CreateViewIMAPJobs, args);
    Title = QStringLiteral("IMAP-Jobs");
  } else {
    return false;
  }
  // The view is shown only once its shared reference is set, so anything that showing it triggers
  // can already reach it.
  if (made) made->SetVisible(true);
  return made != nullptr;
}

void TFireMonkeyForm::SwitchToView(const QString& View, const QByteArray& aParameter) {
  Q_UNUSED(aParameter);
  try {
    // Asking for the current view again keeps it as it is, instead of freeing it and building it
    // anew.
    if (SameText(View, CurrentViewName)) return;
    UnvisibleAllViews();
    FreeAllViews();
    QString title;
    // For a name that is not in the table the old view is already gone and the title stays as it
    // was.
    if (CreateView(View, title) && TitleLabel) TitleLabel->SetText(title);
    // The old name must be saved before it is overwritten. Going from "E-Mails" to "Kalender"
    // leaves "E-Mails" in PreviousViewName.
    PreviousViewName = CurrentViewName;
    CurrentViewName = View;
  } catch (...) {
    // The caller learns nothing of an exception, which ends in the log. Both names are then still
    // the old ones, so the same switch can be requested again.
    Logger->WriteWithLevel(QStringLiteral("SwitchToView... ") + ExceptionText(std::current_exception()));
  }
}

void TFireMonkeyForm::SwitchToViewEx(const QString& View, const QByteArray& aParameter) {
  QString call = QStringLiteral("SwitchToViewEx ") + View;
  if (!aParameter.isEmpty()) call += u' ' + QString::fromLatin1(aParameter);
  // Recorded before the test of IsInitialisize, so Calls also lists requests that had no effect.
  // View "Kalender" with parameter "7" is noted as "SwitchToViewEx Kalender 7".
  FCalls << call;
  if (!IsInitialisize) return;
  // No button of that name selects none.
  if (MainBar) MainBar->SetSelectedButton(MainBar->MainButtons->ButtonOfID(View.toUtf8()));
  SwitchToView(View, aParameter);
}

void TFireMonkeyForm::SwitchToFirstView() {
  FCalls << QStringLiteral("SwitchToFirstView");
  if (!IsInitialisize || !ViewMailProps) return;
  // A folder that is already active is kept. Otherwise the first account supplies one, and without
  // accounts or folders nothing is switched.
  if (ViewMailProps->ActiveLocalFolderID().isEmpty()) {
    if (!MailKonten || MailKonten->Count() == 0) return;
    TLocalFolders* folders = MailKonten->GetItem(0)->LocalFolders();
    if (!folders || folders->Count() == 0) return;
    for (int i = 0; i < folders->Count(); ++i) {
      TLocalFolder* folder = folders->GetItem(i);
      // Takes the first folder whose Anzeigen is true: if folder 0 is not shown and folders 1 and
      // 2 are, folder 1 becomes active.
      if (!folder->Anzeigen()) continue;
      ViewMailProps->SetActiveLocalFolderID(folder->ID());
      ViewMailProps->SetSelectedNodeMailProperty(folder->Name().toUtf8());
      break;
    }
  }
  const QByteArray folderID = ViewMailProps->ActiveLocalFolderID();
  // Still empty when none of the first account's folders is shown; the form then stays as it is.
  if (folderID.isEmpty()) return;
  // The button is selected before the switch. If the mail view is already current, SwitchToView
  // returns at once and only the button and the active folder are set.
  if (TFloatButton* button = FloatButtonOfLocalFolderID(folderID)) {
    button->SetSelected(true);
    if (FloatBar) FloatBar->SetSelectedButton(button);
    SwitchToView(QStringLiteral("E-Mails"));
    // The new mail view may have chosen a folder of its own.
    ViewMailProps->SetActiveLocalFolderID(folderID);
  } else {
    // A folder without a button, or a missing side bar, does not prevent the mail view from
    // opening.
    SwitchToView(QStringLiteral("E-Mails"));
  }
}

void TFireMonkeyForm::UnvisibleAllViews() {
  try {
    UnvisibleFleyingControls(nullptr);
    CloseActivePopup(false);
    for (IView* view : std::initializer_list<IView*>{ViewMails, ViewKalender, ViewKontakte, ViewEinstellungen,
                                                     ViewProtokoll, ViewService, ViewIMAPJobs})
      if (view) view->SetVisible(false);
  } catch (...) {
    // The exception stops here, so SwitchToView goes on to free the views even when hiding one of
    // them failed.
    Logger->WriteWithLevel(QStringLiteral("TfrmMain.UnvisibleAllViews... ") +
                           ExceptionText(std::current_exception()));
  }
}

void TFireMonkeyForm::FreeAllViews() {
  if (!FDestroying) UnvisibleFleyingControls(nullptr);
  FreeView(ViewMails);
  FreeView(ViewKalender);
  FreeView(ViewKontakte);
  FreeView(ViewEinstellungen);
  FreeView(ViewProtokoll);
  FreeView(ViewService);
  FreeView(ViewIMAPJobs);
}

// Leaves the contacts, settings, protocol and IMAP-jobs views alone; RefreshAllViews reaches
// further.
void TFireMonkeyForm::UpdateMainView() {
  if (ViewMails) ViewMails->UpdateView();
  if (ViewKalender) ViewKalender->UpdateView();
  if (ViewService) ViewService->UpdateView();
}

void TFireMonkeyForm::RepaintMainView() {
  if (ViewMails) ViewMails->RepaintMultiList();
}

// Serves both F5 and the menu's refresh entry. The service view gets Refresh here, whereas
// UpdateMainView calls its UpdateView.
void TFireMonkeyForm::RefreshAllViews() {
  if (ViewMails) ViewMails->UpdateView();
  if (ViewKalender) ViewKalender->UpdateView();
  if (ViewEinstellungen) ViewEinstellungen->UpdateView();
  if (ViewIMAPJobs)
    ViewIMAPJobs->Refresh();
  else if (ViewProtokoll)
    ViewProtokoll->Refresh();
  else if (ViewService)
    ViewService->Refresh();
}

// The event hub's view events.

void TFireMonkeyForm::OnNewMail(TSender Sender, TMailKonto* MailKonto, TMail* Mail) {
  if (ViewMails) ViewMails->OnNewMail(Sender, MailKonto, Mail);
  // The button is marked whichever view is live, so new mail shows in the side bar while the
  // calendar is open, for example.
  MarkNewMailButton(Mail);
}

void TFireMonkeyForm::OnDoSendMail(TSender Sender, TMailKonto* MailKonto, TMail* Mail) {
  if (ViewMails) ViewMails->OnDoSendMail(Sender, MailKonto, Mail);
}

void TFireMonkeyForm::OnDoMoveMail(TSender Sender, TMailKonto* MailKonto, TMail* Mail, TIMAPJob* IMAPJob) {
  if (ViewMails) ViewMails->OnDoMoveMail(Sender, MailKonto, Mail, IMAPJob);
}

void TFireMonkeyForm::OnDoDeleteMail(TSender Sender, TMailKonto* MailKonto, TMail* Mail) {
  if (ViewMails) ViewMails->OnDoDeleteMail(Sender, MailKonto, Mail);
}

// No view is told about a new mailbox; only the navigation is rebuilt.
void TFireMonkeyForm::OnDoNewMailBox(TSender, TMailKonto*, const QString&) {
  UpdateMainBar();
}

void TFireMonkeyForm::OnDoRenameMailBox(TSender Sender, TMailKonto* MailKonto, const QString& MailBox,
                                        const QString& TargetMailBox) {
  // The mail view hears of the new name before the navigation is rebuilt; OnDoDeleteMailBox keeps
  // the same order.
  if (ViewMails) ViewMails->OnDoRenameMailBox(Sender, MailKonto, MailBox, TargetMailBox);
  UpdateMainBar();
}

void TFireMonkeyForm::OnDoDeleteMailBox(TSender Sender, TMailKonto* MailKonto, const QString& MailBox) {
  if (ViewMails) ViewMails->OnDoDeleteMailBox(Sender, MailKonto, MailBox);
  UpdateMainBar();
}

void TFireMonkeyForm::OnReadySMTP(TMail* Mail) {
  if (ViewMails) ViewMails->OnReadySMTP(Mail);
}

void TFireMonkeyForm::OnUpdateMailStateInView(TSender Sender, TMail* Mail, const QByteArray& LocalFolderID,
                                              bool New, bool Update, bool Delete) {
  if (ViewMails) ViewMails->OnUpdateMailStateInView(Sender, Mail, LocalFolderID, New, Update, Delete);
  // Also runs without a live mail view, so the unread count on the button follows changes made
  // while another view is open.
  ShowUnreadCountOfMail(Mail, LocalFolderID);
}

void TFireMonkeyForm::OnUpdateIMAPConnenctionState(TSender, bool) {
  UpdateIMAPConnectionState();
}

void TFireMonkeyForm::OnEditKontaktFrmIsClose(TSender Sender) {
  if (ViewKontakte) ViewKontakte->RefreshView(Sender);
}

void TFireMonkeyForm::OnEditTerminFrmIsClose(TSender Sender, TObject* DateItem) {
  if (ViewKalender) ViewKalender->OnEditTerminFrmIsClose(Sender, DateItem);
}

void TFireMonkeyForm::OnRefreshKalender(TSender Sender, TObject* DateItem) {
  if (ViewKalender) ViewKalender->OnRefreshTermin(Sender, DateItem);
}

void TFireMonkeyForm::OnEditJunkItemFrmIsClose(TSender) {
  if (ViewEinstellungen) ViewEinstellungen->RepaintJunkEmails();
}

void TFireMonkeyForm::OnServiceOptionsIsLoaded(TSender) {
  if (ViewService) ViewService->UpdateView();
}

void TFireMonkeyForm::OnServiceValuesIsLoaded(TSender) {
  if (ViewService) ViewService->UpdateView();
}

void TFireMonkeyForm::OnTagesProtokollIsLoaded(TSender) {
  if (ViewService) ViewService->UpdateView();
}

void TFireMonkeyForm::AddProtocol(TProtocolItem* ProtocolItem) {
  // While the protocol view is not live, nothing is done with the entry here.
  if (ViewProtokoll) ViewProtokoll->AddItem(ProtocolItem);
}

// The top area and the main menu.

void TFireMonkeyForm::TopRectangleOnClick(TSender Sender) {
  UnvisibleFleyingControls(nullptr);
  Q_UNUSED(Sender);
}

void TFireMonkeyForm::MainImageMenuOnClick(TSender) {
  UnvisibleFleyingControls(nullptr);
  FillAndOpenMainMenu();
}

// The menu is emptied and filled anew at each opening, because its entries depend on which view is
// live.
void TFireMonkeyForm::FillAndOpenMainMenu() {
  UnvisibleFleyingControls(nullptr);
  TFMXPopupMenu* menu = MainMenu();
  if (!menu) return;
  menu->Clear();
  menu->ListPanel->SetWidth(180);
  // The offset equals the panel's width and so moves the menu left by that width: from x 900 it
  // reaches from 720 to 900. The menu button sits at the right edge, where a menu opening to the
  // right would leave the form.
  menu->OffsetX = -180;
  menu->OffsetY = -20;

  // Each row's ID is the translated Text, not the caption, which may carry an addition such as "
  // (F5)". PopupMenuDruckenOnClick compares that ID, so both places must translate the same word.
  auto add = [this, menu](const QString& Text, const QString& Caption, const char* Glyph,
                          void (TFireMonkeyForm::*Handler)(TSender)) {
    menu->AddItem(
        23, 4, Caption, LangText(Text).toUtf8(), 0,
        [this, Handler](TSender Sender) { (this->*Handler)(Sender); }, GlyphFile(QLatin1String(Glyph)));
  };
  const QString refresh = LangText(QStringLiteral("Aktualisieren"));
  add(QStringLiteral("Aktualisieren"), refresh + QStringLiteral(" (F5)"), "Refresh.png",
      &TFireMonkeyForm::PopupMenuAktualisierenOnClick);
  add(QStringLiteral("Drucken"), LangText(QStringLiteral("Drucken")), "PDF.Png",
      &TFireMonkeyForm::PopupMenuDruckenOnClick);
  if (ViewKalender && MyEventHandler && MyEventHandler->AnyChildWindowCound(nullptr) == 0) {
    add(QStringLiteral("Importieren"), LangText(QStringLiteral("Importieren")), "Import.png",
        &TFireMonkeyForm::PopupMenuImportierenOnClick);
    add(QStringLiteral("Exportieren"), LangText(QStringLiteral("Exportieren")), "folder_out.png",
        &TFireMonkeyForm::PopupMenuExportierenOnClick);
  }
  if (ViewMails)
    add(QStringLiteral("Vorschau"), LangText(QStringLiteral("Vorschau")), "view.png",
        &TFireMonkeyForm::PopupMenuMailVorschauOnClick);
  add(QStringLiteral("Info"), LangText(QStringLiteral("Info")), "information.Png",
      &TFireMonkeyForm::PopupMenuInfoOnClick);
  if (ApplicationManager && ApplicationManager->IsTeamHarlenzRechner())
    add(QStringLiteral("Dekodieren"), LangText(QStringLiteral("Dekodieren")), "certificate.Png",
        &TFireMonkeyForm::PopupMenuDekodierenOnClick);

  // Rows are arranged once, after the last one is added and before the menu opens.
  menu->ArangeItems();
  menu->Popup();
}

void TFireMonkeyForm::PopupMenuAktualisierenOnClick(TSender) {
  UnvisibleFleyingControls(nullptr);
  RefreshAllViews();
}

void TFireMonkeyForm::PopupMenuDruckenOnClick(TSender Sender) {
  UnvisibleFleyingControls(nullptr);
  TInfoItem* item = Sender;
  // Prints only for the menu's own print row; a call with no sender or with another row does
  // nothing.
  if (!item || !SameText(QString::fromUtf8(item->ID()), LangText(QStringLiteral("Drucken")))) return;
  if (ViewMails)
    ViewMails->Drucken(true);
  else if (ViewKontakte)
    ViewKontakte->Drucken();
  else if (ViewKalender)
    ViewKalender->Drucken(nullptr);
  else if (ViewEinstellungen)
    ViewEinstellungen->Drucken();
  else if (ViewProtokoll)
    ViewProtokoll->Drucken();
  // The service and IMAP-jobs views print nothing.
}

void TFireMonkeyForm::PopupMenuImportierenOnClick(TSender) {
  UnvisibleFleyingControls(nullptr);
  // The view is tested again, since it may have been freed between the opening of the menu and the
  // click.
  if (ViewKalender && MyEventHandler) MyEventHandler->OpenImportDateItems(nullptr, QString());
}

void TFireMonkeyForm::PopupMenuExportierenOnClick(TSender) {
  UnvisibleFleyingControls(nullptr);
  if (ViewKalender && MyEventHandler) MyEventHandler->OpenExportDateItems(nullptr);
}

void TFireMonkeyForm::PopupMenuMailVorschauOnClick(TSender) {
  UnvisibleFleyingControls(nullptr);
  if (ViewMails) ViewMails->SwapMailVorschau();
}

void TFireMonkeyForm::PopupMenuInfoOnClick(TSender) {
  UnvisibleFleyingControls(nullptr);
  if (MyEventHandler) MyEventHandler->ShowInfo(nullptr);
}

void TFireMonkeyForm::PopupMenuDekodierenOnClick(TSender) {
  UnvisibleFleyingControls(nullptr);
  ShowDecodeUTF8Form(AccentColor, parent(), this);
}

// Keys.

void TFireMonkeyForm::WM_KEYDOWN(quint16& Key, TShiftState Shift) {
  // Escape and F5 are handled before the dialog test, so they also work while a kit dialog is
  // active.
  if (Key == kKeyEscape) {
    UnvisibleFleyingControls(nullptr);
    return;
  }
  if (Key == kKeyF5) {
    RefreshAllViews();
    return;
  }
  if (FmxModalDialog* dialog = ActiveKitDialog()) {
    // These dialogs swallow the remaining keys, which would otherwise act on the view behind them.
    // A kit dialog of any other class lets the keys go on to the view.
    if (qobject_cast<TfrmYesNo*>(dialog) || qobject_cast<TfrmShowMessage*>(dialog) ||
        qobject_cast<TfrmDecodeUTF8*>(dialog))
      return;
    if (auto* input = qobject_cast<TfrmInput*>(dialog)) {
      // Only codes 37 to 40 are handed to the input dialog; any other key ends here without
      // effect.
      if (Key >= kKeyLeft && Key <= kKeyDown) input->HandleKey(Key, Shift);
      return;
    }
  }
  // The protocol, service and IMAP-jobs views receive no keys.
  if (ViewMails)
    ViewMails->HandleKey(Key, Shift);
  else if (ViewKalender)
    ViewKalender->HandleKey(Key, Shift);
  else if (ViewKontakte)
    ViewKontakte->HandleKey(Key, Shift);
  else if (ViewEinstellungen)
    ViewEinstellungen->HandleKey(Key, Shift);
}

// Returns false only when there is no active form or no focused control, which tells the caller
// that Tab was not dealt with here.
bool TFireMonkeyForm::TabIsPressed(bool bVK_CONTROL, bool bVK_SHIFT, bool bVK_MENU) {
  FmxForm* form = Fmx::activeForm();
  if (!form) return false;
  FmxControl* focused = form->Focused();
  if (!focused || !focused->Widget()) return false;
  // Class names compared as they are written, not by kind: a subclass of the HTML editor with
  // a name of its own is an ordinary control.
  if (SameText(QLatin1String(focused->Widget()->metaObject()->className()), QStringLiteral("THtmlEditor"))) {
    if (SameText(QLatin1String(form->metaObject()->className()),
                 QStringLiteral("TFireMonkeyFormAnswhereMail")))
      if (auto* composer = dynamic_cast<IComposerTab*>(form))
        composer->TabIsPressed(bVK_CONTROL, bVK_SHIFT, bVK_MENU);
    return true;
  }
  // Ordinary controls leave the move of the focus to ControlChecker. The result is true even when
  // there is none.
  if (ControlChecker) ControlChecker->DoTabKey(form, bVK_CONTROL, bVK_SHIFT, bVK_MENU);
  return true;
}
