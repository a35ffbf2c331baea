#pragma once
// The view "Dienst" of the FMX main form: the settings, status values and log of the day of
// the service the client is connected to, and a button that asks the service to restart. The
// view holds no data of its own: it draws the client's copies of the service options, values
// and day log, which the service connector fills from the service's replies. The main form
// makes it afresh on every switch to it, and each new view asks the service for fresh data.
#include <QObject>
#include <QPointer>

#include "NotifyEvent.h"
#include "StreamClasses.h"
#include "ViewInterfaces.h"

class FmxForm;
class FmxRectangle;
class FmxScrollBox;
class FmxStyleBook;
class QTimer;
class TButtonControl;
class TMemoEx;

class TViewService : public QObject, public TPersistent, public IViewService {
  Q_OBJECT
 public:
  // aOwner is also the view object's Qt parent. Builds the frame, shows the copies the client
  // has (empty texts and 0 when nothing was ever received) and asks the service, through the
  // hub, for its options, values and day log (nothing goes out while not connected).
  TViewService(QObject* aOwner, FmxStyleBook* aStyleBook, FmxRectangle* aBaseRectangle, FmxForm* aForm);
  // Frees the timer, the button and the frame.
  ~TViewService() override;

  QObject* AsObject() override { return this; }
  QWidget* Frame() const override { return FFrameWidget.data(); }
  void SetVisible(bool Visible) override;
  // Rebuilds the body from the current copies and scrolls it back to its start; the main form
  // calls it when the options, the values or the day log have arrived.
  void UpdateView() override;
  // F5: the same as UpdateView.
  void Refresh() override { UpdateView(); }
  // The restart button: asks, and on "Ja" raises the hub's RestartService.
  void ButtonServiceNeuStartenOnClick(TSender Sender);
  void TimerRefreshTimer();

  QObject* Owner = nullptr;
  FmxForm* Form = nullptr;
  FmxRectangle* BaseRectangle = nullptr;
  FmxStyleBook* StyleBook = nullptr;
  // The view's frame (the Part's Frame; Frame() answers its widget).
  FmxRectangle* FrameRectangle = nullptr;
  FmxScrollBox* ScrollBox = nullptr;
  // 100 ms, never enabled: its tick switches it off and rebuilds the view.
  QTimer* TimerRefresh = nullptr;
  FmxRectangle* RectangleServerPortal = nullptr;
  TMemoEx* MemoProtokoll = nullptr;
  TButtonControl* ButtonServiceNeuStarten = nullptr;

 private:
  QPointer<QWidget> FFrameWidget;
};

// The factory of the view "Dienst" that main() registers in the main form's view table.
IViewService* CreateViewService(const TViewArgs& Args);
