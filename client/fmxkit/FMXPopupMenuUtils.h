#pragma once
// Two overlays that live inside the main FMX form instead of forms of their own: the pop-up
// menu (a list panel shown at the pointer over the form's content) and the hint bubble (shown
// a moment after a request, near the pointer). Both are registered in the fixed slots of the
// pop-up registry by the main form, which hides them whenever pop-ups are closed.
//
// Their positions come from OnMainformPosition, the screen point of the FMX form's origin
// (the main form's global origin, whatever the window manager does): the pointer minus that
// point is the position in the form. Without the event nothing is shown.
#include <QPointer>

#include "ComboPanelsUtils.h"
#include "MyEventHandlerUtils.h"

class FmxLabel;
class FmxLine;
class FmxRectangle;
class FmxShadowEffect;
class FmxTimer;

class TFMXPopupMenu : public TBaseControl, public IFmxPopup {
  Q_OBJECT
 public:
  // The list (120 x 80 at (0, 0) on aParent, hidden) in the font "Calibri" 14, black; with
  // aWithShadow it casts a shadow.
  TFMXPopupMenu(QObject* aOwner, FmxControl* aParent, bool aWithShadow);
  ~TFMXPopupMenu() override;

  // A row of ItemHeight with a caption label at (X, Y) and, with a file name, a 16 x 16 glyph
  // at (2, 4); the row's OnClick is the caller's.
  TInfoItem* AddItem(float X, float Y, const QString& Caption, const QByteArray& aID, int aTag,
                     const TNotifyEvent& OnClick, const QString& aImageFileName);
  // The same row without label and glyph.
  TInfoItem* AddItemSmall(const QString& Caption, const QByteArray& aID, int aTag,
                          const TNotifyEvent& OnClick);
  void ArangeItems();
  // Removes every row with its controls.
  void Clear();
  // Shows the menu at the pointer, moved by OffsetX and OffsetY; at most MaxItems rows high.
  void Popup();
  // Shows the menu as a sub-menu at the pointer, without the offsets. X and Y are not used:
  // they count only where the platform's application has an FMX main form, which this
  // program's embedded form never is.
  void ChildPopup(float X, float Y);
  bool Visible() const;
  // Hiding repaints the parent.
  void SetVisible(bool Value);
  float Left() const;
  float Top() const;

  bool PopupIsOpen() const override { return Visible(); }
  void ClosePopup() override { SetVisible(false); }

  TOnMainformPosition OnMainformPosition;
  float ItemHeight = 24;
  int MaxItems = 16;
  TListPanel* ListPanel = nullptr;
  // Stored; nothing reads them.
  TAlphaColor StartValue = 0xFFFFFFFF;
  TAlphaColor StopValue = 0xFFC0C0C0;
  QPointer<FmxShadowEffect> ShadowEffect;
  float OffsetX = 0;
  float OffsetY = 0;
  bool WithShadow = false;

 private:
  // Places and shows the list at the pointer; false when there is no position to take.
  bool ShowAt(bool WithOffsets, float Padding);
};

class THintControl : public TBaseControl, public IFmxPopup {
  Q_OBJECT
 public:
  // The text in a white rounded frame (aWithRectangle) or alone; hidden; the show delay of
  // 500 ms waits, disabled.
  THintControl(QObject* aOwner, FmxControl* aParent, bool aWithRectangle, const QString& FontFamily,
               TAlphaColor FontColor, float FontSize);
  ~THintControl() override;

  void SetText(const QString& aText);
  // (Re)starts the show delay; when it ends the hint is placed at the pointer and shown.
  void Popup();
  bool Visible() const;
  // Shows or hides the frame and the text; hiding also cancels a pending show.
  void SetVisible(bool Value);
  // The text colour.
  void SetColor(TAlphaColor Value);
  // The end of the show delay (the timer's handler).
  void TimerTimer();

  bool PopupIsOpen() const override { return Visible(); }
  void ClosePopup() override { SetVisible(false); }

  TOnMainformPosition OnMainformPosition;
  // Subtracted from the position at the pointer.
  float XOffset = 0;
  float YOffset = 0;
  // The text; nullptr once it is freed with its parent.
  FmxLabel* aLabel = nullptr;
  // Never made.
  FmxLine* Line = nullptr;
  // The frame, only with WithRectangle; nullptr once it is freed with its parent.
  FmxRectangle* Rectangle = nullptr;
  bool WithRectangle = false;
  QPointer<FmxTimer> Timer;

 private:
  // The hint's controls die with their parent, which may go before the hint.
  FmxLabel* LabelAlive() const { return FLabelWidget ? aLabel : nullptr; }
  FmxRectangle* RectangleAlive() const { return FRectangleWidget ? Rectangle : nullptr; }

  QPointer<QWidget> FLabelWidget;
  QPointer<QWidget> FRectangleWidget;
};
