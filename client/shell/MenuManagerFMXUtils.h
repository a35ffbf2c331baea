#pragma once
// The FMX side's menu manager: adds items to an FMX pop-up menu. The FMX pop-up menu is a
// QMenu here and its items are actions; an item with children carries a sub-menu. These are
// namesakes of the VCL menu manager's classes (MenuManager.h), hence the namespace.
#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QString>

#include "FmxTypes.h"
#include "NotifyEvent.h"

class QWidget;

namespace fmx {

using TPopupMenu = QMenu;

class TMenuItemEx : public QAction, public TObject {
  Q_OBJECT
 public:
  explicit TMenuItemEx(QObject* aOwner);

  // The component the item was made for.
  QPointer<QObject> Owner;
  // Free for the caller; not owned.
  QObject* Object1 = nullptr;
  QObject* Object2 = nullptr;
  TAlphaColor Color = 0;
  int Tag = 0;
  QObject* TagObject = nullptr;
  // Runs with the item as sender when the item is chosen.
  TNotifyEvent OnClick;

  // The item's children, made on first use.
  QMenu* SubMenu();
};

class TMenuManager {
 public:
  // An item owned by Owner (the menu when Owner is nullptr), a child of ParentMenuItem when
  // given, otherwise of PopupMenu.
  TMenuItemEx* CreateDefaultPopupMenuItem(QObject* Owner, TPopupMenu* PopupMenu, QAction* ParentMenuItem,
                                          const QString& aCaption, const TNotifyEvent& OnClick, int aTag,
                                          bool aEnabled, bool aChecked, QObject* aObject, TAlphaColor aColor);
  // Removes every item of PopupMenu when one is given; nothing else (no edit items, whatever
  // WantCutCopyPasteMenu says).
  void ClearPopupMenuItems(QWidget* Form, TPopupMenu* PopupMenu, bool WantCutCopyPasteMenu);
};

}  // namespace fmx

// The one instance, for the life of the program.
extern fmx::TMenuManager* MenuManagerFMX;
