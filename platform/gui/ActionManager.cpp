/*
 * Builds the actions of a window and ties them to menu entries and buttons. The standard creators
 * are generated by two macros and all end in CreateAction, which refuses a repeated name, fills
 * the action, adds it to the window's list and can put it in a menu. Captions, hints and image
 * indexes come from globals read at the moment of creation, so LocalisizeCaptions has to run
 * before the actions are made if they are to carry its texts. Buttons are linked separately by
 * SetButtonAction, and the button searches find their action again through ButtonAction.
 */
#include "ActionManager.h"

#include <QAbstractButton>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>

#include "LanguageClas.h"
#include "MenuManager.h"
#include "ProtocolUtils.h"
#include "ShortCutUtils.h"

// The handler is looked up at each trigger and not captured here, so OnExecute can be bound or
// replaced after construction, as CreateAction does.
TActionEx::TActionEx(QObject* Owner) : QAction(Owner) {
  connect(this, &QAction::triggered, this, [this] {
    if (OnExecute) OnExecute(this);
  });
}

TActionEx::~TActionEx() {
  // This runs before the QAction part is torn down, so the handler can still read the action's
  // text, parent and fields. The destroyed signal, which the lists and buttons listen to, follows
  // only later.
  if (OnFreeAction) OnFreeAction(this);
}

bool TActionEx::Execute() {
  // The result tells whether the action was triggered, not whether a handler was bound: an enabled
  // action without OnExecute also gives true.
  if (!isEnabled()) return false;
  trigger();
  return true;
}

void TActionList::Add(TActionEx* Action) {
  // Refusing duplicates keeps one entry and one destroyed connection per action, however often it
  // is added.
  if (!Action || FActions.contains(Action)) return;
  FActions.append(Action);
  // An action freed by its owner leaves the list, so the list never holds a dangling entry.
  connect(Action, &QObject::destroyed, this, [this, Action] { FActions.removeAll(Action); });
}

TActionList* TActionList::Of(const QAction* Action) {
  // The list stores non-const pointers, so the const is cast away for the comparison only; the
  // action is not changed. A plain QAction or an action without a parent belongs to no list here.
  auto* action = const_cast<TActionEx*>(qobject_cast<const TActionEx*>(Action));
  if (!action || !action->parent()) return nullptr;
  for (TActionList* list : action->parent()->findChildren<TActionList*>(Qt::FindDirectChildrenOnly))
    if (list->Actions().contains(action)) return list;
  return nullptr;
}

// Compares the exact text, unlike the menu and button searches: "&New" is not found by "New", nor
// "new" by "New". With equal captions the action added first wins.
TActionEx* TActionList::FindByCaption(const QString& Caption) const {
  for (TActionEx* action : FActions)
    if (action->text() == Caption) return action;
  return nullptr;
}

// CreateAction copies these texts into the action, so a later change reaches new actions only.
QString capNew, hintNew, capEdit, hintEdit, capDelete, hintDelete, capTake, hintTake, capClose, hintClose,
    capOk, hintOk, capCancel, hintCancel, capSave, hintSave, capSaveAs, hintSaveAs, capRefresh, hintRefresh,
    capOptions, hintOptions, capCopy, hintCopy, capPaste, hintPaste, capDuplizieren, hintDuplizieren,
    capVertikaleAufteilung, hintVertikaleAufteilung, capHorizontaleAufteilung, hintHorizontaleAufteilung,
    capCascade, hintCascade, capOpen, hintOpen, capImport, hintImport, capExport, hintExport, capPrint,
    hintPrint, capPrintReport, hintPrintReport, capColor, hintColor, capMarked, hintMarked, capBackground,
    hintBackground, capFont, hintFont, capSwitchRowColor, hintSwitchRowColor, capEigenschaften,
    hintEigenschaften, capPrior, capNext, capAppClose, hintAppClose;

int iiNew = 0, iiEdit = 0, iiDelete = 0, iiSave = 0, iiCancel = 0, iiTake = 0, iiRefresh = 0, iiClose = 0,
    iiCopy = 0, iiPaste = 0, iiCut = 0, iiUndo = 0, iiDuplizieren = 0, iiOpen = 0, iiOptionen = 0, iiForm = 0,
    iiImport = 0, iiExport = 0, iiPrint = 0, iiPrintReport = 0, iiColor = 0, iiBackground = 0, iiFont = 0,
    iiSwitchRowColor = 0, iiFixedFirstColumn = 0, iiUserFields = 0, iiAppIcon = 0, iiDocuments = 0,
    iiHelp = 0;

// Read once per action at its creation; switching it later leaves existing actions with the index
// they have.
bool GlobalNoActonImageIndex = false;

namespace {

// Depth first through the menu's items and their sub-menus.
QAction* findMenuItem(const QList<QAction*>& Items, const QString& Caption, QWidget*& Container) {
  for (QAction* item : Items) {
    // An item is compared before its own sub-menu is entered, so a parent entry wins over a child
    // with the same caption.
    if (!item->isSeparator() && TMenuManager::SameCaption(item->text(), Caption)) return item;
    if (QMenu* sub = item->menu()) {
      if (QAction* found = findMenuItem(sub->actions(), Caption, Container)) {
        // Only the innermost level sets Container; the outer levels find it filled and leave it.
        // For File > Export > PDF, a search for PDF gives the Export menu, not File. A hit on the
        // top level leaves it null, which SetMenuAction reads as the menu it was given.
        if (!Container) Container = sub;
        return found;
      }
    }
  }
  return nullptr;
}

// Key of the dynamic property that links a button to its action: SetButtonAction writes it and
// ButtonAction reads it.
const char* const ButtonActionProperty = "velmoraAction";

}  // namespace

TActionEx* TActionManager::CreateAction(QObject* Owner, TActionList* ActionList, const QString& aCaption,
                                        const QString& aHint, const QKeySequence& aShortCut, int aImageIndex,
                                        TActionEvent aExecute, QWidget* MainMenu, const QString& ActionName,
                                        bool CanShowInBottomBar, bool DefaultShowInBottomBar) {
  // Only direct children count, so a dialog below the window may have its own "actNew". An empty
  // name skips the check, and such actions can be made repeatedly for one owner. Without an owner
  // there is no check either, and the caller has to free the action.
  if (Owner && !ActionName.isEmpty() &&
      Owner->findChild<TActionEx*>(ActionName, Qt::FindDirectChildrenOnly)) {
    // A window makes each standard action once; a second one of the same name is refused.
    ProtocolManager->SendToMainThread(
        ptException, QStringLiteral("TActionManager.CreateAction... ") +
                         QStringLiteral("Eine Komponente mit der Bezeichnung ") + ActionName +
                         QStringLiteral(" existiert bereits."));
    return nullptr;
  }
  auto* action = new TActionEx(Owner);
  action->setObjectName(ActionName);
  if (ActionList) ActionList->Add(action);
  action->setText(aCaption);
  action->setToolTip(aHint);
  action->setStatusTip(aHint);
  action->setShortcut(aShortCut);
  action->setShortcutContext(Qt::WindowShortcut);
  action->ImageIndex = GlobalNoActonImageIndex ? -1 : aImageIndex;
  action->setEnabled(true);
  action->CanShowInBottomBar = CanShowInBottomBar;
  action->DefaultShowInBottomBar = DefaultShowInBottomBar;
  // The handler is bound before the action is put in a menu, so the entry works as soon as it is
  // there.
  action->OnExecute = std::move(aExecute);
  // A window's actions act as shortcuts of that window only.
  if (auto* window = qobject_cast<QWidget*>(Owner)) window->addAction(action);
  if (MainMenu) SetMenuAction(MainMenu, aCaption, action);
  return action;
}

// The arguments are pasted into the body, so expressions such as Gw(LibL, 190) or capRefresh are
// evaluated at each call of the creator and follow the language set by then.
#define VELMORA_STANDARD(Creator, Name, Cap, Hint, ShortCut, Image, Can, Default)                            \
  TActionEx* TActionManager::Creator(QObject* aOwner, TActionList* aActionList, TActionEvent aExecute) {     \
    return CreateAction(aOwner, aActionList, Cap, Hint, ShortCut, Image, std::move(aExecute), nullptr, Name, \
                        Can, Default);                                                                       \
  }

// Here the caller may override hint and image: with ImageIndex 5 the action gets 5, with -1 the
// standard setting, and an empty aHint gives the standard hint. Showing in the bottom bar is
// always permitted, while the default is the caller's choice.
#define VELMORA_STANDARD_FIRST(Creator, Name, Cap, Hint, ShortCut, Image)                                   \
  TActionEx* TActionManager::Creator(QObject* aOwner, TActionList* aActionList, TActionEvent aExecute,      \
                                     const QString& aHint, bool DefaultShowInBottomBar, int ImageIndex) {   \
    return CreateAction(aOwner, aActionList, Cap, aHint.isEmpty() ? Hint : aHint, TextToShortCut(ShortCut), \
                        ImageIndex == -1 ? Image : ImageIndex, std::move(aExecute), nullptr,                \
                        QStringLiteral(Name), true, DefaultShowInBottomBar);                                \
  }

// These six carry fixed names, so a second call for the same owner returns nullptr and callers
// must expect that. Creators further down that pass QString() as the name, such as
// CreateOpenAction, have no such limit.
VELMORA_STANDARD_FIRST(CreateNewAction, "actNew", capNew, hintNew, ShortCutNew, iiNew)
VELMORA_STANDARD_FIRST(CreateEditAction, "actEdit", capEdit, hintEdit, ShortCutEdit, iiEdit)
VELMORA_STANDARD_FIRST(CreateDeleteAction, "actDelete", capDelete, hintDelete, ShortCutDelete, iiDelete)
VELMORA_STANDARD_FIRST(CreateSaveAction, "actSave", capSave, hintSave, ShortCutSave, iiSave)
VELMORA_STANDARD_FIRST(CreateCancelAction, "actCancel", capCancel, hintCancel, ShortCutCancel, iiCancel)
VELMORA_STANDARD_FIRST(CreateTakeAction, "actTake", capTake, hintTake, ShortCutTake, iiTake)

#define NAMED(N) QStringLiteral(N)
#define KEYS(T) TextToShortCut(T)
#define NOKEYS QKeySequence()

VELMORA_STANDARD(CreateRefreshAction, NAMED("actRefresh"), capRefresh, hintRefresh, KEYS(ShortCutF5),
                 iiRefresh, true, true)
VELMORA_STANDARD(CreateCloseAction, NAMED("actClose"), capClose, hintClose, KEYS(ShortCutClose), iiClose,
                 true, true)
VELMORA_STANDARD(CreateCopyAction, NAMED("actCopy"), capCopy, hintCopy, NOKEYS, iiCopy, true, true)
VELMORA_STANDARD(CreatePasteAction, NAMED("actPaste"), capPaste, hintPaste, NOKEYS, iiPaste, true, true)
VELMORA_STANDARD(CreateDuplizierenAction, NAMED("actDuplizieren"), capDuplizieren, hintDuplizieren,
                 KEYS(ShortCutDuplizieren), iiDuplizieren, true, true)
VELMORA_STANDARD(CreateOpenAction, QString(), capOpen, hintOpen, KEYS(ShortCutOpen), iiOpen, false, false)
VELMORA_STANDARD(CreateOptionsAction, QString(), capOptions, hintOptions, KEYS(ShortCutOptions), iiOptionen,
                 false, false)
VELMORA_STANDARD(CreateAnsichtAction, NAMED("actAnsicht"), NAMED("Ansicht"), NAMED("Ansicht"), NOKEYS, iiForm,
                 true, true)
VELMORA_STANDARD(CreateImportAction, NAMED("actImport"), capImport, hintImport, KEYS(ShortCutImport),
                 iiImport, true, true)
VELMORA_STANDARD(CreateExportAction, NAMED("actExport"), capExport, hintExport, KEYS(ShortCutExport),
                 iiExport, true, true)
VELMORA_STANDARD(CreatePrintAction, NAMED("actPrint"), capPrint, hintPrint, KEYS(ShortCutPrint), iiPrint,
                 true, true)
VELMORA_STANDARD(CreatePrintReportAction, NAMED("actPrintReport"), capPrintReport, hintPrintReport,
                 KEYS(ShortCutPrintReport), iiPrintReport, true, true)
VELMORA_STANDARD(CreateMarkedAction, NAMED("actMarked"), capMarked, hintMarked, KEYS(ShortCutF6), iiColor,
                 true, true)
VELMORA_STANDARD(CreateColorAction, NAMED("actColor"), capColor, hintColor, KEYS(ShortCutColor), iiColor,
                 true, true)
VELMORA_STANDARD(CreateBackgroundAction, QString(), capBackground, hintBackground, NOKEYS, iiBackground,
                 false, false)
VELMORA_STANDARD(CreateFontTvAction, QString(), capFont, hintFont, NOKEYS, iiFont, false, false)
VELMORA_STANDARD(CreateSwitchRowColorAction, QString(), capSwitchRowColor, hintSwitchRowColor, NOKEYS,
                 iiSwitchRowColor, false, false)
VELMORA_STANDARD(CreateFixedColumnAction, QString(), Gw(LibL, 190), Gw(LibL, 191), NOKEYS, iiFixedFirstColumn,
                 false, false)
VELMORA_STANDARD(CreateUserFieldsAction, QString(), Gw(LibL, 188), Gw(LibL, 189),
                 KEYS(QStringLiteral("Strg+Alt+U")), iiUserFields, false, false)
VELMORA_STANDARD(CreateShowIconsAction, QString(), Gw(LibL, 68), Gw(LibL, 137), NOKEYS, iiAppIcon, false,
                 false)
VELMORA_STANDARD(CreateShowDocumentsAction, QString(), Gw(LibL, 74), Gw(LibL, 587), NOKEYS, iiDocuments,
                 false, false)
VELMORA_STANDARD(CreateQuickHelpAction, QString(), QString(), Gw(LibL, 760), NOKEYS, iiHelp, false, false)

#undef NAMED
#undef KEYS
#undef NOKEYS
#undef VELMORA_STANDARD
#undef VELMORA_STANDARD_FIRST

void TActionManager::CreateToggleWindowFormStyleActions(QObject* aOwner, TActionList* aActionList,
                                                        TActionEx*& actAction, int iiToggleWindowFormStyle,
                                                        TActionEvent actActionExecute) {
  // The action is unnamed, so repeated calls make further actions. The pointer in actAction is
  // overwritten without a delete; the earlier action stays with its owner.
  actAction = CreateAction(aOwner, aActionList, Gw(LibL, 186), Gw(LibL, 187),
                           TextToShortCut(QStringLiteral("Umsch+Strg+P")), iiToggleWindowFormStyle,
                           std::move(actActionExecute), nullptr, QString(), false, false);
}

void TActionManager::CreateTVBackgroundAction(QObject* aOwner, TActionList* aActionList,
                                              TActionEvent aExecute, TActionEx*& aAction, QObject* aTv,
                                              bool aEnabled, int iiBackground) {
  aAction = CreateAction(aOwner, aActionList, Gw(LibL, 1033), Gw(LibL, 1034), QKeySequence(), iiBackground,
                         std::move(aExecute), nullptr, QString(), false, false);
  // The empty name rules out the nullptr that CreateAction returns for a duplicate, so the pointer
  // can be used unchecked. Giving this action a name would make a null check necessary.
  aAction->Tag = aTv;
  aAction->setEnabled(aEnabled);
}

void TActionManager::SetMenuAction(QWidget* MainMenu, const QString& aCaption, QAction* aAction) {
  if (!MainMenu || !aAction) return;
  QWidget* container = nullptr;
  // The search runs on the caption the menu was built with; afterwards the entry shows the text of
  // aAction, which may differ.
  QAction* item = findMenuItem(MainMenu->actions(), aCaption, container);
  if (!item) return;
  if (!container) container = MainMenu;
  if (auto* ex = qobject_cast<TActionEx*>(item)) ex->ImageIndex = -1;
  item->setText(QString());
  // The action takes the item's place, so the entry shows the action's caption, shortcut,
  // image and enabled state.
  container->insertAction(item, aAction);
  // The order matters: insertAction needs the old item still in place as its position mark,
  // otherwise the action would land at the end of the menu. removeAction only takes the item out;
  // the object stays with its parent.
  container->removeAction(item);
}

void TActionManager::FreeAndNilAction(TActionEx*& aAction, QWidget*) {
  // The variable is cleared before the delete runs, so an OnFreeAction handler that looks at it
  // already sees nullptr. A null action is fine, since deleting nullptr does nothing.
  delete std::exchange(aAction, nullptr);
}

void TActionManager::RefreshAction(QAction* Action, bool Enabled) {
  if (Action) Action->setEnabled(Enabled);
}

void TActionManager::RefreshActionEx(QAction* Action, bool Enabled, bool Checked) {
  if (!Action) return;
  Action->setEnabled(Enabled);
  // Only a checkable action can be checked, so this comes before setChecked. Setting the check
  // emits toggled but not triggered, so OnExecute does not run.
  Action->setCheckable(true);
  Action->setChecked(Checked);
}

void TActionManager::SetActionChecked(QAction* aAction, bool Value) {
  if (!aAction) return;
  // Makes the action checkable for good, even when Value is false; the enabled state is left
  // alone, which is the difference from RefreshActionEx.
  aAction->setCheckable(true);
  aAction->setChecked(Value);
}

QAbstractButton* TActionManager::ActionButtonOverCaption(QObject* aOwner, const QString& aCaption) {
  if (!aOwner) return nullptr;
  // The search covers all levels below aOwner, and buttons without an action are passed over.
  for (QAbstractButton* button : aOwner->findChildren<QAbstractButton*>())
    if (QAction* action = ButtonAction(button); action && TMenuManager::SameCaption(action->text(), aCaption))
      return button;
  return nullptr;
}

QAbstractButton* TActionManager::ActionButtonOverAction(QObject* aOwner, QAction* aAction) {
  // The test for a null action is needed: ButtonAction gives nullptr for a button without one, so
  // a null aAction would match the first such button.
  if (!aOwner || !aAction) return nullptr;
  for (QAbstractButton* button : aOwner->findChildren<QAbstractButton*>())
    if (ButtonAction(button) == aAction) return button;
  return nullptr;
}

QAbstractButton* TActionManager::GetActionButtonOverAction(QObject* Owner, QAction* aAction) {
  return ActionButtonOverAction(Owner, aAction);
}

QPushButton* TActionManager::GetActionBitBtnOverAction(QObject* Owner, QAction* aAction) {
  // Looks at QPushButton only, so a tool button showing the same action is not found here, though
  // ActionButtonOverAction would find it.
  if (!Owner || !aAction) return nullptr;
  for (QPushButton* button : Owner->findChildren<QPushButton*>())
    if (ButtonAction(button) == aAction) return button;
  return nullptr;
}

// Works through a table of target string, word list and word number. Caption and hint often share
// a word, as both do for New with 289, while others differ, such as Ok with 1017 and 1018. It can
// run again after a language change, but existing actions keep their texts.
void TActionManager::LocalisizeCaptions() {
  struct Entry {
    QString* Text;
    TLanguages* List;
    int Word;
  };
  const Entry entries[] = {
      {&capNew, LibL, 289},
      {&hintNew, LibL, 289},
      {&capEdit, LibL, 233},
      {&hintEdit, LibL, 233},
      {&capDelete, LibL, 293},
      {&hintDelete, LibL, 293},
      {&capTake, LibL, 1016},
      {&hintTake, LibL, 1016},
      {&capClose, LibL, 45},
      {&hintClose, LibL, 45},
      {&capOk, LibL, 1017},
      {&hintOk, LibL, 1018},
      {&capCancel, LibL, 1015},
      {&hintCancel, LibL, 1015},
      {&capSave, LibL, 480},
      {&hintSave, LibL, 480},
      {&capSaveAs, LibL, 765},
      {&hintSaveAs, LibL, 1019},
      {&capRefresh, LibL, 708},
      {&hintRefresh, LibL, 708},
      {&capOptions, LibL, 302},
      {&hintOptions, LibL, 663},
      {&capCopy, LibL, 512},
      {&hintCopy, LibL, 1065},
      {&capPaste, LibL, 482},
      {&hintPaste, LibL, 1025},
      {&capDuplizieren, LibL, 1102},
      {&hintDuplizieren, LibL, 1103},
      {&capVertikaleAufteilung, LibL, 1044},
      {&hintVertikaleAufteilung, LibL, 1045},
      {&capHorizontaleAufteilung, LibL, 1042},
      {&hintHorizontaleAufteilung, LibL, 1043},
      {&capCascade, LibL, 1026},
      {&hintCascade, LibL, 1027},
      {&capOpen, LibL, 366},
      {&hintOpen, LibL, 366},
      {&capImport, LibL, 481},
      {&hintImport, LibL, 481},
      {&capExport, LibL, 421},
      {&hintExport, LibL, 421},
      {&capPrint, LibL, 658},
      {&hintPrint, AppL, 275},
      {&capPrintReport, PrnL, 105},
      {&hintPrintReport, PrnL, 106},
      {&capColor, LibL, 96},
      {&hintColor, LibL, 97},
      {&capMarked, LibL, 95},
      {&hintMarked, LibL, 95},
      {&capBackground, LibL, 1033},
      {&hintBackground, LibL, 1034},
      {&capFont, LibL, 243},
      {&hintFont, LibL, 455},
      {&capSwitchRowColor, LibL, 762},
      {&hintSwitchRowColor, LibL, 763},
      {&capEigenschaften, LibL, 1032},
      {&hintEigenschaften, LibL, 1032},
      {&capPrior, LibL, 1020},
      {&capNext, LibL, 1022},
      {&capAppClose, LibL, 766},
      {&hintAppClose, LibL, 1028},
  };
  // Stops the build when an entry is dropped or added without adjusting the count, since a
  // forgotten string would just stay empty at run time.
  static_assert(std::size(entries) == 60);
  for (const Entry& e : entries) *e.Text = Gw(e.List, e.Word);
}

// The class has no data members, so what its calls share lies in the globals above. Null until an
// instance is assigned.
TActionManager* ActionManager = nullptr;

void SetButtonAction(QAbstractButton* Button, QAction* Action) {
  if (!Button) return;
  // Stored as QObject*, the same type that ButtonAction asks for; a QVariant holding another
  // pointer type might not convert back.
  Button->setProperty(ButtonActionProperty, QVariant::fromValue<QObject*>(Action));
  if (!Action) return;
  const auto show = [Button, Action] {
    Button->setText(Action->text());
    Button->setEnabled(Action->isEnabled());
  };
  // Called once by hand because changed reports later changes only. Caption and enabled state are
  // carried over, but not the image, the hint or the check mark.
  show();
  QObject::connect(Action, &QAction::changed, Button, show);
  // A freed action leaves the button, so no search meets a dangling action.
  QObject::connect(Action, &QObject::destroyed, Button,
                   [Button] { Button->setProperty(ButtonActionProperty, QVariant()); });
  // Goes through trigger, so a click runs OnExecute just as the menu entry or shortcut does. With
  // the action as context, the connection ends when the action is freed.
  QObject::connect(Button, &QAbstractButton::clicked, Action, [Action] { Action->trigger(); });
}

QAction* ButtonAction(const QAbstractButton* Button) {
  if (!Button) return nullptr;
  // A tool button's own default action takes precedence over one set by SetButtonAction.
  if (auto* tool = qobject_cast<const QToolButton*>(Button); tool && tool->defaultAction())
    return tool->defaultAction();
  // A missing or cleared property gives a null pointer, which qobject_cast passes on as nullptr.
  return qobject_cast<QAction*>(Button->property(ButtonActionProperty).value<QObject*>());
}
