// The main window's dialog openers and closers with test hosts registered as the program's
// main() registers the real ones, and its shell opener.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>
#include <tuple>

#include "ApplicationUtils.h"
#include "DateUtils.h"
#include "DesktopOpener.h"
#include "DialogHosts.h"
#include "FormRegistry.h"
#include "GuiServices.h"
#include "KalenderUtils.h"
#include "KontakteTblUtils.h"
#include "LocalFolderUtils.h"
#include "LoggerUtils.h"
#include "MailKontenTblUtils.h"
#include "MailServerSocketUtils.h"
#include "MailServerTblUtils.h"
#include "MainFrm.h"
#include "MyEventHandlerUtils.h"
#include "ProtocolCapture.h"
#include "ScopedDebugLog.h"
#include "ShellUtils.h"
#include "TermineTblUtils.h"
#include "TestSupport.h"

namespace {

// What a test host was made with, and what was asked of it.
class TTestHost : public TDialogHostWindow {
 public:
  explicit TTestHost(QWidget* Parent) : TDialogHostWindow(Parent) {}
  // The getters hand out what a factory or a test stored in the matching field. A host whose field
  // was not set answers null, so a search for a real record passes it by.
  TMail* Mail() const override { return FMail; }
  TKontakt* Kontakt() const override { return FKontakt; }
  TVCardItem* VCardItem() const override { return FVCardItem; }
  TDateItem* DateItem() const override { return FDateItem; }
  TMailServer* MailServer() const override { return FMailServer; }
  TMailMessage* MailMessage() const override { return FMailMessage; }
  // Counts the call and still runs the base version, because the reader test also waits for the
  // window to become the active one; a bare counter would leave that wait to time out.
  void BringToFront() override {
    ++Fronts;
    TDialogHostWindow::BringToFront();
  }
  // Counts without printing. This is the request made to a host that is already open; a host that
  // is to print when it opens is told through WantPrint instead.
  void DoPrint() override { ++Prints; }
  // The three update calls write their names into one list instead of separate counters, so a test
  // can check which of them came, in which order, and that no other came with them.
  void UpdateCropImage() override { Calls << QStringLiteral("UpdateCropImage"); }
  void UpdateVisitenKarten() override { Calls << QStringLiteral("UpdateVisitenKarten"); }
  void UpdateFoto() override { Calls << QStringLiteral("UpdateFoto"); }

  // The record pointers are not owned. The records belong to the global lists or to containers
  // inside a test, and the hosts just store and compare the addresses.
  TMail* FMail = nullptr;
  TKontakt* FKontakt = nullptr;
  TVCardItem* FVCardItem = nullptr;
  TDateItem* FDateItem = nullptr;
  TMailServer* FMailServer = nullptr;
  TMailMessage* FMailMessage = nullptr;
  QString FileName;
  // The value a host keeps when its factory is given no state. A test that expects fsÖffnen from a
  // reader still checks the opener, because the ShowMail factory overwrites this with the state it
  // was passed.
  TFormState FormState = fsÖffnen;
  bool WantPrint = false;
  int Fronts = 0;
  int Prints = 0;
  QStringList Calls;
};

// The hosts, named as the program's are.
class TfrmShowMail : public TTestHost {
  Q_OBJECT
 public:
  using TTestHost::TTestHost;
};
// Q_OBJECT is needed in each host class although the bodies are alike: the form list is searched
// by the class name from the meta-object, and without the macro the class would report the name of
// its nearest base that has one.
class TfrmAnswhereMail : public TTestHost {
  Q_OBJECT
 public:
  using TTestHost::TTestHost;
};
class TfrmMailViewerTechnisch : public TTestHost {
  Q_OBJECT
 public:
  using TTestHost::TTestHost;
};
class TfrmImportDateItems : public TTestHost {
  Q_OBJECT
 public:
  using TTestHost::TTestHost;
};
class TfrmEditKontakt : public TTestHost {
  Q_OBJECT
 public:
  using TTestHost::TTestHost;
};
class TfrmEditVisitenKarte : public TTestHost {
  Q_OBJECT
 public:
  using TTestHost::TTestHost;
};
class TfrmEditTermin : public TTestHost {
  Q_OBJECT
 public:
  using TTestHost::TTestHost;
};
class TfrmEditMailServerProtocol : public TTestHost {
  Q_OBJECT
 public:
  using TTestHost::TTestHost;
};
class TfrmEditMailMessage : public TTestHost {
  Q_OBJECT
 public:
  using TTestHost::TTestHost;
};
class TfrmShowInfo : public TTestHost {
  Q_OBJECT
 public:
  using TTestHost::TTestHost;
};

template <class Host>
Host* hostOf(QWidget* w) {
  return qobject_cast<Host*>(w);
}

// Every open host of the class in the form list, as the test class.
template <class Host>
QList<Host*> open() {
  // The result keeps the order of OpenDialogHosts, and tests rely on it when they take [0] for the
  // host made first and [1] for the next. A host that has been closed is missing from it even
  // before it is freed.
  QList<Host*> hosts;
  // The lookup goes by class name and the cast is unchecked, so it holds as long as hosts of this
  // name come from the test classes above.
  for (TDialogHostWindow* h : OpenDialogHosts(Host::staticMetaObject.className()))
    hosts << static_cast<Host*>(h);
  return hosts;
}

// Gives each test a main window, one account with two mails and a drafts folder, and a factory
// table that makes test hosts. The table and the account list are global, so TearDown has to put
// them back for the tests that follow.
class DialogHostOpeners : public ::testing::Test {
 protected:
  void SetUp() override {
    Form = std::make_unique<TfrmMain>();
    Konto = MailKonten->Add();
    Drafts = Konto->LocalFolders()->Add();
    // The type marks the folder as the drafts folder; it gets no name. The new-mail test expects
    // the composer's mail to be reported under this folder's ID.
    Drafts->SetFolderType(FolderTypeEntwürfe);
    Mail1 = Konto->Mails()->Add();
    Mail2 = Konto->Mails()->Add();
    // A reference to the program-wide table, so the assignments below take effect at once and last
    // beyond this fixture until TearDown replaces the table.
    TDialogHostFactories& f = DialogHostFactories();
    // The lambda keeps this for the Made counter, which ties the table to the life of the fixture.
    // The host gets the main window as its Qt parent, which owns it, and is returned without being
    // shown.
    f.ShowMail = [this](QWidget* Parent, TMail* Mail, TFormState State, bool WantPrint) {
      auto* h = new TfrmShowMail(Parent);
      h->FMail = Mail;
      h->FormState = State;
      h->WantPrint = WantPrint;
      ++Made;
      return h;
    };
    // The last argument is left unnamed because no test looks at it. Mail and state are stored so
    // that a test can see what the opener passed on.
    f.AnswhereMail = [this](QWidget* Parent, TMail* Mail, TFormState State, int) {
      auto* h = new TfrmAnswhereMail(Parent);
      h->FMail = Mail;
      h->FormState = State;
      ++Made;
      return h;
    };
    f.MailViewerTechnisch = [this](QWidget* Parent, TMail* Mail, const QString& Temp) {
      auto* h = new TfrmMailViewerTechnisch(Parent);
      h->FMail = Mail;
      h->FileName = Temp;
      // Stored before the opener starts its modal loop. The zero timer set next waits in the queue
      // until that loop runs and closes the host there; without it the opener would not return and
      // the test would hang.
      ModalHost = h;
      // The user closes the modal view.
      QTimer::singleShot(0, h, [h] { h->close(); });
      ++Made;
      return h;
    };
    // Stores the file name alone, since an import has no record. A second call with another file
    // can then be told from the first by the name the open host still holds.
    f.ImportDateItems = [this](QWidget* Parent, const QString& FileName) {
      auto* h = new TfrmImportDateItems(Parent);
      h->FileName = FileName;
      ++Made;
      return h;
    };
    // From here on the factories capture nothing and do not raise Made, so tests of these hosts
    // count the windows with open() instead.
    f.EditKontakt = [](QWidget* Parent, TKontakt* Kontakt) {
      auto* h = new TfrmEditKontakt(Parent);
      h->FKontakt = Kontakt;
      return h;
    };
    // Stores both the contact and the card item, because the photo update is addressed by the
    // pair. The flag is ignored.
    f.EditVisitenKarte = [](QWidget* Parent, TKontakt* Kontakt, TVCardItem* Item, bool) {
      auto* h = new TfrmEditVisitenKarte(Parent);
      h->FKontakt = Kontakt;
      h->FVCardItem = Item;
      return h;
    };
    f.EditTermin = [](QWidget* Parent, TDateItem* DateItem, bool) {
      auto* h = new TfrmEditTermin(Parent);
      h->FDateItem = DateItem;
      return h;
    };
    f.EditMailServerProtocol = [](QWidget* Parent, TMailServer* Server) {
      auto* h = new TfrmEditMailServerProtocol(Parent);
      h->FMailServer = Server;
      return h;
    };
    // Takes the mail next to the message: the opener is called with the message alone and has to
    // find the mail itself, and the stored pair shows what it found.
    f.EditMailMessage = [](QWidget* Parent, TMail* Mail, TMailMessage* Message) {
      auto* h = new TfrmEditMailMessage(Parent);
      h->FMail = Mail;
      h->FMailMessage = Message;
      return h;
    };
    // No field is set, so such a host answers null to each of the record getters and can be found
    // by its class alone.
    f.ShowInfo = [](QWidget* Parent) { return new TfrmShowInfo(Parent); };
  }
  void TearDown() override {
    // The order matters. The table goes first because some of its lambdas hold this fixture. The
    // window goes next and takes its child hosts with it, and the accounts go last, since those
    // hosts still hold pointers to their mails.
    DialogHostFactories() = TDialogHostFactories();
    Form.reset();
    MailKonten->Clear();
  }

  std::unique_ptr<TfrmMain> Form;
  // This account, its folder and its mails belong to MailKonten; the pointers here end with the
  // Clear() in TearDown.
  TMailKonto* Konto = nullptr;
  TLocalFolder* Drafts = nullptr;
  TMail* Mail1 = nullptr;
  TMail* Mail2 = nullptr;
  // Raised by the factories for the reader, the composer, the technical view and the import. It
  // counts windows made, so unlike the size of open() it does not fall when one closes.
  int Made = 0;
  // A guarded pointer, because the host is gone by the time the opener returns; it turns null on
  // deletion, which is what the modal test checks.
  QPointer<TTestHost> ModalHost;
};

TEST_F(DialogHostOpeners, ShowMailTwiceGivesOneReaderBroughtToTheFrontTheSecondTime) {
  Form->OnShowMail(nullptr, Mail1, fsAntworten);
  ASSERT_EQ(open<TfrmShowMail>().size(), 1);
  TfrmShowMail* reader = open<TfrmShowMail>()[0];
  EXPECT_EQ(reader->Mail(), Mail1);
  EXPECT_EQ(reader->FormState, fsAntworten);
  EXPECT_FALSE(reader->WantPrint);
  EXPECT_TRUE(reader->isVisible());
  EXPECT_EQ(reader->parentWidget(), Form.get());
  EXPECT_TRUE(reader->isWindow());
  // A reader that was just made is shown without a call to BringToFront, so the counter stays at 0
  // until a later call finds the window open. It is a child of the main window for ownership and
  // yet a window of its own.
  EXPECT_EQ(reader->Fronts, 0);

  // Another mail's reader, then the first mail again: no new window, the first one in front.
  Form->OnShowMail(nullptr, Mail2, fsÖffnen);
  ASSERT_EQ(open<TfrmShowMail>().size(), 2);
  TfrmShowMail* other = open<TfrmShowMail>()[1];
  // The mail alone is the key. This call passes fsÖffnen while the reader was opened with
  // fsAntworten, and still finds it: three calls, two windows made, one brought to the front.
  Form->OnShowMail(nullptr, Mail1, fsÖffnen);
  EXPECT_EQ(open<TfrmShowMail>().size(), 2);
  EXPECT_EQ(Made, 2);
  EXPECT_EQ(reader->Fronts, 1);
  EXPECT_EQ(other->Fronts, 0);
  // Activation goes through the window system and arrives with a later event, so the test waits up
  // to two seconds instead of checking at once.
  EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == reader; }, 2000));
}

// The marked openers let pending window messages run before they look for an open host, so a
// reader that is closing meanwhile is not brought to the front but replaced; the others do not.
TEST_F(DialogHostOpeners, TheMarkedOpenersLetPendingMessagesRunFirst) {
  TKontakte kontakte;
  TDateItems dates;
  // An entry holds the name for the failure text, whether the opener is expected to run pending
  // messages, and the call. The mail entries use Mail2, which leaves Mail1 without a reader for
  // the second half of the test.
  const std::tuple<const char*, bool, std::function<void()>> openers[] = {
      {"OnShowMail", true, [&] { Form->OnShowMail(nullptr, Mail2, fsÖffnen); }},
      {"OnPrintMail", true, [&] { Form->OnPrintMail(Mail2); }},
      {"OnNewMail", true, [&] { Form->OnNewMail(nullptr, Mail2, fsNeu); }},
      {"OnAnswhereMail", true, [&] { Form->OnAnswhereMail(nullptr, Mail2, fsAntworten, 0); }},
      {"OnOpenVCard", true, [&] { Form->OnOpenVCard(nullptr, Mail2, QStringLiteral("a.vcf")); }},
      {"OnEditKontakt", false, [&] { Form->OnEditKontakt(nullptr, kontakte.Add()); }},
      {"OnEditTermin", false, [&] { Form->OnEditTermin(nullptr, dates.Add(), true); }},
      {"OnOpenImportDateItems", false,
       [&] { Form->OnOpenImportDateItems(nullptr, QStringLiteral("a.ics")); }},
      {"OnShowInfo", false, [&] { Form->OnShowInfo(nullptr); }},
  };
  for (const auto& [name, marked, call] : openers) {
    // A zero timer fires only when events are processed, so the flag after the call tells whether
    // the opener did that. It is shared because the timer of an unmarked opener fires later, in
    // processEvents() below, when the call is long over.
    auto ran = std::make_shared<bool>(false);
    QTimer::singleShot(0, Form.get(), [ran] { *ran = true; });
    call();
    EXPECT_EQ(*ran, marked) << name;
    // Lets the timers of unmarked openers and the events of new windows run now, so that they do
    // not carry over into the check of the next opener.
    QCoreApplication::processEvents();
  }

  // A reader of the mail that closes while the opener waits: a new one takes its place.
  Form->OnShowMail(nullptr, Mail1, fsÖffnen);
  // Guarded because closing leads to the deletion of the host at a moment the test does not
  // control. The condition on the mail is needed, since the loop above left a reader of Mail2 open
  // as well.
  QPointer<TTestHost> closing = static_cast<TTestHost*>(
      FindDialogHost(dialoghosts::ShowMail, [this](TDialogHostWindow* h) { return h->Mail() == Mail1; }));
  ASSERT_FALSE(closing.isNull());
  // A snapshot, because the loop has already raised the counter; what counts here is the
  // difference of one.
  const int made = Made;
  // Queued before the call, so it fires while the opener waits and before it searches. The search
  // then meets a closed reader and the factory runs again. The host is the timer's context, so the
  // timer is dropped should the host go first.
  QTimer::singleShot(0, closing.data(), [closing] { closing->close(); });
  Form->OnShowMail(nullptr, Mail1, fsÖffnen);
  EXPECT_EQ(Made, made + 1);
  // Both outcomes are accepted: the old reader is already freed, or it is closed and waiting for
  // that. In the second case its counter must still be 0, meaning it was not brought to the front
  // while closing.
  EXPECT_TRUE(closing.isNull() || (closing->IsClosed() && closing->Fronts == 0));
  TDialogHostWindow* reader =
      FindDialogHost(dialoghosts::ShowMail, [this](TDialogHostWindow* h) { return h->Mail() == Mail1; });
  ASSERT_NE(reader, nullptr);
  EXPECT_NE(reader, closing.data());
}

TEST_F(DialogHostOpeners, PrintMailPrintsInAnOpenReaderOrOpensOneThatPrints) {
  // With no reader open, the wish to print travels through the factory argument. The test factory
  // just stores it, so DoPrint has not been called and Prints is still 0 afterwards.
  Form->OnPrintMail(Mail1);
  ASSERT_EQ(open<TfrmShowMail>().size(), 1);
  EXPECT_TRUE(open<TfrmShowMail>()[0]->WantPrint);
  EXPECT_EQ(open<TfrmShowMail>()[0]->FormState, fsÖffnen);
  EXPECT_EQ(open<TfrmShowMail>()[0]->Prints, 0);
  // The reader is open now, so the same opener calls DoPrint on it and brings it to the front. The
  // window count stays at 1, and each of the two counters goes from 0 to 1.
  Form->OnPrintMail(Mail1);
  ASSERT_EQ(open<TfrmShowMail>().size(), 1);
  EXPECT_EQ(open<TfrmShowMail>()[0]->Prints, 1);
  EXPECT_EQ(open<TfrmShowMail>()[0]->Fronts, 1);
}

TEST_F(DialogHostOpeners, NewMailTwiceGivesTwoComposersAndShowsTheMailInTheDrafts) {
  QList<QByteArray> shownIn;
  // Records the folder of each report. The flags are checked on the spot: a new mail is announced
  // as new, and neither as an update nor as a deletion.
  MyEventHandler->OnUpdateMailStateInView = [&](TPersistent*, TMail* Mail, const QByteArray& Folder, bool New,
                                                bool Update, bool Delete) {
    EXPECT_EQ(Mail, Mail1);
    EXPECT_TRUE(New);
    EXPECT_FALSE(Update);
    EXPECT_FALSE(Delete);
    shownIn << Folder;
  };
  // This opener does not look for an open composer, so two calls with the same mail give two
  // windows and two reports, both under the ID of the drafts folder.
  Form->OnNewMail(nullptr, Mail1, fsNeu);
  Form->OnNewMail(nullptr, Mail1, fsNeu);
  ASSERT_EQ(open<TfrmAnswhereMail>().size(), 2);
  EXPECT_EQ(open<TfrmAnswhereMail>()[0]->FormState, fsNeu);
  EXPECT_EQ(shownIn, QList<QByteArray>({Drafts->ID(), Drafts->ID()}));
  // Answering finds the open composer of the mail.
  Form->OnAnswhereMail(nullptr, Mail1, fsAntworten, 0);
  // Answering does search, and takes the first of the two composers. It reports nothing to the
  // views, so the list keeps its two entries.
  EXPECT_EQ(open<TfrmAnswhereMail>().size(), 2);
  EXPECT_EQ(open<TfrmAnswhereMail>()[0]->Fronts, 1);
  EXPECT_EQ(shownIn.size(), 2);
  // The callback refers to the local list, so it has to be taken off the global handler before the
  // list goes out of scope.
  MyEventHandler->OnUpdateMailStateInView = nullptr;
}

TEST_F(DialogHostOpeners, CloseAnyWindowFromMailClosesOnlyTheWindowMadeFirst) {
  // A technical view made first (as a modal one would be while it is open), then a reader.
  auto* technical = new TfrmMailViewerTechnisch(Form.get());
  // Made by hand because the opener of this view is modal and would come back only after the view
  // was closed, leaving nothing open to test with.
  technical->FMail = Mail1;
  technical->show();
  Form->OnShowMail(nullptr, Mail1, fsÖffnen);
  Form->OnShowMail(nullptr, Mail2, fsÖffnen);
  ASSERT_EQ(open<TfrmShowMail>().size(), 2);
  EXPECT_EQ(Form->OnAnyChildWindowCound(nullptr), 3);

  // Both the technical view and the first reader show Mail1. One call closes one window, the one
  // made first, so the count goes from 3 to 2 and both readers stay.
  Form->OnCloseAnyWindowFromMail(nullptr, Mail1);
  EXPECT_TRUE(open<TfrmMailViewerTechnisch>().isEmpty());
  EXPECT_EQ(open<TfrmShowMail>().size(), 2);
  EXPECT_EQ(Form->OnAnyChildWindowCound(nullptr), 2) << "a closed host counts no more";
  // The next call closes the next one.
  Form->OnCloseAnyWindowFromMail(nullptr, Mail1);
  ASSERT_EQ(open<TfrmShowMail>().size(), 1);
  EXPECT_EQ(open<TfrmShowMail>()[0]->Mail(), Mail2);
  // Wrapped before the event loop runs again, because a guarded pointer can follow an object only
  // while it exists. The wait then gives the closed host up to two seconds to be freed.
  QPointer<TfrmMailViewerTechnisch> gone(technical);
  EXPECT_TRUE(QTest::qWaitFor([&] { return gone.isNull(); }, 2000)) << "a closed host is freed";
}

TEST_F(DialogHostOpeners, TheTechnicalViewIsModalAndReleasedAfterwards) {
  Form->OnShowMailTechnisch(nullptr, nullptr);
  EXPECT_EQ(Made, 0) << "without a mail nothing happens";
  // Returns after the timer from the factory has closed the view, so the checks below already look
  // at the time after the modal loop.
  Form->OnShowMailTechnisch(nullptr, Mail1);
  EXPECT_EQ(Made, 1);
  EXPECT_TRUE(ModalHost.isNull()) << "released when it returned";
}

TEST_F(DialogHostOpeners, AnOpenImportKeepsItsOldFile) {
  Form->OnOpenImportDateItems(nullptr, QStringLiteral("/daten/alt.ics"));
  // The import is looked up by class and not by file, so the second path goes nowhere: the open
  // window comes to the front with the file it was opened with.
  Form->OnOpenImportDateItems(nullptr, QStringLiteral("/daten/neu.ics"));
  ASSERT_EQ(open<TfrmImportDateItems>().size(), 1);
  EXPECT_EQ(open<TfrmImportDateItems>()[0]->FileName, QStringLiteral("/daten/alt.ics"));
  EXPECT_EQ(open<TfrmImportDateItems>()[0]->Fronts, 1);
  // An open import counts as a child window, unlike the information window, for which the same
  // call gives 0.
  EXPECT_EQ(Form->OnAnyChildWindowCound(nullptr), 1);
}

TEST_F(DialogHostOpeners, ClosersAndUpdatesReachTheHostOfTheirRecord) {
  TKontakte kontakte;
  TKontakt* anna = kontakte.Add();
  TKontakt* bernd = kontakte.Add();
  auto* item = reinterpret_cast<TVCardItem*>(anna);  // only compared, never read
  Form->OnEditKontakt(nullptr, anna);
  Form->OnEditKontakt(nullptr, bernd);
  Form->OnEditVisitenKarte(nullptr, anna, item, false);
  const QList<TfrmEditKontakt*> editors = open<TfrmEditKontakt>();
  ASSERT_EQ(editors.size(), 2);
  ASSERT_EQ(open<TfrmEditVisitenKarte>().size(), 1);
  TfrmEditVisitenKarte* card = open<TfrmEditVisitenKarte>()[0];

  // The four calls are told apart by their arguments. Without a card item the crop update goes to
  // the contact's editor, with one it goes to the card editor as UpdateFoto, and without a contact
  // it reaches nobody. Anna's editor thus gets two calls and the card editor one.
  Form->OnUpdateKontaktVisitenKarte(nullptr, anna, nullptr);
  Form->OnUpdateKontaktCropImage(nullptr, anna, nullptr);
  Form->OnUpdateKontaktCropImage(nullptr, anna, item);
  Form->OnUpdateKontaktCropImage(nullptr, nullptr, nullptr);
  EXPECT_EQ(editors[0]->Calls,
            QStringList({QStringLiteral("UpdateVisitenKarten"), QStringLiteral("UpdateCropImage")}));
  EXPECT_TRUE(editors[1]->Calls.isEmpty());
  EXPECT_EQ(card->Calls, QStringList({QStringLiteral("UpdateFoto")}));

  // Appointments: the editor of the appointment that is the sender closes.
  TDateItems dates;
  TDateItem* termin = dates.Add();
  TDateItem* other = dates.Add();
  Form->OnEditTermin(nullptr, termin, false);
  Form->OnEditTermin(nullptr, other, false);
  // The third call finds the editor of the first appointment again, so three calls leave two
  // editors.
  Form->OnEditTermin(nullptr, termin, false);
  ASSERT_EQ(open<TfrmEditTermin>().size(), 2);
  // The 4 are two contact editors and two appointment editors.
  EXPECT_EQ(Form->OnAnyChildWindowCound(nullptr), 4) << "the business-card editor is not counted";
  Form->OnCloseAnyWindowFromDateItem(termin);
  ASSERT_EQ(open<TfrmEditTermin>().size(), 1);
  EXPECT_EQ(open<TfrmEditTermin>()[0]->DateItem(), other);
  // Null stands for no appointment, and the remaining editor stays: one before the call, one after
  // it.
  Form->OnCloseAnyWindowFromDateItem(nullptr);
  EXPECT_EQ(open<TfrmEditTermin>().size(), 1);

  // Mails: reader and composer closers.
  Form->OnShowMail(nullptr, Mail1, fsÖffnen);
  Form->OnNewMail(nullptr, Mail1, fsNeu);
  // Mail2 has no composer, so nothing closes. The calls after it show that each closer is bound to
  // its own kind of window: the reader of Mail1 outlives the composer closer and goes with the
  // reader closer.
  Form->OnCloseFireMonkeyFormAnswhereMail(nullptr, Mail2);
  EXPECT_EQ(open<TfrmAnswhereMail>().size(), 1);
  Form->OnCloseFireMonkeyFormAnswhereMail(nullptr, Mail1);
  EXPECT_TRUE(open<TfrmAnswhereMail>().isEmpty());
  Form->OnCloseFireMonkeyFormShowMail(nullptr, Mail1);
  EXPECT_TRUE(open<TfrmShowMail>().isEmpty());
}

TEST_F(DialogHostOpeners, ADeletedLinkServerClosesItsProtocolAndLeavesTheLinkTable) {
  TMailServer* server = MailServers->Add();
  TMailServer* kept = MailServers->Add();
  // Gives both servers an entry in the link table, so that the lookups at the end can tell the
  // removed one from the one that has to stay.
  MailServerSockets->AddEx(server);
  MailServerSockets->AddEx(kept);
  Form->OnEditMailServerProtocol(nullptr, server);
  Form->OnEditMailServerProtocol(nullptr, kept);
  Form->OnEditMailServerProtocol(nullptr, server);
  ASSERT_EQ(open<TfrmEditMailServerProtocol>().size(), 2);
  // Tells the window that the server is going; the server object itself is still there afterwards,
  // because its ID is read below to look for its entry.
  Form->OnInfoDeleteMailServer(server);
  ASSERT_EQ(open<TfrmEditMailServerProtocol>().size(), 1);
  EXPECT_EQ(open<TfrmEditMailServerProtocol>()[0]->MailServer(), kept);
  EXPECT_EQ(MailServerSockets->MailServerSocketOfMailServerID(server->ID()), nullptr);
  EXPECT_NE(MailServerSockets->MailServerSocketOfMailServerID(kept->ID()), nullptr);
}

TEST_F(DialogHostOpeners, AMailMessageOpensWithTheMailOfItsMailID) {
  TMailServer* server = MailServers->Add();
  TMailMessage* withMail = server->MailMessages()->Add();
  // The message refers to its mail by ID and not by pointer, so the opener has to look the mail up
  // among the accounts. The second message gets no ID and still opens, with a null mail.
  withMail->SetMailID(Mail2->ID());
  TMailMessage* without = server->MailMessages()->Add();
  Form->OnEditMailMessage(withMail);
  Form->OnEditMailMessage(without);
  // The message is the key: the third call finds the first window again, which leaves two windows
  // and one call to the front.
  Form->OnEditMailMessage(withMail);
  const QList<TfrmEditMailMessage*> hosts = open<TfrmEditMailMessage>();
  ASSERT_EQ(hosts.size(), 2);
  EXPECT_EQ(hosts[0]->Mail(), Mail2);
  EXPECT_EQ(hosts[0]->MailMessage(), withMail);
  EXPECT_EQ(hosts[0]->Fronts, 1);
  EXPECT_EQ(hosts[1]->Mail(), nullptr);
}

TEST_F(DialogHostOpeners, UnkeyedHostsAreFoundByTheirClassAlone) {
  Form->OnShowInfo(nullptr);
  Form->OnShowInfo(nullptr);
  ASSERT_EQ(open<TfrmShowInfo>().size(), 1);
  EXPECT_EQ(open<TfrmShowInfo>()[0]->Fronts, 1);
  // The information window is open and still not counted as a child window.
  EXPECT_EQ(Form->OnAnyChildWindowCound(nullptr), 0);
}

// With no host registered every opener writes one debug-log line and opens nothing.
TEST(DialogHostsMissing, EveryOpenerWritesOneLogLineAndOpensNothing) {
  // The window's start sets up the program's debug log: the test's comes after it.
  TfrmMain form;
  ScopedDebugLog log;
  ASSERT_TRUE(log.Active());
  // The main window may be registered too, so the checks compare with the number at the start and
  // not with 0.
  const int formsBefore = FormRegistry::Forms().size();
  // Real records are needed where an opener gives up early on null: the technical view does
  // nothing without a mail and would write no line. Other entries pass null and are still expected
  // to log.
  TMailKonto* konto = MailKonten->Add();
  TMail* mail = konto->Mails()->Add();
  TMailServer* server = MailServers->Add();
  TMailMessage* message = server->MailMessages()->Add();
  const std::pair<const char*, std::function<void()>> openers[] = {
      {"OnShowMail", [&] { form.OnShowMail(nullptr, mail, fsÖffnen); }},
      {"OnPrintMail", [&] { form.OnPrintMail(mail); }},
      {"OnNewMail", [&] { form.OnNewMail(nullptr, mail, fsNeu); }},
      {"OnAnswhereMail", [&] { form.OnAnswhereMail(nullptr, mail, fsAntworten, 0); }},
      {"OnShowMailTechnisch", [&] { form.OnShowMailTechnisch(nullptr, mail); }},
      {"OnShowSearchManager", [&] { form.OnShowSearchManager(nullptr); }},
      {"OnEditSignatur", [&] { form.OnEditSignatur(nullptr, konto, nullptr); }},
      {"OnEditKontakt", [&] { form.OnEditKontakt(nullptr, nullptr); }},
      {"OnEditTermin", [&] { form.OnEditTermin(nullptr, nullptr, true); }},
      {"OnEditJunkItem", [&] { form.OnEditJunkItem(nullptr, nullptr); }},
      {"OnOrdnerAbonnieren", [&] { form.OnOrdnerAbonnieren(nullptr, konto); }},
      {"OnEditHTMLTable", [&] { form.OnEditHTMLTable(nullptr, nullptr, nullptr); }},
      {"OnEditHTMLLinie", [&] { form.OnEditHTMLLinie(nullptr, nullptr, nullptr); }},
      {"OnEditHTMLBild", [&] { form.OnEditHTMLBild(nullptr, nullptr, nullptr); }},
      {"OnShowErinnerung", [&] { form.OnShowErinnerung(nullptr, nullptr); }},
      {"OnEditMailServerProtocol", [&] { form.OnEditMailServerProtocol(nullptr, server); }},
      {"OnEditMailMessage", [&] { form.OnEditMailMessage(message); }},
      {"OnOpenImportDateItems", [&] { form.OnOpenImportDateItems(nullptr, QStringLiteral("a.ics")); }},
      {"OnOpenExportDateItems", [&] { form.OnOpenExportDateItems(nullptr); }},
      {"OnFotoBearbeiten", [&] { form.OnFotoBearbeiten(nullptr, nullptr, nullptr); }},
      {"OnOpenVCard", [&] { form.OnOpenVCard(nullptr, mail, QStringLiteral("a.vcf")); }},
      {"OnVisitenKarteZuordnen", [&] { form.OnVisitenKarteZuordnen(nullptr, nullptr, false); }},
      {"OnEditVisitenKarte", [&] { form.OnEditVisitenKarte(nullptr, nullptr, nullptr, true); }},
      {"OnShowInfo", [&] { form.OnShowInfo(nullptr); }},
      {"OnGetColorPicker", [&] { form.OnGetColorPicker(nullptr, 0xFF112233u, nullptr); }},
  };
  for (const auto& [name, call] : openers) {
    // The log grows through the whole loop, so the lines of one opener are those added after this
    // count. There must be exactly one, starting with the opener's name and three dots.
    const int before = log.Texts().size();
    call();
    const QStringList lines = log.Texts().mid(before);
    ASSERT_EQ(lines.size(), 1) << name << ": " << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines[0].startsWith(QLatin1String(name) + QStringLiteral("... "))) << lines[0].toStdString();
    EXPECT_EQ(FormRegistry::Forms().size(), formsBefore) << name;
  }
  EXPECT_EQ(form.OnAnyChildWindowCound(nullptr), 0);
  // There is no fixture here, so the test empties the global account list itself.
  MailKonten->Clear();
}

// The hub's shell opener goes through the guarded desktop opener.
class ShellExecuteSimple : public ::testing::Test {
 protected:
  void SetUp() override { InstallGuiServices(); }
  // The directory, the recording desktop and the protocol capture are built with the fixture, so
  // they exist before SetUp and the test body run and go after the test's window is gone.
  QTemporaryDir Dir;
  RecordingDesktopService Desktop;
  testsupport::ProtocolCapture Protocol;
};

TEST_F(ShellExecuteSimple, ADocumentIsOpenedAndAParameterOnlyLogged) {
  // The window's start sets up the program's debug log: the test's comes after it.
  TfrmMain form;
  ScopedDebugLog log;
  ASSERT_TRUE(log.Active());
  const QString pdf = Dir.filePath(QStringLiteral("Rechnung.pdf"));
  // The content matches the name. That matters because a file named .pdf that holds a script is
  // refused, as the reminder test shows.
  ASSERT_TRUE(testsupport::writeFile(pdf, "%PDF-1.4\n%%EOF\n"));
  const int before = log.Texts().size();
  // As with the Windows function ShellExecute, a result above 32 means success and 32 or less is
  // an error code.
  EXPECT_EQ(form.OnShellExecuteSimple(nullptr, pdf, QStringLiteral("-x")), 33);
  ASSERT_EQ(Desktop.Opened.size(), 1);
  // The desktop receives the file alone; the parameter "-x" shows up in the log line and nowhere
  // in the opened address.
  EXPECT_EQ(Desktop.Opened[0], QUrl::fromLocalFile(pdf));
  const QStringList lines = log.Texts().mid(before);
  ASSERT_EQ(lines.size(), 1) << lines.join(u'\n').toStdString();
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("ShellExecute... "))) << lines[0].toStdString();
  EXPECT_TRUE(lines[0].contains(QStringLiteral("-x"))) << lines[0].toStdString();
  EXPECT_EQ(Protocol.count(ptInfo, QStringLiteral("ShellExecute... ")), 0);
  EXPECT_EQ(form.OnShellExecuteSimple(nullptr, QStringLiteral("https://example.test/a"), QString()), 33);
  // The one line more comes from the first call with its parameter; opening the web address
  // without one adds none.
  EXPECT_EQ(log.Texts().size(), before + 1) << "no parameter, no line";
}

TEST_F(ShellExecuteSimple, ARefusedOrMissingFileIsReportedWithTheErrorText) {
  TfrmMain form;
  const QString script = Dir.filePath(QStringLiteral("erinnerung.sh"));
  ASSERT_TRUE(testsupport::writeFile(script, "#!/bin/sh\ntouch /tmp/nie\n"));
  // The refusal shows in the result, 32 or less. The file stays on disk, one error names its path,
  // and one information line says that it was not opened.
  EXPECT_LE(form.OnShellExecuteSimple(nullptr, script, QString()), 32);
  EXPECT_TRUE(QFile::exists(script));
  EXPECT_EQ(Protocol.count(ptError, script), 1);
  EXPECT_EQ(Protocol.count(ptInfo, QStringLiteral("ShellExecute... ")), 1);
  EXPECT_TRUE(Protocol.hasPrefix(ptInfo, QStringLiteral("ShellExecute... nicht geöffnet")));
  // 2 is the well-known code for a file that was not found. The count of information lines then
  // stands at 2, one for the refused script and one for this file.
  EXPECT_EQ(form.OnShellExecuteSimple(nullptr, Dir.filePath(QStringLiteral("fehlt.pdf")), QString()), 2);
  EXPECT_EQ(Protocol.count(ptInfo, QStringLiteral("ShellExecute... ")), 2);
  EXPECT_TRUE(Desktop.Opened.isEmpty());
}

// A reminder's program reaches the desktop only when the desktop would show it, not run it.
TEST_F(ShellExecuteSimple, AReminderStartsNoProgramOrScript) {
  // The window binds the hub's shell opener to its own when it is made.
  TfrmMain form;
  // Named like a document but with the content of a script, so a check of the name alone would let
  // it through.
  const QString script = Dir.filePath(QStringLiteral("aufgabe.pdf"));
  ASSERT_TRUE(testsupport::writeFile(script, "#!/bin/sh\ntouch /tmp/nie\n"));
  const QString program = Dir.filePath(QStringLiteral("programm"));
  // A real executable without an extension. QFile::copy takes the permissions along, so the copy
  // can be run like the original.
  ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/true"), program));
  const QString document = Dir.filePath(QStringLiteral("agenda.pdf"));
  ASSERT_TRUE(testsupport::writeFile(document, "%PDF-1.4\n%%EOF\n"));
  TKalender kalender;
  const double now = Now();
  // The calendar's clock stands still at the moment used for the reminders, so how long the test
  // takes has no influence on what is due.
  kalender.NowProvider = [now] { return now; };
  for (const QString& file : {script, program, document}) {
    // Each file gets a reminder in an appointment and a group of its own, so the three do not
    // affect one another.
    TErinnerung& r = kalender.DateItemsGroups().Add()->DateItems().Add()->Erinnerung();
    r.SetActive(true);
    // Slightly before the fixed time, so the reminder is already due when the check runs.
    r.SetAm(now - 0.001);
    r.SetShowMessageBox(false);
    r.SetProgramFile(file);
  }
  // One pass covers the three reminders. The document comes last in the list, so its opening also
  // shows that the two refusals before it do not end the pass.
  kalender.CheckTerminErinnerungen();
  ASSERT_EQ(Desktop.Opened.size(), 1);
  EXPECT_EQ(Desktop.Opened[0], QUrl::fromLocalFile(document));
  EXPECT_EQ(Protocol.count(ptError, script), 1);
  EXPECT_EQ(Protocol.count(ptError, program), 1);
  EXPECT_TRUE(QFile::exists(script));
  EXPECT_TRUE(QFile::exists(program));
}

}  // namespace

#include "DialogHostsTest.moc"
