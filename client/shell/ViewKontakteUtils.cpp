/*
 * Shows the contacts as a searchable, sortable list with a tool bar, a context menu and a delete
 * glyph on the row under the mouse. UpdateListe copies the matching contacts into FilterRecords,
 * and FillListe sorts them and builds one row per entry, so row i and filter entry i belong
 * together. A row keeps only its contact's ID and looks the contact up whenever it is painted or
 * clicked. Deleting removes the contact at once but blanks its filter entry, and a timer tidies
 * the rows afterwards. ActiveKontakt is the contact that editing works on, while deleting works on
 * the selected rows.
 */
#include "ViewKontakteUtils.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>

#include "ApplicationUtils.h"
#include "Cp1252.h"
#include "Defines.h"
#include "FilterRecordsUtils.h"
#include "FmxCanvas.h"
#include "FmxForms.h"
#include "FmxItems.h"
#include "GlyphFolder.h"
#include "HCControlsUtils.h"
#include "InfoPanelsMultiList.h"
#include "KontakteTblUtils.h"
#include "LangUtils.h"
#include "MyControlsImages.h"
#include "MyControlsUtils.h"
#include "MyEventHandlerUtils.h"
#include "PopupHelperUtils.h"
#include "ProtocolUtils.h"
#include "TimerManagerUtils.h"
#include "TokenizerUtils.h"
#include "ToolBarUtils.h"
#include "YesNoFrm.h"

namespace {

// Leaves room for the two painted text lines (3 to 19 and 21 to 36) and for the photo, which
// reaches from 6 to 34.
constexpr float kRowHeight = 42;
// Both delete paths compare the answer of ShowYesNo with this value; any other answer leaves the
// contacts alone.
constexpr int kYes = 6;

// The paint and mouse-move handlers end their exceptions here, so none travels on into the event
// loop. Without a ProtocolManager the message is dropped.
void reportException(const char* Context, const std::exception& E) {
  if (ProtocolManager)
    ProtocolManager->SendToMainThread(
        ptException, QString::fromLatin1(Context) + QStringLiteral("... ") + QString::fromUtf8(E.what()));
}

// The contact's text for a column's property; empty for any other property.
QString columnText(const TKontakt* K, const QByteArray& Property) {
  // Lower case on both sides makes the match independent of spelling: the column property
  // "EmailAdresse" finds "emailadresse".
  const QByteArray p = Property.toLower();
  if (p == "anzeigename") return K->Anzeigename();
  if (p == "emailadresse") return K->EmailAdresse();
  if (p == "strasse") return K->Strasse();
  if (p == "plz") return K->Plz();
  if (p == "ort") return K->Ort();
  if (p == "telefon") return K->Telefon();
  if (p == "vorname") return K->Vorname();
  if (p == "nachname") return K->Nachname();
  if (p == "mobile") return K->Mobile();
  return QString();
}

// The photo stretched into a circle of the given size, transparent outside it.
QImage circlePhoto(const QString& FileName, int Size) {
  const QImage photo(FileName);
  QImage circle(Size, Size, QImage::Format_ARGB32_Premultiplied);
  circle.fill(Qt::transparent);
  // An unreadable file yields a fully transparent picture of the requested size, never a null
  // image.
  if (photo.isNull()) return circle;
  QPainter painter(&circle);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath path;
  path.addEllipse(QRectF(0, 0, Size, Size));
  // The clip has to be set before the photo is drawn, as it only affects later painting. The photo
  // fills the whole square, so one that is not square is distorted rather than cropped.
  painter.setClipPath(path);
  painter.drawImage(QRectF(0, 0, Size, Size), photo);
  return circle;
}

}  // namespace

// The order matters: the frame comes first as parent of all controls, and FilterRecords must exist
// before UpdateListe, which clears it without a null test. The frame is hosted by
// ClientAreaRectangle or else by the form's own base rectangle; aBaseRectangle is merely stored.
TViewKontakte::TViewKontakte(QObject* aOwner, FmxForm* aForm, FmxRectangle* aBaseRectangle,
                             FmxStyleBook* aStyleBook)
    : QObject(aOwner), Owner(aOwner), Form(aForm), BaseRectangle(aBaseRectangle), StyleBook(aStyleBook) {
  FmxControl* host = ClientAreaRectangle
                         ? static_cast<FmxControl*>(ClientAreaRectangle)
                         : (aForm ? static_cast<FmxControl*>(aForm->BaseRectangle()) : nullptr);
  FrameRectangle = FmxRectangle::Create(host ? host->Widget() : nullptr);
  FFrameWidget = FrameRectangle->Widget();
  FrameRectangle->SetFillKind(TBrushKind::Solid);
  FrameRectangle->SetFillColor(ViewBackgroundColor);
  FrameRectangle->SetStrokeKind(TBrushKind::None);
  FrameRectangle->SetAlign(TAlignLayout::Client);
  FrameRectangle->OnClick = [](TSender Sender) {
    if (HCHelpControl) HCHelpControl->Click(Sender);
  };
  FrameRectangle->OnResize = [this](TSender Sender) { OnResize(Sender); };

  FilterRecords = new TFilterRecords(this);
  // Each new view starts unsorted; the direction stays.
  if (ViewKontakteProps) ViewKontakteProps->SetSortColumn(-1);

  CreateView();
  CreateToolButtons();
  UpdateListe();
}

// The column layout is saved first, while the list still exists, and the glyph copy leaves its row
// before the rows are freed. The frame goes last because the other parts were built on it.
TViewKontakte::~TViewKontakte() {
  SaveMultiColumns();
  DetachDeleteImage();
  delete ToolBarEx;
  ToolBarEx = nullptr;
  delete FilterRecords;
  FilterRecords = nullptr;
  delete PopupHelper;
  PopupHelper = nullptr;
  delete MultiList;
  MultiList = nullptr;
  // The frame holds every control of the view; it may have gone with the form already.
  if (FFrameWidget) {
    // The handler captures this view, so it is removed before the frame is deleted; a late resize
    // then cannot reach a half-destroyed view.
    FrameRectangle->OnResize = nullptr;
    delete FFrameWidget.data();
  }
  FrameRectangle = nullptr;
}

QString TViewKontakte::ColumnsFileName() {
  return DatabaseFolder + QStringLiteral("/KontakteColumns.bin");
}

void TViewKontakte::SetVisible(bool Visible) {
  // FFrameWidget tells whether the frame still exists. FrameRectangle is a plain pointer and would
  // dangle once the form has taken the frame with it.
  if (FFrameWidget) FrameRectangle->SetVisible(Visible);
}

// Builds the search field, the list with its columns, the resting delete glyph and the context
// menu. The menu is given the list's rectangle, so the list has to be made before it.
void TViewKontakte::CreateView() {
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
  MultiList->OnChangeColumns = [this](TSender Sender) { ColumnsOnChange(Sender); };

  // A missing or unreadable layout file gives the default columns.
  const QString file = ColumnsFileName();
  if (!QFileInfo::exists(file) || !columns->LoadFromFile(file) || columns->Count() == 0) {
    // A load that failed half way may have left columns behind, so the defaults start from an
    // empty set.
    columns->Clear();
    struct TDefault {
      const char* Caption;
      const char* Property;
      float Width;
      bool AutoSize;
      bool Separator;
    };
    // Each property name must be one that columnText knows, otherwise the cells stay blank.
    // Captions are translated, which is why sorting and painting go by the property and never by
    // the caption.
    static const TDefault defaults[] = {{"Anzeigename", "Anzeigename", 200, false, true},
                                        {"E-Mail-Adresse", "EmailAdresse", 200, true, false},
                                        {"Vorname", "Vorname", 100, false, true},
                                        {"Nachname", "Nachname", 100, false, true},
                                        {"Straße", "Strasse", 120, false, true},
                                        {"Plz", "Plz", 60, false, true},
                                        {"Ort", "Ort", 160, false, true},
                                        {"Telefon", "Telefon", 120, false, true},
                                        {"Mobile", "Mobile", 120, false, true}};
    for (const TDefault& d : defaults)
      columns->AddObject(platform::toCp1252(LangText(QString::fromUtf8(d.Caption))), QByteArray(), d.Property,
                         TTextAlign::Leading, d.Width, d.AutoSize, d.Separator);
  }
  columns->CreateCaptions(Owner, 0xFF000000, AccentColor, 16,
                          [this](TSender Sender) { ColumnOnClick(Sender); });
  columns->ArrangeCaptions(nullptr);
  columns->SetSortColumn(-1);
  // Only the direction is taken over from ViewKontakteProps. The column was reset to -1, so the
  // direction takes effect with the first click on a caption.
  if (ViewKontakteProps) columns->SetSortDirection(ViewKontakteProps->SortDirection());

  FFrameDeleteImage = CreateDeleteButton(
      Owner, FrameRectangle, nullptr, 1, 1, 16, 16, [this](TSender Sender) { DeleteImageOnClick(Sender); },
      QString(), QString(), 0);
  // The frame's glyph is the resting value of DeleteImage. DetachDeleteImage recognises it by this
  // pointer and never deletes it.
  DeleteImage = FFrameDeleteImage;

  PopupHelper =
      new TPopupHelper(Owner, StyleBook, MultiList->Rectangle.data(), float(PopupWidth), nullptr,
                       [this](TPopupHelper* Sender, TInfoItem* Item) { PopupHelperOnClick(Sender, Item); });
}

void TViewKontakte::CreateToolButtons() {
  ToolBarEx = new TToolBarEx(Owner, FrameRectangle, [this](TSender Sender) { ToolButtonOnClick(Sender); });
  ToolBarEx->RunX = 320;
  ButtonNeu = ToolBarEx->Add(LangText(QStringLiteral("Neuer Kontakt")),
                             GlyphFile(QStringLiteral("user_add.png")), false, QString(), 100);
  ButtonBearbeiten = ToolBarEx->Add(LangText(QStringLiteral("Bearbeiten")),
                                    GlyphFile(QStringLiteral("user.png")), false, QString());
  ButtonLöschen = ToolBarEx->Add(LangText(QStringLiteral("Löschen")),
                                 GlyphFile(QStringLiteral("DeleteMini.png")), false, QString());
  ButtonDrucken = ToolBarEx->Add(LangText(QStringLiteral("Drucken")),
                                 GlyphFile(QStringLiteral("printer.png")), true, QString());
  // Lays out the new tool bar for the frame's present width; later changes arrive through the
  // frame's resize handler.
  OnResize(nullptr);
}

// Editing and deleting need an active contact, so code that changes ActiveKontakt has to call
// this, directly or by way of FillListe, for the buttons to follow.
void TViewKontakte::EnableToolButtons() {
  if (ButtonNeu) ButtonNeu->SetEnabled(true);
  if (ButtonBearbeiten) ButtonBearbeiten->SetEnabled(ActiveKontakt != nullptr);
  if (ButtonLöschen) ButtonLöschen->SetEnabled(ActiveKontakt != nullptr);
  if (ButtonDrucken) ButtonDrucken->SetEnabled(true);
}

// Runs after each column change and once more from the destructor. The folder is created first,
// since a file cannot be written into a missing one.
void TViewKontakte::SaveMultiColumns() {
  if (!MultiList) return;
  QDir().mkpath(QFileInfo(ColumnsFileName()).absolutePath());
  MultiList->MultiColumns()->SaveToFile(ColumnsFileName());
}

// Rebuilds the filter from the contact table and then the rows. It does nothing during shutdown or
// without a table or list, so the old rows stay as they are.
void TViewKontakte::UpdateListe() {
  if (ApplicationManager && ApplicationManager->WantShutDown()) return;
  if (!Kontakte || !MultiList) return;
  FilterRecords->Clear();
  MultiList->SetFocusedItem(nullptr);
  const QString search = EditSuchen ? EditSuchen->Text() : QString();
  // The text "ber" becomes the mask "*ber*" and so matches anywhere within a field. Mask and
  // fields both pass through SearchMaskForm, so like is compared with like; an empty search leaves
  // the mask empty and lists every contact.
  const QString mask = search.isEmpty() ? QString() : SearchMaskForm(QStringLiteral("*") + search + u'*');
  for (int i = 0; i < Kontakte->Count(); ++i) {
    TKontakt* k = Kontakte->GetItem(i);
    // IntegerA mirrors the filter on the contact itself: 1 for a listed contact, 0 for one that
    // the search excludes.
    k->SetIntegerA(0);
    if (!mask.isEmpty() && !MatchesSearchMaskForm(SearchMaskForm(k->Anzeigename()), mask) &&
        !MatchesSearchMaskForm(SearchMaskForm(k->EmailAdresse()), mask) &&
        !MatchesSearchMaskForm(SearchMaskForm(k->Strasse()), mask))
      continue;
    k->SetIntegerA(1);
    FilterRecords->AddObject(k);
  }
  FillListe();
}

// Turns FilterRecords into rows, replacing all existing ones. It does not search again; callers
// that need a new selection go through UpdateListe.
void TViewKontakte::FillListe() {
  if (!MultiList) return;
  TMultiColumns* columns = MultiList->MultiColumns();
  const int sortColumn = ViewKontakteProps ? ViewKontakteProps->SortColumn() : -1;
  // A sort column of -1, or one beyond the present columns, leaves the entries in the order of the
  // contact table.
  if (sortColumn >= 0 && sortColumn < columns->Count())
    FilterRecords->Sort(columns->GetItem(sortColumn)->PropertyName(),
                        ViewKontakteProps->SortDirection() == SortDirectionAscending);
  MultiList->UpdateSortImages();

  // Must come before Clear: the glyph copy sits on a row and FDeleteRow points to one, and both
  // would outlive the row otherwise.
  DetachDeleteImage();
  MultiList->Clear();
  if (MultiList->ScrollBox) MultiList->ScrollBox->BeginUpdate();
  for (int i = 0; i < FilterRecords->Count(); ++i) {
    auto* k = static_cast<TKontakt*>(FilterRecords->GetItem(i)->VisibleCollectionItem);
    if (!k) continue;
    TMultiItem* row = MultiList->AddItem(kRowHeight, false, true, k->ID());
    // The row stores the ID as text instead of a pointer to the contact, so a row that outlives
    // its contact finds nothing rather than freed memory.
    row->TagString = QString::fromLatin1(k->ID());
    row->OnClick = [this](TSender Sender) { ItemOnClick(Sender); };
    row->OnDblClick = [this](TSender Sender) { ItemOnDblClick(Sender); };
    row->OnMouseDown = [this](TSender Sender, TMouseButton Button, TShiftState Shift, float X, float Y) {
      ItemOnMouseDown(Sender, Button, Shift, X, Y);
    };
    row->OnMouseMove = [this](TSender Sender, TShiftState Shift, float X, float Y) {
      KontaktOnMouseMove(Sender, Shift, X, Y);
    };
    if (row->Rectangle)
      row->Rectangle->OnPaint = [this](TSender Sender, FmxCanvas& Canvas, const QRectF& ARect) {
        MultiItemRectangleOnPaint(Sender, Canvas, ARect);
      };
    if (k->ShowFoto()) {
      const QString photo = k->CreateFotoFileName();
      if (!photo.isEmpty() && QFileInfo::exists(photo) && row->Rectangle) {
        // One photo is enough to indent the first column of all rows, which keeps the names
        // aligned whether or not a contact has a picture.
        HasImages = true;
        row->HasImage = true;
        FmxImage* circle = row->AddImage(8, 6, 28, 28, QString());
        // The bitmap is 56 pixels wide for a 28 unit control, twice the size at which it is laid
        // out.
        circle->SetBitmap(circlePhoto(photo, 56));
        // Clicks on the photo are clicks on the row.
        circle->SetHitTest(false);
      }
    }
    if (i == 0) MultiList->SetFocusedItem(row);
  }
  if (MultiList->ScrollBox) MultiList->ScrollBox->EndUpdate();
  MultiList->ArangeItems();
  EnableToolButtons();
}

// Answers nullptr for a row without an ID and for one whose contact was deleted, so callers must
// test the result. The ID went into the row as Latin-1 and comes back the same way, byte for byte.
TKontakt* TViewKontakte::KontaktOfRow(const TMultiItem* Row) const {
  if (!Row || !Kontakte || Row->TagString.isEmpty()) return nullptr;
  return Kontakte->KontaktOfID(Row->TagString.toLatin1());
}

// Events come either from the row or from its rectangle, whose TagItem leads back to the row. Any
// other sender gives nullptr.
TMultiItem* TViewKontakte::RowOf(TSender Sender) const {
  if (auto* row = static_cast<TMultiItem*>(Sender)) return row;
  if (auto* body = static_cast<TRectangleEx*>(Sender)) return dynamic_cast<TMultiItem*>(body->TagItem);
  return nullptr;
}

// Paints both text lines straight from the contact, so changed data shows at the next repaint
// without new rows. A row whose contact is gone stays without text.
void TViewKontakte::MultiItemRectangleOnPaint(TSender Sender, FmxCanvas& Canvas, const QRectF& ARect) {
  (void)ARect;
  try {
    TMultiItem* row = RowOf(Sender);
    const TKontakt* k = KontaktOfRow(row);
    if (!k || !MultiList) return;
    QFont font(QStringLiteral("Calibri"));
    font.setPixelSize(16);
    Canvas.Font = font;
    Canvas.Fill.Kind = TBrushKind::Solid;
    Canvas.Fill.Color = k->InAuswahlListenUnterdrücken() ? GrayTextColor : 0xFF000000;
    const TMultiColumns* columns = MultiList->MultiColumns();
    float x = columns->StartX;
    float nameX = x;
    for (int i = 0; i < columns->Count(); ++i) {
      const TMultiColumn* column = columns->GetItem(i);
      // Remembers where the name column starts, since columns can be in another order; without
      // such a column the second line starts at StartX.
      if (column->PropertyName().compare("Anzeigename", Qt::CaseInsensitive) == 0) nameX = x;
      // With StartX 16 and a first column of 200, the text runs from 16 to 206, or from 46 to 206
      // once photos are shown. The next column starts at 216, so 10 units stay free between them.
      const float left = (i == 0 && HasImages) ? x + 30 : x;
      Canvas.FillText(QRectF(QPointF(left, 3), QPointF(x + column->Width() - 10, 19)),
                      columnText(k, column->PropertyName()), false, 1, 0, column->TextAlign(),
                      TTextAlign::Center);
      x += column->Width();
    }
    font.setPixelSize(14);
    Canvas.Font = font;
    Canvas.Fill.Color = GrayTextColor;
    // The note is not bound to its column: it runs on below the others up to x 1400.
    Canvas.FillText(QRectF(QPointF(nameX + (HasImages ? 30 : 0), 21), QPointF(1400, 36)), k->Vermerk(), false,
                    1, 0, TTextAlign::Leading, TTextAlign::Center);
  } catch (const std::exception& E) {
    reportException("TViewKontakte.MultiItemRectangleOnPaint", E);
  }
}

// Returns the view to the state with no glyph on a row. Calling it again is harmless, because the
// frame's own glyph is left alone.
void TViewKontakte::DetachDeleteImage() {
  if (DeleteImage && DeleteImage != FFrameDeleteImage) {
    // The copy may be the glyph whose click runs now: it goes when control returns to the loop.
    if (auto* item = dynamic_cast<FmxItem*>(DeleteImage)) {
      // Hidden at once, because the deferred deletion would otherwise leave it visible for a
      // moment.
      DeleteImage->SetVisible(false);
      item->deleteLater();
    }
  }
  FDeleteRow = nullptr;
  DeleteImage = FFrameDeleteImage;
}

void TViewKontakte::KontaktOnMouseMove(TSender Sender, TShiftState Shift, float X, float Y) {
  (void)Shift;
  try {
    TMultiItem* row = RowOf(Sender);
    if (!row || !row->Rectangle) return;
    const float width = row->Rectangle->Width();
    // Only a small zone at the right end reacts: in a row 1200 wide, X above 1180 and Y above 11
    // up to 26. The test for FDeleteRow keeps further moves on the same row from creating a new
    // glyph each time.
    if (X <= width - 20 || Y <= 11 || Y > 26 || FDeleteRow == row) return;
    const TKontakt* k = KontaktOfRow(row);
    if (!k) return;
    DetachDeleteImage();
    // A row is painted, not a widget: the glyph it holds is the same button in item form.
    TImageEx* glyph = CreateDeleteButton(
        Owner, row->Rectangle.data(), nullptr, width - 20, 12, 16, 16,
        [this](TSender S) { DeleteImageOnClick(S); }, QString(), QString::fromLatin1(k->ID()), 0);
    // DeleteImageOnClick finds the row through this rectangle and the contact through the ID
    // handed over above.
    glyph->TagObject = row->Rectangle.data();
    FDeleteRow = row;
    DeleteImage = glyph;
  } catch (const std::exception& E) {
    reportException("TViewKontakte.KontaktOnMouseMove", E);
  }
}

void TViewKontakte::SearchEditOnChange(TSender Sender) {
  (void)Sender;
  // The refill waits 300 ms instead of running inside the edit's change event. Passing this view
  // as the last argument ties the pending call to its lifetime.
  if (TimerManager)
    TimerManager->Execute(
        300, [this](TTimeItem* Item) { UpdateListeLater(Item); }, nullptr, 0, this);
}

void TViewKontakte::SearchEditOnClear(TSender Sender) {
  (void)Sender;
  if (EditSuchen) EditSuchen->SetText(QString());
}

void TViewKontakte::UpdateListeLater(TTimeItem* Sender) {
  (void)Sender;
  UpdateListe();
}

// Clicking the current sort column reverses the direction; clicking another one sorts by it and
// keeps the direction. From ascending on column 0, a click on column 2 sorts that ascending, and a
// second click descending.
void TViewKontakte::ColumnOnClick(TSender Sender) {
  if (!MultiList || !ViewKontakteProps) return;
  TMultiColumns* columns = MultiList->MultiColumns();
  const TMultiColumn* column = columns->ColumnOf(static_cast<FmxControl*>(Sender));
  if (!column) return;
  const int index = column->Index();
  if (index == ViewKontakteProps->SortColumn())
    ViewKontakteProps->SwapSortDirection();
  else
    ViewKontakteProps->SetSortColumn(index);
  // ViewKontakteProps holds the setting and the columns get a copy, which has to be refreshed
  // before UpdateListe redraws the sort images.
  columns->SetSortColumn(ViewKontakteProps->SortColumn());
  columns->SetSortDirection(ViewKontakteProps->SortDirection());
  UpdateListe();
}

void TViewKontakte::ColumnsOnChange(TSender Sender) {
  (void)Sender;
  SaveMultiColumns();
}

void TViewKontakte::ToolButtonOnClick(TSender Sender) {
  UnvisibleFleyingControls(this);
  auto* button = static_cast<TButtonControl*>(Sender);
  if (!button) return;
  if (button == ButtonNeu) {
    if (!Kontakte) return;
    // The contact enters the table before the editor opens, already carrying a placeholder name,
    // because EditKontakt works on an existing contact.
    TKontakt* k = Kontakte->Add();
    k->SetAnzeigename(LangText(QStringLiteral("Neuer Kontakt")));
    ActiveKontakt = k;
    if (MyEventHandler) MyEventHandler->EditKontakt(this, k);
  } else if (button == ButtonBearbeiten) {
    if (ActiveKontakt && MyEventHandler) MyEventHandler->EditKontakt(this, ActiveKontakt);
  } else if (button == ButtonLöschen) {
    DeleteAllSelectedItems(nullptr);
  } else if (button == ButtonDrucken) {
    Drucken();
  }
}

void TViewKontakte::ItemOnClick(TSender Sender) {
  ItemFocusChanged(Sender);
}

// Reached by mouse click and by keyboard movement through HandleKey, so both set ActiveKontakt and
// the buttons in the same way.
void TViewKontakte::ItemFocusChanged(TSender Sender) {
  UnvisibleFleyingControls(this);
  // The list takes the keys only while no control of the form holds the focus.
  QWidget* focused = QApplication::focusWidget();
  if (focused && Form && (focused == Form || Form->isAncestorOf(focused))) KillFocus(Owner, FrameRectangle);
  if (TMultiItem* row = RowOf(Sender)) {
    ActiveKontakt = KontaktOfRow(row);
    EnableToolButtons();
  }
}

void TViewKontakte::ItemOnDblClick(TSender Sender) {
  UnvisibleFleyingControls(this);
  ShowItem(Sender);
}

// Serves the double click and the open callback of HandleKey. The contact is looked up afresh, and
// no editor opens if it has gone.
void TViewKontakte::ShowItem(TSender Sender) {
  UnvisibleFleyingControls(this);
  TMultiItem* row = RowOf(Sender);
  if (!row) return;
  ActiveKontakt = KontaktOfRow(row);
  if (ActiveKontakt && MyEventHandler) MyEventHandler->EditKontakt(this, ActiveKontakt);
}

void TViewKontakte::ItemOnMouseDown(TSender Sender, TMouseButton Button, TShiftState Shift, float X,
                                    float Y) {
  (void)Shift;
  UnvisibleFleyingControls(this);
  TMultiItem* row = RowOf(Sender);
  if (Button != TMouseButton::mbRight || !row || !MultiList) return;
  // With at most one row selected, the right click moves the selection to the row under the mouse.
  // With three selected, the group stays as it is, the menu acts on all of them and offers no
  // editing.
  if (MultiList->SelectedCount() <= 1) {
    MultiList->MultiItems->ClearSelections();
    row->SetSelected(true);
  }
  TKontakt* k = KontaktOfRow(row);
  if (!k) return;
  const int selected = MultiList->SelectedCount();
  if (selected <= 1) {
    ActiveKontakt = k;
    EnableToolButtons();
  }
  PopupHelper->CreatePopupForm(row->Rectangle.data(), X, Y, nullptr);
  const QByteArray id = k->ID();
  // The menu ID is the translated caption itself. PopupHelperOnClick translates the same German
  // words again to recognise it, so a word changed here must be changed there too.
  const auto item = [&](const QString& Word, const QString& Glyph, const QByteArray& MenuID, bool Enabled) {
    PopupHelper->CreateMenuItem(Word, nullptr, id, MenuID, Glyph.isEmpty() ? QString() : GlyphFile(Glyph),
                                nullptr, false, false, nullptr, -1, Enabled, nullptr);
  };
  if (selected == 1) {
    const QString edit = LangText(QStringLiteral("Bearbeiten"));
    item(edit, QStringLiteral("user.png"), platform::toCp1252(edit), true);
    item(QStringLiteral("-"), QString(), "0", false);
  }
  const QString del = LangText(QStringLiteral("Löschen"));
  item(del, QStringLiteral("DeleteMini.png"), platform::toCp1252(del), true);
  const QString print = LangText(QStringLiteral("Drucken"));
  item(print, QStringLiteral("printer.png"), platform::toCp1252(print), true);
  PopupHelper->Show();
}

void TViewKontakte::PopupHelperOnClick(TPopupHelper* Sender, TInfoItem* InfoItem) {
  (void)Sender;
  if (!InfoItem) return;
  const QString id = InfoItem->TagString2;
  // Compares in the user's language, because the entry carries the translated caption and not a
  // fixed key.
  const auto is = [&id](const char* Word) {
    return id.compare(LangText(QString::fromUtf8(Word)), Qt::CaseInsensitive) == 0;
  };
  if (is("Neu")) {
    ToolButtonOnClick(ButtonNeu);
  } else if (is("Bearbeiten")) {
    if (ActiveKontakt && MyEventHandler) MyEventHandler->EditKontakt(this, ActiveKontakt);
  } else if (is("Löschen")) {
    DeleteAllSelectedItems(nullptr);
  } else if (is("Drucken")) {
    Drucken();
  }
}

// Filter entries are blanked and not removed, so their indexes keep matching the rows until the
// timer call tidies up. Null is accepted, which lets callers pass the result of an ID lookup
// directly.
void TViewKontakte::DeleteKontakt(TKontakt* Kontakt) {
  if (!Kontakt || !Kontakte) return;
  // The filter and the rows (which find their contact by ID) must not keep a freed contact.
  for (int i = 0; i < FilterRecords->Count(); ++i)
    if (FilterRecords->GetItem(i)->VisibleCollectionItem == Kontakt)
      FilterRecords->GetItem(i)->VisibleCollectionItem = nullptr;
  if (ActiveKontakt == Kontakt) ActiveKontakt = nullptr;
  const int index = Kontakte->IndexOfLiving(Kontakt);
  if (index >= 0) Kontakte->Delete(index);
}

void TViewKontakte::DeleteImageOnClick(TSender Sender) {
  auto* glyph = static_cast<TImageEx*>(Sender);
  if (!glyph || !Kontakte || !MultiList) return;
  // The ID is copied because neither the glyph nor the contact is certain to exist once the
  // question has been answered.
  const QByteArray id = glyph->TagString.toLatin1();
  TKontakt* k = Kontakte->KontaktOfID(id);
  if (!k) return;
  TMultiItem* row = MultiList->MultiItems->MultiItemOfRectangle(dynamic_cast<FmxControl*>(glyph->TagObject));
  if (!row) row = FDeleteRow;
  if (row) {
    // RemoveSelectedRows later removes whatever is selected, so the selection is narrowed to this
    // one row first.
    MultiList->MultiItems->ClearSelections();
    row->SetSelected(true);
  }
  DetachDeleteImage();
  // The question is answered while events go on being handled, and the view may be freed
  // meanwhile. The pointer then turns null, and no member may be touched any more.
  QPointer<TViewKontakte> alive(this);
  const int answer =
      ShowYesNo(LangText(QStringLiteral("Kontakt wirklich löschen?")), AccentColor, Owner, Form);
  if (!alive || answer != kYes) return;
  // The contact may have gone while the question was open.
  DeleteKontakt(Kontakte->KontaktOfID(id));
  if (TimerManager)
    TimerManager->Execute(
        200, [this](TTimeItem* Item) { RemoveSelectedRows(Item); }, nullptr, 0, this);
}

void TViewKontakte::RemoveSelectedRows(TTimeItem* Sender) {
  (void)Sender;
  if (!MultiList) return;
  TMultiItems* rows = MultiList->MultiItems;
  // Runs backwards so that a removal does not shift rows still to be visited: with rows 2 and 5
  // selected, 5 goes first and 2 keeps its index. The filter entry goes along with its row to keep
  // both lists parallel.
  for (int i = rows->Count() - 1; i >= 0; --i) {
    if (!rows->GetItem(i)->Selected()) continue;
    if (i < FilterRecords->Count()) FilterRecords->Delete(i);
    rows->Delete(i);
  }
  MultiList->ArangeItems();
}

// Asks once for the whole selection, deletes the contacts and leaves the rows to a complete
// refill.
void TViewKontakte::DeleteAllSelectedItems(TSender Sender) {
  (void)Sender;
  if (!MultiList || !Kontakte) return;
  DetachDeleteImage();
  const int count = MultiList->SelectedCount();
  QPointer<TViewKontakte> alive(this);
  const QString question =
      CountWithNoun(count, LangText(QStringLiteral("Kontakt")), LangText(QStringLiteral("Kontakte"))) + u' ' +
      LangText(QStringLiteral("wirklich löschen?"));
  if (ShowYesNo(question, AccentColor, Owner, Form) != kYes || !alive) return;
  // The IDs first: deleting a contact must not change which rows are read.
  QList<QByteArray> ids;
  for (int i = 0; i < MultiList->MultiItems->Count(); ++i) {
    const TMultiItem* row = MultiList->MultiItems->GetItem(i);
    if (row->Selected()) ids.append(row->TagString.toLatin1());
  }
  for (const QByteArray& id : ids) DeleteKontakt(Kontakte->KontaktOfID(id));
  ActiveKontakt = nullptr;
  // Until the refill 500 ms later, the rows of deleted contacts remain but paint no text, as their
  // IDs lead nowhere.
  if (TimerManager)
    TimerManager->Execute(
        500, [this](TTimeItem* Item) { UpdateListeLater(Item); }, nullptr, 0, this);
}

void TViewKontakte::RefreshView(TSender Sender) {
  (void)Sender;
  // A repaint is enough for edited texts, since the rows read them while painting. Sort order and
  // search result change only with UpdateListe.
  if (MultiList) MultiList->Draw();
}

void TViewKontakte::Drucken() {
  const QString search = EditSuchen ? EditSuchen->Text() : QString();
  // Between a delete and the refill half a second later, the entries of deleted contacts
  // refer to no contact: the printer gets the living ones only, in list order.
  bool complete = true;
  for (int i = 0; i < FilterRecords->Count() && complete; ++i)
    complete = FilterRecords->GetItem(i)->VisibleCollectionItem != nullptr;
  if (complete) {
    PrintManager()->PrintKontakte(FilterRecords, search);
    return;
  }
  // This list exists only for the duration of the call, so the printer must have finished with it
  // on return.
  TFilterRecords living;
  for (int i = 0; i < FilterRecords->Count(); ++i)
    if (TVisibleCollectionItem* item = FilterRecords->GetItem(i)->VisibleCollectionItem)
      living.AddObject(item);
  PrintManager()->PrintKontakte(&living, search);
}

void TViewKontakte::OnResize(TSender Sender) {
  (void)Sender;
  if (MultiList) {
    MultiList->ArangeItems();
    MultiList->MultiColumns()->ArrangeCaptions(nullptr);
  }
  // The width is read only while the frame lives; FrameRectangle alone would not reveal that it
  // has gone.
  if (ToolBarEx && FFrameWidget) ToolBarEx->OnResize(FrameRectangle->Width() - 174);
}

void TViewKontakte::HandleKey(quint16& Key, TShiftState Shift) {
  if (!MultiList) return;
  // The list interprets the key and calls back for opening, moving the focus or deleting, so the
  // keyboard takes the same paths as the mouse.
  MultiList->HandleKey(
      Key, Shift, [this](TSender Sender) { ShowItem(Sender); },
      [this](TSender Sender) { ItemFocusChanged(Sender); },
      [this](TSender Sender) { DeleteAllSelectedItems(Sender); });
}

// The new view belongs to Args.Owner as its Qt parent. Args.ID is not used here.
IViewKontakte* CreateViewKontakte(const TViewArgs& Args) {
  return new TViewKontakte(Args.Owner, Args.Form, Args.BaseRectangle, Args.StyleBook);
}
