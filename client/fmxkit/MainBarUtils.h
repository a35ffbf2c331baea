#pragma once
// The main bar: the dark navigation column at the left of the main form in its main-bar
// layout. One tall header button at the top, a list of view buttons below it and a list of
// bottom buttons stacked from the lower edge upwards. A button with children opens a second
// level that shows them instead, with a small white arrow (the dart) beside the clicked button;
// a click on the dart returns to the first level. A button without children reports its click.
//
// The buttons are records; their controls are widgets built by InitialisizeButtons, all in the
// bar's surface. The owner fills the header and the lists, calls InitialisizeButtons, then
// ArangeButtons(MainButtons), and again ArangeButtons after every resize. A freed button's
// controls go with it and never call back into it.
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

#include "FmxAnimations.h"
#include "FmxShapes.h"
#include "FontStylesFMX.h"
#include "StreamClasses.h"

class TMainBar;
class TMainButton;
class TMainButtons;
class TMainDart;

// The bar's events: a button without children was clicked; the bar went back one level.
using TMainBarExecuteEvent = std::function<void(TMainBar* Sender, TMainButton* Button)>;
using TMainDartExecuteEvent = std::function<void(TMainBar* Sender, TMainDart* Dart)>;

class TMainButton : public TVisibleCollectionItem {
  VELMORA_CLASS(TMainButton, TVisibleCollectionItem)
 public:
  // Collection may be nullptr (the bar's header button belongs to no list).
  explicit TMainButton(TCollection* Collection);
  // Frees the child list and the button's surface and line.
  ~TMainButton() override;

  // Builds the surface and the line in aParent, both hidden, filled $FFC0C0C0, the surface
  // Height high with the caption painter, and the two hover animations (disabled). Controls
  // built before are freed.
  void Initialisize(FmxControl* aParent);
  // The surface's enabled state (false while there is no surface); setting it repaints.
  bool Enabled() const;
  void SetEnabled(bool Value);
  void SetActive(bool Value) { Active = Value; }
  // Frees the surface and the line, and those of the children.
  void NilControls();
  // The bar the button belongs to, through its lists; the header's is set by the bar.
  TMainBar* GetMainBar() const;

  // Child buttons, owned.
  TMainButtons* MainButtons = nullptr;
  // The list that holds the button; nullptr for the header.
  TMainButtons* Parent = nullptr;
  // Free for the owner.
  TObject* ForeignObject = nullptr;
  QPointer<FmxRectangleWidget> Rectangle;
  QPointer<FmxLineWidget> Line;
  int Height = 50;
  QString Caption;
  // Kept, not shown by the bar.
  QString Hint;
  QString FontName;
  int FontSize = 0;
  TAlphaColor FontColor = 0;
  // Copied from the bar; the caption painter does not apply it.
  TFontStyles FontStyles;
  TTextAlign VertAlign = TTextAlign::Center;
  // The caption is drawn this far below its normal place.
  double YOffset = 0;
  bool Visible = true;
  QPointer<FmxColorAnimation> ColorAnimationEnter;
  QPointer<FmxColorAnimation> ColorAnimationExit;
  bool Active = false;

 private:
  friend class TMainBar;
  void PaintCaption(FmxCanvas& Canvas, const QRectF& ARect) const;

  TMainBar* FHeaderOf = nullptr;
  // What the surface's handlers reach the button through; cleared when the button goes.
  std::shared_ptr<TMainButton*> FSelf = std::make_shared<TMainButton*>(this);
};

class TMainButtons : public TVisibleCollection {
  VELMORA_CLASS(TMainButtons, TVisibleCollection)
  VELMORA_COLLECTION_ITEMS(TMainButton)
 public:
  // aParent: the bar or the button that holds the list.
  explicit TMainButtons(TObject* aParent);
  TMainButtons() : TMainButtons(nullptr) {}
  // Frees the buttons while the list is still whole: they look up their bar through it.
  ~TMainButtons() override { Clear(); }

  // The first button of the list whose ID equals aID ignoring case, each looked at before its
  // own children (one level down, no deeper); nullptr for an empty aID or no match.
  TMainButton* ButtonOfID(const QByteArray& aID) const;
  // Whether a button of the list itself has that ID, ignoring case; false for an empty aID.
  bool ExistID(const QByteArray& aID) const;
  // Frees every button.
  void Empty() { Clear(); }
  void NilControls();

  TObject* Parent = nullptr;
};

// The level arrow: a white triangle pointing left, 14 x 14 in the bar's surface.
class TMainDart : public TObject {
 public:
  TMainDart(QObject* aOwner, TMainBar* aMainBar);

  // Moves the dart vertically so that its centre is level with the centre of aRectangle;
  // nothing without one.
  void UpdatePosition(FmxControl* aRectangle);

  TMainBar* MainBar = nullptr;
  QPointer<FmxPath> Dart;
  QPointer<FmxColorAnimation> ColorAnimationDartEnter;
  QPointer<FmxColorAnimation> ColorAnimationDartExit;
};

class TMainBar : public QObject, public TObject {
  Q_OBJECT
 public:
  // The surface in aParent (aligned most left, aWidth wide, filled aColor, no stroke), the dart,
  // the header button and the two empty lists. aOwner owns this object (Qt parent).
  TMainBar(QObject* aOwner, FmxControl* aParent, int aWidth, TAlphaColor aColor, TAlphaColor aButtonColor,
           TAlphaColor aMouseOverColor, TAlphaColor aLineColor);
  // Frees the header, the lists with their buttons and the dart, and with them their controls.
  ~TMainBar() override;

  // Builds the controls of the header and, depth first, of every button of both lists.
  void InitialisizeButtons();
  // Lays out the header, Buttons and the bottom list.
  void ArangeButtons(TMainButtons* Buttons);
  // ArangeButtons with the children of ParentMainButton, or with MainButtons.
  void Draw();
  // Marks aButton as the selected one; nullptr selects none.
  void SetSelectedButton(TMainButton* aButton);
  // Deselects all buttons and, on the second level, returns to the first and raises
  // MainDartOnExecute.
  void SwitchToFirstLevel();
  // Hides the surface and line of every button of MainButtons and their children, depth first.
  void UnVisibleAllButtons();
  // Depth first through MainButtons and their children: the first button whose caption equals
  // aCaption ignoring case; nullptr for none.
  TMainButton* SearchButton(const QString& aCaption) const;
  bool Enabled() const { return FEnabled; }
  // Sets Enabled of every first-level button of both lists and shows the dart only when true.
  void SetEnabled(bool Value);
  // Frees the surface.
  void NilControls();

  TMainBarExecuteEvent MainBarOnExecute;
  TMainDartExecuteEvent MainDartOnExecute;

  QObject* Owner = nullptr;
  FmxControl* Parent = nullptr;
  QPointer<FmxRectangleWidget> Rectangle;
  int Width = 0;
  TMainButtons* MainButtons = nullptr;
  TMainButtons* MainButtonsBottom = nullptr;
  std::unique_ptr<TMainDart> MainDart;
  TAlphaColor Color = 0;
  TAlphaColor ButtonColor = 0;
  TAlphaColor MouseOverColor = 0;
  TAlphaColor LineColor = 0;
  int ButtonLeftOffset = 0;
  int ButtonWidth = 0;
  int ButtonDistance = 1;
  QString FontName;
  int FontSize = 0;
  TAlphaColor FontColor = 0;
  TFontStyles FontStyles;
  int MenuLevel = 0;
  std::unique_ptr<TMainButton> HeaderMainButton;
  TMainButton* ParentMainButton = nullptr;

 private:
  void InitialisizeButton(TMainButton* Button);
  void ButtonClick(TMainButton* Button);
  // Calls Visit for every button of both lists and their children, depth first.
  void ForEachButton(const std::function<void(TMainButton*)>& Visit) const;

  bool FEnabled = true;
};
