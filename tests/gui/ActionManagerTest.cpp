// Actions and pop-up menu items of the desktop programs, the standard actions and the
// German shortcut texts.
#include <gtest/gtest.h>

#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "ActionManager.h"
#include "LanguageClas.h"
#include "MenuManager.h"
#include "ProtocolUtils.h"
#include "ShortCutUtils.h"

namespace {

// Most tests below need no more than a caption and a handler, so the rest is passed as "nothing":
// no hint, no key sequence, image -1, no menu bar and both bottom-bar flags off. List and Execute
// may be null, and several callers do pass null.
TActionEx* plainAction(QObject* Owner, TActionList* List, TActionEvent Execute, const QString& Caption) {
  return ActionManager->CreateAction(Owner, List, Caption, QString(), QKeySequence(), -1, std::move(Execute),
                                     nullptr, QString(), false, false);
}

TEST(ActionManager, ActionRunsItsHandlerOnlyWhenEnabledAndLeavesTheListWhenFreed) {
  QObject owner;
  TActionList list;
  int runs = 0;
  QObject* sender = nullptr;
  // The handler captures runs and sender by reference, so both have to outlive the action; here
  // the action is deleted before the test body ends.
  TActionEx* action = plainAction(
      &owner, &list,
      [&](QObject* s) {
        ++runs;
        sender = s;
      },
      QStringLiteral("Anzeigen"));
  EXPECT_EQ(action->text(), QStringLiteral("Anzeigen"));
  EXPECT_EQ(action->ImageIndex, -1);
  EXPECT_EQ(list.FindByCaption(QStringLiteral("Anzeigen")), action);
  EXPECT_TRUE(action->Execute());
  EXPECT_EQ(sender, action);
  // Execute tells by its result whether the handler ran. On the disabled action it returns false
  // and runs stays at 1 from the first call.
  action->setEnabled(false);
  EXPECT_FALSE(action->Execute());
  EXPECT_EQ(runs, 1);
  // TmpEnabled is a pending state: the action is still disabled from the step above, and it is
  // UpdateEnableState that carries the new value over to isEnabled.
  action->TmpEnabled = true;
  action->UpdateEnableState();
  EXPECT_TRUE(action->isEnabled());
  TActionEx* freed = nullptr;
  // The callback gets the action while it is being destroyed, so it just keeps the address for the
  // comparison below and calls nothing on it. The list drops its entry in the course of the same
  // delete, without a call from here.
  action->OnFreeAction = [&](TActionEx* a) { freed = a; };
  delete action;
  EXPECT_EQ(freed, action);
  EXPECT_TRUE(list.Actions().isEmpty());
}

TEST(MenuManager, ItemsSeparatorsAndActionItems) {
  QObject owner;
  QMenu menu;
  int runs = 0;
  // The action goes into no list; a menu item can be bound to it all the same.
  TActionEx* action = plainAction(
      &owner, nullptr, [&](QObject*) { ++runs; }, QStringLiteral("Beenden"));
  TMenuItemEx* plain =
      MenuManager->CreatePopupMenuItem(&owner, &menu, nullptr, nullptr, QStringLiteral("Abbrechen"));
  // The caption "-" is what turns an item into a separator; the call is otherwise the same as the
  // one for a plain item.
  TMenuItemEx* separator =
      MenuManager->CreatePopupMenuItem(&owner, &menu, nullptr, nullptr, QStringLiteral("-"));
  // With an empty caption and an action given, the item takes its text from the action, here
  // "Beenden".
  TMenuItemEx* bound = MenuManager->CreatePopupMenuItem(&owner, &menu, nullptr, action, QString());
  ASSERT_EQ(menu.actions().size(), 3);
  EXPECT_EQ(plain->text(), QStringLiteral("Abbrechen"));
  // Without action an item starts disabled; the caller enables it.
  EXPECT_FALSE(plain->isEnabled());
  // QAction::trigger does nothing on a disabled item. Without this line the plain->trigger()
  // further down would leave runs alone in any case and prove nothing.
  plain->setEnabled(true);
  EXPECT_TRUE(separator->isSeparator());
  // The item is an item of its own that shows the action and runs it.
  EXPECT_NE(static_cast<QAction*>(bound), static_cast<QAction*>(action));
  EXPECT_EQ(bound->Action(), action);
  EXPECT_EQ(bound->text(), QStringLiteral("Beenden"));
  EXPECT_EQ(bound->Owner, &owner);
  bound->trigger();
  plain->trigger();
  // The count of 1 comes from bound alone: its trigger is passed on to the action's handler, while
  // the enabled plain item has no action to run.
  EXPECT_EQ(runs, 1);
}

TEST(ShortCutTexts, EveryTextGivesItsKeySequence) {
  // As plain int values the modifiers can be or-ed with a key into one number, which
  // QKeyCombination::fromCombined splits again. Ctrl | Qt::Key_N, for example, is 0x04000000 |
  // 0x4E = 0x0400004E.
  const int Ctrl = Qt::CTRL, Shift = Qt::SHIFT, Alt = Qt::ALT;
  struct Case {
    QString text;
    int keys;
  };
  // The thirty-one texts in their order, then the two that standard creators write inline.
  const Case cases[] = {
      {"Strg+N", Ctrl | Qt::Key_N},
      {"Strg+E", Ctrl | Qt::Key_E},
      {"Strg+Entf", Ctrl | Qt::Key_Delete},
      {"Esc", Qt::Key_Escape},
      {"Esc", Qt::Key_Escape},
      {"Esc", Qt::Key_Escape},
      {"Strg+U", Ctrl | Qt::Key_U},
      {"Strg+Enter", Ctrl | Qt::Key_Return},
      {"Strg+Enter", Ctrl | Qt::Key_Return},
      {"Strg+S", Ctrl | Qt::Key_S},
      {"Umsch+Strg+S", Shift | Ctrl | Qt::Key_S},
      {"Strg+C", Ctrl | Qt::Key_C},
      {"Strg+V", Ctrl | Qt::Key_V},
      {"Strg+Alt+D", Ctrl | Alt | Qt::Key_D},
      {"Strg+Z", Ctrl | Qt::Key_Z},
      {"Strg+X", Ctrl | Qt::Key_X},
      {"Strg+O", Ctrl | Qt::Key_O},
      {"Umsch+Strg+Z", Shift | Ctrl | Qt::Key_Z},
      {"Umsch+Strg+V", Shift | Ctrl | Qt::Key_V},
      {"Umsch+Strg+I", Shift | Ctrl | Qt::Key_I},
      {"Umsch+Strg+E", Shift | Ctrl | Qt::Key_E},
      {"F1", Qt::Key_F1},
      {"F2", Qt::Key_F2},
      {"F3", Qt::Key_F3},
      {"F4", Qt::Key_F4},
      {"F5", Qt::Key_F5},
      {"F6", Qt::Key_F6},
      {"Strg+I", Ctrl | Qt::Key_I},
      {"Strg+D", Ctrl | Qt::Key_D},
      {"Umsch+Strg+D", Shift | Ctrl | Qt::Key_D},
      {"Umsch+Strg+F", Shift | Ctrl | Qt::Key_F},
      {"Strg+Alt+U", Ctrl | Alt | Qt::Key_U},
      {"Umsch+Strg+P", Shift | Ctrl | Qt::Key_P},
  };
  // The comparison goes by position, which is why repeated texts such as the three "Esc" rows must
  // stay in the table and in this order. The table needs at least ShortCutTextCount rows; further
  // rows belong at its end, where this loop does not reach them.
  for (int i = 0; i < ShortCutTextCount; ++i) EXPECT_EQ(ShortCutTexts[size_t(i)], cases[i].text) << i;
  // This loop also covers the two inline texts at the end. Note that "Strg+Enter" means
  // Qt::Key_Return, the main key, and not Qt::Key_Enter of the number pad.
  for (const Case& c : cases)
    EXPECT_EQ(TextToShortCut(c.text), QKeySequence(QKeyCombination::fromCombined(c.keys)))
        << c.text.toStdString();
  EXPECT_EQ(ShortCutNew, QStringLiteral("Strg+N"));
  EXPECT_EQ(ShortCutClose, QStringLiteral("Esc"));
  EXPECT_EQ(ShortCutF5, QStringLiteral("F5"));
  EXPECT_EQ(ShortCutColor, QStringLiteral("Umsch+Strg+F"));
  // A text that is not understood in full gives an empty sequence and never a part of one: "Strg+"
  // does not become a bare Ctrl, and "Strg+Taste" does not keep its valid modifier. F13 is refused
  // as well, although Qt has a key for it.
  for (const char* unknown : {"", "Strg+", "Hyper+N", "F13", "Strg+Taste"})
    EXPECT_TRUE(TextToShortCut(QString::fromLatin1(unknown)).isEmpty()) << unknown;
}

// Esc reaches the close action of a plain window and of a dialog (whose own Esc handling
// would reject it) exactly once.
TEST(ActionManager, CloseActionRunsOnceOnEscInAWindowAndInADialog) {
  QWidget window;
  QDialog dialog;
  for (QWidget* owner : {static_cast<QWidget*>(&window), static_cast<QWidget*>(&dialog)}) {
    SCOPED_TRACE(owner->metaObject()->className());
    // List, counter and action are made anew for each of the two windows, so the count for the
    // dialog does not include the run from the plain window.
    TActionList list(owner);
    int runs = 0;
    TActionEx* close = ActionManager->CreateCloseAction(owner, &list, [&](QObject*) { ++runs; });
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->objectName(), QStringLiteral("actClose"));
    EXPECT_TRUE(close->isEnabled());
    EXPECT_EQ(close->shortcut(), QKeySequence(Qt::Key_Escape));
    // A shortcut with this context fires while its window is the active one, hence the activation
    // and the wait before the key is sent.
    EXPECT_EQ(close->shortcutContext(), Qt::WindowShortcut);
    EXPECT_EQ(close->ImageIndex, -1);
    owner->resize(200, 100);
    owner->show();
    owner->activateWindow();
    // ASSERT and not EXPECT: if the window never becomes active, Esc cannot reach the shortcut and
    // the count below would say nothing about the action.
    ASSERT_TRUE(QTest::qWaitForWindowActive(owner));
    QTest::keyClick(owner, Qt::Key_Escape);
    // A count of 0 would mean that the dialog took the key for itself, a count of 2 that Esc
    // reached the action by two paths.
    EXPECT_EQ(runs, 1);
    // QDialog::reject hides the dialog, and the handler here merely counts. A dialog that is still
    // visible therefore shows that its own Esc handling did not run.
    EXPECT_TRUE(owner->isVisible());
    owner->hide();
    // The window lives on after this pass of the loop, but the handler refers to this pass's runs.
    // The action has to go before that variable does.
    delete close;
  }
}

TEST(ActionManager, StandardCreatorsTakeHintAndImageSettings) {
  QObject owner;
  TActionList list;
  // The creators read these global settings when they are called, so they are set before the first
  // action is made. New and Edit get different numbers so that a mix-up shows.
  iiNew = 7;
  iiEdit = 8;
  hintNew = QStringLiteral("Neuer Eintrag");
  struct Case {
    const char* name;
    QString hint;
    int image;
    QString expectedHint;
    int expectedImage;
  };
  // Hint and image fall back independently. An empty hint gives hintNew while image 5 is kept;
  // image -1 gives iiNew, that is 7. An own hint and an own image are both taken as they are.
  const Case cases[] = {
      {"empty hint: the standard hint", QString(), 5, "Neuer Eintrag", 5},
      {"own hint", "Eigener Hinweis", 5, "Eigener Hinweis", 5},
      {"image -1: the standard setting", QString(), -1, "Neuer Eintrag", 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row needs an owner of its own: a second "actNew" for the same owner would be refused
    // and come back as null.
    QObject window;
    TActionEx* action = ActionManager->CreateNewAction(&window, &list, nullptr, c.hint, true, c.image);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->objectName(), QStringLiteral("actNew"));
    EXPECT_EQ(action->toolTip(), c.expectedHint);
    EXPECT_EQ(action->ImageIndex, c.expectedImage);
    EXPECT_EQ(action->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));
    EXPECT_TRUE(action->CanShowInBottomBar);
    EXPECT_TRUE(action->DefaultShowInBottomBar);
    // The caption comes from capNew, which this test does not set. The hint is not used in its
    // place.
    EXPECT_TRUE(action->text().isEmpty());
  }
  // The fifth argument is the bottom-bar default: false here leaves DefaultShowInBottomBar off,
  // where the rows above passed true. Image -1 leads to iiEdit, 8, and not to the 7 of iiNew.
  TActionEx* edit = ActionManager->CreateEditAction(&owner, &list, nullptr, QString(), false, -1);
  EXPECT_EQ(edit->ImageIndex, 8);
  EXPECT_FALSE(edit->DefaultShowInBottomBar);

  // While this switch is on, it beats every other source of an image: the explicit 3 passed to
  // CreateAction and the 5 passed to CreateDeleteAction both end as -1.
  GlobalNoActonImageIndex = true;
  TActionEx* forced = ActionManager->CreateAction(&owner, &list, "x", "", QKeySequence(), 3, nullptr, nullptr,
                                                  QString(), false, false);
  EXPECT_EQ(forced->ImageIndex, -1);
  EXPECT_EQ(ActionManager->CreateDeleteAction(&owner, &list, nullptr, QString(), true, 5)->ImageIndex, -1);
  // The switch is global, so it is turned off again; left on, it would force -1 on actions made
  // later, too.
  GlobalNoActonImageIndex = false;

  // The rest of the table: names, shortcuts and bottom-bar flags.
  struct Plain {
    // The creators in this table share one signature without hint, default flag and image, which
    // lets a single loop call them through a member pointer.
    TActionEx* (TActionManager::*creator)(QObject*, TActionList*, TActionEvent);
    const char* name;
    QKeySequence keys;
    bool bottomBar;
  };
  // Copy has no key sequence here, although "Strg+C" is among the shortcut texts. The creators
  // that leave the object name empty are also the ones that are not offered for the bottom bar.
  const Plain plains[] = {
      {&TActionManager::CreateRefreshAction, "actRefresh", QKeySequence(Qt::Key_F5), true},
      {&TActionManager::CreateCopyAction, "actCopy", QKeySequence(), true},
      {&TActionManager::CreateDuplizierenAction, "actDuplizieren",
       QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_D), true},
      {&TActionManager::CreateOpenAction, "", QKeySequence(Qt::CTRL | Qt::Key_O), false},
      {&TActionManager::CreateOptionsAction, "", QKeySequence(Qt::CTRL | Qt::Key_X), false},
      {&TActionManager::CreateExportAction, "actExport", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_E),
       true},
      {&TActionManager::CreateMarkedAction, "actMarked", QKeySequence(Qt::Key_F6), true},
      {&TActionManager::CreateUserFieldsAction, "", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_U), false},
  };
  for (const Plain& p : plains) {
    QObject window;
    // The parentheses around ActionManager->*p.creator are required, since a call binds tighter
    // than the ->* operator.
    TActionEx* action = (ActionManager->*p.creator)(&window, &list, nullptr);
    ASSERT_NE(action, nullptr) << p.name;
    EXPECT_EQ(action->objectName(), QString::fromLatin1(p.name));
    EXPECT_EQ(action->shortcut(), p.keys) << p.name;
    EXPECT_EQ(action->CanShowInBottomBar, p.bottomBar) << p.name;
  }
  QObject window;
  // This caption and hint are the fixed word "Ansicht" and not one of the cap and hint settings,
  // so the text is there without any setup.
  TActionEx* ansicht = ActionManager->CreateAnsichtAction(&window, &list, nullptr);
  EXPECT_EQ(ansicht->text(), QStringLiteral("Ansicht"));
  EXPECT_EQ(ansicht->toolTip(), QStringLiteral("Ansicht"));
}

// Every standard creator against the table: name, caption, hint, shortcut, image and
// bottom-bar flags. Each standard text and image setting first gets a value of its own, and
// the library word list gives each word its number, so a creator that takes the wrong one
// shows.
TEST(ActionManager, EveryStandardCreatorFollowsTheTable) {
  capNew = QStringLiteral("capNew");
  hintNew = QStringLiteral("hintNew");
  capEdit = QStringLiteral("capEdit");
  hintEdit = QStringLiteral("hintEdit");
  capDelete = QStringLiteral("capDelete");
  hintDelete = QStringLiteral("hintDelete");
  capSave = QStringLiteral("capSave");
  hintSave = QStringLiteral("hintSave");
  capCancel = QStringLiteral("capCancel");
  hintCancel = QStringLiteral("hintCancel");
  capTake = QStringLiteral("capTake");
  hintTake = QStringLiteral("hintTake");
  capRefresh = QStringLiteral("capRefresh");
  hintRefresh = QStringLiteral("hintRefresh");
  capClose = QStringLiteral("capClose");
  hintClose = QStringLiteral("hintClose");
  capCopy = QStringLiteral("capCopy");
  hintCopy = QStringLiteral("hintCopy");
  capPaste = QStringLiteral("capPaste");
  hintPaste = QStringLiteral("hintPaste");
  capDuplizieren = QStringLiteral("capDuplizieren");
  hintDuplizieren = QStringLiteral("hintDuplizieren");
  capOpen = QStringLiteral("capOpen");
  hintOpen = QStringLiteral("hintOpen");
  capOptions = QStringLiteral("capOptions");
  hintOptions = QStringLiteral("hintOptions");
  capImport = QStringLiteral("capImport");
  hintImport = QStringLiteral("hintImport");
  capExport = QStringLiteral("capExport");
  hintExport = QStringLiteral("hintExport");
  capPrint = QStringLiteral("capPrint");
  hintPrint = QStringLiteral("hintPrint");
  capPrintReport = QStringLiteral("capPrintReport");
  hintPrintReport = QStringLiteral("hintPrintReport");
  capMarked = QStringLiteral("capMarked");
  hintMarked = QStringLiteral("hintMarked");
  capColor = QStringLiteral("capColor");
  hintColor = QStringLiteral("hintColor");
  capBackground = QStringLiteral("capBackground");
  hintBackground = QStringLiteral("hintBackground");
  capFont = QStringLiteral("capFont");
  hintFont = QStringLiteral("hintFont");
  capSwitchRowColor = QStringLiteral("capSwitchRowColor");
  hintSwitchRowColor = QStringLiteral("hintSwitchRowColor");
  // The numbers have to be in place before the rows table is built, because each row copies its
  // image as an int at that moment. None of them is -1, the value that asks a creator for the
  // standard image.
  iiNew = 100;
  iiEdit = 101;
  iiDelete = 102;
  iiSave = 103;
  iiCancel = 104;
  iiTake = 105;
  iiRefresh = 106;
  iiClose = 107;
  iiCopy = 108;
  iiPaste = 109;
  iiDuplizieren = 110;
  iiOpen = 111;
  iiOptionen = 112;
  iiForm = 113;
  iiImport = 114;
  iiExport = 115;
  iiPrint = 116;
  iiPrintReport = 117;
  iiColor = 118;
  iiBackground = 119;
  iiFont = 120;
  iiSwitchRowColor = 121;
  iiFixedFirstColumn = 122;
  iiUserFields = 123;
  iiAppIcon = 124;
  iiDocuments = 125;
  iiHelp = 126;
  TLanguages lib;
  TLanguage* de = lib.Add();
  // Word number i gets the text "W" plus i, so an expected text names its word: "W190" is word
  // 190. The list must reach past the highest number the creators ask for, 1034 in the rows below.
  for (int i = 0; i <= 1103; ++i) de->WordItems().Add()->SetText(QStringLiteral("W%1").arg(i));
  // Words are looked up in the active language, so the new language has to be selected by its GUID
  // before a creator asks for one.
  lib.SetActiveLanguageGUID(de->GUID());
  LibL = &lib;

  using Make = std::function<TActionEx*(QWidget*, TActionList*)>;
  // Adapter for the six creators that also take hint, bottom-bar default and image. It passes an
  // empty hint and -1 so that the standard settings apply, and false for the default, which is why
  // these six rows expect byDefault to be false.
  const auto first = [](auto Creator) -> Make {
    return [Creator](QWidget* Owner, TActionList* List) {
      return (ActionManager->*Creator)(Owner, List, nullptr, QString(), false, -1);
    };
  };
  // Adapter for the creators with the short signature. Both adapters return the same function
  // type, so creators with different parameters fit into one table.
  const auto plain = [](auto Creator) -> Make {
    return [Creator](QWidget* Owner, TActionList* List) {
      return (ActionManager->*Creator)(Owner, List, nullptr);
    };
  };
  const int Ctrl = Qt::CTRL, Shift = Qt::SHIFT, Alt = Qt::ALT;
  // The expected state of one action. A keys value of 0 stands for no shortcut; can and byDefault
  // are the two bottom-bar flags.
  struct Row {
    const char* creator;
    Make make;
    const char* name;
    QString caption;
    QString hint;
    int keys;
    int image;
    bool can;
    bool byDefault;
  };
  // Two rows share an image on purpose of the table: Marked and Color both expect iiColor, 118. A
  // row with an empty name has both bottom-bar flags off, and a row with a name can be shown
  // there.
  const Row rows[] = {
      {"New", first(&TActionManager::CreateNewAction), "actNew", "capNew", "hintNew", Ctrl | Qt::Key_N, iiNew,
       true, false},
      {"Edit", first(&TActionManager::CreateEditAction), "actEdit", "capEdit", "hintEdit", Ctrl | Qt::Key_E,
       iiEdit, true, false},
      {"Delete", first(&TActionManager::CreateDeleteAction), "actDelete", "capDelete", "hintDelete",
       Ctrl | Qt::Key_Delete, iiDelete, true, false},
      {"Save", first(&TActionManager::CreateSaveAction), "actSave", "capSave", "hintSave", Ctrl | Qt::Key_S,
       iiSave, true, false},
      {"Cancel", first(&TActionManager::CreateCancelAction), "actCancel", "capCancel", "hintCancel",
       Qt::Key_Escape, iiCancel, true, false},
      {"Take", first(&TActionManager::CreateTakeAction), "actTake", "capTake", "hintTake", Ctrl | Qt::Key_U,
       iiTake, true, false},
      {"Refresh", plain(&TActionManager::CreateRefreshAction), "actRefresh", "capRefresh", "hintRefresh",
       Qt::Key_F5, iiRefresh, true, true},
      {"Close", plain(&TActionManager::CreateCloseAction), "actClose", "capClose", "hintClose",
       Qt::Key_Escape, iiClose, true, true},
      {"Copy", plain(&TActionManager::CreateCopyAction), "actCopy", "capCopy", "hintCopy", 0, iiCopy, true,
       true},
      {"Paste", plain(&TActionManager::CreatePasteAction), "actPaste", "capPaste", "hintPaste", 0, iiPaste,
       true, true},
      {"Duplizieren", plain(&TActionManager::CreateDuplizierenAction), "actDuplizieren", "capDuplizieren",
       "hintDuplizieren", Ctrl | Alt | Qt::Key_D, iiDuplizieren, true, true},
      {"Open", plain(&TActionManager::CreateOpenAction), "", "capOpen", "hintOpen", Ctrl | Qt::Key_O, iiOpen,
       false, false},
      {"Options", plain(&TActionManager::CreateOptionsAction), "", "capOptions", "hintOptions",
       Ctrl | Qt::Key_X, iiOptionen, false, false},
      {"Ansicht", plain(&TActionManager::CreateAnsichtAction), "actAnsicht", "Ansicht", "Ansicht", 0, iiForm,
       true, true},
      {"Import", plain(&TActionManager::CreateImportAction), "actImport", "capImport", "hintImport",
       Shift | Ctrl | Qt::Key_I, iiImport, true, true},
      {"Export", plain(&TActionManager::CreateExportAction), "actExport", "capExport", "hintExport",
       Shift | Ctrl | Qt::Key_E, iiExport, true, true},
      {"Print", plain(&TActionManager::CreatePrintAction), "actPrint", "capPrint", "hintPrint",
       Ctrl | Qt::Key_D, iiPrint, true, true},
      {"PrintReport", plain(&TActionManager::CreatePrintReportAction), "actPrintReport", "capPrintReport",
       "hintPrintReport", Shift | Ctrl | Qt::Key_D, iiPrintReport, true, true},
      {"Marked", plain(&TActionManager::CreateMarkedAction), "actMarked", "capMarked", "hintMarked",
       Qt::Key_F6, iiColor, true, true},
      {"Color", plain(&TActionManager::CreateColorAction), "actColor", "capColor", "hintColor",
       Shift | Ctrl | Qt::Key_F, iiColor, true, true},
      {"Background", plain(&TActionManager::CreateBackgroundAction), "", "capBackground", "hintBackground", 0,
       iiBackground, false, false},
      {"FontTv", plain(&TActionManager::CreateFontTvAction), "", "capFont", "hintFont", 0, iiFont, false,
       false},
      {"SwitchRowColor", plain(&TActionManager::CreateSwitchRowColorAction), "", "capSwitchRowColor",
       "hintSwitchRowColor", 0, iiSwitchRowColor, false, false},
      {"FixedColumn", plain(&TActionManager::CreateFixedColumnAction), "", "W190", "W191", 0,
       iiFixedFirstColumn, false, false},
      {"UserFields", plain(&TActionManager::CreateUserFieldsAction), "", "W188", "W189",
       Ctrl | Alt | Qt::Key_U, iiUserFields, false, false},
      {"ShowIcons", plain(&TActionManager::CreateShowIconsAction), "", "W68", "W137", 0, iiAppIcon, false,
       false},
      {"ShowDocuments", plain(&TActionManager::CreateShowDocumentsAction), "", "W74", "W587", 0, iiDocuments,
       false, false},
      {"QuickHelp", plain(&TActionManager::CreateQuickHelpAction), "", "", "W760", 0, iiHelp, false, false},
      {"ToggleWindowFormStyle",
       [](QWidget* Owner, TActionList* List) {
         // This creator hands its action back through a reference parameter. Starting from null
         // lets the ASSERT in the loop notice if nothing was stored. The image 77 is taken as
         // passed and not from a global setting.
         TActionEx* action = nullptr;
         ActionManager->CreateToggleWindowFormStyleActions(Owner, List, action, 77, nullptr);
         return action;
       },
       "", "W186", "W187", Shift | Ctrl | Qt::Key_P, 77, false, false},
      {"TVBackground",
       [](QWidget* Owner, TActionList* List) {
         TActionEx* action = nullptr;
         // The argument true is the enabled state, which the loop checks for every row. The null
         // before it is the value for Tag, and 78 is the image.
         ActionManager->CreateTVBackgroundAction(Owner, List, nullptr, action, nullptr, true, 78);
         return action;
       },
       "", "W1033", "W1034", 0, 78, false, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.creator);
    // A fresh owner and list for each row rule out a refusal because of an equal name and let the
    // list check below expect exactly one entry.
    QWidget owner;
    TActionList list(&owner);
    TActionEx* action = r.make(&owner, &list);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->objectName(), QString::fromLatin1(r.name));
    EXPECT_EQ(action->text(), r.caption);
    EXPECT_EQ(action->toolTip(), r.hint);
    EXPECT_EQ(action->statusTip(), r.hint);
    // The zero of a row without shortcut is turned into an empty sequence here; other values are
    // split into modifiers and key.
    EXPECT_EQ(action->shortcut(),
              r.keys ? QKeySequence(QKeyCombination::fromCombined(r.keys)) : QKeySequence());
    EXPECT_EQ(action->shortcutContext(), Qt::WindowShortcut);
    EXPECT_EQ(action->ImageIndex, r.image);
    EXPECT_EQ(action->CanShowInBottomBar, r.can);
    EXPECT_EQ(action->DefaultShowInBottomBar, r.byDefault);
    EXPECT_TRUE(action->isEnabled());
    EXPECT_EQ(action->parent(), &owner);
    // Having the owner as parent is not enough: Qt activates the shortcut of an action once the
    // action has been added to a widget.
    EXPECT_TRUE(owner.actions().contains(action));
    EXPECT_EQ(list.Actions(), QList<TActionEx*>{action});
  }
  // LibL points to the local word list, so it has to be cleared before that list goes out of
  // scope.
  LibL = nullptr;
}

TEST(ActionManager, WordsOfAnAbsentWordListAreLanguageError) {
  QObject owner;
  TActionList list;
  // The caption of this action is empty by design of the creator and not a looked-up word, so just
  // the hint shows the error word.
  TActionEx* help = ActionManager->CreateQuickHelpAction(&owner, &list, nullptr);
  EXPECT_TRUE(help->text().isEmpty());
  EXPECT_EQ(help->toolTip(), QStringLiteral("Language-Error"));
  TActionEx* toggle = nullptr;
  ActionManager->CreateToggleWindowFormStyleActions(&owner, &list, toggle, 4, nullptr);
  ASSERT_NE(toggle, nullptr);
  EXPECT_EQ(toggle->text(), QStringLiteral("Language-Error"));
  EXPECT_EQ(toggle->shortcut(), QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_P));
  EXPECT_EQ(toggle->ImageIndex, 4);
  TActionEx* background = nullptr;
  QObject tree;
  // The tree ends up in Tag, and false makes the action start disabled; the table test passes true
  // for the same argument.
  ActionManager->CreateTVBackgroundAction(&owner, &list, nullptr, background, &tree, false, 2);
  EXPECT_EQ(background->Tag, &tree);
  EXPECT_FALSE(background->isEnabled());

  // Only LocalisizeCaptions fills the standard texts: from absent lists, the error word.
  EXPECT_TRUE(capNew.isEmpty());
  ActionManager->LocalisizeCaptions();
  EXPECT_EQ(capNew, QStringLiteral("Language-Error"));
  TLanguages lib;
  TLanguage* de = lib.Add();
  for (int i = 0; i <= 1103; ++i) de->WordItems().Add()->SetText(QStringLiteral("W%1").arg(i));
  lib.SetActiveLanguageGUID(de->GUID());
  LibL = &lib;
  // The second call overwrites the error words left by the first one, so the texts can be filled
  // again after a change of language.
  ActionManager->LocalisizeCaptions();
  // The filled texts are strings of their own, so the word list can be taken away before they are
  // checked.
  LibL = nullptr;
  EXPECT_EQ(capNew, QStringLiteral("W289"));
  EXPECT_EQ(hintSaveAs, QStringLiteral("W1019"));
  EXPECT_EQ(capPrint, QStringLiteral("W658"));
  // This text and capPrintReport stay at the error word even with the list in place: they are not
  // filled from its words 0 to 1103. capPrint, by contrast, is word 658 of it.
  EXPECT_EQ(hintPrint, QStringLiteral("Language-Error"));
  EXPECT_EQ(capPrintReport, QStringLiteral("Language-Error"));
  EXPECT_EQ(capNext, QStringLiteral("W1022"));
}

TEST(ActionManager, SecondStandardActionOfOneNameIsRefused) {
  QString entry;
  // The handler set below refers to the local entry, so the previous one is kept and put back
  // before the test ends. Entries of types other than ptException are ignored.
  const auto previous = ProtocolManager->OnSendProtocol;
  ProtocolManager->OnSendProtocol = [&](TProtocolManager*, TProtocolClassPtr e) {
    if (e->ProtocolType == ptException) entry = e->Text;
  };
  QWidget window;
  TActionList list;
  TActionEx* first = ActionManager->CreateCloseAction(&window, &list, nullptr);
  EXPECT_NE(first, nullptr);
  // A refusal shows in two ways, a null result and a protocol entry, so callers have to be ready
  // for null.
  EXPECT_EQ(ActionManager->CreateCloseAction(&window, &list, nullptr), nullptr);
  ProtocolManager->OnSendProtocol = previous;
  EXPECT_TRUE(entry.startsWith("TActionManager.CreateAction... ")) << entry.toStdString();
  EXPECT_TRUE(entry.contains("actClose"));
  // The refused action leaves no trace in the list; the first one stays its sole entry.
  EXPECT_EQ(list.Actions().size(), 1);
  // Another window may have its own.
  QWidget other;
  // The name has to be unique for each owner and not for each list: the same list takes a second
  // "actClose" when another window owns it.
  EXPECT_NE(ActionManager->CreateCloseAction(&other, &list, nullptr), nullptr);
}

TEST(ActionManager, SetMenuActionFindsTheItemWithOrWithoutHotkeyMarker) {
  QMenuBar bar;
  QMenu* file = bar.addMenu(QStringLiteral("&Datei"));
  file->addAction(QStringLiteral("&Öffnen"));
  QMenu* extra = file->addMenu(QStringLiteral("E&xtras"));
  QAction* options = extra->addAction(QStringLiteral("&Optionen"));
  QObject owner;
  // The captions differ from those of the menu items, which shows that the search uses the text
  // passed to SetMenuAction and not the text of the action.
  TActionEx* open = plainAction(&owner, nullptr, nullptr, QStringLiteral("Öffnen…"));
  TActionEx* opt = plainAction(&owner, nullptr, nullptr, QStringLiteral("Einstellungen"));
  TActionEx* none = plainAction(&owner, nullptr, nullptr, QStringLiteral("Nichts"));

  // "öffnen" matches "&Öffnen": neither the case nor the hotkey marker counts. The action itself
  // takes over the place of the item, index 0.
  ActionManager->SetMenuAction(&bar, QStringLiteral("öffnen"), open);
  EXPECT_EQ(file->actions().at(0), open);
  // Here the marker is in the text searched for, and the item sits one level deeper, so the search
  // also goes down into submenus.
  ActionManager->SetMenuAction(&bar, QStringLiteral("&Optionen"), opt);
  EXPECT_EQ(extra->actions().at(0), opt);
  EXPECT_FALSE(extra->actions().contains(options));
  // A caption that is not found and a null menu bar both have to leave the menu as it was, which
  // this copy of the action list makes checkable.
  const QList<QAction*> before = file->actions();
  ActionManager->SetMenuAction(&bar, QStringLiteral("Drucken"), none);
  ActionManager->SetMenuAction(nullptr, QStringLiteral("Öffnen"), none);
  EXPECT_EQ(file->actions(), before);

  // Through CreateAction with a main menu.
  file->addAction(QStringLiteral("&Beenden"));
  // Given a menu bar, CreateAction replaces the item that matches its own caption, so "Beenden"
  // takes the place of "&Beenden" at the end of the menu.
  TActionEx* quit = ActionManager->CreateAction(&owner, nullptr, QStringLiteral("Beenden"), QString(),
                                                QKeySequence(), -1, nullptr, &bar, QString(), false, false);
  EXPECT_EQ(file->actions().last(), quit);
}

TEST(ActionManager, RefreshFreeAndButtonSearches) {
  // These three calls accept a null action and do nothing; the test merely has to get past them.
  ActionManager->RefreshAction(nullptr, true);
  ActionManager->RefreshActionEx(nullptr, true, true);
  ActionManager->SetActionChecked(nullptr, true);
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  // This button has no action and comes first among the children, so the searches below have to
  // step over it.
  auto* plain = new QPushButton(QStringLiteral("ohne Aktion"), &window);
  auto* first = new QPushButton(&window);
  auto* second = new QPushButton(&window);
  layout->addWidget(plain);
  layout->addWidget(first);
  layout->addWidget(second);
  TActionEx* save = plainAction(&window, nullptr, nullptr, QStringLiteral("&Speichern"));
  TActionEx* print = plainAction(&window, nullptr, nullptr, QStringLiteral("Drucken"));
  int saves = 0;
  // The handler is assigned after creation, and the click still reaches it through the button
  // bound in the next step.
  save->OnExecute = [&](QObject*) { ++saves; };
  SetButtonAction(first, save);
  SetButtonAction(second, print);
  EXPECT_EQ(first->text(), QStringLiteral("&Speichern"));
  first->click();
  EXPECT_EQ(saves, 1);
  // The second argument is the enabled state and the third the checked state. The bound button
  // follows the action and is disabled with it.
  ActionManager->RefreshActionEx(save, false, true);
  EXPECT_FALSE(first->isEnabled());
  EXPECT_TRUE(save->isChecked());

  // The search ignores case and hotkey marker here, too, and it finds the button although it has
  // just been disabled.
  EXPECT_EQ(ActionManager->ActionButtonOverCaption(&window, QStringLiteral("speichern")), first);
  EXPECT_EQ(ActionManager->ActionButtonOverCaption(&window, QStringLiteral("Laden")), nullptr);
  EXPECT_EQ(ActionManager->ActionButtonOverAction(&window, print), second);
  EXPECT_EQ(ActionManager->GetActionButtonOverAction(nullptr, print), nullptr);
  EXPECT_EQ(ActionManager->GetActionBitBtnOverAction(&window, save), first);

  // FreeAndNilAction takes its variable by reference and sets it to null. The copy in print keeps
  // the old address, which serves below as a search value and must not be used to reach the
  // action.
  TActionEx* gone = print;
  ActionManager->FreeAndNilAction(gone, nullptr);
  EXPECT_EQ(gone, nullptr);
  EXPECT_EQ(ActionManager->ActionButtonOverAction(&window, print), nullptr);
}

}  // namespace
