// Menus built in code: items bound to actions, the finders, the edit menu for a focused edit
// and the program's own menu look, probed pixel by pixel on a rendered menu.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>

#include "ActionManager.h"
#include "MenuManager.h"
#include "VclImageList.h"

namespace {

// Builds an action owned by Owner through ActionManager, with a handler that counts its runs in
// *Runs. The lambda keeps a copy of the pointer, so the counter must live as long as the action
// can be triggered.
TActionEx* action(QObject* Owner, const QString& Caption, int* Runs = nullptr) {
  return ActionManager->CreateAction(
      Owner, nullptr, Caption, QString(), QKeySequence(), -1,
      [Runs](QObject*) {
        // Without a counter the action still has a handler; it just does nothing.
        if (Runs) ++*Runs;
      },
      nullptr, QString(), false, false);
}

// Writes the menu as a flat list, so that one comparison checks number, order and separators
// together. Texts keep their "&", and entries of submenus are not included.
QStringList captions(const QMenu& Menu) {
  QStringList out;
  for (QAction* a : Menu.actions()) out << (a->isSeparator() ? QStringLiteral("-") : a->text());
  return out;
}

TEST(MenuManager, ItemsFollowTheirActionAndStartDisabledWithoutOne) {
  // Declared first and so destroyed last: the items are children of this widget, so whatever is
  // left of them goes after the menu that shows them.
  QWidget owner;
  TPopupMenu menu;
  int runs = 0;
  TActionEx* open = action(&owner, QStringLiteral("&Öffnen"), &runs);
  open->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
  open->ImageIndex = 4;
  TActionEx* off = action(&owner, QStringLiteral("Drucken"));
  off->setEnabled(false);

  // The caption given here loses against the action: the item is expected to read "&Öffnen", not
  // "egal".
  TMenuItemEx* bound = MenuManager->CreatePopupMenuItem(&owner, &menu, nullptr, open, QStringLiteral("egal"));
  TMenuItemEx* disabled = MenuManager->CreatePopupMenuItem(&owner, &menu, nullptr, off, QString());
  TMenuItemEx* alone =
      MenuManager->CreatePopupMenuItem(&owner, &menu, nullptr, nullptr, QStringLiteral("Abbrechen"));
  EXPECT_EQ(captions(menu), (QStringList{"&Öffnen", "Drucken", "Abbrechen"}));
  EXPECT_TRUE(bound->isEnabled());
  EXPECT_FALSE(disabled->isEnabled());
  EXPECT_FALSE(alone->isEnabled());
  EXPECT_EQ(bound->shortcut(), open->shortcut());
  EXPECT_EQ(bound->ImageIndex, 4);
  // 2 is the height an item starts with; the layout test further down relies on it when it
  // computes 9 - 2 = 7.
  EXPECT_EQ(bound->ItemHeight, 2);
  EXPECT_EQ(bound->Owner, &owner);
  EXPECT_EQ(bound->parent(), &owner);

  // The link carries later changes of the action.
  off->setEnabled(true);
  // Changed after the item was made, so the new text can only arrive through the link, not from a
  // copy taken at creation.
  open->setText(QStringLiteral("Datei öffnen"));
  EXPECT_TRUE(disabled->isEnabled());
  EXPECT_EQ(bound->text(), QStringLiteral("Datei öffnen"));
  // The item passes the trigger on to its action, whose handler takes runs from 0 to exactly 1.
  bound->trigger();
  EXPECT_EQ(runs, 1);

  // Under the switch every item made here has no image.
  GlobalNoPopupMenuImageIndex = true;
  // Image index 3 is asked for, but the switch is read while the item is made and turns it into
  // -1. The tag 7 and the check mark, the bool before the index, are not affected.
  TMenuItemEx* noImage = MenuManager->CreateDefaultPopupMenuItem(
      &owner, &menu, nullptr, QStringLiteral("Farbe"), nullptr, 7, true, true, 3);
  // The switch is global, so it is put back at once; left on, it would take the images from items
  // made in later tests.
  GlobalNoPopupMenuImageIndex = false;
  EXPECT_EQ(noImage->ImageIndex, -1);
  EXPECT_EQ(noImage->Tag, 7);
  EXPECT_TRUE(noImage->isChecked());
  // Choosing an item without action runs its handler and leaves its check mark alone.
  int clicks = 0;
  QObject* sender = nullptr;
  // Captures the locals by reference, which holds because the trigger below runs the handler
  // before they go out of scope.
  noImage->OnClick = [&](QObject* s) {
    ++clicks;
    sender = s;
  };
  noImage->trigger();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(sender, noImage);
  // A checkable QAction toggles itself when triggered. This item started checked, so an ordinary
  // toggle would leave it unchecked here.
  EXPECT_TRUE(noImage->isChecked());
}

TEST(MenuManager, ItemsBelowAParentAndTheBuiltSubMenus) {
  QWidget owner;
  TPopupMenu menu;
  TActionEx* help = action(&owner, QStringLiteral("Hilfe"));
  TActionEx* font = action(&owner, QStringLiteral("Schrift"));
  // Four of the six action slots are null. They leave no gap and no disabled entry: the submenu
  // ends up with just "Hilfe" and "Schrift".
  TMenuItemEx* extras = MenuManager->CreateExtraPopupMenuItems(&owner, &menu, 5, help, nullptr, nullptr, font,
                                                               nullptr, nullptr);
  EXPECT_EQ(captions(menu), QStringList{"&Extras|Menü"});
  EXPECT_TRUE(extras->isEnabled());
  EXPECT_EQ(extras->ImageIndex, 5);
  // Fatal on failure, because the next line dereferences the submenu.
  ASSERT_NE(extras->menu(), nullptr);
  EXPECT_EQ(captions(*extras->menu()), (QStringList{"Hilfe", "Schrift"}));

  TActionEx* change = action(&owner, QStringLiteral("Ändern"));
  TActionEx* remove = action(&owner, QStringLiteral("Löschen"));
  TActionEx* show = action(&owner, QStringLiteral("Anzeigen"));
  // Checkable but left unchecked, which stands for "icons not shown" and decides the state of
  // change and remove below.
  show->setCheckable(true);
  TActionEx* exportIcons = action(&owner, QStringLiteral("Exportieren"));
  // The argument order is not the menu order: exportIcons is passed last, yet its item comes
  // before the one for show.
  TMenuItemEx* symbols =
      MenuManager->CreateSymbolePopupMenuItems(&owner, &menu, nullptr, change, remove, show, exportIcons);
  EXPECT_TRUE(symbols->isEnabled());
  EXPECT_EQ(captions(*symbols->menu()), (QStringList{"Ändern", "Löschen", "Exportieren", "Anzeigen"}));
  // With the icons not shown, change and delete are off, and their items follow.
  EXPECT_FALSE(change->isEnabled());
  EXPECT_FALSE(symbols->menu()->actions().at(1)->isEnabled());

  // Plain items below a parent: enabled exactly when an action is given.
  EXPECT_EQ(MenuManager->CreateMenuItem(&owner, nullptr, help, QStringLiteral("x")), nullptr);
  // The action change is disabled by now, yet the item is expected to be enabled. This method
  // looks at whether an action is given, not at the action's own state, unlike CreatePopupMenuItem
  // in the test above.
  TMenuItem* withAction = MenuManager->CreateMenuItem(&owner, symbols, change, QString());
  TMenuItem* without = MenuManager->CreateMenuItem(&owner, symbols, nullptr, QStringLiteral("Leer"));
  EXPECT_TRUE(withAction->isEnabled());
  EXPECT_FALSE(without->isEnabled());
  // Without a parent there is nothing to hang the item on, so the result is null and no item is
  // made.
  EXPECT_EQ(MenuManager->CreateSubMenuItem(&owner, nullptr, QStringLiteral("x")), nullptr);

  // Clearing frees the items (with their children); the menu stays.
  QPointer<QAction> child = withAction;
  // With false the menu is emptied and not refilled with edit items. Afterwards extras, symbols,
  // withAction and without dangle; the QPointer is the one that may still be looked at, since Qt
  // sets it to null when its object dies.
  MenuManager->ClearPopupMenuItems(&owner, &menu, false);
  EXPECT_TRUE(menu.actions().isEmpty());
  EXPECT_TRUE(child.isNull());
  // On the heap, because FreeAndNilPopupMenu deletes the menu and then sets the caller's pointer
  // to null.
  QMenu* gone = new TPopupMenu;
  MenuManager->CreatePopupMenuItem(&owner, gone, nullptr, help, QString());
  MenuManager->FreeAndNilPopupMenu(gone);
  EXPECT_EQ(gone, nullptr);
}

TEST(MenuManager, FindersEnableAndCheck) {
  QWidget owner;
  QMenuBar bar;
  TMenuItem* file = MenuManager->CreateMainMenuItem(&owner, &bar, QStringLiteral("&Datei"));
  TMenuItem* edit = MenuManager->CreateMainMenuItem(&owner, &bar, QStringLiteral("&Bearbeiten"));
  TMenuItem* recent = MenuManager->CreateSubMenuItem(&owner, file, QStringLiteral("&Zuletzt"));
  // Repeats the caption of the top-level item two levels down, so a search for "datei" shows which
  // of the two the finder returns.
  TMenuItem* deep = MenuManager->CreateSubMenuItem(&owner, recent, QStringLiteral("&Datei"));
  TMenuItem* copy = MenuManager->CreateSubMenuItem(&owner, edit, QStringLiteral("&Kopieren"));
  EXPECT_EQ(MenuManager->CreateMainMenuItem(&owner, nullptr, QStringLiteral("x")), nullptr);

  // A top-level item is never found; below it, depth first, hotkeys and case ignored.
  EXPECT_EQ(MenuManager->FindMenuItem(&bar, QStringLiteral("Bearbeiten")), nullptr);
  EXPECT_EQ(MenuManager->FindMenuItem(&bar, QStringLiteral("datei")), deep);
  EXPECT_EQ(MenuManager->FindMenuItem(&bar, QStringLiteral("KOPIEREN")), copy);
  EXPECT_EQ(MenuManager->FindMenuItem(nullptr, QStringLiteral("Kopieren")), nullptr);
  // The main-menu finder compares exactly, against the caption without its hotkey.
  EXPECT_EQ(MenuManager->FindMainMenuItem(&bar, QStringLiteral("Bearbeiten")), edit);
  EXPECT_EQ(MenuManager->FindMainMenuItem(&bar, QStringLiteral("bearbeiten")), nullptr);
  EXPECT_EQ(MenuManager->FindMainMenuItem(&bar, QStringLiteral("&Bearbeiten")), nullptr);

  // Uses the same search as FindMenuItem, so it reaches "&Kopieren" below "&Bearbeiten" by its
  // plain caption.
  MenuManager->EnableMenu(&bar, QStringLiteral("Kopieren"), false);
  EXPECT_FALSE(copy->isEnabled());
  // A top-level caption is not found by that search, so the call changes nothing and edit stays
  // enabled.
  MenuManager->EnableMenu(&bar, QStringLiteral("Bearbeiten"), false);
  EXPECT_TRUE(edit->isEnabled());

  TPopupMenu popup;
  TMenuItemEx* top = MenuManager->CreateDefaultPopupMenuItem(
      &owner, &popup, nullptr, QStringLiteral("&Spalten"), nullptr, 0, true, false, -1);
  // Hangs below top and not directly in the popup, for the depth check that follows.
  TMenuItemEx* below = MenuManager->CreateDefaultPopupMenuItem(&owner, &popup, top, QStringLiteral("Name"),
                                                               nullptr, 0, true, false, -1);
  EXPECT_EQ(MenuManager->FindPopUpMenuItem(&popup, QStringLiteral("spalten")), top);
  // Unlike the search in a menu bar, the one in a popup menu looks at the first level and does not
  // go down into submenus.
  EXPECT_EQ(MenuManager->FindPopUpMenuItem(&popup, QStringLiteral("Name")), nullptr);
  MenuManager->SetPopupMenuChecked(&popup, QStringLiteral("Spalten"), true);
  EXPECT_TRUE(top->isChecked());
  EXPECT_FALSE(below->isChecked());
  MenuManager->SetPopupMenuChecked(&popup, QStringLiteral("Spalten"), false);
  EXPECT_FALSE(top->isChecked());

  // A single "&" marks the hotkey and is dropped, while a doubled one is a literal ampersand and
  // shrinks to one.
  EXPECT_EQ(TMenuManager::DeleteHotkey(QStringLiteral("&Drucken && Senden")),
            QStringLiteral("Drucken & Senden"));
}

// One kind of edit control for the table below. The two functions of a row belong together:
// prepare casts its argument, without a check, to the class that make has created.
struct EditCase {
  const char* name;
  // The new control is a child of the widget passed in, which therefore deletes it.
  std::function<QWidget*(QWidget*)> make;
  // Selects some text and makes an undo step (when the control can).
  std::function<void(QWidget*)> prepare;
};

// Keeps the enabled entries in menu order and skips separators, so an empty list means that no
// command can be chosen.
QStringList enabledCaptions(const QMenu& Menu) {
  QStringList out;
  for (QAction* a : Menu.actions())
    if (!a->isSeparator() && a->isEnabled()) out << a->text();
  return out;
}

// Runs the same steps for each kind of control: build the menu with nothing to do, build it again
// with everything possible, then trigger the commands by position and follow the text.
TEST(MenuManager, EditItemsFollowSelectionUndoAndClipboard) {
  // The edit block ends with a separator, even when no other items follow it.
  const QStringList all{"&Rückgängig", "&Ausschneiden", "&Kopieren", "&Einfügen", "&Löschen", "-"};
  const EditCase cases[] = {
      {"line edit", [](QWidget* p) { return new QLineEdit(p); },
       [](QWidget* w) {
         auto* e = static_cast<QLineEdit*>(w);
         // Typed key by key rather than set, because setText would leave the line edit without an
         // undo step.
         QTest::keyClicks(e, QStringLiteral("Hallo Welt"));
         // Selects "Hallo", the five characters from position 0, and comes after the typing, which
         // would otherwise replace the selection.
         e->setSelection(0, 5);
       }},
      {"plain text", [](QWidget* p) { return new QPlainTextEdit(p); },
       [](QWidget* w) {
         auto* e = static_cast<QPlainTextEdit*>(w);
         QTest::keyClicks(e, QStringLiteral("Hallo Welt"));
         QTextCursor c = e->textCursor();
         c.setPosition(0);
         // The first setPosition moves anchor and cursor to 0; KeepAnchor leaves the anchor there,
         // so positions 0 to 5 are selected.
         c.setPosition(5, QTextCursor::KeepAnchor);
         // textCursor() returned a copy, so the selection does not show in the control until it is
         // set back.
         e->setTextCursor(c);
       }},
      {"rich text", [](QWidget* p) { return new QTextEdit(p); },
       [](QWidget* w) {
         auto* e = static_cast<QTextEdit*>(w);
         QTest::keyClicks(e, QStringLiteral("Hallo Welt"));
         QTextCursor c = e->textCursor();
         c.setPosition(0);
         c.setPosition(5, QTextCursor::KeepAnchor);
         e->setTextCursor(c);
       }},
      {"editable combo",
       [](QWidget* p) {
         auto* c = new QComboBox(p);
         // Needed for the combo to have a line edit at all; without it lineEdit() returns null.
         c->setEditable(true);
         return c;
       },
       [](QWidget* w) {
         // Text, selection and undo belong to the inner line edit, although the focus is on the
         // combo.
         auto* e = static_cast<QComboBox*>(w)->lineEdit();
         QTest::keyClicks(e, QStringLiteral("Hallo Welt"));
         e->setSelection(0, 5);
       }},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget window;
    QWidget* control = c.make(&window);
    window.show();
    window.activateWindow();
    // A widget gets the keyboard focus only in the active window, and the edit items depend on the
    // focused control, so going on without it would make no sense.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    control->setFocus();
    // The clipboard is shared and may hold text from the previous case, which would enable the
    // paste item.
    QApplication::clipboard()->clear();
    TPopupMenu menu;
    // Nothing selected, nothing to undo, nothing on the clipboard: every item is off.
    MenuManager->ClearPopupMenuItems(&window, &menu, true);
    EXPECT_EQ(captions(menu), all);
    EXPECT_TRUE(enabledCaptions(menu).isEmpty());
    // For the combo this is the combo itself, not its inner line edit.
    EXPECT_EQ(MenuItemOwnerDrawHelper->EditControl(), control);
    EXPECT_EQ(menu.actions().at(0)->toolTip(), QStringLiteral("Rückgängig"));

    c.prepare(control);
    QApplication::clipboard()->setText(QStringLiteral("Zwischenablage"));
    // Selection, undo step and clipboard text are in place before this call, as the item states
    // are set while the menu is built. The items of the first build are gone after it.
    MenuManager->ClearPopupMenuItems(&window, &menu, true);
    EXPECT_EQ(enabledCaptions(menu),
              (QStringList{"&Rückgängig", "&Ausschneiden", "&Kopieren", "&Einfügen", "&Löschen"}));

    // The position picks the command: copy, then delete the selection, then paste.
    menu.actions().at(2)->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Hallo"));
    // Removes the selected "Hallo", leaving " Welt" with the cursor at 0, so the paste below gives
    // "Tschüss Welt".
    menu.actions().at(4)->trigger();
    // Replaces the copied "Hallo"; pasting that back would look as if nothing had been deleted.
    QApplication::clipboard()->setText(QStringLiteral("Tschüss"));
    menu.actions().at(3)->trigger();
    QString text;
    // None of the four classes derives from another, so exactly one of these casts succeeds and
    // fills text.
    if (auto* e = qobject_cast<QLineEdit*>(control)) text = e->text();
    if (auto* e = qobject_cast<QPlainTextEdit*>(control)) text = e->toPlainText();
    if (auto* e = qobject_cast<QTextEdit*>(control)) text = e->toPlainText();
    if (auto* e = qobject_cast<QComboBox*>(control)) text = e->currentText();
    EXPECT_EQ(text, QStringLiteral("Tschüss Welt"));
    menu.actions().at(0)->trigger();
    // Checks that undo changed the text, not how far it went back.
    if (auto* e = qobject_cast<QLineEdit*>(control)) {
      EXPECT_NE(e->text(), QStringLiteral("Tschüss Welt"));
    }
  }
  QApplication::clipboard()->clear();
}

TEST(MenuManager, DropDownListComboAndOtherControlsGetNoEditItems) {
  QWidget window;
  auto* combo = new QComboBox(&window);
  combo->addItems({QStringLiteral("a"), QStringLiteral("b")});
  auto* button = new QWidget(&window);
  button->setFocusPolicy(Qt::StrongFocus);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  TPopupMenu menu;
  combo->setFocus();
  // Makes sure the combo really has the focus; otherwise the menu would stay empty merely because
  // nothing is focused.
  ASSERT_EQ(QApplication::focusWidget(), combo);
  // Edit items are asked for, but a combo that is not editable has no text to edit. The menu stays
  // empty, without even the separator.
  MenuManager->ClearPopupMenuItems(&window, &menu, true);
  EXPECT_TRUE(menu.actions().isEmpty());
  EXPECT_FALSE(MenuItemOwnerDrawHelper->CreateDefaultEditMenuItems(&menu, combo));
  button->setFocus();
  MenuManager->ClearPopupMenuItems(&window, &menu, true);
  EXPECT_TRUE(menu.actions().isEmpty());
}

// A 16 x 16 image list of solid colours.
class ColourList : public VclImageList {
 public:
  explicit ColourList(int Count) : VclImageList(nullptr, 16, 16) {
    for (int i = 0; i < Count; ++i) {
      QImage image(16, 16, QImage::Format_ARGB32);
      // Hues are 60 degrees apart, so up to six images differ: 0 to 4 give 0, 60, 120, 180 and
      // 240. From index 6 on they repeat: 7 * 60 % 360 = 60, the colour of image 1.
      image.fill(QColor::fromHsv(i * 60 % 360, 255, 200));
      Add(image);
    }
  }
};

// Shows a menu with five rows: a plain item, a separator, a checked item with an image, a checked
// item whose image index the list does not have, and a taller last item. The tests take positions
// from actionGeometry and probe the grabbed picture there.
class OwnerDrawnMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    menu.SetImages(&images);
    first = MenuManager->CreateDefaultPopupMenuItem(&owner, &menu, nullptr, QStringLiteral("Erster"), nullptr,
                                                    0, true, false, -1);
    // The caption "-" turns this row into a separator.
    separator = MenuManager->CreatePopupMenuItem(&owner, &menu, nullptr, nullptr, QStringLiteral("-"));
    // Index 3 lies within the five images, 0 to 4; the 7 of the next item does not.
    inRange = MenuManager->CreateDefaultPopupMenuItem(&owner, &menu, nullptr, QStringLiteral("Mit Bild"),
                                                      nullptr, 0, true, true, 3);
    outOfRange = MenuManager->CreateDefaultPopupMenuItem(&owner, &menu, nullptr, QStringLiteral("Ohne Bild"),
                                                         nullptr, 0, true, true, 7);
    tall = MenuManager->CreateDefaultPopupMenuItem(&owner, &menu, nullptr, QStringLiteral("Hoch"), nullptr, 0,
                                                   true, false, -1);
    // Set before the menu is shown, so that the layout takes it into account.
    tall->ItemHeight = 9;
    // popup() returns at once, where exec() would block the test until the menu is closed.
    menu.popup(QPoint(50, 50));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
  }
  // Draws the menu with the given row highlighted, or with none for null. Positions from
  // actionGeometry fit the picture as long as one logical pixel is one image pixel, that is at a
  // device pixel ratio of 1.
  QImage render(QAction* Selected) {
    menu.setActiveAction(Selected);
    return menu.grab().toImage().convertToFormat(QImage::Format_RGB32);
  }
  // Compared as 8-bit colours, as the image holds them.
  static QColor at(const QImage& Image, int X, int Y) { return Image.pixelColor(X, Y); }

  QWidget owner;
  // Declared before the menu and so destroyed after it, because the menu is given this list's
  // address.
  ColourList images{5};
  TPopupMenu menu;
  TMenuItemEx *first, *separator, *inRange, *outOfRange, *tall;
};

TEST_F(OwnerDrawnMenu, HighlightFrameStartsAtTheTopOfTheFirstItemAndReachesIntoNeighboursOtherwise) {
  const QColor frame(0xB6, 0xBD, 0xD2);
  const QRect r1 = menu.actionGeometry(first);
  QImage image = render(first);
  // Three columns inside the right edge: with left 0 and width 200 this is 196, and the last
  // column is 199. There the probes meet the fill, not the caption or the frame's side.
  const int x = r1.left() + r1.width() - 4;
  // Nothing lies above the first item, so its frame line takes the item's own top row and the fill
  // starts one row lower.
  EXPECT_EQ(at(image, r1.left() + 30, r1.top()), QColor(Qt::black));
  EXPECT_EQ(at(image, r1.left(), r1.center().y()), QColor(Qt::black));
  EXPECT_EQ(at(image, x, r1.top() + 1), frame);
  EXPECT_EQ(at(image, x, r1.center().y()), frame);
  // Not the last item: the frame's bottom line lies one row below the item.
  EXPECT_EQ(at(image, x, r1.bottom()), frame);
  // QRect::bottom() is the last row inside: with top 0 and height 20 it is 19, and the line lies
  // in row 20, the first row of the separator.
  EXPECT_EQ(at(image, x, r1.bottom() + 1), QColor(Qt::black));

  const QRect r3 = menu.actionGeometry(outOfRange);
  image = render(outOfRange);
  // An item with a neighbour above has its top line one row higher, in that neighbour, so the fill
  // already starts in its own top row.
  EXPECT_EQ(at(image, x, r3.top() - 1), QColor(Qt::black));
  EXPECT_EQ(at(image, x, r3.top()), frame);
  EXPECT_EQ(at(image, x, r3.bottom() + 1), QColor(Qt::black));
  // The first item is drawn unselected again: window colour and the column's gradient.
  const QColor window = QColor(menu.palette().color(QPalette::Base).rgb()),
               face = QColor(menu.palette().color(QPalette::Button).rgb());
  EXPECT_EQ(at(image, x, r1.top()), window);
  EXPECT_EQ(at(image, r1.left() + 19, r1.center().y()), face);
  // The gradient goes from near white to the button colour over 20 columns. The first column is
  // one twentieth of the way, with integer division: for a channel of 215, 255 + (-40) / 20 = 253.
  // Column 19 has reached the button colour.
  EXPECT_EQ(
      at(image, r1.left(), r1.center().y()),
      QColor(255 + (face.red() - 255) / 20, 255 + (face.green() - 255) / 20, 255 + (face.blue() - 255) / 20));

  // The last item's frame ends with the item.
  const QRect r5 = menu.actionGeometry(tall);
  image = render(tall);
  // There is no row below to borrow, so the bottom line is the item's own last row; the top line
  // still reaches into the item above.
  EXPECT_EQ(at(image, x, r5.bottom()), QColor(Qt::black));
  EXPECT_EQ(at(image, x, r5.top() - 1), QColor(Qt::black));
}

TEST_F(OwnerDrawnMenu, SeparatorLineRunsFromTwentyFourToTwoBeforeTheRightEdgeAtHalfHeight) {
  const QImage image = render(nullptr);
  const QRect r = menu.actionGeometry(separator);
  // R is one past the last column. With L = 0 and R = 100 the line covers columns 24 to 97, so R -
  // 3 is its last pixel and R - 2 is free again.
  const int L = r.left(), R = r.left() + r.width(), y = r.top() + r.height() / 2;
  // Going through rgb() cuts the palette colours to 8 bits per channel. QColor compares 16-bit
  // components, so a finer palette value would differ from the pixel.
  const QColor face = QColor(menu.palette().color(QPalette::Button).rgb()),
               window = QColor(menu.palette().color(QPalette::Base).rgb());
  EXPECT_EQ(at(image, L + 23, y), window);
  EXPECT_EQ(at(image, L + 24, y), face);
  EXPECT_EQ(at(image, R - 3, y), face);
  EXPECT_EQ(at(image, R - 2, y), window);
  // One row above the line is background again, which pins its upper edge.
  EXPECT_EQ(at(image, L + 40, y - 1), window);
  // Separators get no extra height; a TMenuItemEx gets its ItemHeight.
  const int plain = menu.actionGeometry(first).height();
  // The tall item has ItemHeight 9 and the first one the initial 2, so the rows differ by 7
  // pixels.
  EXPECT_EQ(menu.actionGeometry(tall).height(), plain + 7);
}

TEST_F(OwnerDrawnMenu, CheckedItemsShowTheirImageInASunkenFrameOrTheCheckMark) {
  const QImage image = render(nullptr);
  const QRect r = menu.actionGeometry(inRange);
  const int L = r.left(), T = r.top(), B = r.top() + r.height();
  // The 16-pixel image starts two pixels in from the left and top edges, so its opposite corner is
  // at offset 17.
  EXPECT_EQ(at(image, L + 2, T + 2), images.Image(3).pixelColor(0, 0));
  EXPECT_EQ(at(image, L + 17, T + 17), images.Image(3).pixelColor(15, 15));
  const QColor dark = QColor(menu.palette().color(QPalette::Dark).rgb()),
               light = QColor(menu.palette().color(QPalette::Light).rgb());
  // Dark lines at the top and left and light ones at the bottom and right make the frame look
  // sunken. It surrounds the image, with its right side in column 18, next to the image's last
  // column 17.
  EXPECT_EQ(at(image, L + 10, T + 1), dark);
  EXPECT_EQ(at(image, L, T + 10), dark);
  EXPECT_EQ(at(image, L + 10, B - 2), light);
  EXPECT_EQ(at(image, L + 18, T + 10), light);

  // Out of range: the check mark centred in the column, no image.
  const QRect o = menu.actionGeometry(outOfRange);
  // The mark is a 13 x 13 pattern in the 20-pixel column: (20 - 13) / 2 + 1 = 4, so it covers
  // columns 4 to 16.
  const int x = o.left() + (20 - 13) / 2 + 1, y = o.top() + (o.height() - 13) / 2 + 1;
  int black = 0;
  for (int dy = 0; dy < 13; ++dy)
    for (int dx = 0; dx < 13; ++dx) black += at(image, x + dx, y + dy) == QColor(Qt::black);
  // Asks for clearly more than stray pixels without fixing the exact shape of the mark.
  EXPECT_GT(black, 10);
  for (int i = 0; i < 5; ++i)
    EXPECT_NE(at(image, o.left() + 2, o.top() + 2), images.Image(i).pixelColor(0, 0));
  // The image list an owner hands over wins over the menu's own.
  ColourList other(8);
  // List is a reference, so assigning it replaces the list used for drawing. Index 7 of outOfRange
  // exists among the eight images of other, so an image now appears where the check mark was.
  MenuItemOwnerDrawHelper->OnGetImageList = [&](QObject* Sender, QMenu* Menu, TMenuItemEx*,
                                                VclImageList*& List) {
    EXPECT_EQ(Sender, MenuItemOwnerDrawHelper);
    EXPECT_EQ(Menu, &menu);
    List = &other;
  };
  const QImage swapped = render(nullptr);
  // The helper outlives this test while the handler refers to locals of it, so the handler must be
  // gone before they are.
  MenuItemOwnerDrawHelper->OnGetImageList = nullptr;
  EXPECT_EQ(at(swapped, o.left() + 2, o.top() + 2), other.Image(7).pixelColor(0, 0));
}

}  // namespace

namespace {

// The two looks of a menu built here, written as PNG files into the build folder for a look by
// eye (run with ctest -L screens): the program's own look (with an image list) and Qt's.
TEST(MenuScreens, WritesTheOwnerDrawnAndThePlainMenu) {
  // Outlives both passes of the loop, so the items of the first menu stay its children until the
  // test ends.
  QWidget owner;
  ColourList images(5);
  for (const bool ownLook : {true, false}) {
    TPopupMenu menu;
    // The image list is what switches to the program's own look; the second pass sets none and
    // gets Qt's drawing.
    if (ownLook) menu.SetImages(&images);
    TActionEx* open = action(&owner, QStringLiteral("&Öffnen"));
    open->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
    open->ImageIndex = 1;
    TMenuItemEx* def = MenuManager->CreatePopupMenuItem(&owner, &menu, nullptr, open, QString());
    def->Default = true;
    MenuManager->CreatePopupMenuItem(&owner, &menu, nullptr, nullptr, QStringLiteral("Ohne Aktion"));
    MenuManager->CreatePopupMenuItem(&owner, &menu, nullptr, nullptr, QStringLiteral("-"));
    MenuManager->CreateDefaultPopupMenuItem(&owner, &menu, nullptr, QStringLiteral("Mit Bild, markiert"),
                                            nullptr, 0, true, true, 3);
    // Checked but without an image, and highlighted below, so the picture shows the check mark on
    // a selected row.
    TMenuItemEx* checked = MenuManager->CreateDefaultPopupMenuItem(
        &owner, &menu, nullptr, QStringLiteral("Markiert"), nullptr, 0, true, true, -1);
    MenuManager->CreateDefaultPopupMenuItem(&owner, &menu, nullptr, QStringLiteral("&Spalten"), nullptr, 0,
                                            true, false, 2);
    MenuManager->CreateExtraPopupMenuItems(&owner, &menu, 4, open, nullptr, nullptr, nullptr, nullptr,
                                           nullptr);
    menu.popup(QPoint(40, 40));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    menu.setActiveAction(checked);
    // Each look has its own file name, so the second pass does not overwrite the first picture.
    const QString file = QDir::current().absoluteFilePath(ownLook ? QStringLiteral("menu-own-look.png")
                                                                  : QStringLiteral("menu-plain.png"));
    // Removes the picture of an earlier run, so that the size check below speaks for the file
    // written now.
    QFile::remove(file);
    ASSERT_TRUE(menu.grab().save(file));
    EXPECT_GT(QFileInfo(file).size(), 0);
    std::printf("Menu written to %s\n", qPrintable(file));
  }
}

}  // namespace
