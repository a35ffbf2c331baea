#pragma once
// The multi-column list: a white rounded box with a header of column captions and a scroll box
// of rows below it. The rows are painted TRectangleEx bodies in the scroll box's one item view
// (no widget per row or cell), so the mail list holds 100,000 rows and more; the owning view
// fills them with cell labels and glyphs, sorts its records and rebuilds the rows. The list
// gives multi-selection with Shift and Ctrl, a focused row, keys and paging; the columns draw
// clickable captions that are reordered by dragging and resized by their grips, and a column
// layout is kept in a column file (the collection's binary record form).
#include <QByteArray>
#include <QPointer>
#include <QString>

#include "FmxCanvas.h"
#include "FmxContainers.h"
#include "FmxForms.h"
#include "FmxItems.h"
#include "InfoPanelsUtils.h"
#include "MyControlsImages.h"
#include "SpeicherManagerUtils.h"
#include "StreamClasses.h"

class TImageEx;
class TMultiItems;
class TMultiList;
class TMultiColumns;

VELMORA_ENUM_NAMES(TTextAlign, "Center", "Leading", "Trailing");

// One row. Its events are raised with the row as sender.
class TMultiItem : public TRowItem {
  VELMORA_CLASS(TMultiItem, TRowItem)
 public:
  explicit TMultiItem(TCollection* Collection);
  ~TMultiItem() override;

  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TNotifyEvent OnResize;

  // Only this row changes: selected rows show SelectedColor, unselected ones their UserColor
  // (when set) or the colour they were created with.
  void SetSelected(bool Value);
  void SetEnabled(bool Value) { FEnabled = Value; }

  TMultiItems* Parent = nullptr;
  QObject* ForeignObject = nullptr;
  TAlphaColor memStartColor = 0;
  bool Checked = false;

  void Initialisize(QObject* aOwner, FmxScrollBox* aParent, float aHeight, TAlphaColor aStartColor,
                    TAlphaColor aStopColor, TAlphaColor aSelectedColor);
  // A cell label, 24 high; a press on it selects the row as a press on the body does.
  FmxLabel* AddLabel(float X, float Y, float Width, const QString& Caption, const QString& Family, float Size,
                     TAlphaColor Color, TFontStyles Style, TTextAlign HorzAlign, const QString& aHint,
                     const TNotifyEvent& OnClick, const TNotifyEvent& OnDblClick, const QString& TagString);
  // Forwards a press to OnMouseDown only (the body runs the selection as well).
  void RectangleMouseDown(TMouseButton Button, TShiftState Shift, float X, float Y);

 private:
  friend class TMultiItems;
  friend class TMultiList;
  void SelectByMouse(TMouseButton Button, TShiftState Shift);
  // The colour of the row at rest when it is not selected.
  TAlphaColor RestColor() const;
};

class TMultiItems : public TVisibleCollection {
  VELMORA_CLASS(TMultiItems, TVisibleCollection)
  VELMORA_COLLECTION_ITEMS(TMultiItem)
 public:
  TMultiItems(TItemClass CollectionItemClass, TAlphaColor aStartColor, TAlphaColor aSelectedColor);
  TMultiItems() : TMultiItems(ItemClassOf<TMultiItem>(), 0xFFFFFFFF, 0xFFC0C0C0) {}
  // The rows go while the collection is still this class: they look at it when freed.
  ~TMultiItems() override;

  QObject* Owner = nullptr;
  TMultiList* Parent = nullptr;
  TAlphaColor StartColor = 0xFFFFFFFF;
  TAlphaColor SelectedColor = 0xFFC0C0C0;

  // A row's ID equals aID ignoring case; false for an empty aID.
  bool ExistID(const QByteArray& aID) const;
  TMultiItem* MultiItemOfText(const QString& Value) const;
  TMultiItem* MultiItemOfRectangle(const FmxControl* aRectangle) const;
  // Deletes every row, last first; the bodies stay with their view.
  void ClearMultiItems();
  // Frees each row's body and deletes the row, last first.
  void ClearMultiItemsTotal();
  void SetOnClicks(const TNotifyEvent& OnClick, const TNotifyEvent& OnDblClick);
  // Every row unselected, back at its user colour or the collection's start colour.
  void ClearSelections();
  int SelectedCount() const;
  TMultiItem* SelectedItem() const;
  void SelectAll();
};

// One column. Its published properties make the column file.
class TMultiColumn : public TStreamableCollectionItem {
  VELMORA_CLASS(TMultiColumn, TStreamableCollectionItem)
 public:
  explicit TMultiColumn(TCollection* Collection);
  ~TMultiColumn() override;

  // 8-bit texts in the system code page.
  VELMORA_FIELD(QByteArray, Caption)
  VELMORA_FIELD(QByteArray, Hint)
  VELMORA_FIELD(QByteArray, PropertyName)
  VELMORA_FIELD(TTextAlign, TextAlign, TTextAlign::Leading)
  VELMORA_FIELD(float, Width, 100)
  VELMORA_FIELD(bool, AutoSize)
  VELMORA_FIELD(bool, UseSeparator)

  TMultiColumns* Parent = nullptr;
  // The caption and the resize grip while the header is built (they belong to the header).
  FmxLabel* aLabel = nullptr;
  TImageEx* SeparatorImage = nullptr;
};

class TMultiColumns : public TStreamableCollection {
  VELMORA_CLASS(TMultiColumns, TStreamableCollection)
  VELMORA_COLLECTION_ITEMS(TMultiColumn)
 public:
  explicit TMultiColumns(TMultiList* AOwner = nullptr);
  ~TMultiColumns() override;

  int SortColumn() const { return FSortColumn; }
  void SetSortColumn(int Value) { FSortColumn = Value; }
  TSortDirection SortDirection() const { return FSortDirection; }
  void SetSortDirection(TSortDirection Value) { FSortDirection = Value; }
  void SwapSortDirection();

  TMultiColumn* AddObject(const QByteArray& aCaption, const QByteArray& aHint,
                          const QByteArray& aPropertyName, TTextAlign aTextAlign, float aWidth,
                          bool aAutoSize, bool aSeparator);
  // StartX plus the widths of the columns before aColumn.
  float ColumnX(int aColumn) const;
  // Builds the captions and grips in the list's header; OnClick gets the caption label (its
  // column: ColumnOf).
  void CreateCaptions(QObject* Owner, TAlphaColor Color, TAlphaColor EnterColor, float Size,
                      const TNotifyEvent& OnClick);
  void ArrangeCaptions(TMultiColumn* NotThis);
  // Frees the captions, grips and the bottom line, then deletes all columns.
  void ClearCaptions();
  // The column whose caption or grip is Control, or nullptr.
  TMultiColumn* ColumnOf(const FmxControl* Control) const;

  TMultiList* Parent = nullptr;
  float StartX = 0;
  bool MouseDown = false;
  bool SeparatorImageMouseDown = false;
  FmxLine* BottomLine = nullptr;
  float memX = 0;
  float memY = 0;
  float memWidth = 0;
  float memPositionX = 0;

 private:
  friend class TMultiList;
  void CaptionMouseDown(FmxLabel* Caption, TMouseButton Button, float X, float Y);
  void CaptionMouseMove(FmxLabel* Caption, float X, float Y);
  void CaptionMouseUp(FmxLabel* Caption, float X, float Y);
  void EndCaptionDrag();
  // The caption under a point of the header, or nullptr.
  FmxLabel* CaptionAt(const QPointF& HeaderPoint) const;
  void GripMouseDown(TMultiColumn* Column, TMouseButton Button, float X, float Y);
  void GripMouseMove(TMultiColumn* Column, float X, float Y);
  void GripMouseUp(TMultiColumn* Column);
  // Where a point of a grip lies on the screen.
  static QPointF GripToScreen(TMultiColumn* Column, float X, float Y);

  int FSortColumn = 0;
  TSortDirection FSortDirection = SortDirectionAscending;
  // The caption being dragged and its picture that follows the pointer; nullptr while no
  // drag runs.
  FmxLabel* FDragCaption = nullptr;
  FmxImage* FDragImage = nullptr;
};

class TMultiList : public TPersistent, public TListBounds {
  friend class TMultiItem;

 public:
  // The views pass $FFFFFFFF, $FFF0FFFF and $FFC0C0C0; the rows take $FFF0F0F0 for the last.
  TMultiList(FmxForm* aForm, QObject* aOwner, FmxControl* aParent, float aLeft, float aTop, float aWidth,
             float aHeight, TAlphaColor aStartColor, TAlphaColor aStopColor, TAlphaColor aSelectedColor);
  ~TMultiList() override;
  TMultiList(const TMultiList&) = delete;
  TMultiList& operator=(const TMultiList&) = delete;

  TMultiItem* AddItem(float aHeight, bool TopLine, bool BottomLine, const QByteArray& aID);
  TMultiItem* InsertItem(int aIndex, float aHeight, bool TopLine, bool BottomLine, const QByteArray& aID);
  void ArangeItems();
  // Takes the delete glyph off its row, frees every row with its body, no focused row.
  void Clear();

  TMultiItem* FocusedItem() const { return FFocusedItem; }
  // Stores the row and selects it; other selections stay.
  void SetFocusedItem(TMultiItem* Value);
  void FocusedItemInView();
  void ScrollPageDown();
  void ScrollPageUp();
  int SelectedCount() const;
  int CheckedCount() const;
  void UpdateSortImages();
  void InitialisizeDeleteService(float Y, const TNotifyEvent& OnDeleteEvent);
  void NilDeleteImageParent();
  // The form's key-down handler calls it.
  void HandleKey(quint16& Key, TShiftState Shift, const TNotifyEvent& ShowObject,
                 const TNotifyEvent& ChangedFocusedItem, const TNotifyEvent& DeleteAllSelectedOrders);

  TMultiColumns* MultiColumns() const { return FMultiColumns; }
  // With the list as sender after the outer box was resized.
  TNotifyEvent OnResize;
  // With the columns as sender after a caption was dropped on another or a column was resized.
  TNotifyEvent OnChangeColumns;

  QObject* Owner = nullptr;
  FmxControl* Parent = nullptr;
  // The outer box (Rectangle) holds the header, the scroll box and the glyphs.
  FmxRectangle* ColumnRectangle = nullptr;
  QPointer<FmxScrollBox> ScrollBox;
  TMultiItems* MultiItems = nullptr;
  TAlphaColor StartColor = 0;
  TAlphaColor StopColor = 0;
  TAlphaColor SelectedColor = 0;
  QPointer<FmxShadowEffect> ShadowEffect;
  TImageEx* SortImageDown = nullptr;
  TImageEx* SortImageUp = nullptr;
  QPointer<FmxForm> Form;
  bool DeleteService = false;
  float DeleteY = 0;
  TNotifyEvent OnDelete;
  // The delete glyph: in the outer box, or in the row the mouse is over.
  TImageEx* DeleteImage = nullptr;
  bool MultiItemsRounded = false;
  float MultiItemsDeltaY = 0;
  float DefaultRunTop = 0;

 private:
  FmxItemView* View() const;
  // The visible part of the scroll box's content, top and bottom.
  float ViewTop() const;
  float ViewBottom() const;
  void ScrollView(float Delta);
  void ScrollPage(int Direction);
  void DeleteImageMouseMove(TMultiItem* Item, float X, float Y);

  TMultiItem* FFocusedItem = nullptr;
  TMultiColumns* FMultiColumns = nullptr;
  // The glyph of the outer box while a row holds its copy.
  TImageEx* FBoxDeleteImage = nullptr;
  TMultiItem* FDeleteRow = nullptr;
};
