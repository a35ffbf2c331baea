// The IMAP-jobs view in an FMX form of its own (offscreen): the columns and their texts, the
// reverse order while unsorted and the sort order under the arrow, the search field that only
// refills, deleting with one question or by the row glyph, the error line, printing (which has
// no list printer), and the view as the main form makes it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QTemporaryDir>
#include <memory>

#include "ApplicationUtils.h"
#include "DateUtils.h"
#include "Defines.h"
#include "FMXForm.h"
#include "FMXPopupMenuUtils.h"
#include "FilterRecordsUtils.h"
#include "FmxCanvas.h"
#include "FmxForms.h"
#include "HCControlsUtils.h"
#include "IMAPJobsUtils.h"
#include "InfoPanelsMultiList.h"
#include "InfoPanelsUtils.h"
#include "KitDialogForm.h"
#include "LangUtils.h"
#include "LoggerUtils.h"
#include "MailKontenTblUtils.h"
#include "MyControlsImages.h"
#include "MyControlsUtils.h"
#include "TestSupport.h"
#include "TimerManagerUtils.h"
#include "ToolBarUtils.h"
#include "ViewIMAPJobsUtils.h"
#include "ViewInterfaces.h"
#include "ViewProtokollUtils.h"
#include "ViewServiceUtils.h"

namespace {

constexpr int kYes = 6;
constexpr int kNo = 7;

// Any call of a list printer is a fault here.
struct NoPrinter : IPrintManager {
  int calls = 0;
  QString PrintMails(TFilterRecords*, const QString&) override { return note(); }
  QString PrintKontakte(TFilterRecords*, const QString&) override { return note(); }
  QString PrintTermine(TFilterRecords*) override { return note(); }
  QString PrintEinstellungen() override { return note(); }
  QString PrintJunkItems() override { return note(); }
  QString note() {
    ++calls;
    return {};
  }
};

// A debug log of the test's own, in a string list.
class CapturedLog {
 public:
  CapturedLog() {
    const QString marker = dir.filePath(QStringLiteral("test.log"));
    if (testsupport::writeFile(marker, QByteArray()))
      log.CheckActive(marker, dir.filePath(QStringLiteral("test.log.txt")));
    saved = Logger;
    Logger = &log;
  }
  ~CapturedLog() { Logger = saved; }
  QStringList Texts() const {
    QStringList texts;
    for (const QString& row : log.Rows()) texts << row.section(u';', 4).trimmed();
    return texts;
  }

 private:
  QTemporaryDir dir;
  TLogger log;
  TLogger* saved = nullptr;
};

// Every file below a folder.
QStringList FilesBelow(const QString& Folder) {
  QStringList files;
  QDir dir(Folder);
  for (const QFileInfo& f : dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
    if (f.isDir())
      files << FilesBelow(f.filePath());
    else
      files << f.filePath();
  }
  return files;
}

class IMAPJobsView : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LangManager->LoadFromFile(QStringLiteral(VELMORA_SOURCE_DIR "/resources/Lang.txt")));
    form = std::make_unique<FmxForm>();
    form->resize(1700, 700);
    form->show();
    ClientAreaRectangle = form->BaseRectangle();
    IMAPJobs->Clear();
    MailKonten->Clear();
    SetPrintManager(&printer);
  }
  void TearDown() override {
    Fmx::setModalAnswerer(nullptr);
    view.reset();
    ClientAreaRectangle = nullptr;
    form.reset();
    SetPrintManager(nullptr);
    IMAPJobs->Clear();
    MailKonten->Clear();
  }

  TIMAPJob* Add(const QString& MailBox, double Stamp = 0) {
    TIMAPJob* job = IMAPJobs->Add();
    job->MailBox = MailBox;
    if (Stamp > 0) job->TimeStamp = Stamp;
    return job;
  }
  void Make() {
    view = std::make_unique<TViewIMAPJobs>(form.get(), nullptr, form->BaseRectangle(), form.get());
  }
  TMultiItem* Row(int Index) const { return view->MultiList->MultiItems->GetItem(Index); }
  // The mail boxes of the listed jobs in row order ("-" for a job that is gone).
  QStringList Rows() const {
    QStringList boxes;
    TMultiItems* rows = view->MultiList->MultiItems;
    for (int i = 0; i < rows->Count(); ++i) {
      const TIMAPJob* job = view->JobOfRow(rows->GetItem(i));
      boxes << (job ? job->MailBox : QStringLiteral("-"));
    }
    return boxes;
  }
  void ClickCaption(int Column) {
    view->ColumnOnClick(view->MultiList->MultiColumns()->GetItem(Column)->aLabel);
  }
  // Runs the view's pending deferred calls at once, after checking their delay.
  int FireTimers(int ExpectedDelay) {
    int fired = 0;
    for (int i = 0; i < TimerManager->TimeItems.Count(); ++i) {
      TTimeItem* item = TimerManager->TimeItems.GetItem(i);
      if (item->Ready || item->Cancelled() || item->Context() != view.get() || !item->Timer->isActive())
        continue;
      EXPECT_EQ(item->Timer->interval(), ExpectedDelay);
      item->Timer->stop();
      TimerManager->OwnOnTimer(item);
      ++fired;
    }
    return fired;
  }
  void AnswerQuestions(int Answer) {
    Fmx::setModalAnswerer([this, Answer](FmxModalDialog& D) {
      if (auto* kit = dynamic_cast<KitDialogForm*>(&D)) questions.append(kit->DialogText());
      D.done(Answer);
    });
  }
  // The row painted onto white.
  QImage Paint(TMultiItem* Row) {
    QImage image(1500, 38, QImage::Format_ARGB32);
    image.fill(0xFFFFFFFF);
    QPainter painter(&image);
    FmxCanvas canvas(painter);
    view->MultiItemRectangleOnPaint(Row->Rectangle.data(), canvas, QRectF(0, 0, 1500, 38));
    return image;
  }
  // Pixels of a colour in a band of rows.
  static int Count(const QImage& Image, int Top, int Bottom, QRgb Color) {
    int n = 0;
    for (int y = Top; y < Bottom; ++y)
      for (int x = 0; x < Image.width(); ++x) n += (Image.pixel(x, y) | 0xFF000000u) == (Color | 0xFF000000u);
    return n;
  }
  static int NonWhite(const QImage& Image, int Top, int Bottom) {
    int n = 0;
    for (int y = Top; y < Bottom; ++y)
      for (int x = 0; x < Image.width(); ++x) n += Image.pixel(x, y) != 0xFFFFFFFFu;
    return n;
  }

  NoPrinter printer;
  std::unique_ptr<FmxForm> form;
  std::unique_ptr<TViewIMAPJobs> view;
  QStringList questions;
};

TEST_F(IMAPJobsView, TheColumnsAndTheirTexts) {
  TMailKonto* konto = MailKonten->Add();
  konto->SetMailAdresse("anna@example.test");
  TIMAPJob* job = Add(QStringLiteral("INBOX"), EncodeDate(2026, 3, 7) + EncodeTime(9, 5, 3, 0));
  job->IMAPJobType = IMAPJobTypeMove;
  job->MailKontoID = konto->ID();
  job->MailID = "M-4711";
  job->TargetMailBox = QStringLiteral("Archiv/2026");
  job->JobIsReady = true;
  job->ReadyTimeStamp = EncodeDate(2026, 3, 7) + EncodeTime(9, 6, 0, 0);
  job->Info = "verschoben";
  Make();

  TMultiColumns* columns = view->MultiList->MultiColumns();
  struct Column {
    const char* Caption;
    float Width;
    TTextAlign Align;
    const char* Text;
  };
  const Column expected[] = {{"TimeStamp", 160, TTextAlign::Leading, "07.03.2026 09:05:03"},
                             {"Job", 120, TTextAlign::Leading, "Move"},
                             {"MailKonto", 160, TTextAlign::Leading, "anna@example.test"},
                             {"Mail", 300, TTextAlign::Leading, "M-4711"},
                             {"MailBox", 150, TTextAlign::Leading, "INBOX"},
                             {"TargetMailBox", 150, TTextAlign::Leading, "Archiv/2026"},
                             {"Ready", 60, TTextAlign::Center, "Ja"},
                             {"Ready-Time", 160, TTextAlign::Leading, "07.03.2026 09:06:00"},
                             {"Info", 120, TTextAlign::Leading, "verschoben"},
                             {"Versuche", 70, TTextAlign::Center, "0/1"}};
  ASSERT_EQ(columns->Count(), 10);
  for (int i = 0; i < 10; ++i) {
    const TMultiColumn* c = columns->GetItem(i);
    EXPECT_EQ(c->Caption(), QByteArray(expected[i].Caption));
    // "Info" takes the rest of the list's width.
    if (i == 8)
      EXPECT_GT(c->Width(), 100.0f);
    else
      EXPECT_EQ(c->Width(), expected[i].Width) << expected[i].Caption;
    EXPECT_EQ(c->TextAlign(), expected[i].Align) << expected[i].Caption;
    EXPECT_EQ(c->AutoSize(), i == 8) << expected[i].Caption;
    EXPECT_TRUE(c->UseSeparator());
    EXPECT_EQ(TViewIMAPJobs::ColumnText(job, c->PropertyName()), QString::fromUtf8(expected[i].Text))
        << expected[i].Caption;
  }
  EXPECT_EQ(columns->StartX, 16.0f);
  EXPECT_EQ(columns->SortColumn(), -1);
  EXPECT_EQ(columns->SortDirection(), SortDirectionDescending);

  // Not ready, no account of that ID, no ready time.
  job->JobIsReady = false;
  job->ReadyTimeStamp = 0;
  job->MailKontoID = "unbekannt";
  EXPECT_EQ(TViewIMAPJobs::ColumnText(job, "JobIsReady"), QStringLiteral("Nein"));
  EXPECT_EQ(TViewIMAPJobs::ColumnText(job, "ReadyTimeStamp"), QString());
  EXPECT_EQ(TViewIMAPJobs::ColumnText(job, "MailKontoID"), QString());
  // The tries: the limit only when there is one.
  job->TryCount = 3;
  job->MaxTrys = 0;
  EXPECT_EQ(TViewIMAPJobs::ColumnText(job, "TryCount"), QStringLiteral("3"));
  job->MaxTrys = 5;
  EXPECT_EQ(TViewIMAPJobs::ColumnText(job, "TryCount"), QStringLiteral("3/5"));

  // The tool bar: "Löschen" from x 320, "Drucken" at the right.
  ASSERT_NE(view->ButtonLöschen, nullptr);
  ASSERT_NE(view->ButtonDrucken, nullptr);
  EXPECT_EQ(view->ButtonLöschen->Left, 320.0f);
  EXPECT_EQ(view->ButtonLöschen->Caption, LangText(QStringLiteral("Löschen")));
  EXPECT_GT(view->ButtonDrucken->Left, 1000.0f);
}

TEST_F(IMAPJobsView, AnEmptyTableListsNothingAndFocusesNothing) {
  Make();
  EXPECT_EQ(view->MultiList->MultiItems->Count(), 0);
  EXPECT_EQ(view->MultiList->FocusedItem(), nullptr);
  EXPECT_EQ(view->FilterRecords->Count(), 0);
}

// Unsorted the newest job is on top; with a sort column the rows follow the arrow.
TEST_F(IMAPJobsView, ReverseOnlyWhileUnsortedAndSortedRowsFollowTheArrow) {
  Add(QStringLiteral("b"), EncodeDate(2026, 1, 2));
  Add(QStringLiteral("c"), EncodeDate(2026, 1, 3));
  Add(QStringLiteral("a"), EncodeDate(2026, 1, 1));
  Make();
  EXPECT_EQ(Rows(), QStringList({"a", "c", "b"}));
  // The row of the first job of the table has the focus.
  EXPECT_EQ(view->MultiList->FocusedItem(), Row(2));

  ClickCaption(4);  // MailBox: a new sort column keeps the direction (descending)
  EXPECT_EQ(view->MultiList->MultiColumns()->SortColumn(), 4);
  EXPECT_EQ(view->MultiList->MultiColumns()->SortDirection(), SortDirectionDescending);
  EXPECT_EQ(Rows(), QStringList({"c", "b", "a"}));
  EXPECT_EQ(view->MultiList->FocusedItem(), Row(0));
  ClickCaption(4);
  EXPECT_EQ(view->MultiList->MultiColumns()->SortDirection(), SortDirectionAscending);
  EXPECT_EQ(Rows(), QStringList({"a", "b", "c"}));
  ClickCaption(0);  // TimeStamp, ascending
  EXPECT_EQ(Rows(), QStringList({"a", "b", "c"}));
  ClickCaption(0);
  EXPECT_EQ(Rows(), QStringList({"c", "b", "a"}));

  // A new view starts unsorted again.
  view.reset();
  Make();
  EXPECT_EQ(Rows(), QStringList({"a", "c", "b"}));
}

TEST_F(IMAPJobsView, TypingRefillsAfter300MsAndFiltersNothing) {
  Add(QStringLiteral("INBOX"));
  Add(QStringLiteral("Gesendet"));
  Make();
  Add(QStringLiteral("Neu"));
  view->EditSuchen->SetText(QStringLiteral("I"));
  view->EditSuchen->SetText(QStringLiteral("IN"));
  // Until the timer fires the list stays as it was.
  EXPECT_EQ(Rows(), QStringList({"Gesendet", "INBOX"}));
  EXPECT_GE(FireTimers(300), 1);
  EXPECT_EQ(Rows(), QStringList({"Neu", "Gesendet", "INBOX"}));
  view->SearchEditOnClear(nullptr);
  EXPECT_TRUE(view->EditSuchen->Text().isEmpty());
  EXPECT_GE(FireTimers(300), 1);
  EXPECT_EQ(Rows().size(), 3);
}

TEST_F(IMAPJobsView, DeletingThreeAsksOnceWithThePluralAndRefillsAfterHalfASecond) {
  for (const char* box : {"A", "B", "C", "D"}) Add(QLatin1String(box));
  Make();
  ASSERT_EQ(Rows(), QStringList({"D", "C", "B", "A"}));
  view->MultiList->MultiItems->ClearSelections();
  for (int i : {0, 2, 3}) Row(i)->SetSelected(true);

  AnswerQuestions(kNo);
  view->ToolButtonOnClick(view->ButtonLöschen);
  EXPECT_EQ(questions, QStringList({"3 IMAPJobs wirklich löschen?"}));
  EXPECT_EQ(IMAPJobs->Count(), 4);

  questions.clear();
  AnswerQuestions(kYes);
  view->DeleteAllSelectedItems(nullptr);
  EXPECT_EQ(questions, QStringList({"3 IMAPJobs wirklich löschen?"}));
  ASSERT_EQ(IMAPJobs->Count(), 1);
  EXPECT_EQ(IMAPJobs->GetItem(0)->MailBox, QStringLiteral("C"));
  // Until the refill, the rows of deleted jobs paint nothing.
  EXPECT_EQ(Rows(), QStringList({"-", "C", "-", "-"}));
  EXPECT_EQ(NonWhite(Paint(Row(0)), 0, 38), 0);
  EXPECT_EQ(FireTimers(500), 1);
  EXPECT_EQ(Rows(), QStringList({"C"}));

  questions.clear();
  view->MultiList->MultiItems->ClearSelections();
  Row(0)->SetSelected(true);
  AnswerQuestions(kNo);
  view->DeleteAllSelectedItems(nullptr);
  EXPECT_EQ(questions, QStringList({"1 IMAPJob wirklich löschen?"}));
}

TEST_F(IMAPJobsView, TheRowGlyphDeletesItsJobAfterItsOwnQuestion) {
  Add(QStringLiteral("A"));
  Add(QStringLiteral("B"));
  Add(QStringLiteral("C"));
  Make();
  const float w = Row(1)->Rectangle->Width();
  struct Case {
    float X, Y;
    bool Shows;
  };
  for (const Case& c : {Case{w - 20, 20, false}, Case{w - 19, 11, false}, Case{w - 19, 27, false},
                        Case{w - 19, 11.5f, true}, Case{w - 5, 26, true}}) {
    view->UpdateListe();  // the glyph off the rows
    const TImageEx* before = view->DeleteImage;
    view->IMAPJobOnMouseMove(Row(1), {}, c.X, c.Y);
    EXPECT_EQ(view->DeleteImage != before, c.Shows) << c.X << " " << c.Y;
    if (c.Shows) {
      EXPECT_EQ(view->DeleteImage->X(), w - 20);
      EXPECT_EQ(view->DeleteImage->Y(), 12.0f);
    }
  }
  view->UpdateListe();
  Row(0)->SetSelected(true);
  view->IMAPJobOnMouseMove(Row(1), {}, w - 10, 20);
  AnswerQuestions(kNo);
  view->DeleteImageOnClick(view->DeleteImage);
  EXPECT_EQ(questions, QStringList({"IMAPJob wirklich löschen?"}));
  EXPECT_EQ(IMAPJobs->Count(), 3);
  // The click selected only that row.
  EXPECT_EQ(view->MultiList->SelectedCount(), 1);
  EXPECT_TRUE(Row(1)->Selected());

  view->IMAPJobOnMouseMove(Row(1), {}, w - 10, 20);
  AnswerQuestions(kYes);
  view->DeleteImageOnClick(view->DeleteImage);
  ASSERT_EQ(IMAPJobs->Count(), 2);
  EXPECT_EQ(IMAPJobs->GetItem(0)->MailBox, QStringLiteral("A"));
  EXPECT_EQ(IMAPJobs->GetItem(1)->MailBox, QStringLiteral("C"));
  // 200 ms later the row and its reference go, without a refill.
  Add(QStringLiteral("nicht gelistet"));
  EXPECT_EQ(FireTimers(200), 1);
  EXPECT_EQ(Rows(), QStringList({"C", "A"}));
  EXPECT_EQ(view->FilterRecords->Count(), 2);
}

TEST_F(IMAPJobsView, TheErrorLineIsInTheWarningColourAndEmptyWithoutError) {
  TIMAPJob* failed = Add(QStringLiteral("INBOX"));
  failed->Error = "IMAP-Server nicht erreichbar";
  Add(QStringLiteral("Gesendet"));
  Make();
  // Row 0 is the newest: the job without error.
  const QImage clean = Paint(Row(0));
  const QImage withError = Paint(Row(1));
  EXPECT_GT(NonWhite(clean, 3, 19), 0);
  EXPECT_EQ(NonWhite(clean, 21, 36), 0);
  EXPECT_GT(NonWhite(withError, 21, 36), 0);
  // Antialiased text: its core pixels are the warning colour.
  EXPECT_GT(Count(withError, 21, 36, DefaultWarningColor), 5);
  EXPECT_EQ(Count(withError, 3, 19, DefaultWarningColor), 0);
}

// There is no list printer for IMAP jobs: one line in the debug log, no file, no printer.
TEST_F(IMAPJobsView, DruckenWritesOneLogLineAndNothingElse) {
  Add(QStringLiteral("INBOX"));
  Make();
  const QStringList filesBefore = FilesBelow(testsupport::dataRoot());
  CapturedLog log;
  view->EditSuchen->SetText(QStringLiteral("such"));
  view->ToolButtonOnClick(view->ButtonDrucken);
  EXPECT_EQ(printer.calls, 0);
  const QStringList lines = log.Texts().filter(QStringLiteral("no list printer for IMAP jobs"));
  EXPECT_EQ(lines.size(), 1) << log.Texts().join(u'|').toStdString();
  EXPECT_EQ(FilesBelow(testsupport::dataRoot()), filesBefore);
}

// The three shell views as the main form makes them without a registered factory: the real
// ones, freed on every switch; "Drucken" in the main menu prints nothing while the IMAP-jobs view
// is live.
TEST(ShellViewsInTheMainForm, AreTheRealViewsMadeAfreshOnEverySwitch) {
  ASSERT_TRUE(LangManager->LoadFromFile(QStringLiteral(VELMORA_SOURCE_DIR "/resources/Lang.txt")));
  ViewFactories() = TViewFactories();
  IMAPJobs->Clear();
  IMAPJobs->Add()->MailBox = QStringLiteral("INBOX");
  NoPrinter printer;
  SetPrintManager(&printer);
  auto form = std::make_unique<TFireMonkeyForm>();
  form->resize(1300, 700);
  form->show();
  form->Initialisize();
  form->IsInitialisize = true;

  form->SwitchToView(QStringLiteral("IMAP-Jobs"));
  QPointer<TViewIMAPJobs> first = dynamic_cast<TViewIMAPJobs*>(ViewIMAPJobs);
  ASSERT_FALSE(first.isNull());
  EXPECT_EQ(first->Frame()->parentWidget(), ClientAreaRectangle->Widget());
  EXPECT_EQ(TitleLabel->Text(), QStringLiteral("IMAP-Jobs"));
  EXPECT_EQ(first->MultiList->MultiItems->Count(), 1);
  // F5 refills it.
  IMAPJobs->Add()->MailBox = QStringLiteral("Neu");
  quint16 f5 = 116;
  form->WM_KEYDOWN(f5, {});
  EXPECT_EQ(first->MultiList->MultiItems->Count(), 2);

  {
    CapturedLog log;
    form->FillAndOpenMainMenu();
    auto* menu = qobject_cast<TFMXPopupMenu*>(FMXPopupMenuMain.Object());
    ASSERT_NE(menu, nullptr);
    TInfoItem* drucken = nullptr;
    for (int i = 0; i < menu->ListPanel->InfoItems->Count(); ++i)
      if (menu->ListPanel->InfoItems->GetItem(i)->ID() == LangText(QStringLiteral("Drucken")).toUtf8())
        drucken = menu->ListPanel->InfoItems->GetItem(i);
    ASSERT_NE(drucken, nullptr);
    const QStringList filesBefore = FilesBelow(testsupport::dataRoot());
    drucken->OnClick(drucken);
    EXPECT_EQ(printer.calls, 0);
    EXPECT_TRUE(log.Texts().filter(QStringLiteral("list printer")).isEmpty());
    EXPECT_EQ(FilesBelow(testsupport::dataRoot()), filesBefore);
  }

  form->SwitchToView(QStringLiteral("Protokoll"));
  EXPECT_EQ(ViewIMAPJobs, nullptr);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull());
  EXPECT_NE(dynamic_cast<TViewProtokoll*>(ViewProtokoll), nullptr);
  EXPECT_EQ(TitleLabel->Text(), QStringLiteral("Ereignis-Protokoll"));
  form->SwitchToView(QStringLiteral("Dienst"));
  EXPECT_NE(dynamic_cast<TViewService*>(ViewService), nullptr);
  form->SwitchToView(QStringLiteral("IMAP-Jobs"));
  EXPECT_NE(dynamic_cast<TViewIMAPJobs*>(ViewIMAPJobs), first.data());

  form.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  SetPrintManager(nullptr);
  IMAPJobs->Clear();
}

}  // namespace
