#pragma once
// The side bar: the light navigation column at the left of the main form. A header with a
// title, a scrolling area of buttons and a footer area with buttons of its own. A button may hold
// child buttons one level deeper; an arrow beside it expands or collapses them with a height
// animation, the caption reports clicks and mouse presses, and one button can be marked as
// selected.
//
// The buttons are records; their controls are widgets (a bar holds some hundred at most). The
// owner fills the lists, then calls InitialisizeButtons; to rebuild it calls Clear, fills the
// lists again and initialises again. A button's controls may outlive the button: they never call
// back into a freed one.
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

#include "FmxAnimations.h"
#include "FmxContainers.h"
#include "FmxShapes.h"
#include "FontStylesFMX.h"
#include "StreamClasses.h"

class FmxImageList;
class TFloatBar;
class TFloatButton;
class TFloatButtons;

// The handlers a bar gives every caption and arrow; they get the button the control belongs to.
using TFloatButtonHandler = std::function<void(TFloatButton* Button)>;
using TFloatButtonMouseHandler =
    std::function<void(TFloatButton* Button, TMouseButton MouseButton, TShiftState Shift, float X, float Y)>;
// The bar's events: the bar and the button.
using TFloatButtonEvent = std::function<void(TFloatBar* Sender, TFloatButton* Button)>;

class TFloatButton : public TVisibleCollectionItem {
  VELMORA_CLASS(TFloatButton, TVisibleCollectionItem)
 public:
  // Takes font, colours and hover colour from the bar that holds the list.
  explicit TFloatButton(TCollection* Collection);
  // Frees the child list; the controls stay with their parent but no longer call back.
  ~TFloatButton() override;

  // A button without children is never expanded. A change animates the height (0.2 s) between
  // CollapsedHeight and the needed height and turns the arrow; the button that holds this one's
  // list then adjusts its own height (no further up).
  bool Expanded() const { return FExpanded; }
  void SetExpanded(bool Value);
  // True paints the caption in EnterColor, also while hovered; false only stores the value
  // (ClearSelection paints it back).
  bool Selected() const { return FSelected; }
  void SetSelected(bool Value);
  // The state of Rectangle (false while it does not exist); setting Enabled also sets the
  // caption's and repaints.
  bool Enabled() const;
  void SetEnabled(bool Value);
  bool Visible() const;
  void SetVisible(bool Value);

  // Builds the controls in aParent at Level (the caption starts at the bar's StartX + Level x
  // Indent), then the children's inside Rectangle at Level + 1.
  void Initialisize(QObject* aOwner, FmxControl* aParent, int Level, const TFloatButtonHandler& LabelOnClick,
                    const TFloatButtonHandler& ImageOnClick,
                    const TFloatButtonMouseHandler& LabelOnMouseDown);
  // CollapsedHeight, plus the children's needed heights while expanded.
  double NeededHeight() const;
  // Animates the height from the current one to the needed one when they differ.
  void ArrangeHeight();
  // Unmarks the button and its children, painting the caption back in FontColor.
  void ClearSelection();
  // Frees Rectangle and with it every control inside; a failure becomes a ptException entry.
  void NilControls();
  // The button that holds the list, or nullptr on the first level.
  TFloatButton* GetParentButton() const;
  TFloatBar* GetFloatBar() const;

  // Child buttons, owned.
  TFloatButtons* FloatButtons = nullptr;
  // The list that holds the button.
  TFloatButtons* Parent = nullptr;
  // The whole area (the own row and, when expanded, the children) and the own row.
  QPointer<FmxRectangleWidget> Rectangle;
  QPointer<FmxRectangleWidget> LabelRectangle;
  QPointer<FmxLabelWidget> LabelCaption;
  QPointer<FmxLabelWidget> RightLabelCaption;
  QPointer<FmxColorAnimation> ColorAnimationEnter;
  QPointer<FmxColorAnimation> ColorAnimationLeave;
  QPointer<FmxImageWidget> CaptionImage;
  QPointer<FmxImageWidget> ArrowImage;
  QPointer<FmxFloatAnimation> ArrowFloatAnimation;
  QPointer<FmxFloatAnimation> FloatAnimation;
  double CollapsedHeight = 36.0;
  QString Caption;
  QString RightCaption;
  QString Hint;
  QString FontName;
  double FontSize = 0;
  TAlphaColor FontColor = 0;
  TFontStyles FontStyles;
  TAlphaColor EnterColor = 0;
  bool IsSeparator = false;
  QPointer<FmxLineWidget> SeparatorLine;
  // The owner's objects behind the button (the client: the form for its view buttons).
  QObject* TagObject = nullptr;
  QObject* TagObject2 = nullptr;
  // The owner's records behind the button (the client: account and folder), which are no
  // QObjects.
  TObject* TagItem = nullptr;
  TObject* TagItem2 = nullptr;
  // Free for the owner.
  bool ExpandedLater = false;

 private:
  void AnimateHeight(float From, float To);
  void AnimateArrow(float From, float To);
  void Detach();

  bool FExpanded = false;
  bool FSelected = false;
  // What the handlers of the controls reach the button through; cleared when the button lets
  // its controls go.
  std::shared_ptr<TFloatButton*> FSelf = std::make_shared<TFloatButton*>(this);
};

class TFloatButtons : public TVisibleCollection {
  VELMORA_CLASS(TFloatButtons, TVisibleCollection)
  VELMORA_COLLECTION_ITEMS(TFloatButton)
 public:
  // aParent: the bar or the button that holds the list.
  TFloatButtons(QObject* aOwner, TObject* aParent);
  TFloatButtons() : TFloatButtons(nullptr, nullptr) {}

  // A button with that caption, ID, tag objects and image index.
  TFloatButton* AddEx(const QString& aCaption, const QByteArray& aID, QObject* aTagObject,
                      QObject* aTagObject2, int aImageIndex);
  // Builds every button's controls in ParentFmxObject at Level.
  void Initialisize(QObject* aOwner, FmxControl* ParentFmxObject, int Level,
                    const TFloatButtonHandler& LabelOnClick, const TFloatButtonHandler& ImageOnClick,
                    const TFloatButtonMouseHandler& LabelOnMouseDown);
  void ClearSelections();
  // Depth first (each button before its children, then the next sibling): the first button
  // whose TagObject (TagObject2) is aTagObject; nullptr for nullptr or no match.
  TFloatButton* ButtonOfTagObject(const QObject* aTagObject) const;
  TFloatButton* ButtonOfTagObject2(const QObject* aTagObject) const;
  // The same search comparing IDs ignoring case; an empty aID finds nothing.
  TFloatButton* ButtonOfID(const QByteArray& aID) const;
  bool ExistID(const QByteArray& aID) const;
  // The first selected button, depth first; nullptr when none.
  TFloatButton* SelectedButton() const;

  // The component that owns the controls.
  QObject* Owner = nullptr;
  // The bar or the button that holds the list.
  TObject* Parent = nullptr;
  FmxImageList* ImageList = nullptr;

 private:
  friend class TFloatBar;
  TFloatButton* FirstOf(const std::function<bool(const TFloatButton*)>& Match) const;
};

class TFloatBar : public QObject, public TObject {
  Q_OBJECT
 public:
  // The bar on aParent at (aX, aY), aWidth x aHeight with aAlign: a header (60 high, with title
  // and line), a distance area (30), the scrolling area and a footer (250, with a line at its
  // top). aOwner owns the controls and this object (Qt parent).
  TFloatBar(QObject* aOwner, FmxControl* aParent, float aX, float aY, float aWidth, float aHeight,
            TAlphaColor aBackgroundColor, TAlphaColor aEnterColor, TAlphaColor aStrokeColor,
            TAlignLayout aAlign, const QString& aFontName, double aFontSize, TAlphaColor aFontColor);
  // Frees the two lists; the controls stay with their parent.
  ~TFloatBar() override;

  // Builds the controls of both lists at level 0: the buttons in ScrollBox, the footer buttons
  // in FooterRectangle.
  void InitialisizeButtons();
  // Frees the controls of every button of both lists and empties both lists.
  void Clear();
  // ClearSelections, then marks FloatButton.
  void SetSelectedButton(TFloatButton* FloatButton);
  void ClearSelections();
  // The first selected button, depth first through FloatButtons, then FooterButtons.
  TFloatButton* SelectedButton() const;
  // The first first-level button of FloatButtons, then of FooterButtons, whose caption equals
  // aCaption ignoring case.
  TFloatButton* SearchButton(const QString& aCaption) const;
  // Hides the area of every first-level button of both lists.
  void UnVisibleAllButtons();
  bool Enabled() const { return FEnabled; }
  // Stores the value and sets Enabled of every first-level button of both lists.
  void SetEnabled(bool Value);
  // Frees the scroll box and the footer area.
  void NilControls();
  // Does nothing.
  void Draw();

  // A caption was clicked.
  TFloatButtonEvent FloatButtonOnExecute;
  // The arrow of a button was clicked and its state changed.
  TFloatButtonEvent FloatButtonOnExpanded;
  // A mouse button went down on a caption; the side-bar button is the sender.
  TMouseEvent FloatButtonOnMouseDown;

  QObject* Owner = nullptr;
  FmxControl* Parent = nullptr;
  QPointer<FmxRectangleWidget> Rectangle;
  QPointer<FmxRectangleWidget> HeaderRectangle;
  QPointer<FmxLabelWidget> HeaderLabel;
  QPointer<FmxLineWidget> HeaderLine;
  QPointer<FmxRectangleWidget> DistanceRectangle;
  QPointer<FmxScrollBox> ScrollBox;
  QPointer<FmxRectangleWidget> FooterRectangle;
  QPointer<FmxLineWidget> FooterLine;
  TFloatButtons* FloatButtons = nullptr;
  TFloatButtons* FooterButtons = nullptr;
  TAlphaColor BackgroundColor = 0;
  TAlphaColor EnterColor = 0;
  QString FontName;
  double FontSize = 0;
  TAlphaColor FontColor = 0;
  TFontStyles FontStyles;
  // Left edge of first-level captions and the extra indentation per level.
  double StartX = 32.0;
  double Indent = 16.0;
  FmxImageList* ImageList = nullptr;

 private:
  void CaptionClick(TFloatButton* Button);
  void CaptionMouseDown(TFloatButton* Button, TMouseButton MouseButton, TShiftState Shift, float X, float Y);
  void ArrowClick(TFloatButton* Button);
  // Whether Button is still one of the bar's buttons, at any level.
  bool Holds(const TFloatButton* Button) const;

  bool FEnabled = true;
};
