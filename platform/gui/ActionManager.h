#pragma once
// The actions of the desktop programs' windows: one call makes a TActionEx in a window's action
// list with its name, caption, hint, shortcut, image index and handler. The standard actions
// ("actNew", "actClose", ...) take their shortcuts, captions, hints and images from
// program-wide settings, so that every window offers the same key for the same command.
// Shortcuts are window shortcuts of the owner window.
#include <QAction>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class QAbstractButton;
class QPushButton;
class QWidget;
class VclImageList;

class TActionEx;

// An execute handler; Sender is the action.
using TActionEvent = std::function<void(QObject* Sender)>;

class TActionEx : public QAction {
  Q_OBJECT
 public:
  explicit TActionEx(QObject* Owner = nullptr);
  ~TActionEx() override;

  // Runs on every trigger with the action as sender; an unbound handler does nothing.
  TActionEvent OnExecute;
  // Index into the program's shared image list; -1 for none.
  int ImageIndex = -1;

  // Whether the action is shown in a bottom button bar now, may be, and is by default.
  bool ShowInBottomBar = false;
  bool CanShowInBottomBar = false;
  bool DefaultShowInBottomBar = false;
  // Free for the owning window; the manager never reads them.
  int Position = 0;
  int ExtraWidth = 0;
  QObject* Reference = nullptr;
  int Flag = 0;
  // Raised with the action as sender at the start of its destruction.
  std::function<void(TActionEx* Sender)> OnFreeAction;
  // A parked enabled state.
  bool TmpEnabled = false;
  // Free for the owner.
  QList<QAction*> MenuItems;
  // The object the action works on (the tree of the tree-background action).
  QObject* Tag = nullptr;

  // Sets Enabled from TmpEnabled.
  void UpdateEnableState() { setEnabled(TmpEnabled); }
  // Runs the handler as a trigger would, when the action is enabled.
  bool Execute();
};

// The actions of one window, in creation order.
class TActionList : public QObject {
  Q_OBJECT
 public:
  explicit TActionList(QObject* Owner = nullptr) : QObject(Owner) {}
  const QList<TActionEx*>& Actions() const { return FActions; }
  void Add(TActionEx* Action);
  // The action with this caption, or nullptr.
  TActionEx* FindByCaption(const QString& Caption) const;
  // The list among the direct children of the action's owner that holds the action, or nullptr.
  static TActionList* Of(const QAction* Action);

  // The images the actions' ImageIndex points into; not owned (the program's shared list, which
  // outlives every window). None in the client.
  VclImageList* Images = nullptr;

 private:
  QList<TActionEx*> FActions;
};

// The standard captions and hints: empty until LocalisizeCaptions fills them from the word
// lists, which the client never does.
extern QString capNew, hintNew, capEdit, hintEdit, capDelete, hintDelete, capTake, hintTake, capClose,
    hintClose, capOk, hintOk, capCancel, hintCancel, capSave, hintSave, capSaveAs, hintSaveAs, capRefresh,
    hintRefresh, capOptions, hintOptions, capCopy, hintCopy, capPaste, hintPaste, capDuplizieren,
    hintDuplizieren, capVertikaleAufteilung, hintVertikaleAufteilung, capHorizontaleAufteilung,
    hintHorizontaleAufteilung, capCascade, hintCascade, capOpen, hintOpen, capImport, hintImport, capExport,
    hintExport, capPrint, hintPrint, capPrintReport, hintPrintReport, capColor, hintColor, capMarked,
    hintMarked, capBackground, hintBackground, capFont, hintFont, capSwitchRowColor, hintSwitchRowColor,
    capEigenschaften, hintEigenschaften, capPrior, capNext, capAppClose, hintAppClose;

// Image-index settings of the standard actions in the shared image list; -1 (no image) from
// the start, and nothing in the client changes them.
extern int iiNew, iiEdit, iiDelete, iiSave, iiCancel, iiTake, iiRefresh, iiClose, iiCopy, iiPaste, iiCut,
    iiUndo, iiDuplizieren, iiOpen, iiOptionen, iiForm, iiImport, iiExport, iiPrint, iiPrintReport, iiColor,
    iiBackground, iiFont, iiSwitchRowColor, iiFixedFirstColumn, iiUserFields, iiAppIcon, iiDocuments, iiHelp;

// When set, every action made by CreateAction gets image index -1.
extern bool GlobalNoActonImageIndex;

class TActionManager {
 public:
  // Makes an action owned by Owner (its Qt parent; a widget owner gets it as a window
  // shortcut), named ActionName, in ActionList. A name that the owner already has for an
  // action gives no action and a ptException entry. With MainMenu (a menu bar or menu), the
  // item captioned aCaption is bound to the action.
  TActionEx* CreateAction(QObject* Owner, TActionList* ActionList, const QString& aCaption,
                          const QString& aHint, const QKeySequence& aShortCut, int aImageIndex,
                          TActionEvent aExecute, QWidget* MainMenu, const QString& ActionName,
                          bool CanShowInBottomBar, bool DefaultShowInBottomBar);

  // The standard actions. The first group takes the standard hint for an empty aHint and
  // the standard image setting for ImageIndex -1.
  TActionEx* CreateNewAction(QObject* aOwner, TActionList* aActionList, TActionEvent aExecute,
                             const QString& aHint, bool DefaultShowInBottomBar, int ImageIndex);
  TActionEx* CreateEditAction(QObject* aOwner, TActionList* aActionList, TActionEvent aExecute,
                              const QString& aHint, bool DefaultShowInBottomBar, int ImageIndex);
  TActionEx* CreateDeleteAction(QObject* aOwner, TActionList* aActionList, TActionEvent aExecute,
                                const QString& aHint, bool DefaultShowInBottomBar, int ImageIndex);
  TActionEx* CreateSaveAction(QObject* aOwner, TActionList* aActionList, TActionEvent aExecute,
                              const QString& aHint, bool DefaultShowInBottomBar, int ImageIndex);
  TActionEx* CreateCancelAction(QObject* aOwner, TActionList* aActionList, TActionEvent aExecute,
                                const QString& aHint, bool DefaultShowInBottomBar, int ImageIndex);
  TActionEx* CreateTakeAction(QObject* aOwner, TActionList* aActionList, TActionEvent aExecute,
                              const QString& aHint, bool DefaultShowInBottomBar, int ImageIndex);

  TActionEx* CreateRefreshAction(QObject* aOwner, TActionList* aActionList, TActionEvent aExecute);
  TActionEx* CreateCloseAction(QObject* aOwner, TActionList* aActionList, TActionEvent aExecute);
  TActionEx* CreateCopyAction(QObject* aOwner, TActionList* aActionList, TActionEvent aExecute);
  TActionEx* CreatePasteAction(QObject* aOwner, TActionList* aActionList, TActionEvent aExecute);
  TActionEx* CreateDuplizierenAction(QObject* aOwner, TActionList* aActionList, TActionEvent aExecute);
  TActionEx* CreateOpenAction(QObject* aOwner, TActionList* aActionList, TActionEvent aExecute);
  TActionEx* CreateOptionsAction(QObject* aOwner, TActionList* aActionList, TActionEvent aExecute);
  TActionEx* CreateAnsichtAction(QObject* aOwner, TActionList* aActionList, TActionEvent aExecute);
  TActionEx* CreateImportAction(QObject* aOwner, TActionList* aActionList, TActionEvent aExecute);
  TActionEx* CreateExportAction(QObject* aOwner, TActionList* aActionList, TActionEvent aExecute);
  TActionEx* CreatePrintAction(QObject* aOwner, TActionList* aActionList, TActionEvent aExecute);
  TActionEx* CreatePrintReportAction(QObject* aOwner, TActionList* aActionList, TActionEvent aExecute);
  TActionEx* CreateMarkedAction(QObject* aOwner, TActionList* aActionList, TActionEvent aExecute);
  TActionEx* CreateColorAction(QObject* aOwner, TActionList* aActionList, TActionEvent aExecute);
  TActionEx* CreateBackgroundAction(QObject* aOwner, TActionList* aActionList, TActionEvent aExecute);
  TActionEx* CreateFontTvAction(QObject* aOwner, TActionList* aActionList, TActionEvent aExecute);
  TActionEx* CreateSwitchRowColorAction(QObject* aOwner, TActionList* aActionList, TActionEvent aExecute);
  TActionEx* CreateFixedColumnAction(QObject* aOwner, TActionList* aActionList, TActionEvent aExecute);
  TActionEx* CreateUserFieldsAction(QObject* aOwner, TActionList* aActionList, TActionEvent aExecute);
  TActionEx* CreateShowIconsAction(QObject* aOwner, TActionList* aActionList, TActionEvent aExecute);
  TActionEx* CreateShowDocumentsAction(QObject* aOwner, TActionList* aActionList, TActionEvent aExecute);
  TActionEx* CreateQuickHelpAction(QObject* aOwner, TActionList* aActionList, TActionEvent aExecute);
  void CreateToggleWindowFormStyleActions(QObject* aOwner, TActionList* aActionList, TActionEx*& actAction,
                                          int iiToggleWindowFormStyle, TActionEvent actActionExecute);
  void CreateTVBackgroundAction(QObject* aOwner, TActionList* aActionList, TActionEvent aExecute,
                                TActionEx*& aAction, QObject* aTv, bool aEnabled, int iiBackground);

  // Binds the item captioned aCaption (depth first; hotkey markers and case ignored) of a
  // menu bar or menu to the action: the action takes the item's place and shows its own
  // caption, shortcut and state. Nothing happens without a menu or such an item.
  void SetMenuAction(QWidget* MainMenu, const QString& aCaption, QAction* aAction);
  // Frees the action when there is one and clears the variable.
  void FreeAndNilAction(TActionEx*& aAction, QWidget* MainMenu);
  void RefreshAction(QAction* Action, bool Enabled);
  void RefreshActionEx(QAction* Action, bool Enabled, bool Checked);
  void SetActionChecked(QAction* aAction, bool Value);

  // The first button among aOwner's descendants, in creation order, whose action has this
  // caption (hotkey markers and case ignored), or whose action is aAction.
  QAbstractButton* ActionButtonOverCaption(QObject* aOwner, const QString& aCaption);
  QAbstractButton* ActionButtonOverAction(QObject* aOwner, QAction* aAction);
  QAbstractButton* GetActionButtonOverAction(QObject* Owner, QAction* aAction);
  // The same for a bitmap button (a QPushButton with an icon stands in for it).
  QPushButton* GetActionBitBtnOverAction(QObject* Owner, QAction* aAction);

  // Fills the standard captions and hints from the word lists.
  void LocalisizeCaptions();
};

extern TActionManager* ActionManager;

// A button whose clicks run the action and which shows the action's caption and state (the
// VCL's button with an action).
void SetButtonAction(QAbstractButton* Button, QAction* Action);
// The action a button shows, or nullptr.
QAction* ButtonAction(const QAbstractButton* Button);
