// The main window's bindings of the event hub and of the mail engine (offscreen): the table
// against the lists it must bind, the forwards to the FMX main form with and without the
// form, the handlers that do their own work, the engine's events and the extra bindings.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <memory>

#include "ApplicationUtils.h"
#include "DialogService.h"
#include "FMXForm.h"
#include "FmxForms.h"
#include "FmxShapes.h"
#include "ICSHelp.h"
#include "IMAPJobsUtils.h"
#include "KategorienUtils.h"
#include "LangUtils.h"
#include "LocalFolderUtils.h"
#include "MailKontenTblUtils.h"
#include "MailManagerUtils.h"
#include "MailServerTblUtils.h"
#include "MainFrm.h"
#include "MyControlsProgress.h"
#include "MyControlsUtils.h"
#include "MyEventHandlerUtils.h"
#include "OptionsUtils.h"
#include "ProtocolCapture.h"
#include "ServiceConnectorUtils.h"
#include "ServiceLinkUtils.h"
#include "ShellUtils.h"
#include "SocketMessagesUtils.h"
#include "SpeicherManagerUtils.h"
#include "TagesProtokollTbl.h"
#include "TermineTblUtils.h"
#include "TestSupport.h"
#include "ViewInterfaces.h"
#include "ViewMailPropsUtils.h"
#include "ViewServiceUtils.h"
#include "ViewStandIns.h"
#include "WatchManagerUtils.h"

namespace {

// The events the window must bind, as the lists of its design give them, one group a line:
// the dialog openers, the closers and updates of open hosts, the forwards to the FMX main
// form, the three bound straight to the FMX form's handlers, the forwards to the service
// connector, the handlers that do their own work, and the mail engine's events.
const char* const kBindingLists = R"(
Dialog: OnShowMail OnPrintMail OnNewMail OnAnswhereMail OnShowMailTechnisch OnShowSearchManager
  OnEditSignatur OnEditKontakt OnEditTermin OnEditJunkItem OnOrdnerAbonnieren OnEditHTMLTable
  OnEditHTMLLinie OnEditHTMLBild OnShowErinnerung OnEditMailServerProtocol OnEditMailMessage
  OnOpenImportDateItems OnOpenExportDateItems OnFotoBearbeiten OnOpenVCard OnVisitenKarteZuordnen
  OnEditVisitenKarte OnShowInfo OnGetColorPicker
Closer: OnCloseFireMonkeyFormShowMail OnCloseFireMonkeyFormAnswhereMail OnCloseAnyWindowFromMail
  OnCloseAnyWindowFromDateItem OnInfoDeleteMailServer OnUpdateKontaktVisitenKarte
  OnUpdateKontaktCropImage OnAnyChildWindowCound
FMX: OnUpdateMainBar OnUpdateMainView OnRepaintMainView OnEditKontaktFrmIsClose OnEditTerminFrmIsClose
  OnEditJunkItemFrmIsClose OnRefreshKalender OnAfterDeletePop3 OnCleanErrorDisplay
  OnUpdateIMAPConnenctionState OnIndyIMAPManagerOnError OnUpdateMailStateInView
  OnUpdateGelesenStateInView OnShowBottomText OnShowUrl OnGetFileName OnGetGraficFileName
  OnWM_WINDOWPOSCHANGING OnShowProgressBar OnIsModalDialogOpen OnIsModalFormOpen OnReadBytesStart
  OnReadBytesRead OnReadBytesEnd OnUpdateServiceConnectionState OnUpdateMailServerConnectionState
  OnUpdateMailServerConnectionStates OnUpdateMailServerToMuchParticipants
  OnUpdateMailServerUnknownParticipant
FMXStatic: OnServiceOptionsIsLoaded OnServiceValuesIsLoaded OnTagesProtokollIsLoaded
Service: OnSendMailServerToService OnSendMailMessageToService OnSendMailKontoToService
  OnSendMailKontoIndexToService OnSendLocalFoldersToService OnSendKategorieToService
  OnSendKontaktGruppeToService OnSendDateItemsGroupToService OnSendDateItemToService
  OnSendJunkItemToService OnSendOptionsToService OnUpdateMail OnRestartService OnGetServiceOptions
  OnTakeServiceOptions OnGetServiceValues OnGetTagesProtokoll OnAddToSearchManager
OwnWork: OnInfoRestartApp OnMainformPosition OnGetCursorPos OnDoMouseMove OnMouseClick OnShutDown
  OnShowMessage OnShellExecuteSimple OnReadyDownloadMails OnSetForegroundWindow OnSaveFiles
  OnMailsAbrufen OnDownloadThisAccount OnMailsBeiProviderLöschen OnShowAttachment
  OnConvertOfficeToHTML OnShowPop3Balloon OnSendDateItem OnGetSystemImage OnTakeDragDrop
  OnTakeCheckedKontakte OnNeuerVCardKontakt OnDeleteMail OnIMAPAnswheredMailState
  OnOrdnerAlsGelesenMarkieren OnSetCaption OnCheckOnlineUpdate OnNotConnectedMailMessage
Engine: OnNewMail OnDownloadMailsBegin OnDownloadMailsNext OnDownloadMailsEnd OnDoSendMail
  OnDoDeleteMail OnDoNewMailBox OnReadySMTP OnDoMoveMail OnDoRenameMailBox OnDoDeleteMailBox
  OnSmtpStateEvent
)";

// Group -> names, in the order of the text.
QMap<QString, QStringList> parseLists(const QString& Text) {
  // A word that ends with a colon opens a group, and the words after it go into that group until
  // the next one opens. Line breaks count as plain blanks, so a long group may wrap: "Closer:
  // OnA\n OnB" gives groups["Closer"] = {OnA, OnB}. The map sorts its keys, so only the order of
  // the names inside a group survives, not the order of the groups.
  QMap<QString, QStringList> groups;
  QString group;
  for (const QString& word : Text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
    if (word.endsWith(u':'))
      group = word.chopped(1);
    else
      groups[group] << word;
  }
  return groups;
}

// Brings the window's table into the same shape as parseLists, so the two can be compared group by
// group. Rows of different groups may be mixed in the table, but two rows swapped inside one group
// change the result.
QMap<QString, QStringList> tableGroups() {
  QMap<QString, QStringList> groups;
  for (const TfrmMain::TEventBinding& row : TfrmMain::EventBindings())
    groups[QString::fromUtf8(row.Group)] << QString::fromUtf8(row.Name);
  return groups;
}

// Swaps the process-wide dialog service for one that answers by itself, so a question asked by a
// handler cannot block a test. Tests here build their window as a local variable, which is gone
// again before TearDown runs; a bare TfrmMain is enough where only the bindings matter, and
// StartedWindow serves where views or accounts are needed.
class MainWindowEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    // Install hands back the service it replaces; the fixture owns that one until TearDown
    // installs it again.
    previousDialogs = DialogService::Install(std::make_unique<AnsweringDialogService>());
    // The cast holds only because the line before has just installed an object of this very type.
    dialogs = static_cast<AnsweringDialogService*>(&DialogService::Current());
    // SetUp does not change the player itself. It is kept for tests that assign their own, so that
    // TearDown can undo this even when an ASSERT leaves the test early.
    previousPlayer = TfrmMain::SoundPlayer;
  }
  void TearDown() override {
    TfrmMain::SoundPlayer = previousPlayer;
    DialogService::Install(std::move(previousDialogs));
    // Tests that build a bare TfrmMain do not stop the connector's timer themselves; stopping it
    // here keeps it from firing in a later test.
    if (ServiceConnector) ServiceConnector->StopConnectTimer();
  }

  // A shown window whose initialisation has run, with the view of that name live.
  std::unique_ptr<TfrmMain> StartedWindow(const QString& View = QString()) {
    // The order matters: FMXForm() gives null until the window has been shown, and the view can be
    // switched only after that. The initialisation is called directly instead of waiting for its
    // timer, and the connector's timer is stopped straight after it, so no connection attempt runs
    // into the test.
    auto form = std::make_unique<TfrmMain>();
    form->show();
    form->TimerInitialisizeTimer();
    ServiceConnector->StopConnectTimer();
    // With an empty name the window keeps the view that the initialisation left it with.
    if (!View.isEmpty() && form->FMXForm()) form->FMXForm()->SwitchToViewEx(View);
    return form;
  }

  static QStringList StandInCalls(QObject* View) {
    auto* standIn = qobject_cast<TViewStandIn*>(View);
    return standIn ? standIn->Calls() : QStringList();
  }

  // Points to the service installed in SetUp and does not own it; to be used only between SetUp
  // and TearDown.
  AnsweringDialogService* dialogs = nullptr;

 private:
  std::unique_ptr<DialogService> previousDialogs;
  std::function<void(const QString&)> previousPlayer;
};

// Compares the table with the written lists in both directions, then follows the bindings over a
// window's life: unbound before, bound while it lives, unbound after. Whoever adds an event must
// change the list, the table and the expected count together.
TEST_F(MainWindowEvents, TheTableMirrorsTheListsAndEveryRowIsBoundForTheWindowsLife) {
  const QMap<QString, QStringList> expected = parseLists(QString::fromUtf8(kBindingLists));
  const QMap<QString, QStringList> table = tableGroups();
  EXPECT_EQ(table.keys().join(u' ').toStdString(), expected.keys().join(u' ').toStdString());
  // The names are joined and compared in order, so a row at another place in its group fails too.
  // value() gives an empty list for a group the table lacks, which then shows as a difference in
  // the text.
  for (auto it = expected.constBegin(); it != expected.constEnd(); ++it)
    EXPECT_EQ(table.value(it.key()).join(u' ').toStdString(), it.value().join(u' ').toStdString())
        << it.key().toStdString();

  // The mail engine's events belong to another object than the hub, so they are counted apart.
  int hub = 0;
  for (auto it = expected.constBegin(); it != expected.constEnd(); ++it)
    if (it.key() != QStringLiteral("Engine")) hub += int(it.value().size());
  // 25 openers, 8 closers, 29 forwards, 3 static handlers, 18 service events and 28 handlers with
  // own work make 111. The fixed number notices a name that was dropped from the list and the
  // table alike, which the comparison above cannot see.
  EXPECT_EQ(hub, 111);
  EXPECT_EQ(expected.value(QStringLiteral("Engine")).size(), 12);
  EXPECT_EQ(expected.value(QStringLiteral("FMXStatic")).size(), 3);

  // No window exists yet, so a bound row here would be a leftover of an earlier test's window.
  for (const TfrmMain::TEventBinding& row : TfrmMain::EventBindings())
    EXPECT_FALSE(row.IsBound()) << row.Name;
  {
    // The inner block ends the window's life at its closing brace, so the loop after it sees what
    // the destructor has left behind.
    TfrmMain form;
    for (const TfrmMain::TEventBinding& row : TfrmMain::EventBindings())
      EXPECT_TRUE(row.IsBound()) << row.Name;
    // These four are no rows of the table, so the loop does not reach them and each needs a check
    // by name.
    EXPECT_TRUE(ICSMailManager->OnVerbindungstestMessage);
    EXPECT_TRUE(MailManager->PlaySound);
    EXPECT_TRUE(ShellManager->OnGetSystemIcon);
    EXPECT_TRUE(ShellManager->OnLoadFileIcon);
  }
  // Nothing reaches a window that is gone.
  for (const TfrmMain::TEventBinding& row : TfrmMain::EventBindings())
    EXPECT_FALSE(row.IsBound()) << row.Name;
  EXPECT_FALSE(MailManager->PlaySound);
}

TEST_F(MainWindowEvents, TheThreeDirectBindingsAreTheFormsStaticHandlersAndNeedNoForm) {
  using Handler = void (*)(TSender);
  // Never shown, so FMXForm() stays null. The three handlers must work all the same, because they
  // are static and take no form.
  TfrmMain form;
  ASSERT_EQ(form.FMXForm(), nullptr);
  const std::pair<const TNotifyEvent*, Handler> direct[] = {
      {&MyEventHandler->OnServiceOptionsIsLoaded, &TFireMonkeyForm::OnServiceOptionsIsLoaded},
      {&MyEventHandler->OnServiceValuesIsLoaded, &TFireMonkeyForm::OnServiceValuesIsLoaded},
      {&MyEventHandler->OnTagesProtokollIsLoaded, &TFireMonkeyForm::OnTagesProtokollIsLoaded},
  };
  // target<Handler>() gives the stored function only when the event holds a plain function pointer
  // of exactly this type. A lambda or another wrapper around the same handler would give null, so
  // the check proves a direct binding and not just an equal effect.
  for (const auto& [event, handler] : direct) {
    // An ASSERT, because the next line dereferences the pointer.
    ASSERT_NE(event->target<Handler>(), nullptr);
    EXPECT_EQ(*event->target<Handler>(), handler);
  }
  // No form has been shown and no view lives: raising them does nothing.
  MyEventHandler->ServiceOptionsIsLoaded(nullptr);
  MyEventHandler->ServiceValuesIsLoaded(nullptr);
  MyEventHandler->TagesProtokollIsLoaded(nullptr);
  // The container exists from the window's construction and notes its calls, so an empty list
  // shows that nothing was passed on to it.
  EXPECT_TRUE(form.FireMonkeyContainer1()->Calls().isEmpty());
}

TEST_F(MainWindowEvents, TheServiceViewHearsTheLoadedServiceData) {
  auto form = StartedWindow(QStringLiteral("Dienst"));
  auto* view = dynamic_cast<TViewService*>(ViewService);
  ASSERT_NE(view, nullptr);
  // Each of the three rebuilds the view from the client's copies.
  const std::function<void()> loaded[] = {[] { MyEventHandler->ServiceOptionsIsLoaded(ServiceConnector); },
                                          [] { MyEventHandler->ServiceValuesIsLoaded(ServiceConnector); },
                                          [] { MyEventHandler->TagesProtokollIsLoaded(ServiceConnector); }};
  // Each round puts another text into the shared protocol, "Zeile 1" up to "Zeile 3", so a memo
  // still filled from the round before cannot pass for a rebuilt one.
  int n = 0;
  for (const auto& raise : loaded) {
    TagesProtokoll->Text = "Zeile " + QByteArray::number(++n);
    raise();
    // The memo is fetched from the view anew in each round instead of being kept in a variable, as
    // a rebuild may put another control in its place.
    ASSERT_NE(view->MemoProtokoll, nullptr);
    EXPECT_EQ(view->MemoProtokoll->toPlainText(), QStringLiteral("Zeile %1").arg(n));
  }
  // TagesProtokoll is shared by the whole process; later tests should find it empty.
  TagesProtokoll->Text.clear();
}

TEST_F(MainWindowEvents, ForwardsWaitForTheShownFormAndQuestionsAnswerFalseOrEmptyBefore) {
  TfrmMain form;
  // FireMonkeyContainer1() gives the FMX form even before the first show, while FMXForm() is still
  // null. The test needs this way in to see that nothing arrives too early.
  TFireMonkeyForm* container = form.FireMonkeyContainer1();
  MyEventHandler->UpdateMainBar(nullptr);
  MyEventHandler->UpdateMainView(nullptr);
  MyEventHandler->ShowProgressBar(nullptr);
  quint32 size = 10;
  MyEventHandler->ReadBytesStart(nullptr, size);
  MyEventHandler->UpdateServiceConnectionState(nullptr);
  MyEventHandler->UpdateMailServerUnknownParticipant("X", "Y");
  // A question must have an answer even with no form to ask: false for the yes/no questions and an
  // empty name for the file questions.
  EXPECT_FALSE(MyEventHandler->IsModalFormOpen(nullptr));
  EXPECT_FALSE(MyEventHandler->IsModalDialogOpen(nullptr));
  EXPECT_EQ(MyEventHandler->GetFileName(QStringLiteral("a.txt"), nullptr, QDir::tempPath()), QString());
  EXPECT_EQ(MyEventHandler->GetGraficFileName(QStringLiteral("a.png"), nullptr, QDir::tempPath()), QString());
  EXPECT_TRUE(container->Calls().isEmpty());
  // The file questions must not fall back on a dialog of their own while the form is missing.
  EXPECT_TRUE(dialogs->Questions().isEmpty());

  // Once shown, the form takes them.
  form.show();
  ASSERT_EQ(form.FMXForm(), container);
  MyEventHandler->UpdateMainBar(nullptr);
  // The comparison takes the whole list. The events raised before the show were dropped and not
  // kept for later; otherwise they would stand in front of this single entry.
  EXPECT_EQ(container->Calls(), QStringList{QStringLiteral("UpdateMainBar")});
}

TEST_F(MainWindowEvents, TheLampFollowsTheConnectorsRealConnection) {
  auto form = StartedWindow();
  TFireMonkeyForm* fmx = form->FMXForm();
  ASSERT_NE(fmx, nullptr);
  ASSERT_NE(fmx->ImageServiceConnected, nullptr);
  // The field is set by hand, so no real connection is needed. The event carries no state of its
  // own: the handler reads RealConnected at the moment it is raised, and so the event must follow
  // each change of the field.
  ServiceConnector->RealConnected = true;
  MyEventHandler->UpdateServiceConnectionState(ServiceConnector);
  // A copy of the hint, since the second event replaces the text on the same image.
  const QString connected = fmx->ImageServiceConnected->Hint();
  ServiceConnector->RealConnected = false;
  MyEventHandler->UpdateServiceConnectionState(ServiceConnector);
  EXPECT_EQ(connected, LangText(QStringLiteral("mit Dienst verbunden")));
  EXPECT_NE(fmx->ImageServiceConnected->Hint(), connected);
}

TEST_F(MainWindowEvents, TheWindowsOwnWork) {
  auto form = StartedWindow();
  TFireMonkeyForm* fmx = form->FMXForm();
  ASSERT_NE(fmx, nullptr);

  // The FMX side's position of the window is the FMX form's global origin.
  EXPECT_EQ(MyEventHandler->MainformPosition(nullptr), fmx->mapToGlobal(QPoint(0, 0)));
  // The handler answers with the pointer's place on the screen, not relative to the window.
  EXPECT_EQ(MyEventHandler->GetCursorPos(nullptr), QCursor::pos());

  MyEventHandler->SetCaption(nullptr, QStringLiteral("Posteingang - Velmora Mail"));
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Posteingang - Velmora Mail"));

  MyEventHandler->ShowMessage(nullptr, QStringLiteral("Hallo"));
  EXPECT_EQ(dialogs->Texts(), QStringList{QStringLiteral("Hallo")});

  // Checked before the event, so that the active timer afterwards can only come from the event. It
  // is stopped at once, because it would otherwise go on to its restart while the test is still
  // running.
  EXPECT_FALSE(form->TimerWantRestart->isActive());
  MyEventHandler->InfoRestartApp(nullptr);
  EXPECT_TRUE(form->TimerWantRestart->isActive());
  form->TimerWantRestart->stop();

  ASSERT_NE(WatchManager->TimerDownloadMails(), nullptr);
  // The initialisation may already have started this timer; stopping it first makes isActive()
  // below speak for ReadyDownloadMails alone.
  WatchManager->TimerDownloadMails()->stop();
  MyEventHandler->ReadyDownloadMails();
  EXPECT_TRUE(WatchManager->TimerDownloadMails()->isActive());
  WatchManager->TimerDownloadMails()->stop();

  int saves = 0;
  // SaveClasses is a replaceable hook of the window, so the test can count the saving that
  // SaveFiles asks for.
  form->SaveClasses = [&saves] { ++saves; };
  MyEventHandler->SaveFiles(nullptr);
  EXPECT_EQ(saves, 1);

  // The file icon of a PDF file, as a bitmap in a new stream.
  EXPECT_GE(GetSystemIconIndex(QStringLiteral("/nirgends/bericht.pdf")), 0);
  // Filled by the handler with a new stream that belongs to the caller, hence the delete below.
  // The file does not exist; its name is enough to find the icon.
  TMemoryStream* stream = nullptr;
  ASSERT_TRUE(MyEventHandler->GetSystemImage(nullptr, QStringLiteral("/nirgends/bericht.pdf"), stream));
  ASSERT_NE(stream, nullptr);
  // The stream is handed over at its start, so a reader need not rewind it. "BM" are the first two
  // bytes of a bitmap file.
  EXPECT_EQ(stream->Position(), 0);
  EXPECT_TRUE(stream->Bytes().startsWith("BM"));
  delete stream;
  stream = nullptr;
  // Without a file name the answer is false and the pointer stays null, so the caller has nothing
  // to free.
  EXPECT_FALSE(MyEventHandler->GetSystemImage(nullptr, QString(), stream));
  EXPECT_EQ(stream, nullptr);
}

// A window never shown stores no placement that the next test's window would find.
TEST_F(MainWindowEvents, TheShutDownWritesItsEntryAndClosesTheWindow) {
  TfrmMain form;
  int ends = 0;
  // Replaces what the end of the program would do with a counter, so the test process goes on
  // after ShutDown.
  form.OnProgramEnd = [&ends] { ++ends; };
  testsupport::ProtocolCapture log;
  MyEventHandler->ShutDown();
  // countExact compares the full text, so the dots and the blank at the end belong to the entry.
  EXPECT_EQ(log.countExact(ptInfo, QStringLiteral("OnShutDown... ")), 1);
  // The window is a local variable here: closing it does not delete it, and its state can still be
  // read.
  EXPECT_TRUE(form.Closed());
  EXPECT_EQ(ends, 1);
}

// While a download runs, a second request is refused: the main menu's with a message, the
// side bar's with a beep; the engine keeps its running download.
TEST_F(MainWindowEvents, ADownloadRequestWhileOneRunsIsRefused) {
  auto form = StartedWindow();
  QStringList shown;
  // A modal dialog would wait for a user. The answerer gets it instead, notes its text and rejects
  // it, so the call comes back.
  Fmx::setModalAnswerer([&shown](FmxModalDialog& D) {
    shown << D.DialogText();
    D.reject();
  });
  int beeps = 0;
  const std::function<void()> previousBeep = GuiServices->SystemBeep;
  GuiServices->SystemBeep = [&beeps] { ++beeps; };
  TMailKonto* konto = MailKonten->GetItem(0);
  // The running download is only pretended. The 7 and the 3 are values a test can recognise: they
  // must come out of all three requests unchanged.
  MailManager->DownLoading = true;
  MailManager->DownLoaded = 7;
  MailManager->MailKontoDownloadCounter = 3;
  MyEventHandler->MailsAbrufen(nullptr);
  MyEventHandler->DownloadThisAccount(nullptr, konto, nullptr);
  MyEventHandler->MailsBeiProviderLöschen(nullptr, konto);
  // Of the three requests one shows the message and two beep. Comparing the whole list also proves
  // that the message comes once only.
  EXPECT_EQ(shown, QStringList{LangText(QStringLiteral("E-Mails werden bereits abgerufen!"))});
  EXPECT_EQ(beeps, 2);
  EXPECT_EQ(MailManager->DownLoaded, 7);
  EXPECT_EQ(MailManager->MailKontoDownloadCounter, 3);
  // The flag, the beep and the answerer are shared by the whole process. A DownLoading left on
  // true would have later requests refused as well.
  MailManager->DownLoading = false;
  GuiServices->SystemBeep = previousBeep;
  Fmx::setModalAnswerer(nullptr);
}

TEST_F(MainWindowEvents, TheMouseIsMovedAndClickedOnlyInsideTheProgramsWindows) {
  auto form = StartedWindow();
  const QPoint inside = form->FMXForm()->mapToGlobal(QPoint(200, 200));
  const QPoint outside(-4000, -4000);
  // The pointer starts 5 pixels beside the later target, so that the move at the end is a real
  // change of place.
  QCursor::setPos(inside + QPoint(5, 5));
  // Read back instead of assumed, so the comparison holds even if the platform did not place the
  // pointer exactly where it was asked to.
  const QPoint before = QCursor::pos();
  // Both calls aim at a point outside the window and must leave the pointer where it is; a click
  // moves it no more than a move does.
  MyEventHandler->DoMouseMove(nullptr, outside.x(), outside.y());
  MyEventHandler->MouseClick(nullptr, outside.x(), outside.y());
  EXPECT_EQ(QCursor::pos(), before);
  MyEventHandler->DoMouseMove(nullptr, inside.x(), inside.y());
  EXPECT_EQ(QCursor::pos(), inside);
}

TEST_F(MainWindowEvents, ADropOpensOnlyTheFirstMailFile) {
  auto form = StartedWindow();
  QTemporaryDir dir;
  // Writes a minimal mail, two header lines, an empty line and a body, and gives its path.
  auto mailFile = [&dir](const QString& Name, const QByteArray& Subject) {
    const QString path = dir.filePath(Name);
    testsupport::writeFile(path, "From: a@example.test\r\nSubject: " + Subject + "\r\n\r\nText\r\n");
    return path;
  };
  // The first file holds a proper mail too but is passed over for its ending ".txt". "erste.EML"
  // is taken in spite of its capitals, and "zweite.eml" would fit as well but comes too late.
  const QStringList files = {mailFile(QStringLiteral("notiz.txt"), "Keine"),
                             mailFile(QStringLiteral("erste.EML"), "Erste"),
                             mailFile(QStringLiteral("zweite.eml"), "Zweite")};
  TMails* mails = MailManager->ExternMailKonten()->GetItem(0)->Mails();
  const int before = mails->Count();
  MyEventHandler->TakeDragDrop(nullptr, files);
  // Exactly one mail more. The list counts from 0, so the new mail stands at the old count, and
  // the ASSERT keeps the next line from reading past the end.
  ASSERT_EQ(mails->Count(), before + 1);
  EXPECT_EQ(mails->GetItem(before)->Subject(), QStringLiteral("Erste"));
}

TEST_F(MainWindowEvents, AccountsMailsAndMessages) {
  auto form = StartedWindow();
  ASSERT_EQ(MailKonten->Count(), 1);
  TMailKonto* konto = MailKonten->GetItem(0);
  // The type decides what a read mark causes: here it is only set on the mails, while with IMAP it
  // also makes a job, as a later test shows.
  konto->SetMailKontoTyp(MailKontoTypPop3);
  TLocalFolder* inbox = konto->LocalFolders()->Add();
  inbox->SetName(QStringLiteral("Eingang"));
  TLocalFolder* other = konto->LocalFolders()->Add();
  other->SetName(QStringLiteral("Anderes"));
  auto addMail = [konto](TLocalFolder* Folder, bool Readed) {
    TMail* mail = konto->Mails()->Add();
    mail->SetLocalFolderID(Folder->ID());
    mail->SetReaded(Readed);
    return mail;
  };
  TMail* unread = addMail(inbox, false);
  TMail* read = addMail(inbox, true);
  TMail* elsewhere = addMail(other, false);

  // The folder's ID on each mail decides: the unread one in the inbox is marked, the read one
  // stays as it is, and the one in the other folder is left alone.
  MyEventHandler->OrdnerAlsGelesenMarkieren(nullptr, konto, inbox);
  EXPECT_TRUE(unread->Readed());
  EXPECT_TRUE(read->Readed());
  EXPECT_FALSE(elsewhere->Readed());

  const int count = konto->Mails()->Count();
  // After this call the pointer "read" serves only as a value to search for; it must not be
  // dereferenced any more.
  MyEventHandler->DeleteMail(nullptr, konto, read);
  EXPECT_EQ(konto->Mails()->Count(), count - 1);
  EXPECT_EQ(konto->Mails()->IndexOf(read), -1);

  // An appointment's mail goes to the first account.
  TDateItems items;
  TDateItem* item = items.Add();
  item->SetID("TERMIN1");
  MyEventHandler->SendDateItem(nullptr, item);
  // The count was taken before the deletion, so one mail less and one new mail give the same
  // number again. With three mails: 3, then 2, then 3, and the new one stands at index 2.
  ASSERT_EQ(konto->Mails()->Count(), count);
  EXPECT_EQ(konto->Mails()->GetItem(count - 1)->DateItemID(), QByteArray("TERMIN1"));
  // A missing appointment is passed over and makes no mail.
  MyEventHandler->SendDateItem(nullptr, nullptr);
  EXPECT_EQ(konto->Mails()->Count(), count);

  // A message the link server could not deliver gets its event.
  TMailServers servers;
  TMailServer* server = servers.Add();
  server->SetName("Zentrale");
  TMailMessage* message = server->MailMessages()->Add();
  MyEventHandler->NotConnectedMailMessage(server, message);
  ASSERT_EQ(message->MailMessageEvents()->Count(), 1);
  EXPECT_EQ(message->MailMessageEvents()->GetItem(0)->EventType(), EventTypeNotConnected);
  EXPECT_EQ(message->MailMessageEvents()->GetItem(0)->Partner(), QByteArray("Zentrale"));
}

TEST_F(MainWindowEvents, AnswerAndReadMarksOfIMAPMailsBecomeJobs) {
  auto form = StartedWindow();
  TMailKonto* konto = MailKonten->GetItem(0);
  konto->SetMailKontoTyp(MailKontoTypIMAP);
  TLocalFolder* inbox = konto->LocalFolders()->Add();
  inbox->SetName(QStringLiteral("INBOX"));
  TMail* mail = konto->Mails()->Add();
  mail->SetLocalFolderID(inbox->ID());
  // Within an IMAP account a mail is known by its mailbox and its UID there, so both are given
  // before a job is asked for.
  mail->SetIMAPMailBox(QStringLiteral("INBOX"));
  mail->SetIMAPUID(QStringLiteral("7"));
  // The job list is shared by the whole process, so the test counts from what it finds. The folder
  // holds one unread mail, which gives one job; the answer mark gives the second.
  const int jobs = IMAPJobs->Count();
  MyEventHandler->OrdnerAlsGelesenMarkieren(nullptr, konto, inbox);
  EXPECT_TRUE(mail->Readed());
  EXPECT_EQ(IMAPJobs->Count(), jobs + 1);
  mail->SetAnswhered(true);
  MyEventHandler->IMAPAnswheredMailState(nullptr, mail);
  EXPECT_EQ(IMAPJobs->Count(), jobs + 2);

  // The same event for the same mail, but the account is no IMAP account any more: no third job.
  konto->SetMailKontoTyp(MailKontoTypPop3);
  MyEventHandler->IMAPAnswheredMailState(nullptr, mail);
  EXPECT_EQ(IMAPJobs->Count(), jobs + 2);
}

// ---- The mail engine's events ----

class MainWindowEngine : public MainWindowEvents {
 protected:
  // The base class comes first, as the started window must already find the answering dialog
  // service. Each test then raises the engine's events by hand with these objects, so no server is
  // needed. The account owns the two folders and the mail; the fixture only points to them.
  void SetUp() override {
    MainWindowEvents::SetUp();
    form = StartedWindow(QStringLiteral("E-Mails"));
    ASSERT_NE(ViewMails, nullptr);
    konto = MailKonten->GetItem(0);
    target = konto->LocalFolders()->Add();
    target->SetName(QStringLiteral("Archiv"));
    other = konto->LocalFolders()->Add();
    other->SetName(QStringLiteral("Alt"));
    mail = konto->Mails()->Add();
    // The mail starts in "Alt", so that a move into "Archiv" changes something.
    mail->SetLocalFolderID(other->ID());
  }
  // The list grows over the whole test. Tests therefore look at its last entry, search in it or
  // count the difference to an earlier state.
  QStringList Calls() const { return StandInCalls(ViewMails->AsObject()); }

  // As a member the window lives until the fixture itself is destroyed, which is after TearDown.
  std::unique_ptr<TfrmMain> form;
  TMailKonto* konto = nullptr;
  TLocalFolder* target = nullptr;
  TLocalFolder* other = nullptr;
  TMail* mail = nullptr;
};

TEST_F(MainWindowEngine, AMoveIntoTheShownFolderRefreshesTheMailViewAMoveElsewhereDoesNot) {
  struct Case {
    bool targetShown;
    int updates;
  };
  for (const Case c : {Case{true, 1}, Case{false, 0}}) {
    // In the second round the active folder is an ID that belongs to neither of the two folders,
    // so the move goes to a folder that is not shown.
    ViewMailProps->SetActiveLocalFolderID(c.targetShown ? target->ID() : QByteArray("ANDERER"));
    // The round before has left the mail in "Archiv"; without this the second move would change
    // nothing.
    mail->SetLocalFolderID(other->ID());
    const int before = int(Calls().count(QStringLiteral("UpdateView")));
    TIMAPJobs jobs;
    TIMAPJob* job = jobs.Add();
    // The job names its target by the mailbox; the handler looks up the folder of that name in the
    // account and gives the mail its ID.
    job->TargetMailBox = QStringLiteral("Archiv");
    MailManager->OnDoMoveMail(MailManager, konto, mail, job);
    EXPECT_EQ(mail->LocalFolderID(), target->ID());
    // The view is told of the move in both rounds. Only when the target is the shown folder does
    // an UpdateView follow and become the last call.
    EXPECT_EQ(Calls().last(), c.updates ? QStringLiteral("UpdateView") : QStringLiteral("OnDoMoveMail"));
    EXPECT_EQ(Calls().count(QStringLiteral("UpdateView")) - before, c.updates);
  }
  // A target the account does not know leaves the mail where it was.
  TIMAPJobs jobs;
  TIMAPJob* job = jobs.Add();
  job->TargetMailBox = QStringLiteral("Unbekannt");
  mail->SetLocalFolderID(other->ID());
  MailManager->OnDoMoveMail(MailManager, konto, mail, job);
  EXPECT_EQ(mail->LocalFolderID(), other->ID());
}

TEST_F(MainWindowEngine, ARenamedFolderTakesItsPendingName) {
  // The wish for a new name is kept beside the old one. The folder is still found under "Alt";
  // only the engine's event turns the pending name into the real one and empties the pending
  // field.
  other->SetRenameName(QStringLiteral("Neu"));
  MailManager->OnDoRenameMailBox(MailManager, konto, QStringLiteral("Alt"), QStringLiteral("Neu"));
  EXPECT_EQ(other->Name(), QStringLiteral("Neu"));
  EXPECT_EQ(other->RenameName(), QString());
  EXPECT_EQ(Calls().last(), QStringLiteral("OnDoRenameMailBox Alt Neu"));
}

TEST_F(MainWindowEngine, ANewMailboxOnTheServerMarksItsFolder) {
  // A folder added on the client starts without the mark. The event finds it by name and must
  // leave the other folder untouched.
  EXPECT_FALSE(target->AufIMAPServer());
  MailManager->OnDoNewMailBox(MailManager, konto, QStringLiteral("Archiv"));
  EXPECT_TRUE(target->AufIMAPServer());
  EXPECT_FALSE(other->AufIMAPServer());
}

TEST_F(MainWindowEngine, ADeletedFolderLeavesItsListAndTheTreeGoesToTheService) {
  int pushes = 0;
  // Takes the place of the window's own binding in the hub, so the folder tree arrives here
  // instead of at the service connector and can be counted.
  MyEventHandler->OnSendLocalFoldersToService = [&](TMailKonto* Konto, TLocalFolders* Folders) {
    EXPECT_EQ(Konto, konto);
    EXPECT_EQ(Folders, konto->LocalFolders());
    ++pushes;
  };
  const int count = konto->LocalFolders()->Count();
  // After this the pointer "target" must not be used any more, as its folder has left the list.
  // The test goes on with the name only.
  MailManager->OnDoDeleteMailBox(MailManager, konto, QStringLiteral("Archiv"));
  EXPECT_EQ(konto->LocalFolders()->Count(), count - 1);
  EXPECT_EQ(konto->LocalFolders()->LocalFolderOfFullName(QStringLiteral("Archiv")), nullptr);
  // Checked before the second deletion, so it speaks for the successful one alone.
  EXPECT_EQ(pushes, 1);
  EXPECT_EQ(Calls().last(), QStringLiteral("OnDoDeleteMailBox Archiv"));
  // An unknown name removes nothing.
  MailManager->OnDoDeleteMailBox(MailManager, konto, QStringLiteral("Archiv"));
  EXPECT_EQ(konto->LocalFolders()->Count(), count - 1);
}

TEST_F(MainWindowEngine, ANewMailGetsTheCategoriesOfItsSenderOnce) {
  // Adds a category to the shared list. An address makes it one that is given to mails of that
  // sender by itself.
  auto category = [](const char* Name, const QString& Address) {
    TKategorie* k = Kategorien->Add();
    k->SetBezeichnung(QString::fromLatin1(Name));
    if (!Address.isEmpty()) k->AutoItems().AddAddress(Address);
    return k;
  };
  TKategorie* kunde = category("Kunde", QStringLiteral("anna@example.test"));
  TKategorie* wichtig = category("Wichtig", QStringLiteral("anna@example.test"));
  category("Andere", QStringLiteral("bert@example.test"));
  mail->Froms()->AddAddress(QStringLiteral("Anna <anna@example.test>"));
  // "Kunde" is already on the mail before the event, so only "Wichtig" may be added, and behind
  // it. "Andere" belongs to another address and must stay away.
  mail->UseKategorien()->AddObject(kunde->ID());

  // The second round raises the same event again: the mail must keep its two categories and not
  // collect doubles.
  for (int round = 0; round < 2; ++round) {
    MailManager->OnNewMail(MailManager, konto, mail);
    ASSERT_EQ(mail->UseKategorien()->Count(), 2);
    EXPECT_EQ(mail->UseKategorien()->GetItem(0)->KategorieID(), kunde->ID());
    EXPECT_EQ(mail->UseKategorien()->GetItem(1)->KategorieID(), wichtig->ID());
  }
  // The view hears of the mail in both rounds, also in the second one, which adds no category.
  EXPECT_EQ(Calls().count(QStringLiteral("OnNewMail")), 2);
}

// SendedAt is set only for a text with "smtpData" together with error 0. With an error the mail
// goes back to Postausgang, unless it is already marked SendedError. Traced: "smtpData" with 554
// takes a mail from Sended to Postausgang and leaves SendedAt at 0. Success sets the time but
// leaves the state as it is.
TEST_F(MainWindowEngine, ASmtpFailureIsNeverRecordedAsSent) {
  struct Case {
    const char* stateText;
    int error;
    TMailState before;
    bool sendedAtSet;
    TMailState after;
  };
  const Case cases[] = {
      {"smtpData 250 OK", 0, MailStatePostausgang, true, MailStatePostausgang},
      {"smtpHelo", 0, MailStatePostausgang, false, MailStatePostausgang},
      // An error never sets SendedAt, also not with "smtpData" in the text.
      {"smtpData", 554, MailStateSended, false, MailStatePostausgang},
      {"smtpRcptTo", 550, MailStateNone, false, MailStatePostausgang},
      // A permanent failure the engine marked stays marked: it is not sent again.
      {"smtpRcptTo", 550, MailStateSendedError, false, MailStateSendedError},
  };
  for (const Case& c : cases) {
    // All cases share one mail, so both fields are set anew; otherwise the time from the first
    // case would show up in the next ones.
    mail->SetMailState(c.before);
    mail->SetSendedAt(0);
    MailManager->OnSmtpStateEvent(MailManager, mail->ID(), c.stateText, c.error);
    EXPECT_EQ(mail->SendedAt() != 0, c.sendedAtSet) << c.stateText << ' ' << c.error;
    EXPECT_EQ(mail->MailState(), c.after) << c.stateText << ' ' << c.error;
  }
  // An unknown ID changes nothing.
  MailManager->OnSmtpStateEvent(MailManager, "UNBEKANNT", "smtpData", 0);
  // Still the 0 from the last case: the event finds its mail by the ID alone.
  EXPECT_EQ(mail->SendedAt(), 0);
}

TEST_F(MainWindowEngine, DownloadProgressReachesTheStatusAreaAndJobsTheMailView) {
  TFireMonkeyForm* fmx = form->FMXForm();
  ASSERT_NE(fmx->ProgressPanel, nullptr);
  TProgressPanel* progress = fmx->ProgressPanel;
  // Traced: the begin sets the maximum to 4 and the progress to 0, the second of four mails sets
  // it to 2, and the end takes it back to 0 instead of leaving it at 4.
  MailManager->OnDownloadMailsBegin(MailManager, 4, konto);
  EXPECT_EQ(progress->Max(), 4u);
  EXPECT_EQ(progress->Progress(), 0u);
  MailManager->OnDownloadMailsNext(MailManager, 2, 4, konto);
  EXPECT_EQ(progress->Progress(), 2u);
  MailManager->OnDownloadMailsEnd(MailManager, 4, konto);
  EXPECT_EQ(progress->Progress(), 0u);
  MailManager->OnDoSendMail(MailManager, konto, mail);
  MailManager->OnDoDeleteMail(MailManager, konto, mail);
  MailManager->OnReadySMTP(nullptr, mail);
  const QStringList calls = Calls();
  // Only asks whether each call arrived; their order is left open.
  for (const char* call : {"OnDoSendMail", "OnDoDeleteMail", "OnReadySMTP"})
    EXPECT_TRUE(calls.contains(QLatin1String(call))) << call;
}

// ---- The extra bindings ----

TEST_F(MainWindowEvents, AConnectionTestResultReachesTheDialogService) {
  TfrmMain form;
  // The flag decides the kind of the box: true gives an information, false an error. The text is
  // passed through unchanged.
  ICSMailManager->OnVerbindungstestMessage(QStringLiteral("Verbindung erfolgreich"), true);
  ICSMailManager->OnVerbindungstestMessage(QStringLiteral("Verbindung fehlgeschlagen"), false);
  ASSERT_EQ(dialogs->Questions().size(), 2);
  EXPECT_EQ(dialogs->Questions()[0].Text, QStringLiteral("Verbindung erfolgreich"));
  EXPECT_EQ(dialogs->Questions()[0].Type, TMsgDlgType::mtInformation);
  EXPECT_EQ(dialogs->Questions()[1].Type, TMsgDlgType::mtError);
}

TEST_F(MainWindowEvents, ATransferredMessageForThisWorkstationPlaysTheSound) {
  QStringList played;
  // The player is a static member, so it can be replaced before any window exists; TearDown puts
  // the old one back.
  TfrmMain::SoundPlayer = [&played](const QString& FileName) { played << FileName; };
  TfrmMain form;
  QTemporaryDir dir;
  const QString sound = dir.filePath(QStringLiteral("neu.wav"));
  // The content does not matter, as the replaced player only notes the name.
  ASSERT_TRUE(testsupport::writeFile(sound, "RIFF"));
  Options->SetPlaySoundPop3(true);
  Options->SetPlaySoundPop3FileName(sound);
  Options->SetShowPop3Balloon(false);
  // This workstation is "HIER", and the message below comes from "DORT". The sound depends on the
  // two being different.
  Options->SetIdentityID("HIER");

  TMailServer* server = MailServers->Add();
  server->SetID("S1");
  TMailMessage* message = server->MailMessages()->Add();
  message->SetID("M1");
  message->SetFromIdentityID("DORT");
  // Builds the message as it would come over the link, with the saved event as its content. Each
  // call gets an event ID of its own, so the later messages do not repeat the first.
  auto transfered = [](const QByteArray& ID) {
    TMailMessageEvents events;
    TMailMessageEvent* e = events.Add();
    e->SetID(ID);
    e->SetEventType(EventTypeTransfered);
    return CreateLinkMessage(MessageTypeCommand, msUpdateMailMessageEvent, "S1", "M1", ID, {},
                             e->SaveToString(), UpdateActionEmpty, "SERVICE", false);
  };
  // There is no real connection, so the state after a successful handshake is set by hand; it is
  // taken back at the end.
  ServiceConnector->HandshakeState = HandshakeStateOk;
  ServiceConnector->HandleMessage(*transfered("E1"));
  EXPECT_EQ(played, QStringList{sound});
  // This workstation's own message plays nothing; nor does a switched-off sound.
  message->SetFromIdentityID("HIER");
  ServiceConnector->HandleMessage(*transfered("E2"));
  message->SetFromIdentityID("DORT");
  Options->SetPlaySoundPop3(false);
  ServiceConnector->HandleMessage(*transfered("E3"));
  // The list still holds only the first sound, so neither E2 nor E3 has played one.
  EXPECT_EQ(played, QStringList{sound});
  ServiceConnector->HandshakeState = HandshakeStateNone;
  // The server list is shared by the whole process; the index is asked for only now, as Delete
  // needs the current one.
  MailServers->Delete(server->Index());
}

}  // namespace
