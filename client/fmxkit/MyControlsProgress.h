#pragma once
// The flat progress bar of the kit: a background rectangle and a filled part inside it,
// anchored at its left. The main form shows one in its bottom bar for the receiving progress
// of mail-server transfers.
#include <QObject>
#include <QPointer>

#include "FmxShapes.h"
#include "NotifyEvent.h"

class TProgressPanel : public QObject, public TObject {
  Q_OBJECT
 public:
  // Rectangle on aParent at (aLeft, aTop), aWidth x aHeight, fill RectangleColor, no stroke;
  // the filled part on it at (0, 0), 0 wide and aHeight high, fill ProgressColor. aOwner also
  // owns this object (Qt parent): it goes with the view at the latest.
  TProgressPanel(QObject* aOwner, FmxControl* aParent, float aLeft, float aTop, float aWidth, float aHeight,
                 TAlphaColor RectangleColor, TAlphaColor ProgressColor);
  ~TProgressPanel() override;

  // Each write stores the value and recalculates the filled part: a position above the range
  // changes nothing, 0 empties the bar, an empty range changes nothing; otherwise the bar moves
  // in whole percent steps of the range, the position measured from 0 (not from Min).
  quint32 Min() const { return FMin; }
  void SetMin(quint32 Value);
  quint32 Max() const { return FMax; }
  void SetMax(quint32 Value);
  quint32 Progress() const { return FProgress; }
  void SetProgress(quint32 Value);
  // The background rectangle's visibility (false while it does not exist).
  bool Visible() const;
  void SetVisible(bool Value);

  QObject* Owner = nullptr;
  FmxControl* Parent = nullptr;
  // Cleared when freed with their parent.
  QPointer<FmxRectangleWidget> Rectangle;
  QPointer<FmxRectangleWidget> ProgressRectangle;
  QObject* TagObject = nullptr;

 private:
  void Recalculate();

  quint32 FMin = 0;
  quint32 FMax = 0;
  quint32 FProgress = 0;
};
