// The contacts view in an FMX form of its own (offscreen): search, sorting by the captions and
// its state across instances, the column file, the tool buttons, the row menu, deleting with
// the FMX question answered, photos and their offset, the delete glyph, printing.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "ApplicationUtils.h"
#include "Defines.h"
#include "FMXForm.h"
#include "FilterRecordsUtils.h"
#include "FmxCanvas.h"
#include "FmxForms.h"
#include "InfoPanelsMultiList.h"
#include "KitDialogForm.h"
#include "KontakteTblUtils.h"
#include "LangUtils.h"
#include "MyControlsUtils.h"
#include "MyEventHandlerUtils.h"
#include "PopupHelperUtils.h"
#include "TimerManagerUtils.h"
#include "ToolBarUtils.h"
#include "ViewInterfaces.h"
#include "ViewKontakteUtils.h"
#include "WindowsUtils.h"

namespace {

// Results with which the tests close a question, handed to done() of the dialog.
constexpr int kYes = 6;
constexpr int kNo = 7;

// Gives each test a view in its own form and replaces what lies around it: the editor event and
// the printer only record, and questions are answered at once. A test adds its contacts first and
// then calls Make(), so that the first fill finds them. Delayed updates don't run by waiting but
// through FireTimers(), which also checks the delay.
class KontakteView : public ::testing::Test {
 protected:
  void SetUp() override {
    // A folder of its own: the layout file must not meet another test's.
    savedDatabaseFolder = DatabaseFolder;
    ASSERT_TRUE(database.isValid());
    DatabaseFolder = database.path();
    ASSERT_TRUE(LangManager->LoadFromFile(QStringLiteral(VELMORA_SOURCE_DIR "/resources/Lang.txt")));
    form = std::make_unique<FmxForm>();
    form->resize(1400, 700);
    ClientAreaRectangle = form->BaseRectangle();
    Kontakte->Clear();
    // -1 means no sorting. Both sort settings live outside the view and would carry over from the
    // test before.
    ViewKontakteProps->SetSortColumn(-1);
    ViewKontakteProps->SetSortDirection(SortDirectionAscending);
    // Only records the contact and the sender, so no editor opens. The lambda holds this fixture,
    // which is why TearDown() takes it out again.
    MyEventHandler->OnEditKontakt = [this](TPersistent* Sender, TKontakt* K) {
      edited.append(K);
      editSenders.append(Sender);
    };
    printer.Test = this;
    SetPrintManager(&printer);
  }
  // The order matters. The view goes before the form that holds its frame, and while
  // DatabaseFolder still names the temporary folder, because freeing a view writes its column file
  // there. The hooks that point into the fixture are taken out before it dies.
  void TearDown() override {
    Fmx::setModalAnswerer(nullptr);
    view.reset();
    ClientAreaRectangle = nullptr;
    form.reset();
    MyEventHandler->OnEditKontakt = nullptr;
    SetPrintManager(nullptr);
    Kontakte->Clear();
    DatabaseFolder = savedDatabaseFolder;
  }

  TKontakt* Add(const QString& Name, const QString& Mail = QString(), const QString& Street = QString(),
                const QString& Town = QString()) {
    TKontakt* k = Kontakte->Add();
    k->SetAnzeigename(Name);
    k->SetEmailAdresse(Mail);
    k->SetStrasse(Street);
    k->SetOrt(Town);
    return k;
  }
  void Make() {
    // The new view is built before the assignment frees an old one, so a test that wants a second
    // view calls view.reset() first. Otherwise the old one would write its column file only after
    // the new one had read it.
    view = std::make_unique<TViewKontakte>(form.get(), form.get(), form->BaseRectangle(), nullptr);
  }
  // The listed names in row order.
  QStringList Rows() const {
    QStringList names;
    TMultiItems* rows = view->MultiList->MultiItems;
    for (int i = 0; i < rows->Count(); ++i) {
      // A row knows its contact only by the ID in TagString. Once the contact is deleted the
      // lookup gives null and the row is listed as "-", which shows rows still waiting for a
      // refill.
      const TKontakt* k = Kontakte->KontaktOfID(rows->GetItem(i)->TagString.toLatin1());
      names << (k ? k->Anzeigename() : QStringLiteral("-"));
    }
    return names;
  }
  // Index counts the listed rows, which differ from the positions in Kontakte once the list is
  // sorted or filtered.
  TMultiItem* Row(int Index) const { return view->MultiList->MultiItems->GetItem(Index); }
  // Runs the view's pending deferred calls at once, after checking their delay.
  void FireTimers(int ExpectedDelay) {
    int fired = 0;
    for (int i = 0; i < TimerManager->TimeItems.Count(); ++i) {
      TTimeItem* item = TimerManager->TimeItems.GetItem(i);
      // Leaves out calls already run or cancelled, those of other owners and those whose timer is
      // stopped.
      if (item->Ready || item->Cancelled() || item->Context() != view.get() || !item->Timer->isActive())
        continue;
      EXPECT_EQ(item->Timer->interval(), ExpectedDelay);
      // Stopped before the call is run by hand, so that the event loop can't run it a second time.
      item->Timer->stop();
      TimerManager->OwnOnTimer(item);
      ++fired;
    }
    // Fails when nothing was pending, so each use also proves that the step before it scheduled an
    // update.
    EXPECT_GT(fired, 0);
  }
  void Search(const QString& Text) {
    // Setting the text only schedules the update; the rows change when the 300 ms call is run.
    view->EditSuchen->SetText(Text);
    FireTimers(300);
  }
  void ClickCaption(int Column) {
    view->ColumnOnClick(view->MultiList->MultiColumns()->GetItem(Column)->aLabel);
  }
  // Answers every FMX question with Answer and records its text.
  void AnswerQuestions(int Answer) {
    // Stays in force until the next call or TearDown(). Dialogs of another kind are answered too,
    // but their text is not recorded.
    Fmx::setModalAnswerer([this, Answer](FmxModalDialog& D) {
      if (auto* kit = dynamic_cast<KitDialogForm*>(&D)) questions.append(kit->DialogText());
      D.done(Answer);
    });
  }
  // A menu row: its menu ID (equal to its text), or "-" for a separator.
  static QString MenuEntry(const TInfoItem* Item) {
    if (Item->Caption.isEmpty()) return QStringLiteral("-");
    EXPECT_EQ(Item->TagString2, Item->Caption);
    return Item->TagString2;
  }
  // The leftmost x where the row paints anything between y 3 and 19.
  int FirstInkX(TMultiItem* Row) {
    QImage image(1400, 42, QImage::Format_ARGB32);
    image.fill(0xFFFFFFFF);
    {
      // The block ends the painter before the pixels are read.
      QPainter painter(&image);
      FmxCanvas canvas(painter);
      view->MultiItemRectangleOnPaint(Row->Rectangle.data(), canvas, QRectF(0, 0, 1400, 42));
    }
    // Goes column by column from the left, so the first pixel that isn't white gives the smallest
    // x. A row that paints nothing in the band yields -1.
    for (int x = 0; x < image.width(); ++x)
      for (int y = 3; y < 19; ++y)
        if (image.pixel(x, y) != 0xFFFFFFFFu) return x;
    return -1;
  }

  // The list printer: notes the contacts and the search text it gets.
  struct Printer : IPrintManager {
    KontakteView* Test = nullptr;
    QString PrintMails(TFilterRecords*, const QString&) override { return {}; }
    QString PrintKontakte(TFilterRecords* Records, const QString& Suchtext) override {
      // Cleared first, so the list holds the last print only and not the sum of several.
      Test->printed.clear();
      for (int i = 0; i < Records->Count(); ++i)
        Test->printed.append(
            static_cast<TKontakt*>(Records->GetItem(i)->VisibleCollectionItem)->Anzeigename());
      Test->printedSearch = Suchtext;
      return {};
    }
    QString PrintTermine(TFilterRecords*) override { return {}; }
    QString PrintEinstellungen() override { return {}; }
    QString PrintJunkItems() override { return {}; }
  } printer;
  QTemporaryDir database;
  QString savedDatabaseFolder;
  std::unique_ptr<FmxForm> form;
  std::unique_ptr<TViewKontakte> view;
  // Bare pointers into Kontakte, usable only as long as the contact there has not been deleted.
  QList<TKontakt*> edited;
  QList<TPersistent*> editSenders;
  QStringList printed;
  // Starts with a text no test searches for, so that "not printed" differs from printing with an
  // empty search.
  QString printedSearch = QStringLiteral("(nicht gedruckt)");
  QStringList questions;
};

TEST_F(KontakteView, SearchesDisplayNameAddressAndStreetOnly) {
  Add("Müller", "a@example.de");
  Add("MUELLER", "b@example.de");
  Add("Schmidt", "mueller@example.de");
  Add("Weber", "c@example.de", "Müllerstraße 3");
  Add("Becker", "d@example.de", "Hauptstraße 1", "Müllheim");
  Add("Fischer", "e@example.de");
  Make();
  EXPECT_EQ(Rows(), QStringList({"Müller", "MUELLER", "Schmidt", "Weber", "Becker", "Fischer"}));
  struct Case {
    const char* Text;
    QStringList Expected;
  };
  for (const Case& c : {Case{"ü", {"Müller", "MUELLER", "Schmidt", "Weber"}},
                        Case{"müll", {"Müller", "MUELLER", "Schmidt", "Weber"}},
                        Case{"heim", {}},  // the town is not searched
                        Case{"HAUPT", {"Becker"}},
                        Case{"", {"Müller", "MUELLER", "Schmidt", "Weber", "Becker", "Fischer"}}}) {
    Search(QString::fromUtf8(c.Text));
    EXPECT_EQ(Rows(), c.Expected) << c.Text;
    EXPECT_EQ(view->FilterRecords->Count(), c.Expected.size());
  }
  // Kept contacts are marked.
  Search(QStringLiteral("Fischer"));
  // Index 5 is Fischer in the order of adding. The mark sits on the contact itself, so it can be
  // read without the rows.
  EXPECT_EQ(Kontakte->GetItem(5)->IntegerA(), 1);
  EXPECT_EQ(Kontakte->GetItem(0)->IntegerA(), 0);
  // Every change schedules its own update; clearing empties the field.
  view->SearchEditOnClear(nullptr);
  EXPECT_TRUE(view->EditSuchen->Text().isEmpty());
  FireTimers(300);
  EXPECT_EQ(Rows().size(), 6);
}

TEST_F(KontakteView, CaptionsSortAndTheStateOutlivesTheView) {
  Add("Berta", "z@example.de");
  Add("anton", "y@example.de");
  Add("Cäsar", "x@example.de");
  Make();
  const QStringList unsorted = {"Berta", "anton", "Cäsar"};
  EXPECT_EQ(Rows(), unsorted);
  ClickCaption(0);
  EXPECT_EQ(Rows(), QStringList({"Berta", "Cäsar", "anton"}));  // bytes: upper case first
  EXPECT_EQ(view->MultiList->MultiColumns()->SortColumn(), 0);
  ClickCaption(0);
  EXPECT_EQ(Rows(), QStringList({"anton", "Cäsar", "Berta"}));
  EXPECT_EQ(ViewKontakteProps->SortDirection(), SortDirectionDescending);
  // The addresses z, y, x in descending order give the same rows as the order of adding. The rows
  // alone would therefore not prove the sort; the check of SortColumn() does.
  ClickCaption(1);  // another column in the current direction
  EXPECT_EQ(Rows(), QStringList({"Berta", "anton", "Cäsar"}));
  EXPECT_EQ(ViewKontakteProps->SortColumn(), 1);

  // Switching away and back: a new instance lists unsorted, the direction kept.
  view.reset();
  // The new view sets the sort column back to -1 but takes over the direction.
  Make();
  EXPECT_EQ(Rows(), unsorted);
  EXPECT_EQ(ViewKontakteProps->SortColumn(), -1);
  EXPECT_EQ(ViewKontakteProps->SortDirection(), SortDirectionDescending);
  EXPECT_EQ(view->MultiList->MultiColumns()->SortDirection(), SortDirectionDescending);
  // Only a second click on the same column turns the direction. This is the first click for the
  // new view, so it sorts in the kept descending order.
  ClickCaption(0);
  EXPECT_EQ(Rows(), QStringList({"anton", "Cäsar", "Berta"}));
}

TEST_F(KontakteView, TheColumnFileIsWrittenAndReadBack) {
  Add("Anna", "anna@example.de");
  Make();
  TMultiColumns* columns = view->MultiList->MultiColumns();
  ASSERT_EQ(columns->Count(), 9);
  const char* properties[] = {"Anzeigename", "EmailAdresse", "Vorname", "Nachname", "Strasse",
                              "Plz",         "Ort",          "Telefon", "Mobile"};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(columns->GetItem(i)->PropertyName(), properties[i]);
  // Captions are bytes in Latin-1, where 0xDF is "ß". The literal is split because the "e" would
  // otherwise be read as another hex digit of the escape.
  EXPECT_EQ(columns->GetItem(4)->Caption(), QByteArray("Stra\xDF"
                                                       "e"));
  EXPECT_TRUE(columns->GetItem(1)->AutoSize());
  EXPECT_FALSE(columns->GetItem(1)->UseSeparator());
  EXPECT_EQ(columns->GetItem(5)->Width(), 60.0f);
  columns->GetItem(5)->SetWidth(77);
  columns->Move(6, 0);
  // Freeing the view writes the layout.
  QFile::remove(TViewKontakte::ColumnsFileName());
  view.reset();
  ASSERT_TRUE(QFile::exists(TViewKontakte::ColumnsFileName()));

  Make();
  columns = view->MultiList->MultiColumns();
  ASSERT_EQ(columns->Count(), 9);
  // Moving column 6 to the front pushes the columns before it one place to the right: "Ort" is now
  // at 0, and "Plz" with its width of 77 has gone from 5 to 6.
  EXPECT_EQ(columns->GetItem(0)->PropertyName(), "Ort");
  EXPECT_EQ(columns->GetItem(6)->Width(), 77.0f);
}

TEST_F(KontakteView, AColumnOfAnUnknownPropertyIsEmptyAndDoesNotSort) {
  {
    // Writes a layout by hand before the view exists. "Wohnort" is none of the nine property names
    // the view uses by default.
    TMultiColumns columns;
    columns.AddObject("Anzeigename", "", "Anzeigename", TTextAlign::Leading, 200, false, true);
    columns.AddObject("Wohnort", "", "Wohnort", TTextAlign::Leading, 200, false, true);
    ASSERT_TRUE(columns.SaveToFile(TViewKontakte::ColumnsFileName()));
  }
  Add("Zora");
  Add("Anna");
  Make();
  // Two columns and not nine: the file replaces the default set as a whole.
  ASSERT_EQ(view->MultiList->MultiColumns()->Count(), 2);
  ClickCaption(1);
  // The order of adding remains. Had the click sorted by name, Anna would come first.
  EXPECT_EQ(Rows(), QStringList({"Zora", "Anna"}));
  // Only the first column paints: nothing right of it.
  QImage image(1400, 42, QImage::Format_ARGB32);
  image.fill(0xFFFFFFFF);
  {
    QPainter painter(&image);
    FmxCanvas canvas(painter);
    view->MultiItemRectangleOnPaint(Row(0)->Rectangle.data(), canvas, QRectF(0, 0, 1400, 42));
  }
  // Everything from the left edge of the second column onwards must stay white.
  const float second = view->MultiList->MultiColumns()->ColumnX(1);
  bool ink = false;
  for (int x = int(second); x < 1400; ++x)
    for (int y = 3; y < 19; ++y) ink = ink || image.pixel(x, y) != 0xFFFFFFFFu;
  EXPECT_FALSE(ink);
  // The counter-check: the row does paint its first column, so the white area isn't the result of
  // a row that paints nothing at all.
  EXPECT_NE(FirstInkX(Row(0)), -1);
}

TEST_F(KontakteView, ToolButtonsFollowTheActiveContact) {
  TKontakt* anna = Add("Anna");
  Add("Bert");
  Make();
  // Reads the four buttons in the order new, edit, delete, print.
  const auto states = [this] {
    return QList<bool>({view->ButtonNeu->Enabled(), view->ButtonBearbeiten->Enabled(),
                        view->ButtonLöschen->Enabled(), view->ButtonDrucken->Enabled()});
  };
  EXPECT_EQ(view->ActiveKontakt, nullptr);
  // Without an active contact only editing and deleting are off; a new contact and printing don't
  // need one.
  EXPECT_EQ(states(), QList<bool>({true, false, false, true}));
  view->ItemOnClick(Row(0));
  EXPECT_EQ(view->ActiveKontakt, anna);
  EXPECT_EQ(states(), QList<bool>({true, true, true, true}));

  // The buttons' places: from 320, "Drucken" at the right.
  EXPECT_EQ(view->ButtonNeu->Rectangle->X(), 320.0f);
  // 320 plus a width of 100 ends at 420, which leaves 10 pixels before the next button at 430.
  EXPECT_EQ(view->ButtonNeu->Rectangle->Width(), 100.0f);
  EXPECT_EQ(view->ButtonBearbeiten->Rectangle->X(), 430.0f);
  EXPECT_EQ(view->ButtonLöschen->Rectangle->X(), 524.0f);
  EXPECT_EQ(view->ButtonDrucken->Rectangle->X(), view->FrameRectangle->Width() - 174);

  // "Bearbeiten" and "Neuer Kontakt" raise the hub's editor event.
  view->ToolButtonOnClick(view->ButtonBearbeiten);
  // This button adds a contact and makes it the active one before the editor event is raised,
  // which is why the count goes from 2 to 3 and the event gets the new contact.
  view->ToolButtonOnClick(view->ButtonNeu);
  ASSERT_EQ(edited.size(), 2);
  EXPECT_EQ(edited[0], anna);
  EXPECT_EQ(edited[1]->Anzeigename(), "Neuer Kontakt");
  EXPECT_EQ(Kontakte->Count(), 3);
  EXPECT_EQ(view->ActiveKontakt, edited[1]);
  EXPECT_EQ(editSenders[0], static_cast<TPersistent*>(view.get()));
  // A double click edits the row's contact.
  view->ItemOnDblClick(Row(1));
  // Nothing is sorted, so the added contact doesn't move Bert from row 1.
  EXPECT_EQ(edited.last()->Anzeigename(), "Bert");
}

TEST_F(KontakteView, RightClickOnOneOfSeveralSelectedRowsKeepsThem) {
  for (const char* name : {"A", "B", "C", "D"}) Add(name);
  Make();
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  // One selected: the right click selects its row and offers "Bearbeiten" too.
  view->ItemOnMouseDown(Row(2), TMouseButton::mbRight, {}, 20, 20);
  EXPECT_TRUE(Row(2)->Selected());
  EXPECT_FALSE(Row(0)->Selected());
  EXPECT_EQ(view->ActiveKontakt->Anzeigename(), "C");
  ASSERT_NE(view->PopupHelper->ListPanel, nullptr);
  QStringList menu;
  for (int i = 0; i < view->PopupHelper->ListPanel->InfoItems->Count(); ++i)
    menu << MenuEntry(view->PopupHelper->ListPanel->InfoItems->GetItem(i));
  EXPECT_EQ(menu, QStringList({"Bearbeiten", "-", "Löschen", "Drucken"}));
  view->PopupHelper->ClosePopup();

  view->MultiList->MultiItems->ClearSelections();
  Row(0)->SetSelected(true);
  Row(1)->SetSelected(true);
  Row(3)->SetSelected(true);
  // Emptied by hand to make the next check count: a right click that selected its row would set B
  // here.
  view->ActiveKontakt = nullptr;
  view->ItemOnMouseDown(Row(1), TMouseButton::mbRight, {}, 20, 20);
  // The clicked row is one of the three selected ones, so neither the selection nor the active
  // contact changes.
  EXPECT_EQ(view->MultiList->SelectedCount(), 3);
  EXPECT_EQ(view->ActiveKontakt, nullptr);
  menu.clear();
  for (int i = 0; i < view->PopupHelper->ListPanel->InfoItems->Count(); ++i)
    menu << MenuEntry(view->PopupHelper->ListPanel->InfoItems->GetItem(i));
  // With several rows selected, editing and the separator below it drop out, since editing takes
  // one contact.
  EXPECT_EQ(menu, QStringList({"Löschen", "Drucken"}));

  // The menu's "Drucken" prints the list.
  TInfoItem* print = view->PopupHelper->ListPanel->InfoItems->GetItem(1);
  view->PopupHelperOnClick(view->PopupHelper, print);
  // All four contacts are printed although three rows are selected: printing goes by the list and
  // not by the selection.
  EXPECT_EQ(printed, QStringList({"A", "B", "C", "D"}));
  view->PopupHelper->ClosePopup();
}

TEST_F(KontakteView, DeletingThreeAsksOnceAndRefillsAfterHalfASecond) {
  for (const char* name : {"A", "B", "C", "D"}) Add(name);
  Make();
  view->MultiList->MultiItems->ClearSelections();
  for (int i : {0, 2, 3}) Row(i)->SetSelected(true);
  // Makes D the active contact, so that the later check for null shows that deleting clears it.
  // The click may alter the selection, so the three rows are selected again afterwards.
  view->ItemOnClick(Row(3));
  view->MultiList->MultiItems->ClearSelections();
  for (int i : {0, 2, 3}) Row(i)->SetSelected(true);

  AnswerQuestions(kNo);
  view->ToolButtonOnClick(view->ButtonLöschen);
  EXPECT_EQ(questions, QStringList({"3 Kontakte wirklich löschen?"}));
  // Answering no leaves all four contacts in place.
  EXPECT_EQ(Kontakte->Count(), 4);

  AnswerQuestions(kYes);
  questions.clear();
  // The direct call asks the same question as the tool button did.
  view->DeleteAllSelectedItems(nullptr);
  EXPECT_EQ(questions, QStringList({"3 Kontakte wirklich löschen?"}));
  EXPECT_EQ(Kontakte->Count(), 1);
  EXPECT_EQ(view->ActiveKontakt, nullptr);
  // Until the refill the rows of deleted contacts paint nothing, and printing hands over the
  // living contacts only.
  EXPECT_EQ(Rows(), QStringList({"-", "B", "-", "-"}));
  EXPECT_EQ(FirstInkX(Row(0)), -1);
  view->Drucken();
  EXPECT_EQ(printed, QStringList({"B"}));
  // Deleting only schedules the refill, here after 500 ms; up to then the list keeps its four
  // rows.
  FireTimers(500);
  EXPECT_EQ(Rows(), QStringList({"B"}));

  // One selected row: the singular.
  questions.clear();
  view->MultiList->MultiItems->ClearSelections();
  Row(0)->SetSelected(true);
  AnswerQuestions(kNo);
  view->DeleteAllSelectedItems(nullptr);
  // The count also decides the wording: 1 gives "Kontakt", 3 gave "Kontakte".
  EXPECT_EQ(questions, QStringList({"1 Kontakt wirklich löschen?"}));
}

TEST_F(KontakteView, TheDeleteGlyphShowsInItsZoneAndDeletesItsContact) {
  Add("A");
  Add("B");
  Add("C");
  Make();
  const float w = Row(1)->Rectangle->Width();
  struct Case {
    float X, Y;
    bool Shows;
  };
  // The cases enclose the borders of the zone. Across, w - 20 is still outside and w - 19 inside;
  // down, 11 is outside, 11.5 and 26 are inside and 27 is outside again.
  for (const Case& c : {Case{w - 20, 20, false}, Case{w - 19, 11, false}, Case{w - 19, 27, false},
                        Case{w - 19, 11.5f, true}, Case{w - 5, 26, true}}) {
    view->FillListe();  // the glyph back in the frame
    const TImageEx* before = view->DeleteImage;
    view->KontaktOnMouseMove(Row(1), {}, c.X, c.Y);
    // Showing the glyph puts another object in DeleteImage, so comparing the pointers tells
    // whether it appeared.
    EXPECT_EQ(view->DeleteImage != before, c.Shows) << c.X << " " << c.Y;
    if (c.Shows) {
      // The glyph carries the ID of its contact, so a click on it can find what to delete without
      // asking for the row.
      EXPECT_EQ(view->DeleteImage->TagString, QString::fromLatin1(Kontakte->GetItem(1)->ID()));
      EXPECT_EQ(view->DeleteImage->X(), w - 20);
      EXPECT_EQ(view->DeleteImage->Y(), 12.0f);
      // Moving on inside the zone of the same row, or off it, keeps the glyph there.
      const TImageEx* shown = view->DeleteImage;
      view->KontaktOnMouseMove(Row(1), {}, w - 2, 20);
      view->KontaktOnMouseMove(Row(1), {}, 5, 5);
      EXPECT_EQ(view->DeleteImage, shown);
    }
  }
  TMultiItem* row = Row(1);
  view->KontaktOnMouseMove(row, {}, w - 10, 20);
  AnswerQuestions(kYes);
  view->DeleteImageOnClick(view->DeleteImage);
  // This question has no number, unlike the one for the selected rows.
  EXPECT_EQ(questions, QStringList({"Kontakt wirklich löschen?"}));
  EXPECT_EQ(Kontakte->Count(), 2);
  EXPECT_EQ(view->MultiList->SelectedCount(), 1);
  // The refill after a click on the glyph comes after 200 ms, not after the 500 ms of deleting a
  // selection.
  FireTimers(200);
  EXPECT_EQ(Rows(), QStringList({"A", "C"}));
  EXPECT_EQ(view->FilterRecords->Count(), 2);
}

TEST_F(KontakteView, PhotosShiftEveryFirstColumnOnceOneWasListed) {
  TKontakt* plain = Add("Ohne Bild");
  TKontakt* withPhoto = Add("Mit Bild");
  // The flag alone isn't enough: as long as no file exists, the view counts no image and the rows
  // keep their left edge.
  withPhoto->SetShowFoto(true);
  Make();
  EXPECT_FALSE(view->HasImages);  // no photo file yet
  const int left = FirstInkX(Row(0));
  EXPECT_GE(left, 16);
  EXPECT_LT(left, 16 + 10);

  if (MyApplicationManager->FotosFolder.isEmpty())
    MyApplicationManager->FotosFolder = MyProgramDataFolder + "/Fotos";
  // The ID is set before CreateFotoFileName() is called, so the name belongs to the contact as the
  // view will find it.
  withPhoto->SetID("0123456789abcdef0123456789ABCDEF");
  const QString file = withPhoto->CreateFotoFileName();
  ASSERT_FALSE(file.isEmpty());
  QDir().mkpath(QFileInfo(file).absolutePath());
  QImage photo(40, 40, QImage::Format_ARGB32);
  photo.fill(0xFFCC2020);
  ASSERT_TRUE(photo.save(file));
  view->UpdateListe();
  EXPECT_TRUE(view->HasImages);
  EXPECT_TRUE(Row(1)->HasImage);
  EXPECT_FALSE(Row(0)->HasImage);
  // Row 0 has no photo itself but moves with the others, which keeps the names in line. The shift
  // is 30 pixels, with one pixel of tolerance: if the text began at 18, it must now begin at 47 or
  // later.
  EXPECT_GE(FirstInkX(Row(0)), left + 30 - 1);
  // Hidden by a search, the photo still shifts the rows.
  Search(QStringLiteral("Ohne"));
  EXPECT_EQ(Rows(), QStringList({"Ohne Bild"}));
  EXPECT_GE(FirstInkX(Row(0)), left + 30 - 1);
  // A new view starts without.
  view.reset();
  // Deleted before the next view is made, since the contact still has its flag and would bring the
  // image back. The file also lies outside the temporary folder, so nothing else would clear it
  // away.
  QFile::remove(file);
  Make();
  EXPECT_FALSE(view->HasImages);
  (void)plain;
}

TEST_F(KontakteView, PrintingHandsOverTheListInOrderAndTheSearch) {
  Add("Zeta", "z@example.de");
  Add("Alpha", "a@example.de");
  Add("Omega", "o@example.de");
  Make();
  ClickCaption(0);
  // All three names contain an "a", so the search drops none of them. The test can thus check the
  // sorted order and the handed-over text together.
  Search(QStringLiteral("a"));
  view->ToolButtonOnClick(view->ButtonDrucken);
  EXPECT_EQ(printed, QStringList({"Alpha", "Omega", "Zeta"}));
  EXPECT_EQ(printedSearch, "a");
  // The stand-in printer writes nothing.
  SetPrintManager(nullptr);
  // The earlier print filled this list; only after emptying it does an empty list prove that the
  // fixture's printer was not called again.
  printed.clear();
  view->Drucken();
  EXPECT_TRUE(printed.isEmpty());
}

TEST_F(KontakteView, FreedViewCancelsItsPendingRefill) {
  Add("A");
  Make();
  view->EditSuchen->SetText(QStringLiteral("x"));
  TTimeItem* pending = nullptr;
  for (int i = 0; i < TimerManager->TimeItems.Count(); ++i)
    if (TimerManager->TimeItems.GetItem(i)->Context() == view.get())
      pending = TimerManager->TimeItems.GetItem(i);
  ASSERT_NE(pending, nullptr);
  view.reset();
  // Freeing the view only marks the entry as cancelled. The entry itself stays in the manager's
  // list, so it can still be read here.
  EXPECT_TRUE(pending->Cancelled());
}

TEST_F(KontakteView, KeysGoThroughTheList) {
  Add("A");
  Add("B");
  Add("C");
  Make();
  // The first row is focused after filling; Down moves on and makes its contact active.
  quint16 key = 40;
  view->HandleKey(key, {});
  // One step down from the first row: the active contact is B and not A.
  EXPECT_EQ(view->ActiveKontakt->Anzeigename(), "B");
  EXPECT_TRUE(view->ButtonBearbeiten->Enabled());
  // Enter opens the focused row's contact while the form is the active one (offscreen the
  // platform may leave it inactive).
  form->show();
  form->activateWindow();
  QTest::qWaitForWindowActive(form.get());
  // A click on a row takes the focus from the search field, so that the list gets the keys.
  view->ItemOnClick(Row(1));
  key = 13;
  view->HandleKey(key, {});
  // The result of Enter is checked only when the form really became active; otherwise this part is
  // passed over.
  if (Fmx::activeForm() == form.get()) {
    ASSERT_EQ(edited.size(), 1);
    EXPECT_EQ(edited[0]->Anzeigename(), "B");
  }
  AnswerQuestions(kNo);
  view->MultiList->MultiItems->ClearSelections();
  Row(1)->SetSelected(true);
  Row(2)->SetSelected(true);
  // With two rows selected, the Delete key leads to the same question as the tool button. The
  // answer is no, so all three contacts remain.
  key = 46;
  view->HandleKey(key, {});
  EXPECT_EQ(questions, QStringList({"2 Kontakte wirklich löschen?"}));
  EXPECT_EQ(Kontakte->Count(), 3);
}

// The view as the main form makes it: registered as main() registers it, freed on every switch
// and made afresh, its column file written by the first instance and read by the next.
TEST(KontakteViewInTheMainForm, IsMadeByItsFactoryAndFreedOnEverySwitch) {
  // Runs without the fixture, so this test saves, sets and restores the shared state itself.
  ASSERT_TRUE(LangManager->LoadFromFile(QStringLiteral(VELMORA_SOURCE_DIR "/resources/Lang.txt")));
  QTemporaryDir database;
  const QString savedDatabaseFolder = DatabaseFolder;
  DatabaseFolder = database.path();
  Kontakte->Clear();
  Kontakte->Add()->SetAnzeigename(QStringLiteral("Zora"));
  Kontakte->Add()->SetAnzeigename(QStringLiteral("Anna"));
  // The main form makes the view through this entry, so it must be set before the first switch to
  // "Kontakte".
  ViewFactories().Kontakte = CreateViewKontakte;
  auto form = std::make_unique<TFireMonkeyForm>();
  form->resize(1300, 700);
  form->show();
  form->Initialisize();
  form->IsInitialisize = true;

  form->SwitchToView(QStringLiteral("Kontakte"));
  // A QPointer turns null when its object is deleted, which lets the test see below that the view
  // is really gone.
  QPointer<TViewKontakte> first = dynamic_cast<TViewKontakte*>(ViewKontakte);
  ASSERT_FALSE(first.isNull());
  EXPECT_EQ(first->parent(), form.get());
  EXPECT_EQ(first->Frame()->parentWidget(), ClientAreaRectangle->Widget());
  EXPECT_TRUE(first->Frame()->isVisible());
  EXPECT_EQ(first->MultiList->MultiItems->Count(), 2);
  // Sorts by name so that the second view has something to reset; otherwise the check for -1 would
  // pass without proving anything.
  first->ColumnOnClick(first->MultiList->MultiColumns()->GetItem(0)->aLabel);
  first->MultiList->MultiColumns()->GetItem(2)->SetWidth(55);
  // As the file is removed while the first view lives, the one found after the switch was written
  // by freeing that view.
  QFile::remove(TViewKontakte::ColumnsFileName());

  form->SwitchToView(QStringLiteral("Dienst"));
  EXPECT_EQ(ViewKontakte, nullptr);
  // The switch clears ViewKontakte at once, but the object is deleted through a posted event. It
  // is delivered here by hand because no event loop runs in between.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull());
  EXPECT_TRUE(QFile::exists(TViewKontakte::ColumnsFileName()));

  form->SwitchToView(QStringLiteral("Kontakte"));
  auto* second = dynamic_cast<TViewKontakte*>(ViewKontakte);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->MultiList->MultiColumns()->GetItem(2)->Width(), 55.0f);
  EXPECT_EQ(ViewKontakteProps->SortColumn(), -1);
  QStringList names;
  for (int i = 0; i < second->MultiList->MultiItems->Count(); ++i)
    names << Kontakte->KontaktOfID(second->MultiList->MultiItems->GetItem(i)->TagString.toLatin1())
                 ->Anzeigename();
  // The order of adding again, although the first view was sorted by name.
  EXPECT_EQ(names, QStringList({"Zora", "Anna"}));

  // The form and its current view go first, while DatabaseFolder still names the temporary folder,
  // because the view writes its columns as it is freed. Only then are the factories, the contacts
  // and the folder put back.
  form.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ViewFactories() = TViewFactories();
  Kontakte->Clear();
  DatabaseFolder = savedDatabaseFolder;
}

}  // namespace
