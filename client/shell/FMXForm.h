#pragma once
// The FMX form that fills the main window's client area: the frame every view lives in (a top
// area with the current view's title and the main-menu button, the status area at the bottom,
// the side bar of accounts and views at the left), the one live view and the switching between
// views, the forwarding of the event hub's view events to the live view, the main menu and the
// keys the main window routes to it.
//
// The operations of the side bar live in FMXFormSideBar.cpp, those of the main-bar layout in
// FMXFormMainBar.cpp, those of the status area, the dialogs and the window services in
// FMXFormStatusArea.cpp.
#include <QByteArray>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "FmxForms.h"
#include "FmxTypes.h"
#include "MyEventHandlerUtils.h"
#include "NotifyEvent.h"

class FmxImage;
class FmxPopupForm;
class FmxRectangle;
class FmxSplitter;
class FmxStyleBook;
class FmxTreeView;
class FmxTreeViewNode;
class TFloatBar;
class TFloatButton;
class TIMAPJob;
class TInfoItem;
class TListPanel;
class TLocalFolder;
class TMail;
class TMailKonto;
class TMailServerSocket;
class TMainBar;
class TMainButton;
class TMainDart;
class TProgressPanel;
class TProtocolItem;

// The form's file question: filter in the VCL form ("Bilder|*.png|Alle|*.*"), the folder it
// opens in and the chosen file's name. Shared by both file questions of the form.
struct TOpenDialog {
  QString Filter;
  QString InitialDir;
  QString FileName;
  // Asks through the dialog service; true when the user chose a file (FileName holds it).
  bool Execute(QWidget* Parent);
};

class TFireMonkeyForm : public FmxForm {
  Q_OBJECT
 public:
  // The screen point of the form's origin (the kit's pop-up menus and hint take the same
  // event), and the rectangle of the form in screen coordinates (that origin with the form's
  // width and height), as the main window answers them.
  using TOnMainformPositionFMX = TOnMainformPosition;
  using TOnMainformRectFMX = std::function<QRect(TPersistent* Sender)>;

  explicit TFireMonkeyForm(QWidget* Parent = nullptr);
  // Frees the live view (FormDestroy).
  ~TFireMonkeyForm() override;

  // Set by the main window before Initialisize; Initialisize hands the position on to the
  // kit's two pop-up menus and the hint.
  TOnMainformPositionFMX OnMainformPositionFMX;
  TOnMainformRectFMX OnMainformRectFMX;
  // Set by the main window right after it called Initialisize; before that, switching views
  // through SwitchToViewEx and SwitchToFirstView does nothing.
  bool IsInitialisize = false;
  // Runs once, when the form is shown the first time: from then on the main window may call it.
  std::function<void(TFireMonkeyForm* Sender)> OnFirstShow;

  // The form's resource.
  // The status area at the bottom, 23 high (FMXFormStatusArea.cpp).
  FmxRectangle* BottomRectangle = nullptr;
  // The style names the form hands to every view it makes.
  FmxStyleBook* StyleBook1 = nullptr;

  // The navigation: the main bar and its folder tree exist only in the main-bar layout, which
  // the client does not select; the side bar with its splitter otherwise.
  TMainBar* MainBar = nullptr;
  TFloatBar* FloatBar = nullptr;
  FmxSplitter* FloatBarSplitter = nullptr;
  FmxRectangle* TreeViewParent = nullptr;
  // Goes with the header button's controls when the main bar is rebuilt.
  QPointer<FmxTreeView> TreeView;
  // The side bar's context menu, and the account or folder button clicked last.
  QPointer<FmxPopupForm> PopupForm;
  TListPanel* ListPanelPopupForm = nullptr;
  TFloatButton* LastEmailFloatButton = nullptr;
  // The menu's list panel, and that of the menu closed last (which may still be running the
  // click handler of one of its rows).
  std::unique_ptr<TListPanel> FFolderPopupPanel;
  std::unique_ptr<TListPanel> FRetiredFolderPopupPanel;
  // Gone before the form's widget: a menu that closes while the form goes finds it expired.
  std::shared_ptr<int> FFolderPopupToken = std::make_shared<int>(0);

  // The status area's progress bar and service lamp (made by Initialisize), and the file
  // question.
  TProgressPanel* ProgressPanel = nullptr;
  FmxImage* ImageServiceConnected = nullptr;
  std::unique_ptr<TOpenDialog> OpenDialog;

  // Building; the main window calls these in this order.
  void FormShow(TSender Sender);
  void Initialisize();
  void FormResize(TSender Sender);
  void FormDestroy(TSender Sender);
  // The form resource's remaining handlers; they do nothing.
  void FormCreate(TSender Sender);
  void FormClose(TSender Sender);
  void FormCloseQuery(TSender Sender, bool& CanClose);
  void BottomRectangleClick(TSender Sender);

  // Navigation (FMXFormSideBar.cpp): builds the side bar, or the main bar in the main-bar
  // layout; the folder tree of the main-bar layout; the IMAP link arrows of the side bar.
  void UpdateMainBar();
  void UpdateTreeView();
  void UpdateIMAPConnectionState();
  // The first side-bar button, depth first, whose folder has this ID; nullptr for an empty ID
  // or while there is no side bar.
  TFloatButton* FloatButtonOfLocalFolderID(const QByteArray& aLocalFolderID);
  TFloatButton* FloatButtonOfMail(TMail* aMail);
  // After a new mail: its folder's button gets a bold caption. After a change of a mail's
  // state: that folder's button shows its unread count anew.
  void MarkNewMailButton(TMail* Mail);
  void ShowUnreadCountOfMail(TMail* Mail, const QByteArray& LocalFolderID);
  // The side bar's build and handlers: a caption click, an arrow click, a mouse button down on
  // a caption (the sender is the side-bar button), the header click, the splitter released.
  void CreateFloatBar();
  void FloatButtonOnExecute(TFloatBar* Sender, TFloatButton* Button);
  void FloatButtonOnExpanded(TFloatBar* Sender, TFloatButton* Button);
  void FloatButtonOnMouseDown(TSender Sender, TMouseButton MouseButton, TShiftState Shift, float X, float Y);
  void FloatBarHeaderOnClick(TSender Sender);
  void FloatBarSplitterOnMouseUp(TSender Sender, TMouseButton Button, TShiftState Shift, float X, float Y);
  // The context menu of an account or folder button: a new pop-up form at the pointer, its
  // rows (caption "-" for a separator), a row's click, and the command it runs 200 ms later
  // for the account and folder of these IDs (an empty or unknown folder ID: no folder).
  void ShowFloatButtonPopup(TFloatButton* Button);
  void CreateFolderPopupForm();
  TInfoItem* AddFolderPopupItem(const QString& Caption, const QString& Command, TMailKonto* MailKonto,
                                TLocalFolder* LocalFolder, int ImageIndex);
  void FolderPopupItemOnClick(TSender Sender);
  void ExecuteFolderCommand(const QString& Command, const QByteArray& MailKontoID,
                            const QByteArray& LocalFolderID);

  // The main-bar layout (FMXFormMainBar.cpp): the main bar with the view buttons, the tree of
  // accounts in its header button (built and filled with the bar), the bar's events, the
  // tree's handlers and the tree's context menu of a node, whose commands are the side bar's.
  void CreateMainBar();
  void CreateTreeView();
  void MainBarOnExecute(TMainBar* Sender, TMainButton* Button);
  void MainDartOnExecute(TMainBar* Sender, TMainDart* Dart);
  void TreeViewNodeClick(TSender Sender, FmxTreeViewNode* ANode);
  void TreeViewAfterCollapseNode(TSender Sender, FmxTreeViewNode* ANode);
  void TreeViewAfterExpandNode(TSender Sender, FmxTreeViewNode* ANode);
  void TreeViewAfterSelectNode(TSender Sender, FmxTreeViewNode* ANode);
  void TreeViewMouseDown(TSender Sender, TMouseButton Button, TShiftState Shift, float X, float Y);
  void ShowTreeViewPopup(FmxTreeViewNode* Node);

  // View switching. The names are those of the view table ("E-Mails", "Kalender",
  // "Kontakte", "Einstellungen", "Protokoll", "Dienst", "IMAP-Jobs"), without regard to case.
  void SwitchToView(const QString& View, const QByteArray& aParameter = QByteArray());
  void SwitchToViewEx(const QString& View, const QByteArray& aParameter = QByteArray());
  void SwitchToFirstView();
  void UnvisibleAllViews();
  void FreeAllViews();
  void UpdateMainView();
  void RepaintMainView();
  void RefreshAllViews();

  // The event hub's view events, each handed to the live view it concerns.
  void OnNewMail(TSender Sender, TMailKonto* MailKonto, TMail* Mail);
  void OnDoSendMail(TSender Sender, TMailKonto* MailKonto, TMail* Mail);
  void OnDoMoveMail(TSender Sender, TMailKonto* MailKonto, TMail* Mail, TIMAPJob* IMAPJob);
  void OnDoDeleteMail(TSender Sender, TMailKonto* MailKonto, TMail* Mail);
  void OnDoNewMailBox(TSender Sender, TMailKonto* MailKonto, const QString& MailBox);
  void OnDoRenameMailBox(TSender Sender, TMailKonto* MailKonto, const QString& MailBox,
                         const QString& TargetMailBox);
  void OnDoDeleteMailBox(TSender Sender, TMailKonto* MailKonto, const QString& MailBox);
  void OnReadySMTP(TMail* Mail);
  void OnUpdateMailStateInView(TSender Sender, TMail* Mail, const QByteArray& LocalFolderID, bool New,
                               bool Update, bool Delete);
  void OnUpdateGelesenStateInView(TSender Sender, TObject* MailKonto, const QByteArray& LocalFolderID);
  void OnUpdateIMAPConnenctionState(TSender Sender, bool Connected);
  void OnEditKontaktFrmIsClose(TSender Sender);
  void OnEditTerminFrmIsClose(TSender Sender, TObject* DateItem);
  void OnRefreshKalender(TSender Sender, TObject* DateItem);
  void OnEditJunkItemFrmIsClose(TSender Sender);
  // These three use nothing of a form: the main window binds them before the form exists.
  static void OnServiceOptionsIsLoaded(TSender Sender);
  static void OnServiceValuesIsLoaded(TSender Sender);
  static void OnTagesProtokollIsLoaded(TSender Sender);
  // One protocol entry the main window took in.
  void AddProtocol(TProtocolItem* ProtocolItem);

  // The top area and the main menu.
  void TopRectangleOnClick(TSender Sender);
  void MainImageMenuOnClick(TSender Sender);
  void FillAndOpenMainMenu();
  void PopupMenuAktualisierenOnClick(TSender Sender);
  void PopupMenuDruckenOnClick(TSender Sender);
  void PopupMenuImportierenOnClick(TSender Sender);
  void PopupMenuExportierenOnClick(TSender Sender);
  void PopupMenuMailVorschauOnClick(TSender Sender);
  void PopupMenuInfoOnClick(TSender Sender);
  void PopupMenuDekodierenOnClick(TSender Sender);

  // Keys: a key press the main window routes to the form (a Windows key code), and Tab with
  // the states of Ctrl, Shift and Alt; true when the form handled Tab.
  void WM_KEYDOWN(quint16& Key, TShiftState Shift);
  bool TabIsPressed(bool bVK_CONTROL, bool bVK_SHIFT, bool bVK_MENU);

  // Status area, dialogs and window services (FMXFormStatusArea.cpp).
  void CreateStatusAreaControls();
  void OnShowUrl(TSender Sender, const QString& URL);
  void OnShowBottomText(TSender Sender, const QString& Text);
  void OnIndyIMAPManagerOnError(TSender Sender, const QString& aError);
  void OnCleanErrorDisplay(TSender Sender);
  void OnReadBytesStart(quint32 BufferSize);
  void OnReadBytesRead(quint32 Position);
  void OnReadBytesEnd();
  void ShowProgressBar();
  void UpdateServiceConnected(bool Connected);
  void SetMailServerSocketAmpel(TMailServerSocket* MailServerSocket, bool Connected);
  void UpdateMailServerConnectionState(TMailServerSocket* MailServerSocket, bool Connected);
  void UpdateMailServerConnectionStates(TSender Sender);
  void UpdateMailServerToMuchParticipants(const QByteArray& MailServerSocketID,
                                          const QByteArray& MailServerName);
  void MailServerSocketImageOnDblClick(TSender Sender);
  void ShowInfo(const QByteArray& Text);
  bool CanInstallUpdate(const QByteArray& Version);
  void OnAfterDeletePop3(TSender Sender, int DeleteCount);
  QString OnGetFileName(const QString& ExistFileName, QObject* aEdit, const QString& DefaultDirectory);
  QString OnGetGraficFileName(const QString& ExistFileName, QObject* aEdit, const QString& DefaultDirectory);
  bool IsModalFormOpen();
  void CheckFMXModal();
  bool IsComboPanelExpanded();
  void OnWM_WINDOWPOSCHANGING(TSender Sender, int Left, int Top, int LastLeft, int LastTop);
  void WM_WINDOWPOSCHANGINGOnlyMainForm(TSender Sender, int Left, int Top, int LastLeft, int LastTop);
  void ApplicationOnDeactivate();
  // The number of FMX objects below the base area.
  int GetControlsCount();
  void OnClickColor(TSender Sender, quint32 aColor);

  // The operations the main window called, oldest first, each as its name followed by its
  // arguments ("SwitchToViewEx Einstellungen").
  const QStringList& Calls() const { return FCalls; }

 protected:
  void showEvent(QShowEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;

 private:
  // The live view's object, or nullptr.
  QObject* LiveViewObject() const;
  // Creates the view of the table entry named View (the table's spelling) and sets its
  // reference; false when the name is not in the table.
  bool CreateView(const QString& View, QString& Title);

  QStringList FCalls;
  // The folders whose buttons are bold for new mail: a rebuild of the side bar keeps the mark
  // until the user clicks the button.
  QSet<QByteArray> FNewMailFolderIDs;
  bool FShown = false;
  bool FDestroying = false;
};

// The form the main window made, set when the form is shown first; nullptr before and after.
extern QPointer<TFireMonkeyForm> FireMonkeyForm;

// The shell's hook that removes the mails the mail view shows, called when "Alle E-Mails
// löschen" is answered yes (before the mail view is updated); empty until the mail view's
// deleting fills it.
extern std::function<void(TFireMonkeyForm* Sender)> DeleteAllMailsOfView;

// The account names that presentation mode shows in place of the first three (Index 0 to 2);
// empty for any other index.
QString SampleAccountName(int Index);
