#pragma once
// The kit's combo boxes: an edit with the blue dart at its right end whose drop-down list
// lives in a flying form of its own (TfrmFlying) below the edit, so that the list can hang
// over the window's border and over other controls. TComboPanel is a combo placed on a parent;
// TComboRectangle is the same combo built as a rectangle control itself. At most one of them
// is open at a time: opening closes every other pop-up of the kit, and the open one is
// registered in the pop-up registry.
//
// Also the two small bases of the kit's composite controls, TBaseControl and TBaseCombo.
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

#include "FlyingFrm.h"
#include "FmxAnimations.h"
#include "FontStylesFMX.h"
#include "HCControlsUtils.h"
#include "InfoPanelsUtils.h"
#include "StreamClasses.h"

class FmxEdit;
class TDartControlEx;
class TEditEx;

// The common fields of the composite controls (pop-up menu, hint bubble, fixed-list combo).
// The owner is also the object's Qt parent: it goes with its owner at the latest.
class TBaseControl : public QObject, public TPersistent {
  Q_OBJECT
 public:
  // An empty family is "Calibri", a size of 0 is 14, a colour of 0 is black.
  TBaseControl(QObject* aOwner, FmxControl* aParent, const QString& aFamily, float aSize, TAlphaColor aColor,
               TFontStyles aStyle);

  QObject* Owner = nullptr;
  FmxControl* Parent = nullptr;
  QString Family;
  float Size = 0;
  TAlphaColor Color = 0;
  TAlphaColor ColorOver = 0;
  TFontStyles Style;
  int Tag = 0;
  QObject* TagObject = nullptr;
  QObject* TagObject2 = nullptr;
  QObject* TagObject3 = nullptr;
  FmxControl* TagControl = nullptr;
  FmxControl* TagControl2 = nullptr;
  QByteArray TagString;
  QByteArray TagString2;
  FmxEdit* ForeignEdit = nullptr;
};

// The geometry of a combo.
class TBaseCombo : public TBaseControl {
  Q_OBJECT
 public:
  TBaseCombo(QObject* aOwner, FmxControl* aParent, float aLeft, float aTop, float aWidth, float aHeight,
             float aEditHeight, FmxControl* aGlobalParent, const QString& aFamily, float aSize,
             TAlphaColor aColor, TFontStyles aStyle, bool aOhneRahmen, bool aWithShaddow, bool aRounded);

  float Left = 0;
  float Top = 0;
  float Width = 0;
  // Height of the open list.
  float Height = 0;
  float EditHeight = 0;
  float ItemHeight = 0;
  FmxControl* GlobalParent = nullptr;
  bool OhneRahmen = false;
  bool WithShaddow = false;
  bool Rounded = false;
  TEditEx* Edit = nullptr;
};

class TComboPanel;
class TComboRectangle;

using TOnClickInfoItem = std::function<void(TComboPanel* Sender, TInfoItem* InfoItem)>;
using TOnClickRectangleItem = std::function<void(TComboRectangle* Sender, TInfoItem* InfoItem)>;

// What both combos are made of and how they behave: the edit, the dart, the list in its
// flying form with the height animation, and how the list opens, closes, steps with the arrow
// keys and reports its rows' clicks. The combos differ in what carries the frame, where the
// list's height is kept and which registry slot they use.
// A row of a combo's list, enabled, its clicks going to the combo.
TInfoItem* AddComboRow(TListPanel* List, float aHeight, bool TopLine, bool BottomLine, const QByteArray& aID,
                       const TNotifyEvent& OnClick);
// A row with a caption, the value as a label in the combo's font, a tag and the selection.
TInfoItem* AddComboRowEx(TListPanel* List, float aHeight, float aLabelX, float aLabelY, float aLabelWidth,
                         bool aSelected, const QString& aCaption, const QString& aValue,
                         const QByteArray& aID, int aTag, const QString& FontFamily,
                         const TNotifyEvent& OnClick);

class TComboCore : public IFmxPopup {
 public:
  // A row of the list, enabled, whose clicks go to the combo; the caller adds its labels.
  TInfoItem* AddItem(float aHeight, bool TopLine, bool BottomLine, const QByteArray& aID);
  // A row with a label showing aSelectedValue (Verdana 14, black); a selected one puts
  // aSelectedValue into the edit without change events.
  TInfoItem* AddItemEx(float aHeight, float aLabelX, float aLabelY, float aLabelWidth, bool aSelected,
                       const QString& aCaption, const QString& aSelectedValue, const QByteArray& aID,
                       int aTag);
  // The selected row's id.
  QByteArray GetID() const;
  // Selects the row with that id and shows its caption without change events; an unknown id
  // changes nothing. aEnabled is not used.
  void SetID(const QByteArray& aID, bool aEnabled = true);
  // The edit's text, without change events.
  void SetText(const QString& aText);
  TInfoItem* Selected() const;
  // Selects a row of this list and shows its caption without change events.
  void SetSelected(TInfoItem* Value);
  bool Expanded() const { return FExpanded; }
  // Opens or closes the list (see the combos' common rules in the source).
  void SetExpanded(bool Value);
  // Scrolls the list so that the selected row is in view.
  void SelectedItemInView();
  // The rows' click handler.
  void OwnOnClick(TSender Sender);
  // Places the flying form at the frame's global bottom-left moved up 1, as wide as the frame.
  virtual void SetFlyingPosition() = 0;

  bool PopupIsOpen() const override { return FExpanded; }
  void ClosePopup() override;

  QPointer<TEditEx> EditEx;
  TDartControlEx* DartControlEx = nullptr;
  QPointer<TfrmFlying> frmFlying;
  TListPanel* ListPanel = nullptr;
  QPointer<FmxIntAnimation> IntAnimation;
  TAlphaColor StartColor = 0;
  TAlphaColor StopColor = 0;
  TAlphaColor SelectedColor = 0;
  // Stored; nothing reads them.
  bool ExpandOnlyBottom = false;
  bool HasCheckBoxes = false;
  // A row click leaves the edit's text alone.
  bool NoSVNEBeiClick = false;
  bool ReadOnly = false;
  bool AutoHeight = true;

  TNotifyEvent OnChangeEdit;
  TNotifyEvent OnExpand;
  TNotifyEvent OnEnter;
  TNotifyEvent OnAnimationFinish;

 protected:
  TComboCore(TPopupSlot& aSlot, TAlphaColor aStartColor, TAlphaColor aStopColor, TAlphaColor aSelectedColor,
             bool aReadOnly, const TNotifyEvent& aOnChangeEdit);

  // The combo as its events' sender.
  virtual TObject* ComboSender() = 0;
  // The combo's row-click event: whether it is set, and raising it.
  virtual bool HasItemClick() const = 0;
  virtual void RaiseItemClick(TInfoItem* Item) = 0;
  // Where the combo keeps the open list's height.
  virtual float& ListHeight() = 0;
  // Called before opening or closing; a combo whose flying form can be missing builds it here.
  virtual void EnsureFlying() {}

  // Binds the edit's change, double-click and key events to the combo, and unbinds them.
  void BindEdit(TEditEx* Edit);
  void UnbindEdit();
  void SetEditText(const QString& Text);
  // Gives up the registry slot when this combo holds it.
  void LeaveSlot();

  bool FExpanded = false;

 private:
  void EditKeyDown(quint16& Key, QChar& KeyChar, TShiftState Shift);

  TPopupSlot& FSlot;
};

// A combo on a parent control. Its events report the combo as sender. The owner (the form) is
// the combo's Qt parent and owns the frame, the edit and the animation; the combo owns its
// list, its flying form and its dart. When the frame goes first (with its form), the flying
// form goes at once.
class TComboPanel : public QObject, public TPersistent, public TComboCore {
  Q_OBJECT
 public:
  // aGlobalParent is not used; aRoundBorder gives rounded corners.
  TComboPanel(QObject* aOwner, FmxControl* aParent, FmxControl* aGlobalParent, float aLeft, float aTop,
              float aWidth, float aHeight, float aEditHeight, const QString& aFamily, float aSize,
              TAlphaColor aColor, TFontStyles aStyle, const TOnClickInfoItem& aOnClickInfoItem,
              const TNotifyEvent& aOnChangeEdit, bool aOhneRahmen, bool aWithShaddow, TAlphaColor aStartColor,
              TAlphaColor aStopColor, TAlphaColor aSelectedColor, bool aRoundBorder, bool aAddTabControl,
              bool aReadOnly);
  ~TComboPanel() override;

  bool Enabled() const;
  // The frame, and with it the edit and the dart.
  void SetEnabled(bool Value);
  bool Visible_() const;
  // Showing first closes every pop-up of the kit and registers the combo as the active one;
  // hiding closes the combo's own list and gives its registration up.
  void SetVisible_(bool Value);
  // The frame's free handler: the flying form goes with the frame.
  void RectangleOnFree(TSender Sender);
  void SetFlyingPosition() override;

  QObject* Owner = nullptr;
  FmxControl* Parent = nullptr;
  QString Family;
  float Size = 0;
  TAlphaColor Color = 0;
  TAlphaColor ColorOver = 0;
  TFontStyles Style;
  int Tag = 0;
  QObject* TagObject = nullptr;
  QObject* TagObject2 = nullptr;
  QObject* TagObject3 = nullptr;
  FmxControl* TagControl = nullptr;
  FmxControl* TagControl2 = nullptr;
  QByteArray TagString;
  QByteArray TagString2;
  FmxEdit* ForeignEdit = nullptr;
  float Left = 0;
  float Top = 0;
  float Width = 0;
  // Height of the open list; recomputed on opening while AutoHeight is on and there are rows.
  float Height = 0;
  float EditHeight = 0;
  float ItemHeight = 20;
  bool OhneRahmen = false;
  // Stored; nothing reads it.
  bool WithShaddow = false;
  bool Rounded = false;
  QPointer<TRectangleExWidget> RectangleEdit;
  // Stored; nothing reads it.
  bool AddTabControl = false;

  TOnClickInfoItem OnClickInfoItem;

 protected:
  TObject* ComboSender() override { return this; }
  bool HasItemClick() const override { return bool(OnClickInfoItem); }
  void RaiseItemClick(TInfoItem* Item) override { OnClickInfoItem(this, Item); }
  float& ListHeight() override { return Height; }
};

// The combo as a rectangle control: the frame is the object itself; it is shown, hidden and
// enabled as a control. It lives as long as its parent and owns its list, flying form and dart.
class TComboRectangle : public TRectangleExWidget, public TComboCore {
  Q_OBJECT
 public:
  TComboRectangle(QObject* aOwner, FmxControl* aParent, float aX, float aY, float aRectangleWidth,
                  float aRectangleHeight, float aExpandedHeight, const QString& aFamily, float aSize,
                  TAlphaColor aColor, const TOnClickRectangleItem& aOnClickRectangleItem,
                  const TNotifyEvent& aOnChangeEdit, bool aOhneRahmen, bool aRoundBorder, bool aReadOnly);
  ~TComboRectangle() override;

  // The combo's Enter key event, not the control's focus event.
  using TComboCore::OnEnter;

  // Builds the animation and the flying form and puts the list into it; a failure is a
  // ptException entry and leaves the combo without flying form.
  void CreateFrmFlying();
  void SetFlyingPosition() override;

  QObject* Owner = nullptr;
  FmxControl* Parent = nullptr;
  QString Family;
  float Size = 0;
  TAlphaColor Color = 0;
  QObject* TagObject3 = nullptr;
  FmxControl* TagControl2 = nullptr;
  QByteArray TagString2;
  float X = 0;
  float Y = 0;
  float RectangleWidth = 0;
  float RectangleHeight = 0;
  // Height of the open list.
  float ExpandedHeight = 0;
  float ItemHeight = 24;
  bool OhneRahmen = false;
  bool Rounded = false;

  TOnClickRectangleItem OnClickRectangleItem;

 protected:
  TObject* ComboSender() override { return this; }
  bool HasItemClick() const override { return bool(OnClickRectangleItem); }
  void RaiseItemClick(TInfoItem* Item) override { OnClickRectangleItem(this, Item); }
  float& ListHeight() override { return ExpandedHeight; }
  void EnsureFlying() override {
    if (!frmFlying) CreateFrmFlying();
  }
};
