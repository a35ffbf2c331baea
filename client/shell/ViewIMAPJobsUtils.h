#pragma once
// The view "IMAP-Jobs" of the FMX main form: the client's queue of IMAP jobs (store a sent
// mail, delete, move, folder operations, flag changes, each with its state, tries and error)
// in a sortable multi-column list, newest first while unsorted, with a tool bar ("Löschen",
// "Drucken") and a delete glyph at the right end of the row under the mouse. The mail engine
// works the queue off; this view only shows it and removes entries. The main form makes it
// afresh on every switch to it: a new view starts unsorted, direction descending.
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include "FmxTypes.h"
#include "NotifyEvent.h"
#include "StreamClasses.h"
#include "ViewInterfaces.h"

class FmxCanvas;
class FmxControl;
class FmxForm;
class FmxRectangle;
class FmxStyleBook;
class TButtonControl;
class TEditEx;
class TFilterRecords;
class TIMAPJob;
class TImageEx;
class TMultiItem;
class TMultiList;
class TTimeItem;
class TToolBarEx;

class TViewIMAPJobs : public QObject, public TPersistent, public IViewIMAPJobs {
  Q_OBJECT
 public:
  // aOwner is also the view object's Qt parent. Builds the view in ClientAreaRectangle (the
  // form's base rectangle while there is none) and fills the list.
  TViewIMAPJobs(QObject* aOwner, FmxStyleBook* aStyleBook, FmxRectangle* aBaseRectangle, FmxForm* aForm);
  // Frees the tool bar, the filter, the list and the frame.
  ~TViewIMAPJobs() override;

  QObject* AsObject() override { return this; }
  QWidget* Frame() const override { return FFrameWidget.data(); }
  void SetVisible(bool Visible) override;
  void CreateView();
  void CreateToolButtons();
  void EnableToolButtons() {}
  // Refills the list from the job table; nothing while the program shuts down.
  void UpdateListe();
  // F5: the same as UpdateListe.
  void Refresh() override { UpdateListe(); }
  void RefreshView();
  void DeleteAllSelectedItems(TSender Sender);
  // The print button. There is no list printer for IMAP jobs: one debug-log line, nothing else.
  void Drucken();
  void OnResize(TSender Sender);
  void HandleKey(quint16& Key, TShiftState Shift);

  // A column's text of a job (the list's cells and its sort properties).
  static QString ColumnText(const TIMAPJob* Job, const QByteArray& PropertyName);

  // Handlers bound to the controls.
  void MultiItemRectangleOnPaint(TSender Sender, FmxCanvas& Canvas, const QRectF& ARect);
  void IMAPJobOnMouseMove(TSender Sender, TShiftState Shift, float X, float Y);
  void SearchEditOnChange(TSender Sender);
  void SearchEditOnClear(TSender Sender);
  void ToolButtonOnClick(TSender Sender);
  void ColumnOnClick(TSender Sender);
  void DeleteImageOnClick(TSender Sender);
  void ItemOnClick(TSender Sender);
  void ItemOnDblClick(TSender Sender);
  void UpdateListeLater(TTimeItem* Sender);
  void RemoveSelectedRows(TTimeItem* Sender);

  // The job a row shows (by the row's job ID), or nullptr once it is gone.
  TIMAPJob* JobOfRow(const TMultiItem* Row) const;

  QObject* Owner = nullptr;
  FmxForm* Form = nullptr;
  // The view's frame (the Part's Frame; Frame() answers its widget).
  FmxRectangle* FrameRectangle = nullptr;
  FmxRectangle* BaseRectangle = nullptr;
  FmxStyleBook* StyleBook = nullptr;
  TToolBarEx* ToolBarEx = nullptr;
  TButtonControl* ButtonLöschen = nullptr;
  TButtonControl* ButtonDrucken = nullptr;
  // The listed jobs, in the order of the job table or of the sort.
  TFilterRecords* FilterRecords = nullptr;
  TMultiList* MultiList = nullptr;
  TEditEx* EditSuchen = nullptr;
  // The delete glyph: the one in the frame, or its copy on the row under the mouse.
  TImageEx* DeleteImage = nullptr;

 private:
  TMultiItem* RowOf(TSender Sender) const;
  // Takes the delete glyph off its row.
  void DetachDeleteImage();
  // Deletes a job from its table; the filter forgets it first.
  void DeleteJob(TIMAPJob* Job);

  QPointer<QWidget> FFrameWidget;
  TImageEx* FFrameDeleteImage = nullptr;
  TMultiItem* FDeleteRow = nullptr;
};

// The factory of the view "IMAP-Jobs" that main() registers in the main form's view table.
IViewIMAPJobs* CreateViewIMAPJobs(const TViewArgs& Args);
