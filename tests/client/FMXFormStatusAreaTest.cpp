// The status area of the FMX main form (offscreen): status texts, the progress bar, the
// service lamp and the lamps of the link servers with their pictures, hints and double click;
// the dialogs the form shows for the main window (answered through the FMX dialog answerer and
// the answering dialog service); the window services (modal state, open combos following a
// window move, deactivation, the control count, the mail list's selection colour).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "ApplicationUtils.h"
#include "ComboPanelsUtils.h"
#include "ControlCheckerUtils.h"
#include "Defines.h"
#include "DialogService.h"
#include "FMXForm.h"
#include "FmxForms.h"
#include "FmxShapes.h"
#include "GlyphFolder.h"
#include "GlyphPainter.h"
#include "HCControlsUtils.h"
#include "LangUtils.h"
#include "MailServerSocketUtils.h"
#include "MailServerTblUtils.h"
#include "MyControlsImages.h"
#include "MyControlsProgress.h"
#include "MyControlsUtils.h"
#include "MyEventHandlerUtils.h"
#include "ShowMessageFrm.h"
#include "ViewInterfaces.h"
#include "ViewStandIns.h"
#include "YesNoFrm.h"

namespace {

// Colours are written as alpha, red, green, blue, and the tests compare the whole value, so a
// label in transparent red would not pass for 0xFFFF0000.
constexpr TAlphaColor kBlack = 0xFF000000;
constexpr TAlphaColor kRed = 0xFFFF0000;

// Whether the image shows the glyph file's picture.
bool Shows(const FmxImage* Image, const char* Glyph) {
  // The path goes through GlyphFile, so the expected picture comes from the glyph folder in force
  // at the moment of the call. AMissingPictureLeavesTheLampAsItWas depends on this when it points
  // GlyphFolder elsewhere.
  const QImage file(GlyphFile(QString::fromLatin1(Glyph)));
  // A picture that cannot be loaded counts as not shown; without the null test an empty lamp would
  // match an absent file. Both sides are converted to one format because QImage treats images of
  // different formats as unequal even when their pixels agree.
  return !file.isNull() && Image &&
         Image->Bitmap().convertToFormat(QImage::Format_ARGB32) ==
             file.convertToFormat(QImage::Format_ARGB32);
}

FmxImage* LampOf(const TMailServerSocket* Entry) {
  // The cast gives nullptr when the control is no image, so the tests assert the result before
  // they use it.
  return dynamic_cast<FmxImage*>(fmxControl(Entry->FMXImage.data()));
}

// A shown main form whose initialisation has run, with the glyphs and texts of the program, and
// the program's tables of link servers and link entries emptied.
class StatusArea : public ::testing::Test {
 protected:
  // The form is shown and exposed before Initialisize runs, because the geometry checks need a
  // laid-out window. A failed assertion in here makes the framework skip the test body, while
  // TearDown still runs.
  void SetUp() override {
    ASSERT_TRUE(LangManager->LoadFromFile(QStringLiteral(VELMORA_SOURCE_DIR "/resources/Lang.txt")));
    // The folder is a global, so its value is kept before the next line replaces it; TearDown puts
    // it back for the tests that follow.
    SavedImageFolder = ImageFolder;
    ImageFolder = QCoreApplication::applicationDirPath() + QStringLiteral("/Images");
    glyphs::writeMissingDrawnGlyphs(ImageFolder + QStringLiteral("/16x16"));
    // Both tables belong to the whole program. Entries left by another test would add lamps to the
    // bar and shift the indexes that the tests pass to GetItem. The link entries point at their
    // servers, so they are emptied first.
    MailServerSockets->Clear();
    MailServers->Clear();
    Form = std::make_unique<TFireMonkeyForm>();
    Form->resize(1000, 700);
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    // This creates the progress panel and the service lamp; before it both pointers are null, as
    // StatusAreaBeforeInitialisation shows.
    Form->Initialisize();
    Form->IsInitialisize = true;
  }
  // The order matters: first the program-wide hooks go, whose lambdas refer to the fixture or to a
  // test's locals, then the tables while the form with the lamps still lives, then the form
  // itself.
  void TearDown() override {
    Fmx::setModalAnswerer(nullptr);
    DialogService::Install(nullptr);
    MyEventHandler->OnEditMailServerProtocol = nullptr;
    MailServerSockets->Clear();
    MailServers->Clear();
    Form.reset();
    // No event loop runs between two tests, so objects waiting for deferred deletion would pile up
    // into the next one; this delivers their deletion now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ImageFolder = SavedImageFolder;
  }

  // A link server named Name with its entry in the client's list of link entries.
  TMailServerSocket* AddLink(const QByteArray& Name) {
    // The order of the calls fixes the index: the server of the first call is
    // MailServers->GetItem(0), that of the second GetItem(1). The lamps in the bar follow the same
    // order.
    TMailServer* server = MailServers->Add();
    server->SetName(Name);
    server->SetIP("127.0.0.1");
    return MailServerSockets->AddEx(server);
  }
  // The rectangle that holds the service lamp and the server lamps. It may be asked for only after
  // Initialisize, since ProgressPanel is dereferenced without a check.
  FmxControl* Bar() const { return Form->ProgressPanel->Rectangle.data(); }

  std::unique_ptr<TFireMonkeyForm> Form;
  QString SavedImageFolder;
};

TEST_F(StatusArea, TextsShowInBlackAndErrorsInRed) {
  ASSERT_NE(BottomLabel, nullptr);
  Form->OnShowBottomText(nullptr, QStringLiteral("3 neue E-Mails"));
  EXPECT_EQ(BottomLabel->Text(), QStringLiteral("3 neue E-Mails"));
  EXPECT_EQ(BottomLabel->FontColor(), kBlack);
  Form->OnIndyIMAPManagerOnError(nullptr, QStringLiteral("IMAP: Anmeldung fehlgeschlagen"));
  EXPECT_EQ(BottomLabel->Text(), QStringLiteral("IMAP: Anmeldung fehlgeschlagen"));
  EXPECT_EQ(BottomLabel->FontColor(), kRed);
  // The label is still red from the error before, so this also shows that a plain text resets the
  // colour and does not merely replace the words.
  Form->OnShowUrl(nullptr, QStringLiteral("https://example.org/"));
  EXPECT_EQ(BottomLabel->Text(), QStringLiteral("https://example.org/"));
  EXPECT_EQ(BottomLabel->FontColor(), kBlack);
  // A fresh error gives the cleaning something to undo: both the text and the red colour have to
  // go.
  Form->OnIndyIMAPManagerOnError(nullptr, QStringLiteral("Fehler"));
  Form->OnCleanErrorDisplay(nullptr);
  EXPECT_EQ(BottomLabel->Text(), QString());
  EXPECT_EQ(BottomLabel->FontColor(), kBlack);

  // Without the label all four do nothing.
  FmxLabel* label = std::exchange(BottomLabel, nullptr);
  Form->OnShowBottomText(nullptr, QStringLiteral("weg"));
  Form->OnIndyIMAPManagerOnError(nullptr, QStringLiteral("weg"));
  Form->OnShowUrl(nullptr, QStringLiteral("weg"));
  Form->OnCleanErrorDisplay(nullptr);
  // With the pointer back in place the label can be read again. Its text is still empty, so none
  // of the four calls reached it by another way.
  BottomLabel = label;
  EXPECT_EQ(BottomLabel->Text(), QString());
}

TEST_F(StatusArea, InitialisationMakesTheProgressBarAndTheRedServiceLampOnce) {
  TProgressPanel* panel = Form->ProgressPanel;
  ASSERT_NE(panel, nullptr);
  ASSERT_NE(Bar(), nullptr);
  EXPECT_EQ(Bar()->ParentControl(), Form->BottomRectangle);
  EXPECT_EQ(Bar()->Align(), TAlignLayout::Right);
  // The bounds read left, top, right, bottom: nothing on the left, 3 above, 10 on the right and 3
  // below.
  EXPECT_EQ(Bar()->Margins(), (TBounds{0, 3, 10, 3}));
  EXPECT_EQ(Bar()->Width(), 200);
  // Right-aligned in the 23 high strip: 10 from the right edge, 3 from top and bottom.
  EXPECT_EQ(Bar()->X(), Form->BottomRectangle->Width() - 210);
  EXPECT_EQ(Bar()->Height(), 17);
  EXPECT_EQ(panel->Min(), 0u);
  EXPECT_EQ(panel->Max(), 100u);
  EXPECT_EQ(panel->Progress(), 0u);
  EXPECT_EQ(panel->ProgressRectangle->FillColor(), AccentColor);
  EXPECT_EQ(dynamic_cast<FmxRectangle*>(Bar())->FillColor(), Form->BottomRectangle->FillColor());

  FmxImage* lamp = Form->ImageServiceConnected;
  ASSERT_NE(lamp, nullptr);
  EXPECT_EQ(lamp->ParentControl(), Bar());
  EXPECT_EQ(lamp->Align(), TAlignLayout::Right);
  EXPECT_EQ(lamp->Margins(), (TBounds{0, 0, 1, 0}));
  EXPECT_EQ(lamp->Width(), 16);
  // The bar is 200 wide; less the right margin of 1 and the lamp's width of 16 this gives 183, the
  // position from which the other tests count the server lamps.
  EXPECT_EQ(lamp->X(), 200 - 1 - 16);
  EXPECT_TRUE(lamp->Visible());
  EXPECT_TRUE(Shows(lamp, "bullet_ball_glass_red.png"));
  EXPECT_EQ(lamp->Hint(), QStringLiteral("keine Verbindung zum Dienst"));
  EXPECT_EQ(lamp->Widget()->toolTip(), QStringLiteral("keine Verbindung zum Dienst"));

  // A second run keeps both.
  Form->CreateStatusAreaControls();
  EXPECT_EQ(Form->ProgressPanel, panel);
  EXPECT_EQ(Form->ImageServiceConnected, lamp);
  // Two children, the service lamp among them, are the base for the counts in other tests: two
  // link servers make it 4, and deleting one of them makes it 3.
  EXPECT_EQ(Bar()->Controls().size(), 2);
}

TEST_F(StatusArea, TheProgressRunsAndTheBarStaysAfterTheEnd) {
  TProgressPanel* panel = Form->ProgressPanel;
  // Hidden on purpose, so that the visible panel below can only come from OnReadBytesStart.
  panel->SetVisible(false);
  Form->OnReadBytesStart(5000);
  EXPECT_TRUE(panel->Visible());
  EXPECT_EQ(panel->Max(), 5000u);
  EXPECT_EQ(panel->Progress(), 0u);
  Form->OnReadBytesRead(2000);
  EXPECT_EQ(panel->Progress(), 2000u);
  // 2000 of 5000 bytes are 40 %, and 40 % of the 200 wide bar are 80.
  EXPECT_EQ(panel->ProgressRectangle->Width(), 80);
  Form->OnReadBytesEnd();
  // The end of a transfer empties the bar but does not hide it; the maximum is not checked here.
  EXPECT_EQ(panel->Progress(), 0u);
  EXPECT_EQ(panel->ProgressRectangle->Width(), 0);
  EXPECT_TRUE(panel->Visible());
  panel->SetVisible(false);
  Form->ShowProgressBar();
  EXPECT_TRUE(panel->Visible());
}

// The form is neither shown nor initialised, so its panel and lamp pointers are null. Reports can
// arrive this early and have to pass without effect instead of creating controls.
TEST(StatusAreaBeforeInitialisation, ProgressAndLampsDoNothing) {
  TFireMonkeyForm form;
  form.OnReadBytesStart(100);
  form.OnReadBytesRead(50);
  form.OnReadBytesEnd();
  form.ShowProgressBar();
  form.UpdateServiceConnected(true);
  // A table of its own keeps the program's list untouched. Since there is no bar to hold a lamp,
  // the entry must end without one.
  TMailServerSockets links;
  TMailServerSocket* entry = links.Add();
  form.SetMailServerSocketAmpel(entry, true);
  EXPECT_EQ(form.ProgressPanel, nullptr);
  EXPECT_EQ(form.ImageServiceConnected, nullptr);
  EXPECT_TRUE(entry->FMXImage.isNull());
}

TEST_F(StatusArea, TheServiceLampShowsTheLink) {
  FmxImage* lamp = Form->ImageServiceConnected;
  lamp->SetVisible(false);
  Form->UpdateServiceConnected(true);
  EXPECT_TRUE(lamp->Visible());
  EXPECT_TRUE(Shows(lamp, "bullet_ball_green.png"));
  EXPECT_EQ(lamp->Hint(), QStringLiteral("mit Dienst verbunden"));
  Form->UpdateServiceConnected(false);
  // A lost connection shows the plain red ball, while the lamp starts with the glass one,
  // bullet_ball_glass_red.png. The two states differ in their picture but share the same hint.
  EXPECT_TRUE(Shows(lamp, "bullet_ball_red.png"));
  EXPECT_EQ(lamp->Hint(), QStringLiteral("keine Verbindung zum Dienst"));
}

TEST_F(StatusArea, EachLinkServerGetsItsLampBesideTheServiceLamp) {
  TMailServerSocket* linked = AddLink("Relais Nord");
  // The name is given as Latin-1 bytes, where 0xFC is the letter ü. The literal is split because d
  // is a hexadecimal digit and would otherwise be read as part of the escape.
  TMailServerSocket* apart = AddLink(
      "Relais S\xFC"
      "d");
  linked->SetHandshakeState(HandshakeStateOk);
  // The link to the server is cut here so that the check below proves that the report finds the
  // server for the entry again and stores it.
  linked->MailServer = nullptr;
  Form->UpdateMailServerConnectionStates(nullptr);

  EXPECT_EQ(linked->MailServer, MailServers->GetItem(0));
  EXPECT_EQ(apart->MailServer, MailServers->GetItem(1));
  FmxImage* green = LampOf(linked);
  FmxImage* grey = LampOf(apart);
  ASSERT_NE(green, nullptr);
  ASSERT_NE(grey, nullptr);
  EXPECT_TRUE(Shows(green, "bullet_ball_glass_green.png"));
  EXPECT_EQ(green->Hint(), QStringLiteral("mit Server Relais Nord verbunden"));
  EXPECT_TRUE(Shows(grey, "bullet_ball_glass_grey.png"));
  EXPECT_EQ(grey->Hint(), QString::fromUtf8("Verbindung zum Server Relais Süd ist getrennt"));
  EXPECT_EQ(grey->Widget()->toolTip(), grey->Hint());
  // In a row from the right: the service lamp, then the servers in their order.
  for (FmxImage* lamp : {green, grey}) {
    EXPECT_EQ(lamp->ParentControl(), Bar());
    EXPECT_EQ(lamp->Width(), 16);
    EXPECT_TRUE(lamp->Visible());
  }
  EXPECT_EQ(Form->ImageServiceConnected->X(), 183);
  // Each lamp takes 17, its width of 16 and a margin of 1, so the first server stands at 166 and
  // the second at 149.
  EXPECT_EQ(green->X(), 183 - 17);
  EXPECT_EQ(grey->X(), 183 - 34);

  // A second report keeps each entry's lamp.
  Form->UpdateMailServerConnectionStates(nullptr);
  // The same control has to come back. A report that made new lamps would also raise the count of
  // children from 4 to 6.
  EXPECT_EQ(LampOf(linked), green);
  EXPECT_EQ(Bar()->Controls().size(), 4);
}

TEST_F(StatusArea, ARefusalTurnsTheLampYellowUntilTheServerLinks) {
  TMailServerSocket* entry = AddLink("Relais");
  // The first report for an entry creates its lamp, so the refusal below has a picture to change.
  Form->UpdateMailServerConnectionState(entry, false);
  FmxImage* lamp = LampOf(entry);
  ASSERT_NE(lamp, nullptr);

  // An ID the list does not hold changes nothing.
  Form->UpdateMailServerToMuchParticipants("00000000000000000000000000000000", "Relais");
  EXPECT_FALSE(entry->VomServerAbgelehnt);
  EXPECT_TRUE(Shows(lamp, "bullet_ball_glass_grey.png"));

  // The entry is found by its ID alone: the name passed here is a different one, yet the hint
  // below shows the name of the entry's own server.
  Form->UpdateMailServerToMuchParticipants(entry->ID(), "anderer Name");
  EXPECT_TRUE(entry->VomServerAbgelehnt);
  EXPECT_TRUE(Shows(lamp, "bullet_ball_glass_yellow.png"));
  EXPECT_EQ(lamp->Hint(), QStringLiteral("Der Server Relais hat die Verbindung abgelehnt"));
  // A report of no connection does not clear a refusal, so the lamp stays yellow instead of
  // turning grey. Only the successful link two lines further on ends that state.
  Form->UpdateMailServerConnectionState(entry, false);
  EXPECT_TRUE(Shows(lamp, "bullet_ball_glass_yellow.png"));
  Form->UpdateMailServerConnectionState(entry, true);
  EXPECT_TRUE(Shows(lamp, "bullet_ball_glass_green.png"));
  EXPECT_EQ(lamp->Hint(), QStringLiteral("mit Server Relais verbunden"));
  EXPECT_EQ(LampOf(entry), lamp);
}

// A picture whose file is missing leaves the lamp's picture as it was (a new lamp stays empty);
// the hint still follows the state.
TEST_F(StatusArea, AMissingPictureLeavesTheLampAsItWas) {
  // The pictures are removed from a temporary folder, so the glyphs that the other tests compare
  // with stay whole.
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString savedGlyphFolder = GlyphFolder;
  GlyphFolder = folder.path();
  // The complete set is drawn first and three files are taken out afterwards. The green pictures
  // remain, so a lamp can still change to a state whose file exists.
  glyphs::writeMissingDrawnGlyphs(GlyphFolder + QStringLiteral("/16x16"));
  for (const char* gone :
       {"bullet_ball_glass_grey.png", "bullet_ball_glass_yellow.png", "bullet_ball_red.png"})
    ASSERT_TRUE(QFile::remove(GlyphFile(QString::fromLatin1(gone))));

  TMailServerSocket* entry = AddLink("Relais");
  Form->UpdateMailServerConnectionState(entry, false);
  FmxImage* lamp = LampOf(entry);
  ASSERT_NE(lamp, nullptr);
  EXPECT_TRUE(lamp->Bitmap().isNull());
  EXPECT_EQ(lamp->Hint(), QStringLiteral("Verbindung zum Server Relais ist getrennt"));
  Form->UpdateMailServerConnectionState(entry, true);
  EXPECT_TRUE(Shows(lamp, "bullet_ball_glass_green.png"));
  // The picture and the hint part here: the yellow file is gone, so the lamp stays green, while
  // its hint already tells of the refusal.
  Form->UpdateMailServerToMuchParticipants(entry->ID(), "Relais");
  EXPECT_TRUE(Shows(lamp, "bullet_ball_glass_green.png"));
  EXPECT_EQ(lamp->Hint(), QStringLiteral("Der Server Relais hat die Verbindung abgelehnt"));

  // The lamp is first brought to plain green, a picture that differs from its initial one. That it
  // is still green after the second call shows that the absent red file changed nothing.
  Form->UpdateServiceConnected(true);
  Form->UpdateServiceConnected(false);
  EXPECT_TRUE(Shows(Form->ImageServiceConnected, "bullet_ball_green.png"));
  EXPECT_EQ(Form->ImageServiceConnected->Hint(), QStringLiteral("keine Verbindung zum Dienst"));
  // TearDown restores only ImageFolder, so this test puts GlyphFolder back itself.
  GlyphFolder = savedGlyphFolder;
}

TEST_F(StatusArea, ADeletedServerTakesItsLampAlong) {
  TMailServerSocket* first = AddLink("Erster");
  TMailServerSocket* second = AddLink("Zweiter");
  Form->UpdateMailServerConnectionStates(nullptr);
  // The guarded pointer turns null when the widget is destroyed, which is how the test sees the
  // lamp go. The entry is checked for a lamp before LampOf's result is dereferenced.
  QPointer<QWidget> gone = first->FMXImage.data() ? LampOf(first)->Widget() : nullptr;
  ASSERT_FALSE(gone.isNull());
  FmxImage* kept = LampOf(second);
  EXPECT_EQ(kept->X(), 183 - 34);

  // The lamp has to be destroyed within this call: the next check follows directly, with no event
  // loop in between that could carry out a deferred deletion.
  MailServerSockets->DeleteMailServerSocketOfMailServer(MailServers->GetItem(0));
  EXPECT_TRUE(gone.isNull());
  // The remaining lamp moves up beside the service lamp.
  EXPECT_EQ(kept->X(), 183 - 17);
  EXPECT_EQ(Bar()->Controls().size(), 3);

  // So does a reload of the whole list from the service.
  MailServerSockets->Clear();
  EXPECT_EQ(Bar()->Controls().size(), 2);
}

TEST_F(StatusArea, ADoubleClickOnALampOpensItsServersProtocol) {
  // Two servers are needed to show that each lamp opens its own protocol. The second one is
  // clicked first, so a handler that simply took the first server would fail.
  TMailServerSocket* other = AddLink("Anderer");
  TMailServerSocket* entry = AddLink("Relais");
  Form->UpdateMailServerConnectionStates(nullptr);
  QList<TMailServer*> opened;
  // The handler fills a local list by reference, so it must not outlive the test; TearDown takes
  // it out.
  MyEventHandler->OnEditMailServerProtocol = [&](TPersistent*, TMailServer* Server) { opened << Server; };
  QWidget* lamp = LampOf(entry)->Widget();
  QTest::mouseDClick(lamp, Qt::LeftButton, {}, QPoint(8, 8));
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(opened.first(), entry->MailServer);
  EXPECT_EQ(opened.first()->Name(), QByteArray("Relais"));
  QTest::mouseDClick(LampOf(other)->Widget(), Qt::LeftButton, {}, QPoint(8, 8));
  ASSERT_EQ(opened.size(), 2);
  EXPECT_EQ(opened.last(), other->MailServer);
}

// --- dialogs

class StatusAreaDialogs : public StatusArea {
 protected:
  // Answers every FMX dialog: records its kind, text and the form's modal state, then clicks
  // the button at Button.
  void AnswerWith(int Button) {
    // The dialogs block their caller, so everything to be seen while one is open has to be noted
    // in here. The records are appended, so a test with several dialogs finds them in the order of
    // their appearance.
    Fmx::setModalAnswerer([this, Button](FmxModalDialog& D) {
      Kinds << D.DialogKind();
      Texts << D.DialogText();
      ModalOpen << Form->IsModalFormOpen();
      Form->CheckFMXModal();
      // A real mouse click on the button ends the dialog, so the button's own handling is tested
      // too. In the yes/no dialog index 0 answers yes and index 1 no.
      QTest::mouseClick(D.DialogButtons().at(Button), Qt::LeftButton);
    });
  }
  QStringList Kinds;
  QStringList Texts;
  QList<bool> ModalOpen;
};

TEST_F(StatusAreaDialogs, TheUpdateQuestionAsksThreeLinesAndAnswersJa) {
  AnswerWith(0);
  EXPECT_FALSE(Form->IsModalFormOpen());
  EXPECT_TRUE(Form->CanInstallUpdate("2.16"));
  EXPECT_EQ(Kinds, QStringList{QStringLiteral("TfrmYesNo")});
  EXPECT_EQ(Texts.value(0), QString::fromUtf8("Es ist ein neues Update für Velmora-Mail vorhanden.\r\n"
                                              "Möchten Sie jetzt die Installation durchführen?\r\n"
                                              "Version 2.16"));
  EXPECT_EQ(ModalOpen, QList<bool>{true});
  EXPECT_FALSE(Form->IsModalFormOpen());
  EXPECT_FALSE(YesNoFormOpen);
  // This replaces the earlier answerer, and the same question now returns false.
  AnswerWith(1);
  EXPECT_FALSE(Form->CanInstallUpdate("2.17"));
}

TEST_F(StatusAreaDialogs, MessagesShowTheInfoAndTheDeletionCount) {
  AnswerWith(0);
  // The text arrives as Latin-1 bytes and the dialog has to show it as Grüße. The literal is split
  // because e would be read as a further hexadecimal digit.
  Form->ShowInfo(
      "Gr\xFC\xDF"
      "e");
  Form->OnAfterDeletePop3(nullptr, 1);
  // Zero takes the plural wording, just as 12 does; the singular is for exactly one mail.
  Form->OnAfterDeletePop3(nullptr, 0);
  Form->OnAfterDeletePop3(nullptr, 12);
  EXPECT_EQ(Kinds, QStringList(4, QStringLiteral("TfrmShowMessage")));
  EXPECT_EQ(Texts, (QStringList{QString::fromUtf8("Grüße"), QString::fromUtf8("1 E-Mail wurde gelöscht"),
                                QString::fromUtf8("0 E-Mails wurden gelöscht"),
                                QString::fromUtf8("12 E-Mails wurden gelöscht")}));
  EXPECT_EQ(ModalOpen, QList<bool>(4, true));
  EXPECT_FALSE(MessageFormOpen);
}

TEST_F(StatusAreaDialogs, TheFileQuestionsShareTheirFolderAndFillTheEdit) {
  auto owned = std::make_unique<AnsweringDialogService>();
  // The service takes ownership on Install, so a plain pointer is kept to script and question it.
  // It stays valid until TearDown installs nullptr.
  AnsweringDialogService* answers = owned.get();
  DialogService::Install(std::move(owned));
  // The answers are used up in the order in which they are scripted: two accepted file names, then
  // a cancelled question.
  answers->Script({mrOk, true, QStringLiteral("/daten/bilder/neu.png"), {}, {}});
  answers->Script({mrOk, true, QStringLiteral("/daten/bilder/liste.txt"), {}, {}});
  answers->Script({mrOk, false, QString(), {}, {}});

  auto* edit = new TEditEx(Form->BaseRectangle()->Widget());
  // Disabled first, so that the check further down shows that a chosen file enables the edit.
  edit->SetEnabled(false);
  // Both events count into one number. It has to stay 0, as the form fills in the name without
  // reporting it as a change by the user.
  int changes = 0;
  edit->OnChange = [&](TSender) { ++changes; };
  edit->OnChangeTracking = [&](TSender) { ++changes; };

  EXPECT_EQ(Form->OnGetGraficFileName(QStringLiteral("alt.png"), edit, QStringLiteral("/daten/bilder")),
            QStringLiteral("/daten/bilder/neu.png"));
  EXPECT_EQ(edit->text(), QStringLiteral("/daten/bilder/neu.png"));
  EXPECT_TRUE(edit->isEnabled());
  EXPECT_EQ(changes, 0);
  // Right after the picture question, all files and the folder that question set.
  EXPECT_EQ(Form->OnGetFileName(QString(), nullptr, QString()), QStringLiteral("/daten/bilder/liste.txt"));
  // Cancelled: empty, the edit untouched.
  EXPECT_EQ(Form->OnGetGraficFileName(QStringLiteral("x.png"), edit, QStringLiteral("/anders")), QString());
  EXPECT_EQ(edit->text(), QStringLiteral("/daten/bilder/neu.png"));

  const QList<DialogQuestion>& q = answers->Questions();
  ASSERT_EQ(q.size(), 3);
  const QString pictures = QStringLiteral(
      "All Files (*.*)|*.*|PNG Files (*.png)|*.png|BMP Files (*.bmp)|*.bmp|JPG Files (*.jpg)|*.jpg|GIF Files "
      "(*.gif)|*.gif");
  EXPECT_EQ(q[0].QuestionKind, DialogQuestion::Kind::OpenFile);
  EXPECT_EQ(q[0].Filter, pictures);
  // The filter lists label and pattern in turn, separated by bars. Qt wants the labels alone,
  // joined by two semicolons, because it reads the pattern from the parentheses in the label.
  EXPECT_EQ(
      QtDialogService::QtFilter(q[0].Filter),
      QStringLiteral("All Files (*.*);;PNG Files (*.png);;BMP Files (*.bmp);;JPG Files (*.jpg);;GIF Files "
                     "(*.gif)"));
  EXPECT_EQ(q[0].Text, QStringLiteral("/daten/bilder"));
  EXPECT_EQ(q[0].Initial, QStringLiteral("alt.png"));
  EXPECT_EQ(q[1].Filter, QString());
  // The second call passed an empty folder, so this value is the one the picture question left
  // behind. The filter, in contrast, was emptied again.
  EXPECT_EQ(q[1].Text, QStringLiteral("/daten/bilder"));
  EXPECT_EQ(q[1].Initial, QString());
  EXPECT_EQ(q[2].Filter, pictures);
  EXPECT_EQ(q[2].Text, QStringLiteral("/anders"));
}

// --- window services

class StatusAreaCombos : public StatusArea {
 protected:
  TComboPanel* Panel(FmxForm* On) {
    auto* combo =
        new TComboPanel(On, On->BaseRectangle(), nullptr, 20, 30, 200, 150, 26, QString(), 0, 0, {}, nullptr,
                        nullptr, false, false, 0xFFFFFFFF, 0xFFF0FFFF, 0xFFC0C0C0, true, false, false);
    AddRows(combo);
    return combo;
  }
  TComboRectangle* Rectangle(FmxForm* On) {
    auto* combo = new TComboRectangle(On, On->BaseRectangle(), 300, 30, 180, 28, 120, QString(), 0, 0,
                                      nullptr, nullptr, false, false, false);
    AddRows(combo);
    return combo;
  }
  // A template, because the two combo classes are filled through the same AddItem call; the rows
  // carry their index as text.
  template <class Combo>
  static void AddRows(Combo* C) {
    for (int i = 0; i < 3; ++i) C->AddItem(20, false, false, QByteArray::number(i));
  }
};

TEST_F(StatusAreaCombos, AWindowMoveTakesTheOpenListsAlong) {
  TComboPanel* panel = Panel(Form.get());
  EXPECT_FALSE(Form->IsComboPanelExpanded());
  panel->SetExpanded(true);
  EXPECT_TRUE(Form->IsComboPanelExpanded());
  const QPoint before = panel->frmFlying->pos();
  // The arguments are the old and the new position of the window. The list moves by their
  // difference: 130 - 100 = 30 to the right and 90 - 100 = -10, that is 10 up.
  Form->OnWM_WINDOWPOSCHANGING(nullptr, 100, 100, 130, 90);
  EXPECT_EQ(panel->frmFlying->pos(), before + QPoint(30, -10));

  // Opening the rectangle closes the panel; its list follows alone.
  TComboRectangle* rectangle = Rectangle(Form.get());
  rectangle->SetExpanded(true);
  // Both positions are taken after the rectangle has opened, so the next move shows which list
  // still counts as open. It amounts to 125 - 130 = -5 and 95 - 90 = 5.
  const QPoint panelAt = panel->frmFlying->pos();
  const QPoint rectangleAt = rectangle->frmFlying->pos();
  Form->OnWM_WINDOWPOSCHANGING(nullptr, 130, 90, 125, 95);
  EXPECT_EQ(rectangle->frmFlying->pos(), rectangleAt + QPoint(-5, 5));
  EXPECT_EQ(panel->frmFlying->pos(), panelAt);

  // Losing the focus closes every open list.
  Form->ApplicationOnDeactivate();
  EXPECT_FALSE(rectangle->Expanded());
  delete panel;
}

TEST_F(StatusAreaCombos, TheMainFormOnlyMoveLeavesTheListsOfOtherWindows) {
  FmxForm other;
  other.setGeometry(100, 100, 600, 400);
  other.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));

  TComboPanel* foreign = Panel(&other);
  foreign->SetExpanded(true);
  const QPoint foreignAt = foreign->frmFlying->pos();
  // The panel belongs to another window, so this variant must not move its list although the
  // position changes by 40 and 20.
  Form->WM_WINDOWPOSCHANGINGOnlyMainForm(nullptr, 0, 0, 40, 20);
  EXPECT_EQ(foreign->frmFlying->pos(), foreignAt);
  // The same move for every window moves it.
  Form->OnWM_WINDOWPOSCHANGING(nullptr, 0, 0, 40, 20);
  EXPECT_EQ(foreign->frmFlying->pos(), foreignAt + QPoint(40, 20));
  delete foreign;

  TComboRectangle* own = Rectangle(Form.get());
  own->SetExpanded(true);
  const QPoint ownAt = own->frmFlying->pos();
  Form->WM_WINDOWPOSCHANGINGOnlyMainForm(nullptr, 40, 20, 30, 25);
  EXPECT_EQ(own->frmFlying->pos(), ownAt + QPoint(-10, 5));

  // A combo panel of this form still registered but closed moves nothing and lets the
  // rectangle move; one of another form ends the call before the rectangle.
  TComboPanel* mine = Panel(Form.get());
  // The panel is registered by hand because it was never opened. This gives the case of a
  // registered panel whose list is closed.
  ActiveComboPanel.Set(mine);
  Form->WM_WINDOWPOSCHANGINGOnlyMainForm(nullptr, 30, 25, 31, 25);
  // The move adds 31 - 30 = 1 to the right, so the offset from the start goes from -10 to -9.
  EXPECT_EQ(own->frmFlying->pos(), ownAt + QPoint(-9, 5));
  TComboPanel* theirs = Panel(&other);
  ActiveComboPanel.Set(theirs);
  Form->WM_WINDOWPOSCHANGINGOnlyMainForm(nullptr, 31, 25, 50, 50);
  // The window moved by 19 and 25, yet the offset stays at -9 and 5: the registered panel of the
  // other window ended the call early.
  EXPECT_EQ(own->frmFlying->pos(), ownAt + QPoint(-9, 5));
  // The slot is emptied before the panels are deleted, so it refers to neither of them afterwards.
  ActiveComboPanel.Clear();
  delete mine;
  delete theirs;
}

TEST_F(StatusArea, TheControlCountIsTheCheckersCountBelowTheBase) {
  const int count = Form->GetControlsCount();
  // Counting also sets the checker's parent to the form's base, which is the root from which it
  // counts.
  EXPECT_EQ(ControlChecker->ParentFMX.data(), Form->BaseRectangle()->Widget());
  EXPECT_GT(count, 5);
  CreateLabel(Form.get(), Form->BottomRectangle, QStringLiteral("mehr"), 0, 0, 10, QString(), 12, 0, {},
              TTextAlign::Leading, false, 0, 0);
  // Compared with the earlier count instead of a fixed number, so new controls on the form do not
  // break the test.
  EXPECT_EQ(Form->GetControlsCount(), count + 1);
}

TEST_F(StatusArea, TheColourGoesToTheLiveMailView) {
  // Sent before the switch to the mail view, the colour has no view to go to; the call must simply
  // pass.
  Form->OnClickColor(nullptr, 0xFF112233);
  Form->SwitchToView(QStringLiteral("E-Mails"));
  ASSERT_NE(ViewMails, nullptr);
  auto* view = qobject_cast<TViewStandIn*>(ViewMails->AsObject());
  ASSERT_NE(view, nullptr);
  Form->OnClickColor(nullptr, 0xFF445566);
  EXPECT_TRUE(view->Calls().contains(QStringLiteral("SetMultiListSelectedColor FF445566")))
      << view->Calls().join(u'|').toStdString();
}

}  // namespace
