/*
 * Shows the pending and finished IMAP jobs as a sortable list and lets the user delete them by row
 * glyph, tool button or key. UpdateListe copies the job pointers from IMAPJobs into FilterRecords,
 * sorts them there and builds one row per job; a row keeps just the job's ID and looks the job up
 * again when it paints or is clicked. A deletion first empties the filter entry, then removes the
 * job, and a timer brings the rows up to date afterwards. The delete glyph sits on one row at a
 * time and has to be detached before the rows are cleared.
 */
#include "ViewIMAPJobsUtils.h"

#include <QApplication>
#include <iterator>

#include "ApplicationUtils.h"
#include "Cp1252.h"
#include "DateUtils.h"
#include "Defines.h"
#include "FilterRecordsUtils.h"
#include "FmxCanvas.h"
#include "FmxForms.h"
#include "FmxItems.h"
#include "GlyphFolder.h"
#include "HCControlsUtils.h"
#include "IMAPJobsUtils.h"
#include "InfoPanelsMultiList.h"
#include "LangUtils.h"
#include "LoggerUtils.h"
#include "MailKontenTblUtils.h"
#include "MyControlsImages.h"
#include "MyControlsUtils.h"
#include "ProtocolUtils.h"
#include "TimerManagerUtils.h"
#include "TokenizerUtils.h"
#include "ToolBarUtils.h"
#include "YesNoFrm.h"

namespace {

constexpr float kRowHeight = 38;
// The answer of ShowYesNo that both delete paths take as consent; with any other answer the jobs
// stay.
constexpr int kYes = 6;
constexpr const char* kDateFormat = "dd/mm/yyyy hh:nn:ss";

// Used by the paint and mouse handlers, so that an exception is logged under the handler's name
// instead of leaving the event handler. Without a ProtocolManager the exception is dropped
// silently.
void reportException(const char* Context, const std::exception& E) {
  if (ProtocolManager)
    ProtocolManager->SendToMainThread(
        ptException, QString::fromLatin1(Context) + QStringLiteral("... ") + QString::fromUtf8(E.what()));
}

}  // namespace

TViewIMAPJobs::TViewIMAPJobs(QObject* aOwner, FmxStyleBook* aStyleBook, FmxRectangle* aBaseRectangle,
                             FmxForm* aForm)
    : QObject(aOwner), Owner(aOwner), Form(aForm), BaseRectangle(aBaseRectangle), StyleBook(aStyleBook) {
  // The frame goes into the shared client area if there is one, otherwise onto the form's base
  // rectangle; with neither it is created without a parent.
  FmxControl* host = ClientAreaRectangle
                         ? static_cast<FmxControl*>(ClientAreaRectangle)
                         : (aForm ? static_cast<FmxControl*>(aForm->BaseRectangle()) : nullptr);
  FrameRectangle = FmxRectangle::Create(host ? host->Widget() : nullptr);
  // Kept beside FrameRectangle because the form may destroy the widget first: SetVisible, OnResize
  // and the destructor test this pointer before they touch the frame.
  FFrameWidget = FrameRectangle->Widget();
  FFrameWidget->setObjectName(QStringLiteral("ViewIMAPJobs"));
  FrameRectangle->SetFillKind(TBrushKind::Solid);
  FrameRectangle->SetFillColor(ViewBackgroundColor);
  FrameRectangle->SetStrokeKind(TBrushKind::None);
  FrameRectangle->SetAlign(TAlignLayout::Client);
  FrameRectangle->OnClick = [](TSender Sender) {
    if (HCHelpControl) HCHelpControl->Click(Sender);
  };
  FrameRectangle->OnResize = [this](TSender Sender) { OnResize(Sender); };

  // The order matters: UpdateListe returns at once without FilterRecords or MultiList, and
  // CreateToolButtons ends with a layout that also arranges the list made by CreateView.
  FilterRecords = new TFilterRecords(this);
  CreateView();
  CreateToolButtons();
  UpdateListe();
}

TViewIMAPJobs::~TViewIMAPJobs() {
  // Comes first because it hides a glyph that sits on a row, and the rows go with MultiList below.
  DetachDeleteImage();
  delete ToolBarEx;
  ToolBarEx = nullptr;
  delete FilterRecords;
  FilterRecords = nullptr;
  delete MultiList;
  MultiList = nullptr;
  // The frame holds every control of the view; it may have gone with the form already.
  if (FFrameWidget) {
    // The handler captures this view, whose list and tool bar are already gone, so it is cut off
    // before the widget is destroyed.
    FrameRectangle->OnResize = nullptr;
    delete FFrameWidget.data();
  }
  FrameRectangle = nullptr;
}

void TViewIMAPJobs::SetVisible(bool Visible) {
  if (FFrameWidget) FrameRectangle->SetVisible(Visible);
}

void TViewIMAPJobs::CreateView() {
  EditSuchen = CreateSearchEdit(
      Owner, FrameRectangle, GrayTextColor, float(ViewLeftMargin), 6, 180, 26,
      [this](TSender Sender) { SearchEditOnChange(Sender); },
      [this](TSender Sender) { SearchEditOnClear(Sender); }, true);

  MultiList =
      new TMultiList(Form, Owner, FrameRectangle, 0, 150, 1200, 500, 0xFFFFFFFF, 0xFFF0FFFF, 0xFFC0C0C0);
  if (MultiList->Rectangle) {
    MultiList->Rectangle->SetAlign(TAlignLayout::Client);
    MultiList->Rectangle->SetMargins(float(ViewLeftMargin), 70, 100, 50);
  }
  TMultiColumns* columns = MultiList->MultiColumns();
  columns->StartX = 16.0f;
  struct TColumn {
    const char* Caption;
    float Width;
    TTextAlign Align;
    bool AutoSize;
  };
  // Captions, widths and alignments pair by position with the property names in the next table:
  // entry 7, "Ready-Time", shows ReadyTimeStamp. A new column needs an entry at the same place in
  // both tables, and its property name a branch in ColumnText.
  static const TColumn table[] = {
      {"TimeStamp", 160, TTextAlign::Leading, false}, {"Job", 120, TTextAlign::Leading, false},
      {"MailKonto", 160, TTextAlign::Leading, false}, {"Mail", 300, TTextAlign::Leading, false},
      {"MailBox", 150, TTextAlign::Leading, false},   {"TargetMailBox", 150, TTextAlign::Leading, false},
      {"Ready", 60, TTextAlign::Center, false},       {"Ready-Time", 160, TTextAlign::Leading, false},
      {"Info", 120, TTextAlign::Leading, true},       {"Versuche", 70, TTextAlign::Center, false}};
  static const char* const properties[] = {"TimeStamp", "IMAPJobType",   "MailKontoID", "MailID",
                                           "MailBox",   "TargetMailBox", "JobIsReady",  "ReadyTimeStamp",
                                           "Info",      "TryCount"};
  for (size_t i = 0; i < std::size(table); ++i)
    columns->AddObject(QByteArray(table[i].Caption), QByteArray(), QByteArray(properties[i]), table[i].Align,
                       table[i].Width, table[i].AutoSize, true);
  columns->CreateCaptions(Owner, 0xFF000000, AccentColor, 16,
                          [this](TSender Sender) { ColumnOnClick(Sender); });
  columns->ArrangeCaptions(nullptr);
  // Minus one means no sort column, which makes UpdateListe list the newest job first; the
  // direction set next counts once a caption has been clicked.
  columns->SetSortColumn(-1);
  columns->SetSortDirection(SortDirectionDescending);

  FFrameDeleteImage = CreateDeleteButton(
      Owner, FrameRectangle, nullptr, 1, 1, 16, 16, [this](TSender Sender) { DeleteImageOnClick(Sender); },
      QString(), QString(), 0);
  // Kept out of sight until the mouse shows it on a row.
  FFrameDeleteImage->SetVisible(false);
  // DeleteImage points to this hidden glyph whenever no row carries one. DetachDeleteImage tells
  // the two apart by comparing them and leaves this one alive.
  DeleteImage = FFrameDeleteImage;
}

void TViewIMAPJobs::CreateToolButtons() {
  ToolBarEx = new TToolBarEx(Owner, FrameRectangle, [this](TSender Sender) { ToolButtonOnClick(Sender); });
  // Starts the buttons at 320 instead of the bar's default 10, leaving the left end to the search
  // edit.
  ToolBarEx->RunX = 320;
  ButtonLöschen = ToolBarEx->Add(LangText(QStringLiteral("Löschen")),
                                 GlyphFile(QStringLiteral("DeleteMini.png")), false, QString());
  ButtonDrucken = ToolBarEx->Add(LangText(QStringLiteral("Drucken")),
                                 GlyphFile(QStringLiteral("printer.png")), true, QString());
  // The right-aligned print button was placed at the running x like any other; this layout moves
  // it to the right edge.
  OnResize(nullptr);
}

// Gives the text of one cell. The name is compared in lower case, so the spelling in the column
// table may differ in case; an unknown name or a null job gives an empty text. The account name
// arrives in code page 1252, while the mail ID and the info are UTF-8, hence the different
// conversions.
QString TViewIMAPJobs::ColumnText(const TIMAPJob* Job, const QByteArray& PropertyName) {
  if (!Job) return QString();
  const QByteArray p = PropertyName.toLower();
  if (p == "timestamp") return DateTimeToText(kDateFormat, Job->TimeStamp);
  if (p == "imapjobtype") return IMAPJobTypeToString(Job->IMAPJobType);
  if (p == "mailkontoid")
    return MailKonten ? platform::fromCp1252(MailKonten->DisplayMailKontoOfID(Job->MailKontoID)) : QString();
  if (p == "mailid") return QString::fromUtf8(Job->MailID);
  if (p == "mailbox") return Job->MailBox;
  if (p == "targetmailbox") return Job->TargetMailBox;
  if (p == "jobisready") return Job->JobIsReady ? QStringLiteral("Ja") : QStringLiteral("Nein");
  if (p == "readytimestamp") return DateTimeToText(kDateFormat, Job->ReadyTimeStamp);
  if (p == "info") return QString::fromUtf8(Job->Info);
  if (p == "trycount") {
    QString text = QString::number(Job->TryCount);
    // TryCount 2 with MaxTrys 5 reads "2/5"; with MaxTrys 0 it reads "2".
    if (Job->MaxTrys > 0) text += u'/' + QString::number(Job->MaxTrys);
    return text;
  }
  return QString();
}

// Rebuilds the filter and all rows from IMAPJobs, keeping the sort column and direction. It also
// runs from timers, so it does nothing once the application wants to shut down.
void TViewIMAPJobs::UpdateListe() {
  if (ApplicationManager && ApplicationManager->WantShutDown()) return;
  if (!MultiList || !FilterRecords) return;
  FilterRecords->Clear();
  // The focus is dropped before the rows are cleared further down, so the list does not hold on to
  // a row that is about to go.
  MultiList->SetFocusedItem(nullptr);
  // The filter stores pointers to the jobs themselves, not copies, which is why DeleteJob has to
  // empty the matching entry before it frees a job.
  if (IMAPJobs)
    for (int i = 0; i < IMAPJobs->Count(); ++i) FilterRecords->AddObject(IMAPJobs->GetItem(i));

  TMultiColumns* columns = MultiList->MultiColumns();
  const int sortColumn = columns->SortColumn();
  // Sorting needs a valid column index; the initial -1 fails this test and leaves the filter in
  // the order of IMAPJobs.
  const bool sorted = sortColumn >= 0 && sortColumn < columns->Count();
  if (sorted)
    FilterRecords->Sort(columns->GetItem(sortColumn)->PropertyName(),
                        columns->SortDirection() == SortDirectionAscending);
  MultiList->UpdateSortImages();

  // The row glyph was created on a row's rectangle. Detaching it before Clear keeps DeleteImage
  // and FDeleteRow from pointing at things that go with the rows.
  DetachDeleteImage();
  MultiList->Clear();
  if (MultiList->ScrollBox) MultiList->ScrollBox->BeginUpdate();
  const int count = FilterRecords->Count();
  TMultiItem* firstReferenceRow = nullptr;
  // Unsorted, the newest job comes first. Sorted, the rows follow the sort arrow: the list
  // reversed under it would show the other direction.
  for (int n = 0; n < count; ++n) {
    // With three jobs and no sorting, n = 0, 1, 2 reads the entries 2, 1, 0; sorted, it reads 0,
    // 1, 2.
    const int i = sorted ? n : count - 1 - n;
    auto* job = static_cast<TIMAPJob*>(FilterRecords->GetItem(i)->VisibleCollectionItem);
    if (!job) continue;
    TMultiItem* row = MultiList->AddItem(kRowHeight, false, true, job->ID());
    // The ID is the row's link to its job. If the job is deleted before the rows are refreshed,
    // JobOfRow finds nothing and the row paints no text, where a stored pointer would be left
    // dangling.
    row->TagString = QString::fromLatin1(job->ID());
    row->OnClick = [this](TSender Sender) { ItemOnClick(Sender); };
    row->OnDblClick = [this](TSender Sender) { ItemOnDblClick(Sender); };
    row->OnMouseMove = [this](TSender Sender, TShiftState Shift, float X, float Y) {
      IMAPJobOnMouseMove(Sender, Shift, X, Y);
    };
    if (row->Rectangle)
      row->Rectangle->OnPaint = [this](TSender Sender, FmxCanvas& Canvas, const QRectF& ARect) {
        MultiItemRectangleOnPaint(Sender, Canvas, ARect);
      };
    // Entry 0 gets the focus: the top row when sorted, the bottom row when not. An empty list
    // leaves the focus unset.
    if (i == 0) firstReferenceRow = row;
  }
  if (firstReferenceRow) MultiList->SetFocusedItem(firstReferenceRow);
  if (MultiList->ScrollBox) MultiList->ScrollBox->EndUpdate();
  MultiList->ArangeItems();
}

void TViewIMAPJobs::RefreshView() {
  if (MultiList) MultiList->Draw();
}

// Null means that the row has no ID or that its job no longer exists; callers have to expect both.
TIMAPJob* TViewIMAPJobs::JobOfRow(const TMultiItem* Row) const {
  if (!Row || !IMAPJobs || Row->TagString.isEmpty()) return nullptr;
  return IMAPJobs->IMAPJobOfID(Row->TagString.toLatin1());
}

// Row events may pass the row or its body rectangle as sender. The rectangle leads back to its row
// through TagItem; any other sender gives null.
TMultiItem* TViewIMAPJobs::RowOf(TSender Sender) const {
  if (auto* row = static_cast<TMultiItem*>(Sender)) return row;
  if (auto* body = static_cast<TRectangleEx*>(Sender)) return dynamic_cast<TMultiItem*>(body->TagItem);
  return nullptr;
}

// Draws a row in two lines within its height of 38: the column texts between y 3 and 19, and below
// them, from 21 to 36, the job's error in the warning colour. The job is looked up at each paint,
// so a changed job shows after a plain redraw through RefreshView.
void TViewIMAPJobs::MultiItemRectangleOnPaint(TSender Sender, FmxCanvas& Canvas, const QRectF& ARect) {
  Q_UNUSED(ARect);
  try {
    const TIMAPJob* job = JobOfRow(RowOf(Sender));
    if (!job || !MultiList) return;
    QFont font(QStringLiteral("Calibri"));
    font.setPixelSize(16);
    Canvas.Font = font;
    Canvas.Fill.Kind = TBrushKind::Solid;
    Canvas.Fill.Color = 0xFF000000;
    const TMultiColumns* columns = MultiList->MultiColumns();
    float x = columns->StartX;
    float timeStampX = x;
    for (int i = 0; i < columns->Count(); ++i) {
      const TMultiColumn* column = columns->GetItem(i);
      // The error line starts under the TimeStamp column, wherever that column stands in the
      // order; without it, the line starts at StartX.
      if (column->PropertyName().compare("TimeStamp", Qt::CaseInsensitive) == 0) timeStampX = x;
      // Each text ends 10 before the next column: with StartX 16 and a width of 160, the first
      // cell runs from 16 to 166 and the second starts at 176.
      Canvas.FillText(QRectF(QPointF(x, 3), QPointF(x + column->Width() - 10, 19)),
                      ColumnText(job, column->PropertyName()), false, 1, 0, column->TextAlign(),
                      TTextAlign::Center);
      x += column->Width();
    }
    font.setPixelSize(14);
    Canvas.Font = font;
    Canvas.Fill.Color = DefaultWarningColor;
    Canvas.FillText(QRectF(QPointF(timeStampX, 21), QPointF(1400, 36)), QString::fromUtf8(job->Error), false,
                    1, 0, TTextAlign::Leading, TTextAlign::Center);
  } catch (const std::exception& E) {
    reportException("TViewIMAPJobs.MultiItemRectangleOnPaint", E);
  }
}

// Takes the delete glyph off its row and makes the hidden one current again. Calling it with no
// glyph on a row changes nothing, so callers need not check first.
void TViewIMAPJobs::DetachDeleteImage() {
  if (DeleteImage && DeleteImage != FFrameDeleteImage) {
    // The copy may be the glyph whose click runs now: it goes when control returns to the loop.
    if (auto* item = dynamic_cast<FmxItem*>(DeleteImage)) {
      DeleteImage->SetVisible(false);
      item->deleteLater();
    }
  }
  // IMAPJobOnMouseMove skips the row noted here, so it has to be cleared for that row to get a
  // glyph again.
  FDeleteRow = nullptr;
  DeleteImage = FFrameDeleteImage;
}

// Puts a delete glyph on the row under the mouse, created when the pointer reaches the glyph's
// place at the right end of the upper text line.
void TViewIMAPJobs::IMAPJobOnMouseMove(TSender Sender, TShiftState Shift, float X, float Y) {
  Q_UNUSED(Shift);
  try {
    TMultiItem* row = RowOf(Sender);
    if (!row || !row->Rectangle) return;
    const float width = row->Rectangle->Width();
    // In a row 1000 wide, X 985 and Y 15 bring up the glyph, while X 980 or Y 11 do not. A row
    // that already has it is left alone, otherwise each mouse move would create another.
    if (X <= width - 20 || Y <= 11 || Y > 26 || FDeleteRow == row) return;
    const TIMAPJob* job = JobOfRow(row);
    if (!job) return;
    // Removes the glyph of the previous row first, so that one row at most shows it.
    DetachDeleteImage();
    TImageEx* glyph = CreateDeleteButton(
        Owner, row->Rectangle.data(), nullptr, width - 20, 12, 16, 16,
        [this](TSender S) { DeleteImageOnClick(S); }, QString(), QString::fromLatin1(job->ID()), 0);
    // DeleteImageOnClick finds the row through this rectangle and the job through the ID given to
    // the glyph above.
    glyph->TagObject = row->Rectangle.data();
    FDeleteRow = row;
    DeleteImage = glyph;
  } catch (const std::exception& E) {
    reportException("TViewIMAPJobs.IMAPJobOnMouseMove", E);
  }
}

void TViewIMAPJobs::SearchEditOnChange(TSender Sender) {
  Q_UNUSED(Sender);
  // Every change schedules its own refill; the text filters nothing.
  if (TimerManager)
    TimerManager->Execute(
        300, [this](TTimeItem* Item) { UpdateListeLater(Item); }, nullptr, 0, this);
}

void TViewIMAPJobs::SearchEditOnClear(TSender Sender) {
  Q_UNUSED(Sender);
  if (EditSuchen) EditSuchen->SetText(QString());
}

void TViewIMAPJobs::UpdateListeLater(TTimeItem* Sender) {
  Q_UNUSED(Sender);
  UpdateListe();
}

// A click on the current sort column turns the direction round, a click on another makes that one
// the sort column. The refill then sorts by the new setting and updates the arrows; a sender that
// is no caption changes nothing.
void TViewIMAPJobs::ColumnOnClick(TSender Sender) {
  if (!MultiList) return;
  TMultiColumns* columns = MultiList->MultiColumns();
  const TMultiColumn* column = columns->ColumnOf(static_cast<FmxControl*>(Sender));
  if (!column) return;
  const int index = column->Index();
  if (index == columns->SortColumn())
    columns->SwapSortDirection();
  else
    columns->SetSortColumn(index);
  UpdateListe();
}

// Both tool buttons share this handler, so the sender is compared with the stored button pointers
// to choose the action.
void TViewIMAPJobs::ToolButtonOnClick(TSender Sender) {
  UnvisibleFleyingControls(this);
  auto* button = static_cast<TButtonControl*>(Sender);
  if (!button) return;
  if (button == ButtonLöschen)
    DeleteAllSelectedItems(nullptr);
  else if (button == ButtonDrucken)
    Drucken();
}

void TViewIMAPJobs::ItemOnClick(TSender Sender) {
  Q_UNUSED(Sender);
  UnvisibleFleyingControls(this);
  // The list takes the keys only while no control of the form holds the focus.
  QWidget* focused = QApplication::focusWidget();
  if (focused && Form && (focused == Form || Form->isAncestorOf(focused))) KillFocus(Owner, FrameRectangle);
}

void TViewIMAPJobs::ItemOnDblClick(TSender Sender) {
  Q_UNUSED(Sender);
  UnvisibleFleyingControls(this);
}

// Accepts null, because callers pass the result of an ID lookup straight in and the job may have
// gone by then. It leaves the rows alone: the caller schedules their removal or a refill.
void TViewIMAPJobs::DeleteJob(TIMAPJob* Job) {
  if (!Job || !IMAPJobs) return;
  // The filter must not keep a freed job; the rows find theirs by ID.
  for (int i = 0; i < FilterRecords->Count(); ++i)
    if (FilterRecords->GetItem(i)->VisibleCollectionItem == Job)
      FilterRecords->GetItem(i)->VisibleCollectionItem = nullptr;
  // A job that is not in the list gives a negative index and is not deleted.
  const int index = IMAPJobs->IndexOfLiving(Job);
  if (index >= 0) IMAPJobs->Delete(index);
}

// Deletes the job of the clicked row glyph after a question. The job is carried across the
// question by its ID, since its pointer could become invalid while the dialog is open.
void TViewIMAPJobs::DeleteImageOnClick(TSender Sender) {
  auto* glyph = static_cast<TImageEx*>(Sender);
  if (!glyph || !IMAPJobs || !MultiList) return;
  // Copied out now, because DetachDeleteImage below schedules the glyph for deletion.
  const QByteArray id = glyph->TagString.toLatin1();
  if (!IMAPJobs->IMAPJobOfID(id)) return;
  TMultiItem* row = MultiList->MultiItems->MultiItemOfRectangle(dynamic_cast<FmxControl*>(glyph->TagObject));
  // The fallback has to be read before DetachDeleteImage, which clears FDeleteRow.
  if (!row) row = FDeleteRow;
  if (row) {
    // Narrows the selection to this row: it shows the user which job the question means, and
    // RemoveSelectedRows later takes out the selected rows.
    MultiList->MultiItems->ClearSelections();
    row->SetSelected(true);
  }
  DetachDeleteImage();
  // The view can be destroyed while the question is open; the pointer then turns null, and no
  // member may be touched after that.
  QPointer<TViewIMAPJobs> alive(this);
  const int answer =
      ShowYesNo(LangText(QStringLiteral("IMAPJob wirklich löschen?")), AccentColor, Owner, Form);
  if (!alive || answer != kYes) return;
  // The job may have gone while the question was open.
  DeleteJob(IMAPJobs->IMAPJobOfID(id));
  if (TimerManager)
    TimerManager->Execute(
        200, [this](TTimeItem* Item) { RemoveSelectedRows(Item); }, nullptr, 0, this);
}

// Takes the selected rows and their filter entries out without refilling the list, so the other
// rows and their order stay.
void TViewIMAPJobs::RemoveSelectedRows(TTimeItem* Sender) {
  Q_UNUSED(Sender);
  if (!MultiList) return;
  TMultiItems* rows = MultiList->MultiItems;
  // Runs backwards because deleting row i shifts the rows behind it: going up, the row after a
  // deleted one would be skipped.
  for (int i = rows->Count() - 1; i >= 0; --i) {
    TMultiItem* row = rows->GetItem(i);
    if (!row->Selected()) continue;
    // The row's reference: the filter entry of its job, or the one a delete emptied.
    const TIMAPJob* job = JobOfRow(row);
    for (int f = 0; f < FilterRecords->Count(); ++f) {
      TVisibleCollectionItem* item = FilterRecords->GetItem(f)->VisibleCollectionItem;
      if (item == job) {
        FilterRecords->Delete(f);
        // One row stands for one filter entry, so the search stops at the first match; the
        // deletion has also shifted the entries behind it.
        break;
      }
    }
    rows->Delete(i);
  }
  MultiList->ArangeItems();
}

// Asks once for the whole selection and then deletes the jobs by ID. The tool button and the
// list's key handling both lead here.
void TViewIMAPJobs::DeleteAllSelectedItems(TSender Sender) {
  Q_UNUSED(Sender);
  if (!MultiList || !IMAPJobs) return;
  // Done before the question, so no row glyph can be clicked or left pointing at a row while the
  // dialog is open.
  DetachDeleteImage();
  const int count = MultiList->SelectedCount();
  QPointer<TViewIMAPJobs> alive(this);
  const QString question = CountWithNoun(count, QStringLiteral("IMAPJob"), QStringLiteral("IMAPJobs")) +
                           u' ' + LangText(QStringLiteral("wirklich löschen?"));
  // The answer comes from a local value; alive is tested before any member is used, since the view
  // may have gone with its form during the question.
  if (ShowYesNo(question, AccentColor, Owner, Form) != kYes || !alive) return;
  // The IDs first: deleting a job must not change which rows are read.
  QList<QByteArray> ids;
  for (int i = 0; i < MultiList->MultiItems->Count(); ++i) {
    const TMultiItem* row = MultiList->MultiItems->GetItem(i);
    if (row->Selected()) ids.append(row->TagString.toLatin1());
  }
  // A job that finished and vanished during the question gives null here, which DeleteJob ignores.
  for (const QByteArray& id : ids) DeleteJob(IMAPJobs->IMAPJobOfID(id));
  // Here the whole list is refilled, unlike after the single deletion, so the filter entries
  // emptied by DeleteJob disappear with it.
  if (TimerManager)
    TimerManager->Execute(
        500, [this](TTimeItem* Item) { UpdateListeLater(Item); }, nullptr, 0, this);
}

void TViewIMAPJobs::Drucken() {
  // The print manager has list layouts for mails, contacts, appointments, settings and junk
  // rules only.
  if (Logger)
    Logger->WriteWithLevel(QStringLiteral("TViewIMAPJobs.Drucken: there is no list printer for IMAP jobs (") +
                           QString::number(FilterRecords ? FilterRecords->Count() : 0) +
                           QStringLiteral(" jobs listed)"));
}

// Runs on each resize of the frame and once from CreateToolButtons. The list and the tool bar are
// tested separately, because a resize can arrive while only part of the view exists.
void TViewIMAPJobs::OnResize(TSender Sender) {
  Q_UNUSED(Sender);
  if (MultiList) {
    MultiList->ArangeItems();
    MultiList->MultiColumns()->ArrangeCaptions(nullptr);
  }
  // In a frame 1200 wide, the rightmost button starts at 1026 and, at the default width of 84,
  // ends at 1110.
  if (ToolBarEx && FFrameWidget) ToolBarEx->OnResize(FrameRectangle->Width() - 174);
}

void TViewIMAPJobs::HandleKey(quint16& Key, TShiftState Shift) {
  if (!MultiList) return;
  // A job opens nothing, and the focused row needs no tool button update.
  MultiList->HandleKey(
      Key, Shift, [](TSender) {}, [](TSender) {}, [this](TSender Sender) { DeleteAllSelectedItems(Sender); });
}

IViewIMAPJobs* CreateViewIMAPJobs(const TViewArgs& Args) {
  // The view becomes a QObject child of Args.Owner, which destroys it unless the caller deletes it
  // earlier.
  return new TViewIMAPJobs(Args.Owner, Args.StyleBook, Args.BaseRectangle, Args.Form);
}
