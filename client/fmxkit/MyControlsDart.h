#pragma once
// The dart (the small arrow that turns by 90 degrees when its owner opens), the expandable
// caption panel of the settings view, and a drop-down with a direction indicator.
#include <QObject>
#include <QPointer>
#include <QString>

#include "FmxAnimations.h"
#include "FmxShapes.h"
#include "FontStylesFMX.h"
#include "NotifyEvent.h"

class TEditEx;

enum TDartDirection { DartDirectionLeft, DartDirectionTop, DartDirectionRight, DartDirectionBottom };

// A glyph in a click area. A dart is a widget: its parent is never a list row.
class TDartControlEx : public TObject {
 public:
  // The glyph aFileName at (1, 1), 16 x 16, in a click area at (aLeft, aTop), aWidth x aHeight,
  // collapsed. aDirection and the two colours are not evaluated.
  TDartControlEx(QObject* aOwner, FmxControl* aParent, float aLeft, float aTop, float aWidth, float aHeight,
                 const QString& aFileName, TDartDirection aDirection, TAlphaColor aDartColor,
                 TAlphaColor aDartOverColor, const TNotifyEvent& aOnClick);
  ~TDartControlEx() override;
  TDartControlEx(const TDartControlEx&) = delete;
  TDartControlEx& operator=(const TDartControlEx&) = delete;

  // Raised with the dart after a click turned it.
  TNotifyEvent OnClick;

  float Left() const { return FLeft; }
  float Top() const { return FTop; }
  float Width() const { return FWidth; }
  float Height() const { return FHeight; }
  // A different value places or sizes the glyph inside its click area (the area stays).
  void SetLeft(float Value);
  void SetTop(float Value);
  void SetWidth(float Value);
  void SetHeight(float Value);
  bool Visible() const { return FVisible; }
  // Shows or hides the glyph.
  void SetVisible(bool Value);
  bool Collapsed() const { return FCollapsed; }
  // A different value turns the dart: to 0 degrees when collapsed, to 90 when not, in 0.3 s.
  void SetCollapsed(bool Value);

  QObject* Owner = nullptr;
  FmxControl* Parent = nullptr;
  // The click area (its rotation turns the glyph); cleared when freed.
  FmxRectangle* DartRectangle = nullptr;
  FmxImage* Image = nullptr;
  QString FileName;
  FmxFloatAnimation* DartFloatAnimation = nullptr;
  TDartDirection OpenDirection = DartDirectionLeft;

 private:
  void Turn();
  void AreaClick();
  void PlaceGlyph();

  float FLeft = 0;
  float FTop = 0;
  float FWidth = 0;
  float FHeight = 0;
  bool FVisible = true;
  bool FCollapsed = true;
};

// The expandable caption panel: a rounded caption bar with a dart at its right end and, below
// it in the same parent, a content rectangle whose height animates between 0 and ContentHeight.
class TFloatRectangle : public FmxShape, public FmxRectangle {
  Q_OBJECT
 public:
  // DartFileName empty: "BlueDart.png" of the glyph folder. Family empty: "Calibri".
  TFloatRectangle(QObject* AOwner, FmxControl* aParent, float X, float Y, float aWidth, float aHeight,
                  float aContentHeight, TAlphaColor FillColor, TAlphaColor aContentColor,
                  const QString& aCaption, const QString& Family, int Size, TAlphaColor TextColor,
                  TFontStyles Style, TTextAlign aHorzAlign, const QString& DartFileName);
  ~TFloatRectangle() override;

  QString Caption() const { return FCaption; }
  void SetCaption(const QString& Value);
  bool Expanded() const { return FExpanded; }
  // A different value animates the content's height (0.3 s) and turns the dart; expanding
  // calls OnBeforeExpand first.
  void SetExpanded(bool Value);

  // After the user toggled the panel.
  TNotifyEvent OnChangeExpand;
  // Before an expansion starts.
  TNotifyEvent OnBeforeExpand;

  QString FontName;
  float FontSize = 0;
  TAlphaColor FontColor = 0;
  TFontStyles FontStyle;
  TTextAlign VertAlign = TTextAlign::Center;
  TTextAlign HorzAlign = TTextAlign::Leading;
  TDartControlEx* DartControlEx = nullptr;
  float ContentHeight = 0;
  FmxFloatAnimation* ContentFloatAnimation = nullptr;
  // Where the caller puts the section's controls; cleared when freed.
  QPointer<QWidget> ContentRectangleWidget;
  FmxRectangle* ContentRectangle() const;

 protected:
  void PaintShape(FmxCanvas& Canvas, const QRectF& R) override;

 private:
  void Toggle();

  QString FCaption;
  bool FExpanded = false;
};

// A drop-down with a direction indicator: an anchor, a drop-down box with an edit, and an
// indicator (a rectangle with a dart glyph) in its configured fill, glyph and hover colours.
// It takes no slot of the pop-up registry.
class TDirectionDropDown : public QObject {
  Q_OBJECT
 public:
  // The drop-down (aDropWidth x aDropHeight, hidden) lies in aDropParent, whose form it is
  // placed in; the indicator (16 x 16) at (aIndicatorX, aIndicatorY) in aIndicatorParent.
  TDirectionDropDown(QObject* aOwner, FmxControl* aDropParent, float aDropWidth, float aDropHeight,
                     FmxControl* aIndicatorParent, float aIndicatorX, float aIndicatorY,
                     TAlphaColor aFillColor, TAlphaColor aGlyphColor, TAlphaColor aHoverColor);
  ~TDirectionDropDown() override;

  // The control the drop-down opens under; none: at the mouse.
  QPointer<QWidget> Anchor;
  // Right edges of anchor and drop-down in line instead of the left ones.
  bool RightAligned = false;

  TDartDirection Direction() const { return FDirection; }
  // The glyph turns to 0, 90, 180 or 270 degrees for left, top, right and bottom.
  void SetDirection(TDartDirection Value);
  // The indicator points down, white with a black border and glyph, without a hover change;
  // then the drop-down shows.
  void Open();
  // The drop-down hides; the indicator points right in its configured colours.
  void Close();
  bool IsOpen() const;
  // Places the drop-down 21 units below its anchor in form coordinates (or at the mouse, 24
  // units higher, without one), shows it and focuses its edit.
  void Show();

  QPointer<QWidget> DropDown;
  TEditEx* Edit = nullptr;
  QPointer<QWidget> Indicator;
  FmxPath* Glyph = nullptr;
  TAlphaColor FillColor = 0;
  TAlphaColor GlyphColor = 0;
  TAlphaColor HoverColor = 0;

  FmxRectangle* DropDownRectangle() const;
  FmxRectangle* IndicatorRectangle() const;

 private:
  void SetLook(TAlphaColor Fill, TAlphaColor Stroke, TAlphaColor GlyphFill, TAlphaColor Hover);

  TDartDirection FDirection = DartDirectionRight;
  QPointer<FmxColorAnimation> FHoverEnter;
  QPointer<FmxColorAnimation> FHoverExit;
};
