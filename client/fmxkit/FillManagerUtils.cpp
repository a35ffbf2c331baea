/*
 * Fills drop-downs and list panels with rows for accounts, servers, contacts, groups, categories,
 * fonts and fixed choices, and marks or shows the current value. A public method wraps its control
 * in a TFillTarget and passes it, often through a helper shared by two kinds of control, to
 * fill(), which clears the list, runs a row-adding callback and then an optional follow-up for
 * selection and edit text. Records come from program-wide lists that may be null, and rows refer
 * back to them through ForeignObject. The contacts' Checked marks are shared state, which the
 * recipient fillings reset and set anew.
 */
#include "FillManagerUtils.h"

#include <QEvent>
#include <QScrollBar>
#include <QTime>
#include <cmath>
#include <exception>
#include <functional>

#include "ComboPanelsUtils.h"
#include "ComboPopupUtils.h"
#include "Cp1252.h"
#include "EMailAddressListUtils.h"
#include "FmxItems.h"
#include "InfoPanelsUtils.h"
#include "JunkItemsUtils.h"
#include "KalenderTblUtils.h"
#include "KalenderUtils.h"
#include "KategorienUtils.h"
#include "KontakteTblUtils.h"
#include "LangUtils.h"
#include "MailKontenTblUtils.h"
#include "MailServerTblUtils.h"
#include "MyControlsUtils.h"
#include "OptionsUtils.h"
#include "TokenizerUtils.h"
#include "ViewMailPropsUtils.h"

TFillManager* FillManager = nullptr;
// An optional hook that fill() runs ahead of each row it adds; while it is empty, rows are added
// directly.
std::function<void()> FillManagerBeforeRow;

VELMORA_PROPERTIES(TFillManager)

namespace {

constexpr TAlphaColor kBlack = 0xFF000000;
constexpr TAlphaColor kBlue = 0xFF0000FF;
constexpr float kRowHeight = 24;

QString calibriOr(const QString& Family) {
  return Family.isEmpty() ? QStringLiteral("Calibri") : Family;
}

// What a filling needs of its drop-down, whichever kind it is.
struct TFillTarget {
  // The drop-down itself (the tag object of the recipients' check boxes).
  QObject* Control = nullptr;
  // Null when the control is missing or its pop-up is closed; fill() then does nothing.
  TListPanel* List = nullptr;
  // The drop-down's row height; nullptr for a plain list panel.
  float* ItemHeight = nullptr;
  // Copied when the target is built, so a later change of the control's width doesn't reach the
  // labels of this filling.
  float Width = 0;
  // The edit that shows the value and holds the filter text.
  TEditEx* Edit = nullptr;
  // Points at the drop-down's own flag, and is nullptr for pop-ups and plain lists, so it must be
  // tested before writing.
  bool* HasCheckBoxes = nullptr;
  // Adds a row through the control's own method. Fillings must add rows through this member and
  // not on the list itself, because fill() may wrap it with the hook.
  std::function<TInfoItem*(float Height, const QByteArray& ID)> Add;
  // The drop-down's own selection: the row selected and its caption in the edit.
  std::function<void(TInfoItem* Row)> Choose;

  // Reads through the pointer at each call, so rows added after fill() has set the height already
  // get the new value.
  float RowHeight() const { return ItemHeight ? *ItemHeight : kRowHeight; }
};

// The three combos differ only in how their width and their edit are reached.
template <class Combo>
TFillTarget comboTarget(Combo* C, float Width, TEditEx* Edit, bool* HasCheckBoxes) {
  TFillTarget t;
  t.Control = C;
  t.List = C->ListPanel;
  t.ItemHeight = &C->ItemHeight;
  t.Width = Width;
  t.Edit = Edit;
  t.HasCheckBoxes = HasCheckBoxes;
  // The lambdas hold the bare control pointer. A target is therefore built anew for each call and
  // must not be kept beyond the control's life.
  t.Add = [C](float Height, const QByteArray& ID) { return C->AddItem(Height, false, false, ID); };
  t.Choose = [C](TInfoItem* Row) { C->SetSelected(Row); };
  return t;
}

TFillTarget targetOf(TComboPanel* C) {
  // A null control gives an empty target with no list, which turns the whole filling into a no-op,
  // so the public methods need no check of their own.
  return C ? comboTarget(C, C->Width, C->EditEx.data(), &C->HasCheckBoxes) : TFillTarget{};
}

TFillTarget targetOf(TComboRectangle* C) {
  return C ? comboTarget(C, C->Width(), C->EditEx.data(), &C->HasCheckBoxes) : TFillTarget{};
}

// The pop-up's list exists only while it is open; its search edit holds the filter.
TFillTarget targetOf(TComboPopup* C) {
  return C ? comboTarget(C, C->Width, C->PopupEdit.data(), nullptr) : TFillTarget{};
}

TFillTarget targetOf(TListPanel* L) {
  // Edit and ItemHeight stay null here: there is no filter text, showText() does nothing and the
  // row height falls back to 24.
  TFillTarget t;
  if (!L) return t;
  t.List = L;
  t.Width = L->Width();
  t.Add = [L](float Height, const QByteArray& ID) { return L->AddItem(Height, false, false, ID); };
  t.Choose = [L](TInfoItem* Row) { L->SetSelected(Row); };
  return t;
}

// Concerns errors from clearing the list and adding the rows. Swallow drops them and keeps the
// rows added so far; PassOn rethrows them once the list is arranged and drawn again.
enum class Errors { Swallow, PassOn };
// Set24 writes 24 into the drop-down's own row height before rows are added; Keep leaves that
// member as it is. A plain list panel has no such member, so both act alike there.
enum class Height { Set24, Keep };

// The frame of every filling: hold the painting, set the row height, clear, add the rows,
// arrange and release, also after an error.
void fill(TFillTarget& T, Height H, Errors E, const std::function<void()>& AddRows,
          const std::function<void()>& Afterwards = nullptr) {
  if (!T.List) return;
  TListPanel* list = T.List;
  FmxScrollBox* box = list->ScrollBox;
  if (box) box->BeginUpdate();
  if (H == Height::Set24 && T.ItemHeight) *T.ItemHeight = kRowHeight;
  // The wrapper replaces Add in the caller's own target, which the row callback uses by reference.
  // A callback that captured a copy of the target would bypass the hook.
  if (FillManagerBeforeRow)
    T.Add = [add = T.Add](float Height, const QByteArray& ID) {
      FillManagerBeforeRow();
      return add(Height, ID);
    };
  // The error is parked so that the steps below still run; without them BeginUpdate() would have
  // no matching EndUpdate() and the list would stay frozen.
  std::exception_ptr failure;
  try {
    list->Clear();
    AddRows();
  } catch (...) {
    if (E == Errors::PassOn) failure = std::current_exception();
  }
  list->ArangeItems();
  if (box) box->EndUpdate();
  list->Draw();
  if (failure) std::rethrow_exception(failure);
  // Runs after the list is released and outside the try block, so its errors reach the caller even
  // with Swallow. It is skipped when a failure was rethrown, but still runs after a swallowed one.
  if (Afterwards) Afterwards();
}

void showText(const TFillTarget& T, const QString& Text) {
  // Passes the edit's current enabled state along instead of a fixed value; a target without an
  // edit is left alone.
  if (T.Edit) SetEditTextWithoutChange(T.Edit, Text, T.Edit->isEnabled());
}

// The filter of the record lists: the mask "*" + text + "*" on the label texts, when the list
// is not full and the edit holds text.
class TRowFilter {
 public:
  // Typing "ber" builds the mask from "*ber*". An empty text or a request for the full list leaves
  // the filter inactive, and every label passes.
  TRowFilter(bool FullList, const QString& Text) : FActive(!FullList && !Text.isEmpty()) {
    if (FActive) FMask = SearchMaskForm(QStringLiteral("*") + Text + QStringLiteral("*"));
  }
  // Must be read before fill() runs, because a follow-up may overwrite the edit with the chosen
  // row's text.
  static QString EditText(const TFillTarget& T) { return T.Edit ? T.Edit->Text() : QString(); }
  bool Active() const { return FActive; }
  // Label and mask both go through SearchMaskForm(), so they are compared in the same form. An
  // empty mask counts as no restriction.
  bool Passes(const QString& Label) const {
    return !FActive || FMask.isEmpty() || MatchesSearchMaskForm(SearchMaskForm(Label), FMask);
  }

 private:
  bool FActive;
  QString FMask;
};

FmxLabel* addLabel(TInfoItem* Row, float X, float Y, float Width, const QString& Text, const QString& Family,
                   float Size, TFontStyles Style = {}, TAlphaColor Color = kBlack) {
  // The caption keeps the label's text on the row itself; follow-ups copy it into the edit once
  // the row is chosen.
  Row->Caption = Text;
  return Row->AddLabel(X, Y, Width, Text, calibriOr(Family), Size, Color, Style, TTextAlign::Leading,
                       QString(), nullptr, nullptr, QString());
}

FmxCheckBox* addCheckBox(TInfoItem* Row, float X, float Y, bool Checked, QObject* Tag,
                         const TNotifyEvent& OnChange) {
  // The check box is a child of the row's rectangle, so a row without one gets no box.
  if (!Row->Rectangle) return nullptr;
  FmxCheckBox* box = Fmx::createCheckBox(Row->Rectangle.data());
  box->SetBounds(X, Y, 16, 16);
  // The state is set before OnChange is assigned, so filling the list can't trigger the caller's
  // handler.
  SetCheckBoxWithoutChange(box, Checked, true);
  box->TagObject = Tag;
  box->OnChange = OnChange;
  return box;
}

// A record row: the record's ID and the record behind it, the label at (4, 1) in size 16.
TInfoItem* addRecordRow(TFillTarget& T, const QByteArray& ID, TObject* Record, const QString& Label,
                        float LabelWidth) {
  TInfoItem* row = T.Add(T.RowHeight(), ID);
  // Keeps the way back from row to record: recolourUsedServers(), for example, casts this to the
  // mail server again.
  row->ForeignObject = Record;
  addLabel(row, 4, 1, LabelWidth, Label, QString(), 16);
  return row;
}

// A check row: the label at (26, 1), the check box at (5, 2) tagged with the drop-down.
TInfoItem* addCheckRow(TFillTarget& T, const QByteArray& ID, TObject* Record, const QString& Label,
                       bool Checked, bool Bold, const TNotifyEvent& OnChecked) {
  TInfoItem* row = T.Add(T.RowHeight(), ID);
  row->ForeignObject = Record;
  // The box covers 5 to 21 horizontally, so a label starting at 26 leaves a gap of 5.
  addLabel(row, 26, 1, T.Width - 10, Label, QString(), 16, Bold ? TFontStyles(fsBold) : TFontStyles());
  addCheckBox(row, 5, 2, Checked, T.Control, OnChecked);
  return row;
}

// A fixed-value row: height 24, empty ID, the label in "Verdana" 14 at (4, 1).
TInfoItem* addValueRow(TFillTarget& T, const QString& Text, const QByteArray& ID = QByteArray(),
                       float LabelX = 4, float LabelY = 1, float LabelWidth = -1, float Size = 14) {
  // Uses the constant 24 and not RowHeight(), so these rows have the same height even when the
  // filling keeps the drop-down's own setting.
  TInfoItem* row = T.Add(kRowHeight, ID);
  // A negative LabelWidth means the target's width less 10: a drop-down 200 wide gives 190.
  addLabel(row, LabelX, LabelY, LabelWidth < 0 ? T.Width - 10 : LabelWidth, Text, QStringLiteral("Verdana"),
           Size);
  return row;
}

TInfoItem* rowAt(const TFillTarget& T, int Index) {
  // Out-of-range indexes give nullptr. Callers rely on this: they pass values such as "number - 1"
  // or -1 unchecked, and one loop uses it as its end.
  if (!T.List || Index < 0 || Index >= T.List->InfoItems->Count()) return nullptr;
  return T.List->InfoItems->GetItem(Index);
}

void chooseRow(TFillTarget& T, int Index) {
  if (TInfoItem* row = rowAt(T, Index)) T.Choose(row);
}

QString accountLabel(const TMailKonto* Konto) {
  // The account's text is held as CP1252 bytes and is converted here, so that display and filter
  // work on the same string.
  return platform::fromCp1252(Konto->DisplayNameAndEmailAddress(true));
}

bool usesGroup(const TKontakt* Kontakt, const QByteArray& GroupID) {
  // Without a contact the answer is false, which leaves all group boxes unchecked.
  return Kontakt && Kontakt->UseKontaktGruppen.UseKontaktGruppeOfKontaktGruppeID(GroupID);
}

// Clears every contact's mark and marks the contacts of the given addresses.
void markContacts(const QStringList& Addresses) {
  if (!Kontakte) return;
  // The marks sit on the shared contact records and not on the rows, so the latest filling decides
  // them for all lists. Addresses without a matching contact are ignored.
  Kontakte->DeleteCheckedState();
  for (const QString& address : Addresses)
    if (TKontakt* kontakt = Kontakte->KontaktOfEmailAdresse(address)) kontakt->Checked = true;
}

QStringList addressesOf(const TEMailAddressList* List) {
  // A null list gives no addresses, so markContacts() then only clears the marks.
  QStringList result;
  if (List)
    for (int i = 0; i < List->Count(); ++i) result << List->GetItem(i)->EmailAddress;
  return result;
}

QStringList addressesOf(const TAutoItems* List) {
  QStringList result;
  if (List)
    for (int i = 0; i < List->Count(); ++i) result << List->GetItem(i)->EmailAddress();
  return result;
}

// The recipients' filter text: after the last ";" without spaces, or the whole text.
QString recipientFilterText(const QString& EditText) {
  // In "max; ber" only "ber" filters, so names already entered don't hinder the search for the
  // next one. After "max;" the rest is empty, which makes the filter inactive and lists everything
  // again. Without a semicolon the spaces are kept.
  const qsizetype semicolon = EditText.lastIndexOf(u';');
  if (semicolon < 0) return EditText;
  QString part = EditText.mid(semicolon + 1);
  part.remove(u' ');
  return part;
}

// --- The record lists, one per kind of drop-down.

void fillAccounts(TFillTarget T, const QByteArray& From, bool FullList) {
  // Taken before the list is cleared and refilled; the same filter object then tests the label of
  // each account.
  const TRowFilter filter(FullList, TRowFilter::EditText(T));
  const QString from = platform::fromCp1252(From);
  fill(T, Height::Set24, Errors::Swallow, [&] {
    if (!MailKonten) return;
    for (int i = 0; i < MailKonten->Count(); ++i) {
      TMailKonto* konto = MailKonten->GetItem(i);
      const QString label = accountLabel(konto);
      if (!filter.Passes(label)) continue;
      TInfoItem* row = addRecordRow(T, konto->ID(), konto, label, T.Width - 10);
      // The sender is compared with the account's address alone and without regard to case, while
      // the filter works on the whole label. Every account with that address gets marked.
      if (platform::fromCp1252(konto->MailAdresse()).compare(from, Qt::CaseInsensitive) == 0)
        row->SetSelected(true);
    }
  });
}

void fillMailServers(TFillTarget T, const QByteArray& aID, bool EmptyItem, bool OnlyWithPassword,
                     bool FullList) {
  const TRowFilter filter(FullList, TRowFilter::EditText(T));
  // The labels follow the edit's width where there is one, and the drop-down's width otherwise.
  const float labelWidth = (T.Edit ? T.Edit->Width() : T.Width) - 10;
  // Lives outside both callbacks so that the follow-up can use the row found while adding. The
  // pointer holds until the list is cleared again.
  TInfoItem* marked = nullptr;
  fill(
      T, Height::Set24, Errors::Swallow,
      [&] {
        // The blank row for "no server" appears only in the unfiltered list. It has an empty ID
        // and becomes the marked row when no server ID was passed.
        if (!filter.Active() && EmptyItem) {
          TInfoItem* row = T.Add(T.RowHeight(), QByteArray());
          if (aID.isEmpty()) marked = row;
        }
        if (!MailServers) return;
        for (int i = 0; i < MailServers->Count(); ++i) {
          TMailServer* server = MailServers->GetItem(i);
          if (!server->Active()) continue;
          const QString name = platform::fromCp1252(server->Name());
          // With an active filter the name alone decides; the password condition counts only while
          // nothing is filtered. Inactive servers have been left out before either test.
          if (filter.Active() ? !filter.Passes(name) : (OnlyWithPassword && server->Password().isEmpty()))
            continue;
          TInfoItem* row = T.Add(T.RowHeight(), server->ID());
          row->ForeignObject = server;
          FmxLabel* label = addLabel(row, 4, 1, labelWidth, name, QString(), 16);
          // recolourUsedServers() finds the label through TagObject3 and skips rows where it is
          // missing, such as the blank one.
          row->TagObject3 = dynamic_cast<QObject*>(label);
          if (server->ID() == aID) marked = row;
        }
        if (marked) marked->SetSelected(true);
      },
      [&] {
        // While the user types a filter, the edit must keep that text. The marked server's name is
        // therefore shown only when the full list was requested.
        if (marked && FullList) showText(T, marked->Caption);
      });
}

void recolourUsedServers(TFillTarget T, const TEMailAddressList* EmailAddressList) {
  // Works on the rows that fillMailServers() left in the list and builds none itself, so the
  // servers have to be filled in first.
  if (!T.List) return;
  const QStringList addresses = addressesOf(EmailAddressList);
  for (int i = 0; i < T.List->InfoItems->Count(); ++i) {
    TInfoItem* row = T.List->InfoItems->GetItem(i);
    auto* label = dynamic_cast<FmxLabel*>(row->TagObject3);
    if (!label) continue;
    // Each label goes back to black first, or a server marked for an earlier set of addresses
    // would stay blue. With no addresses all labels end up black.
    label->SetFontColor(kBlack);
    auto* server = dynamic_cast<TMailServer*>(row->ForeignObject);
    if (!server || !Kontakte) continue;
    for (const QString& address : addresses) {
      TKontakt* kontakt = Kontakte->KontaktOfEmailAdresse(address);
      // One address is enough: the server turns blue as soon as the contact behind any of the
      // addresses last used it.
      if (kontakt && kontakt->UseLastMailServerID() == server->ID()) label->SetFontColor(kBlue);
    }
  }
}

void fillRecipients(TFillTarget T, const TEMailAddressList* ExistList, const TNotifyEvent& OnChecked,
                    bool FullList) {
  if (!T.List) return;
  // Only the part behind the last semicolon filters here, since the edit may already hold several
  // recipients.
  const TRowFilter filter(FullList, recipientFilterText(TRowFilter::EditText(T)));
  fill(T, Height::Set24, Errors::Swallow, [&] {
    if (T.HasCheckBoxes) *T.HasCheckBoxes = true;
    // Has to run before the contact loop below, which takes the state of each check box from the
    // Checked mark set here.
    markContacts(addressesOf(ExistList));
    if (KontaktGruppen)
      for (int i = 0; i < KontaktGruppen->Count(); ++i) {
        TKontaktGruppe* group = KontaktGruppen->GetItem(i);
        if (!filter.Passes(group->Name())) continue;
        TInfoItem* row = addCheckRow(T, group->ID(), group, group->Name(), false, true, OnChecked);
        // A group that no contact uses stays visible but can't be picked. Without a contact list
        // this holds for every group.
        row->SetEnabled(Kontakte && Kontakte->KontaktGruppeInUse(group->ID()) > 0);
      }
    if (Kontakte)
      for (int i = 0; i < Kontakte->Count(); ++i) {
        TKontakt* kontakt = Kontakte->GetItem(i);
        // Such a contact gets no row, though markContacts() may still have marked it when its
        // address is in ExistList.
        if (kontakt->InAuswahlListenUnterdrücken()) continue;
        const QString label = kontakt->DisplayNameAndEmailAddress();
        if (!filter.Passes(label)) continue;
        addCheckRow(T, kontakt->ID(), kontakt, label, kontakt->Checked, false, OnChecked);
      }
  });
}

void fillCategories(TFillTarget T, float LabelY) {
  if (!T.List) return;
  fill(T, Height::Set24, Errors::Swallow, [&] {
    // The first row has an empty ID and stands for "no category". Its label is drawn blank, while
    // the caption carries the translated text. It is added even when no category list exists.
    TInfoItem* none = T.Add(T.RowHeight(), QByteArray());
    none->AddLabel(4, 1, T.Width - 10, QString(), QStringLiteral("Calibri"), 16, kBlack,
                   TFontStyles(fsItalic), TTextAlign::Leading, QString(), nullptr, nullptr, QString());
    none->Caption = LangText(QStringLiteral("keine"));
    if (!Kategorien) return;
    for (int i = 0; i < Kategorien->Count(); ++i) {
      TKategorie* kategorie = Kategorien->GetItem(i);
      TInfoItem* row = T.Add(T.RowHeight(), kategorie->ID());
      row->ForeignObject = kategorie;
      addLabel(row, 4, LabelY, T.Width - 10, kategorie->DisplayString(), QString(), 14);
      if (!row->Rectangle) continue;
      FmxRectangle* square = Fmx::createRectangle(row->Rectangle.data());
      // The colour square sits at the right end: in a drop-down 200 wide it covers 172 to 186,
      // leaving 14 to the edge.
      square->SetBounds(T.Width - 28, 4, 14, 14);
      square->SetFillKind(TBrushKind::Solid);
      square->SetFillColor(kategorie->Color());
      square->SetStrokeKind(TBrushKind::None);
      square->SetXRadius(2);
      square->SetYRadius(2);
      // Lets a click on the square reach the row beneath it.
      square->SetHitTest(false);
    }
  });
}

void fillFonts(TFillTarget T, const QStringList& FontNames, const QString& SelectedFont, bool FullList) {
  const TRowFilter filter(FullList, TRowFilter::EditText(T));
  fill(T, Height::Set24, Errors::Swallow, [&] {
    for (const QString& name : FontNames) {
      if (!filter.Passes(name)) continue;
      // A font has no record behind it, so its name in CP1252 serves as the row's ID.
      TInfoItem* row = T.Add(T.RowHeight(), platform::toCp1252(name));
      addLabel(row, 4, 1, T.Width - 10, name, QStringLiteral("Verdana"), 14);
      if (name.compare(SelectedFont, Qt::CaseInsensitive) == 0) row->SetSelected(true);
    }
  });
}

// --- The fixed lists shared by two kinds of drop-down.

QStringList mailPeriods() {
  // The order matters: the first entry, today, is the one fillMailPeriods() chooses when no filter
  // is stored.
  QStringList result;
  for (const char* text :
       {"Heute", "Gestern", "Aktuelle Woche", "Aktueller Monat", "Aktuelles Jahr", "Gesamter Zeitraum"})
    result << LangText(QString::fromUtf8(text));
  return result;
}

void fillMailPeriods(TFillTarget T) {
  fill(
      T, Height::Keep, Errors::PassOn,
      [&] {
        for (const QString& text : mailPeriods()) {
          // The translated text is also the row's ID, which the follow-up compares byte for byte
          // with the stored filter. A filter stored under another wording matches no row, and
          // nothing is chosen.
          TInfoItem* row = T.Add(26, platform::toCp1252(text));
          row->TagString = text;
          addLabel(row, 4, 4, 190, text, QString(), 14);
        }
      },
      [&] {
        const QByteArray active = Options ? Options->ActiveMailTimeFilter() : QByteArray();
        if (active.isEmpty()) {
          chooseRow(T, 0);
          return;
        }
        // rowAt() returns nullptr behind the last row, which ends the loop without a separate
        // count.
        for (int i = 0; TInfoItem* row = rowAt(T, i); ++i)
          if (row->ID() == active) {
            T.Choose(row);
            return;
          }
      });
}

void fillPriorities(TFillTarget T, int Priorität) {
  TInfoItem* marked = nullptr;
  fill(
      T, Height::Set24, Errors::Swallow,
      [&] {
        const QString texts[] = {LangText(QStringLiteral("niedrig")), LangText(QStringLiteral("hoch"))};
        // The index doubles as the row's Tag: 0 is low and 1 is high. A priority outside these two
        // marks no row and leaves the edit's text unchanged.
        for (int tag = 0; tag < 2; ++tag) {
          TInfoItem* row = addValueRow(T, texts[tag], platform::toCp1252(texts[tag]));
          row->Tag = tag;
          if (tag == Priorität) marked = row;
        }
        if (marked) marked->SetSelected(true);
      },
      [&] {
        if (marked) showText(T, marked->Caption);
      });
}

void fillFontSizes(TFillTarget T, const QString& SelectedNumber) {
  fill(T, Height::Set24, Errors::Swallow, [&] {
    for (int size :
         {7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 22, 24, 26, 28, 32, 36, 42, 48, 72}) {
      const QString text = QString::number(size);
      TInfoItem* row = addValueRow(T, text, text.toLatin1());
      // The size is compared as text, so "12" finds its row, while a size missing from the list,
      // such as "13.5", marks none.
      if (text.compare(SelectedNumber, Qt::CaseInsensitive) == 0) row->SetSelected(true);
    }
  });
}

// Scrolls the list so that Y is its top. A list that is not on screen has no scroll range yet
// (its drop-down is filled before it opens): the position is then taken as soon as the
// viewport gets its size, once.
class TPendingScroll : public QObject {
 public:
  // The scroll box is the parent, so a waiting request is deleted with it and FBox can't dangle.
  // The object name is how ScrollTo() finds a request that is still pending.
  TPendingScroll(FmxScrollBox* Box, int Y) : QObject(Box), FBox(Box), FY(Y) {
    setObjectName(QStringLiteral("PendingScroll"));
    Box->viewport()->installEventFilter(this);
  }

  static void ScrollTo(FmxScrollBox* Box, float Y) {
    // A new target replaces a waiting one; otherwise the older request would move the list back at
    // the next resize.
    delete Box->findChild<TPendingScroll*>(QStringLiteral("PendingScroll"), Qt::FindDirectChildrenOnly);
    const int y = qRound(Y);
    Box->SetViewportPosition(QPointF(Box->ViewportPosition().x(), y));
    // The scroll bar clamps a position beyond its range. Reading the value back shows whether the
    // target was reached; if not, a waiting object takes over.
    if (Box->verticalScrollBar()->value() != y) new TPendingScroll(Box, y);
  }

 protected:
  bool eventFilter(QObject*, QEvent* Event) override {
    // The scroll range follows the viewport's size after this event.
    if (Event->type() == QEvent::Resize)
      QMetaObject::invokeMethod(
          this, [this] { Apply(); }, Qt::QueuedConnection);
    // The event is only observed; returning false lets the viewport handle its resize as usual.
    return false;
  }

 private:
  void Apply() {
    FBox->SetViewportPosition(QPointF(FBox->ViewportPosition().x(), FY));
    // If the range is still too small, the object stays installed and tries again after the next
    // resize.
    if (FBox->verticalScrollBar()->value() == FY) deleteLater();
  }

  FmxScrollBox* FBox;
  int FY;
};

// The time of day of a date-time value, in whole seconds.
int secondsOfDay(double aTime) {
  // Subtracting the floor leaves a fraction from 0 up to 1, for negative date values too: -1.25
  // gives 0.75.
  const double fraction = aTime - std::floor(aTime);
  // 0.75 gives 64800 seconds, which is 18:00. A value just before midnight can round up to 86400,
  // and the modulo turns that into 0.
  return int(std::llround(fraction * 86400.0)) % 86400;
}

void fillHours(TFillTarget T, double aTime) {
  if (!T.List) return;
  const int seconds = secondsOfDay(aTime);
  // The edit shows the time passed in even when it falls between two rows: 08:20 is shown, but no
  // quarter-hour row matches it.
  showText(T, QTime(0, 0).addSecs(seconds).toString(QStringLiteral("hh:mm")));
  TInfoItem* chosen = nullptr;
  fill(
      T, Height::Set24, Errors::Swallow,
      [&] {
        // 96 steps of 900 seconds run from 00:00 to 23:45. A time of 08:15 is 29700 seconds and
        // chooses step 33.
        for (int quarter = 0; quarter < 96; ++quarter) {
          TInfoItem* row =
              addValueRow(T, QTime(0, 0).addSecs(quarter * 900).toString(QStringLiteral("hh:mm")));
          if (quarter * 900 == seconds) chosen = row;
        }
        if (chosen) T.Choose(chosen);
      },
      [&] {
        if (!chosen || !chosen->Rectangle || !T.List->ScrollBox) return;
        FmxScrollBox* box = T.List->ScrollBox;
        // The rows are new, so the content's extent is updated before a scroll position that
        // depends on it is set.
        if (FmxItemView* view = FmxItemView::Of(box)) view->UpdateExtent();
        TPendingScroll::ScrollTo(box, chosen->Rectangle->Y());
      });
}

void fillImageAligns(TFillTarget T, const QString& aImageAlign) {
  TInfoItem* marked = nullptr;
  fill(
      T, Height::Set24, Errors::Swallow,
      [&] {
        // These captions don't go through LangText(), and the comparison with aImageAlign is
        // exact, including case. A translated value would mark no row.
        for (const char* text : {"Linksbündig", "Rechtsbündig", "Eingebettet"}) {
          const QString caption = QString::fromUtf8(text);
          TInfoItem* row = addValueRow(T, caption, platform::toCp1252(caption));
          row->TagObject = nullptr;
          if (caption == aImageAlign) marked = row;
        }
        if (marked) marked->SetSelected(true);
      },
      [&] {
        if (marked) showText(T, marked->Caption);
      });
}

// "Woche", "2. Woche", ... for every n-th week or month.
QString everyNth(int N, const QString& Word) {
  const QString word = LangText(Word);
  return N == 1 ? word : QString::number(N) + QStringLiteral(". ") + word;
}

QString dayOfMonth(int N) {
  // 32 stands for the last day of the month. Other numbers are written as "5. Tag", with the word
  // translated.
  return N == 32 ? LangText(QStringLiteral("bzw. am letzten Tag"))
                 : QString::number(N) + QStringLiteral(". ") + LangText(QStringLiteral("Tag"));
}

QStringList weekDays() {
  // Monday comes first, at index 0, so callers that count weekdays from 1 have to subtract one.
  QStringList result;
  for (const char* day : {"Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag", "Sonntag"})
    result << LangText(QString::fromUtf8(day));
  return result;
}

// A list of enumeration texts 0 .. Count - 1: the value's row is chosen and its text shown.
void fillEnumTexts(TFillTarget T, int Count, int Value, const std::function<QString(int)>& Text,
                   Errors E = Errors::Swallow) {
  // A row's position is its enumeration value, so Text must deliver the texts in the order 0 to
  // Count - 1.
  if (!T.List) return;
  fill(
      T, Height::Set24, E,
      [&] {
        for (int i = 0; i < Count; ++i) addValueRow(T, Text(i));
      },
      [&] {
        chooseRow(T, Value);
        // Text is also called with a Value outside the list, for which chooseRow() does nothing,
        // so each Text function must cope with any number it may be given.
        showText(T, Text(Value));
      });
}

// A list whose shown text is the row's, or none; nothing is marked.
void showRowText(TFillTarget& T, TInfoItem* Row) {
  // A null row empties the edit, so no text from an earlier value remains there.
  showText(T, Row ? Row->Caption : QString());
}

}  // namespace

// --- Record lists

void TFillManager::UpdateMailkontenInComboPanel(TComboPanel* ComboPanel, const QByteArray& From,
                                                bool FullList) {
  fillAccounts(targetOf(ComboPanel), From, FullList);
}

void TFillManager::FillMailkonten(TComboRectangle* ComboRectangle, const QByteArray& From, bool FullList) {
  fillAccounts(targetOf(ComboRectangle), From, FullList);
}

void TFillManager::UpdateMailkontenInComboPanelEx(TComboPanel* ComboPanel, const QByteArray& aID) {
  TFillTarget t = targetOf(ComboPanel);
  // Marks the account by its ID and not by its address, and lists every account whatever the edit
  // holds.
  fill(t, Height::Set24, Errors::Swallow, [&] {
    if (!MailKonten) return;
    for (int i = 0; i < MailKonten->Count(); ++i) {
      TMailKonto* konto = MailKonten->GetItem(i);
      TInfoItem* row = addRecordRow(t, konto->ID(), konto, accountLabel(konto), t.Width - 10);
      if (konto->ID() == aID) row->SetSelected(true);
    }
  });
}

void TFillManager::UpdateMailServerInComboPanel(TComboPanel* ComboPanel, const QByteArray& aID,
                                                bool EmptyItem, bool OnlyWithPassword, bool FullList) {
  fillMailServers(targetOf(ComboPanel), aID, EmptyItem, OnlyWithPassword, FullList);
}

void TFillManager::FillMailServer(TComboRectangle* ComboRectangle, const QByteArray& aID, bool EmptyItem,
                                  bool OnlyWithPassword, bool FullList) {
  fillMailServers(targetOf(ComboRectangle), aID, EmptyItem, OnlyWithPassword, FullList);
}

void TFillManager::UpdateMailServerUsed(TComboPanel* ComboPanel, const TEMailAddressList* EmailAddressList) {
  recolourUsedServers(targetOf(ComboPanel), EmailAddressList);
}

void TFillManager::FillMailServerUsed(TComboRectangle* ComboRectangle,
                                      const TEMailAddressList* EmailAddressList) {
  recolourUsedServers(targetOf(ComboRectangle), EmailAddressList);
}

void TFillManager::UpdateKontakteInComboPanel(TComboPanel* ComboPanel, bool FullList) {
  TFillTarget t = targetOf(ComboPanel);
  if (!t.List) return;
  const TRowFilter filter(FullList, TRowFilter::EditText(t));
  fill(t, Height::Set24, Errors::Swallow, [&] {
    // Unlike the recipient lists, this one has no check boxes or groups, marks no row and also
    // shows contacts that are suppressed in selection lists.
    if (!Kontakte) return;
    for (int i = 0; i < Kontakte->Count(); ++i) {
      TKontakt* kontakt = Kontakte->GetItem(i);
      const QString label = kontakt->DisplayNameAndEmailAddress();
      if (filter.Passes(label)) addRecordRow(t, kontakt->ID(), kontakt, label, t.Width - 10);
    }
  });
}

void TFillManager::UpdateKontakteInComboPanelEx(TComboPanel* ComboPanel, const TEMailAddressList* ExistList,
                                                const TNotifyEvent& OnChecked, bool FullList) {
  fillRecipients(targetOf(ComboPanel), ExistList, OnChecked, FullList);
}

void TFillManager::FillKontakte(TComboRectangle* ComboRectangle, const TEMailAddressList* ExistList,
                                const TNotifyEvent& OnChecked, bool FullList) {
  fillRecipients(targetOf(ComboRectangle), ExistList, OnChecked, FullList);
}

void TFillManager::UpdateKontakteInComboPopupEx(TComboPopup* ComboPopup, const TNotifyEvent& OnChecked,
                                                bool FullList, const TAutoItems* ExistList) {
  TFillTarget t = targetOf(ComboPopup);
  if (!t.List) return;
  // The pop-up's search edit holds nothing but the search, so its whole text filters and no
  // semicolon is looked for.
  const TRowFilter filter(FullList, TRowFilter::EditText(t));
  fill(t, Height::Set24, Errors::Swallow, [&] {
    // Comes before the rows are added, because their check boxes take over the marks.
    markContacts(addressesOf(ExistList));
    if (!Kontakte) return;
    for (int i = 0; i < Kontakte->Count(); ++i) {
      TKontakt* kontakt = Kontakte->GetItem(i);
      // Here both the filter and the label use the plain address, without the display name.
      if (filter.Passes(kontakt->EmailAdresse()))
        addCheckRow(t, kontakt->ID(), kontakt, kontakt->EmailAdresse(), kontakt->Checked, false, OnChecked);
    }
  });
}

void TFillManager::UpdateKontakteAusKontaktGruppeInComboPopup(TComboPopup* ComboPopup,
                                                              const TKontaktGruppe* KontaktGruppe) {
  TFillTarget t = targetOf(ComboPopup);
  if (!t.List) return;
  fill(t, Height::Set24, Errors::Swallow, [&] {
    // fill() has cleared the list by now, so a missing group or contact list leaves it empty and
    // not with its old rows.
    if (!Kontakte || !KontaktGruppe) return;
    for (int i = 0; i < Kontakte->Count(); ++i) {
      TKontakt* kontakt = Kontakte->GetItem(i);
      if (usesGroup(kontakt, KontaktGruppe->ID()))
        addRecordRow(t, kontakt->ID(), kontakt, kontakt->EmailAdresse(), t.Width - 10);
    }
  });
}

void TFillManager::UpdateKontakteUndMailKontenInComboPanel(TComboPanel* ComboPanel,
                                                           const QByteArray& SelectedID, bool FullList) {
  TFillTarget t = targetOf(ComboPanel);
  const TRowFilter filter(FullList, TRowFilter::EditText(t));
  fill(t, Height::Set24, Errors::Swallow, [&] {
    // Shared by accounts and contacts, so both kinds follow the same filter and the same selection
    // by ID. Accounts are listed first.
    const auto add = [&](TVisibleCollectionItem* Record, const QString& Label) {
      if (!filter.Passes(Label)) return;
      TInfoItem* row = addRecordRow(t, Record->ID(), Record, Label, t.Width - 10);
      if (Record->ID() == SelectedID) row->SetSelected(true);
    };
    if (MailKonten)
      for (int i = 0; i < MailKonten->Count(); ++i)
        add(MailKonten->GetItem(i), accountLabel(MailKonten->GetItem(i)));
    if (Kontakte)
      for (int i = 0; i < Kontakte->Count(); ++i) {
        TKontakt* kontakt = Kontakte->GetItem(i);
        // Suppressed contacts are dropped before the filter and can't be marked, even when
        // SelectedID names one of them.
        if (!kontakt->InAuswahlListenUnterdrücken()) add(kontakt, kontakt->DisplayNameAndEmailAddress());
      }
  });
}

void TFillManager::UpdateKontaktGruppenInListPanel(TListPanel* ListPanel, const TKontakt* Kontakt,
                                                   const TNotifyEvent& ListPanelOnChange) {
  TFillTarget t = targetOf(ListPanel);
  fill(t, Height::Set24, Errors::PassOn, [&] {
    if (!KontaktGruppen) return;
    for (int i = 0; i < KontaktGruppen->Count(); ++i) {
      TKontaktGruppe* group = KontaktGruppen->GetItem(i);
      TInfoItem* row = t.Add(26, group->ID());
      row->ForeignObject = group;
      addLabel(row, 24, 4, t.Width - 10, group->Name(), QStringLiteral("Verdana"), 13);
      // The tag is the row's rectangle and not the drop-down as in the recipient lists, so a
      // handler for these boxes gets the row's control from TagObject.
      addCheckBox(row, 5, 4, usesGroup(Kontakt, group->ID()), row->Rectangle.data(), ListPanelOnChange);
    }
  });
}

void TFillManager::UpdateKategorienFilterInComboPanel(TComboPanel* ComboPanel, const QByteArray& SelectedID) {
  Q_UNUSED(SelectedID);
  fillCategories(targetOf(ComboPanel), 1);
}

void TFillManager::FillKategorienFilter(TComboRectangle* ComboRectangle, const QByteArray& SelectedID) {
  Q_UNUSED(SelectedID);
  fillCategories(targetOf(ComboRectangle), 2);
}

void TFillManager::UpdateTerminGruppenInComboPanel(TComboPanel* ComboPanel,
                                                   const TDateItemsGroup* DateItemsGroup) {
  TFillTarget t = targetOf(ComboPanel);
  if (!t.List) return;
  fill(
      t, Height::Set24, Errors::Swallow,
      [&] {
        if (!Kalender) return;
        // Taken by reference, since the rows store pointers to the groups; pointers into a local
        // copy would dangle after the filling.
        const TDateItemsGroups& groups = Kalender->DateItemsGroups();
        for (int i = 0; i < groups.Count(); ++i) {
          TDateItemsGroup* group = groups.GetItem(i);
          TInfoItem* row = t.Add(t.RowHeight(), group->ID());
          row->ForeignObject = group;
          addLabel(row, 4, 1, t.Width - 10, group->Name(), QStringLiteral("Verdana"), 14);
          // Compares addresses, not IDs, so the group passed in must be the calendar's own object
          // for its row to be marked.
          if (group == DateItemsGroup) row->SetSelected(true);
        }
      },
      [&] {
        // The name comes from the group passed in, so it is shown even when no row matched it.
        if (DateItemsGroup) showText(t, DateItemsGroup->Name());
      });
}

void TFillManager::UpdateTerminGruppenWithCheckedInComboPanel(TComboPanel* ComboPanel,
                                                              const TNotifyEvent& CheckBoxOnChange) {
  TFillTarget t = targetOf(ComboPanel);
  if (!t.List) return;
  fill(
      t, Height::Set24, Errors::Swallow,
      [&] {
        if (!Kalender) return;
        const TDateItemsGroups& groups = Kalender->DateItemsGroups();
        for (int i = 0; i < groups.Count(); ++i) {
          TDateItemsGroup* group = groups.GetItem(i);
          TInfoItem* row = t.Add(t.RowHeight(), group->ID());
          row->ForeignObject = group;
          addLabel(row, 24, 2, t.Width - 30, group->Name(), QStringLiteral("Verdana"), 14);
          // The box starts with the group's own Checked state and is tagged with the row's
          // rectangle.
          addCheckBox(row, 4, 1, group->Checked, row->Rectangle.data(), CheckBoxOnChange);
        }
      },
      [&] {
        // The edit sums up the checked groups in one text and doesn't show a single chosen row.
        if (Kalender) showText(t, Kalender->DateItemsGroups().DisplayCheckeds(QStringLiteral(";")));
      });
}

void TFillManager::UpdateFontsInComboPanel(TComboPanel* ComboPanel, const QStringList& FontNames,
                                           const QString& SelectedFont, bool FullList) {
  fillFonts(targetOf(ComboPanel), FontNames, SelectedFont, FullList);
}

void TFillManager::FillFonts(TComboRectangle* ComboRectangle, const QStringList& FontNames,
                             const QString& SelectedFont, bool FullList) {
  fillFonts(targetOf(ComboRectangle), FontNames, SelectedFont, FullList);
}

// --- Fixed lists

void TFillManager::UpdateMailKontoTypInComboPanel(TComboPanel* ComboPanel, TMailKonto* MailKonto) {
  TFillTarget t = targetOf(ComboPanel);
  fill(
      t, Height::Keep, Errors::PassOn,
      [&] {
        // Both rows refer to the same account, and the IDs "0" and "1" tell the two types apart.
        addValueRow(t, QStringLiteral("Pop3"), "0")->ForeignObject = MailKonto;
        addValueRow(t, QStringLiteral("IMAP"), "1")->ForeignObject = MailKonto;
      },
      [&] {
        if (!MailKonto) return;
        // An account of neither type gives -1, for which rowAt() finds no row; selection and edit
        // then stay as they are.
        const int index = MailKonto->IsPop3Konto() ? 0 : MailKonto->IsIMAPKonto() ? 1 : -1;
        if (TInfoItem* row = rowAt(t, index)) {
          t.Choose(row);
          showText(t, row->Caption);
        }
      });
}

void TFillManager::UpdateMailZeitraumFilterInComboPanel(TComboPanel* ComboPanel) {
  fillMailPeriods(targetOf(ComboPanel));
}

void TFillManager::FillMailZeitraumFilter(TComboRectangle* ComboRectangle) {
  fillMailPeriods(targetOf(ComboRectangle));
}

void TFillManager::UpdatePrioritätInComboPanel(TComboPanel* ComboPanel, int Priorität) {
  fillPriorities(targetOf(ComboPanel), Priorität);
}

void TFillManager::FillPriorität(TComboRectangle* ComboRectangle, int Priorität) {
  fillPriorities(targetOf(ComboRectangle), Priorität);
}

void TFillManager::UpdateFontSizeInComboPanel(TComboPanel* ComboPanel, const QString& SelectedNumber) {
  fillFontSizes(targetOf(ComboPanel), SelectedNumber);
}

void TFillManager::FillFontSize(TComboRectangle* ComboRectangle, const QString& SelectedNumber) {
  fillFontSizes(targetOf(ComboRectangle), SelectedNumber);
}

void TFillManager::UpdateStundenInComboPanel(TComboPanel* ComboPanel, double aTime) {
  fillHours(targetOf(ComboPanel), aTime);
}

void TFillManager::FillStunden(TComboRectangle* ComboRectangle, double aTime) {
  fillHours(targetOf(ComboRectangle), aTime);
}

void TFillManager::UpdateWiederholungsTypenInComboPanel(TComboPanel* ComboPanel,
                                                        TDateWiederholungstyp aDateWiederholungsTyp) {
  // The row index is cast to the enumeration, so its values must run from 0 to 4 in the order
  // shown.
  fillEnumTexts(targetOf(ComboPanel), 5, aDateWiederholungsTyp, [](int i) {
    return platform::fromCp1252(DateWiederholungstypToString(TDateWiederholungstyp(i)));
  });
}

void TFillManager::UpdateWochentageInComboPanel(TComboPanel* ComboPanel, int WeekDayWoechentlich) {
  const QStringList days = weekDays();
  // Weekdays count from 1: 3 becomes index 2, "Mittwoch" before translation. The bounds check is
  // needed because the text is also asked for a value outside the list; 0 becomes -1 and gives an
  // empty text. Capturing days by reference works because the filling ends before this method
  // returns.
  fillEnumTexts(targetOf(ComboPanel), 7, WeekDayWoechentlich - 1,
                [&days](int i) { return i >= 0 && i < days.size() ? days[i] : QString(); });
}

void TFillManager::UpdateWochenNummernInComboPanel(TComboPanel* ComboPanel, int JedeXteWoche) {
  // The interval counts from 1 and the rows from 0: an interval of 2 chooses row 1, "2. Woche".
  fillEnumTexts(targetOf(ComboPanel), 12, JedeXteWoche - 1,
                [](int i) { return everyNth(i + 1, QStringLiteral("Woche")); });
}

void TFillManager::UpdateBeiSonnUndFeiertagenInComboPanel(TComboPanel* ComboPanel,
                                                          TFeiertagsModus FeiertagsModus) {
  fillEnumTexts(targetOf(ComboPanel), 4, FeiertagsModus,
                [](int i) { return platform::fromCp1252(FeiertagsModusToString(TFeiertagsModus(i))); });
}

void TFillManager::UpdateMonateInComboPanel(TComboPanel* ComboPanel, int JedenXtenMonat) {
  // Same shift as for the weeks: 1 chooses row 0, which shows the word without a number.
  fillEnumTexts(targetOf(ComboPanel), 12, JedenXtenMonat - 1,
                [](int i) { return everyNth(i + 1, QStringLiteral("Monat")); });
}

void TFillManager::UpdateMonatsTageInComboPanel(TComboPanel* ComboPanel, int JedenXtenMonatAm) {
  TFillTarget t = targetOf(ComboPanel);
  if (!t.List) return;
  fill(
      t, Height::Set24, Errors::Swallow,
      [&] {
        for (int n = 1; n <= 31; ++n) addValueRow(t, dayOfMonth(n));
        // The entry for the last day is longer than the numbered ones, so it gets size 10 instead
        // of 14 and sits a little lower in its row.
        addValueRow(t, dayOfMonth(32), QByteArray(), 4, 4, -1, 10);
      },
      [&] {
        // Day 15 is row 14, and the value 32 is row 31, the entry for the last day.
        chooseRow(t, JedenXtenMonatAm - 1);
        showText(t, dayOfMonth(JedenXtenMonatAm));
      });
}

void TFillManager::UpdateErinnerungVorgabeInComboPanel(TComboPanel* ComboPanel, TErinnerungsVorgabe Vorgabe) {
  // The values 0 to 9 of the enumeration are listed in order, so a row's position equals its
  // value.
  fillEnumTexts(targetOf(ComboPanel), 10, Vorgabe, [](int i) {
    return platform::fromCp1252(ErinnerungsVorgabeToString(TErinnerungsVorgabe(i)));
  });
}

void TFillManager::UpdateErinnerungVorgabeErneutInComboPanel(TComboPanel* ComboPanel,
                                                             TErinnerungsVorgabeErneut VorgabeErneut) {
  // Unlike the other enumeration lists, this one lets an error reach the caller.
  fillEnumTexts(
      targetOf(ComboPanel), 9, VorgabeErneut,
      [](int i) {
        return platform::fromCp1252(ErinnerungsVorgabeErneutToString(TErinnerungsVorgabeErneut(i)));
      },
      Errors::PassOn);
}

void TFillManager::UpdateBundesländerInComboPanel(TComboPanel* ComboPanel,
                                                  const TNotifyEvent& CheckBoxOnChange) {
  TFillTarget t = targetOf(ComboPanel);
  using Switch = bool (TCalendarManager::*)() const;
  // Pairs a state's name with the calendar manager's getter for it, so that one loop can build all
  // rows.
  struct State {
    const char* Name;
    Switch On;
  };
  // The table's order is the order of the rows. A state added here gets its row and its check box
  // without further code.
  static const State kStates[] = {
      {"Baden-Württemberg", &TCalendarManager::BadenWuerttemberg},
      {"Bayern", &TCalendarManager::Bayern},
      {"Berlin", &TCalendarManager::Berlin},
      {"Brandenburg", &TCalendarManager::Brandenburg},
      {"Bremen", &TCalendarManager::Bremen},
      {"Hamburg", &TCalendarManager::Hamburg},
      {"Hessen", &TCalendarManager::Hessen},
      {"Mecklenburg-Vorpommern", &TCalendarManager::MecklenburgVorpommern},
      {"Niedersachsen", &TCalendarManager::Niedersachsen},
      {"Nordrhein-Westfalen", &TCalendarManager::NordrheinWestfalen},
      {"Rheinland-Pfalz", &TCalendarManager::RheinlandPfalz},
      {"Saarland", &TCalendarManager::Saarland},
      {"Sachsen", &TCalendarManager::Sachsen},
      {"Sachsen-Anhalt", &TCalendarManager::SachsenAnhalt},
      {"Schleswig-Holstein", &TCalendarManager::SchleswigHolstein},
      {"Thüringen", &TCalendarManager::Thueringen},
  };
  fill(
      t, Height::Set24, Errors::PassOn,
      [&] {
        for (const State& state : kStates) {
          TInfoItem* row = addValueRow(t, QString::fromUtf8(state.Name), QByteArray(), 24, 3);
          // Without a calendar manager the list is still built, with all boxes unchecked.
          addCheckBox(row, 5, 4, CalendarManager && (CalendarManager->*state.On)(), row->Rectangle.data(),
                      CheckBoxOnChange);
        }
      },
      [&] {
        // The edit gets the manager's own summary of the active states and not the caption of a
        // row.
        if (CalendarManager)
          showText(t, platform::fromCp1252(CalendarManager->DisplayActiveBundesländer("/")));
      });
}

void TFillManager::UpdateAbrufDerMailsInComboPanel(TComboPanel* ComboPanel) {
  TFillTarget t = targetOf(ComboPanel);
  TInfoItem* current = nullptr;
  fill(
      t, Height::Set24, Errors::PassOn,
      [&] {
        // The numbers are milliseconds: 5 minutes are 5 * 60 * 1000 = 300000.
        const std::pair<const char*, int> kIntervals[] = {{"alle 5 Minuten", 300000},
                                                          {"alle 10 Minuten", 600000},
                                                          {"alle 20 Minuten", 1200000},
                                                          {"alle 30 Minuten", 1800000}};
        for (const auto& [text, interval] : kIntervals) {
          TInfoItem* row = addValueRow(t, LangText(QString::fromUtf8(text)), QByteArray(), 4, 3);
          // The interval travels with the row in Tag2, so nobody has to parse it from the
          // translated caption.
          row->Tag2 = interval;
          // Only an exact match counts. With any other interval no row is current, and the edit is
          // emptied below.
          if (Options && Options->Pop3DownloadInterval() == interval) current = row;
        }
      },
      [&] { showRowText(t, current); });
}

void TFillManager::UpdateExpiryDateInComboPanel(TComboPanel* ComboPanel, int MailMessageExpiryDateDates) {
  TFillTarget t = targetOf(ComboPanel);
  TInfoItem* current = nullptr;
  fill(
      t, Height::Set24, Errors::PassOn,
      [&] {
        for (int n = 1; n <= 14; ++n) {
          // One day takes the singular, so the list reads "1 Tag", "2 Tage" and so on, before
          // translation.
          const QString text =
              QString::number(n) + u' ' + LangText(n == 1 ? QStringLiteral("Tag") : QStringLiteral("Tage"));
          TInfoItem* row = addValueRow(t, text, QByteArray(), 4, 3, t.Width - 20);
          // The Tag holds the number of days itself, not the row's position, which is one lower.
          row->Tag = n;
          if (n == MailMessageExpiryDateDates) current = row;
        }
      },
      [&] { showRowText(t, current); });
}

void TFillManager::UpdateTextFormatInComboPanel(TComboPanel* ComboPanel) {
  TFillTarget t = targetOf(ComboPanel);
  TInfoItem* marked = nullptr;
  fill(
      t, Height::Set24, Errors::PassOn,
      [&] {
        const QString texts[] = {QStringLiteral("HTML"), LangText(QStringLiteral("Nur Text"))};
        for (int value = 0; value < 2; ++value) {
          TInfoItem* row = addValueRow(t, texts[value], QByteArray(), 4, 3);
          // Tag2 holds the numeric text format, 0 for HTML and 1 for text only, the same number
          // the option is compared with.
          row->Tag2 = value;
          if (Options && int(Options->TextFormat()) == value) marked = row;
        }
        if (marked) marked->SetSelected(true);
      },
      [&] {
        if (marked) showText(t, marked->Caption);
      });
}

void TFillManager::UpdateSuchtextErgänzenInComboPanel(TComboPanel* ComboPanel) {
  TFillTarget t = targetOf(ComboPanel);
  TInfoItem* marked = nullptr;
  fill(
      t, Height::Set24, Errors::PassOn,
      [&] {
        const QString option = Options ? platform::fromCp1252(Options->Suchmaske()) : QString();
        for (const char* text : {"Keine Platzhalter", "Mit vorangestelltem Platzhalter",
                                 "Mit angehängtem Platzhalter", "Mit umschließenden Platzhaltern"}) {
          TInfoItem* row = addValueRow(t, LangText(QString::fromUtf8(text)), QByteArray(), 4, 3);
          // The stored option is compared with the translated caption, so it matches only when it
          // was saved in the wording now in use. Otherwise no row is marked and the edit keeps its
          // text.
          if (row->Caption == option) marked = row;
        }
        if (marked) marked->SetSelected(true);
      },
      [&] {
        if (marked) showText(t, marked->Caption);
      });
}

void TFillManager::UpdateJunkItemTypInComboPanel(TComboPanel* ComboPanel, const TJunkItem* JunkItem) {
  TFillTarget t = targetOf(ComboPanel);
  TInfoItem* marked = nullptr;
  fill(
      t, Height::Set24, Errors::PassOn,
      [&] {
        const QString current = JunkItem ? JunkItemTypeToString(JunkItem->JunkItemType()) : QString();
        for (int type = 0; type < 3; ++type) {
          TInfoItem* row = addValueRow(t, JunkItemTypeToString(type), QByteArray(), 4, 3);
          // The type is matched through its text, so the three types need distinct texts. Without
          // a junk item nothing is marked.
          if (JunkItem && row->Caption == current) marked = row;
        }
        if (marked) marked->SetSelected(true);
      },
      [&] {
        if (marked) showText(t, marked->Caption);
      });
}

void TFillManager::UpdateBetreffColorsInComboPanel(TComboPanel* ComboPanel) {
  TFillTarget t = targetOf(ComboPanel);
  fill(t, Height::Set24, Errors::PassOn, [&] {
    if (!LetterColors) return;
    const QString word = LangText(QStringLiteral("Textfarbe"));
    for (int i = 0; i < LetterColors->Count(); ++i) {
      TLetterColor* entry = LetterColors->GetItem(i);
      const QString letter = platform::fromCp1252(entry->Letter());
      TInfoItem* row = t.Add(kRowHeight, QByteArray());
      // Each row has two labels in the entry's colour, the letter and a sample word, so AddLabel()
      // is called directly and not through addLabel().
      FmxLabel* letterLabel =
          row->AddLabel(4, 3, 30, letter, QStringLiteral("Verdana"), 14, entry->Color(), TFontStyles(fsBold),
                        TTextAlign::Leading, QString(), nullptr, nullptr, QString());
      FmxLabel* wordLabel =
          row->AddLabel(40, 3, t.Width - 50, word, QStringLiteral("Verdana"), 14, entry->Color(),
                        TFontStyles(fsBold), TTextAlign::Leading, QString(), nullptr, nullptr, QString());
      // The row keeps both labels, so its letter and its word can be reached later without
      // searching the row's controls.
      row->TagObject = dynamic_cast<QObject*>(letterLabel);
      row->TagObject2 = dynamic_cast<QObject*>(wordLabel);
      // Neither label holds the full text, so the caption is joined here: the letter "A" gives "A
      // Textfarbe" before translation.
      row->Caption = letter + u' ' + word;
    }
  });
}

void TFillManager::UpdateImageAlignInComboPanel(TComboPanel* ComboPanel, const QString& aImageAlign) {
  fillImageAligns(targetOf(ComboPanel), aImageAlign);
}

void TFillManager::FillImageAlign(TComboRectangle* ComboRectangle, const QString& aImageAlign) {
  fillImageAligns(targetOf(ComboRectangle), aImageAlign);
}
