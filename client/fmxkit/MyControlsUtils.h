#pragma once
// The control kit's builders and its edit and button classes. Every view and dialog is built in
// code through these routines: their parameter lists, defaults and building order are what the
// callers rely on (change events attached last, so that an initial text never reaches them).
//
// AOwner is the FMX owner; the parts live as long as their Qt parent, which is AParent (for a
// scroll box its content). A builder whose parent is a list row or an item in it makes the
// painted item form of a label, rectangle or line; edits, memos and sliders are never put
// into rows. Colours are $AARRGGBB, where 0 means "none given" for the colours a builder applies
// only when non-zero; an empty font family is "Calibri".
//
// A button's events report the button itself (a TObject: handlers name TButtonControl* as the
// sender); the file and folder fields report their edit to its OnChange.
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

#include "FmxAnimations.h"
#include "FmxCanvas.h"
#include "FmxContainers.h"
#include "FmxEdits.h"
#include "FmxShapes.h"
#include "FmxSlider.h"
#include "FontStylesFMX.h"

class FmxForm;
class FmxImageList;
class QListWidget;
class QListWidgetItem;
class TImageEx;
class TStyledSuggestEdit;

// ---------------------------------------------------------------------------------------------
// Rectangles

// A rectangle whose OnFree (of every control) runs with itself at the start of its destruction;
// the body of TButtonControl.
class TRectangleN : public FmxShape, public FmxRectangle {
  Q_OBJECT
 public:
  explicit TRectangleN(QWidget* Parent = nullptr);
  ~TRectangleN() override { FireFree(); }

 protected:
  void PaintShape(FmxCanvas& Canvas, const QRectF& R) override { PaintRectangle(Canvas, R); }
};

// The borderless frame of CreateEditEx; its class marks it.
class TNonBorderRectangle : public FmxShape, public FmxRectangle {
  Q_OBJECT
 public:
  explicit TNonBorderRectangle(QWidget* Parent = nullptr);
  ~TNonBorderRectangle() override { FireFree(); }

 protected:
  void PaintShape(FmxCanvas& Canvas, const QRectF& R) override { PaintRectangle(Canvas, R); }
};

// ---------------------------------------------------------------------------------------------
// Edits

// The item chosen in a suggestion list.
struct TSelectedItem {
  QString Text;
  QObject* Data = nullptr;
};

class TEditEx : public FmxEdit {
  Q_OBJECT
 public:
  explicit TEditEx(QWidget* Parent = nullptr);
  ~TEditEx() override;

  // Background colour under the text; 0 leaves the style's.
  TAlphaColor Color() const { return FColor; }
  void SetColor(TAlphaColor Value);
  // The edit's own visibility; setting it also shows or hides ParentRectangle.
  bool Visible() const { return FmxControl::Visible(); }
  void SetVisible(bool Value) { FmxControl::SetVisible(Value); }

  // The frame that holds the edit, when there is one (both refer to the same frame).
  FmxRectangle* ParentRectangle = nullptr;
  FmxRectangle* BorderRectangle = nullptr;
  FmxControl* TagControl = nullptr;
  FmxControl* TagControl2 = nullptr;
  QString TagString2;

  // The presentation of the edit: empty for the plain edit, "SuggestEditStyle" for the
  // suggestion drop-down (registered at start, selected by nothing in the client).
  QString ControlType() const { return FControlType; }
  void SetControlType(const QString& Value);
  // Act only with the presentation "SuggestEditStyle"; nothing otherwise.
  void AssignItems(const QStringList& S, const QList<QObject*>& Objects = {});
  void ForceDropDown();
  void PressEnter();
  TSelectedItem SelectedItem() const;
  // The suggestion presentation, or nullptr.
  TStyledSuggestEdit* Presentation() const { return FPresentation; }

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void setVisible(bool Value) override;
  bool event(QEvent* Event) override;

 private:
  TAlphaColor FColor = 0;
  QString FControlType;
  TStyledSuggestEdit* FPresentation = nullptr;
};

class TSpinEdit : public TEditEx {
  Q_OBJECT
 public:
  explicit TSpinEdit(QWidget* Parent = nullptr);

  double MinValue() const { return FMinValue; }
  void SetMinValue(double Value) { FMinValue = Value; }
  double MaxValue() const { return FMaxValue; }
  void SetMaxValue(double Value) { FMaxValue = Value; }
  bool IsInteger() const { return FIsInteger; }
  void SetIsInteger(bool Value) { FIsInteger = Value; }
  double DIncrement() const { return FDIncrement; }
  void SetDIncrement(double Value) { FDIncrement = Value; }
  int IIncrement() const { return FIIncrement; }
  void SetIIncrement(int Value) { FIIncrement = Value; }
  // The text as a number (the minimum when it is none); writing sets the text without change
  // events and enables the field.
  int IValue() const;
  void SetIValue(int Value);
  double DValue() const;
  void SetDValue(double Value);

  // Puts a text outside the bounds back to the nearest bound (without change events), then
  // calls OnChange once. Runs at Enter and when the field is left.
  void Clamp();
  // One step down (Left) or up; nothing beyond the bounds. OnChange follows a step taken.
  void Step(bool Left);

  // The step glyphs (on the frame) and the auto-repeat timer, created disabled at 200 ms.
  FmxImage* ImageLeft = nullptr;
  FmxImage* ImageRight = nullptr;
  FmxTimer* Timer = nullptr;
  bool StepLeftDirection = false;
  // The mouse handlers of the step glyphs: a press steps once and starts the timer at 500 ms,
  // each tick steps and sets 50 ms, the release stops it.
  void GlyphMouseDown(FmxControl* Sender, TMouseButton Button, TShiftState Shift, float X, float Y);
  void GlyphMouseUp(FmxControl* Sender, TMouseButton Button, TShiftState Shift, float X, float Y);
  void TimerTick();

 protected:
  bool event(QEvent* Event) override;
  void focusOutEvent(QFocusEvent* Event) override;

 private:
  // Runs Base with OnChange detached, so that the platform edit's own report of Enter or
  // leaving does not call it a second time.
  void WithoutOnChange(const std::function<void()>& Base);

  double FMinValue = 0;
  double FMaxValue = 100;
  bool FIsInteger = true;
  double FDIncrement = 1.0;
  int FIIncrement = 1;
};

class TMemoEx : public FmxMemo {
  Q_OBJECT
 public:
  explicit TMemoEx(QWidget* Parent = nullptr);

  TAlphaColor Color() const { return FColor; }
  // The background, and the fill and border of RoundedRectangle and PaddingRectange.
  void SetColor(TAlphaColor Value);

  FmxControl* TagControl = nullptr;
  // For the views; CreateMemo clears it.
  bool Changed = false;
  // The frames of the rounded and the padded variant of CreateMemo.
  FmxRectangle* RoundedRectangle = nullptr;
  FmxRectangle* PaddingRectange = nullptr;

 protected:
  void paintEvent(QPaintEvent* Event) override;

 private:
  TAlphaColor FColor = 0;
};

// A caption, an edit with a browse glyph in its frame and the chosen file.
class TFileEdit : public QObject {
  Q_OBJECT
 public:
  TFileEdit(QObject* aOwner, FmxControl* aParent, float aX, float aY, float aWidth, float aHeight,
            const QString& aCaption, const QString& aDefaultDirectory, const QString& aFileName,
            TAlphaColor aLabelColor, const TNotifyEvent& aOnChange);
  ~TFileEdit() override;

  // The browse glyph's click: the open dialog (through DialogService); a choice is shown and
  // reported to the edit's OnChange.
  void Browse();

  QObject* Owner = nullptr;
  FmxControl* Parent = nullptr;
  FmxLabel* aLabel = nullptr;
  TEditEx* EditEx = nullptr;
  TImageEx* Image = nullptr;
  QString DefaultDirectory;
  QString FileName;
  int Tag = 0;
  QObject* TagObject = nullptr;
};

// A caption, an edit with a browse glyph in its frame and the chosen folder.
class TFolderEdit : public QObject {
  Q_OBJECT
 public:
  TFolderEdit(QObject* aOwner, FmxControl* aParent, float aX, float aY, float aWidth, float aHeight,
              const QString& aCaption, const QString& aFolderName, TAlphaColor aLabelColor,
              const TNotifyEvent& aOnChange);
  ~TFolderEdit() override;

  // The folder dialog "Verzeichnis auswählen" from FolderName; a choice is shown and reported.
  void Browse();

  QObject* Owner = nullptr;
  FmxControl* Parent = nullptr;
  FmxLabel* aLabel = nullptr;
  TEditEx* EditEx = nullptr;
  TImageEx* Image = nullptr;
  QString FolderName;
};

// ---------------------------------------------------------------------------------------------
// The rounded button of every FMX view and dialog: a TRectangleN body with hover colours, the
// press offset and the caption painted by the body. Its events have the button as Sender.
class TButtonControl : public QObject, public TObject {
  Q_OBJECT
 public:
  // aOwner also owns this object (Qt parent): it goes with the view at the latest.
  TButtonControl(QObject* aOwner, FmxControl* aParent, float aLeft, float aTop, float aWidth, float aHeight,
                 const QString& aCaption, TAlphaColor aFillColor, TAlphaColor aFillOverColor,
                 TAlphaColor aTextColor, const QString& aFamily, int aSize, TFontStyles aStyle,
                 TTextAlign aHorzAlign, const TNotifyEvent& aOnClick, bool WithFocusedEdit,
                 const QString& aHint);
  ~TButtonControl() override;

  // The body's enabled state (false when the body is gone); disabled paints $FFC0C0C0.
  bool Enabled() const;
  void SetEnabled(bool Value);
  // New fill colour of the body and of both hover animations.
  void SetFillColor(TAlphaColor aColor);
  // Draws the button as a tab: left, top and right lines when active, a bottom line when not;
  // each line is made once.
  void TabEffect(bool Value, TAlphaColor LineColor, TStrokeDash StrokeDash);

  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TMouseEvent OnRightClick;

  QObject* Owner = nullptr;
  FmxControl* Parent = nullptr;
  QObject* ObjectOwner = nullptr;
  float Left = 0;
  float Top = 0;
  float Width = 0;
  float Height = 0;
  // Move the caption.
  float XOffset = 0;
  float YOffset = 0;
  QPointer<TRectangleN> Rectangle;
  FmxImage* ButtonImage = nullptr;
  QPointer<FmxEdit> FocusedEdit;
  TAlphaColor FillColor = 0;
  TAlphaColor FillOverColor = 0;
  TAlphaColor TextColor = 0;
  QString Caption;
  QString Hint;
  QString Family;
  int Size = 0;
  TFontStyles Style;
  // The vertical alignment of the caption (the constructor's aHorzAlign) and the horizontal one
  // (always Center).
  TTextAlign HorzAlign = TTextAlign::Center;
  TTextAlign EchtesHorzAlign = TTextAlign::Center;
  FmxLine* LeftLine = nullptr;
  FmxLine* TopLine = nullptr;
  FmxLine* RightLine = nullptr;
  FmxLine* BottomLine = nullptr;
  bool DoFocusedEdit = false;
  bool MousePressed = false;
  QPointer<FmxColorAnimation> ColorAnimationDartEnter;
  QPointer<FmxColorAnimation> ColorAnimationDartExit;
  QObject* TagObject = nullptr;
  QObject* TagObject2 = nullptr;
  QString TagString;
  int Tag = 0;

  // Builds the body; the constructor calls it.
  void CreateButton();

 private:
  void BodyMouseDown(FmxControl* Sender, TMouseButton Button, TShiftState Shift, float X, float Y);
  void BodyMouseUp(FmxControl* Sender, TMouseButton Button, TShiftState Shift, float X, float Y);
  void BodyMouseLeave(FmxControl* Sender);
  void BodyClick(FmxControl* Sender);
  void BodyDblClick(FmxControl* Sender);
  void BodyPaint(FmxControl* Sender, FmxCanvas& Canvas, const QRectF& ARect);
  void Release();
  FmxLine* MakeLine(FmxLine*& Field, TAlphaColor Color, TStrokeDash Dash, float X, float Y, float W, float H);
};

// ---------------------------------------------------------------------------------------------
// The suggestion drop-down presentation of an edit, "SuggestEditStyle".
class TStyledSuggestEdit : public QObject {
  Q_OBJECT
 public:
  explicit TStyledSuggestEdit(TEditEx* Edit);
  ~TStyledSuggestEdit() override;

  QStringList _Items() const { return FItems; }
  // The edit model's "Suggestions" data changed to a list.
  void SetSuggestions(const QStringList& Items, const QList<QObject*>& Objects = {});
  int _ItemIndex() const { return FItemIndex; }
  void SetItemIndex(int Value);
  TSelectedItem _SelectedItem() const;
  TNotifyEvent _OnItemChange;

  // Fills the list with the items that start with the typed text; open exactly while it has
  // entries.
  void RefreshPopup();
  void DropDown();
  // The drop-down takes the edit's width.
  void FitWidth();
  // Chooses the list's selected entry.
  void PressEnter();
  // Keys of the edit while the presentation is on; true when one was used here.
  bool KeyDown(int Key);
  // The list's entries: their item indexes.
  QList<int> EntryIndexes() const;
  int SelectedEntry() const;
  void SelectEntry(int Entry);
  // Open exactly while the list has entries (shown only while the edit is on screen).
  bool PopupOpen() const { return FOpen; }
  float PopupHeight() const { return FPopupHeight; }
  int DropDownCount() const { return FDropDownCount; }

 private:
  void TextChanged();
  void Fill(const QString& Typed);
  void ShowPopup(bool Open);
  void Choose(QListWidgetItem* Entry);
  void ClosePopup();

  TEditEx* FEdit;
  QStringList FItems;
  QList<QObject*> FObjects;
  QWidget* FPopup = nullptr;
  QListWidget* FListBox = nullptr;
  int FDropDownCount = 5;
  int FItemIndex = -1;
  bool FDontTrack = false;
  int FLastClickedIndex = -1;
  float FPopupHeight = 0;
  bool FOpen = false;
};

// The presentation factory: presentations by name; "SuggestEditStyle" is registered while the
// kit is loaded.
namespace Fmx {
using TPresentationFactory = std::function<TStyledSuggestEdit*(TEditEx* Edit)>;
void registerPresentation(const QString& Name, TPresentationFactory Factory);
void unregisterPresentation(const QString& Name);
bool presentationRegistered(const QString& Name);
}  // namespace Fmx

// ---------------------------------------------------------------------------------------------
// Builders

// Takes the keyboard focus from whatever FMX control holds it (a 1 x 1 edit at (-10, -10)
// in AParent, focused and freed at once).
void KillFocus(QObject* AOwner, FmxControl* AParent);
// The first FMX form up the parent chain, or nullptr.
FmxForm* GetParentForm(FmxControl* AObject);

// Width 0 or less: auto-size; Height 0 or less: 24; HoverColor non-zero: hit-testable with a
// font-colour fade to it (0.3 s) and back (0.2 s). The vertical alignment is always Leading.
FmxLabel* CreateLabel(QObject* AOwner, FmxControl* AParent, const QString& AText, float X, float Y,
                      float Width, const QString& FontFamily, float FontSize, TAlphaColor FontColor,
                      TFontStyles FontStyle, TTextAlign HorzAlign, bool WordWrap, float Height,
                      TAlphaColor HoverColor);
FmxLabel* CreateClickLabel(QObject* AOwner, FmxControl* AParent, const QString& AText, float X, float Y,
                           float Width, const QString& FontFamily, float FontSize, TAlphaColor FontColor,
                           TFontStyles FontStyle, TTextAlign HorzAlign, bool WordWrap, float Height,
                           TAlphaColor HoverColor, const TNotifyEvent& OnClick,
                           const TNotifyEvent& OnDblClick, QObject* TagObject, const QString& Hint);

// The compact edit. PickerKind: 0 none, 1 glyph left of the edit, 2 right of it, 3 inside it;
// the glyph comes only with an OnPickerClick. AddTabControl is not evaluated.
TEditEx* CreateEditEx(QObject* AOwner, FmxControl* AParent, const QString& AText, float X, float Y,
                      float Width, float Height, const QString& FontFamily, float FontSize,
                      TAlphaColor FontColor, TFontStyles FontStyle, TTextAlign HorzAlign,
                      const TNotifyEvent& OnChange, const TNotifyEvent& OnChangeTracking, bool WithFrame,
                      const TNotifyEvent& OnPickerClick, QObject* TagObject, FmxControl* PickerTagControl,
                      int PickerKind, bool AddTabControl);

// The standard input field: with WithFrame or FrameNoBorder in a white frame of radius 5
// (border 0.5 in BorderColor unless FrameNoBorder), margins 4, 1, 4, 2, style "Edit2Style1".
// Reserved is not evaluated.
TEditEx* CreateEdit(QObject* AOwner, FmxControl* AParent, const QString& AText, float X, float Y, float Width,
                    float Height, const QString& FontFamily, float FontSize, TAlphaColor FontColor,
                    TFontStyles FontStyle, TTextAlign HorzAlign, const TNotifyEvent& OnChange,
                    const TNotifyEvent& OnChangeTracking, bool FrameNoBorder, QObject* TagObject,
                    FmxControl* TagControl, FmxControl* TagControl2, bool ReadOnly, bool FocusShadow,
                    bool WithFrame, bool Reserved, TAlphaColor BorderColor);

// A caption at (X + 7, Y) and a framed edit at (X, Y + 19), Width x 27; X advances by Width + 10.
TEditEx* AddLabelAndEdit(QObject* AOwner, FmxControl* AParent, float& X, float Y, float Width,
                         const QString& Caption, const QString& EditText, TAlphaColor LabelColor,
                         TTextAlign HorzAlign, bool ReadOnly, FmxLabel*& ALabel, const TNotifyEvent& OnChange,
                         const TNotifyEvent& OnChangeTracking, QObject* TagObject, const QString& TagString,
                         int Tag, bool FrameNoBorder);

// The caption "Suchen" and a framed edit with the clear glyph "Suche löschen".
TEditEx* CreateSearchEdit(QObject* AOwner, FmxControl* AParent, TAlphaColor LabelColor, float X, float Y,
                          float Width, float Height, const TNotifyEvent& OnChange,
                          const TNotifyEvent& OnClear, bool FrameNoBorder);

// A numeric field in a frame, with step glyphs from Images (nullptr for none).
TSpinEdit* CreateSpinEdit(QObject* AOwner, FmxControl* AParent, int MinValue, float X, float Y, float Width,
                          float Height, int MaxValue, int Value, const QString& FontFamily, float FontSize,
                          TAlphaColor FontColor, TFontStyles FontStyle, const TNotifyEvent& OnChange,
                          const TNotifyEvent& OnChangeTracking, bool NoBorder, QObject* TagObject,
                          FmxControl* TagControl, bool ReadOnly, TAlphaColor BorderColor,
                          FmxImageList* Images, int LeftImageIndex, int RightImageIndex);

// A line corner to corner in its box (1 unit high: horizontal; 1 unit wide: vertical).
FmxLine* CreateLine(QObject* AOwner, FmxControl* AParent, TAlphaColor Color, float X, float Y, float Width,
                    float Height, TStrokeDash Dash, float Thickness);

// The scroll box of every view and list body: top margin 15, bottom margin 1, touch scrolling.
FmxScrollBox* CreateScrollBox(QObject* AOwner, FmxControl* AParent, float X, float Y, float Width,
                              float Height, const TMouseEvent& OnMouseDown);

// Three variants, in this order: Rounded (a rounded frame), Padding 0 or less (plain), else
// padded. Reserved is not evaluated.
TMemoEx* CreateMemo(QObject* AOwner, FmxControl* AParent, const QString& AText, float X, float Y, float Width,
                    float Height, const QString& FontFamily, float FontSize, TAlphaColor FontColor,
                    TFontStyles FontStyle, bool PaddedNoBorder, const TNotifyEvent& OnChange,
                    const TNotifyEvent& OnChangeTracking, bool Rounded, int Padding, bool FocusShadow,
                    bool Reserved, bool RoundedNoBorder);

FmxRectangle* CreateRectangle(QObject* AOwner, FmxControl* AParent, TAlphaColor FillColor, float X, float Y,
                              float Width, float Height, const TPaintEvent& OnPaint);
// The white frame of a drop-down's field: a light grey line unless borderless, round corners when asked.
FmxRectangle* CreateFieldFrame(QObject* AOwner, FmxControl* AParent, float X, float Y, float Width,
                               float Height, bool NoBorder, bool Rounded);
FmxRectangle* CreateClickRectangle(QObject* AOwner, FmxControl* AParent, TAlphaColor FillColor, float X,
                                   float Y, float Width, float Height, TAlphaColor StrokeColor,
                                   TBrushKind StrokeKind, bool WithShadow, const TNotifyEvent& OnClick);

// Text and enabled state with OnChange and OnChangeTracking detached meanwhile.
void SetEditTextWithoutChange(FmxEdit* Edit, const QString& Text, bool Enabled);
// Checked and enabled state with OnChange detached meanwhile.
void SetCheckBoxWithoutChange(FmxCheckBox* CheckBox, bool Checked, bool Enabled);
// The control's position in its form (its own plus its parents' up to the form).
void GetPositionInForm(FmxControl* Control, QPointF& Point);

// An on/off slider styled "TMSFMXSlider1Style1"; Scale above 0 divides its default size.
// OnStateChanged is attached after the state is set.
FmxSlider* CreateSlider(QObject* AOwner, FmxControl* AParent, QObject* TagObject, float X, float Y,
                        const TNotifyEvent& OnStateChanged, bool Checked, float Scale);
// A slider at (X, Y + SliderYOffset) and its caption at (X + 50, Y).
FmxSlider* CreateLabeledSlider(QObject* AOwner, FmxControl* AParent, const QString& Caption, float X, float Y,
                               TAlphaColor LabelColor, bool Checked, const TNotifyEvent& OnStateChanged,
                               QObject* TagObject, const QString& TagString, int Tag, float Scale,
                               float SliderYOffset);
// The state with OnStateChanged detached meanwhile.
void SetSliderChecked(FmxSlider* Slider, bool Checked);
bool GetSliderChecked(FmxSlider* Slider);

namespace Fmx {
// The widget that a builder puts children of Parent into (a scroll box's content).
FmxControl* childHost(FmxControl* Parent);
}  // namespace Fmx
