/*
 * Wires tree lists to shared handlers and keeps their multi-column sort state. SetDefaultEvents
 * binds the handlers into a tree, and from then on the tree's own events drive the code. Header
 * clicks edit the header's sort column and its SubSortColumns list and then sort, while a right
 * click opens the one column menu, which stores, applies and deletes copies of that list in
 * SubSortColumnsRegistry. The sort state lives in the tree's header and columns, so the menu, the
 * click handler and ResortTree all read and write the same lists. The handler object must outlive
 * the trees it was bound to, because they hold its plain address.
 */
#include "TVJobs.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>

#include "ClipboardUtils.h"
#include "DialogService.h"
#include "LangUtils.h"
#include "LanguageClas.h"
#include "MenuManager.h"
#include "SpeicherManagerUtils.h"

TTVGlobalEventHandler* TVGlobalEventHandler = nullptr;
TTvColumnsMenu* TTvColumnsMenu::FInstance = nullptr;

namespace {

// Other shift-state bits, such as ssDouble, are masked out with this before a state is compared by
// equality; otherwise an extra bit would make a plain Ctrl or Shift command fail to match.
constexpr TShiftState kModifiers = TShiftState(ssShift) | ssCtrl | ssAlt;
const QColor kOddRowColor(255, 255, 240);
const QColor kEvenRowColor(235, 252, 251);

// Gives nullptr for a null sender or one that is not a tree, so each caller tests the result
// before using it.
TVirtualStringTree* treeOf(QObject* Sender) {
  return qobject_cast<TVirtualStringTree*>(Sender);
}

// Sorts with the hourglass cursor.
void sortWithWaitCursor(TVirtualStringTree* Tv, int Column, TSortDirection Direction) {
  WaitCursor();
  Tv->SortTree(Column, Direction);
  RestoreCursor();
}

void setHint(QAction* Item, const QString& Hint) {
  Item->setToolTip(Hint);
  Item->setStatusTip(Hint);
}

// By may be negative, and no limit is checked here, so the callers hold the lower and upper
// bounds. NodeHeightChanged is optional and runs after the new height is set, so it can read the
// final value from the node.
void resizeNode(TVirtualStringTree* Tv, PVirtualNode Node, int By,
                const std::function<void(PVirtualNode)>& NodeHeightChanged) {
  Tv->SetNodeHeight(Node, Node->NodeHeight + By);
  if (NodeHeightChanged) NodeHeightChanged(Node);
}

}  // namespace

// A loaded word list takes precedence; the built-in German texts, passed through LangText, serve
// only while LibL is null. A new number used by the menu therefore needs its own case here to have
// a text without the list.
QString TvWord(int Number) {
  if (LibL) return Gw(LibL, Number);
  switch (Number) {
    case 101:
      return LangText(QStringLiteral("Sortierung speichern"));
    case 493:
      return LangText(QStringLiteral("Spalten..."));
    case 494:
      return LangText(QStringLiteral("Nach dieser Spalte gruppieren"));
    case 495:
      return LangText(QStringLiteral("Sortierung anwenden"));
    case 496:
      return LangText(QStringLiteral("Sortierung löschen"));
    case 497:
      return LangText(
          QStringLiteral("Gruppiert die Liste nach der angeklickten Spalte oder hebt die Gruppierung auf"));
    case 498:
      return LangText(QStringLiteral("Speichert die Sortierung mit ihren Untersortierungen"));
    case 499:
      return LangText(QStringLiteral("Sortiert die Liste nach einer gespeicherten Sortierung"));
    case 500:
      return LangText(QStringLiteral("Löscht eine gespeicherte Sortierung"));
    case 501:
      return LangText(QStringLiteral("aufsteigend"));
    case 502:
      return LangText(QStringLiteral("absteigend"));
    default:
      return Gw(LibL, Number);
  }
}

// ---- the column menu ----

TTvColumnsMenu::TTvColumnsMenu() : FPopupMenu(new TPopupMenu()) {
  FPopupMenu->SetImages(nullptr);
}

// The entries are taken out through the menu manager while the pop-up still exists, and only then
// is the pop-up deleted. MenuManager may already be null when this runs.
TTvColumnsMenu::~TTvColumnsMenu() {
  if (MenuManager) MenuManager->ClearPopupMenuItems(this, FPopupMenu, false);
  delete FPopupMenu;
}

// Resetting the pointer lets a later Execute make a new instance instead of using the deleted one.
void TTvColumnsMenu::FreeInstance() {
  delete FInstance;
  FInstance = nullptr;
}

// Replaces the whole state of the shared menu, so no callback or tree from the previous opening
// survives. An event passed as null leaves out its entry or its check. With a null tree the state
// is still replaced, but build then returns without opening anything.
void TTvColumnsMenu::Execute(TVirtualStringTree* aTv, TTvCanColumnEvent aOnCanOfferColumn,
                             TTvCanEvent aOnCanSwitchVisible, TTvColumnEvent aOnSwitchVisible,
                             TTvColumnEvent aOnGroupColumnClick, TTvCanColumnEvent aOnCanGroupClickColumn,
                             TTvCanEvent aOnCanShowSortSubsets, int X, int Y) {
  if (!FInstance) FInstance = new TTvColumnsMenu();
  TTvColumnsMenu* m = FInstance;
  m->Tv = aTv;
  m->RightMouseClickColumn = -1;
  if (aTv) {
    // Section lookup works in header coordinates, so the tree-relative point is converted back.
    // logicalIndexAt gives -1 when no section lies under the point, and that value is kept as the
    // clicked column.
    const QPoint inHeader = aTv->header()->mapFrom(aTv, QPoint(X, Y));
    m->RightMouseClickColumn = aTv->header()->logicalIndexAt(inHeader.x());
  }
  m->OnCanOfferColumn = std::move(aOnCanOfferColumn);
  m->OnCanSwitchVisible = std::move(aOnCanSwitchVisible);
  m->OnSwitchVisible = std::move(aOnSwitchVisible);
  m->OnGroupColumnClick = std::move(aOnGroupColumnClick);
  m->OnCanGroupClickColumn = std::move(aOnCanGroupClickColumn);
  m->OnCanShowSortSubsets = std::move(aOnCanShowSortSubsets);
  m->build();
}

// Rebuilds all entries from the current callbacks and the tree's registry, then opens the pop-up
// at the mouse cursor, not at the X and Y given to Execute. Each action checks Tv again when it
// runs, because the QPointer becomes null if the tree is destroyed in the meantime.
void TTvColumnsMenu::build() {
  if (!Tv || !MenuManager) return;
  TVirtualStringTree* tv = Tv;
  tv->setFocus();
  MenuManager->ClearPopupMenuItems(this, FPopupMenu, false);
  // Copied so that the group action keeps the column of this opening, whatever
  // RightMouseClickColumn holds when the action runs.
  const int column = RightMouseClickColumn;

  if (OnCanSwitchVisible) {
    MenuManager->CreateDefaultPopupMenuItem(
        this, FPopupMenu, nullptr, TvWord(493),
        [this](QObject*) {
          if (Tv && EventHandler) EventHandler->ExecuteTvColumns(Tv.data());
        },
        tvmenu::Columns, true, false, -1);
  }
  if (OnGroupColumnClick) {
    const bool checked = tv->ActiveGroupColumn == column;
    // With at most one node, grouping is offered only when this column is already the grouped one,
    // so that it can still be lifted. With more nodes the callback decides, and without a callback
    // the entry is enabled.
    bool enabled = checked;
    if (tv->TotalCount() > 1) enabled = !OnCanGroupClickColumn || OnCanGroupClickColumn(this, tv, column);
    TMenuItemEx* item = MenuManager->CreateDefaultPopupMenuItem(
        this, FPopupMenu, nullptr, TvWord(494) + QStringLiteral(" (Strg+Alt+G)"),
        [this, column](QObject*) {
          if (Tv && OnGroupColumnClick) OnGroupColumnClick(this, Tv.data(), column);
        },
        tvmenu::Group, enabled, checked, -1);
    setHint(item, TvWord(497));
  }
  if (OnCanShowSortSubsets && OnCanShowSortSubsets(this, tv)) {
    MenuManager->CreateDefaultPopupMenuItem(this, FPopupMenu, nullptr, QStringLiteral("-"), nullptr, 0, true,
                                            false, -1);
    const TVirtualTreeColumns* columns = tv->Header()->Columns();
    const TSubSortColumnsRegistry& registry = columns->SubSortColumnsRegistry;
    // Saving needs both a main sort column and at least one sub-sort entry; a list sorted by a
    // single column cannot be stored.
    TMenuItemEx* save = MenuManager->CreateDefaultPopupMenuItem(
        this, FPopupMenu, nullptr, TvWord(101), [this](QObject*) { saveSubset(); }, tvmenu::SaveSubset,
        tv->Header()->SortColumn() >= 0 && !columns->SubSortColumns.isEmpty(), false, -1);
    setHint(save, TvWord(498));

    TMenuItemEx* apply = MenuManager->CreateDefaultPopupMenuItem(
        this, FPopupMenu, nullptr, TvWord(495), nullptr, tvmenu::ApplySubset, !registry.isEmpty(), false, -1);
    setHint(apply, TvWord(499));
    // Sub-entry tags count up from the command's tag: with ApplySubset 82 and MaxSubsets 100,
    // indexes 0 to 99 take 82 to 181, just below DeleteSubset at 182. Raising the limit means
    // moving DeleteSubset as well.
    for (int i = 0; i < registry.size(); ++i)
      MenuManager->CreateDefaultPopupMenuItem(
          this, FPopupMenu, apply, GetSortSubsetString(registry[i]), [this, i](QObject*) { applySubset(i); },
          tvmenu::ApplySubset + i, true, false, -1);

    TMenuItemEx* remove =
        MenuManager->CreateDefaultPopupMenuItem(this, FPopupMenu, nullptr, TvWord(496), nullptr,
                                                tvmenu::DeleteSubset, !registry.isEmpty(), false, -1);
    setHint(remove, TvWord(500));
    for (int i = 0; i < registry.size(); ++i)
      MenuManager->CreateDefaultPopupMenuItem(
          this, FPopupMenu, remove, GetSortSubsetString(registry[i]),
          [this, i](QObject*) { deleteSubset(i); }, tvmenu::DeleteSubset + i, true, false, -1);
  }
  FPopupMenu->popup(QCursor::pos());
}

// Appends a copy of the current sub-sorting to the registry unless an equal one is there. Two
// subsets count as equal when they have the same number of entries and the same description apart
// from case, so the comparison goes by column captions and directions and not by column indexes.
void TTvColumnsMenu::saveSubset() {
  if (!Tv) return;
  TVirtualTreeColumns* columns = Tv->Header()->Columns();
  const TSubSortColumns& current = columns->SubSortColumns;
  const QString description = GetSortSubsetString(current);
  for (const TSubSortColumns& stored : columns->SubSortColumnsRegistry)
    if (stored.size() == current.size() &&
        GetSortSubsetString(stored).compare(description, Qt::CaseInsensitive) == 0)
      return;
  columns->SubSortColumnsRegistry.append(current);
}

// Makes a stored subset the current sorting. The index is checked against the registry again, as
// it was fixed when the menu was built. Main column, direction, sub-sort list and last index are
// all set before the sort runs.
void TTvColumnsMenu::applySubset(int Index) {
  // Sub-entries beyond the command tags' range do nothing.
  if (!Tv || Index >= tvmenu::MaxSubsets) return;
  TVirtualTreeColumns* columns = Tv->Header()->Columns();
  if (Index < 0 || Index >= columns->SubSortColumnsRegistry.size()) return;
  const TSubSortColumns subset = columns->SubSortColumnsRegistry[Index];
  if (subset.isEmpty()) return;
  Tv->Header()->SetSortColumn(subset.first().MainColumn);
  Tv->Header()->SetSortDirection(subset.first().MainColumnSortDirection);
  // A copy: flipping a direction later must not change the stored subset.
  columns->SubSortColumns = subset;
  columns->LastSubSortColumnsIndex = Index;
  sortWithWaitCursor(Tv, Tv->Header()->SortColumn(), Tv->Header()->SortDirection());
  // Both viewports are repainted: the rows have moved, and the header's sort glyphs depend on
  // SubSortColumns through OnHeaderDrawQueryElements.
  Tv->viewport()->update();
  Tv->header()->viewport()->update();
}

// Removing an entry moves the later ones down by one, so the indexes held by the menu's actions
// are valid only until the next change of the registry. An index out of range does nothing.
void TTvColumnsMenu::deleteSubset(int Index) {
  if (!Tv || Index >= tvmenu::MaxSubsets) return;
  TSubSortColumnsRegistry& registry = Tv->Header()->Columns()->SubSortColumnsRegistry;
  if (Index >= 0 && Index < registry.size()) registry.removeAt(Index);
}

QString TTvColumnsMenu::GetSortSubsetString(const TSubSortColumns& SubSortColumns) const {
  return GetSortSubsetString(Tv.data(), SubSortColumns);
}

// The main column and its direction are taken from the first entry alone; the main-column fields
// of later entries are not read. Without a tree, or for a column that no longer exists, the
// caption is empty but the direction word still appears.
QString TTvColumnsMenu::GetSortSubsetString(const TVirtualStringTree* Tv,
                                            const TSubSortColumns& SubSortColumns) {
  if (SubSortColumns.isEmpty()) return QString();
  const auto caption = [Tv](int Column) {
    const TVirtualTreeColumn* c = Tv ? Tv->Header()->Columns()->Items(Column) : nullptr;
    return c ? c->Text() : QString();
  };
  const auto direction = [](TSortDirection D) { return TvWord(D == SortDirectionAscending ? 501 : 502); };
  const TSubSortColumn& first = SubSortColumns.first();
  QString s = caption(first.MainColumn) + QLatin1Char(' ') + direction(first.MainColumnSortDirection) +
              QStringLiteral(", ");
  for (const TSubSortColumn& e : SubSortColumns)
    s += caption(e.ColumnIndex) + QLatin1Char(' ') + direction(e.SortDirection) + QStringLiteral(", ");
  // Each part ends in a comma and a space, so the last pair is cut off in two steps: "Datum
  // aufsteigend, Betreff absteigend, " loses first the space and then the comma.
  if (s.endsWith(QLatin1Char(' '))) s.chop(1);
  if (s.endsWith(QLatin1Char(','))) s.chop(1);
  return s;
}

// ---- the handlers ----

TTVGlobalEventHandler::~TTVGlobalEventHandler() {
  TTvColumnsMenu::FreeInstance();
}

// The three owner events are replaced on every call, even by empty ones. A Want flag that is false
// leaves an earlier handler in place, except for incremental search, whose mode is set either way.
// The handlers are bound to this object by plain pointer.
void TTVGlobalEventHandler::SetDefaultEvents(
    TVirtualStringTree* Tv, TSimpleEvent OnSetActions, std::function<void(QObject*)> OnactEdit,
    bool WantOnAdvancedHeaderDraw, bool WantOnBeforeItemErase, bool WantOnDblClick, bool WantOnFocusChanged,
    bool WantOnHeaderClick, bool WantOnHeaderDrawQueryElements, bool WantOnHeaderMouseDown,
    bool WantOnIncrementalSearch, bool WantOnKeyAction, bool WantOnKeyDown, bool WantOnKeyPress,
    bool WantOnKeyUp, bool WantOnMouseUp, TOnDragUpDownNode OnDragUpDownNode) {
  if (!Tv) return;
  Tv->OnSetActions = std::move(OnSetActions);
  Tv->OnactEdit = std::move(OnactEdit);
  Tv->OnDragUpDownNode = std::move(OnDragUpDownNode);
  using namespace std::placeholders;
  if (WantOnAdvancedHeaderDraw)
    Tv->OnAdvancedHeaderDraw = std::bind(&TTVGlobalEventHandler::OnAdvancedHeaderDraw, this, _1, _2, _3, _4);
  if (WantOnBeforeItemErase)
    Tv->OnBeforeItemErase =
        std::bind(&TTVGlobalEventHandler::OnBeforeItemErase, this, _1, _2, _3, _4, _5, _6);
  if (WantOnDblClick) Tv->OnDblClick = std::bind(&TTVGlobalEventHandler::OnDblClick, this, _1);
  if (WantOnFocusChanged)
    Tv->OnFocusChanged = std::bind(&TTVGlobalEventHandler::OnFocusChanged, this, _1, _2, _3);
  if (WantOnHeaderClick) Tv->OnHeaderClick = std::bind(&TTVGlobalEventHandler::OnHeaderClick, this, _1, _2);
  if (WantOnHeaderDrawQueryElements)
    Tv->OnHeaderDrawQueryElements =
        std::bind(&TTVGlobalEventHandler::OnHeaderDrawQueryElements, this, _1, _2, _3);
  if (WantOnHeaderMouseDown)
    Tv->OnHeaderMouseDown = std::bind(&TTVGlobalEventHandler::OnHeaderMouseDown, this, _1, _2, _3, _4, _5);
  // The mode also steers OnKeyPress: with isAll typed characters are left to the search, with
  // isNone they may open the cell editor.
  if (WantOnIncrementalSearch) {
    Tv->OnIncrementalSearch = std::bind(&TTVGlobalEventHandler::OnIncrementalSearch, this, _1, _2, _3, _4);
    Tv->IncrementalSearch = isAll;
  } else {
    Tv->IncrementalSearch = isNone;
  }
  if (WantOnKeyAction) Tv->OnKeyAction = std::bind(&TTVGlobalEventHandler::OnKeyAction, this, _1, _2, _3, _4);
  if (WantOnKeyDown) Tv->OnKeyDown = std::bind(&TTVGlobalEventHandler::OnKeyDown, this, _1, _2, _3);
  if (WantOnKeyPress) Tv->OnKeyPress = std::bind(&TTVGlobalEventHandler::OnKeyPress, this, _1, _2);
  if (WantOnKeyUp) Tv->OnKeyUp = std::bind(&TTVGlobalEventHandler::OnKeyUp, this, _1, _2, _3);
  if (WantOnMouseUp) Tv->OnMouseUp = std::bind(&TTVGlobalEventHandler::OnMouseUp, this, _1, _2, _3, _4, _5);
}

// Focus changes, key actions, released keys and released mouse buttons all end here, so the
// owner's callback runs often and can fire several times for one user action.
void TTVGlobalEventHandler::DoSetActions(QObject* Sender) {
  if (TVirtualStringTree* tv = treeOf(Sender); tv && tv->OnSetActions) tv->OnSetActions();
}

void TTVGlobalEventHandler::DoactEdit(QObject* Sender) {
  if (TVirtualStringTree* tv = treeOf(Sender); tv && tv->OnactEdit) tv->OnactEdit(Sender);
}

void TTVGlobalEventHandler::DoDragUpDownNode(TVirtualStringTree* Sender, PVirtualNode Node, bool Up) {
  if (Sender && Sender->OnDragUpDownNode) Sender->OnDragUpDownNode(Sender, Node, Up);
}

void TTVGlobalEventHandler::OnFocusChanged(TVirtualStringTree* Sender, PVirtualNode, int) {
  DoSetActions(Sender);
}

void TTVGlobalEventHandler::OnKeyAction(TVirtualStringTree* Sender, quint16&, TShiftState&, bool&) {
  DoSetActions(Sender);
}

void TTVGlobalEventHandler::OnKeyUp(QObject* Sender, quint16&, TShiftState) {
  DoSetActions(Sender);
}

void TTVGlobalEventHandler::OnMouseUp(QObject* Sender, TMouseButton, TShiftState, int, int) {
  DoSetActions(Sender);
}

void TTVGlobalEventHandler::OnDblClick(QObject* Sender) {
  DoactEdit(Sender);
}

// Draws nothing, but installing it has an effect: plainToggle accepts Shift and Ctrl clicks only
// for a tree that has both this event and OnHeaderDrawQueryElements set.
void TTVGlobalEventHandler::OnAdvancedHeaderDraw(TVTHeader*, QPainter*, int, const QRect&) {}

// Alternating colours are switched on per tree by a DefaultText that begins with "1"; otherwise
// the default erase is used. The absolute index decides the colour, so index 0 gets the even
// colour and index 1 the odd one.
void TTVGlobalEventHandler::OnBeforeItemErase(TVirtualStringTree* Sender, QPainter*, PVirtualNode Node,
                                              const QRect&, QColor& ItemColor,
                                              TItemEraseAction& EraseAction) {
  if (!Sender || !Node || !Sender->DefaultText.startsWith(QLatin1Char('1'))) {
    EraseAction = TItemEraseAction::eaDefault;
    return;
  }
  ItemColor = Sender->AbsoluteIndex(Node) % 2 == 1 ? kOddRowColor : kEvenRowColor;
  EraseAction = TItemEraseAction::eaColor;
}

// Only the left button counts. A single click goes on to the sort logic; a double click fits
// column widths, all of them with Ctrl and otherwise one, and needs a text event and an existing
// column.
void TTVGlobalEventHandler::OnHeaderClick(TVTHeader* Sender, const TVTHeaderHitInfo& HitInfo) {
  if (!Sender || HitInfo.Button != TMouseButton::mbLeft) return;
  TVirtualStringTree* tv = Sender->Treeview();
  if (!HitInfo.Shift.testFlag(ssDouble)) {
    DoTvHeaderClickEx(Sender, HitInfo.Column, HitInfo.Button, HitInfo.Shift & ~TShiftState(ssDouble),
                      HitInfo.X, HitInfo.Y);
    return;
  }
  TVirtualTreeColumns* columns = Sender->Columns();
  if (!tv->OnGetText || !columns->Items(HitInfo.Column)) return;
  if (HitInfo.Shift.testFlag(ssCtrl)) {
    Sender->AutoFitColumns();
    return;
  }
  int column = HitInfo.Column;
  // The right edge is in viewport coordinates, so horizontal scrolling is already included. With a
  // section starting at 100 and 80 wide the edge is 180, and a click at X 175 keeps the clicked
  // column.
  const int right = tv->header()->sectionViewportPosition(column) + tv->header()->sectionSize(column);
  // A double click on the left border of a column means the column before it.
  if (HitInfo.X < right - 10) column = columns->ColumnFromPosition(columns->Items(column)->Position() - 1);
  Sender->FitColumn(column);
}

// Only ever switches the glyph on, for columns in the sub-sort list. For other columns, the main
// sort column included, the value passed in stands.
void TTVGlobalEventHandler::OnHeaderDrawQueryElements(TVTHeader* Sender, int Column, bool& ShowSortGlyph) {
  if (!Sender) return;
  for (const TSubSortColumn& entry : Sender->Columns()->SubSortColumns)
    if (entry.ColumnIndex == Column) ShowSortGlyph = true;
}

// Converts the header point to tree coordinates because Execute expects them and maps them back
// itself. No group check is passed, so the group entry is enabled as soon as the tree has more
// than one node.
void TTVGlobalEventHandler::OnHeaderMouseDown(TVTHeader* Sender, TMouseButton Button, TShiftState, int X,
                                              int Y) {
  if (!Sender || Button != TMouseButton::mbRight) return;
  TVirtualStringTree* tv = Sender->Treeview();
  const QPoint inTree = tv->header()->mapTo(tv, QPoint(X, Y));
  using namespace std::placeholders;
  TTvColumnsMenu::Execute(tv, nullptr, std::bind(&TTVGlobalEventHandler::OnCanSwitchVisible, this, _1, _2),
                          nullptr, std::bind(&TTVGlobalEventHandler::OnGroupColumnClick, this, _1, _2, _3),
                          nullptr, std::bind(&TTVGlobalEventHandler::OnCanShowSortSubsets, this, _1, _2),
                          inTree.x(), inTree.y());
}

// Result follows the usual comparison order, with 0 for a match. While no column is focused,
// column 0 is searched. An empty text never matches, nor does a node below the top level when the
// mode is isVisibleOnly.
void TTVGlobalEventHandler::OnIncrementalSearch(TVirtualStringTree* Sender, PVirtualNode Node,
                                                const QString& SearchText, int& Result) {
  if (!Sender || !Node) return;
  const QString text = Sender->Text(Node, qMax(0, Sender->FocusedColumn()));
  if (text.isEmpty() || (Node->Parent != Sender->RootNode() && Sender->IncrementalSearch == isVisibleOnly)) {
    Result = -1;
    return;
  }
  const qsizetype n = qMin(SearchText.size(), text.size());
  // Only the leading part is compared, without regard to case: the search text "be" against
  // "Betreff" compares "BE" with "Be" and gives 0.
  Result = SearchText.toUpper().left(n).compare(text.left(n), Qt::CaseInsensitive);
}

void TTVGlobalEventHandler::OnKeyDown(QObject* Sender, quint16& Key, TShiftState Shift) {
  if (TVirtualStringTree* tv = treeOf(Sender)) HandleKeyDown(tv, Key, Shift);
}

// Enter raises the owner's edit event and is consumed. Other characters may start a cell edit, but
// only while incremental search is off, since both would claim the same keys.
void TTVGlobalEventHandler::OnKeyPress(QObject* Sender, QChar& Key) {
  TVirtualStringTree* tv = treeOf(Sender);
  if (!tv) return;
  if (Key == QChar(u'\r')) {
    Key = QChar();
    DoactEdit(Sender);
    return;
  }
  if (tv->IncrementalSearch != isNone) return;
  const char16_t c = Key.unicode();
  const bool starts = c == u'\b' || QStringView(u"*+,-./").contains(Key) || (c >= u'0' && c <= u'9') ||
                      (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
                      QStringView(u"ÄÖÜäöü").contains(Key);
  // No edit while no column is focused.
  if (starts && tv->FocusedColumn() != -1 && tv->EditNode(tv->FocusedNode(), tv->FocusedColumn(), Key))
    Key = QChar();
}

bool TTVGlobalEventHandler::OnCanShowSortSubsets(QObject*, TVirtualStringTree*) {
  return true;
}

bool TTVGlobalEventHandler::OnCanSwitchVisible(QObject*, TVirtualStringTree*) {
  return true;
}

// A second click on the grouped column lifts the grouping: with column 3 active, clicking 3 stores
// -1. The fill event receives the clicked column in both cases, so ActiveGroupColumn must be set
// before it and tells the two apart.
void TTVGlobalEventHandler::OnGroupColumnClick(QObject*, TVirtualStringTree* Tv, int Column) {
  if (!Tv) return;
  Tv->ActiveGroupColumn = Tv->ActiveGroupColumn == Column ? -1 : Column;
  if (Tv->OnFillTv) Tv->OnFillTv(Tv, Column);
}

// A click on another column makes it the sort column and keeps the present direction; a click on
// the sort column reverses the direction. The sub-sort list is not touched here, so callers clear
// it when that is wanted.
void TTVGlobalEventHandler::plainToggle(TVirtualStringTree* Tv, int Column, TShiftState Shift) {
  // Only a tree that draws the sub-sort glyphs itself takes a modified click as a plain one.
  if (!(Tv->OnAdvancedHeaderDraw && Tv->OnHeaderDrawQueryElements) &&
      (Shift & (TShiftState(ssShift) | ssCtrl)))
    return;
  TVTHeader* header = Tv->Header();
  if (Column != header->SortColumn())
    header->SetSortColumn(Column);
  else
    header->SetSortDirection(header->SortDirection() == SortDirectionAscending ? SortDirectionDescending
                                                                               : SortDirectionAscending);
  // Column -1 means no sorting, so the header state is stored but there is nothing to sort by.
  if (Column == -1) return;
  sortWithWaitCursor(Tv, Column, header->SortDirection());
}

// Without modifiers the click sorts by one column. Shift adds a sub-sort column or reverses it,
// Ctrl removes one, and Shift with Ctrl drops the sort column and refills the tree. Alt alone, or
// all three together, does nothing.
void TTVGlobalEventHandler::DoTvHeaderClickEx(TVTHeader* Sender, int Column, TMouseButton, TShiftState Shift,
                                              int, int) {
  if (!Sender) return;
  TVirtualStringTree* tv = Sender->Treeview();
  TVirtualTreeColumns* columns = Sender->Columns();
  TSubSortColumns& subSort = columns->SubSortColumns;
  const int sortColumn = Sender->SortColumn();
  const TShiftState modifiers = Shift & kModifiers;
  const auto entryOf = [&subSort](int C) {
    for (int i = 0; i < subSort.size(); ++i)
      if (subSort[i].ColumnIndex == C) return i;
    return -1;
  };

  if (modifiers == TShiftState()) {
    // A plain click starts a new sorting, so the old sub-sort entries must go before the tree is
    // sorted.
    subSort.clear();
    plainToggle(tv, Column, Shift);
  } else if (modifiers == (TShiftState(ssShift) | ssCtrl)) {
    Sender->SetSortColumn(-1);
    if (tv->OnFillTv) tv->OnFillTv(tv, -1);
  } else if (modifiers.testFlag(ssShift) && !modifiers.testFlag(ssCtrl)) {
    // A sub-sort needs a main column and must differ from it, so without a main column, or on the
    // main column itself, the modified click is handed to plainToggle.
    if (sortColumn < 0 || Column == sortColumn) {
      plainToggle(tv, Column, Shift);
      return;
    }
    const TSortDirection direction = Sender->SortDirection();
    if (const int i = entryOf(Column); i >= 0) {
      subSort[i].SortDirection = subSort[i].SortDirection == SortDirectionAscending ? SortDirectionDescending
                                                                                    : SortDirectionAscending;
    } else {
      // A new entry starts with the main column's direction. Sorted by column 2 ascending, Shift
      // and a click on 5 append column 5 ascending under main column 2; a second such click finds
      // the entry and turns 5 to descending.
      subSort.append(TSubSortColumn{Column, direction, sortColumn, direction});
    }
    // The main direction may have been reversed since the first entry was made. The first entry is
    // the one read when a subset is described or applied, so it is brought up to date here.
    subSort.first().MainColumnSortDirection = direction;
    sortWithWaitCursor(tv, sortColumn, direction);
    tv->header()->viewport()->update();
  } else if (modifiers.testFlag(ssCtrl) && !modifiers.testFlag(ssShift)) {
    if (sortColumn < 0 || Column == sortColumn) {
      plainToggle(tv, Column, Shift);
      return;
    }
    // A column that is not in the list is ignored, without a new sort.
    if (const int i = entryOf(Column); i >= 0) {
      subSort.removeAt(i);
      sortWithWaitCursor(tv, sortColumn, Sender->SortDirection());
      tv->header()->viewport()->update();
    }
  }
}

// One chain of exact modifier matches, so a command added here must not share its modifiers and
// key with an earlier branch. OnKeyDown passes no NodeHeightChanged; an owner that needs to follow
// node heights calls this directly.
void TTVGlobalEventHandler::HandleKeyDown(TVirtualStringTree* Tv, quint16& Key, TShiftState Shift,
                                          const std::function<void(PVirtualNode)>& NodeHeightChanged) {
  if (!Tv) return;
  namespace vk = Fmx::vk;
  const TShiftState s = Shift & kModifiers;
  const TShiftState alt(ssAlt), ctrl(ssCtrl), ctrlAlt = TShiftState(ssCtrl) | ssAlt,
                                              ctrlShift = TShiftState(ssCtrl) | ssShift, all = kModifiers;
  constexpr quint16 plusKey = 187;  // the main keyboard's "+"
  PVirtualNode focused = Tv->FocusedNode();
  TVirtualTreeColumns* columns = Tv->Header()->Columns();
  // Null while no column is focused, so the branches that use it test it first. In the width
  // commands the key then stays unconsumed.
  TVirtualTreeColumn* focusedColumn = columns->Items(Tv->FocusedColumn());
  // The header follows the default row height up to 26: a height of 18 gives 18, a height of 30
  // gives 26.
  const auto headerHeight = [Tv] { Tv->Header()->SetHeight(qMin(Tv->DefaultNodeHeight(), 26)); };

  if (s == alt && (Key == vk::Multiply || Key == plusKey)) {
    WaitCursor();
    Tv->FullExpand();
    RestoreCursor();
    Key = 0;
  } else if (s == alt && (Key == vk::Divide || Key == '7')) {
    Tv->FullCollapse();
    Key = 0;
  } else if (s == alt && (Key == vk::Left || Key == vk::Right)) {
    // A top-level node has the tree's root node as its parent, which must not be focused, so for
    // such a node the key is consumed without a move.
    if (focused && focused->Parent && focused->Parent != Tv->RootNode()) {
      PVirtualNode parent = focused->Parent;
      Tv->SetFocusedNode(parent);
      Tv->ClearSelection();
      if (Key == vk::Left) {
        Tv->SetSelected(parent, true);
      } else if (PVirtualNode next = Tv->GetNextSibling(parent)) {
        Tv->SetFocusedNode(next);
        Tv->SetSelected(next, true);
      }
    }
    Key = 0;
  } else if (s == ctrlAlt && (Key == vk::Up || Key == vk::Down)) {
    if (focused && Tv->OnDragUpDownNode) DoDragUpDownNode(Tv, focused, Key == vk::Up);
    Key = 0;
  } else if (s == ctrl && (Key == vk::Right || Key == vk::Left)) {
    if (focusedColumn) {
      focusedColumn->SetWidth(focusedColumn->Width() + (Key == vk::Right ? 2 : -2));
      Key = 0;
    }
  } else if (s == ctrl && Key == vk::Up) {
    // Two limits apply: the default height stops at 10, and a single node is not reduced below 2.
    // Nodes carry their own height, so each is changed along with the default, and differences
    // between them remain unless the limit of 2 is reached.
    if (Tv->DefaultNodeHeight() > 10) {
      Tv->SetDefaultNodeHeight(Tv->DefaultNodeHeight() - 1);
      for (PVirtualNode n = Tv->GetFirst(); n; n = Tv->GetNext(n))
        if (n->NodeHeight > 2) resizeNode(Tv, n, -1, NodeHeightChanged);
      headerHeight();
    }
    Key = 0;
  } else if (s == ctrl && Key == vk::Down) {
    Tv->SetDefaultNodeHeight(Tv->DefaultNodeHeight() + 1);
    for (PVirtualNode n = Tv->GetFirst(); n; n = Tv->GetNext(n)) resizeNode(Tv, n, 1, NodeHeightChanged);
    headerHeight();
    Key = 0;
  } else if (s == ctrl && (Key == 'C' || Key == vk::Insert)) {
    // While no column is focused the main column's text, as the owner's text event expects
    // a column.
    if (focused) SetClipboardText(Tv->Text(focused, qMax(0, Tv->FocusedColumn())));
  } else if ((s == ctrl && Key == 'V') || (s == TShiftState(ssShift) && Key == vk::Insert)) {
    // Pasting goes through the cell editor, so it happens only where the tree allows an edit. The
    // edit is ended at once and the focus returned to the tree, which leaves no open editor
    // behind.
    if (focused && focusedColumn && Tv->EditNode(focused, Tv->FocusedColumn())) {
      if (QLineEdit* editor = Tv->EditorWidget()) editor->paste();
      Tv->EndEditNode();
      Tv->setFocus();
    }
  } else if (s == ctrlShift && (Key == vk::Right || Key == vk::Left)) {
    if (focusedColumn) {
      for (int i = 0; i < columns->Count(); ++i)
        columns->Items(i)->SetWidth(columns->Items(i)->Width() + (Key == vk::Right ? 2 : -2));
      Key = 0;
    }
  } else if (s == ctrlShift && (Key == vk::Up || Key == vk::Down)) {
    QList<PVirtualNode> nodes = Tv->SelectedNodes();
    // With several nodes selected all of them are resized; otherwise only the focused node is,
    // even if the single selected node is another one. Heights stay between 2 and 1000 here.
    if (nodes.size() <= 1) nodes = focused ? QList<PVirtualNode>{focused} : QList<PVirtualNode>{};
    for (PVirtualNode n : nodes) {
      if (Key == vk::Up && n->NodeHeight > 2) resizeNode(Tv, n, -1, NodeHeightChanged);
      if (Key == vk::Down && n->NodeHeight < 1000) resizeNode(Tv, n, 1, NodeHeightChanged);
    }
    Key = 0;
  } else if (s == all && (Key == vk::Add || Key == vk::Subtract)) {
    QFont font = Tv->font();
    const int by = Key == vk::Add ? 1 : -1;
    // Qt reports a point size of -1 for a font whose size was set in pixels, so the unit in use is
    // changed and the other left alone. The size does not fall below 1. The header font takes over
    // only the size and keeps its family and style.
    if (font.pointSize() > 0)
      font.setPointSize(qMax(1, font.pointSize() + by));
    else
      font.setPixelSize(qMax(1, font.pixelSize() + by));
    Tv->setFont(font);
    QFont headerFont = Tv->Header()->Font();
    if (font.pointSize() > 0)
      headerFont.setPointSize(font.pointSize());
    else
      headerFont.setPixelSize(font.pixelSize());
    Tv->Header()->SetFont(headerFont);
    Key = 0;
  } else if (s == all && Key == 'F') {
    QFont font = Tv->font();
    font.setBold(!font.bold());
    Tv->setFont(font);
    QFont headerFont = Tv->Header()->Font();
    headerFont.setBold(font.bold());
    Tv->Header()->SetFont(headerFont);
    Key = 0;
  } else if (s == all && (Key == 'S' || Key == 'H')) {
    QFont font = Key == 'S' ? Tv->font() : Tv->Header()->Font();
    // The chosen font is applied only when the dialog is confirmed, but the key is consumed either
    // way.
    if (DialogService::Current().SelectFont(font, Tv)) {
      if (Key == 'S')
        Tv->setFont(font);
      else
        Tv->Header()->SetFont(font);
    }
    Key = 0;
  } else if (s == all && (Key == vk::Right || Key == vk::Left)) {
    Tv->SetIndent(Tv->Indent() + (Key == vk::Right ? 1 : -1));
    Key = 0;
  }
}

// ---- shared operations ----

bool CancelTreeEditing(QWidget* Form) {
  QWidget* form = Form ? Form : QApplication::activeWindow();
  if (!form) return false;
  auto* editor = qobject_cast<QLineEdit*>(form->focusWidget());
  if (!editor) return false;
  for (QWidget* w = editor->parentWidget(); w; w = w->parentWidget()) {
    auto* tv = qobject_cast<TVirtualStringTree*>(w);
    if (!tv) continue;
    if (!tv->IsEditing() || tv->EditorWidget() != editor) return false;
    try {
      tv->CancelEditNode();
      tv->setFocus();
    } catch (...) {
      // A failing cancel leaves the tree as it is; the answer stays yes.
    }
    return true;
  }
  return false;
}

// Does nothing while the tree has no sort column. A valid last index brings the stored subset back
// into the header before sorting; otherwise the current column, direction and sub-sort list are
// used as they are.
void ResortTree(TVirtualStringTree* Tv) {
  if (!Tv || Tv->Header()->SortColumn() < 0) return;
  TVTHeader* header = Tv->Header();
  TVirtualTreeColumns* columns = header->Columns();
  const int i = columns->LastSubSortColumnsIndex;
  if (i >= 0 && i < columns->SubSortColumnsRegistry.size() && !columns->SubSortColumnsRegistry[i].isEmpty()) {
    const TSubSortColumns subset = columns->SubSortColumnsRegistry[i];
    header->SetSortColumn(subset.first().MainColumn);
    // Written again after SetSortColumn, so the index read at the start stands whatever the setter
    // did to it. Keep this order.
    columns->LastSubSortColumnsIndex = i;
    header->SetSortDirection(subset.first().MainColumnSortDirection);
    columns->SubSortColumns = subset;
  }
  Tv->SortTree(header->SortColumn(), header->SortDirection());
}

void SetFixedColumn(bool Fixed, TVirtualStringTree* Tv) {
  if (!Tv) return;
  Tv->FixedColumn = Fixed;
  TVirtualTreeColumns* columns = Tv->Header()->Columns();
  if (Fixed) {
    if (TVirtualTreeColumn* first = columns->Items(columns->GetFirstVisibleColumn()))
      first->SetOptions(first->Options() | coFixed);
  } else {
    // All columns are cleared, not just the first visible one, because the column that was fixed
    // earlier may have been moved or hidden since.
    for (int i = 0; i < columns->Count(); ++i) {
      TVirtualTreeColumn* column = columns->Items(i);
      column->SetOptions(column->Options() & ~TVTColumnOptions(coFixed));
    }
  }
  Tv->viewport()->update();
}
