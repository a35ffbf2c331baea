#pragma once
// The view "Kontakte" of the FMX main form: a searchable, sortable multi-column list of all
// contacts with their photos, a tool bar ("Neuer Kontakt", "Bearbeiten", "Löschen",
// "Drucken"), a context menu on the rows and a delete glyph at the right end of the row under
// the mouse. The main form creates the view when the user switches to it and frees it when
// the user switches away: what must survive lives in ViewKontakteProps (sort direction) and in
// the column file "KontakteColumns.bin".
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
class TImageEx;
class TInfoItem;
class TKontakt;
class TMultiItem;
class TMultiList;
class TPopupHelper;
class TTimeItem;
class TToolBarEx;

class TViewKontakte : public QObject, public TPersistent, public IViewKontakte {
  Q_OBJECT
 public:
  // aOwner is also the view object's Qt parent. Builds the view in ClientAreaRectangle (the
  // form's base rectangle while there is none) and fills the list; the sort column starts at
  // none, the direction stays.
  TViewKontakte(QObject* aOwner, FmxForm* aForm, FmxRectangle* aBaseRectangle, FmxStyleBook* aStyleBook);
  // Stores the column layout, then frees the tool bar, the filter, the menu and the frame.
  ~TViewKontakte() override;

  QObject* AsObject() override { return this; }
  // The frame's widget, or nullptr once it is gone.
  QWidget* Frame() const override { return FFrameWidget.data(); }
  void SetVisible(bool Visible) override;
  void CreateView();
  void CreateToolButtons();
  // "Neuer Kontakt" always, "Bearbeiten" and "Löschen" with an active contact, "Drucken" always.
  void EnableToolButtons();
  void SaveMultiColumns();
  // Rebuilds the filter from the contacts table (search over display name, e-mail address and
  // street) and refills the list; nothing while the program shuts down.
  void UpdateListe();
  // Sorts the filter by the view state's column and rebuilds the rows.
  void FillListe();
  void ShowItem(TSender Sender);
  void DeleteAllSelectedItems(TSender Sender);
  void RefreshView(TSender Sender) override;
  // Hands the listed contacts and the search text to the print manager's contact list.
  void Drucken() override;
  void OnResize(TSender Sender);
  void HandleKey(quint16& Key, TShiftState Shift) override;

  // Handlers bound to the controls.
  void MultiItemRectangleOnPaint(TSender Sender, FmxCanvas& Canvas, const QRectF& ARect);
  void KontaktOnMouseMove(TSender Sender, TShiftState Shift, float X, float Y);
  void SearchEditOnChange(TSender Sender);
  void SearchEditOnClear(TSender Sender);
  void ToolButtonOnClick(TSender Sender);
  void ColumnOnClick(TSender Sender);
  void ColumnsOnChange(TSender Sender);
  void DeleteImageOnClick(TSender Sender);
  void ItemOnClick(TSender Sender);
  void ItemFocusChanged(TSender Sender);
  void ItemOnDblClick(TSender Sender);
  void ItemOnMouseDown(TSender Sender, TMouseButton Button, TShiftState Shift, float X, float Y);
  void PopupHelperOnClick(TPopupHelper* Sender, TInfoItem* InfoItem);
  void UpdateListeLater(TTimeItem* Sender);
  void RemoveSelectedRows(TTimeItem* Sender);

  // The file of the column layout: "KontakteColumns.bin" in the "Database" folder.
  static QString ColumnsFileName();

  QObject* Owner = nullptr;
  FmxForm* Form = nullptr;
  // The view's frame (the Part's Frame; Frame() answers its widget).
  FmxRectangle* FrameRectangle = nullptr;
  FmxRectangle* BaseRectangle = nullptr;
  FmxStyleBook* StyleBook = nullptr;
  TToolBarEx* ToolBarEx = nullptr;
  TButtonControl* ButtonNeu = nullptr;
  TButtonControl* ButtonBearbeiten = nullptr;
  TButtonControl* ButtonLöschen = nullptr;
  TButtonControl* ButtonDrucken = nullptr;
  TPopupHelper* PopupHelper = nullptr;
  // The contact the tool buttons act on; not owned.
  TKontakt* ActiveKontakt = nullptr;
  // The listed contacts, in list order.
  TFilterRecords* FilterRecords = nullptr;
  TMultiList* MultiList = nullptr;
  TEditEx* EditSuchen = nullptr;
  // The delete glyph: the one in the frame, or its copy on the row under the mouse.
  TImageEx* DeleteImage = nullptr;
  // Set once a listed contact showed a photo; stays set while the view lives.
  bool HasImages = false;

 private:
  TKontakt* KontaktOfRow(const TMultiItem* Row) const;
  TMultiItem* RowOf(TSender Sender) const;
  // Takes the delete glyph off its row.
  void DetachDeleteImage();
  // Deletes a contact from the table; the filter and the rows forget it first.
  void DeleteKontakt(TKontakt* Kontakt);

  QPointer<QWidget> FFrameWidget;
  TImageEx* FFrameDeleteImage = nullptr;
  TMultiItem* FDeleteRow = nullptr;
};

// The factory of the view "Kontakte" that main() registers in the main form's view table.
IViewKontakte* CreateViewKontakte(const TViewArgs& Args);
