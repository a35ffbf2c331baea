// The mail engine's download cycle against a real Dovecot over TLS: POP3 and IMAP accounts
// in the test's data folder, received mails with body files and their marks, the hub's
// events as the programs' handlers see them, and accounts that fail.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include "DataRoot.h"
#include "DovecotServer.h"
#include "IndyIMAPUtils.h"
#include "JunkItemsUtils.h"
#include "KategorienUtils.h"
#include "MailEngineGlobals.h"
#include "MailKontenTblUtils.h"
#include "MailManagerTestSupport.h"
#include "MailManagerUtils.h"
#include "MyEventHandlerUtils.h"
#include "OptionsUtils.h"
#include "ProtocolCapture.h"
#include "ReceivedMailParts.h"
#include "SuiteServer.h"
#include "TestMails.h"
#include "TestPeers.h"
#include "TestSupport.h"
#include "WindowsUtils.h"

namespace {

using testsupport::DovecotServer;

// The three addresses are login names on both servers and also name the folders of their accounts
// below the POP3 and IMAP data folders.
const QString kPopUser = QStringLiteral("pop@cycle.test");
const QString kImapUser = QStringLiteral("imap@cycle.test");
const QString kOtherUser = QStringLiteral("other@cycle.test");

using namespace testmails;

// What the programs' handlers of the engine and the hub see.
struct Recorded {
  // Filled by the OnNewMail handler of SetUp, in order of arrival. Tests that need the counts of
  // one cycle only assign a new Recorded before starting it.
  QList<QByteArray> newMailIDs;
  QStringList newMailSubjects;
  // A full cycle raises the event once for each active account that ends, failed ones included,
  // and once more at its end: two accounts give 3. A single-account download gives 1.
  int ready = 0;
  int progress = 0;
  // One for each new mail, because the handler tries to start a second cycle every time it is
  // called.
  int secondStartRefused = 0;
  QStringList imapErrors;
};

// Both servers live for the suite; mailboxes, data folders, engine and global lists are reset for
// each test. A test delivers mails, adds accounts with addAccount(), runs cycle() and then reads
// the account's mails and the recorded events. The cycle is driven by the event loop, so its
// results are complete only once DownLoading is false. Handlers capture the fixture, which makes
// the order in TearDown matter.
class MailManagerCycle : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const QList<DovecotServer::User> users = {{kPopUser, QStringLiteral("pop-secret")},
                                              {kImapUser, QStringLiteral("imap-secret")},
                                              {kOtherUser, QStringLiteral("other-secret")}};
    server.start(users);
    // A second server whose certificate nobody trusts.
    untrusted.start(users);
    // SetUp tests only the first server, so when either one failed to start, both are stopped and
    // no test runs with half a pair.
    if (!server || !untrusted) TearDownTestSuite();
  }
  static void TearDownTestSuite() {
    server.stop();
    untrusted.stop();
  }

  void SetUp() override {
    VELMORA_REQUIRE_PEER(server, "Dovecot (dovecot-imapd, dovecot-pop3d)");
    // Empties every mailbox of each user but keeps the mailboxes themselves, so mail counts start
    // at zero while folders made by an earlier test may still exist.
    for (const QString& user : {kPopUser, kImapUser, kOtherUser})
      ASSERT_TRUE(server->doveadm({"expunge", "-u", user, "mailbox", "*", "all"}));
    // Run before the folder paths are read in the loop below.
    MyApplicationManager->CheckFolder();
    for (const QString& folder :
         {MyApplicationManager->Pop3Folder, MyApplicationManager->IMAPFolder,
          MyApplicationManager->ArchivMailsPop3Folder, MyApplicationManager->ArchivMailsSMTPFolder}) {
      // Body files left by an earlier test could otherwise satisfy the checks for existing files.
      QDir(folder).removeRecursively();
      QDir().mkpath(folder);
    }
    // QFile::copy refuses to overwrite, so a file of that name has to go first.
    QFile::remove(programDir.filePath(QStringLiteral("TrustedCABundle.pem")));
    ASSERT_TRUE(
        QFile::copy(server->certificateFile(), programDir.filePath(QStringLiteral("TrustedCABundle.pem"))));
    // Only the certificate of the first server is in this folder, which is what makes the second
    // one untrusted.
    mailmanagertest::setMailTlsFolder(programDir.path());

    // Creates the engine, so the settings on MailManager below have to follow it.
    InitMailEngine(false);
    MailManager->TimerDownloadNextKonto->setInterval(10);  // the 2 s pause only slows the tests
    // Runs inside the download, once for each mail that is new. Tests that assign their own
    // handler lose the recording, the refused-start check and the categories done here.
    MailManager->OnNewMail = [this](TMailManager* Sender, TMailKonto*, TMail* Mail) {
      rec.newMailIDs.append(Mail->ID());
      rec.newMailSubjects.append(Mail->Subject());
      // A download asked for while one runs is refused.
      if (Sender->StartDownloadMails())
        ADD_FAILURE() << "second cycle started";
      else
        ++rec.secondStartRefused;
      // The programs' handler: categories of the first sender address.
      if (Mail->Froms()->Count() > 0)
        AddAutoKategorien(*Mail->UseKategorien(), Mail->Froms()->GetItem(0)->EmailAddress);
    };
    // The programs' handler: the watch timer that the cycle's start switched off runs again.
    watchTimer.setInterval(300000);
    // Called for single accounts as well as for the end of the cycle, so the watch timer may be
    // restarted several times.
    MyEventHandler->OnReadyDownloadMails = [this](TPersistent*) {
      ++rec.ready;
      watchTimer.start();
    };
    MyEventHandler->OnShowProgressBar = [this](TPersistent*) { ++rec.progress; };
    MyEventHandler->OnIndyIMAPManagerOnError = [this](TPersistent*, const QString& e) {
      rec.imapErrors.append(e);
    };

    // Junk rules and categories are global lists; a leftover rule would mark the mails of the next
    // test.
    JunkItems->Clear();
    Kategorien->Clear();
  }

  void TearDown() override {
    // Connections close first and the accounts go next, both before the engine they work with is
    // freed.
    MailKonten->CloseIMAPConnections();
    MailKonten->Clear();
    JunkItems->Clear();
    Kategorien->Clear();
    // These handlers refer to the fixture, so they are unbound before it is destroyed.
    MyEventHandler->OnReadyDownloadMails = nullptr;
    MyEventHandler->OnShowProgressBar = nullptr;
    MyEventHandler->OnIndyIMAPManagerOnError = nullptr;
    // One test has already freed the engine by itself, so this has to accept a second call.
    FreeMailEngine();
    mailmanagertest::setMailTlsFolder(QString());
    // Freed IMAP connections close on the event loop.
    testsupport::waitFor([] { return false; }, 50);
  }

  // Fills in both the POP3 and the IMAP values whatever the type, so a test can change single ones
  // afterwards. A wrong password or the other server makes the account fail on purpose. The
  // account belongs to the global list, and the returned pointer dies with its removal from there.
  TMailKonto* addAccount(TMailKontoTyp typ, const QString& user, const QByteArray& password,
                         DovecotServer* at, bool active = true) {
    TMailKonto* konto = MailKonten->Add();
    konto->SetMailKontoTyp(typ);
    konto->SetActive(active);
    konto->SetMailAdresse(user.toUtf8());
    konto->SetUserName(user.toUtf8());
    konto->SetPasswordPlain(password);
    konto->SetUseSSL(true);
    konto->SetPOP3Server("127.0.0.1");
    konto->SetPOP3Port(at->pop3sPort());
    konto->SetIMAPServer("127.0.0.1");
    konto->SetIMAPPort(at->imapsPort());
    // Called last, when type and address are set.
    konto->CheckLocalFolderArchitektur();
    return konto;
  }

  // Runs one whole cycle as the watch timer starts it; false when it did not end.
  bool cycle() {
    // Stopped so that an active timer after the cycle can only come from the ready handler.
    watchTimer.stop();
    if (!MailManager->StartDownloadMails()) return false;
    // Waits at most two minutes; the result is false both for a refused start and for a cycle that
    // did not end.
    return testsupport::waitFor([] { return !MailManager->DownLoading; }, 120000);
  }

  // Finds a mail without relying on the order of arrival. The first match wins, so subjects within
  // an account should differ; null when there is none.
  static TMail* mailOfSubject(TMailKonto* konto, const QString& subject) {
    for (int i = 0; i < konto->Mails()->Count(); ++i)
      if (konto->Mails()->GetItem(i)->Subject() == subject) return konto->Mails()->GetItem(i);
    return nullptr;
  }

  static testsupport::SuiteServer<DovecotServer> server;
  static testsupport::SuiteServer<DovecotServer> untrusted;
  QTemporaryDir programDir;
  Recorded rec;
  QTimer watchTimer;
};

testsupport::SuiteServer<DovecotServer> MailManagerCycle::server;
testsupport::SuiteServer<DovecotServer> MailManagerCycle::untrusted;

TEST_F(MailManagerCycle, FetchesPop3AndImapAccountsMarksTheMailsAndRaisesTheEvents) {
  // Rules and category exist before the cycle because mails are marked as they arrive. Each one
  // has a single target: the domain for "Pop Zwei", the IP address for "Imap Eins" and the sender
  // address for "Pop Eins".
  TJunkItem* domainRule = JunkItems->Add();
  domainRule->SetJunkItemType(JunkItemTypeDomain);
  domainRule->SetEintrag(QStringLiteral("spam.test"));
  TJunkItem* ipRule = JunkItems->Add();
  ipRule->SetJunkItemType(JunkItemTypeIP);
  ipRule->SetEintrag(QStringLiteral("10.1.2.3"));
  TKategorie* kategorie = Kategorien->Add();
  kategorie->SetBezeichnung(QStringLiteral("Freunde"));
  kategorie->AutoItems().AddAddress(QStringLiteral("bob@example.test"));

  // The softfail header must lead to a warning colour but not to junk.
  ASSERT_TRUE(
      server->deliver(kPopUser, "INBOX",
                      message("Bob <bob@example.test>", "Pop Eins",
                              "Received-SPF: softfail (cycle.test: 192.0.2.1 is not permitted)\r\n")));
  // Two marks on one mail: the sender's domain makes it junk, and the extra header is what
  // IsMailMessage is expected to recognise.
  ASSERT_TRUE(
      server->deliver(kPopUser, "INBOX",
                      message("Werbung <x@spam.test>", "Pop Zwei", "X-Velmora: MailMessage-0001.bin\r\n")));
  // The listed address stands only in the second "Received" line, so a check that stopped at the
  // first would miss it.
  ASSERT_TRUE(server->deliver(
      kImapUser, "INBOX",
      message("Carol <carol@example.test>", "Imap Eins",
              "Received: from a (b [192.0.2.7]) by c\r\nReceived: from d ([10.1.2.3]) by e\r\n")));
  ASSERT_TRUE(server->deliver(kImapUser, "Archiv", message("Dora <dora@example.test>", "Imap Archiv")));
  // Set on the server before the first download, so the mail has to arrive as read.
  ASSERT_TRUE(server->doveadm({"flags", "add", "-u", kImapUser, "\\Seen", "mailbox", "Archiv", "all"}));

  TMailKonto* pop = addAccount(MailKontoTypPop3, kPopUser, "pop-secret", server);
  addAccount(MailKontoTypPop3, kOtherUser, "other-secret", server, false);  // inactive: skipped
  TMailKonto* imap = addAccount(MailKontoTypIMAP, kImapUser, "imap-secret", server);
  // Gives the inactive account something to fetch; without it the check that nothing came would
  // prove little.
  ASSERT_TRUE(server->deliver(kOtherUser, "INBOX", message("Eve <eve@example.test>", "Nie abgeholt")));

  // The folders the download makes are the user's alone, whatever the umask would allow.
  const mode_t oldMask = ::umask(022);
  const bool cycled = cycle();
  ::umask(oldMask);
  // Checked only after the umask is restored, because a failing ASSERT leaves the test at once and
  // would keep the changed mask for the process.
  ASSERT_TRUE(cycled);
  for (const QString& folder : {MyApplicationManager->Pop3Folder + u'/' + kPopUser,
                                MyApplicationManager->IMAPFolder + u'/' + kImapUser}) {
    EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
    // Qt reports the owner's rights under both the Owner and the User flags. With both masked out,
    // any bit that remains is a right of the group or of others.
    EXPECT_EQ(QFileInfo(folder).permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                  QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
              QFile::Permissions())
        << folder.toStdString();
  }
  EXPECT_EQ(rec.ready, 3);  // once per active account, once at the end
  EXPECT_TRUE(watchTimer.isActive());
  EXPECT_EQ(rec.progress, 1);
  // Two POP3 and two IMAP mails, each of which tried to start a second cycle from its handler.
  EXPECT_EQ(rec.secondStartRefused, 4);
  EXPECT_EQ(MailManager->DownLoaded, 4);
  EXPECT_FALSE(MailManager->TimerDownloadNextKonto->isActive());
  EXPECT_EQ(rec.newMailSubjects.size(), 4) << rec.newMailSubjects.join(u',').toStdString();
  EXPECT_FALSE(rec.newMailSubjects.contains(QStringLiteral("Nie abgeholt")));
  ASSERT_EQ(pop->Mails()->Count(), 2);
  ASSERT_EQ(imap->Mails()->Count(), 2);

  TMail* eins = mailOfSubject(pop, QStringLiteral("Pop Eins"));
  ASSERT_TRUE(eins);
  EXPECT_EQ(eins->MailState(), MailStateReceived);
  EXPECT_EQ(eins->TransportDirection(), TransportDirectionReceive);
  EXPECT_EQ(eins->LocalFolderID(), pop->LocalFolders()->LocalFolderIDOfType(FolderTypePosteingang));
  EXPECT_EQ(eins->WarningColor(), SPFWarningColor);
  EXPECT_TRUE(eins->ReceivedSPF().startsWith("softfail"));
  EXPECT_FALSE(eins->JunkMail());
  EXPECT_FALSE(eins->UIDL().isEmpty());
  EXPECT_EQ(eins->MessageID(), "<pop-eins@cycle.test>");
  // The category is assigned by the fixture's OnNewMail handler; the check shows that the sender
  // list was already filled when the event came.
  EXPECT_TRUE(eins->UseKategorien()->UseKategorieOfKategorieID(kategorie->ID()));
  // The body is not kept in memory after the download. LoadBlob brings it back, and UnloadBlob
  // below drops it again.
  EXPECT_FALSE(eins->Loaded);
  ASSERT_TRUE(QFileInfo::exists(eins->GetBlobFileName()));
  ASSERT_TRUE(eins->LoadBlob());
  ASSERT_GE(eins->MailBlob()->PartInfos()->Count(), 1);
  EXPECT_TRUE(eins->MailBlob()->PartInfos()->GetItem(0)->Bytes().startsWith("Text von Pop Eins"));
  EXPECT_EQ(eins->MailBlob()->HeaderLines()->FindValueFromKey(QStringLiteral("Subject")).trimmed(),
            QStringLiteral("Pop Eins"));
  EXPECT_TRUE(eins->MailBlob()->RawText().contains("Text von Pop Eins"));
  eins->UnloadBlob();

  TMail* zwei = mailOfSubject(pop, QStringLiteral("Pop Zwei"));
  ASSERT_TRUE(zwei);
  EXPECT_TRUE(zwei->JunkMail());
  // The junk state takes the place of the received state that "Pop Eins" has.
  EXPECT_EQ(zwei->MailState(), MailStateJunk);
  EXPECT_TRUE(zwei->IsMailMessage());
  // Without an SPF header there is no warning; being junk does not set a colour.
  EXPECT_EQ(zwei->WarningColor(), 0u);
  EXPECT_TRUE(QFileInfo::exists(zwei->GetBlobFileName()));
  EXPECT_EQ(zwei->UseKategorien()->Count(), 0);

  TMail* imapEins = mailOfSubject(imap, QStringLiteral("Imap Eins"));
  ASSERT_TRUE(imapEins);
  EXPECT_TRUE(imapEins->JunkMail());  // the address in the second "Received" line
  EXPECT_EQ(imapEins->IMAPMailBox(), QStringLiteral("INBOX"));
  EXPECT_FALSE(imapEins->IMAPUID().isEmpty());
  EXPECT_TRUE(imapEins->AufIMAPServerExist());
  EXPECT_FALSE(imapEins->Readed());
  // An IMAP mail has an .eml file named after its ID in the account's folder, in addition to the
  // blob file checked next.
  EXPECT_TRUE(QFileInfo::exists(MyApplicationManager->IMAPFolder + "/" + kImapUser + "/" +
                                QString::fromLatin1(imapEins->ID()) + ".eml"));
  ASSERT_TRUE(QFileInfo::exists(imapEins->GetBlobFileName()));
  ASSERT_TRUE(imapEins->LoadBlob());
  // Two "Received" headers keep their own values.
  int received = 0;
  for (int i = 0; i < imapEins->MailBlob()->HeaderLines()->Count(); ++i)
    if (imapEins->MailBlob()->HeaderLines()->GetItem(i)->Key() == QLatin1String("Received")) ++received;
  EXPECT_EQ(received, 2);
  ASSERT_GE(imapEins->MailBlob()->PartInfos()->Count(), 1);
  EXPECT_EQ(imapEins->MailBlob()->PartInfos()->GetItem(0)->ContentType(), "text/plain");
  imapEins->UnloadBlob();

  TMail* archiv = mailOfSubject(imap, QStringLiteral("Imap Archiv"));
  ASSERT_TRUE(archiv);
  EXPECT_TRUE(archiv->Readed());
  // The local folder is found by the full name of the server's mailbox, and the mail must be filed
  // there and not in the inbox.
  TLocalFolder* archivFolder = imap->LocalFolders()->LocalFolderOfFullName(QStringLiteral("Archiv"));
  ASSERT_TRUE(archivFolder);
  EXPECT_TRUE(archivFolder->AufIMAPServer());
  EXPECT_EQ(archiv->LocalFolderID(), archivFolder->ID());

  // A second cycle finds nothing new; a flag changed on the server reaches the known mail.
  ASSERT_TRUE(server->doveadm({"flags", "add", "-u", kImapUser, "\\Seen", "mailbox", "INBOX", "all"}));
  // Clears the counts, so the checks below see the second cycle alone.
  rec = Recorded();
  ASSERT_TRUE(cycle());
  // The event follows the accounts and not the mails, so it comes three times although nothing is
  // new.
  EXPECT_EQ(rec.ready, 3);
  EXPECT_TRUE(rec.newMailIDs.isEmpty());
  EXPECT_EQ(MailManager->DownLoaded, 0);
  EXPECT_EQ(pop->Mails()->Count(), 2);
  EXPECT_EQ(imap->Mails()->Count(), 2);
  // The pointer is from the first cycle: the known mail was updated in place and not replaced.
  EXPECT_TRUE(imapEins->Readed());
}

TEST_F(MailManagerCycle, ImapFoldersSubscriptionAndOwnMails) {
  ASSERT_TRUE(server->deliver(kImapUser, "INBOX", message("Bob <bob@example.test>", "Posteingang")));
  // The mails in "Drafts" and "Sent" show that state and direction follow from the mailbox a mail
  // lies in.
  ASSERT_TRUE(server->deliver(kImapUser, "Drafts", message("Ich <imap@cycle.test>", "Mein Entwurf")));
  ASSERT_TRUE(server->deliver(kImapUser, "Sent", message("Ich <imap@cycle.test>", "Mein Gesendeter")));
  // Parent and child are created empty, so that the first cycle learns both folders before the
  // subscription is changed.
  ASSERT_TRUE(server->createMailbox(kImapUser, "Projekte"));
  ASSERT_TRUE(server->createMailbox(kImapUser, "Projekte.Alt"));
  TMailKonto* imap = addAccount(MailKontoTypIMAP, kImapUser, "imap-secret", server);
  // The subscription is a property of the local folder, so a cycle has to run before it can be
  // switched off.
  ASSERT_TRUE(cycle());
  ASSERT_EQ(imap->Mails()->Count(), 3);
  TMail* inbox = mailOfSubject(imap, QStringLiteral("Posteingang"));
  ASSERT_TRUE(inbox);
  EXPECT_EQ(inbox->LocalFolderID(),
            imap->LocalFolders()->LocalFolderOfFullName(QStringLiteral("INBOX"))->ID());
  EXPECT_EQ(inbox->MailState(), MailStateReceived);
  TMail* draft = mailOfSubject(imap, QStringLiteral("Mein Entwurf"));
  ASSERT_TRUE(draft);
  EXPECT_EQ(draft->MailState(), MailStateEntwurf);
  EXPECT_EQ(draft->TransportDirection(), TransportDirectionSend);
  TMail* sent = mailOfSubject(imap, QStringLiteral("Mein Gesendeter"));
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->MailState(), MailStateSended);
  EXPECT_TRUE(QFileInfo::exists(sent->GetBlobFileName()));

  // The user no longer subscribes "Projekte": its mail stays on the server, while its
  // subscribed sub-folder is still fetched.
  TLocalFolder* projekte = imap->LocalFolders()->LocalFolderOfFullName(QStringLiteral("Projekte"));
  ASSERT_TRUE(projekte);
  ASSERT_TRUE(imap->LocalFolders()->LocalFolderOfFullName(QStringLiteral("Projekte.Alt")));
  // Only the parent is unsubscribed; the child keeps its own setting and must not inherit this
  // one.
  projekte->SetIMAPAbonnieren(false);
  ASSERT_TRUE(server->deliver(kImapUser, "Projekte", message("Bob <bob@example.test>", "Oben")));
  ASSERT_TRUE(server->deliver(kImapUser, "Projekte.Alt", message("Bob <bob@example.test>", "Unten")));
  rec = Recorded();
  ASSERT_TRUE(cycle());
  // "Oben" was delivered too, so an exact list proves both that it was left out and that the
  // sub-folder was visited.
  EXPECT_EQ(rec.newMailSubjects, QStringList{QStringLiteral("Unten")});
  TMail* unten = mailOfSubject(imap, QStringLiteral("Unten"));
  ASSERT_TRUE(unten);
  EXPECT_EQ(unten->IMAPMailBox(), QStringLiteral("Projekte.Alt"));
  EXPECT_EQ(rec.secondStartRefused, 1);

  // At program end the engine closes the connections it opened.
  ASSERT_TRUE(imap->IndyIMAPManager);
  FreeMailEngine();
  // The account outlives the engine, so its pointer to the freed manager has to be reset;
  // otherwise it would dangle.
  EXPECT_EQ(imap->IndyIMAPManager, nullptr);
}

// A message beyond the mail bound is skipped with one entry and never fetched (its literal
// would be refused before it is read); the mail behind it arrives in the same download, and
// the next download leaves it alone.
TEST_F(MailManagerCycle, ImapMessageBeyondTheBoundIsSkippedAndTheNextArrives) {
  struct Bound {
    // Saves the setting in force and lowers the bound to 100000 bytes for this test.
    Bound()
        : previous(platform::deploymentSetting(QStringLiteral("MaxMailBytes"), QStringLiteral("104857600"))) {
      platform::deploymentSettings->values.insert(QStringLiteral("MaxMailBytes"), QStringLiteral("100000"));
    }
    // Restores the setting on every way out, including a failed ASSERT, which returns early.
    ~Bound() { platform::deploymentSettings->values.insert(QStringLiteral("MaxMailBytes"), previous); }
    QString previous;
  } bound;
  ASSERT_TRUE(server->deliver(kImapUser, "INBOX", message("Bob <bob@example.test>", "Vorher")));
  // The line has 17 bytes with its CRLF; 10000 of them make 170000, well above the bound of
  // 100000.
  ASSERT_TRUE(server->deliver(
      kImapUser, "INBOX",
      mimeMail("Riesig", textPart("text/plain", QByteArray("Eine Zeile Text\r\n").repeated(10000)))));
  ASSERT_TRUE(server->deliver(kImapUser, "INBOX", message("Bob <bob@example.test>", "Nachher")));
  addAccount(MailKontoTypIMAP, kImapUser, "imap-secret", server);
  testsupport::ProtocolCapture capture;
  ASSERT_TRUE(cycle());
  // Both neighbours arrive, so the skipped mail neither ended the download nor broke the
  // connection.
  EXPECT_EQ(rec.newMailSubjects, QStringList({"Vorher", "Nachher"}));
  EXPECT_EQ(capture.count(ptError, QStringLiteral("aus INBOX von ") + kImapUser +
                                       QStringLiteral(" wird übersprungen: ")),
            1);
  rec = Recorded();
  ASSERT_TRUE(cycle());
  EXPECT_TRUE(rec.newMailSubjects.isEmpty());
  // The capture spans both cycles, so a count that is still one means that the second cycle wrote
  // no new entry.
  EXPECT_EQ(capture.count(ptError, QStringLiteral("wird übersprungen")), 1);
}

TEST_F(MailManagerCycle, AccountRemovedDuringItsImapDownload) {
  ASSERT_TRUE(server->deliver(kImapUser, "INBOX", message("Bob <bob@example.test>", "Erste")));
  ASSERT_TRUE(server->deliver(kImapUser, "INBOX", message("Bob <bob@example.test>", "Zweite")));
  ASSERT_TRUE(server->deliver(kImapUser, "Archiv", message("Bob <bob@example.test>", "Dritte")));
  ASSERT_TRUE(server->deliver(kPopUser, "INBOX", message("Bob <bob@example.test>", "Pop")));
  TMailKonto* imap = addAccount(MailKontoTypIMAP, kImapUser, "imap-secret", server);
  TMailKonto* pop = addAccount(MailKontoTypPop3, kPopUser, "pop-secret", server);
  int updates = 0;
  // Counts in a local variable, which is why the handler is unbound right after the cycle.
  MyEventHandler->OnUpdateGelesenStateInView = [&](TPersistent*, TMailKonto*, const QByteArray&) {
    ++updates;
  };
  // Replaces the fixture's handler. It deletes the account while that account's download is still
  // on the stack, so the engine must not touch the account after the event returns.
  MailManager->OnNewMail = [&](TMailManager*, TMailKonto* konto, TMail* mail) {
    rec.newMailSubjects.append(mail->Subject());
    // The user deletes the account while its first mail is being shown.
    if (konto == imap) MailKonten->Delete(MailKonten->IndexOf(imap));
  };
  ASSERT_TRUE(cycle());
  MyEventHandler->OnUpdateGelesenStateInView = nullptr;
  // One IMAP mail and the POP3 mail: the second mail of the inbox and the one in "Archiv" are
  // dropped with the account.
  ASSERT_EQ(rec.newMailSubjects.size(), 2) << rec.newMailSubjects.join(u',').toStdString();
  EXPECT_EQ(rec.newMailSubjects.last(), QStringLiteral("Pop"));
  EXPECT_EQ(updates, 1);
  ASSERT_EQ(MailKonten->Count(), 1);
  // Only this pointer may still be used; the one to the IMAP account became invalid when it was
  // deleted.
  EXPECT_EQ(pop->Mails()->Count(), 1);
  // The deleted account still counts as ended: two accounts and the end of the cycle give 3.
  EXPECT_EQ(rec.ready, 3);
}

TEST_F(MailManagerCycle, PlainPop3AccountInTheCycle) {
  ASSERT_TRUE(server->deliver(kPopUser, "INBOX", message("Bob <bob@example.test>", "Ohne TLS")));
  TMailKonto* plain = addAccount(MailKontoTypPop3, kPopUser, "pop-secret", server);
  // addAccount has set TLS and its port, so both have to be changed together before the cycle.
  plain->SetUseSSL(false);
  plain->SetPOP3Port(server->pop3Port());
  ASSERT_TRUE(cycle());
  EXPECT_EQ(rec.ready, 2);
  EXPECT_EQ(rec.secondStartRefused, 1);
  ASSERT_EQ(plain->Mails()->Count(), 1);
  EXPECT_EQ(plain->Mails()->GetItem(0)->Subject(), QStringLiteral("Ohne TLS"));
  EXPECT_TRUE(QFileInfo::exists(plain->Mails()->GetItem(0)->GetBlobFileName()));
  ASSERT_TRUE(cycle());
  // The mail is known from the first cycle and must not be stored twice.
  EXPECT_EQ(plain->Mails()->Count(), 1);
}

TEST_F(MailManagerCycle, ProviderDeletionAndImapConnectionTest) {
  ASSERT_TRUE(server->deliver(kPopUser, "INBOX", message("Bob <bob@example.test>", "Weg Eins")));
  ASSERT_TRUE(server->deliver(kPopUser, "INBOX", message("Bob <bob@example.test>", "Weg Zwei")));
  TMailKonto* pop = addAccount(MailKontoTypPop3, kPopUser, "pop-secret", server);
  // Set by hand because no cycle has run that could have counted the mails.
  pop->SetMailsOfPop3Server(2);
  // Starts at -1, so that a report of zero deleted mails could be told from no report at all.
  int deleted = -1;
  MyEventHandler->OnAfterDeletePop3 = [&](TPersistent*, int count) { deleted = count; };
  MailManager->MailsBeiProviderLöschen(pop);
  // The count is reset at once, before the deletion itself has been reported.
  EXPECT_EQ(pop->MailsOfPop3Server(), 0);
  ASSERT_TRUE(testsupport::waitFor([&] { return deleted >= 0; }, 20000));
  MyEventHandler->OnAfterDeletePop3 = nullptr;
  EXPECT_EQ(deleted, 2);
  // POP3 removes the mails when the session ends, right after the report.
  QByteArray status;
  // Polls the server until the inbox is empty. The status is cleared before each call, so the
  // failure message shows the last answer only.
  EXPECT_TRUE(testsupport::waitFor(
      [&] {
        status.clear();
        server->doveadm({"mailbox", "status", "-u", kPopUser, "messages", "INBOX"}, {}, &status);
        return status.trimmed().endsWith("messages=0");
      },
      20000))
      << status.constData();

  TMailKonto* good = addAccount(MailKontoTypIMAP, kImapUser, "imap-secret", server);
  // Same user as the good account but with a wrong password, so only the login can make the
  // difference.
  TMailKonto* wrong = addAccount(MailKontoTypIMAP, kImapUser, "falsch", server);
  TMailKonto* incomplete = addAccount(MailKontoTypIMAP, kImapUser, "imap-secret", server);
  incomplete->SetIMAPServer("");
  EXPECT_TRUE(MailManager->IMAPVerbindungstest(good));
  EXPECT_FALSE(MailManager->IMAPVerbindungstest(wrong));
  EXPECT_FALSE(MailManager->IMAPVerbindungstest(incomplete));
  // An account without a server name is turned down before a connection manager is made for it.
  EXPECT_EQ(incomplete->IndyIMAPManager, nullptr);
}

TEST_F(MailManagerCycle, FailingAccountsDoNotStopTheNextAccount) {
  ASSERT_TRUE(server->deliver(kPopUser, "INBOX", message("Bob <bob@example.test>", "Kommt an")));
  // Five accounts fail in different ways: wrong password and untrusted certificate, each over POP3
  // and IMAP, and a missing IMAP port. The good account comes last, so it is reached only if each
  // failure moves the cycle on.
  addAccount(MailKontoTypPop3, kOtherUser, "falsch", server);
  addAccount(MailKontoTypIMAP, kImapUser, "falsch", server);
  addAccount(MailKontoTypPop3, kOtherUser, "other-secret", untrusted);
  addAccount(MailKontoTypIMAP, kImapUser, "imap-secret", untrusted);
  TMailKonto* incomplete = addAccount(MailKontoTypIMAP, kImapUser, "imap-secret", server);
  incomplete->SetIMAPPort(0);
  TMailKonto* good = addAccount(MailKontoTypPop3, kPopUser, "pop-secret", server);

  ASSERT_TRUE(cycle());
  // Six accounts, failed or not, and the end of the cycle.
  EXPECT_EQ(rec.ready, 7);
  EXPECT_TRUE(watchTimer.isActive());
  EXPECT_EQ(rec.newMailSubjects, QStringList{QStringLiteral("Kommt an")});
  EXPECT_EQ(good->Mails()->Count(), 1);
  // The wrong password and the untrusted certificate. The account with port 0 reports nothing
  // here, nor do the POP3 failures.
  EXPECT_EQ(rec.imapErrors.size(), 2);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(MailKonten->GetItem(i)->Mails()->Count(), 0) << i;
}

TEST_F(MailManagerCycle, ConnectionTestOfThePop3ManagerDoesNotAdvanceACycle) {
  // The ICS manager reports the end of its connection test through the same event as the
  // end of a download; only a download of the engine ends an account.
  ASSERT_TRUE(server->deliver(kPopUser, "INBOX", message("Bob <bob@example.test>", "Test")));
  // The account is active and has a mail waiting, so a wrongly advanced cycle would leave a trace.
  addAccount(MailKontoTypPop3, kPopUser, "pop-secret", server);
  bool tested = false, success = false;
  mailmanagertest::startPop3ConnectionTest(kPopUser, "pop-secret", server->pop3sPort(), [&](bool ok) {
    tested = true;
    success = ok;
  });
  // Waits for the result and also for the end of the connection, since the end is what could be
  // mistaken for a finished download.
  ASSERT_TRUE(testsupport::waitFor([&] { return tested && !mailmanagertest::pop3TestConnected(); }, 20000));
  // The engine's pause between accounts is 10 ms here, so 100 ms gives a wrong step ample time to
  // show.
  testsupport::waitFor([] { return false; }, 100);
  mailmanagertest::clearPop3ConnectionTest();
  EXPECT_TRUE(success);
  EXPECT_EQ(rec.ready, 0);
  EXPECT_EQ(MailKonten->GetItem(0)->Mails()->Count(), 0);
}

TEST_F(MailManagerCycle, ImapMailsKeepEveryPartWithinTheBounds) {
  // Twelve attachments beside the text.
  QList<QByteArray> twelve{textPart("text/plain", "Zwölf Anlagen")};
  // The sizes run from 107 to 1207 and all differ, so swapped or shortened attachments would be
  // noticed. Only the third one has a description.
  for (int i = 1; i <= 12; ++i)
    twelve << attachment("application/octet-stream", "Anlage-" + QByteArray::number(i) + ".bin", 100 * i + 7,
                         "attachment", i == 3 ? "Die dritte Anlage" : QByteArray());
  ASSERT_TRUE(
      server->deliver(kImapUser, "INBOX", mimeMail("Zwoelf Anlagen", multipart("mixed", "b12", twelve))));

  // 25 parts over seven levels of multiparts, with an enclosed mail and an inline image.
  QByteArray inner = multipart(
      "mixed", "L5",
      {attachment("application/pdf", "Tiefe-5-1.pdf", 55), attachment("application/pdf", "Tiefe-5-2.pdf", 56),
       attachment("application/pdf", "Tiefe-5-3.pdf", 57),
       attachment("application/pdf", "Tiefe-5-4.pdf", 58)});
  // Wraps from the inside out: each level holds four PDFs and, as its fifth part, the level below
  // it. The size is the level times ten plus the number, so level 4 number 1 has 41 bytes.
  for (int level = 4; level >= 1; --level) {
    QList<QByteArray> parts;
    for (int n = 1; n <= 4; ++n)
      parts << attachment("application/pdf",
                          "Tiefe-" + QByteArray::number(level) + "-" + QByteArray::number(n) + ".pdf",
                          level * 10 + n);
    parts << inner;
    inner = multipart("mixed", "L" + QByteArray::number(level), parts);
  }
  const QByteArray enclosed = "Content-Type: message/rfc822\r\nContent-Disposition: attachment\r\n\r\n" +
                              message("Carl <carl@example.test>", "Eingebettet");
  const QByteArray related =
      multipart("related", "R",
                {textPart("text/html", "<p>Bild <img src=\"cid:bild@x\"></p>"),
                 "Content-ID: <bild@x>\r\n" + attachment("image/png", "bild.png", 300, "inline")});
  // The order here is the order the parts are expected in: text, HTML, image, enclosed mail,
  // calendar entry and then the PDFs.
  const QByteArray nested =
      multipart("mixed", "L0",
                {multipart("alternative", "A", {textPart("text/plain", "Verschachtelt"), related}), enclosed,
                 attachment("text/calendar", "Einladung.ics", 40), inner});
  ASSERT_TRUE(server->deliver(kImapUser, "INBOX", mimeMail("Verschachtelt", nested)));

  // 2,000 parts: cut at the bound, and the next mail still comes.
  QList<QByteArray> many;
  // Each part carries its own number, so the check below can tell that the order was kept.
  for (int i = 0; i < 2000; ++i) many << textPart("text/plain", "Teil " + QByteArray::number(i));
  ASSERT_TRUE(server->deliver(kImapUser, "INBOX", mimeMail("Zweitausend", multipart("mixed", "M", many))));
  ASSERT_TRUE(server->deliver(kImapUser, "INBOX", message("Bob <bob@example.test>", "Danach")));

  TMailKonto* imap = addAccount(MailKontoTypIMAP, kImapUser, "imap-secret", server);
  testsupport::ProtocolCapture capture;
  ASSERT_TRUE(cycle());
  EXPECT_EQ(rec.newMailSubjects.size(), 4) << rec.newMailSubjects.join(u',').toStdString();
  ASSERT_TRUE(mailOfSubject(imap, QStringLiteral("Danach")));

  // Maps file names to sizes and needs a loaded blob. Containers must not appear as parts, and the
  // stated size must match the bytes held. Parts without a file name are left out; two with the
  // same name would share an entry and make the map too small.
  const auto attachmentsOf = [](TMail* mail) {
    QMap<QString, qint32> out;
    const TPartInfos* parts = mail->MailBlob()->PartInfos();
    for (int i = 0; i < parts->Count(); ++i) {
      const TPartInfo* p = parts->GetItem(i);
      EXPECT_FALSE(p->ContentType().startsWith("multipart/")) << p->ContentType().constData();
      if (!p->FileName().isEmpty()) {
        EXPECT_EQ(p->GetSize(), p->Bytes().size());
        out.insert(p->FileName(), p->GetSize());
      }
    }
    return out;
  };

  TMail* zwoelf = mailOfSubject(imap, QStringLiteral("Zwoelf Anlagen"));
  ASSERT_TRUE(zwoelf);
  EXPECT_EQ(zwoelf->From(), QStringLiteral("bob@example.test"));
  ASSERT_EQ(zwoelf->Froms()->Count(), 1);
  EXPECT_EQ(zwoelf->Froms()->GetItem(0)->Name, QStringLiteral("Bob Beispiel"));
  ASSERT_TRUE(zwoelf->LoadBlob());
  // The text and twelve attachments; the multipart around them is not a part of its own.
  ASSERT_EQ(zwoelf->MailBlob()->PartInfos()->Count(), 13);
  const QMap<QString, qint32> twelveFound = attachmentsOf(zwoelf);
  ASSERT_EQ(twelveFound.size(), 12);
  for (int i = 1; i <= 12; ++i)
    EXPECT_EQ(twelveFound.value(QStringLiteral("Anlage-%1.bin").arg(i)), 100 * i + 7) << i;
  // The text has index 0, so index 3 is the third attachment.
  EXPECT_EQ(zwoelf->MailBlob()->PartInfos()->GetItem(3)->Description(), QStringLiteral("Die dritte Anlage"));
  // A value above 127 at a known place shows that binary content survives the transfer encoding.
  // The attachment has 307 bytes, so the index is in range.
  EXPECT_EQ(zwoelf->MailBlob()->PartInfos()->GetItem(3)->Bytes().at(250), char(250));
  zwoelf->UnloadBlob();

  TMail* verschachtelt = mailOfSubject(imap, QStringLiteral("Verschachtelt"));
  ASSERT_TRUE(verschachtelt);
  ASSERT_TRUE(verschachtelt->LoadBlob());
  const TPartInfos* parts = verschachtelt->MailBlob()->PartInfos();
  // Text, HTML, image, enclosed mail and calendar entry make five; five levels of four PDFs add
  // twenty.
  ASSERT_EQ(parts->Count(), 25);
  EXPECT_EQ(parts->GetItem(0)->ContentType(), "text/plain");
  EXPECT_EQ(parts->GetItem(1)->ContentType(), "text/html");
  EXPECT_EQ(parts->GetItem(2)->ContentType(), "image/png");
  EXPECT_EQ(parts->GetItem(2)->ContentId(), "<bild@x>");
  EXPECT_EQ(parts->GetItem(3)->ContentType(), "message/rfc822");
  // The enclosed mail stays a single part that contains its text; it is not taken apart into
  // further entries.
  EXPECT_TRUE(parts->GetItem(3)->Bytes().contains("Text von Eingebettet"));
  const QMap<QString, qint32> nestedFound = attachmentsOf(verschachtelt);
  EXPECT_EQ(parts->GetItem(4)->ContentType(), "text/calendar");
  // Twenty PDFs, the image and the calendar entry. The enclosed mail has no file name and is not
  // in the map.
  EXPECT_EQ(nestedFound.size(), 22);
  // The innermost level was built with the sizes 55 to 58, so its number 1 has 50 + 1 + 4 = 55
  // bytes; the others follow level times ten plus number.
  for (int level = 1; level <= 5; ++level)
    for (int n = 1; n <= 4; ++n)
      EXPECT_EQ(nestedFound.value(QStringLiteral("Tiefe-%1-%2.pdf").arg(level).arg(n)),
                level == 5 ? 50 + n + 4 : level * 10 + n)
          << level << "/" << n;
  EXPECT_EQ(nestedFound.value(QStringLiteral("bild.png")), 300);
  verschachtelt->UnloadBlob();

  TMail* zweitausend = mailOfSubject(imap, QStringLiteral("Zweitausend"));
  ASSERT_TRUE(zweitausend);
  ASSERT_TRUE(zweitausend->LoadBlob());
  // The message itself is one of the entities the bound counts.
  EXPECT_EQ(zweitausend->MailBlob()->PartInfos()->Count(), MaxReceivedMailParts - 1);
  // Index and number agree because the parts start at 0 and nothing was lost or moved before the
  // cut.
  EXPECT_EQ(zweitausend->MailBlob()->PartInfos()->GetItem(998)->Bytes().trimmed(), "Teil 998");
  zweitausend->UnloadBlob();
  EXPECT_EQ(capture.count(ptError, QStringLiteral("nur teilweise gelesen")), 1);
  // The entry about the cut has to name the mail by its ID, so that it can be found again.
  EXPECT_EQ(capture.count(ptError, QString::fromLatin1(zweitausend->ID())), 1);
}

TEST_F(MailManagerCycle, SingleTlsPop3AccountEndsAloneAndFetchesNoOtherAccount) {
  ASSERT_TRUE(server->deliver(kPopUser, "INBOX", message("Bob <bob@example.test>", "Eins")));
  ASSERT_TRUE(server->deliver(kOtherUser, "INBOX", message("Bob <bob@example.test>", "Andere")));
  QStringList played;
  // A file is written although nothing is played: the hook below only records the name it is
  // given.
  const QString sound = programDir.filePath(QStringLiteral("neu.wav"));
  testsupport::writeFile(sound, "RIFF");
  Options->SetPlaySoundPop3(true);
  Options->SetPlaySoundPop3FileName(sound);
  MailManager->PlaySound = [&](const QString& f) { played.append(f); };
  TMailKonto* first = addAccount(MailKontoTypPop3, kPopUser, "pop-secret", server);
  TMailKonto* second = addAccount(MailKontoTypPop3, kOtherUser, "other-secret", server);
  // Starts one account outside the cycle and returns while the download still runs, as the next
  // check shows.
  MailManager->DownloadThisAccount(first, nullptr);
  EXPECT_TRUE(MailManager->DownLoading);
  ASSERT_TRUE(testsupport::waitFor([] { return !MailManager->DownLoading; }, 20000));
  // Leaves time for a wrong step to the next account, which would fetch the mail waiting there.
  testsupport::waitFor([] { return false; }, 100);
  EXPECT_EQ(first->Mails()->Count(), 1);
  EXPECT_EQ(second->Mails()->Count(), 0);
  // Only the account itself is reported; the extra event at the end of a cycle does not come.
  EXPECT_EQ(rec.ready, 1);
  EXPECT_FALSE(MailManager->TimerDownloadNextKonto->isActive());
  EXPECT_EQ(played, QStringList{sound});

  // Nothing new: no sound.
  played.clear();
  // The first download left its count here. It is set to zero by hand, so that the second one
  // starts without new mails.
  MailManager->DownLoaded = 0;
  MailManager->DownloadThisAccount(first, nullptr);
  ASSERT_TRUE(testsupport::waitFor([] { return !MailManager->DownLoading; }, 20000));
  EXPECT_EQ(first->Mails()->Count(), 1);
  EXPECT_TRUE(played.isEmpty());
  // The options are global and TearDown does not reset them.
  Options->SetPlaySoundPop3(false);
}

TEST_F(MailManagerCycle, SinglePlainPop3AccountEndsAloneToo) {
  // Were the single download of a plain account to go on with the cycle from the engine's
  // counter, it would fetch the first account unasked, beside the one asked for.
  ASSERT_TRUE(server->deliver(kPopUser, "INBOX", message("Bob <bob@example.test>", "Erstes Konto")));
  ASSERT_TRUE(server->deliver(kOtherUser, "INBOX", message("Bob <bob@example.test>", "Zweites Konto")));
  TMailKonto* first = addAccount(MailKontoTypPop3, kPopUser, "pop-secret", server);
  TMailKonto* second = addAccount(MailKontoTypPop3, kOtherUser, "other-secret", server);
  // Both accounts are switched to the plain port, so the one not asked for could be fetched just
  // as easily.
  for (TMailKonto* k : {first, second}) {
    k->SetUseSSL(false);
    k->SetPOP3Port(server->pop3Port());
  }
  MailManager->DownloadThisAccount(second, nullptr);
  // The download has started but is not over, so the refusal below is caused by it and not by a
  // missing account.
  EXPECT_TRUE(MailManager->DownLoading);
  // A cycle asked for meanwhile waits for it.
  EXPECT_FALSE(MailManager->StartDownloadMails());
  ASSERT_TRUE(testsupport::waitFor([] { return !MailManager->DownLoading; }, 20000));
  testsupport::waitFor([] { return false; }, 100);
  EXPECT_EQ(second->Mails()->Count(), 1);
  // The mail of the first account is still on the server; a count of one would mean that the cycle
  // had gone on from there.
  EXPECT_EQ(first->Mails()->Count(), 0);
  EXPECT_EQ(rec.ready, 1);
  EXPECT_FALSE(MailManager->TimerDownloadNextKonto->isActive());
}

}  // namespace
