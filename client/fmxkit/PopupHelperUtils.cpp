/*
 * Each menu is built in three steps guarded by FBuilding: CreatePopupForm makes the form and an
 * empty panel and sets the flag, CreateMenuItem fills the panel, Show clears the flag and opens
 * the form. Clicks and hovering act through two one-shot timers that carry a raw row pointer, so
 * both are stopped before a panel is replaced. Sub-menus are further helpers linked by
 * SubPopupHelper and ParentPopupHelper, and closing or asking for an open menu walks that chain
 * from its root. Rows outlive their form, and a second panel slot keeps a reported row alive if
 * its handler builds the next menu.
 */
#include "PopupHelperUtils.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QMouseEvent>
#include <exception>

#include "FmxImageList.h"
#include "FmxItems.h"
#include "GlyphFolder.h"
#include "MyControlsImages.h"
#include "MyControlsUtils.h"
#include "ProtocolUtils.h"
#include "SpeicherManagerUtils.h"

namespace {

constexpr float kRowHeight = 26;
constexpr float kSeparatorHeight = 12;
constexpr float kFormHeight = 200;
constexpr int kClickDelay = 100;
constexpr int kSubMenuDelay = 200;
constexpr TAlphaColor kSeparatorColor = 0xFFF0F0F0;

// Switching off first makes the interval start anew, so a second call within the delay postpones
// the firing instead of adding one.
void restart(FmxTimer* Timer) {
  Timer->SetEnabled(false);
  Timer->SetEnabled(true);
}

// What the menu is anchored at, by the kinds the menu accepts.
enum class AnchorKind { None, Edit, Rectangle, SpeedButton, Image, ScrollBox, Grid };

// Order counts only where a class could match two tests; the first hit wins. The two inherits
// tests go by class name and so accept derived classes as well.
AnchorKind anchorKind(QObject* Object) {
  if (!Object) return AnchorKind::None;
  if (dynamic_cast<FmxEdit*>(Object)) return AnchorKind::Edit;
  if (dynamic_cast<FmxRectangle*>(Object)) return AnchorKind::Rectangle;
  // The speed button's stand-in is a tool button.
  if (Object->inherits("QToolButton")) return AnchorKind::SpeedButton;
  if (dynamic_cast<FmxImage*>(Object)) return AnchorKind::Image;
  if (dynamic_cast<FmxScrollBox*>(Object)) return AnchorKind::ScrollBox;
  // The grid's stand-in is a table widget.
  if (Object->inherits("QTableView")) return AnchorKind::Grid;
  return AnchorKind::None;
}

// Answers 0 for an object that is neither a control nor a widget, which leaves the caller's Y
// unchanged.
float heightOf(QObject* Object) {
  if (auto* control = dynamic_cast<FmxControl*>(Object)) return control->Height();
  if (auto* widget = qobject_cast<QWidget*>(Object)) return float(widget->height());
  return 0;
}

}  // namespace

TPopupHelper::TPopupHelper(QObject* aOwner, FmxStyleBook* aStyleBook, QObject* aParent, float aPopupWidth,
                           TPopupHelper* aParentPopupHelper,
                           const TOnPopupHelperOnClick& aOnPopupHelperOnClick)
    : Owner(aOwner),
      Parent(aParent),
      StyleBook(aStyleBook),
      PopupWidth(aPopupWidth),
      ParentPopupHelper(aParentPopupHelper),
      OnPopupHelperOnClick(aOnPopupHelperOnClick) {
  // Both timers are children of this object and die with it, so their lambdas cannot run on a
  // freed helper.
  TimerOnClick = new FmxTimer(this);
  TimerOnClick->SetEnabled(false);
  TimerOnClick->SetInterval(kClickDelay);
  TimerOnClick->OnTimer = [this](QObject*) { TimerOnClickOnTimer(); };
  TimerOnMouseEnterLeave = new FmxTimer(this);
  TimerOnMouseEnterLeave->SetEnabled(false);
  TimerOnMouseEnterLeave->SetInterval(kSubMenuDelay);
  TimerOnMouseEnterLeave->OnTimer = [this](QObject*) { TimerOnMouseEnterLeaveOnTimer(); };
}

TPopupHelper::~TPopupHelper() {
  // The forms outlive this object by a moment (they go when closed): they must not call back.
  if (SubPopupHelper) {
    delete SubPopupHelper;
    SubPopupHelper = nullptr;
  }
  if (PopupForm) {
    // Without this, closing would run FormClosed on an object that is being destroyed.
    PopupForm->OnClose = nullptr;
    PopupForm->removeEventFilter(this);
    PopupForm->close();
  }
  if (ActivePopupHelper.Object() == this) ActivePopupHelper.Clear();
  // The rows first: they unhook the bodies that are still there.
  FListPanel.reset();
  FRetiredPanel.reset();
}

TPopupHelper* TPopupHelper::Root() {
  TPopupHelper* root = this;
  while (root->ParentPopupHelper) root = root->ParentPopupHelper;
  return root;
}

const TPopupHelper* TPopupHelper::Root() const {
  const TPopupHelper* root = this;
  while (root->ParentPopupHelper) root = root->ParentPopupHelper;
  return root;
}

// The checks come before any state is changed: with an unusable anchor the method only clears
// FBuilding and beeps, and a menu that was open stays open with its rows. FBuilding is set as the
// very last step, so rows are accepted only for a finished form.
void TPopupHelper::CreatePopupForm(QObject* Sender, float X, float Y, FmxControl* AlternateControl) {
  const AnchorKind kind = anchorKind(Sender);
  const bool alternate = kind == AnchorKind::None && Sender &&
                         QString::fromLatin1(Sender->metaObject()->className())
                                 .compare(QLatin1String("THTMLEditor"), Qt::CaseInsensitive) == 0;
  QObject* target = nullptr;
  if (kind != AnchorKind::None)
    target = Sender;
  else if (alternate)
    target = dynamic_cast<QObject*>(AlternateControl);
  // Where the form hangs: a widget, or for a list row's body the row's place in its view.
  auto* control = dynamic_cast<FmxControl*>(target);
  QWidget* anchor = control ? control->Widget() : qobject_cast<QWidget*>(target);
  FmxItem* item = control ? control->Item() : nullptr;
  if (item) anchor = item->View();
  if (!anchor) {
    FBuilding = false;
    SystemBeep();
    return;
  }

  // Pending timers point at rows of the panel that is released below; firing later they would use
  // freed rows.
  TimerOnMouseEnterLeave->SetEnabled(false);
  TimerOnClick->SetEnabled(false);
  IsClosing = false;
  // A menu still open would clear the new form in its close handler.
  if (PopupForm) PopupForm->close();
  // During a click report the handler still holds a row of the old panel, so the panel is parked
  // in FRetiredPanel and freed when the report ends. Otherwise it can go at once.
  if (FReporting) {
    FRetiredPanel = std::move(FListPanel);
  } else {
    FListPanel.reset();
  }
  ListPanel = nullptr;
  SubInfoItem = nullptr;
  FClickItem = nullptr;
  FHoverItem = nullptr;

  QWidget* ownerWindow = qobject_cast<QWidget*>(Owner);
  if (!ownerWindow) ownerWindow = anchor->window();
  auto* form = new FmxPopupForm(ownerWindow);
  // The height is provisional; Show replaces it once the rows are known.
  form->resize(int(PopupWidth), int(kFormHeight));
  // The form is passed along so that FormClosed can tell the current form from an earlier one.
  form->OnClose = [this](FmxForm* Sender) { FormClosed(static_cast<FmxPopupForm*>(Sender)); };
  PopupForm = form;

  FListPanel = std::make_unique<TListPanel>(Owner, form->BaseRectangle(), 0, 0, PopupWidth, kFormHeight,
                                            0xFFFFFFFF, 0xFFC0C0C0, 0xFFC0C0C0);
  ListPanel = FListPanel.get();
  if (ListPanel->Rectangle) ListPanel->Rectangle->SetAlign(TAlignLayout::Client);

  float dy = 0;
  // PlaceAt counts from the anchor's bottom-left, so subtracting the height turns a Y measured
  // from the top into that system: an edit 22 high with Y 30 gives dy 8. Images and grids fall to
  // the default, where Y is ignored and dy stays 0.
  switch (alternate ? AnchorKind::None : kind) {
    case AnchorKind::Edit:
    case AnchorKind::Rectangle:
    case AnchorKind::ScrollBox:
      dy = Y - heightOf(target);
      break;
    case AnchorKind::SpeedButton:
      dy = Y - 2;
      break;
    default:
      if (alternate && dynamic_cast<FmxRectangle*>(AlternateControl))
        dy = Y - AlternateControl->Height() + 110;
      break;
  }
  QPointF offset(X + 4, dy);
  if (item) {
    // The row's bottom-left in its view stands for the anchor's.
    const QRectF r = item->ViewRect();
    // Example for a sub-menu (X 190, Y 4) at a row 26 high that spans 52 to 78 in a view 200 high:
    // dy is 4 - 26 = -22, the row adds 78 - 200 = -122, together -144. Counted from the view's
    // bottom that is 56, which is 4 below the row's top.
    offset += QPointF(r.left(), r.bottom() - anchor->height());
    // The menu must not stay open at a row that is gone. With the form as context object, Qt drops
    // the connection when the form is destroyed first.
    connect(item, &QObject::destroyed, form, [form] { form->close(); });
  }
  form->PlaceAt(anchor, offset);
  FBuilding = true;
}

TInfoItem* TPopupHelper::CreateMenuItem(const QString& Text, QObject* Obj, const QByteArray& ID,
                                        const QByteArray& MenuID, const QString& ImageFileName,
                                        FmxImage* OrImage, bool HasSubMenu, bool Einruecken,
                                        FmxImageList* OrImageList, int OrImageIndex, bool aEnabled,
                                        QObject* TagObject2) {
  if (!FBuilding || !ListPanel || !PopupForm) return nullptr;
  const float formWidth = float(PopupForm->width());
  // A separator gets no click or hover handlers, so resting on it neither opens nor closes a
  // sub-menu.
  if (Text == QLatin1String("-")) {
    TInfoItem* row = ListPanel->AddItem(kSeparatorHeight, false, false, QByteArray());
    row->SetEnabled(false);
    if (row->Rectangle)
      row->TopLineLine = CreateLine(Owner, row->Rectangle.data(), kSeparatorColor, 0, 6, formWidth - 4, 1,
                                    TStrokeDash::Solid, 1);
    return row;
  }

  TInfoItem* row = ListPanel->AddItem(kRowHeight, false, false, QByteArray());
  row->Caption = Text;
  row->TagObject = Obj;
  row->TagObject2 = TagObject2;
  row->TagString = QString::fromLatin1(ID);
  row->TagString2 = QString::fromLatin1(MenuID);
  row->SetEnabled(aEnabled);
  TRectangleExItem* body = row->Rectangle.data();
  // The glyph positions below derive from x: with 23 a glyph from a file sits at 2 and one from a
  // bitmap at 0, with the indented 43 at 22 and 20.
  const float x = Einruecken ? 43 : 23;
  if (body && !Text.isEmpty())
    row->aLabel = CreateLabel(Owner, body, Text, x, 4, formWidth - 18, QStringLiteral("Calibri"), 14,
                              0xFF000000, {}, TTextAlign::Leading, false, 0, 0);
  row->OnClick = [this](TInfoItem* Sender) { RowClick(Sender); };

  if (body) {
    FmxImage* glyph = nullptr;
    // The sources are tried in this order and the first one given wins; a negative OrImageIndex
    // means no glyph.
    if (!ImageFileName.isEmpty()) {
      glyph = CreateImage(Owner, body, ImageFileName, x - 21, 4, 16, 16, 1);
    } else if (OrImage) {
      glyph = CreateImage(Owner, body, QString(), x - 23, 4, 16, 16, 1);
      glyph->SetBitmap(OrImage->Bitmap());
    } else if (OrImageList && OrImageIndex >= 0) {
      glyph = CreateImage(Owner, body, QString(), x - 23, 4, 16, 16, 1);
      glyph->SetBitmap(OrImageList->Bitmap(QSize(16, 16), OrImageIndex));
    }
    // The glyph lies on the row's body; without hit testing the mouse reaches the body beneath it,
    // so clicks and hovering work there too.
    if (glyph) glyph->SetHitTest(false);
    if (HasSubMenu) {
      FmxImage* dart = CreateImage(Owner, body, GlyphFile(QStringLiteral("MiniDartRight.png")),
                                   PopupWidth - 30, 4, 16, 16, 1);
      dart->SetHitTest(false);
    }
  }
  // RowClick and the hover timer read this flag: such a row opens a sub-menu and is never reported
  // as chosen.
  row->HasSubMenu = HasSubMenu;
  row->OnMouseEnter = [this](TInfoItem* Sender) { RowMouseEnterLeave(Sender, true); };
  row->OnMouseLeave = [this](TInfoItem* Sender) { RowMouseEnterLeave(Sender, false); };
  return row;
}

void TPopupHelper::Show() {
  if (!FBuilding || !ListPanel || !PopupForm) return;
  // From here on the set of rows is fixed: CreateMenuItem answers nullptr and a second Show does
  // nothing until the next CreatePopupForm.
  FBuilding = false;
  ListPanel->ArangeItems();
  // The panel needs 9 more than its rows: an ItemsHeight of 90 makes a form 99 high.
  PopupForm->resize(int(PopupWidth), int(ListPanel->ItemsHeight() + 9));
  // A sub-menu's Show puts the sub-menu's helper here in place of the top one; FormClosed
  // therefore searches the whole chain.
  ActivePopupHelper.Set(this);
  PopupForm->Popup();
}

// Starting at the root gives the same answer whichever helper of the chain is registered.
bool TPopupHelper::PopupIsOpen() const {
  for (const TPopupHelper* helper = Root(); helper; helper = helper->SubPopupHelper)
    if (helper->PopupForm) return true;
  return false;
}

void TPopupHelper::ClosePopup() {
  QList<TPopupHelper*> chain;
  // The chain is collected before anything closes, since closing the top menu also closes its
  // sub-menu. Prepending turns top, sub, sub-sub into sub-sub, sub, top.
  for (TPopupHelper* helper = Root(); helper; helper = helper->SubPopupHelper) chain.prepend(helper);
  for (TPopupHelper* helper : chain) helper->CloseForm();
}

void TPopupHelper::CloseForm() {
  if (PopupForm) PopupForm->close();
}

// Forms that are no longer current are ignored, so a late close cannot clear a newer menu.
// TimerOnClick is left running on purpose of the report: a click made just before the form closed
// still reaches the handler.
void TPopupHelper::FormClosed(FmxPopupForm* Form) {
  if (PopupForm != Form) return;
  PopupForm = nullptr;
  FBuilding = false;
  TimerOnMouseEnterLeave->SetEnabled(false);
  // A sub-menu's form only forgets itself; the top menu takes its sub-menus along.
  if (ParentPopupHelper) return;
  IsClosing = false;
  CloseSubMenu();
  for (TPopupHelper* helper = this; helper; helper = helper->SubPopupHelper)
    if (ActivePopupHelper.Object() == helper) ActivePopupHelper.Clear();
}

// Only remembers the row; the report follows from the timer, outside the row's own mouse handling.
// A second click within the delay replaces the first.
void TPopupHelper::RowClick(TInfoItem* Item) {
  if (!Item || Item->HasSubMenu) return;
  FClickItem = Item;
  restart(TimerOnClick);
  IsClosing = true;
}

void TPopupHelper::TimerOnClickOnTimer() {
  TimerOnClick->SetEnabled(false);
  // Taken out before the handler runs, because the handler may build a new menu, which resets
  // FClickItem. If the timer is fired with no click pending, the handler receives nullptr.
  TInfoItem* item = FClickItem;
  FClickItem = nullptr;
  // The old value is restored at the end, so a nested report does not free the retired panel while
  // the outer one still uses its row.
  const bool reporting = FReporting;
  FReporting = true;
  try {
    // The forms go first, so the handler runs with the menus closed and can open a form or menu of
    // its own. Closing leaves the rows alone, so item stays valid.
    CloseForm();
    // A choice in a sub-menu closes the menus it hangs from as well.
    for (TPopupHelper* helper = ParentPopupHelper; helper; helper = helper->ParentPopupHelper)
      helper->CloseForm();
    if (OnPopupHelperOnClick) OnPopupHelperOnClick(this, item);
  } catch (const std::exception& E) {
    ProtocolManager->SendToMainThread(
        ptException, QStringLiteral("TPopupHelper.TimerOnClickOnTimer... ") + QString::fromUtf8(E.what()));
  }
  FReporting = reporting;
  if (!FReporting) FRetiredPanel.reset();
}

// Enter and leave share one timer and the last event wins: leaving row A at 0 ms and entering B at
// 150 ms fires once, at 350 ms, for B.
void TPopupHelper::RowMouseEnterLeave(TInfoItem* Item, bool Enter) {
  FHoverItem = Item;
  FHoverEnter = Enter;
  restart(TimerOnMouseEnterLeave);
}

void TPopupHelper::TimerOnMouseEnterLeaveOnTimer() {
  TimerOnMouseEnterLeave->SetEnabled(false);
  TInfoItem* item = FHoverItem;
  // A leave as the last event does nothing, so an open sub-menu survives the mouse moving off its
  // row.
  if (!FHoverEnter || !item) return;
  if (item->HasSubMenu)
    OpenSubMenu(item);
  else
    CloseSubMenu();
}

void TPopupHelper::OpenSubMenu(TInfoItem* Item) {
  // Made on first need and then reused for each sub-menu of this menu. It shares the click
  // handler, which tells the menus apart by its Sender.
  if (!SubPopupHelper)
    SubPopupHelper = new TPopupHelper(Owner, StyleBook, Parent, PopupWidth, this, OnPopupHelperOnClick);
  if (SubPopupHelper->PopupForm) {
    // Resting again on the row whose sub-menu is open keeps it. The test counts only while the
    // form is open, since SubInfoItem keeps its value after closing.
    if (SubInfoItem == Item) return;
    CloseSubMenu();
  }
  SubInfoItem = Item;
  if (!Item->Rectangle) return;
  SubPopupHelper->CreatePopupForm(Item->Rectangle.data(), 190, 4, nullptr);
  // Its close handler only forgets the form (FormClosed of a sub-menu). Qt drops moves without
  // a button before the filters of a widget that does not track the mouse.
  if (FmxPopupForm* form = SubPopupHelper->PopupForm) {
    form->setMouseTracking(true);
    form->installEventFilter(this);
  }
  if (OnEnterSubMenu) OnEnterSubMenu(this, SubPopupHelper, Item);
}

void TPopupHelper::CloseSubMenu() {
  if (SubPopupHelper && SubPopupHelper->PopupForm) {
    SubPopupHelper->PopupForm->close();
    SubPopupHelper->PopupForm = nullptr;
  }
}

// Answers false on every path, so the sub-menu still handles its own events; the move is only
// copied to this menu's rows.
bool TPopupHelper::eventFilter(QObject* Watched, QEvent* Event) {
  // The open sub-menu holds the mouse (it is the topmost pop-up): a move over this menu is
  // handed to this menu's rows, so that resting on another row opens or closes sub-menus.
  if (Event->type() != QEvent::MouseMove || !PopupForm || !ListPanel || !ListPanel->ScrollBox) return false;
  auto* sub = qobject_cast<QWidget*>(Watched);
  auto* move = static_cast<QMouseEvent*>(Event);
  if (!sub || sub->rect().contains(move->position().toPoint())) return false;
  FmxItemView* view = FmxItemView::Of(ListPanel->ScrollBox);
  const QPointF global = move->globalPosition();
  // The event's position is relative to the sub-menu; going through global coordinates gives the
  // place in this menu's view.
  const QPointF local = view->mapFromGlobal(global);
  if (!view->rect().contains(local.toPoint())) return false;
  QMouseEvent forwarded(QEvent::MouseMove, local, global, Qt::NoButton, move->buttons(), move->modifiers());
  // sendEvent delivers before it returns, which is why the event may live on the stack.
  QApplication::sendEvent(view, &forwarded);
  return false;
}
