#pragma once
// The view "Protokoll" of the FMX main form, titled "Ereignis-Protokoll": the client's protocol
// entries since the start in a three-column grid (type, time, text). It lists what the
// protocol manager holds when it is made; while it is live the main form hands it each new
// entry, which is appended at the end and selected. A header click sorts by that column's text.
#include <QByteArray>
#include <QObject>
#include <QPointer>

#include "FmxTypes.h"
#include "MenuManagerFMXUtils.h"
#include "NotifyEvent.h"
#include "StreamClasses.h"
#include "ViewInterfaces.h"

class FmxForm;
class FmxGrid;
class FmxRectangle;
class FmxStyleBook;
struct TGridCellLayout;

class TViewProtokoll : public QObject, public TPersistent, public IViewProtokoll {
  Q_OBJECT
 public:
  // aOwner is also the view object's Qt parent; aID is not used. Builds the view in
  // ClientAreaRectangle (the form's base rectangle while there is none), lists every entry
  // and selects the last one.
  TViewProtokoll(QObject* aOwner, FmxForm* aForm, FmxRectangle* aBaseRectangle, FmxStyleBook* aStyleBook,
                 const QByteArray& aID);
  // Frees the frame and with it the grid.
  ~TViewProtokoll() override;

  QObject* AsObject() override { return this; }
  QWidget* Frame() const override { return FFrameWidget.data(); }
  void SetVisible(bool Visible) override;
  void CreateView();
  // Appends one entry and selects it; at more than 5000 rows the grid starts anew first.
  void AddItem(TProtocolItem* ProtocolItem) override;
  // F5 and the main menu's "Drucken": the view has nothing to refresh or print.
  void Refresh() override {}
  void Drucken() override {}
  // Fills an FMX pop-up menu opened on PopupComponent: "Eintrag löschen" when it was opened on
  // this view's grid and the focused row shows a protocol entry.
  void OnPopUp(fmx::TPopupMenu* PopupMenu, QObject* PopupComponent);
  // Asks, then deletes the entry the selected row shows, from the protocol list and the grid.
  void DeleteEntryOnClick(TSender Sender);

  // Handlers bound to the grid.
  void GridGetCellLayout(TSender Sender, int ACol, int ARow, TGridCellLayout& Layout);
  void GridMouseDown(TSender Sender, TMouseButton Button, TShiftState Shift, float X, float Y);

  // The protocol entry a data row shows, when the protocol list still holds it.
  TProtocolItem* EntryOfRow(int Row) const;

  QObject* Owner = nullptr;
  FmxForm* Form = nullptr;
  // The view's frame (the Part's Frame; Frame() answers its widget).
  FmxRectangle* FrameRectangle = nullptr;
  FmxRectangle* BaseRectangle = nullptr;
  FmxStyleBook* StyleBook = nullptr;
  FmxGrid* Grid = nullptr;

 private:
  // Fills a row's three cells with the entry.
  void FillRow(int Row, TProtocolItem* ProtocolItem);

  QPointer<QWidget> FFrameWidget;
};

// The factory of the view "Protokoll" that main() registers in the main form's view table.
IViewProtokoll* CreateViewProtokoll(const TViewArgs& Args);
