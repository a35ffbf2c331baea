/*
 * Builds pop-up menus out of actions that carry a caller's callback, and empties them again.
 * CreateDefaultPopupMenuItem fills a new item and hangs it below a parent item or straight into
 * the menu, where a parent's sub-menu comes into being on demand. ClearPopupMenuItems takes the
 * actions out of the menu and deletes those it counts as its own.
 */
#include "MenuManagerFMXUtils.h"

namespace fmx {

TMenuItemEx::TMenuItemEx(QObject* aOwner) : QAction(aOwner), Owner(aOwner) {
  connect(this, &QAction::triggered, this, [this] {
    // An item may have no handler; choosing it then does nothing here.
    if (OnClick) OnClick(this);
  });
}

QMenu* TMenuItemEx::SubMenu() {
  if (!menu()) {
    // Owned by the item: it goes with it.
    auto* sub = new QMenu();
    // setMenu does not take ownership, so without this connection the sub-menu would outlive its
    // item.
    connect(this, &QObject::destroyed, sub, &QObject::deleteLater);
    setMenu(sub);
  }
  return menu();
}

TMenuItemEx* TMenuManager::CreateDefaultPopupMenuItem(QObject* Owner, TPopupMenu* PopupMenu,
                                                      QAction* ParentMenuItem, const QString& aCaption,
                                                      const TNotifyEvent& OnClick, int aTag, bool aEnabled,
                                                      bool aChecked, QObject* aObject, TAlphaColor aColor) {
  auto* item = new TMenuItemEx(Owner ? Owner : PopupMenu);
  item->setText(aCaption);
  item->setEnabled(aEnabled);
  item->setCheckable(aChecked);
  // Comes after setCheckable, because an action that is not checkable ignores setChecked.
  item->setChecked(aChecked);
  item->Object1 = aObject;
  item->Color = aColor;
  item->OnClick = OnClick;
  item->Tag = aTag;
  item->TagObject = aObject;
  if (auto* parent = qobject_cast<TMenuItemEx*>(ParentMenuItem))
    parent->SubMenu()->addAction(item);
  else if (ParentMenuItem && ParentMenuItem->menu())
    ParentMenuItem->menu()->addAction(item);
  else if (PopupMenu)
    PopupMenu->addAction(item);
  return item;
}

void TMenuManager::ClearPopupMenuItems(QWidget* Form, TPopupMenu* PopupMenu, bool WantCutCopyPasteMenu) {
  (void)Form, (void)WantCutCopyPasteMenu;
  if (!PopupMenu) return;
  // The list is a copy, so taking actions out of the menu does not disturb the loop.
  const QList<QAction*> items = PopupMenu->actions();
  for (QAction* action : items) {
    PopupMenu->removeAction(action);
    // Our items are freed, as the platform's Clear frees its items.
    if (qobject_cast<TMenuItemEx*>(action) || action->parent() == PopupMenu) delete action;
  }
}

}  // namespace fmx

namespace {
fmx::TMenuManager menuManagerFMX;
}

fmx::TMenuManager* MenuManagerFMX = &menuManagerFMX;
