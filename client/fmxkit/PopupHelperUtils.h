#pragma once
// The context menus of the views and editor windows: a pop-up form placed at a control, holding
// a list panel of menu rows (glyph, text, separators) and sub-menus that open when the mouse
// rests 200 ms on a row. A view makes one TPopupHelper and, for each menu, calls
// CreatePopupForm, adds the rows with CreateMenuItem and calls Show; the chosen row comes back
// through OnPopupHelperOnClick 100 ms later, after the menu (and the menus it hangs from) has
// closed.
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

#include "FmxContainers.h"
#include "FmxForms.h"
#include "HCControlsUtils.h"
#include "InfoPanelsUtils.h"

class FmxImageList;
class FmxStyleBook;
class TPopupHelper;

// Sender is the menu object whose menu held the row.
using TOnPopupHelperOnClick = std::function<void(TPopupHelper* Sender, TInfoItem* InfoItem)>;
// A sub-menu form was just built at ParentInfoItem: the handler adds its rows and calls Show.
using TOnEnterSubMenu =
    std::function<void(TPopupHelper* Sender, TPopupHelper* SubPopupHelper, TInfoItem* ParentInfoItem)>;

class TPopupHelper : public QObject, public IFmxPopup {
  Q_OBJECT
 public:
  // Stores the arguments and makes the two timers (disabled). The view frees the object; the
  // forms it builds belong to aOwner's window.
  TPopupHelper(QObject* aOwner, FmxStyleBook* aStyleBook, QObject* aParent, float aPopupWidth,
               TPopupHelper* aParentPopupHelper, const TOnPopupHelperOnClick& aOnPopupHelperOnClick);
  // Closes its menu and frees the sub-menu object; the registry forgets it.
  ~TPopupHelper() override;
  TPopupHelper(const TPopupHelper&) = delete;
  TPopupHelper& operator=(const TPopupHelper&) = delete;

  // A new, empty menu anchored at Sender, opening at (X, Y) of it. Sender must be an edit, a
  // rectangle (also a list row's body), a speed button (a tool button here), an image, a scroll
  // box or a grid; for the HTML editor (class "THTMLEditor", any case) the menu is anchored at
  // AlternateControl instead. Any other kind beeps and builds nothing: the rows and Show that
  // follow do nothing then. A menu still open is closed first.
  void CreatePopupForm(QObject* Sender, float X, float Y, FmxControl* AlternateControl);
  // Appends a row 26 high (Text "-": a separator 12 high) and answers it; nullptr without a
  // menu being built. The glyph comes from ImageFileName, else OrImage's bitmap, else
  // OrImageList's image OrImageIndex; Einruecken indents the text to 43 instead of 23.
  TInfoItem* CreateMenuItem(const QString& Text, QObject* Obj, const QByteArray& ID, const QByteArray& MenuID,
                            const QString& ImageFileName, FmxImage* OrImage, bool HasSubMenu, bool Einruecken,
                            FmxImageList* OrImageList, int OrImageIndex, bool aEnabled, QObject* TagObject2);
  // Lays the rows out, sizes the form to them, registers the menu as the open pop-up and shows it.
  void Show();

  // IFmxPopup: open while a menu of this object's chain (the top menu and its sub-menus) is;
  // closing closes the whole chain, innermost first.
  bool PopupIsOpen() const override;
  void ClosePopup() override;

  QObject* Owner = nullptr;
  QObject* Parent = nullptr;
  // Every form shares the one style book; it is only stored.
  FmxStyleBook* StyleBook = nullptr;
  int Tag = 0;
  QObject* TagObject = nullptr;
  QByteArray TagString;
  // The open menu form; nullptr while closed.
  QPointer<FmxPopupForm> PopupForm;
  // The rows of the current menu; they stay until the next menu is built, so a reported row
  // is alive while its handler runs.
  TListPanel* ListPanel = nullptr;
  float PopupWidth = 0;
  FmxTimer* TimerOnClick = nullptr;
  FmxTimer* TimerOnMouseEnterLeave = nullptr;
  // A row was clicked and the menu is about to close.
  bool IsClosing = false;
  TPopupHelper* SubPopupHelper = nullptr;
  TInfoItem* SubInfoItem = nullptr;
  TPopupHelper* ParentPopupHelper = nullptr;
  TOnPopupHelperOnClick OnPopupHelperOnClick;
  TOnEnterSubMenu OnEnterSubMenu;

  // The timers' handlers (tests fire them instead of waiting).
  void TimerOnClickOnTimer();
  void TimerOnMouseEnterLeaveOnTimer();

 private:
  void RowClick(TInfoItem* Item);
  void RowMouseEnterLeave(TInfoItem* Item, bool Enter);
  void OpenSubMenu(TInfoItem* Item);
  void CloseSubMenu();
  // Closes the form without its close handler's registry work (a sub-menu form).
  void CloseForm();
  void FormClosed(FmxPopupForm* Form);
  TPopupHelper* Root();
  const TPopupHelper* Root() const;
  // While a sub-menu is open, the mouse moving over this menu is passed on to its rows.
  bool eventFilter(QObject* Watched, QEvent* Event) override;

  std::unique_ptr<TListPanel> FListPanel;
  // The rows of the menu before, kept while the click report of one of them runs.
  std::unique_ptr<TListPanel> FRetiredPanel;
  bool FBuilding = false;
  bool FReporting = false;
  // What the timers carry: the clicked row; the row and whether the mouse entered or left it.
  TInfoItem* FClickItem = nullptr;
  TInfoItem* FHoverItem = nullptr;
  bool FHoverEnter = false;
};
