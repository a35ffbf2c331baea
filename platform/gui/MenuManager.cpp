/*
 * Builds menus in code from TMenuItem actions, searches and clears them, and paints those that
 * have an image list in a look of their own. The creating methods of TMenuManager make an item,
 * fill it and hang it through place() below a parent item or directly in the pop-up menu. An item
 * bound to an action copies that action's state on every change and triggers it when chosen. For
 * painting, TPopupMenu notes the action while QMenu fills the style option, and the menu's style
 * reads it back to measure or draw the row, so the option has to be made first.
 */
#include "MenuManager.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>
#include <QTextEdit>

#include "ActionManager.h"
#include "VclImageList.h"

bool GlobalNoPopupMenuImageIndex = false;
// May stay null: the code here tests it before use. Without it, menus get no edit items, no
// substitute image list and the default extra item height.
TMenuItemOwnerDrawHelper* MenuItemOwnerDrawHelper = nullptr;
TMenuManager* MenuManager = nullptr;

namespace {

// Gives separators the caption "-" for plain actions too, so searching and measuring treat both
// kinds of action alike.
QString captionOf(const QAction* Item) {
  if (const auto* item = qobject_cast<const TMenuItem*>(Item)) return item->Caption();
  return Item->isSeparator() ? QStringLiteral("-") : Item->text();
}

// The program's menu look, drawn for menus that have an image list.
class OwnerDrawMenuStyle : public QProxyStyle {
 public:
  static constexpr int CheckSize = 13;

  void drawControl(ControlElement Element, const QStyleOption* Option, QPainter* Painter,
                   const QWidget* Widget) const override {
    const auto* menu = qobject_cast<const TPopupMenu*>(Widget);
    const auto* opt = qstyleoption_cast<const QStyleOptionMenuItem*>(Option);
    // Anything but a menu row of a TPopupMenu with a noted action goes to the base style, since
    // the option alone does not say which action it describes.
    if (Element != CE_MenuItem || !menu || !opt || !menu->StyledAction()) {
      QProxyStyle::drawControl(Element, Option, Painter, Widget);
      return;
    }
    drawItem(menu, const_cast<QAction*>(menu->StyledAction()), *opt, *Painter);
  }

  QSize sizeFromContents(ContentsType Type, const QStyleOption* Option, const QSize& Size,
                         const QWidget* Widget) const override {
    QSize size = QProxyStyle::sizeFromContents(Type, Option, Size, Widget);
    const auto* menu = qobject_cast<const TPopupMenu*>(Widget);
    if (Type != CT_MenuItem || !menu || !menu->StyledAction()) return size;
    const QAction* action = menu->StyledAction();
    // Separators keep the base height. Other rows grow: a TMenuItemEx with ItemHeight 2 and a
    // measured height of 20 becomes 22 high.
    if (captionOf(action).startsWith(u'-')) return size;
    const auto* ex = qobject_cast<const TMenuItemEx*>(action);
    size.rheight() += ex ? ex->ItemHeight : 2;
    return size;
  }

 private:
  // Hidden actions take up no row, so the neighbours of a row must be looked up among the visible
  // ones.
  static QList<QAction*> visibleItems(const QMenu* Menu) {
    QList<QAction*> out;
    for (QAction* a : Menu->actions())
      if (a->isVisible()) out.append(a);
    return out;
  }

  static void gradient(QPainter& P, const QRect& R, const QColor& End) {
    const int width = R.width();
    if (width <= 0) return;
    const QColor start(255, 255, 255);
    // One column per step, multiplied before dividing to keep integer precision. With width 20 and
    // an end channel of 215, the first column gets 255 - 40 * 1 / 20 = 253 and the last exactly
    // 215.
    for (int d = 1; d <= width; ++d) {
      const auto channel = [&](int s, int e) { return s + (e - s) * d / width; };
      P.fillRect(QRect(R.left() + d - 1, R.top(), 1, R.height()),
                 QColor(channel(start.red(), End.red()), channel(start.green(), End.green()),
                        channel(start.blue(), End.blue())));
    }
  }

  void drawItem(const TPopupMenu* Menu, QAction* Action, const QStyleOptionMenuItem& Opt, QPainter& P) const {
    const QRect r = Opt.rect;
    // R and B lie one past the last pixel, unlike QRect::right() and bottom(), so R - L and B - T
    // are the full width and height.
    const int L = r.left(), T = r.top(), R = r.left() + r.width(), B = r.top() + r.height();
    const QPalette& pal = Opt.palette;
    // The system colours, whatever the item's state.
    const QColor window = pal.color(QPalette::Active, QPalette::Base);
    const QColor buttonFace = pal.color(QPalette::Active, QPalette::Button);
    const QList<QAction*> items = visibleItems(Menu);
    const int at = items.indexOf(Action);
    const bool first = at == 0, last = at == items.size() - 1;
    const bool selected = Opt.state & State_Selected;
    auto* item = qobject_cast<TMenuItem*>(Action);
    P.save();
    if (selected) {
      // The frame reaches one row into each neighbour, as the highlight of the original look.
      P.setClipRect(Menu->rect());
      // The first and last rows have no neighbour on their outer side and stay within their own
      // edge. For a middle row with T 20 and B 42, black covers rows 19 to 42 and the inner fill
      // rows 20 to 41, which leaves a frame one pixel wide.
      const int top = first ? T : T - 1, bottom = last ? B : B + 1;
      P.fillRect(QRect(L, top, R - L, bottom - top), Qt::black);
      P.fillRect(QRect(L + 1, top + 1, R - L - 2, bottom - top - 2), QColor(0xB6, 0xBD, 0xD2));
    } else {
      // Rows that a highlighted neighbour's frame covers stay its.
      const QAction* active = Menu->activeAction();
      const bool prevActive = at > 0 && items.at(at - 1) == active;
      const bool nextActive = at >= 0 && at + 1 < items.size() && items.at(at + 1) == active;
      // If the row above is highlighted and ends at T = 20, its frame also occupies row 20, so
      // this row starts painting at 21. The clip set from these values holds for the text and
      // image below as well.
      const int top = prevActive ? T + 1 : T, bottom = nextActive ? B - 1 : B;
      P.setClipRect(QRect(L, top, R - L, bottom - top));
      // Background and gradient are filled one row beyond the item on both sides; the clip cuts
      // off what does not belong to it.
      P.fillRect(QRect(L, T - 1, R - L, B - T + 2), window);
      gradient(P, QRect(L, T - 1, 20, B - T + 2), buttonFace);
    }

    const bool enabled = Opt.state & State_Enabled;
    const bool separator = Opt.menuItemType == QStyleOptionMenuItem::Separator;
    if (!separator) {
      QFont font = Opt.font;
      if (item && item->Default) font.setBold(true);
      P.setFont(font);
      P.setPen(enabled ? pal.color(QPalette::Active, QPalette::ButtonText) : buttonFace);
      // Text starts 24 pixels in, clear of the 20 pixel icon column, and ends 2 pixels before the
      // right edge.
      const QRect textRect(L + 24, T, R - 2 - (L + 24), B - T);
      QString text = Opt.text;
      QString shortcut;
      // QMenu puts the shortcut into the option's text behind a tab, so "Kopieren\tCtrl+C" is
      // split and drawn as a left and a right part of the same rectangle.
      const int tab = text.indexOf(u'\t');
      if (tab >= 0) {
        shortcut = text.mid(tab + 1);
        text.truncate(tab);
      }
      P.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic,
                 text);
      if (!shortcut.isEmpty())
        P.drawText(textRect, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, shortcut);
      if (Opt.menuItemType == QStyleOptionMenuItem::SubMenu) {
        // The copy is there to narrow the rectangle to the 12 pixels at the right edge; state and
        // palette stay those of the row.
        QStyleOption arrow = Opt;
        arrow.rect = QRect(R - 14, T, 12, B - T);
        proxy()->drawPrimitive(PE_IndicatorArrowRight, &arrow, &P, Menu);
      }
    } else {
      P.fillRect(QRect(L + 24, T + (B - T) / 2, (R - 2) - (L + 24), 1), buttonFace);
    }

    VclImageList* list = Menu->Images();
    // The list is passed by reference, so the handler can replace it for this one item or supply
    // one where the menu has none. Item is null for an action that is not a TMenuItemEx.
    if (MenuItemOwnerDrawHelper && MenuItemOwnerDrawHelper->OnGetImageList)
      MenuItemOwnerDrawHelper->OnGetImageList(MenuItemOwnerDrawHelper, const_cast<TPopupMenu*>(Menu),
                                              qobject_cast<TMenuItemEx*>(Action), list);
    const int index = item ? item->ImageIndex : -1;
    const bool checked = Action->isChecked();
    // An image takes the icon column, so a checked item with an image shows its state as a sunken
    // edge. The tick appears only when there is no list or the index lies outside it.
    if (list && index >= 0 && index < list->Count()) {
      list->Draw(P, L + 2, T + 2, index, enabled);
      if (checked) {
        // A sunken inner edge around L, T+1, L+19, B-1.
        const int x1 = L, y1 = T + 1, x2 = L + 19, y2 = B - 1;
        const QColor shadow = pal.color(QPalette::Active, QPalette::Dark);
        const QColor light = pal.color(QPalette::Active, QPalette::Light);
        // The light lines are drawn after the dark ones and therefore win the two corner pixels
        // they share.
        P.fillRect(QRect(x1, y1, x2 - x1, 1), shadow);
        P.fillRect(QRect(x1, y1, 1, y2 - y1), shadow);
        P.fillRect(QRect(x1, y2 - 1, x2 - x1, 1), light);
        P.fillRect(QRect(x2 - 1, y1, 1, y2 - y1), light);
      }
    } else if (checked) {
      // Centres the tick in the icon column and the row, then shifts it by one pixel. The column
      // gives (20 - 13) / 2 + 1 = 4, and a row 22 high gives (22 - 13) / 2 + 1 = 5.
      const int x = L + (20 - CheckSize) / 2 + 1, y = T + (B - T - CheckSize) / 2 + 1;
      P.drawImage(x, y, checkBitmap());
    }
    P.restore();
  }

 public:
  // The check mark: a black tick on transparent ground.
  static const QImage& checkBitmap() {
    // Built on first use and then shared by all menus with this style.
    static const QImage image = [] {
      QImage img(CheckSize, CheckSize, QImage::Format_ARGB32);
      img.fill(Qt::transparent);
      const int ys[] = {6, 7, 8, 7, 6, 5, 4};
      // Seven columns of three pixels, each centred on its entry in ys. The third column, x = 5,
      // has the entry 8 and fills rows 7 to 9, the lowest point of the tick.
      for (int i = 0; i < 7; ++i)
        for (int t = 0; t < 3; ++t) img.setPixel(3 + i, ys[i] + t - 1, qRgb(0, 0, 0));
      return img;
    }();
    return image;
  }
};

QMenu* childMenu(QAction* Item) {
  if (!Item) return nullptr;
  // Asking a TMenuItem creates its sub-menu if it has none, so this is meant for adding children.
  // A plain action only returns the menu it already has.
  if (auto* item = qobject_cast<TMenuItem*>(Item)) return item->SubMenu();
  return Item->menu();
}

void place(TMenuItem* Item, QMenu* PopupMenu, QAction* ParentMenuItem) {
  // The parent item wins over the pop-up menu. The pop-up is used when there is no parent, or when
  // the parent is a plain action without a menu; with neither, the item ends up in no menu.
  if (QMenu* below = childMenu(ParentMenuItem))
    below->addAction(Item);
  else if (PopupMenu)
    PopupMenu->addAction(Item);
}

// Plain: the searched caption with its hotkey marks already removed, once per search.
bool hasCaption(const QAction* Item, const QString& Plain) {
  return TMenuManager::DeleteHotkey(captionOf(Item)).compare(Plain, Qt::CaseInsensitive) == 0;
}

// The first match among the children, then inside each child in order.
QAction* findBelow(const QList<QAction*>& Children, const QString& Plain) {
  for (QAction* child : Children)
    if (hasCaption(child, Plain)) return child;
  // Reads menu() instead of going through childMenu, because a search must not create empty
  // sub-menus.
  for (QAction* child : Children)
    if (QMenu* sub = child->menu())
      if (QAction* found = findBelow(sub->actions(), Plain)) return found;
  return nullptr;
}

}  // namespace

TPopupMenu::TPopupMenu(QWidget* Parent) : QMenu(Parent) {}

TPopupMenu::~TPopupMenu() {
  // QWidget::setStyle does not take ownership, so the menu has to free its style itself.
  delete m_style;
}

VclImageList* TPopupMenu::Images() const {
  return m_images;
}

void TPopupMenu::SetImages(VclImageList* List) {
  m_images = List;
  // The style is made with the first list and kept when one list replaces another.
  if (List && !m_style) {
    m_style = new OwnerDrawMenuStyle;
    setStyle(m_style);
  } else if (!List && m_style) {
    // The widget must let go of the style before it is deleted, or it would keep a dangling
    // pointer.
    setStyle(nullptr);
    delete m_style;
    m_style = nullptr;
  }
  // Reaches the sub-menus that exist now; one made later takes the list from its parent menu in
  // TMenuItem::SubMenu.
  for (QAction* a : actions())
    if (auto* sub = qobject_cast<TPopupMenu*>(a->menu())) sub->SetImages(List);
  update();
}

void TPopupMenu::initStyleOption(QStyleOptionMenuItem* Option, const QAction* Action) const {
  QMenu::initStyleOption(Option, Action);
  // QMenu fills the option just before it asks the style about a row. The field is mutable because
  // this override is const.
  m_styledAction = Action;
}

void TPopupMenu::paintEvent(QPaintEvent* Event) {
  QMenu::paintEvent(Event);
  // The noted action is valid for the row in progress only. Once cleared, the style falls back to
  // the base until the next option is made.
  m_styledAction = nullptr;
  // The highlight's frame reaches into the neighbours: a changed highlight repaints them all.
  if (m_style && activeAction() != m_paintedActive) {
    // Recorded before the update, so the repaint it causes finds both equal and does not ask for
    // another one.
    m_paintedActive = activeAction();
    update();
  }
}

TMenuItem::TMenuItem(QObject* Owner) : QAction(Owner) {
  // A checkable QAction has already flipped its own mark when triggered arrives. A bound item
  // therefore copies the state back from its action after running it, and an unbound one undoes
  // the flip before OnClick, so the handler sees the mark as it was before the click.
  connect(this, &QAction::triggered, this, [this] {
    if (m_action) {
      m_action->trigger();
      follow();
      return;
    }
    // Choosing an item does not toggle its check mark (no auto-check).
    if (isCheckable()) setChecked(!isChecked());
    if (OnClick) OnClick(this);
  });
}

TMenuItem::~TMenuItem() {
  // An item frees its children and its sub-menu with it.
  if (m_subMenu) {
    // Works on a copy of the list, because a deleted action removes itself from the menu. Plain
    // actions among the children are left to their owners.
    const QList<QAction*> children = m_subMenu->actions();
    for (QAction* child : children)
      if (qobject_cast<TMenuItem*>(child)) delete child;
    delete m_subMenu;
  }
}

QString TMenuItem::Caption() const {
  return isSeparator() ? QStringLiteral("-") : text();
}

void TMenuItem::SetCaption(const QString& Caption) {
  if (Caption == QLatin1String("-")) {
    setText(QString());
    setSeparator(true);
  } else {
    // Clears the separator flag first, so an item that was "-" can become a normal one again.
    setSeparator(false);
    setText(Caption);
  }
}

void TMenuItem::SetAction(QAction* Action) {
  // Dropping the old link keeps the item following one action at most. Passing null unbinds the
  // item but leaves the caption and state it last showed.
  disconnect(m_link);
  m_action = Action;
  if (!Action) return;
  m_link = connect(Action, &QAction::changed, this, &TMenuItem::follow);
  // The changed signal reports later changes only, so the present state is copied here.
  follow();
}

void TMenuItem::follow() {
  if (!m_action) return;
  SetCaption(m_action->text());
  setShortcut(m_action->shortcut());
  setToolTip(m_action->toolTip());
  setStatusTip(m_action->statusTip());
  setEnabled(m_action->isEnabled());
  setVisible(m_action->isVisible());
  // Checkability is set before the mark, and an action that reports itself checked makes the item
  // checkable too.
  setCheckable(m_action->isCheckable() || m_action->isChecked());
  setChecked(m_action->isChecked());
  // Other kinds of action carry no image index, so the item keeps the one it has.
  if (const auto* ex = qobject_cast<const TActionEx*>(m_action.data())) ImageIndex = ex->ImageIndex;
}

TPopupMenu* TMenuItem::SubMenu() {
  if (!m_subMenu) {
    // Created without a parent widget; the item's destructor frees it.
    m_subMenu = new TPopupMenu;
    m_subMenu->setTitle(text());
    // Works only if the item already sits in a TPopupMenu. Otherwise the list arrives when
    // SetImages is called on the menu that holds the item.
    if (auto* parent = qobject_cast<TPopupMenu*>(ParentMenu())) m_subMenu->SetImages(parent->Images());
    setMenu(m_subMenu);
  }
  return m_subMenu;
}

// Unlike SubMenu(), asking for the children does not create a sub-menu.
QList<QAction*> TMenuItem::Items() const {
  return m_subMenu ? m_subMenu->actions() : QList<QAction*>();
}

QMenu* TMenuItem::ParentMenu() const {
  // A menu bar is not a QMenu, so an item that sits only in a bar yields nullptr.
  for (QObject* o : associatedObjects())
    if (auto* menu = qobject_cast<QMenu*>(o)) return menu;
  return nullptr;
}

TMenuItemEx::TMenuItemEx(QObject* Owner) : TMenuItem(Owner), Owner(Owner) {}

bool TMenuItemOwnerDrawHelper::CreateDefaultEditMenuItems(QMenu* aPopupMenu, QWidget* aComponent) {
  if (!aPopupMenu || !aComponent) return false;
  if (auto* combo = qobject_cast<QComboBox*>(aComponent); combo && !combo->isEditable()) return false;
  // Remembers the combo box itself, not its edit field; the click handler fetches the field again
  // when it needs it.
  aHandle = aComponent;

  // What the control offers now.
  bool canUndo = false, hasSelection = false;
  // The enabled states are a snapshot taken now and do not follow later changes of selection or
  // clipboard. A widget of another kind leaves both flags false.
  if (auto* combo = qobject_cast<QComboBox*>(aComponent)) aComponent = combo->lineEdit();
  if (auto* edit = qobject_cast<QLineEdit*>(aComponent)) {
    canUndo = edit->isUndoAvailable();
    hasSelection = edit->hasSelectedText();
  } else if (auto* plain = qobject_cast<QPlainTextEdit*>(aComponent)) {
    canUndo = plain->document()->isUndoAvailable();
    hasSelection = plain->textCursor().hasSelection();
  } else if (auto* rich = qobject_cast<QTextEdit*>(aComponent)) {
    canUndo = rich->document()->isUndoAvailable();
    hasSelection = rich->textCursor().hasSelection();
  }
  const QMimeData* clip = QGuiApplication::clipboard()->mimeData();
  const bool canPaste = clip && clip->hasText();

  struct Entry {
    const char* caption;
    const char* hint;
    int image;
    bool enabled;
  };
  // The order is binding: DefaultEditMenuItemsOnClick picks the command by position, 0 for undo up
  // to 4 for delete. The menu must therefore be empty when these are appended.
  const Entry entries[] = {
      {"&Rückgängig", "Rückgängig", iiUndo, canUndo},  {"&Ausschneiden", "Ausschneiden", iiCut, hasSelection},
      {"&Kopieren", "Kopieren", iiCopy, hasSelection}, {"&Einfügen", "Einfügen", iiPaste, canPaste},
      {"&Löschen", "Löschen", iiDelete, hasSelection},
  };
  QObject* owner = aPopupMenu->parent() ? static_cast<QObject*>(aPopupMenu->parent()) : aPopupMenu;
  for (const Entry& e : entries) {
    auto* item = new TMenuItem(owner);
    item->SetCaption(QString::fromUtf8(e.caption));
    item->setToolTip(QString::fromUtf8(e.hint));
    item->setStatusTip(QString::fromUtf8(e.hint));
    item->ImageIndex = GlobalNoPopupMenuImageIndex ? -1 : e.image;
    item->setEnabled(e.enabled);
    // Captures the helper by pointer, so the helper must outlive the items.
    item->OnClick = [this](QObject* Sender) { DefaultEditMenuItemsOnClick(Sender); };
    aPopupMenu->addAction(item);
  }
  auto* separator = new TMenuItem(owner);
  separator->SetCaption(QStringLiteral("-"));
  aPopupMenu->addAction(separator);
  return true;
}

void TMenuItemOwnerDrawHelper::DefaultEditMenuItemsOnClick(QObject* Sender) {
  auto* item = qobject_cast<TMenuItem*>(Sender);
  // The guarded pointer is null once the control has been destroyed, and the click then does
  // nothing.
  QWidget* control = aHandle;
  if (!item || !control) return;
  QMenu* menu = item->ParentMenu();
  if (!menu) return;
  // Counts all entries of the menu, hidden ones too. An entry inserted before the edit items would
  // shift every command; positions outside 0 to 4 do nothing.
  const int position = menu->actions().indexOf(item);
  if (auto* combo = qobject_cast<QComboBox*>(control)) control = combo->lineEdit();
  if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    // Copying is the one command that also runs on a read-only field.
    const bool writable = !edit->isReadOnly();
    switch (position) {
      case 0:
        if (writable) edit->undo();
        break;
      case 1:
        if (writable) edit->cut();
        break;
      case 2:
        edit->copy();
        break;
      case 3:
        if (writable) edit->paste();
        break;
      case 4:
        // Without a selection, del() would remove the character after the cursor, hence the test.
        if (writable && edit->hasSelectedText()) edit->del();
        break;
      default:
        break;
    }
    return;
  }
  QTextCursor cursor;
  bool writable = false;
  auto* plain = qobject_cast<QPlainTextEdit*>(control);
  auto* rich = qobject_cast<QTextEdit*>(control);
  if (!plain && !rich) return;
  writable = plain ? !plain->isReadOnly() : !rich->isReadOnly();
  switch (position) {
    case 0:
      if (writable) plain ? plain->undo() : rich->undo();
      break;
    case 1:
      if (writable) plain ? plain->cut() : rich->cut();
      break;
    case 2:
      plain ? plain->copy() : rich->copy();
      break;
    case 3:
      if (writable) plain ? plain->paste() : rich->paste();
      break;
    case 4:
      if (writable) {
        // textCursor() returns a copy. Removing the text through it changes the document, and
        // setting it back gives the control the cursor without its old selection.
        cursor = plain ? plain->textCursor() : rich->textCursor();
        cursor.removeSelectedText();
        plain ? plain->setTextCursor(cursor) : rich->setTextCursor(cursor);
      }
      break;
    default:
      break;
  }
}

TMenuItemEx* TMenuManager::CreatePopupMenuItem(QObject* Owner, QMenu* PopupMenu, QAction* ParentMenuItem,
                                               QAction* aAction, const QString& aCaption) {
  // Without an owner the pop-up menu becomes the QObject parent, while the Owner field still
  // records the null that was passed.
  auto* item = new TMenuItemEx(Owner ? Owner : PopupMenu);
  item->Owner = Owner;
  item->SetCaption(aCaption);
  // Without action the item starts disabled; callers that want it clickable enable it.
  item->setEnabled(false);
  // Must follow the two settings above: a given action replaces the caption and the disabled state
  // with its own, null leaves both as they are. That is why callers that pass an action can give
  // an empty caption.
  item->SetAction(aAction);
  if (GlobalNoPopupMenuImageIndex) item->ImageIndex = -1;
  if (MenuItemOwnerDrawHelper) item->ItemHeight = MenuItemOwnerDrawHelper->PopupMenuItemHeight;
  place(item, PopupMenu, ParentMenuItem);
  return item;
}

TMenuItemEx* TMenuManager::CreateDefaultPopupMenuItem(QObject* Owner, QMenu* PopupMenu,
                                                      QAction* ParentMenuItem, const QString& aCaption,
                                                      TMenuNotifyEvent OnClick, int aTag, bool aEnabled,
                                                      bool aChecked, int aImageIndex) {
  auto* item = new TMenuItemEx(Owner ? Owner : PopupMenu);
  item->Owner = Owner;
  item->SetCaption(aCaption);
  item->setEnabled(aEnabled);
  item->ImageIndex = GlobalNoPopupMenuImageIndex ? -1 : aImageIndex;
  // An unchecked item is not made checkable; SetPopupMenuChecked does so when a mark is first
  // wanted.
  if (aChecked) {
    item->setCheckable(true);
    item->setChecked(true);
  }
  item->OnClick = std::move(OnClick);
  item->Tag = aTag;
  place(item, PopupMenu, ParentMenuItem);
  return item;
}

TMenuItemEx* TMenuManager::CreateManualMenuItem(QMenu* aPopupMenu, QObject* aOwner) {
  auto* item = new TMenuItemEx(aOwner ? aOwner : aPopupMenu);
  item->Owner = aOwner;
  if (aPopupMenu) aPopupMenu->addAction(item);
  return item;
}

TMenuItem* TMenuManager::CreateManualMenuItemEx(QAction* aMenuItem, QObject* aOwner) {
  auto* item = new TMenuItem(aOwner);
  // There is no pop-up to fall back on, so with a null aMenuItem the new item belongs to no menu.
  place(item, nullptr, aMenuItem);
  return item;
}

TMenuItem* TMenuManager::CreateMenuItem(QObject* Owner, QAction* ParentMenuItem, QAction* aAction,
                                        const QString& aCaption) {
  // Returns before anything is created, so no item is left without a place.
  if (!ParentMenuItem) return nullptr;
  auto* item = new TMenuItem(Owner);
  item->SetCaption(aCaption);
  // Copies the action's text over aCaption and its enabled state over the item's, so the enabling
  // below has to come afterwards.
  item->SetAction(aAction);
  // Enabled exactly when an action is given, whatever that action's own state.
  item->setEnabled(aAction != nullptr);
  place(item, nullptr, ParentMenuItem);
  return item;
}

TMenuItem* TMenuManager::CreateSubMenuItem(QObject* Owner, QAction* ParentMenuItem, const QString& aCaption) {
  if (!ParentMenuItem) return nullptr;
  auto* item = new TMenuItem(Owner);
  item->SetCaption(aCaption);
  // The new item has no sub-menu yet; it gets one when the first item is placed below it.
  place(item, nullptr, ParentMenuItem);
  return item;
}

TMenuItem* TMenuManager::CreateMainMenuItem(QObject* Owner, QMenuBar* MainMenu, const QString& aCaption) {
  if (!MainMenu) return nullptr;
  auto* item = new TMenuItem(Owner);
  item->SetCaption(aCaption);
  // The bar shows the item but does not own it; that stays with Owner.
  MainMenu->addAction(item);
  return item;
}

TMenuItemEx* TMenuManager::CreateExtraPopupMenuItems(QObject* Owner, QMenu* PopupMenu, int iiExtras,
                                                     QAction* actShowHelpWindow, QAction* actBackground,
                                                     QAction* actClipBoard, QAction* actFontTV,
                                                     QAction* actSwitchRowColor, QAction* actFixedColumn) {
  TMenuItemEx* extras = CreateManualMenuItem(PopupMenu, Owner);
  extras->SetCaption(QStringLiteral("&Extras|Menü"));
  extras->setEnabled(true);
  extras->ImageIndex = GlobalNoPopupMenuImageIndex ? -1 : iiExtras;
  // Null actions are skipped and the rest appear in this order. PopupMenu is passed along, but
  // each item lands below extras because a parent item takes precedence.
  for (QAction* action :
       {actShowHelpWindow, actBackground, actClipBoard, actFontTV, actSwitchRowColor, actFixedColumn})
    if (action) CreatePopupMenuItem(Owner, PopupMenu, extras, action, QString());
  return extras;
}

TMenuItemEx* TMenuManager::CreateSymbolePopupMenuItems(QObject* Owner, QMenu* PopupMenu,
                                                       QAction* ParentMenuItem, QAction* actChangeSymbol,
                                                       QAction* actDeleteSymbol, QAction* actShowIcons,
                                                       QAction* actExportIcons) {
  TMenuItemEx* symbols =
      CreatePopupMenuItem(Owner, PopupMenu, ParentMenuItem, nullptr, QStringLiteral("Symbole"));
  // Made without an action, the item starts disabled, and its children could not be reached.
  symbols->setEnabled(true);
  symbols->ImageIndex = GlobalNoPopupMenuImageIndex ? -1 : iiAppIcon;
  // The order in the menu differs from that of the parameters: exporting comes before showing.
  for (QAction* action : {actChangeSymbol, actDeleteSymbol, actExportIcons, actShowIcons})
    if (action) CreatePopupMenuItem(Owner, PopupMenu, symbols, action, QString());
  // Disables the actions themselves, not just the items made here. The items follow through their
  // link, and so does anything else bound to these actions.
  if (actShowIcons && !actShowIcons->isChecked()) {
    if (actChangeSymbol) actChangeSymbol->setEnabled(false);
    if (actDeleteSymbol) actDeleteSymbol->setEnabled(false);
  }
  return symbols;
}

void TMenuManager::ClearPopupMenuItems(QObject*, QMenu* PopupMenu, bool WantCutCopyPasteMenu) {
  if (!PopupMenu) return;
  // Each pass takes the first entry out of the menu, since a deleted QAction leaves its menus by
  // itself, so the loop ends. The list is read anew because it shrinks.
  while (!PopupMenu->actions().isEmpty()) {
    QAction* first = PopupMenu->actions().first();
    // An action shown directly (not through an item) belongs to its window: it only leaves.
    if (qobject_cast<TMenuItem*>(first))
      delete first;
    else
      PopupMenu->removeAction(first);
  }
  // The menu is empty at this point, which puts the edit items at positions 0 to 4 as their click
  // handler expects.
  if (!WantCutCopyPasteMenu || !MenuItemOwnerDrawHelper) return;
  QWidget* active = QApplication::focusWidget();
  // The edit field of an editable combo box stands for the combo box.
  if (auto* combo = active ? qobject_cast<QComboBox*>(active->parentWidget()) : nullptr;
      combo && combo->lineEdit() == active)
    active = combo;
  if (qobject_cast<QLineEdit*>(active) || qobject_cast<QPlainTextEdit*>(active) ||
      qobject_cast<QTextEdit*>(active) || qobject_cast<QComboBox*>(active))
    MenuItemOwnerDrawHelper->CreateDefaultEditMenuItems(PopupMenu, active);
}

void TMenuManager::FreeAndNilPopupMenu(QMenu*& PopupMenu) {
  if (!PopupMenu) return;
  // Items usually belong to the owner they were created with, so deleting the menu alone would not
  // free them.
  ClearPopupMenuItems(nullptr, PopupMenu, false);
  delete PopupMenu;
  PopupMenu = nullptr;
}

QAction* TMenuManager::FindMenuItem(QWidget* MainMenu, const QString& aCaption) {
  if (!MainMenu) return nullptr;
  const QString plain = DeleteHotkey(aCaption);
  for (QAction* top : MainMenu->actions())
    if (QMenu* sub = top->menu())
      if (QAction* found = findBelow(sub->actions(), plain)) return found;
  return nullptr;
}

QAction* TMenuManager::FindMainMenuItem(QWidget* MainMenu, const QString& aCaption) {
  if (!MainMenu) return nullptr;
  // Marks are removed from the item's caption only, and case counts: "&Datei" in the bar is found
  // with "Datei", but not with "&Datei" or "datei".
  for (QAction* top : MainMenu->actions())
    if (DeleteHotkey(captionOf(top)) == aCaption) return top;
  return nullptr;
}

QAction* TMenuManager::FindPopUpMenuItem(QMenu* PopupMenu, const QString& aCaption) {
  if (!PopupMenu) return nullptr;
  const QString plain = DeleteHotkey(aCaption);
  for (QAction* item : PopupMenu->actions())
    if (hasCaption(item, plain)) return item;
  return nullptr;
}

void TMenuManager::EnableMenu(QWidget* MainMenu, const QString& aCaption, bool Value) {
  if (QAction* item = FindMenuItem(MainMenu, aCaption)) item->setEnabled(Value);
}

void TMenuManager::SetPopupMenuChecked(QMenu* PopupMenu, const QString& aCaption, bool Checked) {
  QAction* item = FindPopUpMenuItem(PopupMenu, aCaption);
  if (!item) return;
  // Taking the mark away leaves the item checkable.
  if (Checked) item->setCheckable(true);
  item->setChecked(Checked);
}

QString TMenuManager::DeleteHotkey(const QString& aCaption) {
  // "&&" is a literal ampersand; a single "&" marks the hotkey.
  QString s = aCaption;
  // Literal ampersands are parked as a control character while the single ones go. "Suchen &&
  // &Ersetzen" thus becomes "Suchen & Ersetzen".
  s.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
  s.remove(u'&');
  return s.replace(u'\x01', u'&');
}

bool TMenuManager::SameCaption(const QString& A, const QString& B) {
  return DeleteHotkey(A).compare(DeleteHotkey(B), Qt::CaseInsensitive) == 0;
}
