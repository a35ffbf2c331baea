#pragma once
// The colour chooser of the editor windows and views: a small field with swatches of the last
// chosen and the current colour (and, on demand, one that opens the full colour dialog) and an
// arrow that opens a pop-up with the program's colour table. Every colour written to the field
// joins that table (ColorRows, saved as "ColorItems.bin" with the other tables), so it is offered
// in every colour pop-up from then on.
//
// The field takes no slot of the pop-up registry: its pop-up closes when a colour is chosen or
// when the platform closes it because the user clicked elsewhere.
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

#include "FmxAnimations.h"
#include "FmxContainers.h"
#include "FmxShapes.h"
#include "NotifyEvent.h"

class FmxForm;
class FmxPopupForm;
class FmxStyleBook;
class TColorPopup;
class TDartControlEx;

using TOnClickColorPopup = std::function<void(TColorPopup* Sender, TAlphaColor aColor)>;

class TColorPopup : public QObject, public TObject {
  Q_OBJECT
 public:
  // Stores the arguments and builds the field. aPopupHeight is not used: the pop-up's height
  // follows from the colour table. aOwner also owns this object (Qt parent). aAlternateColorDialog
  // assigned: a third swatch opens the full colour dialog (called with the field).
  TColorPopup(QObject* aOwner, FmxForm* aForm, FmxStyleBook* aStyleBook, FmxControl* aParent, float aLeft,
              float aTop, float aWidth, float aHeight, float aPopupWidth, float aPopupHeight,
              TAlphaColor aActiveColor, TAlphaColor aLastColor, const TOnClickColorPopup& aOnClickColorPopup,
              bool aOhneRahmen, const QString& aHint, const TNotifyEvent& aAlternateColorDialog);
  ~TColorPopup() override;

  // The current colour. Writing fills the current-colour swatch (framed when white or 0) and
  // adds the colour to the colour table when the table lacks it.
  TAlphaColor Color() const { return ActiveColor; }
  void SetColor(TAlphaColor Value);
  // Shows only the current colour: its swatch moves to x = 5 and becomes 30 wide.
  void SetOwnlyOneColorRectangle();
  // A different value is stored and starts TimerExpanded, which opens or closes the pop-up.
  bool Expanded() const { return FExpanded; }
  void SetExpanded(bool Value);
  // The field rectangle's state (false while it does not exist).
  bool Enabled() const;
  void SetEnabled(bool Value);
  bool Visible() const;
  void SetVisible(bool Value);

  // A colour was chosen (in the pop-up or on the last-colour swatch).
  TOnClickColorPopup OnClickColorPopup;
  TNotifyEvent AlternateColorDialog;

  QObject* Owner = nullptr;
  FmxForm* Form = nullptr;
  FmxStyleBook* StyleBook = nullptr;
  FmxControl* Parent = nullptr;
  int Tag = 0;
  QObject* TagObject = nullptr;
  QString TagString;
  float Left = 0;
  float Top = 0;
  float Width = 0;
  float Height = 0;
  float PopupWidth = 0;
  bool OhneRahmen = false;
  // Hint of the current-colour swatch.
  QString Hint;
  TAlphaColor ActiveColor = 0;
  TAlphaColor LastColor = 0;
  // Not read.
  bool ExpandOnlyBottom = false;

  // The field and its swatches; cleared when freed with their parent.
  QPointer<FmxRectangleWidget> Rectangle;
  QPointer<FmxRectangleWidget> LastColorRectangle;
  QPointer<FmxRectangleWidget> ActiveColorRectangle;
  QPointer<FmxRectangleWidget> AlternateColorRectangle;
  std::unique_ptr<TDartControlEx> DartControlEx;
  // The pop-up, its frame, its swatch area and its height animation, while open.
  QPointer<FmxPopupForm> PopupForm;
  QPointer<FmxRectangleWidget> RectanglePopup;
  QPointer<FmxScrollBox> ScrollBox;
  QPointer<FmxFloatAnimation> FloatAnimation;
  // 100 ms: opens or closes after Expanded changed; 50 ms: starts the opening animation once
  // the pop-up shows. Both without owner, disabled until needed.
  std::unique_ptr<FmxTimer> TimerExpanded;
  std::unique_ptr<FmxTimer> TimerFloatAnimation;

  // The height the opened pop-up animates to: 15 units per row of the colour table and 6.
  static float PopupHeightFor(int Rows);

 private:
  FmxRectangleWidget* MakeSwatch(FmxControl* aParent, float X, float Y, TAlphaColor Color);
  void TimerExpandedTimer();
  void TimerFloatAnimationTimer();
  void BuildPopup();
  void FillSwatches();
  void PopupClosed();
  void ChooseColor(TAlphaColor aColor);

  bool FExpanded = false;
};
