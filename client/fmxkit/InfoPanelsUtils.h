#pragma once
// Info items and list panels: the program's vertical list of clickable rows. A TListPanel is a
// white rounded box with a scroll box whose one item view holds the rows; each row (TInfoItem)
// is a painted TRectangleEx body in that view, never a widget of its own, so a list of many rows
// costs one widget. The caller fills the bodies with labels, glyphs and lines (AddLabel, ...).
//
// TRectangleEx has two forms: the item form is a row body, the widget form the outer box of a
// list (and the base of the combo frames).
#include <QObject>
#include <QPointer>
#include <QString>
#include <exception>

#include "FmxContainers.h"
#include "FmxItems.h"
#include "FmxShapes.h"
#include "FontStylesFMX.h"
#include "StreamClasses.h"

class TImageEx;
class TInfoItems;
class TListPanel;

class TRectangleEx : public FmxRectangle {
 public:
  // The item form when AParent is a list's item view or an item in it, the widget form
  // otherwise. AOwner is the FMX owner; the rectangle lives as long as its parent.
  static TRectangleEx* Create(QObject* AOwner, FmxControl* AParent);

  // The hover animations of a row body ("Fill.Color"); they live as long as the body.
  FmxItemAnimation* ColorAnimationEnter = nullptr;
  FmxItemAnimation* ColorAnimationExit = nullptr;
  QObject* TagObject2 = nullptr;
  // The row whose body this is (the row's tag object; a row is a record, not a QObject).
  TObject* TagItem = nullptr;

 protected:
  TRectangleEx() = default;
};

class TRectangleExWidget : public FmxShape, public TRectangleEx {
  Q_OBJECT
 public:
  explicit TRectangleExWidget(QWidget* Parent = nullptr);
  ~TRectangleExWidget() override { FireFree(); }

 protected:
  void PaintShape(FmxCanvas& Canvas, const QRectF& R) override { PaintRectangle(Canvas, R); }
};

class TRectangleExItem final : public FmxItem, public TRectangleEx {
  Q_OBJECT
 public:
  explicit TRectangleExItem(FmxControl* Parent);
  ~TRectangleExItem() override { FireFree(); }

 protected:
  void PaintItem(FmxCanvas& Canvas, const QRectF& R) override { PaintRectangle(Canvas, R); }
};

// What the rows of the kit's lists (TInfoItem, TMultiItem) share: the body in the list's item
// view, the tags the views hang on a row, and how the body is filled, given images and lines.
class TRowItem : public TVisibleCollectionItem {
  VELMORA_CLASS(TRowItem, TVisibleCollectionItem)
 public:
  bool Selected() const { return FSelected; }
  bool Enabled() const { return FEnabled; }

  QObject* Owner = nullptr;
  QByteArray ForeignTagString;
  // The body; cleared when the body is freed.
  QPointer<TRectangleExItem> Rectangle;
  bool Visible = true;
  float Height = 0;
  bool IsGroup = false;
  TAlphaColor StartColor = 0;
  TAlphaColor StopColor = 0;
  TAlphaColor SelectedColor = 0;
  int Tag = 0;
  int Tag2 = 0;
  QObject* TagObject = nullptr;
  QObject* TagObject2 = nullptr;
  QObject* TagObject3 = nullptr;
  bool TopLine = false;
  bool BottomLine = false;
  FmxLine* TopLineLine = nullptr;
  FmxLine* BottomLineLine = nullptr;
  QString TagString;
  QString TagString2;
  QString TagString3;
  // The row's text for look-ups, set by the caller.
  QString Caption;
  // Whether an image was added to the body.
  bool HasImage = false;

  // An image in the body, loaded from FileName when that file exists.
  FmxImage* AddImage(float X, float Y, float Width, float Height, const QString& FileName);
  // The same as the kit's hit-testable image.
  TImageEx* AddImageEx(float X, float Y, float Width, float Height, const QString& FileName);
  // A separator through the middle of the body.
  FmxLine* AddLine();
  // The fill at rest becomes aColor; hovering runs to StopColor and back.
  void SetBackgroundColor(TAlphaColor aColor);
  // The fill becomes aColor, with no hover change.
  void SetSelectedColor(TAlphaColor aColor);
  void Draw();

 protected:
  explicit TRowItem(TCollection* Collection) : TVisibleCollectionItem(Collection) {}
  // A label in the body, 24 high, with its events and tag; it has a hint when aHint is given.
  FmxLabel* CreateBodyLabel(float X, float Y, float Width, const QString& Caption, const QString& Family,
                            float Size, TAlphaColor Color, TFontStyles Style, TTextAlign HorzAlign,
                            const QString& aHint, bool HitTest, const TNotifyEvent& OnClick,
                            const TNotifyEvent& OnDblClick, const QString& TagString);

  bool FSelected = false;
  bool FEnabled = true;
};

// One row. Its events are raised with the row as sender (handlers take TInfoItem*).
class TInfoItem : public TRowItem {
  VELMORA_CLASS(TInfoItem, TRowItem)
 public:
  explicit TInfoItem(TCollection* Collection);
  ~TInfoItem() override;

  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseUp;
  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;

  // One selected row at most: selecting clears the collection's selection first.
  void SetSelected(bool Value);
  // Only stores the flag; ArangeItems makes a disabled body let the mouse through.
  void SetEnabled(bool Value) { FEnabled = Value; }

  TInfoItems* Parent = nullptr;
  // The record behind the row (records are no QObjects).
  TObject* ForeignObject = nullptr;
  FmxLabel* aLabel = nullptr;
  bool HasSubMenu = false;

  // Builds the body in the scroll box's item view: at (1, 1), the box's width - 3 wide, with the
  // hover animations from aStartColor to aStopColor and back.
  void Initialisize(QObject* aOwner, FmxScrollBox* aParent, float aHeight, TAlphaColor aStartColor,
                    TAlphaColor aStopColor, TAlphaColor aSelectedColor);
  // A label in the body, 24 high; hit-testable (with its hint) only when aHint is given.
  FmxLabel* AddLabel(float X, float Y, float Width, const QString& Caption, const QString& Family, float Size,
                     TAlphaColor Color, TFontStyles Style, TTextAlign HorzAlign, const QString& aHint,
                     const TNotifyEvent& OnClick, const TNotifyEvent& OnDblClick, const QString& TagString);

 private:
  friend class TInfoItems;
  void RectangleClick();
  void RectangleDblClick();
  void RectangleMouseEnter();
  void RectangleMouseLeave();
};

class TInfoItems : public TVisibleCollection {
  VELMORA_CLASS(TInfoItems, TVisibleCollection)
  VELMORA_COLLECTION_ITEMS(TInfoItem)
 public:
  TInfoItems(TItemClass CollectionItemClass, TAlphaColor aStartColor, TAlphaColor aSelectedColor);
  TInfoItems() : TInfoItems(ItemClassOf<TInfoItem>(), 0xFFFFFFFF, 0xFFC0C0C0) {}

  QObject* Owner = nullptr;
  TListPanel* Parent = nullptr;
  TAlphaColor StartColor = 0xFFFFFFFF;
  TAlphaColor SelectedColor = 0xFFC0C0C0;

  // A row's ID equals aID ignoring case; false for an empty aID.
  bool ExistID(const QByteArray& aID) const;
  TInfoItem* InfoItemOfText(const QString& Value) const;
  TInfoItem* InfoItemOfRectangle(const FmxControl* aRectangle) const;
  // Frees the row's body, then deletes the row.
  void DeleteWithRectangle(int Index);
  // Deletes every row, last first; the bodies stay with their owner.
  void ClearInfoItems();
  // Frees each row's body and deletes the row, last first.
  void ClearInfoItemsTotal();
  // Every row unselected, with the collection's start colour as background.
  void ClearSelection();
  void SetOnClicks(const TNotifyEvent& OnClick, const TNotifyEvent& OnDblClick);
  TInfoItem* GetSelected() const;
  void SetSelected(TInfoItem* Value);
};

// The outer box of a list (TListPanel, TMultiList): its bounds kept as numbers and put on the
// box, its visibility and its repaint.
class TListBounds {
 public:
  float Left() const { return FLeft; }
  float Top() const { return FTop; }
  float Width() const { return FWidth; }
  float Height() const { return FHeight; }
  // A different value moves or sizes the box; the rows are not arranged again.
  void SetLeft(float Value);
  void SetTop(float Value);
  void SetWidth(float Value);
  void SetHeight(float Value);
  bool Visible() const;
  void SetVisible(bool Value);
  void Draw();

  // The outer box; cleared when the box is freed.
  QPointer<TRectangleExWidget> Rectangle;

 protected:
  TListBounds(float aLeft, float aTop, float aWidth, float aHeight)
      : FLeft(aLeft), FTop(aTop), FWidth(aWidth), FHeight(aHeight) {}
  ~TListBounds() = default;

  float FLeft = 0;
  float FTop = 0;
  float FWidth = 0;
  float FHeight = 0;

 private:
  void ApplyBounds();
};

// The box is tagged with the panel (TagItem).
class TListPanel : public TObject, public TListBounds {
 public:
  // The callers pass $FFFFFFFF, $FFF0FFFF and $FFC0C0C0; the rows take $FFF0F0F0 for the last.
  TListPanel(QObject* aOwner, FmxControl* aParent, float aLeft, float aTop, float aWidth, float aHeight,
             TAlphaColor aStartColor, TAlphaColor aStopColor, TAlphaColor aSelectedColor);
  // Frees the rows; their bodies stay with the box.
  ~TListPanel() override;
  TListPanel(const TListPanel&) = delete;
  TListPanel& operator=(const TListPanel&) = delete;

  // Appends a row of aHeight, with separator lines at its top or bottom.
  TInfoItem* AddItem(float aHeight, bool TopLine, bool BottomLine, const QByteArray& aID);
  // Lays the rows out one below the other; the caller calls it after adding or changing rows.
  void ArangeItems();
  // The running height of the last arrangement.
  float ItemsHeight() const { return RunTop; }
  void Clear();

  // The selected row's ID (empty when none); writing selects the row with that ID, if any.
  QByteArray ID() const;
  void SetID(const QByteArray& Value);
  TInfoItem* Selected() const;
  void SetSelected(TInfoItem* Value);

  QObject* Owner = nullptr;
  FmxControl* Parent = nullptr;
  QObject* ForeignObject = nullptr;
  QPointer<FmxScrollBox> ScrollBox;
  TInfoItems* InfoItems = nullptr;
  TAlphaColor StartColor = 0;
  TAlphaColor StopColor = 0;
  TAlphaColor SelectedColor = 0;
  float RunTop = 0;
  // Added to the rows' width.
  float YOffset = 0;
  QPointer<FmxShadowEffect> ShadowEffect;
};

namespace infopanels {
// The message box of the failure texts: Context ("TListPanel.ArangeItems") + "... " +
// the exception's message, through the dialog service.
void ShowException(const char* Context, const std::exception& E);

// The operations on a row body that list-panel rows and multi-column rows share; each does
// nothing (and answers nullptr) without a body.
// An image in the body, loaded from FileName; a missing or unreadable file leaves it empty.
FmxImage* AddBodyImage(TRectangleExItem* Body, float X, float Y, float Width, float Height,
                       const QString& FileName);
// The same as the kit's hit-testable image.
TImageEx* AddBodyImageEx(TRectangleExItem* Body, float X, float Y, float Width, float Height,
                         const QString& FileName);
// A separator through the middle of the body.
FmxLine* AddBodyLine(TRectangleExItem* Body);
// The body's fill at rest becomes Fill; hovering runs to HoverTo and back.
void SetBodyFill(TRectangleExItem* Body, TAlphaColor Fill, TAlphaColor HoverTo);

// What list panels and multi-column lists build alike.
// The callers' silver is too dark for a chosen row: the rows take $FFF0F0F0 for it.
TAlphaColor RowSelectedColor(TAlphaColor aSelectedColor);
// The outer box of a list in aParent: white, a $FFC0C0C0 border of 0.5, corner radius 5, tagged
// with its list.
TRectangleExWidget* CreateListBox(FmxControl* aParent, float aLeft, float aTop, float aWidth, float aHeight,
                                  TObject* aList);
// A row's body in the scroll box's item view: at (1, 1), the box's width - 3 wide, filled with
// aStartColor, no border, clipping its cells, tagged with its row.
TRectangleExItem* CreateRowBody(FmxScrollBox* aParent, TObject* aRow, float aHeight, TAlphaColor aStartColor);
// The body's hover animations ("Fill.Color" on "IsMouseOver") from aStartColor to aStopColor
// and back.
void AddRowHoverAnimations(TRectangleExItem* Body, TAlphaColor aStartColor, TAlphaColor aStopColor);
// The separator lines at a new row's top and bottom (when asked), aWidth wide, aligned to the
// body's top and bottom.
void AddRowLines(QObject* aOwner, TRectangleExItem* Body, float aWidth, float aHeight, bool TopLine,
                 bool BottomLine, FmxLine*& TopLineLine, FmxLine*& BottomLineLine);
}  // namespace infopanels
