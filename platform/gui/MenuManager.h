#pragma once
// The VCL side's menus built in code. A menu item is a QAction of its own (TMenuItem) that
// shows the action it is bound to through a link (caption, shortcut, image index, enabled,
// checked, visible) and runs that action when chosen; an item with children carries a
// TPopupMenu as its sub-menu. A menu given an image list (TPopupMenu::SetImages) draws its
// items with the program's own look (light icon column, framed highlight, bold default
// item); without one, Qt draws them. The client never gives one.
#include <QAction>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QMenuBar;
class QProxyStyle;
class QWidget;
class VclImageList;
class TMenuItemEx;

// A click handler; Sender is the item.
using TMenuNotifyEvent = std::function<void(QObject* Sender)>;

class TPopupMenu : public QMenu {
  Q_OBJECT
 public:
  explicit TPopupMenu(QWidget* Parent = nullptr);
  ~TPopupMenu() override;

  VclImageList* Images() const;
  // Sets the image list of the menu and its sub-menus; with one, the menu draws its own look.
  void SetImages(VclImageList* List);
  // The action whose style option was made last (the style draws and measures that item).
  const QAction* StyledAction() const { return m_styledAction; }

 protected:
  void initStyleOption(QStyleOptionMenuItem* Option, const QAction* Action) const override;
  void paintEvent(QPaintEvent* Event) override;

 private:
  QPointer<VclImageList> m_images;
  QProxyStyle* m_style = nullptr;
  mutable const QAction* m_styledAction = nullptr;
  QPointer<QAction> m_paintedActive;
};

class TMenuItem : public QAction {
  Q_OBJECT
 public:
  explicit TMenuItem(QObject* Owner = nullptr);
  ~TMenuItem() override;

  // "-" for a separator.
  QString Caption() const;
  void SetCaption(const QString& Caption);
  int ImageIndex = -1;
  int Tag = 0;
  // Drawn bold in the program's look.
  bool Default = false;
  // Runs on a click of an item without action.
  TMenuNotifyEvent OnClick;

  QAction* Action() const { return m_action; }
  // Binds the item to the action: it shows the action's state and runs it when chosen.
  void SetAction(QAction* Action);
  // The sub-menu holding the item's children, made on first use.
  TPopupMenu* SubMenu();
  QList<QAction*> Items() const;
  // The menu the item sits in (its first), or nullptr.
  QMenu* ParentMenu() const;

 private:
  void follow();
  QPointer<QAction> m_action;
  QPointer<TPopupMenu> m_subMenu;
  QMetaObject::Connection m_link;
};

class TMenuItemEx : public TMenuItem {
  Q_OBJECT
 public:
  explicit TMenuItemEx(QObject* Owner = nullptr);
  // The component the item was made for.
  QPointer<QObject> Owner;
  // Free for the caller; the manager never reads them.
  QObject* aObject = nullptr;
  QObject* aObject2 = nullptr;
  // Extra height in pixels over the measured height.
  int ItemHeight = 2;
};

// By this an owner may hand the drawing another image list than the menu's own.
using TOnGetImageList =
    std::function<void(QObject* Sender, QMenu* Menu, TMenuItemEx* Item, VclImageList*& ImageList)>;

class TMenuItemOwnerDrawHelper : public QObject {
  Q_OBJECT
 public:
  TOnGetImageList OnGetImageList;
  int PopupMenuItemHeight = 2;

  // Appends undo, cut, copy, paste and delete for the edit control and a separator; true when
  // made. A drop-down-list combo box gets none.
  bool CreateDefaultEditMenuItems(QMenu* aPopupMenu, QWidget* aComponent);
  // Click handler of the edit items: the item's position picks the command.
  void DefaultEditMenuItemsOnClick(QObject* Sender);
  // The control the last edit menu acts on.
  QWidget* EditControl() const { return aHandle; }

 private:
  QPointer<QWidget> aHandle;
};

class TMenuManager {
 public:
  TMenuItemEx* CreatePopupMenuItem(QObject* Owner, QMenu* PopupMenu, QAction* ParentMenuItem,
                                   QAction* aAction, const QString& aCaption);
  TMenuItemEx* CreateDefaultPopupMenuItem(QObject* Owner, QMenu* PopupMenu, QAction* ParentMenuItem,
                                          const QString& aCaption, TMenuNotifyEvent OnClick, int aTag,
                                          bool aEnabled, bool aChecked, int aImageIndex);
  TMenuItemEx* CreateManualMenuItem(QMenu* aPopupMenu, QObject* aOwner);
  TMenuItem* CreateManualMenuItemEx(QAction* aMenuItem, QObject* aOwner);
  TMenuItem* CreateMenuItem(QObject* Owner, QAction* ParentMenuItem, QAction* aAction,
                            const QString& aCaption);
  TMenuItem* CreateSubMenuItem(QObject* Owner, QAction* ParentMenuItem, const QString& aCaption);
  TMenuItem* CreateMainMenuItem(QObject* Owner, QMenuBar* MainMenu, const QString& aCaption);
  TMenuItemEx* CreateExtraPopupMenuItems(QObject* Owner, QMenu* PopupMenu, int iiExtras,
                                         QAction* actShowHelpWindow, QAction* actBackground,
                                         QAction* actClipBoard, QAction* actFontTV,
                                         QAction* actSwitchRowColor, QAction* actFixedColumn);
  TMenuItemEx* CreateSymbolePopupMenuItems(QObject* Owner, QMenu* PopupMenu, QAction* ParentMenuItem,
                                           QAction* actChangeSymbol, QAction* actDeleteSymbol,
                                           QAction* actShowIcons, QAction* actExportIcons);
  // Frees every item; with WantCutCopyPasteMenu and an edit control in focus, then adds the
  // edit items.
  void ClearPopupMenuItems(QObject* Owner, QMenu* PopupMenu, bool WantCutCopyPasteMenu);
  void FreeAndNilPopupMenu(QMenu*& PopupMenu);
  // Below the top-level items of a menu bar (or menu), depth first; hotkey markers and case
  // ignored. A top-level item itself never matches.
  QAction* FindMenuItem(QWidget* MainMenu, const QString& aCaption);
  // A top-level item whose caption without hotkey markers equals aCaption exactly.
  QAction* FindMainMenuItem(QWidget* MainMenu, const QString& aCaption);
  // Among the top-level items of the pop-up menu only.
  QAction* FindPopUpMenuItem(QMenu* PopupMenu, const QString& aCaption);
  void EnableMenu(QWidget* MainMenu, const QString& aCaption, bool Value);
  void SetPopupMenuChecked(QMenu* PopupMenu, const QString& aCaption, bool Checked);
  static QString DeleteHotkey(const QString& aCaption);
  // The captions match with hotkey markers removed from both and case ignored.
  static bool SameCaption(const QString& A, const QString& B);
};

// When set, every item made here carries image index -1.
extern bool GlobalNoPopupMenuImageIndex;
extern TMenuItemOwnerDrawHelper* MenuItemOwnerDrawHelper;
extern TMenuManager* MenuManager;
