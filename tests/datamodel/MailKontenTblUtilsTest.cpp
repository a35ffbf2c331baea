// Mail records, mail bodies and their files, and mail accounts.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "Cp1252.h"
#include "KategorienUtils.h"
#include "MailKontenTblUtils.h"
#include "MailRecordTestSupport.h"
#include "MyEventHandlerUtils.h"
#include "ProtocolCapture.h"
#include "ProtocolUtils.h"
#include "TestSupport.h"
#include "WindowsUtils.h"

using mailrecords::hexFixture;
using mailrecords::RecordBuilder;

namespace {

// 32 hexadecimal digits, the form an ID needs before a file name is made from it.
const QByteArray kMailID = "0123456789ABCDEF0123456789ABCDEF";

// Starts each test with empty body folders and default hooks, and offers a ready account with one
// mail together with the paths where its body is expected.
class MailKontenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to run first, because the folder paths used below belong to the application manager.
    MyApplicationManager->CheckFolder();
    // Most tests share one mail ID and so one file name. A body left by an earlier test would be
    // loaded as if it belonged to the next mail.
    QDir(MyApplicationManager->ArchivMailsPop3Folder).removeRecursively();
    QDir(MyApplicationManager->ArchivMailsSMTPFolder).removeRecursively();
    QDir().mkpath(MyApplicationManager->ArchivMailsPop3Folder);
    QDir().mkpath(MyApplicationManager->ArchivMailsSMTPFolder);
    *MailDataHooks = TMailDataHooks();
  }
  // Several tests install hooks that capture their local variables by reference. Those hooks must
  // not outlive the test body. The event handler is not reset here, so a test that sets an event
  // clears it itself.
  void TearDown() override { *MailDataHooks = TMailDataHooks(); }

  // An account of the given type with one mail of the given ID.
  TMail* mailOf(TMailKonten& konten, const QByteArray& id, TMailKontoTyp typ = MailKontoTypPop3) {
    TMailKonto* konto = konten.Add();
    konto->SetMailKontoTyp(typ);
    konto->SetMailAdresse("me@example.org");
    TMail* mail = konto->Mails()->Add();
    // Replaces the ID that the new mail got from Add, so that the test knows the name of the body
    // file.
    mail->SetID(id);
    // Setting up the mail marks it as changed; the flag is cleared so that a test sees its own
    // changes alone.
    mail->Changed = false;
    return mail;
  }

  // Spells the path out by hand instead of asking the mail, so that GetBlobFileName is checked
  // against something independent.
  static QString pop3Body(const QByteArray& id) {
    return MyApplicationManager->ArchivMailsPop3Folder + "/Blob_" + QString::fromLatin1(id) + ".bin";
  }
  static QString smtpBody(const QByteArray& id) {
    return MyApplicationManager->ArchivMailsSMTPFolder + "/Blob_" + QString::fromLatin1(id) + ".bin";
  }
};

// Every file below the data root (to show that nothing was written outside its folder).
QStringList filesBelow(const QString& root) {
  QStringList out;
  // Hidden files are included, so a file with a leading dot would be noticed too.
  QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) out << it.next();
  // The iterator promises no order, and two lists are later compared item by item.
  out.sort();
  return out;
}

// Fills the fields with values that mostly differ from one another, so a swapped or skipped field
// shows up in the bytes. IDs and GUIDs of the mail and of its list items are fixed as well,
// because generated ones would differ on every run.
void fillMail(TMail& m) {
  m.SetID(kMailID);
  m.SetGUID("GM");
  m.SetCreatedAt("D1");
  m.SetTransportDirection(TransportDirectionSend);
  m.SetFrom(QStringLiteral("Fü"));
  m.SetDest("T");
  m.SetCC("C");
  m.SetBCC("B");
  m.SetSubject("S");
  m.SetUIDL("U");
  m.SetFileName("N");
  m.SetHeaderCharset("hc");
  m.SetSkipBlankParts(true);
  m.SetPartname("pn");
  m.SetPartFilename("pf");
  m.SetReturnPath("rp");
  m.SetContentType("ct");
  m.SetEncoding("en");
  m.SetCharset("cs");
  m.SetPriority(3);
  m.SetAnswhered(true);
  m.SetReadedAt(1.5);
  m.SetErsteTextZeile("E");
  m.SetSizeTotal(1000);
  m.SetAttachmentsCountDirect(2);
  m.SetSendedAt(2.25);
  m.SetEntwurf(true);
  m.SetInternCreated(3.0);
  m.SetAnswheredMailID("am");
  TEMailAddressItem* a = m.Froms()->AddAddress(QStringLiteral("Anna <a@b.de>"));
  a->SetID("A1");
  a->SetGUID("GA");
  m.SetMailState(MailStateSended);
  m.SetSMTPAttachmentNames("a;");
  TUseKategorie* k = m.UseKategorien()->AddObject("KAT");
  k->SetID("K1");
  k->SetGUID("GK");
  m.SetHasCalendar(true);
  m.SetImportance(7);
  m.SetDateItemID("di");
  m.SetTerminAntwort(tiAbgelehnt);
  m.SetMailServerID("ms");
  m.SetMailMessageID("mm");
  m.SetIsMailMessage(true);
  m.SetAufMailMessageGeprüft(4.5);
  m.SetLocalFolderID("lf");
  m.SetIndexError("ie");
  m.SetReceivedSPF("sp");
  m.SetWarningColor(0xFFFF1782);
  m.SetJunkMail(true);
  m.SetMessageID("mi");
  m.SetIndyDate(5.75);
  m.SetIMAPMailBox("INBOX");
  m.SetIMAPUID("42");
  m.SetIMAPWaitOfReadyJob(true);
  m.SetIMAPLocalDeleteIfDownload_weg(true);
  m.SetIMAPFlags(TIdMessageFlags{mfAnswered, mfSeen});
  // The counter is raised step by step to 9, the value expected after loading.
  for (int i = 0; i < 9; ++i) m.IncErsteTextZeileLadeCounter();
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Stored forms

TEST_F(MailKontenTest, MailRecordMatchesGoldenFixture) {
  TMail mail(nullptr);
  fillMail(mail);
  const QByteArray golden = hexFixture("TMail.hex");
  // Guards against a damaged or exchanged fixture before the bytes are compared.
  ASSERT_EQ(golden.size(), 557);
  EXPECT_EQ(mail.SaveToString().toHex(' '), golden.toHex(' '));

  TMail back(nullptr);
  // Loads the fixture itself, so an error made in the same way by writer and reader cannot cancel
  // out.
  ASSERT_TRUE(back.LoadFromString(golden));
  EXPECT_EQ(back.ID(), kMailID);
  EXPECT_EQ(back.From(), QStringLiteral("Fü"));
  EXPECT_EQ(back.TransportDirection(), TransportDirectionSend);
  EXPECT_EQ(back.MailState(), MailStateSended);
  EXPECT_EQ(back.TerminAntwort(), tiAbgelehnt);
  EXPECT_EQ(back.WarningColor(), 0xFFFF1782u);
  EXPECT_DOUBLE_EQ(back.AufMailMessageGeprüft(), 4.5);
  EXPECT_EQ(back.IMAPFlags(), (TIdMessageFlags{mfAnswered, mfSeen}));
  EXPECT_EQ(back.ErsteTextZeileLadeCounter(), 9);
  ASSERT_EQ(back.Froms()->Count(), 1);
  EXPECT_EQ(back.Froms()->GetItem(0)->EmailAddress, QStringLiteral("a@b.de"));
  ASSERT_EQ(back.UseKategorien()->Count(), 1);
  EXPECT_EQ(back.UseKategorien()->GetItem(0)->KategorieID(), "KAT");
  // The record holds nothing beyond the known fields. The table file test shows the opposite case,
  // where surplus values make an account read-only.
  EXPECT_FALSE(back.IsReadOnly());
}

TEST_F(MailKontenTest, MailBodyRecordMatchesGoldenFixture) {
  TMailBlob blob;
  THeaderLine* line = blob.HeaderLines()->Add();
  line->SetID("H1");
  line->SetGUID("GH");
  line->SetKey("Received");
  line->SetKeyValue(" from x [10.0.0.1]");
  TPartInfo* part = blob.PartInfos()->Add();
  part->SetID("P1");
  part->SetGUID("GP");
  part->SetContentType("text/plain");
  part->SetCharset("UTF-8");
  part->SetName("n.txt");
  part->SetEncoding("base64");
  part->SetDisposition("attachment");
  part->SetContentId("<c1>");
  part->SetFileName("f.txt");
  part->SetSize(3);
  part->SetCodePage(65001);
  part->SetIsTextPart(true);
  // The explicit length keeps the leading zero byte. None of the three bytes may be changed by a
  // text conversion on the way through the file.
  part->SetBytes(QByteArray("\x00\xff\x81", 3));
  blob.SetRawText("raw\r\n");
  blob.SetPlainText("plain");
  blob.SetHTMLText("<p>");
  const QByteArray golden = hexFixture("TMailBlob.hex");
  EXPECT_EQ(blob.SaveToString().toHex(' '), golden.toHex(' '));

  TMailBlob back;
  ASSERT_TRUE(back.LoadFromString(golden));
  ASSERT_EQ(back.PartInfos()->Count(), 1);
  EXPECT_EQ(back.PartInfos()->GetItem(0)->Bytes(), QByteArray("\x00\xff\x81", 3));
  EXPECT_EQ(back.HeaderLines()->GetItem(0)->KeyValue(), QStringLiteral(" from x [10.0.0.1]"));
  EXPECT_EQ(back.RawText(), "raw\r\n");
}

TEST_F(MailKontenTest, AccountRecordMatchesGoldenFixtureAndDefaults) {
  TMailKonto fresh(nullptr);
  EXPECT_FALSE(fresh.Changed);
  // The default ports are those for encrypted connections, in line with UseSSL being on.
  EXPECT_EQ(fresh.SMTPPort(), 465);
  EXPECT_EQ(fresh.POP3Port(), 995);
  EXPECT_EQ(fresh.IMAPPort(), 993);
  EXPECT_TRUE(fresh.UseSSL());
  EXPECT_EQ(fresh.MailKontoTyp(), MailKontoTypIMAP);

  TMailKonto k(nullptr);
  k.SetID("KONTO1");
  k.SetGUID("GK");
  k.SetActive(true);
  // The description is stored as bytes in code page 1252, unlike the plain text signature, which
  // is Unicode.
  k.SetDescription(platform::toCp1252(QStringLiteral("Büro")));
  k.SetUserName("user");
  // Stored as given; SetPasswordPlain is the call that enciphers.
  k.SetPassword("ENC");
  k.SetMailAdresse("me@example.org");
  k.SetDisplayName("Me");
  k.SetSMTPServer("smtp.example.org");
  k.SetTreeViewExpanded(true);
  k.SetDefaultKonto(true);
  k.SetSignaturPlainText(QStringLiteral("Gruß"));
  k.SetSignaturHTML("<b>G</b>");
  k.SetMailsOfPop3Server(12);
  TLocalFolder* f = k.LocalFolders()->Add();
  f->SetID("F1");
  f->SetGUID("GF");
  f->SetName("INBOX");
  f->SetAlias("Posteingang");
  f->SetExpanded(true);
  f->SetAufIMAPServer(true);
  // A new folder is shown, so false is the value that proves the field is really stored and read.
  f->SetAnzeigen(false);
  k.SetIMAPServer("imap.example.org");
  const QByteArray golden = hexFixture("TMailKonto.hex");
  EXPECT_EQ(k.SaveToString().toHex(' '), golden.toHex(' '));

  TMailKonto back(nullptr);
  ASSERT_TRUE(back.LoadFromString(golden));
  EXPECT_EQ(back.SignaturPlainText(), QStringLiteral("Gruß"));
  ASSERT_EQ(back.LocalFolders()->Count(), 1);
  EXPECT_FALSE(back.LocalFolders()->GetItem(0)->Anzeigen());
  EXPECT_EQ(back.IMAPServer(), "imap.example.org");
}

// A table file written by an older program (accounts without the IMAP fields) and by a newer
// one (two more values at the end of the record) both load; saving writes today's layout.
TEST_F(MailKontenTest, TableFileWithOlderAndNewerRecordLayouts) {
  RecordBuilder t;
  // The table begins with the number of accounts, which covers both layouts built in the loop.
  t.i32(2);
  for (int layout = 0; layout < 2; ++layout) {
    t.begin();
    t.itemHead(layout == 0 ? "OLD" : "NEW");
    t.i32(1);                                 // Active
    t.s8("d");                                // Description
    t.s8(layout == 0 ? "old" : "new");        // UserName
    t.s8("");                                 // Password
    t.s8(layout == 0 ? "o@x.de" : "n@x.de");  // MailAdresse
    t.s8("");                                 // DisplayName
    t.s8("smtp");                             // SMTPServer
    t.i32(587);                               // SMTPPort
    t.s8("pop");                              // POP3Server
    t.i32(110);                               // POP3Port
    t.i32(0);                                 // UseSSL
    t.i32(0);                                 // Authentification
    t.i32(1);                                 // Mails: one mail
    // begin and end enclose one record. The reader can therefore tell a field that is missing at
    // the end of a short record from the first bytes of whatever follows it.
    t.begin();
    t.itemHead(layout == 0 ? "MAILOLD" : "MAILNEW");
    t.s8("date");  // CreatedAt; the rest of this old mail record is missing
    t.end();
    t.i32(0);  // MailKontoTyp = POP3
    t.i32(0);
    t.i32(0);
    t.i32(0);
    t.s16("sig");
    t.s16("");
    t.i32(5);  // MailsOfPop3Server
    t.i32(0);  // LocalFolders
    // The older layout ends after the folders. The newer one goes on with the IMAP server and port
    // and then two values that the reader has to step over.
    if (layout == 1) {
      t.s8("imap");
      t.i32(143);
      t.i32(77);       // a field this program does not know
      t.s8("future");  // and another
    }
    t.end();
  }
  const QString file = testsupport::dataRoot() + "/MailKontenLayouts.bin";
  ASSERT_TRUE(testsupport::writeFile(file, t.b));

  TMailKonten konten;
  ASSERT_TRUE(konten.LoadFromFile(file));
  ASSERT_EQ(konten.Count(), 2);
  TMailKonto* old = konten.GetItem(0);
  EXPECT_EQ(old->UserName(), "old");
  EXPECT_EQ(old->SignaturPlainText(), "sig");
  EXPECT_EQ(old->MailsOfPop3Server(), 5);
  EXPECT_EQ(old->IMAPServer(), "");
  EXPECT_EQ(old->IMAPPort(), 993);  // default of a field the old layout lacks
  ASSERT_EQ(old->Mails()->Count(), 1);
  EXPECT_EQ(old->Mails()->GetItem(0)->CreatedAt(), "date");
  // The fields after the date are missing from the stored mail, so they have their defaults.
  EXPECT_EQ(old->Mails()->GetItem(0)->MailState(), MailStateNone);
  TMailKonto* neu = konten.GetItem(1);
  EXPECT_EQ(neu->UserName(), "new");
  EXPECT_EQ(neu->IMAPPort(), 143);
  // Values left over at the end of a record mark the account as read-only. They are not kept, so
  // writing the account drops them.
  EXPECT_TRUE(neu->IsReadOnly());
  // Loading also ties each mail to the account that holds it.
  EXPECT_EQ(neu->Mails()->GetItem(0)->MailKonto(), neu);

  ASSERT_TRUE(konten.SaveToFile(file));
  TMailKonten again;
  ASSERT_TRUE(again.LoadFromFile(file));
  ASSERT_EQ(again.Count(), 2);
  EXPECT_EQ(again.GetItem(0)->IMAPPort(), 993);
  EXPECT_EQ(again.GetItem(1)->IMAPServer(), "imap");
  // The file now has today's layout. Nothing is left over when it is read, so the mark is gone.
  EXPECT_FALSE(again.GetItem(1)->IsReadOnly());
  EXPECT_EQ(again.SaveToString(), konten.SaveToString());
}

TEST_F(MailKontenTest, TruncatedTableFileFailsWithoutCrash) {
  TMailKonten source;
  TMail* mail = mailOf(source, kMailID);
  // One long text makes up much of the record, so the cuts do not all fall between small fields.
  mail->SetSubject(QString(500, u'x'));
  const QByteArray whole = source.SaveToString();
  // 3 falls inside the leading count, 20 in the first record, then come the middle and one byte
  // before the end.
  for (qsizetype cut : {qsizetype(3), qsizetype(20), whole.size() / 2, whole.size() - 1}) {
    TMailKonten konten;
    konten.LoadFromString(whole.left(cut));  // result depends on where it was cut; it must not crash
  }
  RecordBuilder huge;
  huge.i32(0x7FFFFFF0);  // a count far beyond the bytes that follow
  TMailKonten konten;
  EXPECT_FALSE(konten.LoadFromString(huge.b));
  // The reader has to give up at the first item it cannot read instead of making room for two
  // thousand million of them.
  EXPECT_LE(konten.Count(), 1);
}

// ---------------------------------------------------------------------------------------
// Body files

TEST_F(MailKontenTest, BodyFileFolderFollowsTheState) {
  TMailKonten konten;
  TMail* mail = mailOf(konten, kMailID);
  // Received, deleted and junk mails and those without a state have their bodies in the POP3
  // folder; drafts, the outbox and sent mails, with or without an error, have theirs in the SMTP
  // folder.
  const struct {
    TMailState state;
    bool smtp;
  } rows[] = {{MailStateNone, false},  {MailStateReceived, false},  {MailStateDelete, false},
              {MailStateJunk, false},  {MailStateEntwurf, true},    {MailStatePostausgang, true},
              {MailStateSended, true}, {MailStateSendedError, true}};
  for (const auto& r : rows) {
    mail->SetMailState(r.state);
    EXPECT_EQ(mail->GetBlobFileName(), r.smtp ? smtpBody(kMailID) : pop3Body(kMailID)) << r.state;
  }
  // This value stands for none of the states above, so no folder belongs to it. Loading still
  // succeeds with an empty body, because a body that cannot be found counts as empty.
  mail->SetMailState(TMailState(8));
  EXPECT_EQ(mail->GetBlobFileName(), QString());
  ASSERT_TRUE(mail->LoadBlob());
  EXPECT_FALSE(mail->SaveBlob());  // no file name: fails
}

TEST_F(MailKontenTest, MissingBodyLoadsEmptyAndUnchangedUnloadWritesNothing) {
  TMailKonten konten;
  TMail* mail = mailOf(konten, kMailID);
  mail->SetMailState(MailStateReceived);
  // The state change has marked the mail, and a marked mail would be written at the unload.
  mail->Changed = false;
  EXPECT_TRUE(mail->LoadBlob());
  EXPECT_TRUE(mail->Loaded);
  EXPECT_EQ(mail->MailBlob()->PartInfos()->Count(), 0);
  // With nothing changed there is nothing to write, so the unload succeeds and creates no empty
  // file.
  EXPECT_TRUE(mail->UnloadBlob());
  EXPECT_FALSE(mail->Loaded);
  EXPECT_FALSE(QFile::exists(pop3Body(kMailID)));
}

TEST_F(MailKontenTest, BodyRoundTripAndStateChangeLooksInTheOtherFolder) {
  TMailKonten konten;
  TMail* mail = mailOf(konten, kMailID);
  mail->SetMailState(MailStateEntwurf);
  mail->SetTransportDirection(TransportDirectionSend);
  ASSERT_TRUE(mail->LoadBlob());
  // The body reports its change to the mail, and that flag is what makes the unload below write
  // the file.
  mail->MailBlob()->SetPlainText("Hallo Welt");
  EXPECT_TRUE(mail->Changed);
  EXPECT_TRUE(mail->UnloadBlob());
  ASSERT_TRUE(QFile::exists(smtpBody(kMailID)));
  // The unload also refreshes the preview line. For an outgoing mail it comes from the plain text
  // of the body, not from its parts.
  EXPECT_EQ(mail->ErsteTextZeile(), QStringLiteral("Hallo Welt"));

  ASSERT_TRUE(mail->LoadBlob());
  // The unload has saved everything, and loading does not count as a change.
  EXPECT_FALSE(mail->Changed);
  EXPECT_EQ(mail->MailBlob()->PlainText(), "Hallo Welt");
  mail->UnloadBlob();

  // The body goes along with the state, so a fresh mail object reads it in the new folder.
  const QByteArray stored = testsupport::readFile(smtpBody(kMailID));
  // Setting the state moves the file at once, with the body unloaded. Otherwise the mail would
  // look in the new folder and find nothing.
  mail->SetMailState(MailStateReceived);
  EXPECT_TRUE(mail->Changed);
  EXPECT_FALSE(QFile::exists(smtpBody(kMailID)));
  EXPECT_EQ(testsupport::readFile(pop3Body(kMailID)), stored);
  // A second object with the same ID knows nothing of the first, so it can have the text from the
  // file alone.
  TMailKonten other;
  TMail* again = mailOf(other, kMailID);
  again->SetMailState(MailStateReceived);
  ASSERT_TRUE(again->LoadBlob());
  EXPECT_EQ(again->MailBlob()->PlainText(), "Hallo Welt");
  again->ClearBlob();

  // Moves the body back to the SMTP folder, from where DeleteBlob then removes it.
  mail->SetMailState(MailStateSended);
  EXPECT_FALSE(QFile::exists(pop3Body(kMailID)));
  EXPECT_TRUE(mail->DeleteBlob());
  EXPECT_FALSE(QFile::exists(smtpBody(kMailID)));
}

// A state change that cannot take the body along keeps the old state: the body is still
// found where it is.
TEST_F(MailKontenTest, StateStaysWhenTheBodyCannotMove) {
  TMailKonten konten;
  TMail* mail = mailOf(konten, kMailID);
  mail->SetMailState(MailStateReceived);
  ASSERT_TRUE(mail->LoadBlob());
  mail->MailBlob()->SetPlainText("Inhalt");
  ASSERT_TRUE(mail->UnloadBlob());
  const QString smtp = MyApplicationManager->ArchivMailsSMTPFolder;
  // Puts an ordinary file where the SMTP folder was, so that moving the body there has to fail.
  ASSERT_TRUE(QFile::rename(smtp, smtp + ".weg"));
  ASSERT_TRUE(testsupport::writeFile(smtp, "kein Ordner"));
  testsupport::ProtocolCapture capture;
  mail->Changed = false;
  mail->SetMailState(MailStateSended);
  // The state and the place of the body have to agree. Since the move failed, the state goes back,
  // the mail is not marked and the failure is written to the protocol once.
  EXPECT_EQ(mail->MailState(), MailStateReceived);
  EXPECT_FALSE(mail->Changed);
  EXPECT_EQ(capture.count(ptException, "TMail.SetMailState... "), 1);
  // Restores the folder before the checks that follow, so that a failure there does not leave it
  // missing for later tests.
  ASSERT_TRUE(QFile::remove(smtp));
  ASSERT_TRUE(QFile::rename(smtp + ".weg", smtp));
  ASSERT_TRUE(mail->LoadBlob());
  EXPECT_EQ(mail->MailBlob()->PlainText(), "Inhalt");
  mail->ClearBlob();
  EXPECT_TRUE(mail->DeleteBlob());
}

TEST_F(MailKontenTest, HostileMailIDsNeverBecomePaths) {
  const QString root = testsupport::dataRoot();
  // Taken before the loop, so that a file created anywhere below the data root shows up at the
  // end.
  const QStringList before = filesBelow(root);
  // None of these is exactly 32 hexadecimal digits. Some have the right length but contain a slash
  // or a G, one has 33 digits, and one contains a zero byte. That literal is split in two because
  // "\0123" would otherwise be read as an octal escape.
  const QByteArray ids[] = {"../../../../tmp/evil",
                            "..",
                            "",
                            "0123456789ABCDEF0123456789ABCDE/",
                            "0123456789ABCDEF/123456789ABCDEF",
                            "0123456789ABCDEF0123456789ABCDEFF",
                            "0123456789ABCDEF0123456789ABCDEG",
                            QByteArray("0123456789ABCDEF\0"
                                       "123456789ABCDE",
                                       31),
                            "C:\\Windows\\x"};
  for (const QByteArray& id : ids) {
    TMailKonten konten;
    TMail* mail = mailOf(konten, id);
    // A draft belongs in the SMTP folder, so the empty name below is due to the ID and not to the
    // state.
    mail->SetMailState(MailStateEntwurf);
    EXPECT_EQ(mail->GetBlobFileName(), QString()) << id.toStdString();
    EXPECT_EQ(mail->CreateSMTPFileName(), QString());
    EXPECT_EQ(mail->CreateIMAPSendFileName(), QString());
    EXPECT_EQ(mail->GetVCalendarFileNameIntern(), QString());
    EXPECT_EQ(TMail::CreateSMTPMailMessageFileName(id), QString());
    // Without a file name the body loads as empty and can be edited in memory; saving it is what
    // fails.
    ASSERT_TRUE(mail->LoadBlob());
    mail->MailBlob()->SetPlainText("x");
    EXPECT_FALSE(mail->SaveBlob());
    // Deleting a body that has no file counts as success.
    EXPECT_TRUE(mail->DeleteBlob());
  }
  EXPECT_EQ(filesBelow(root), before);
  EXPECT_FALSE(QFile::exists("/tmp/evil"));
}

TEST_F(MailKontenTest, HostileAccountAddressStaysInsideTheSmtpFolder) {
  TMailKonten konten;
  TMail* mail = mailOf(konten, kMailID);
  // The address of the account becomes the name of a subfolder, and this one would lead out of the
  // SMTP folder if it were used as it stands.
  mail->MailKonto()->SetMailAdresse("../../outside");
  const QString file = mail->CreateSMTPFileName();
  ASSERT_FALSE(file.isEmpty());
  const QString folder = QFileInfo(MyApplicationManager->SMTPFolder).absoluteFilePath();
  // Going up twice from the file must end at the SMTP folder itself, so the address has become
  // exactly one folder directly below it.
  EXPECT_EQ(QFileInfo(QFileInfo(file).absolutePath()).absolutePath(), folder);
  EXPECT_TRUE(file.endsWith("/" + QString::fromLatin1(kMailID) + ".txt"));
  EXPECT_TRUE(mail->CreateSMTPHTMLFileName().endsWith(".html"));
  // An ordinary address is used as the folder name unchanged.
  mail->MailKonto()->SetMailAdresse("ich@example.org");
  EXPECT_EQ(mail->CreateIMAPSendFileName(), MyApplicationManager->IMAPFolder + "/Send/ich@example.org/" +
                                                QString::fromLatin1(kMailID) + ".txt");
  // Asking for the file name has created the folder, so the caller can write to the path straight
  // away.
  EXPECT_TRUE(QFileInfo(MyApplicationManager->IMAPFolder + "/Send/ich@example.org").isDir());
}

TEST_F(MailKontenTest, CorruptBodyFileReportsAndLoadsWhatItCan) {
  TMailKonten konten;
  TMail* mail = mailOf(konten, kMailID);
  // The first four bytes are the largest positive 32-bit number, far more than the two bytes after
  // it can fill.
  ASSERT_TRUE(testsupport::writeFile(pop3Body(kMailID), QByteArray("\xff\xff\xff\x7f\x01\x00", 6)));
  EXPECT_FALSE(mail->LoadBlob());
  // The load reports the failure but leaves the mail loaded with whatever could be read.
  // BlobDamaged records that this is not the whole body, until ClearBlob drops it.
  EXPECT_TRUE(mail->Loaded);
  EXPECT_TRUE(mail->BlobDamaged);
  mail->ClearBlob();
  EXPECT_FALSE(mail->BlobDamaged);
}

// A body file that does not read whole is never written over with the part that was read:
// marking the mail read and unloading it, or saving it, leaves the file byte for byte.
TEST_F(MailKontenTest, DamagedBodyIsNeverOverwritten) {
  TMailKonten konten;
  TMail* mail = mailOf(konten, kMailID);
  mail->SetMailState(MailStateReceived);
  ASSERT_TRUE(mail->LoadBlob());
  // Makes the body long enough that the shortened file still holds most of it.
  mail->MailBlob()->SetRawText(QByteArray(150, 'r'));
  mail->MailBlob()->SetPlainText("Hallo");
  ASSERT_TRUE(mail->UnloadBlob());
  const QByteArray whole = testsupport::readFile(pop3Body(kMailID));
  ASSERT_GT(whole.size(), 160);
  // Without its last four bytes the file is still readable for the greater part, the case in which
  // writing back the part read would lose data unnoticed.
  const QByteArray damaged = whole.left(whole.size() - 4);
  ASSERT_TRUE(testsupport::writeFile(pop3Body(kMailID), damaged));

  mail->Changed = false;
  EXPECT_FALSE(mail->LoadBlob());
  EXPECT_TRUE(mail->BlobDamaged);
  testsupport::ProtocolCapture capture;
  // Marking the mail as read sets its changed flag, so the unload that follows would normally
  // write the body.
  mail->SetReaded(true);
  EXPECT_FALSE(mail->UnloadBlob());
  // The partial body is dropped although the unload returns false, since the file still holds more
  // than memory does. This differs from a complete body whose save failed, which stays loaded.
  EXPECT_FALSE(mail->Loaded);
  EXPECT_EQ(testsupport::readFile(pop3Body(kMailID)), damaged);

  EXPECT_FALSE(mail->LoadBlob());
  mail->MailBlob()->SetPlainText("neu");
  EXPECT_FALSE(mail->SaveBlob());
  // The capture has been running since before the unload, so a count of 1 shows that just the
  // direct call to SaveBlob made this entry.
  EXPECT_EQ(capture.count(ptError, "TMail.SaveBlob... "), 1);
  EXPECT_EQ(testsupport::readFile(pop3Body(kMailID)), damaged);
  mail->ClearBlob();

  // Deleting the damaged file lets a new body be written.
  EXPECT_TRUE(mail->DeleteBlob());
  // With the file gone the body loads as empty and undamaged, and saving works again.
  ASSERT_TRUE(mail->LoadBlob());
  mail->MailBlob()->SetPlainText("neu");
  EXPECT_TRUE(mail->SaveBlob());
  mail->ClearBlob();
  EXPECT_TRUE(mail->DeleteBlob());
}

TEST_F(MailKontenTest, UnloadRefreshesDerivedFieldsOutsideTheService) {
  // Runs once as a client and once as the service, which differ in whether the preview line is
  // refreshed.
  for (const bool service : {false, true}) {
    TMailKonten konten;
    TMail* mail = mailOf(konten, kMailID);
    mail->SetMailState(MailStateReceived);
    mail->SetErsteTextZeile("alt");
    mail->Changed = false;
    MailDataHooks->RunningAsService = [service] { return service; };
    ASSERT_TRUE(mail->LoadBlob());
    TPartInfo* text = mail->MailBlob()->PartInfos()->Add();
    text->SetContentType("text/plain");
    // Five characters of white space and 150 letters. The preview takes the first 100 bytes, so 95
    // letters are left after trimming.
    text->SetBytes("\r\n\t  " + QByteArray(150, 'a'));
    TPartInfo* cal = mail->MailBlob()->PartInfos()->Add();
    // This part counts in two ways: its disposition makes it an attachment, and its type sets the
    // calendar mark.
    cal->SetContentType("text/calendar");
    cal->SetDisposition("attachment");
    EXPECT_EQ(mail->AttachmentsCount(), 0);  // unchanged until the unload
    ASSERT_TRUE(mail->UnloadBlob());
    EXPECT_EQ(mail->AttachmentsCount(), 1);
    EXPECT_TRUE(mail->HasCalendar());
    EXPECT_GT(mail->SizeTotal(), 150);
    // The service leaves the old preview line as it is, while the counts and the size above are
    // refreshed in both cases.
    if (service)
      EXPECT_EQ(mail->ErsteTextZeile(), QStringLiteral("alt"));
    else  // the first 100 bytes, trimmed
      EXPECT_EQ(mail->ErsteTextZeile(), QString(95, u'a'));
    ASSERT_TRUE(mail->LoadBlob());
    EXPECT_EQ(mail->MailBlob()->PartInfos()->Count(), 2);
    // The part number is not stored, so it is 0 again after loading.
    EXPECT_EQ(mail->MailBlob()->PartInfos()->GetItem(1)->PartNumber, 0);  // numbered at unload only
    mail->ClearBlob();
    // The next round uses the same mail ID and must not find this body.
    EXPECT_TRUE(mail->DeleteBlob());
  }
}

TEST_F(MailKontenTest, PreviewLineRules) {
  // Stands in for the HTML conversion of the client: it removes the tags and leaves all white
  // space, so the tidying seen in the results is the work of the preview code.
  MailDataHooks->HtmlToText = [](const QString& html) {
    QString t = html;
    return t.remove(QRegularExpression("<[^>]*>"));
  };
  // White space of any kind, including a non-breaking space, shrinks to single spaces. HTML is
  // recognised by its text even when the part is called plain. The cut is made at 100 bytes before
  // decoding: 99 letters and a two-byte character make 101, so half of that character would remain
  // and it is dropped, while 98 letters and the same character fit exactly. Outgoing mails use the
  // plain text of the body and ignore the parts.
  struct Row {
    TTransportDirection direction;
    const char* contentType;
    QByteArray bytes;
    QByteArray charset;
    QByteArray plainText;
    QString expected;
  } rows[] = {
      {TransportDirectionReceive, "text/html", "<p>\xa0 Hallo\r\nWelt\tda</p>", "", "",
       QStringLiteral("Hallo Welt da")},
      {TransportDirectionReceive, "text/plain", "<!doctype html><b>Fett</b>", "", "", QStringLiteral("Fett")},
      {TransportDirectionReceive, "text/plain", QByteArray(99, 'x') + "\xc3\xa4", "UTF-8", "",
       QString(99, u'x')},  // a cut inside a character drops the character
      {TransportDirectionReceive, "text/plain", QByteArray(98, 'x') + "\xc3\xa4", "UTF-8", "",
       QString(98, u'x') + u'ä'},
      {TransportDirectionReceive, "application/pdf", "x", "", "", QString()},
      {TransportDirectionSend, "text/plain", "ignored", "", QByteArray(150, 'p'), QString(100, u'p')},
  };
  for (const Row& r : rows) {
    TMailKonten konten;
    TMail* mail = mailOf(konten, kMailID);
    mail->SetTransportDirection(r.direction);
    // Before loading, the answer is empty and the counter is not raised, so it stands at 1 after
    // the real call below.
    EXPECT_EQ(mail->MailBlob()->ParseErsteTextZeile(), QByteArray());  // not loaded
    ASSERT_TRUE(mail->LoadBlob());
    TPartInfo* p = mail->MailBlob()->PartInfos()->Add();
    p->SetContentType(r.contentType);
    p->SetBytes(r.bytes);
    p->SetCharset(r.charset);
    mail->MailBlob()->SetPlainText(r.plainText);
    // The preview comes back in code page 1252 and has to be converted before it can be compared.
    EXPECT_EQ(platform::fromCp1252(mail->MailBlob()->ParseErsteTextZeile()), r.expected) << r.contentType;
    EXPECT_EQ(mail->ErsteTextZeileLadeCounter(), 1);
    mail->ClearBlob();
  }
}

// ---------------------------------------------------------------------------------------
// Mail operations

TEST(MailAddresses, BareAddressAndDisplayName) {
  // The address is the part inside the first pair of angle brackets, without quotes or outer
  // spaces, or the whole text if there are none. The name is what stands before the bracket
  // without its quotes; when that is empty, the address takes its place.
  const struct {
    const char* from;
    const char* clean;
    const char* name;
  } rows[] = {
      {"<anna@x.de>", "anna@x.de", "anna@x.de"},
      {"\"Anna Berg\" <anna@x.de>", "anna@x.de", "Anna Berg"},
      {"\"\" <anna@x.de>", "anna@x.de", "anna@x.de"},
      {"  anna@x.de  ", "anna@x.de", "anna@x.de"},
      {"'Anna' <anna@x.de>", "anna@x.de", "Anna"},
      {"Anna <\"anna@x.de\">", "anna@x.de", "Anna"},
      // What follows the closing bracket is no part of the address.
      {"N <a@b> (c)", "a@b", "N"},
      {"Anna <anna@x.de>, Bert <bert@y.de>", "anna@x.de", "Anna"},
  };
  for (const auto& r : rows) {
    TMail mail(nullptr);
    mail.SetFrom(QString::fromUtf8(r.from));
    EXPECT_EQ(mail.GetFromClean(), QString::fromUtf8(r.clean)) << r.from;
    EXPECT_EQ(mail.GetFromCleanName(), QString::fromUtf8(r.name)) << r.from;
  }
}

TEST_F(MailKontenTest, AddressListsAreParsedFromTheHeaderTexts) {
  TMailKonten konten;
  TMail* mail = mailOf(konten, kMailID);
  mail->SetFrom("Anna <a@x.de>");
  // The comma inside the quotes does not separate addresses. The first and last address differ in
  // case alone and count as one, and the later one stays.
  mail->SetDest("\"Berg, Bob\" <b@x.de>, c@x.de, B@X.DE");
  mail->SetCC("");
  mail->ParseEMailAddresses();
  EXPECT_EQ(mail->Froms()->DisplayAddresses(";"), QStringLiteral("a@x.de"));
  EXPECT_EQ(mail->Receivers()->DisplayAddresses(";"), QStringLiteral("c@x.de;B@X.DE"));
  EXPECT_EQ(mail->CCs()->Count(), 0);
  // Text typed by a user may separate addresses with semicolons as well.
  mail->ParseCCsOverEdit("d@x.de; e@x.de");
  EXPECT_EQ(mail->CCs()->Count(), 2);
  mail->ClearBlob();
}

TEST_F(MailKontenTest, SortDateIsCachedAndFallsBackToTheDateText) {
  int calls = 0;
  // Counts the conversions to show when a result is reused. 45292.0 is the day number of 1 January
  // 2024, and an unreadable text gives 0.
  MailDataHooks->ConvertMailDateToDate = [&calls](const QString& text) {
    ++calls;
    return text == QLatin1String("Mon, 1 Jan 2024 10:00:00 +0100") ? 45292.0 : 0.0;
  };
  TMail mail(nullptr);
  mail.SetCreatedAt("Mon, 1 Jan 2024 10:00:00 +0100");
  EXPECT_DOUBLE_EQ(mail.DateTimeDouble(), 45292.0);
  EXPECT_DOUBLE_EQ(mail.FloatDate(), 45292.0);
  // Both values came from one conversion, so the first result was kept.
  EXPECT_EQ(calls, 1);
  TMail indy(nullptr);
  // This mail already has a date as a number, which is used without calling the conversion.
  indy.SetIndyDate(45000.5);
  EXPECT_DOUBLE_EQ(indy.DateTimeDouble(), 45000.5);
  TMail none(nullptr);
  none.SetCreatedAt("kaputt");
  none.DateTimeDouble();
  none.DateTimeDouble();
  // One call for the first mail, none for the second and two for the third, because a failed
  // conversion is tried again each time.
  EXPECT_EQ(calls, 3);  // a value below 1 is not kept
}

TEST_F(MailKontenTest, ClearAttachmentsKeepsTextParts) {
  TMailKonten konten;
  TMail* mail = mailOf(konten, kMailID);
  ASSERT_TRUE(mail->LoadBlob());
  for (const char* d : {"", "attachment", "inline", ""})
    mail->MailBlob()->PartInfos()->Add()->SetDisposition(d);
  // The last part has no disposition, but an embedded message is removed like an attachment. Of
  // the four parts just the first remains.
  mail->MailBlob()->PartInfos()->GetItem(3)->SetContentType("message/rfc822");
  mail->ClearAttachments();
  EXPECT_EQ(mail->MailBlob()->PartInfos()->Count(), 1);
  mail->ClearBlob();
}

// ---------------------------------------------------------------------------------------
// Accounts

TEST_F(MailKontenTest, PasswordIsStoredOnlyEnciphered) {
  TMailKonten konten;
  TMailKonto* k = konten.Add();
  k->SetPasswordPlain("Geheim-Wort");
  EXPECT_FALSE(k->Password().isEmpty());
  EXPECT_FALSE(k->Password().contains("Geheim"));
  EXPECT_EQ(k->PasswordPlain(), "Geheim-Wort");
  EXPECT_FALSE(konten.SaveToString().contains("Geheim"));
  // Looks for the same word in UTF-16 too, where a zero byte stands between the letters and the
  // plain search would miss it.
  EXPECT_FALSE(konten.SaveToString().contains(QByteArray("G\0e\0h\0e\0i\0m", 11)));
  // An empty password stays empty instead of becoming an enciphered empty text, so a missing
  // password can still be recognised.
  k->SetPasswordPlain("");
  EXPECT_EQ(k->Password(), "");
}

TEST_F(MailKontenTest, AccountLookupsAndTexts) {
  TMailKonten konten;
  TMailKonto* a = konten.Add();
  a->SetID("AAA");
  a->SetUserName("Anna");
  a->SetMailAdresse("anna@x.de");
  TMailKonto* b = konten.Add();
  // With two @ signs the domain is what stands between them.
  b->SetMailAdresse("bob@y.de@z");
  // The display name is cut off before the comparison, and case is ignored.
  EXPECT_EQ(konten.MailKontoOfEmailAddress("Anna Berg <ANNA@X.DE>"), a);
  EXPECT_EQ(konten.MailKontoOfEmailAddress("nobody@x.de"), nullptr);
  EXPECT_EQ(konten.MailKontoOfID("aaa"), a);
  EXPECT_EQ(konten.MailKontoOfUsername("ANNA"), a);
  EXPECT_EQ(konten.DisplayMailKontoOfID("AAA"), "anna@x.de");
  // Without a closing bracket there is no address to take out, so the text comes back unchanged.
  // The next line shows that the first closed pair is used.
  EXPECT_EQ(TMailKonten::ExtractMailAddress("x <a@b"), "x <a@b");
  EXPECT_EQ(TMailKonten::ExtractMailAddress("x <a@b> <c>"), "a@b");
  // The form for HTML writes the space and both brackets as character codes. With true as the
  // argument the text below is plain.
  EXPECT_EQ(a->DisplayNameAndEmailAddress(false), "&#32;&#60;anna@x.de&#62;");
  a->SetDisplayName("Anna");
  EXPECT_EQ(a->DisplayNameAndEmailAddress(true), "Anna <anna@x.de>");
  EXPECT_EQ(a->DisplayNameAndEmailAddress(false), "Anna &#32;&#60;anna@x.de&#62;");
  EXPECT_EQ(a->DisplayString(), "Anna");
  // Spaces, brackets, quotes and case do not count in this comparison.
  EXPECT_TRUE(a->SameEmailAddresses(" <\"ANNA@x.de\"> "));
  EXPECT_EQ(b->Domaine(), QStringLiteral("y.de"));
  EXPECT_EQ(konten.FirstEmailName(), "Anna");

  konten.SetDefaultKonto(b, true);
  EXPECT_FALSE(a->DefaultKonto());
  EXPECT_TRUE(b->DefaultKonto());
}

TEST(MailKontenSetup, IncompleteSetupTable) {
  TMailKonten konten;
  EXPECT_TRUE(konten.KeinOderEinUnvollständigesKonto());
  TMailKonto* k = konten.Add();
  // A single account in which nothing has been entered counts as no set-up.
  EXPECT_TRUE(konten.KeinOderEinUnvollständigesKonto());
  k->SetUserName("u");
  k->SetPassword("p");
  k->SetMailAdresse("m@x.de");
  k->SetSMTPServer("s");
  EXPECT_TRUE(konten.KeinOderEinUnvollständigesKonto());  // IMAP side missing
  // A new account is of type IMAP, so its IMAP server was the last thing missing.
  k->SetIMAPServer("i");
  EXPECT_FALSE(konten.KeinOderEinUnvollständigesKonto());
  // The same account is incomplete again, because the type decides which server has to be filled
  // in.
  k->SetMailKontoTyp(MailKontoTypPop3);
  EXPECT_TRUE(konten.KeinOderEinUnvollständigesKonto());
  k->SetPOP3Server("p");
  // A server name alone is not enough: port 0 still makes the account incomplete.
  k->SetPOP3Port(0);
  EXPECT_TRUE(konten.KeinOderEinUnvollständigesKonto());
  konten.Clear();
  konten.Add();
  konten.Add();
  // The question is about no account or a single one. With two accounts the answer is false, even
  // though both are empty.
  EXPECT_FALSE(konten.KeinOderEinUnvollständigesKonto());
}

TEST_F(MailKontenTest, DeleteDoubleGesendeteKeepsTheServerCopy) {
  TMailKonten konten;
  TMailKonto* k = konten.Add();
  k->SetMailKontoTyp(MailKontoTypIMAP);
  // A copy is recognised by its Message-ID, and a UID means that the mail exists on the server.
  const auto add = [k](const char* id, const char* messageID, const char* uid) {
    TMail* m = k->Mails()->Add();
    m->SetID(id);
    m->SetMessageID(messageID);
    m->SetIMAPUID(uid);
  };
  add("L1", "<m1>", "");
  add("S1", "<m1>", "7");
  add("L2", "<m2>", "");
  add("L3", "<m2>", "");
  add("E1", "", "");  // no Message-ID: never a copy of another
  add("E2", "", "");
  add("X", "<m3>", "");
  QStringList updated;
  // Collects the IDs for which a deletion is reported. The mail is read inside the event, so it
  // has to exist still when the event is raised.
  MyEventHandler->OnUpdateMail = [&updated](TMailKonto*, TMail* m, bool del) {
    if (del) updated << QString::fromLatin1(m->ID());
  };
  k->DeleteDoubleGesendete();
  // The event refers to a local variable, and the fixture does not clear it.
  MyEventHandler->OnUpdateMail = nullptr;
  QStringList left;
  for (int i = 0; i < k->Mails()->Count(); ++i) left << QString::fromLatin1(k->Mails()->GetItem(i)->ID());
  // S1 has a UID, so its local copy L1 goes. L2 and L3 are both local, and of these the later one
  // stays.
  EXPECT_EQ(left, (QStringList{"S1", "L3", "E1", "E2", "X"}));
  EXPECT_EQ(updated, (QStringList{"L1", "L2"}));

  // P1 repeats the Message-ID of X, but a POP3 account is left alone: five mails and the new one
  // make six.
  k->SetMailKontoTyp(MailKontoTypPop3);
  add("P1", "<m3>", "");
  k->DeleteDoubleGesendete();
  EXPECT_EQ(k->Mails()->Count(), 6);
}

TEST_F(MailKontenTest, NewDraftOfAnImapAccount) {
  MailDataHooks->ConvertDateToMailDate = [](double) {
    return QStringLiteral("Mon, 1 Jan 2024 10:00:00 +0100");
  };
  TMailKonten konten;
  // Without any account there is nothing to write from, so no mail is made.
  EXPECT_EQ(konten.DoNewMail(nullptr, ""), nullptr);
  TMailKonto* k = konten.AddFirstIMAPKonto();
  k->SetMailAdresse("ich@example.org");
  k->SetDisplayName("Ich");
  TLocalFolder* drafts = k->LocalFolders()->Add();
  // The draft is filed by the type of the folder, not by its name, which is left empty here.
  drafts->SetFolderType(FolderTypeEntwürfe);
  TMail* announced = nullptr;
  MyEventHandler->OnNewMail = [&announced](TPersistent*, TMail* m, TFormState state) {
    EXPECT_EQ(state, fsNeu);
    announced = m;
  };
  // No account is named, so the list chooses the one it has.
  TMail* mail = konten.DoNewMail(nullptr, "DATE1");
  // Cleared before the checks, because the event refers to a local variable.
  MyEventHandler->OnNewMail = nullptr;
  ASSERT_NE(mail, nullptr);
  EXPECT_EQ(announced, mail);
  EXPECT_EQ(mail->MailState(), MailStateEntwurf);
  EXPECT_EQ(mail->From(), QStringLiteral("Ich <ich@example.org>"));
  EXPECT_EQ(mail->Froms()->DisplayAddresses(";"), QStringLiteral("ich@example.org"));
  EXPECT_EQ(mail->CreatedAt(), "Mon, 1 Jan 2024 10:00:00 +0100");
  EXPECT_EQ(mail->LocalFolderID(), drafts->ID());
  EXPECT_EQ(mail->DateItemID(), "DATE1");
  EXPECT_TRUE(mail->AufIMAPServerExist());
  // The Message-ID joins the ID of the mail with the domain of the account's address.
  EXPECT_EQ(mail->MessageID(), "<" + mail->ID() + "@example.org>");
  // The body has been written and unloaded again, so the file exists although no text has been
  // entered.
  EXPECT_FALSE(mail->Loaded);
  EXPECT_TRUE(QFile::exists(smtpBody(mail->ID())));
  // A draft is not waiting to be sent.
  EXPECT_EQ(konten.OutBoxCount(), 0);
}

TEST_F(MailKontenTest, LookupsOfMails) {
  TMailKonten konten;
  TMailKonto* k = konten.Add();
  TMail* a = k->Mails()->Add();
  a->SetUIDL("uidl-1");
  a->SetIMAPMailBox("INBOX");
  a->SetIMAPUID("5");
  a->SetMailState(MailStatePostausgang);
  a->SetLocalFolderID("F");
  TMail* b = k->Mails()->Add();
  b->SetMessageID("<x>");
  b->SetLocalFolderID("F");
  b->SetReaded(true);
  EXPECT_EQ(k->MailOfUIDL("uidl-1"), a);
  // The UIDL is compared exactly, unlike the mailbox name further down.
  EXPECT_EQ(k->MailOfUIDL("UIDL-1"), nullptr);
  // The second mail has no UIDL, and an empty search text must not find it. The same holds for the
  // empty UID below.
  EXPECT_EQ(k->MailOfUIDL(""), nullptr);
  EXPECT_EQ(k->MailOfIMAPUID("inbox", "5"), a);
  EXPECT_EQ(k->MailOfIMAPUID("inbox", ""), nullptr);
  EXPECT_EQ(konten.MailOfID(b->ID()), b);
  EXPECT_EQ(k->OutBoxCount(), 1);
  EXPECT_EQ(k->GetFirstOutBoxMail(), a);
  TLocalFolder* f = k->LocalFolders()->Add();
  f->SetID("F");
  // Both mails are in the folder, but the second has been read. The folder is matched by the ID
  // stored in the mail.
  EXPECT_EQ(k->CalcUngelesen(f), 1);
  EXPECT_EQ(k->CalcUngelesen(nullptr), 0);

  TKategorie kategorie(nullptr);
  kategorie.SetID("KAT");
  a->UseKategorien()->AddObject("KAT");
  b->UseKategorien()->AddObject("KAT");
  // The category is added to this mail twice, yet the count below is 2, so it counts mails and not
  // entries.
  b->UseKategorien()->AddObject("KAT");
  EXPECT_EQ(konten.KategorieInUse(&kategorie), 2);
  konten.DeleteKategorie("KAT");
  EXPECT_EQ(konten.KategorieInUse(&kategorie), 1);
}

TEST_F(MailKontenTest, MergeOfAReceivedAccountAndMail) {
  TMailKonten konten;
  TMailKonto* k = konten.Add();
  k->SetID("K");
  TMailKonto received(nullptr);
  // The same ID as the existing account, so the merge updates that one and brings the mail along.
  received.SetID("K");
  received.SetUserName("neu");
  received.Mails()->Add()->SetSubject("aus dem Dienst");
  bool added = true;
  konten.MergeBytes(received.SaveToString(), added);
  EXPECT_FALSE(added);
  ASSERT_EQ(konten.Count(), 1);
  EXPECT_EQ(k->UserName(), "neu");
  ASSERT_EQ(k->Mails()->Count(), 1);

  // This mail has an ID of its own that the list does not know, so it is added.
  TMail other(nullptr);
  other.SetSubject("zweite");
  k->Mails()->MergeBytes(other.SaveToString(), added);
  EXPECT_TRUE(added);
  EXPECT_EQ(k->Mails()->Count(), 2);
}

TEST_F(MailKontenTest, ImapConnectionsAreClosedThroughTheEngine) {
  // The data model never sees the connection class: stand-in pointers are enough here.
  auto* first = reinterpret_cast<TIndyIMAPManager*>(0x1000);
  // The hook notes this one and then throws, as a connection that fails while closing would.
  auto* broken = reinterpret_cast<TIndyIMAPManager*>(0x2000);
  auto* pop3 = reinterpret_cast<TIndyIMAPManager*>(0x3000);
  QList<TIndyIMAPManager*> freed;
  MailDataHooks->FreeIMAPManager = [&freed, broken](TIndyIMAPManager* m) {
    freed << m;
    if (m == broken) throw std::runtime_error("kaputt");
  };
  {
    // The inner block ends the life of the accounts before the last two checks.
    TMailKonten konten;
    konten.AddFirstIMAPKonto()->IndyIMAPManager = first;
    konten.AddFirstIMAPKonto()->IndyIMAPManager = broken;
    // An IMAP account without a connection; the hook must not be called for it.
    konten.AddFirstIMAPKonto();
    TMailKonto* p = konten.Add();
    p->SetMailKontoTyp(MailKontoTypPop3);
    p->IndyIMAPManager = pop3;
    konten.CloseIMAPConnections();
    // The exception from the second connection does not stop the run, and the POP3 account is
    // passed over.
    EXPECT_EQ(freed, (QList<TIndyIMAPManager*>{first, broken}));
    EXPECT_EQ(konten.GetItem(0)->IndyIMAPManager, nullptr);
    // The pointer is cleared even though freeing it threw; otherwise the account would free it a
    // second time when it goes away.
    EXPECT_EQ(konten.GetItem(1)->IndyIMAPManager, nullptr);
    EXPECT_EQ(p->IndyIMAPManager, pop3);
  }
  // An account that goes away frees what it still holds.
  EXPECT_EQ(freed.size(), 3);
  EXPECT_EQ(freed.last(), pop3);
}

// Every cut and every overwritten byte of the stored records loads or fails cleanly: no
// crash, no read beyond the bytes, no huge allocation from a hostile count.
TEST(MailRecordsHostileBytes, CutsAndFlipsLoadOrFailCleanly) {
  for (const char* name : {"TMail.hex", "TMailBlob.hex", "TMailKonto.hex"}) {
    const QByteArray golden = hexFixture(name);
    ASSERT_FALSE(golden.isEmpty());
    // Loads the bytes into the type that the fixture belongs to. The result is ignored, since both
    // outcomes are allowed and the test is about surviving them.
    const auto load = [name](const QByteArray& bytes) {
      if (QByteArray(name) == "TMailBlob.hex") {
        TMailBlob blob;
        blob.LoadFromString(bytes);
      } else if (QByteArray(name) == "TMail.hex") {
        TMail mail(nullptr);
        mail.LoadFromString(bytes);
      } else {
        TMailKonto konto(nullptr);
        konto.LoadFromString(bytes);
      }
    };
    for (qsizetype cut = 1; cut < golden.size(); ++cut) load(golden.left(cut));
    // Sets each byte in turn to 0, 127 and 255. In the highest byte of a length these make it
    // small, huge or negative. For the 557 bytes of the mail record this comes to 1671 loads,
    // besides 556 cuts.
    for (qsizetype i = 0; i < golden.size(); ++i)
      for (const char value : {'\x00', '\x7f', '\xff'}) {
        QByteArray bytes = golden;
        // Writing detaches the copy from the shared data, so the fixture stays whole for the next
        // round.
        bytes[i] = value;
        load(bytes);
      }
  }
}

TEST_F(MailKontenTest, UnloadKeepsAChangedBodyWhoseSaveFailed) {
  TMailKonten konten;
  TMail* mail = mailOf(konten, kMailID);
  mail->SetMailState(TMailState(9));  // no body folder for this state
  ASSERT_TRUE(mail->LoadBlob());
  mail->MailBlob()->SetPlainText("Entwurf, nicht verlieren");
  // The text exists in memory alone, so the failed save has to keep the body loaded.
  EXPECT_FALSE(mail->UnloadBlob());
  EXPECT_TRUE(mail->Loaded);
  EXPECT_EQ(mail->MailBlob()->PlainText(), "Entwurf, nicht verlieren");
  // This state has a folder. There is no file to bring along, so the change succeeds and the next
  // unload can write the body.
  mail->SetMailState(MailStateEntwurf);
  EXPECT_TRUE(mail->UnloadBlob());
  EXPECT_FALSE(mail->Loaded);
  EXPECT_TRUE(QFile::exists(smtpBody(kMailID)));
}

// A mail's address and category lists are made when first asked for. One not made yet is
// stored, sized, copied and merged exactly as the empty list it stands for, a stored empty
// list is not made on reading, and a list made later reports its changes to the mail.
TEST_F(MailKontenTest, ListsMadeOnDemandKeepTheStoredForm) {
  const TClassInfo& info = TMail::StaticClassInfo();
  // Looks at the list without asking for it, because the ordinary getters such as CCs() would make
  // it.
  const auto made = [&](const TMail& m, const char* list) {
    return info.FindProperty(list, true)->PeekObject(&m) != nullptr;
  };
  const char* lists[] = {"Froms", "Receivers", "CCs", "BCCs", "UseKategorien"};

  TMail plain(nullptr);
  plain.SetID(kMailID);
  plain.SetGUID("GM");
  plain.SetSubject(QStringLiteral("ohne Listen"));
  for (const char* l : lists) EXPECT_FALSE(made(plain, l)) << l;
  // Kept as the yardstick: the mail below has the same contents, but some of its lists are made.
  const QByteArray unmade = plain.SaveToString();
  TMail asked(nullptr);
  asked.SetID(kMailID);
  asked.SetGUID("GM");
  asked.SetSubject(QStringLiteral("ohne Listen"));
  // These two calls make the lists, which stay empty. Neither the bytes nor the size may change
  // through that.
  EXPECT_EQ(asked.CCs()->Count(), 0);
  EXPECT_EQ(asked.UseKategorien()->Count(), 0);
  EXPECT_EQ(asked.SaveToString(), unmade);
  EXPECT_EQ(asked.Size(), plain.Size());

  // The golden record (a sender and a category, the other lists empty) reads and writes
  // back unchanged, making only the lists it fills.
  const QByteArray golden = hexFixture("TMail.hex");
  TMail back(nullptr);
  ASSERT_TRUE(back.LoadFromString(golden));
  EXPECT_TRUE(made(back, "Froms"));
  EXPECT_TRUE(made(back, "UseKategorien"));
  EXPECT_FALSE(made(back, "Receivers"));
  EXPECT_FALSE(made(back, "CCs"));
  EXPECT_FALSE(made(back, "BCCs"));
  EXPECT_FALSE(back.IsReadOnly());
  EXPECT_EQ(back.SaveToString().toHex(' '), golden.toHex(' '));
  TMail allMade(nullptr);
  ASSERT_TRUE(allMade.LoadFromString(golden));
  // GetObject makes the list if it is missing, unlike the PeekObject call above.
  for (const char* l : lists) info.FindProperty(l, true)->GetObject(&allMade);
  EXPECT_TRUE(made(allMade, "CCs"));
  EXPECT_EQ(back.Size(), allMade.Size());
  EXPECT_EQ(allMade.SaveToString(), golden);

  // Copies: filled lists into a mail without them, and the empty (not made) lists over
  // filled ones.
  TMail copy(nullptr);
  // The source has no list made for this field. The copy must still end up empty instead of
  // keeping its old address.
  copy.CCs()->AddAddress(QStringLiteral("alt <alt@example.org>"));
  copy.Assign(&back);
  EXPECT_EQ(copy.CCs()->Count(), 0);
  ASSERT_EQ(copy.Froms()->Count(), 1);
  EXPECT_EQ(copy.Froms()->GetItem(0)->EmailAddress, QStringLiteral("a@b.de"));
  // The bytes match completely, so Assign has taken over the ID and GUID as well.
  EXPECT_EQ(copy.SaveToString(), golden);
  TMail emptied(nullptr);
  ASSERT_TRUE(emptied.LoadFromString(golden));
  emptied.Assign(&plain);
  EXPECT_EQ(emptied.Froms()->Count(), 0);
  EXPECT_EQ(emptied.UseKategorien()->Count(), 0);
  EXPECT_EQ(emptied.SaveToString(), unmade);

  // A list made on demand belongs to its mail: a change marks the mail changed.
  TMails mails;
  TMail* m = mails.Add();
  // Adding the mail has marked both it and its list, so both flags are cleared first.
  m->Changed = false;
  mails.Changed = false;
  TEMailAddressList* bcc = m->BCCs();
  EXPECT_EQ(bcc->Parent, m);
  // Making the list is no change; adding an address is, and it passes from the list to the mail
  // and on to the list of mails.
  EXPECT_FALSE(m->Changed);
  bcc->AddAddress(QStringLiteral("geheim@example.org"));
  EXPECT_TRUE(m->Changed);
  EXPECT_TRUE(mails.Changed);

  // A mail whose body was never made clears, unloads and frees without one.
  TMail bodiless(nullptr);
  EXPECT_TRUE(bodiless.ClearBlob());
  EXPECT_TRUE(bodiless.UnloadBlob());
  EXPECT_FALSE(bodiless.Loaded);
}

// A stored list that reads back exactly is kept as its bytes until it is first asked for: a
// table read and written again, copied, merged and moved keeps every byte it would have
// written with the lists made; a list that would not read back exactly is made on reading.
TEST_F(MailKontenTest, StoredListsAreKeptAsTheirBytesUntilAskedFor) {
  const TClassInfo& info = TMail::StaticClassInfo();
  // True while the field still holds its stored bytes and has not been turned into a list.
  const auto kept = [&](const TMail* m, const char* list) {
    return !info.FindProperty(list, true)->PeekKept(m).isEmpty();
  };
  // Turns all lists of the first account's mails into objects, to get a reference that writes from
  // the lists and not from kept bytes.
  const auto makeAll = [&](TMailKonten& konten) {
    for (TCollectionItem* item : *konten.GetItem(0)->Mails())
      for (const char* l : {"Froms", "Receivers", "CCs", "BCCs", "UseKategorien"})
        info.FindProperty(l, true)->GetObject(item);
  };

  TMailKonten source;
  TMailKonto* konto = source.Add();
  konto->SetMailAdresse("ich@example.org");
  for (int i = 0; i < 3; ++i) {
    TMail* m = konto->Mails()->Add();
    m->SetSubject(QStringLiteral("Betreff %1").arg(i));
    if (i == 1) continue;  // every list empty
    m->Froms()->AddAddress(QStringLiteral("J\u00FCrgen %1 <j%1@example.org>").arg(i));
    m->Receivers()->AddAddress(QStringLiteral("ich@example.org"));
    m->Receivers()->AddAddress(QStringLiteral("Zweite <zwei@example.org>"));
    m->CCs()->AddAddress(QStringLiteral("kopie@example.org"));
    m->UseKategorien()->AddObject("KAT" + QByteArray::number(i));
  }
  const QByteArray table = source.SaveToString();

  TMailKonten read;
  ASSERT_TRUE(read.LoadFromString(table));
  TMails* mails = read.GetItem(0)->Mails();
  ASSERT_EQ(mails->Count(), 3);
  for (const char* l : {"Froms", "Receivers", "CCs", "UseKategorien"}) {
    EXPECT_TRUE(kept(mails->GetItem(0), l)) << l;
    // Empty lists are neither kept nor made, so the mail without entries holds nothing. The same
    // goes for the BCCs of the first mail below.
    EXPECT_FALSE(kept(mails->GetItem(1), l)) << l;
  }
  EXPECT_FALSE(kept(mails->GetItem(0), "BCCs"));
  EXPECT_EQ(read.SaveToString(), table);
  EXPECT_EQ(read.Size(), source.Size());

  // Moved to other positions: the first mail gone, its followers stand earlier in the table.
  TMailKonten made;
  ASSERT_TRUE(made.LoadFromString(table));
  makeAll(made);
  // The same mail is removed from both tables, so that they can be compared again. Anything in the
  // kept bytes that depended on their old position would show up as a difference.
  mails->Delete(0);
  made.GetItem(0)->Mails()->Delete(0);
  EXPECT_TRUE(kept(mails->GetItem(1), "Froms"));
  EXPECT_EQ(read.SaveToString(), made.SaveToString());
  EXPECT_EQ(mails->GetItem(1)->SaveToString(), made.GetItem(0)->Mails()->GetItem(1)->SaveToString());

  // Asked for: made from the kept bytes with the stored identities, the mail unchanged.
  TMail* m = mails->GetItem(1);
  // The first mail is gone, so position 1 now holds what was the third mail of the source.
  const TMail* original = konto->Mails()->GetItem(2);
  m->Changed = false;
  ASSERT_EQ(m->Receivers()->Count(), 2);
  // Asking for the list has used up its kept bytes; the other lists of the mail are not affected
  // by that.
  EXPECT_FALSE(kept(m, "Receivers"));
  EXPECT_EQ(m->Receivers()->GetItem(1)->EmailAddress, QStringLiteral("zwei@example.org"));
  EXPECT_EQ(m->Receivers()->GetItem(1)->Name, QStringLiteral("Zweite"));
  EXPECT_EQ(m->Receivers()->GetItem(1)->ID(), original->Receivers()->GetItem(1)->ID());
  EXPECT_EQ(m->Receivers()->GetItem(1)->GUID(), original->Receivers()->GetItem(1)->GUID());
  EXPECT_EQ(m->UseKategorien()->GetItem(0)->KategorieID(), "KAT2");
  // Turning the bytes into lists does not count as a change, but the new address below does.
  EXPECT_FALSE(m->Changed);
  EXPECT_EQ(m->Receivers()->Parent, m);
  m->Receivers()->AddAddress(QStringLiteral("neu@example.org"));
  EXPECT_TRUE(m->Changed);

  // Copies and merges carry the kept bytes; a copy with new IDs gives its items new ones.
  TMail copy(nullptr);
  copy.CCs()->AddAddress(QStringLiteral("alt@example.org"));
  copy.Assign(mails->GetItem(0));  // the second mail of the table: every list empty
  EXPECT_EQ(copy.CCs()->Count(), 0);
  // Its lists were all made by makeAll, despite the name, so it serves as the reference for what
  // has to be written.
  TMail* keptMail = made.GetItem(0)->Mails()->GetItem(1);
  // A fresh copy of the table, because the mail used above has a new receiver by now.
  TMailKonten again;
  ASSERT_TRUE(again.LoadFromString(table));
  TMail* source2 = again.GetItem(0)->Mails()->GetItem(2);
  TMail copied(nullptr);
  copied.Assign(source2);
  EXPECT_TRUE(kept(&copied, "Froms"));
  EXPECT_EQ(copied.SaveToString(), keptMail->SaveToString());
  TMail renewed(nullptr);
  // New IDs have to reach the items inside the lists, so the kept bytes cannot simply be taken
  // over here; the addresses stay the same.
  renewed.AssignWithNewID(source2);
  ASSERT_EQ(renewed.Froms()->Count(), 1);
  EXPECT_NE(renewed.Froms()->GetItem(0)->ID(), keptMail->Froms()->GetItem(0)->ID());
  EXPECT_EQ(renewed.Froms()->GetItem(0)->EmailAddress, QStringLiteral("j2@example.org"));
  TMails target;
  TMail* old = target.Add();
  old->SetID(source2->ID());
  // The merge has to replace this address, not add to it.
  old->Froms()->AddAddress(QStringLiteral("vorher@example.org"));
  TMail* fresh = target.Add();
  fresh->SetID("ANDERE");
  bool added = true;
  ASSERT_EQ(target.MergeBytes(source2->SaveToString(), added), old);
  EXPECT_FALSE(added);
  ASSERT_EQ(old->Froms()->Count(), 1);
  EXPECT_EQ(old->Froms()->GetItem(0)->EmailAddress, QStringLiteral("j2@example.org"));
  // Replaces the ID inside the bytes with one of the same length, so the stored lengths and
  // positions stay right. The list does not know this ID and adds the mail.
  auto* merged = static_cast<TMail*>(target.MergeBytes(
      copied.SaveToString().replace(source2->ID(), "NEUE0123456789ABCDEF0123456789AB"), added));
  ASSERT_NE(merged, nullptr);
  EXPECT_TRUE(added);
  EXPECT_TRUE(kept(merged, "Receivers"));
  EXPECT_EQ(merged->Receivers()->Count(), 2);

  // A list item whose Boolean is stored as 2 reads as true and is written as 1: that list is
  // made on reading, and the mail writes what it wrote with every list made.
  QByteArray odd = keptMail->SaveToString();
  const QByteArray address = QStringLiteral("j2@example.org").toUtf8();
  QByteArray utf16;
  // Stored texts are UTF-16 with the low byte first, so for these ASCII characters a zero byte
  // follows each one.
  for (char c : address) utf16 += QByteArray(1, c) + QByteArray(1, '\0');
  const qsizetype at = odd.indexOf(utf16);
  ASSERT_GT(at, 16);
  // Goes back over the four bytes of the text length and three numbers of four bytes each, which
  // ends at the start of Marked. The check before it makes sure that 16 bytes are there.
  const qsizetype marked = at - 4 - 12;  // count, ImageIndex, UserColor, Marked
  // Makes sure that the calculated place really holds a false before it is overwritten.
  ASSERT_EQ(odd.mid(marked, 4), QByteArray("\0\0\0\0", 4));
  odd[marked] = 2;
  TMail oddMail(nullptr);
  ASSERT_TRUE(oddMail.LoadFromString(odd));
  EXPECT_FALSE(kept(&oddMail, "Froms"));
  // The decision is made for each list by itself: the odd value in one does not stop another from
  // being kept.
  EXPECT_TRUE(kept(&oddMail, "Receivers"));
  EXPECT_TRUE(oddMail.Froms()->GetItem(0)->Marked());
  QByteArray expected = odd;
  // Writing gives the normal form of true, so this byte is the single difference from what was
  // read.
  expected[marked] = 1;
  EXPECT_EQ(oddMail.SaveToString(), expected);
}
