// Link servers, their messages, the enciphered server table, message files carried by mails,
// and the transaction lists offered to link servers.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSettings>

#include "AtomicFile.h"
#include "CryptUtils.h"
#include "DataRoot.h"
#include "DateUtils.h"
#include "LangUtils.h"
#include "MailKontenTblUtils.h"
#include "MailRecordTestSupport.h"
#include "MailServerTblUtils.h"
#include "MyEventHandlerUtils.h"
#include "OptionsUtils.h"
#include "ProtocolCapture.h"
#include "SafeName.h"
#include "SecurityUtils.h"
#include "TestSupport.h"
#include "TransactionTransferUtils.h"
#include "WindowsUtils.h"

using mailrecords::RecordBuilder;

namespace {

// Hex fixture of this folder: "#" comments, blanks ignored.
QByteArray fixture(const char* name) {
  // The directory macro has to expand to a string literal, because the compiler joins it with the
  // subfolder. The name is appended as Latin-1, so fixture files need plain ASCII names.
  return testsupport::hexFile(QStringLiteral(VELMORA_TEST_DATA_DIR "/mailserver/") + QLatin1String(name));
}

// A file that can't be opened and an empty file both give an empty array. A test that depends on
// real content has to check for that itself, as the table test does before it looks into the
// bytes.
QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Reads the ini file directly through its own QSettings, so that a test can compare the code's key
// or password with what is stored on disk. An absent key comes back as an empty string, which is
// why callers also check the length or the guid form.
QString deploymentValue(const QString& key) {
  QSettings ini(platform::dataRoot() + QStringLiteral("/Velmora/Mail/Settings.ini"), QSettings::IniFormat);
  return ini.value(QStringLiteral("Deployment/") + key).toString();
}

// Every file below the data root (to see that hostile IDs wrote nothing anywhere).
QStringList allFiles() {
  // QDirIterator promises no order, so the list is sorted before two snapshots are compared. Only
  // paths are collected: a new or removed file shows up, a rewritten one does not.
  QStringList out;
  QDirIterator it(platform::dataRoot(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) out << it.next();
  out.sort();
  return out;
}

// Two different message IDs in the guid form used here, 32 hex digits without braces or hyphens.
// Message file names are built from such IDs.
const QByteArray kGuid1 = "0123456789ABCDEF0123456789ABCDEF";
const QByteArray kGuid2 = "FEDCBA9876543210FEDCBA9876543210";

// The values must agree byte for byte with TMailMessage.hex, and the transaction list fixture is
// compared against this message too. Changing a value here means changing both fixtures.
void fillMessage(TMailMessage* m) {
  m->SetID("M1");
  m->SetGUID("GM");
  // Time stamps are day counts with the time as a fraction: .25 is six hours, and the expiry of
  // 45002.25 lies exactly two days later. Quarters and halves have exact binary forms, so the
  // tests can compare them with plain equality.
  m->SetCreated(45000.25);
  m->SetMessageID("MSG1");
  m->SetMailID("MAIL1");
  m->SetFromIdentityID("1000000001");
  m->SetToIdentityID("1000000002");
  m->SetFromEmailAddress("a@x.de");
  m->SetToEmailAddress("b@y.de");
  m->SetFromEmailName("Anna");
  // Names in byte arrays are Latin-1, where 0xe4 is a single byte, while the attachment's file
  // name below is a QString. The hex escape ends before the r because r is no hex digit; a letter
  // from a to f there would be swallowed by it.
  m->SetToEmailName("B\xe4rbel");
  m->SetPassword("PW");
  m->SetTransferedAt(0);
  m->SetTransferDirection(TransferDirectionReceive);
  TAttachment* a = m->Attachments()->Add();
  a->SetID("A1");
  a->SetGUID("GA");
  a->SetFileName(QStringLiteral("ä.txt"));
  a->SetSize(3);
  a->SetBytes("abc");
  m->SetExpiryDate(45002.25);
  m->SetTryToGetCount(3);
  TMailMessageEvent* e = m->MailMessageEvents()->Add();
  e->SetID("E1");
  e->SetGUID("GE");
  e->SetTimeStamp(45000.5);
  e->SetEventType(EventTypeError);
  e->SetPartner("srv");
  m->SetBlocket(true);
}

// These values belong to TMailServer.hex in the same way. The server gets a delete item but no
// message, so tests that need one add it themselves.
void fillServer(TMailServer* s) {
  s->SetID("S1");
  s->SetGUID("GS");
  s->SetCreated(45000.0);
  s->SetName("B\xfcro");
  s->SetIP("127.0.0.1");
  s->SetPort(14091);
  s->SetPassword("PWHASH");
  s->SetActive(true);
  s->SetKey("KEY1");
  s->SetMacAddress("00-11-22");
  s->SetOwnerIdentityID("1000000001");
  s->SetMailMessageExpiryDateDates(2);
  TDeleteItem* d = s->DeleteItems()->Add();
  d->SetID("D1");
  d->SetGUID("GD");
  d->SetMessageID(QStringLiteral("MSG1"));
  d->SetDeleteTimeStamp(45001.0);
}

class MailServerTest : public ::testing::Test {
 protected:
  // The server table, the options and the hooks are shared by the whole process, so each test
  // starts by resetting them. Emptying the SMTP folder keeps a message file from an earlier test
  // from satisfying an existence check. The identity set here is the one that counts as our own in
  // the open message rules.
  void SetUp() override {
    MyApplicationManager->CheckFolder();
    QDir(MyApplicationManager->ArchivMailsSMTPFolder).removeRecursively();
    QDir().mkpath(MyApplicationManager->ArchivMailsSMTPFolder);
    *MailDataHooks = TMailDataHooks();
    MailServers->Clear();
    Options->SetIdentityID("1000000001");
  }
  // The handlers installed by tests capture local counters by reference. They have to be dropped
  // here, since those locals are gone once the test body has returned.
  void TearDown() override {
    MailServers->Clear();
    *MailDataHooks = TMailDataHooks();
    MyEventHandler->OnSendMailServerToService = nullptr;
    MyEventHandler->OnSendMailMessageToService = nullptr;
    MyEventHandler->OnSendMailMessageToView = nullptr;
  }
};

}  // namespace

// ---------------------------------------------------------------------------------------
// Record forms

TEST(MailServerRecords, MessageMatchesGoldenFixture) {
  TMailMessage m(nullptr);
  fillMessage(&m);
  const QByteArray golden = fixture("TMailMessage.hex");
  // Both sides are compared as spaced hex, so that a failure shows the differing bytes in readable
  // form.
  EXPECT_EQ(m.SaveToString().toHex(' '), golden.toHex(' '));

  TMailMessage back(nullptr);
  ASSERT_TRUE(back.LoadFromString(golden));
  // Saving what was just read must give the fixture again. This covers the fields that are not
  // checked one by one below.
  EXPECT_EQ(back.SaveToString(), golden);
  EXPECT_EQ(back.ToEmailName(), QByteArray("B\xe4rbel"));
  EXPECT_EQ(back.TransferDirection(), TransferDirectionReceive);
  ASSERT_EQ(back.Attachments()->Count(), 1);
  EXPECT_EQ(back.Attachments()->GetItem(0)->FileName(), QStringLiteral("ä.txt"));
  EXPECT_EQ(back.Attachments()->GetItem(0)->Bytes(), QByteArray("abc"));
  ASSERT_EQ(back.MailMessageEvents()->Count(), 1);
  EXPECT_EQ(back.MailMessageEvents()->GetItem(0)->EventType(), EventTypeError);
  EXPECT_TRUE(back.Blocket());
}

TEST(MailServerRecords, StoredAttachmentCountIsIgnoredWhenRead) {
  QByteArray bytes = fixture("TMailMessage.hex");
  // AttachmentCount follows the attachment record (end position at 0x9a) directly.
  qint32 attachmentEnd = 0;
  // The offset 0x9a holds only as long as the strings before it in the fixture keep their lengths.
  // The stored end position counts from the start of the whole array, so it can be used directly
  // as an index. It is copied with memcpy because the offset is not aligned for a qint32.
  std::memcpy(&attachmentEnd, bytes.constData() + 0x9a, 4);
  const qint32 bogus = 7;
  std::memcpy(bytes.data() + attachmentEnd, &bogus, 4);
  TMailMessage back(nullptr);
  ASSERT_TRUE(back.LoadFromString(bytes));
  // The count comes from the one attachment actually read, not from the stored 7. TryToGetCount
  // still being 3 shows that the changed number does not disturb the other fields.
  EXPECT_EQ(back.AttachmentCount(), 1);
  EXPECT_EQ(back.TryToGetCount(), 3);
}

TEST(MailServerRecords, ServerMatchesGoldenFixture) {
  TMailServer s(nullptr);
  fillServer(&s);
  const QByteArray golden = fixture("TMailServer.hex");
  EXPECT_EQ(s.SaveToString().toHex(' '), golden.toHex(' '));

  TMailServer back(nullptr);
  ASSERT_TRUE(back.LoadFromString(golden));
  EXPECT_EQ(back.Name(), QByteArray("B\xfcro"));
  EXPECT_EQ(back.Key(), QByteArray("KEY1"));
  EXPECT_TRUE(back.Active());
  ASSERT_EQ(back.DeleteItems()->Count(), 1);
  EXPECT_EQ(back.DeleteItems()->GetItem(0)->MessageID(), QStringLiteral("MSG1"));
  EXPECT_EQ(back.DeleteItems()->GetItem(0)->DeleteTimeStamp(), 45001.0);
}

// Compares the saved record with bytes composed by hand. The fields that are set carry different
// values, so two swapped fields would show up as a difference, which equal or empty values would
// hide.
TEST(MailServerRecords, TransferRecordLayout) {
  TMailMessageTransfer t;
  t.SetMailServerCreated(1.5);
  t.SetMailServerName("N");
  t.SetMailServerIP("IP");
  t.SetMailServerPort(14091);
  t.SetMailServerPassword("P");
  t.SetMailServerKey("K");
  t.SetMailServerID("S");
  t.SetMailServerMacAddress("M");
  t.SetMailMessageID("I");
  t.SetMailMessageCreated(2.5);
  t.SetMailMessageTransferedAt(3.5);
  t.SetMailMessageTransferDirection(TransferDirectionReceive);
  t.SetMailMessageFromIdentityID("f");
  t.SetMailMessageToIdentityID("t");
  t.SetMailMessageFromEmailAddress("fa");
  t.SetMailMessageToEmailAddress("ta");
  t.SetMailMessageFromEmailName("fn");
  t.SetMailMessageToEmailName("tn");
  t.SetMailMessageMailID("mail");
  t.SetMailMessageMessageID("msg");
  t.SetMailMessageExpiryDate(4.5);
  t.SetMailMessageTryToGetCount(9);

  RecordBuilder b;
  b.begin();
  b.i32(0);  // Integer1
  b.dbl(1.5);
  b.s8("N");
  b.s8("IP");
  b.i32(14091);
  b.s8("P");
  b.s8("K");
  b.s8("S");
  b.s8("M");
  b.s8("I");
  b.dbl(2.5);
  b.dbl(3.5);
  // The stored number for TransferDirectionReceive.
  b.i32(1);
  b.s8("f");
  b.s8("t");
  b.s8("fa");
  b.s8("ta");
  b.s8("fn");
  b.s8("tn");
  // The attachment list sits in the middle of the record, between the email names and the mail ID.
  // An empty list is just its count of four zero bytes.
  b.i32(0);  // no attachments
  b.s8("mail");
  b.s8("msg");
  b.dbl(4.5);
  b.i32(9);
  // The record begins at offset 0, so the end position patched into its first four bytes equals
  // the total size of the array.
  b.end();
  EXPECT_EQ(t.SaveToString().toHex(' '), b.b.toHex(' '));
}

TEST(MailServerRecords, BusinessCardLayout) {
  // Only some fields are set. The rest must still be written, as strings with a zero count,
  // because a reader finds a field by its place alone. The expiry date 1.0 comes before the
  // creation date 2.0, although the setters are called with the same order only by choice.
  TMailServerVisitenKarte card;
  card.SetMailServerName("N");
  card.SetMailServerPort(7);
  card.SetFromIdentityID("F");
  card.SetToEmailAddress("T");
  card.SetExpiryDate(1.0);
  card.SetCreated(2.0);
  RecordBuilder b;
  b.begin();
  b.i32(0);  // Integer1
  b.s8("N");
  b.s8("");
  b.i32(7);
  for (int i = 0; i < 4; ++i) b.s8("");  // Password, Key, ID, MacAddress
  b.s8("F");
  b.s8("");
  b.s8("");
  b.s8("T");
  b.dbl(1.0);
  b.dbl(2.0);
  b.end();
  EXPECT_EQ(card.SaveToString().toHex(' '), b.b.toHex(' '));
}

// ---------------------------------------------------------------------------------------
// Defaults and look-ups

TEST_F(MailServerTest, NewServerAndMessageDefaults) {
  // Taken before the server is created, so it is a lower bound for the creation time and the base
  // for the expected expiry date.
  const double before = Now();
  TMailServer* s = MailServers->Add();
  EXPECT_EQ(s->Port(), 14091);
  EXPECT_FALSE(s->Active());
  EXPECT_TRUE(platform::isGuid(QString::fromLatin1(s->Key())));
  EXPECT_EQ(s->MailMessageExpiryDateDates(), 2);
  EXPECT_GE(s->Created(), before);
  // The default password is not the deployment word itself but its hash. The length check shows
  // that a real word was read, since hashing an empty setting would compare nothing useful.
  const QString word = deploymentValue(QStringLiteral("LinkServerLoginWord"));
  EXPECT_EQ(word.size(), 32);
  EXPECT_EQ(s->Password(), SecurityManager->CreateIndyHash(word.toLatin1()));
  // Filling in the defaults must not count as a change, otherwise a freshly added server would
  // look edited.
  EXPECT_FALSE(s->Changed);

  TMailMessage* m = s->MailMessages()->Add();
  EXPECT_TRUE(platform::isGuid(QString::fromLatin1(m->MessageID())));
  EXPECT_TRUE(platform::isGuid(QString::fromLatin1(m->Password())));
  EXPECT_NE(m->MessageID(), m->Password());
  // A message on a second server gets yet another message ID, so the IDs are made per message and
  // not per server or run.
  EXPECT_NE(m->MessageID(), MailServers->Add()->MailMessages()->Add()->MessageID());
  EXPECT_EQ(m->Created(), 0);
  // The expiry date lies two days ahead, matching the server's default, although the message's
  // creation date is still 0. The tolerance of 1/24 is one hour and absorbs the time that passes
  // between the two clock readings.
  EXPECT_NEAR(m->ExpiryDate(), before + 2, 1.0 / 24);
  EXPECT_EQ(m->TransferDirection(), TransferDirectionSend);
  EXPECT_FALSE(m->Changed);
  // Changes of a message's lists reach the server.
  s->Changed = false;
  // The list reports to its message and the message to its server, which is how an edit deep
  // inside the tree marks the server as changed.
  m->Attachments()->Add();
  EXPECT_TRUE(m->Changed);
  EXPECT_TRUE(s->Changed);
}

TEST_F(MailServerTest, EventNamesAndAttachmentTexts) {
  const std::vector<std::pair<qint32, QString>> names = {{0, "Anfrage"},
                                                         {1, "Übertragung"},
                                                         {2, "Beendet"},
                                                         {3, "nicht verbunden"},
                                                         {4, "Fehler"},
                                                         {5, "Auftrag gemeldet"},
                                                         {6, "Auftragseingang bestätigt"},
                                                         {7, "MailMessage wurde geblockt"},
                                                         {8, "MailMessage wurde vom Verfasser gelöscht"},
                                                         {9, "?"},
                                                         {-1, "?"}};
  // The German texts serve as keys for LangText, so the expectation follows whatever translation
  // is active. The question mark for unknown types, here 9 and -1, is compared as it stands.
  for (const auto& [type, name] : names)
    EXPECT_EQ(EventTypeName(type), name == "?" ? name : LangText(name)) << type;

  TMailMessage m(nullptr);
  EXPECT_EQ(m.DisplayAttachments(), QByteArray());
  m.Attachments()->Add()->SetFileName(QStringLiteral("a.pdf"));
  EXPECT_EQ(m.DisplayAttachments(), QByteArray("a.pdf"));
  m.Attachments()->Add()->SetFileName(QStringLiteral("Ü.txt"));
  // File names are joined by semicolons with none at the end, and converted from QString to
  // Latin-1, where the capital umlaut becomes the single byte 0xdc.
  EXPECT_EQ(m.DisplayAttachments(), QByteArray("a.pdf;\xdc.txt"));
  EXPECT_EQ(m.AttachmentCount(), 2);

  TMailMessageEvents events;
  // An absent type gives null. With two matching entries the earlier one is returned, here the
  // second in the list, because a different type stands before it.
  EXPECT_EQ(events.MailMessageEventOfEventType(EventTypeUpload), nullptr);
  events.Add()->SetEventType(EventTypeTransfer);
  TMailMessageEvent* first = events.Add();
  first->SetEventType(EventTypeUpload);
  events.Add()->SetEventType(EventTypeUpload);
  EXPECT_EQ(events.MailMessageEventOfEventType(EventTypeUpload), first);
}

TEST_F(MailServerTest, ServerLookups) {
  TMailServer* a = MailServers->Add();
  a->SetID("ida");
  // An empty key and address are set on purpose: a look-up that simply compared strings would
  // return this server for an empty search value. The look-ups must answer null instead.
  a->SetKey("");
  a->SetMacAddress("");
  TMailServer* b = MailServers->Add();
  b->SetID("IDB");
  b->SetKey("keyb");
  b->SetMacAddress("aa-bb");
  b->SetActive(true);
  TMailMessage* m = b->MailMessages()->Add();
  m->SetID("MID");
  m->SetMessageID("MSG");

  EXPECT_EQ(MailServers->MailServerOfKey(""), nullptr);
  EXPECT_EQ(MailServers->MailServerOfMacAddress(""), nullptr);
  EXPECT_EQ(MailServers->MailServerOfID(""), nullptr);
  // Server look-ups by key, address and ID ignore case. Import relies on this when a record spells
  // a known key differently.
  EXPECT_EQ(MailServers->MailServerOfKey("KEYB"), b);
  EXPECT_EQ(MailServers->MailServerOfMacAddress("AA-BB"), b);
  EXPECT_EQ(MailServers->MailServerOfID("IDA"), a);
  EXPECT_EQ(MailServers->ActiveCount(), 1);
  EXPECT_EQ(MailServers->MailMessageOfID("MID"), m);
  // Unlike server IDs, message IDs are matched with their exact case.
  EXPECT_EQ(MailServers->MailMessageOfID("mid"), nullptr);
  EXPECT_EQ(MailServers->MailMessageOfMessageID("MSG"), m);
  EXPECT_EQ(MailServers->MailMessageOfMessageID(""), nullptr);
  EXPECT_EQ(MailServers->MailServerOfMailMessage(m), b);
  EXPECT_EQ(a->DisplayString(), a->Name());
}

TEST_F(MailServerTest, OpenMessagesTable) {
  // One clock reading serves for the whole table, and the expiry dates lie a full day to either
  // side, so the running time of the test can't move a row across the limit.
  const double now = Now();
  // Two notions of open are kept apart. A message we sent ourselves still counts as open, but it
  // is not among those to be fetched, so the count and the walk differ by such rows.
  struct Row {
    const char* from;
    double transferedAt;
    double expiry;
    bool open;       // counted by OpenCount
    bool requested;  // found by GetFirst/NextOpenMailMessage
  };
  const Row rows[] = {
      {"1000000001", 0, now + 1, true, false},     // own message
      {"2000000002", 0, now + 1, true, true},      // another's, open
      {"2000000002", now, now + 1, false, false},  // transferred
      {"2000000002", 0, now - 1, false, false},    // expired
      {"2000000002", 0.5, now + 1, true, true},    // below 1 counts as not transferred
      {"", 0, now + 1, true, true},                // no sender identity
  };
  TMailMessages messages;
  for (const Row& r : rows) {
    TMailMessage* m = messages.Add();
    m->SetFromIdentityID(r.from);
    m->SetTransferedAt(r.transferedAt);
    m->SetExpiryDate(r.expiry);
  }
  // The expectations are derived from the table's flags. The present rows give 4 open messages and
  // the positions 1, 4 and 5.
  qint32 expectedOpen = 0;
  std::vector<qint32> expectedPositions;
  for (int i = 0; i < int(std::size(rows)); ++i) {
    expectedOpen += rows[i].open;
    if (rows[i].requested) expectedPositions.push_back(i);
  }
  EXPECT_EQ(messages.OpenCount(), expectedOpen);
  std::vector<qint32> positions;
  // The walk passes the last position found to get the next one, and a negative result ends it. An
  // unguarded repeat of the same position would loop forever, so the next call has to start behind
  // the one it is given.
  for (qint32 i = messages.GetFirstOpenMailMessage(); i >= 0; i = messages.GetNextOpenMailMessage(i))
    positions.push_back(i);
  EXPECT_EQ(positions, expectedPositions);

  TMailMessages none;
  // A list with nothing but an own message answers like an empty list, with -1.
  none.Add()->SetFromIdentityID("1000000001");
  EXPECT_EQ(none.GetFirstOpenMailMessage(), -1);
  EXPECT_EQ(TMailMessages().GetFirstOpenMailMessage(), -1);
}

TEST_F(MailServerTest, MergeBytesOfMessagesAndServers) {
  TMailMessage source(nullptr);
  fillMessage(&source);
  TMailServer* s = MailServers->Add();
  bool added = false;
  // The flag tells a new item from an updated one. MergeBytes returns the item through a more
  // general type, hence the cast.
  auto* merged = static_cast<TMailMessage*>(s->MailMessages()->MergeBytes(source.SaveToString(), added));
  ASSERT_NE(merged, nullptr);
  EXPECT_TRUE(added);
  EXPECT_EQ(merged->ID(), QByteArray("M1"));
  source.SetTryToGetCount(5);
  s->Changed = false;
  // Merging the same message again updates the existing object and returns the same pointer, so
  // pointers held elsewhere keep pointing to the current data. The server is marked as changed
  // although nothing was added.
  EXPECT_EQ(s->MailMessages()->MergeBytes(source.SaveToString(), added), merged);
  EXPECT_FALSE(added);
  EXPECT_EQ(merged->TryToGetCount(), 5);
  EXPECT_TRUE(s->Changed);
  // Two bytes are too few even for the four-byte end position at the start of a record. The result
  // is null and the list keeps its single message.
  EXPECT_EQ(s->MailMessages()->MergeBytes("\x01\x02", added), nullptr);
  EXPECT_EQ(s->MailMessages()->Count(), 1);

  TMailServer other(nullptr);
  fillServer(&other);
  // Reset first, because the merges above may have marked the table already. Only then does the
  // flag show that merging a server marks it.
  MailServers->Changed = false;
  ASSERT_TRUE(MailServers->MergeBytes(other.SaveToString(), added));
  EXPECT_TRUE(added);
  EXPECT_TRUE(MailServers->Changed);
  ASSERT_NE(MailServers->MailServerOfID("S1"), nullptr);
  EXPECT_EQ(MailServers->MailServerOfID("S1")->DeleteItems()->Count(), 1);
}

// ---------------------------------------------------------------------------------------
// The enciphered table file

TEST_F(MailServerTest, TableFileIsEncipheredWithTheTableKey) {
  TMailServers table;
  TMailServer* s = table.Add();
  fillServer(s);
  // Key and password share the prefix SECRET, so a single search of the file below would find
  // either of them in plain text.
  s->SetKey("SECRETKEY0123456789");
  s->SetPassword("SECRETPASSWORD");
  TMailMessage* m = s->MailMessages()->Add();
  fillMessage(m);

  const QString path = testsupport::dataRoot() + QStringLiteral("/MailServer.bin");
  ASSERT_TRUE(table.SaveToFile(path));
  EXPECT_FALSE(table.Changed);
  const QByteArray file = readFile(path);
  ASSERT_FALSE(file.isEmpty());
  EXPECT_FALSE(file.contains("SECRET"));
  EXPECT_FALSE(file.endsWith("Crypted"));

  // The key is the deployment setting, and the file is the cipher's Base64 text of exactly
  // the table's string form.
  const QString key = deploymentValue(QStringLiteral("MailServerTableKey"));
  ASSERT_TRUE(platform::isGuid(key));
  EXPECT_EQ(MailServerTableKey(), key.toLatin1());
  // Decoding stops at a character outside the Base64 alphabet and then gives an empty array.
  // Getting the same text back after encoding therefore shows that the file has no line breaks or
  // additions around the cipher text.
  EXPECT_EQ(QByteArray::fromBase64(file, QByteArray::AbortOnBase64DecodingErrors).toBase64(), file);
  bool ok = false;
  EXPECT_EQ(DecryptAES128String(file, key.toLatin1(), &ok), table.SaveToString());
  EXPECT_TRUE(ok);

  TMailServers loaded;
  ASSERT_TRUE(loaded.LoadFromFile(path));
  ASSERT_EQ(loaded.Count(), 1);
  EXPECT_EQ(loaded.GetItem(0)->Key(), QByteArray("SECRETKEY0123456789"));
  EXPECT_EQ(loaded.GetItem(0)->Password(), QByteArray("SECRETPASSWORD"));
  ASSERT_EQ(loaded.GetItem(0)->MailMessages()->Count(), 1);
  // Comparing the saved bytes covers the whole message, including its attachment and event,
  // without listing the fields.
  EXPECT_EQ(loaded.GetItem(0)->MailMessages()->GetItem(0)->SaveToString(), m->SaveToString());
  EXPECT_EQ(loaded.SaveToString(), table.SaveToString());
}

TEST_F(MailServerTest, TableFileOfAnotherKeyDoesNotLoad) {
  TMailServers table;
  fillServer(table.Add());
  const QString path = testsupport::dataRoot() + QStringLiteral("/MailServerOther.bin");
  // Enciphered by hand under a different key.
  ASSERT_TRUE(platform::writeFileAtomic(path, EncryptAES128String(table.SaveToString(), "0000")));
  testsupport::ProtocolCapture capture;
  TMailServers loaded;
  // A table whose text can't be deciphered with our key must report failure and stay empty, not
  // keep a partly read server.
  EXPECT_FALSE(loaded.LoadFromFile(path));
  EXPECT_EQ(loaded.Count(), 0);
}

// ---------------------------------------------------------------------------------------
// Message files and messages carried by mails

TEST(MailMessageFileNames, MessageIDOfAttachmentName) {
  // The expected ID is the text after the first hyphen, up to the next hyphen or dot. So A-B gives
  // A, and a name that goes on with dots straight after the hyphen leaves nothing. The prefix
  // matches in either case, and the extension may be absent.
  const std::vector<std::pair<QString, QByteArray>> cases = {
      {"MailMessage-" + kGuid1 + ".bin", kGuid1},
      {"mailmessage-ABC.bin", "ABC"},
      {"MailMessage-ABC", "ABC"},
      {"MailMessage-A-B.bin", "A"},
      {"MailMessage.bin", ""},
      {"MailMessage-.bin", ""},
      {"MailMessage-../../etc/passwd", ""},
      {"MailMessage-..\\..\\x.bin", ""},
      {"", ""},
  };
  for (const auto& [name, id] : cases) EXPECT_EQ(MailMessageIDOfFileName(name), id) << name.toStdString();
}

TEST_F(MailServerTest, SaveMailMessageWritesTheEncipheredTransferRecord) {
  TMailServer* s = MailServers->Add();
  fillServer(s);
  TMailMessage* m = s->MailMessages()->Add();
  fillMessage(m);
  // The file name is built from the message ID, so the short ID from fillMessage is replaced by
  // one in guid form.
  m->SetMessageID(kGuid1);
  TMail mail(nullptr);

  // Without a key the save fails and leaves no file behind, so a record is not written under an
  // empty key.
  EXPECT_FALSE(SaveMailMessage(&mail, s, m, ""));
  const QString file = TMail::CreateSMTPMailMessageFileName(kGuid1);
  EXPECT_FALSE(QFile::exists(file));

  ASSERT_TRUE(SaveMailMessage(&mail, s, m, s->Key()));
  ASSERT_TRUE(file.endsWith("/MailMessage-" + kGuid1 + ".bin"));
  bool ok = false;
  const QByteArray plain = DecryptAES128String(readFile(file), s->Key(), &ok);
  ASSERT_TRUE(ok);
  TMailMessageTransfer t;
  ASSERT_TRUE(t.LoadFromString(plain));
  // Writing the record again gives the same bytes, so nothing that was stored gets lost in
  // reading.
  EXPECT_EQ(t.SaveToString(), plain);
  EXPECT_EQ(t.MailServerCreated(), 45000.0);
  EXPECT_EQ(t.MailServerName(), s->Name());
  EXPECT_EQ(t.MailServerPassword(), QByteArray("PWHASH"));
  // The record carries the server's key along. ImportMailMessage uses it on the receiving side to
  // find the server the message belongs to.
  EXPECT_EQ(t.MailServerKey(), QByteArray("KEY1"));
  EXPECT_EQ(t.MailServerID(), QByteArray("S1"));
  EXPECT_EQ(t.MailServerMacAddress(), QByteArray("00-11-22"));
  EXPECT_EQ(t.MailMessageID(), QByteArray("M1"));
  EXPECT_EQ(t.MailMessageMessageID(), kGuid1);
  EXPECT_EQ(t.MailMessageMailID(), QByteArray("MAIL1"));
  // The direction is stored as the message has it. ImportMailMessage does not take it over but
  // sets Receive itself.
  EXPECT_EQ(t.MailMessageTransferDirection(), TransferDirectionReceive);
  EXPECT_EQ(t.MailMessageToEmailName(), QByteArray("B\xe4rbel"));
  EXPECT_EQ(t.MailMessageExpiryDate(), 45002.25);
  EXPECT_EQ(t.MailMessageTryToGetCount(), 3);
  ASSERT_EQ(t.MailMessageAttachments()->Count(), 1);
  EXPECT_EQ(t.MailMessageAttachments()->GetItem(0)->Bytes(), QByteArray("abc"));
}

TEST_F(MailServerTest, HostileMessageIDsWriteNoFile) {
  TMailServer* s = MailServers->Add();
  TMailMessage* m = s->MailMessages()->Add();
  TMail mail(nullptr);
  const QStringList before = allFiles();
  // The entry with a zero byte is 16 + 1 + 15 = 32 bytes long, so its length alone looks right.
  // Its literal is split because the digits after \0 would otherwise join the octal escape, and
  // the explicit length keeps the text from ending at the zero byte. The last entry also has 32
  // characters but ends in G, which is no hex digit.
  const QByteArray hostile[] = {"../../evil",
                                "..",
                                "a/b",
                                "",
                                QByteArray("0123456789ABCDEF\0"
                                           "123456789ABCDEF",
                                           32),
                                kGuid1 + "0",
                                "/tmp/" + kGuid1,
                                "0123456789ABCDEF0123456789ABCDEG"};
  testsupport::ProtocolCapture capture;
  for (const QByteArray& id : hostile) {
    m->SetMessageID(id);
    EXPECT_FALSE(SaveMailMessage(&mail, s, m, s->Key())) << id.toHex().toStdString();
  }
  EXPECT_EQ(allFiles(), before);
  // Each refused ID leaves exactly one error entry, so no refusal goes unreported and none is
  // reported twice.
  EXPECT_EQ(capture.count(ptError, "TMail.SaveMailMessage"), int(std::size(hostile)));
  // The reports carry no key.
  for (const auto& e : capture.entries) EXPECT_FALSE(e.text.contains(QString::fromLatin1(s->Key())));

  // A received record with such an ID is refused before it changes the tables.
  TMailMessageTransfer t;
  // The key belongs to no server, so an accepted record would have added one. The count staying at
  // 1 below shows that the ID is checked before the server is looked up or created.
  t.SetMailServerKey("NEWKEY");
  t.SetMailMessageMessageID("../../evil");
  TMail receiving(nullptr);
  EXPECT_FALSE(ImportMailMessage(&receiving, &receiving, t.SaveToString()));
  EXPECT_EQ(MailServers->Count(), 1);
  EXPECT_EQ(allFiles(), before);
}

TEST_F(MailServerTest, ImportForAKnownKeyAddsAMessageAndLeavesTheServerAlone) {
  // The server's own active state must make no difference: the import neither switches it on or
  // off nor treats the record differently because of it.
  struct Row {
    const char* name;
    bool active;
  } rows[] = {{"inactive server", false}, {"active server", true}};
  for (const Row& row : rows) {
    MailServers->Clear();
    TMailServer* known = MailServers->Add();
    known->SetID("KNOWN");
    known->SetKey("THEKEY");
    known->SetName("old");
    known->SetIP("127.0.0.1");
    known->SetPort(14091);
    known->SetPassword("keep");
    known->SetActive(row.active);
    // The handlers hold these counters by reference. They are replaced at the next pass and
    // cleared in TearDown.
    int pushedServers = 0, pushedMessages = 0, viewed = 0;
    MyEventHandler->OnSendMailServerToService = [&](TMailServer*, bool) { ++pushedServers; };
    MyEventHandler->OnSendMailMessageToService = [&](TMail*, TMailServer*, TMailMessage*, bool d) {
      EXPECT_FALSE(d);
      ++pushedMessages;
    };
    MyEventHandler->OnSendMailMessageToView = [&](TMail*, TMailServer*, TMailMessage*, bool) { ++viewed; };

    // The record points the known server elsewhere, under another ID and another case of its key.
    TMailMessageTransfer t;
    t.SetMailServerKey("thekey");
    t.SetMailServerName("new");
    t.SetMailServerIP("203.0.113.66");
    t.SetMailServerPort(4444);
    t.SetMailServerID("SRV");
    t.SetMailServerPassword("other");
    t.SetMailServerMacAddress("66-66-66");
    t.SetMailMessageID("REMOTEID");
    t.SetMailMessageMessageID(kGuid2);
    t.SetMailMessageCreated(44000);
    t.SetMailMessageFromIdentityID("2000000002");
    t.SetMailMessageTransferDirection(TransferDirectionSend);
    t.SetMailMessageExpiryDate(44002);
    t.SetMailMessageTryToGetCount(4);
    TAttachment* sent = t.MailMessageAttachments()->Add();
    sent->SetFileName(QStringLiteral("x.pdf"));
    sent->SetLocalFileName(QStringLiteral("/home/user/.ssh/id_rsa"));
    sent->SetBytes("%PDF");
    sent->SetSize(4);

    TMail mail(nullptr);
    mail.SetID(kGuid1);
    ASSERT_TRUE(ImportMailMessage(&mail, &mail, t.SaveToString())) << row.name;
    ASSERT_EQ(MailServers->Count(), 1) << row.name;
    // The key alone decides which server is meant. From then on only the name follows the record;
    // address, port, password and the rest stay as configured, so a received mail can't redirect
    // an existing link.
    EXPECT_EQ(known->IP(), QByteArray("127.0.0.1")) << row.name;
    EXPECT_EQ(known->Port(), 14091) << row.name;
    EXPECT_EQ(known->Active(), row.active) << row.name;
    EXPECT_EQ(known->ID(), QByteArray("KNOWN")) << row.name;
    EXPECT_EQ(known->Key(), QByteArray("THEKEY")) << row.name;
    EXPECT_EQ(known->Password(), QByteArray("keep")) << row.name;
    EXPECT_EQ(known->MacAddress(), QByteArray()) << row.name;
    EXPECT_EQ(known->Name(), QByteArray("new")) << row.name;
    EXPECT_EQ(pushedServers, 0) << row.name;
    // The hooks have their defaults here, and in that state the message goes to the service and
    // not to the view. The renamed server is not sent along.
    EXPECT_EQ(pushedMessages, 1) << row.name;
    EXPECT_EQ(viewed, 0) << row.name;

    ASSERT_EQ(known->MailMessages()->Count(), 1) << row.name;
    const TMailMessage* m = known->MailMessages()->GetItem(0);
    // The message gets an ID of its own in this table, while the message ID stays the same on both
    // sides and is what later identifies a repeat.
    EXPECT_NE(m->ID(), QByteArray("REMOTEID"));
    EXPECT_EQ(m->MessageID(), kGuid2);
    // The mail ID is that of the mail that brought the record. The direction is turned from the
    // sender's Send into Receive, while the dates and the try count are taken over.
    EXPECT_EQ(m->MailID(), kGuid1);
    EXPECT_EQ(m->Created(), 44000);
    EXPECT_EQ(m->TransferDirection(), TransferDirectionReceive);
    EXPECT_EQ(m->ExpiryDate(), 44002);
    EXPECT_EQ(m->TryToGetCount(), 4);
    ASSERT_EQ(m->Attachments()->Count(), 1);
    const TAttachment* kept = m->Attachments()->GetItem(0);
    EXPECT_EQ(kept->FileName(), QStringLiteral("x.pdf"));
    EXPECT_EQ(kept->Bytes(), QByteArray("%PDF"));
    // The sender's local path means nothing on this machine and is dropped; file name and bytes
    // are kept.
    EXPECT_TRUE(kept->LocalFileName().isEmpty());
    // The mail is linked to the server and the message by their local IDs, not by SRV and REMOTEID
    // from the record.
    EXPECT_EQ(mail.MailServerID(), QByteArray("KNOWN"));
    EXPECT_EQ(mail.MailMessageID(), m->ID());

    // The message file written for the mail carries no local path either, and is enciphered
    // with the server's own key.
    const QByteArray file = readFile(TMail::CreateSMTPMailMessageFileName(kGuid2));
    TMailMessageTransfer back;
    // The file opens with THEKEY, the spelling held in the table, and not with the lower case form
    // from the record. It is also written from the table's server, which is why the address below
    // is the known one.
    ASSERT_TRUE(back.LoadFromString(DecryptAES128String(file, "THEKEY"))) << row.name;
    ASSERT_EQ(back.MailMessageAttachments()->Count(), 1);
    EXPECT_TRUE(back.MailMessageAttachments()->GetItem(0)->LocalFileName().isEmpty());
    EXPECT_EQ(back.MailServerIP(), QByteArray("127.0.0.1"));
    // SetUp empties the folder only once per test, so the file is removed here to keep the next
    // row from reading this one's.
    QFile::remove(TMail::CreateSMTPMailMessageFileName(kGuid2));
  }
}

TEST_F(MailServerTest, ImportOfANewServerAddsItInactive) {
  for (const bool inService : {false, true}) {
    MailServers->Clear();
    TMailServer* other = MailServers->Add();
    other->SetID("TAKEN");
    other->SetKey("K1");
    // The flag is captured by value because the hook outlives the loop variable; it stays set
    // until the next pass or TearDown.
    MailDataHooks->RunningAsService = [inService] { return inService; };
    int pushedServers = 0, pushedMessages = 0, viewed = 0;
    MyEventHandler->OnSendMailServerToService = [&](TMailServer* s, bool) {
      // The server must already be inactive when it is handed over, not only after the import has
      // finished.
      EXPECT_FALSE(s->Active());
      ++pushedServers;
    };
    MyEventHandler->OnSendMailMessageToService = [&](TMail*, TMailServer*, TMailMessage*, bool) {
      ++pushedMessages;
    };
    MyEventHandler->OnSendMailMessageToView = [&](TMail*, TMailServer*, TMailMessage*, bool) { ++viewed; };
    TMailMessageTransfer t;
    t.SetMailServerKey("K2");
    t.SetMailServerID("FRESH");
    t.SetMailServerIP("127.0.0.1");
    t.SetMailServerPort(15000);
    t.SetMailServerPassword("pw");
    t.SetMailServerMacAddress("mac");
    t.SetMailMessageMessageID(kGuid2);
    t.MailMessageAttachments()->Add()->SetLocalFileName(QStringLiteral("../../.ssh/id_rsa"));
    TMail mail(nullptr);
    ASSERT_TRUE(ImportMailMessage(&mail, &mail, t.SaveToString()));
    ASSERT_EQ(MailServers->Count(), 2);
    const TMailServer* added = MailServers->GetItem(1);
    EXPECT_FALSE(added->Active());
    // The proposal waits in the settings as the record made it.
    EXPECT_EQ(added->ID(), QByteArray("FRESH"));
    EXPECT_EQ(added->IP(), QByteArray("127.0.0.1"));
    EXPECT_EQ(added->Port(), 15000);
    EXPECT_EQ(added->Password(), QByteArray("pw"));
    EXPECT_EQ(added->MacAddress(), QByteArray("mac"));
    EXPECT_EQ(added->Key(), QByteArray("K2"));
    EXPECT_TRUE(added->MailMessages()->GetItem(0)->Attachments()->GetItem(0)->LocalFileName().isEmpty());
    // The two roles take opposite ways. Outside the service, the new server and the message are
    // each sent to it once; inside the service nothing is sent there and only the view is told.
    EXPECT_EQ(pushedServers, inService ? 0 : 1);
    EXPECT_EQ(pushedMessages, inService ? 0 : 1);
    EXPECT_EQ(viewed, inService ? 1 : 0);
  }
}

TEST_F(MailServerTest, ANewServerDoesNotTakeAnIDInUse) {
  TMailServer* known = MailServers->Add();
  known->SetID("KNOWN");
  known->SetKey("K1");
  // An ID in use, the same ID in another case, and no ID at all. The second counts as taken
  // because server look-ups ignore case. In all three cases the new server gets a fresh guid.
  const QByteArray ids[] = {"KNOWN", "known", ""};
  int n = 0;
  for (const QByteArray& id : ids) {
    TMailMessageTransfer t;
    t.SetMailServerKey("NEW" + QByteArray::number(++n));
    t.SetMailServerID(id);
    // Each import needs a message ID of its own in the 32-digit form, or it would be refused for
    // that reason. The first one is 31 zeros followed by 1.
    t.SetMailMessageMessageID(QByteArray::number(n).rightJustified(32, '0'));
    TMail mail(nullptr);
    ASSERT_TRUE(ImportMailMessage(&mail, &mail, t.SaveToString())) << id.constData();
    const TMailServer* added = MailServers->GetItem(MailServers->Count() - 1);
    EXPECT_TRUE(platform::isGuid(QString::fromLatin1(added->ID()))) << id.constData();
    EXPECT_EQ(MailServers->MailServerOfID("KNOWN"), known) << id.constData();
    EXPECT_EQ(mail.MailServerID(), added->ID());
  }
  // The known server plus one for each of the three imports, since the keys NEW1 to NEW3 match
  // nothing in the table.
  EXPECT_EQ(MailServers->Count(), 4);
}

TEST_F(MailServerTest, ARecordReusingAKnownMessageIDIsRefused) {
  // The record's message ID need not be the one its carrying part is named by; one that names
  // a message we hold would overwrite that message's file and give the ID two messages.
  struct Row {
    const char* name;
    bool heldByTheRecordsServer;
  } rows[] = {{"held by the record's server", true}, {"held by another server", false}};
  for (const Row& row : rows) {
    MailServers->Clear();
    TMailServer* addressed = MailServers->Add();
    addressed->SetKey("K1");
    TMailServer* other = MailServers->Add();
    other->SetKey("K2");
    // The record always addresses the server with K1. The second row puts the message under the
    // other server, which shows that the search for a known message ID covers the whole table.
    TMailServer* holder = row.heldByTheRecordsServer ? addressed : other;
    TMailMessage* own = holder->MailMessages()->Add();
    own->SetMessageID(kGuid1);
    own->SetFromIdentityID("1000000001");
    own->SetToIdentityID("3000000003");
    own->Attachments()->Add()->SetLocalFileName(QStringLiteral("/home/user/Vertrag.pdf"));
    TMail ownMail(nullptr);
    // Writes the file that a wrongly accepted record would replace, so that its bytes can be
    // compared afterwards.
    ASSERT_TRUE(SaveMailMessage(&ownMail, holder, own, holder->Key()));
    const QString file = TMail::CreateSMTPMailMessageFileName(kGuid1);
    const QByteArray before = readFile(file);
    int pushed = 0;
    MyEventHandler->OnSendMailMessageToService = [&](TMail*, TMailServer*, TMailMessage*, bool) { ++pushed; };

    TMailMessageTransfer t;
    t.SetMailServerKey("K1");
    t.SetMailMessageMessageID(kGuid1);
    t.SetMailMessageFromIdentityID("1000000001");
    t.SetMailMessageToIdentityID("2000000002");
    TMail mail(nullptr);
    testsupport::ProtocolCapture capture;
    EXPECT_FALSE(ImportMailMessage(&mail, &mail, t.SaveToString())) << row.name;
    EXPECT_EQ(capture.count(ptError, "TMail.ImportMailMessage... "), 1) << row.name;
    // The one existing message stays where it was: the counts are 1 and 0 in the first row and 0
    // and 1 in the second.
    EXPECT_EQ(addressed->MailMessages()->Count(), row.heldByTheRecordsServer ? 1 : 0) << row.name;
    EXPECT_EQ(other->MailMessages()->Count(), row.heldByTheRecordsServer ? 0 : 1) << row.name;
    EXPECT_TRUE(readFile(file) == before) << row.name;
    EXPECT_EQ(pushed, 0) << row.name;
    // A refused record must not leave the mail linked to a message either.
    EXPECT_TRUE(mail.MailMessageID().isEmpty()) << row.name;
    QFile::remove(file);
  }
}

TEST_F(MailServerTest, UnreadableImportIsReported) {
  testsupport::ProtocolCapture capture;
  TMail mail(nullptr);
  // These four bytes read as the end position 2147483647, far beyond the array. The empty array in
  // the next call lacks even an end position.
  EXPECT_FALSE(ImportMailMessage(&mail, &mail, QByteArray("\xff\xff\xff\x7f", 4)));
  EXPECT_FALSE(ImportMailMessage(&mail, &mail, QByteArray()));
  EXPECT_EQ(MailServers->Count(), 0);
  // Bytes that can't be read are reported as exceptions, whereas a readable record that is
  // refused, as in the tests above, is reported as an error.
  EXPECT_EQ(capture.count(ptException, "TMail.ImportMailMessage... "), 2);
}

TEST_F(MailServerTest, HostileTransferRecordsNeitherCrashNorAllocate) {
  // Transfer records whose counts promise far more than the bytes hold.
  auto record = [](qint32 nameLength, qint32 attachmentCount) {
    RecordBuilder b;
    b.begin();
    b.i32(0);
    b.dbl(0);
    // Writes the count by itself instead of using s8, which would always store the true length.
    b.i32(nameLength);  // MailServerName: a count and no bytes behind it
    b.b += "xx";
    for (int i = 0; i < 6; ++i) b.s8("");
    b.dbl(0);
    b.dbl(0);
    b.i32(0);
    for (int i = 0; i < 6; ++i) b.s8("");
    b.i32(attachmentCount);
    b.end();
    return b.b;
  };
  testsupport::ProtocolCapture capture;
  TMail mail(nullptr);
  // The first record promises 2147483632 characters for the name with just two bytes after the
  // count. The second has a negative count and a huge number of attachments. Both must fail
  // without leaving a server behind.
  EXPECT_FALSE(ImportMailMessage(&mail, &mail, record(0x7ffffff0, 0)));
  EXPECT_FALSE(ImportMailMessage(&mail, &mail, record(-5, 0x7fffffff)));
  EXPECT_EQ(MailServers->Count(), 0);

  // Every cut of a sound record: no crash, and nothing imported without a whole message ID.
  TMailMessageTransfer t;
  t.SetMailServerKey("K");
  t.SetMailMessageMessageID(kGuid1);
  t.MailMessageAttachments()->Add()->SetBytes("abc");
  const QByteArray full = t.SaveToString();
  // Some cuts may still succeed: the expiry date and the try count take the last twelve bytes, so
  // the message ID can be complete although the end is cut off. The test accepts either result,
  // but a success must have the full ID.
  for (qsizetype cut = 0; cut < full.size(); ++cut) {
    // A message imported from an earlier cut would make the next one fail as a known message ID,
    // and the later cuts would then test nothing.
    MailServers->Clear();
    if (ImportMailMessage(&mail, &mail, full.left(cut))) {
      ASSERT_EQ(MailServers->Count(), 1);
      EXPECT_EQ(MailServers->GetItem(0)->MailMessages()->GetItem(0)->MessageID(), kGuid1) << cut;
    }
  }
}

TEST_F(MailServerTest, CheckMailMessageFindsTheKeyThatFits) {
  // Sender side: a message file written under the server's key.
  TMailServers senderSide;
  // The sender has a table of its own. If the outgoing message stood in MailServers, the receiving
  // side would take it for a known one and refuse it.
  TMailServer* sender = senderSide.Add();
  sender->SetKey("SHAREDKEY");
  sender->SetName("Link");
  TMailMessage* outgoing = sender->MailMessages()->Add();
  outgoing->SetMessageID(kGuid1);
  outgoing->Attachments()->Add()->SetBytes("payload");
  TMail outMail(nullptr);
  ASSERT_TRUE(SaveMailMessage(&outMail, sender, outgoing, sender->Key()));
  const QString fileName = TMail::CreateSMTPMailMessageFileName(kGuid1);
  const QByteArray carried = readFile(fileName);
  // With the sender's file gone, the existence check further down can only be met by the file the
  // import writes.
  QFile::remove(fileName);

  // Receiver side: an unrelated server first, then the one that shares the key.
  MailServers->Add()->SetKey("WRONGKEY");
  // The server with the fitting key comes second, so the check has to carry on after the first key
  // has failed to decipher the part.
  TMailServer* shared = MailServers->Add();
  shared->SetKey("SHAREDKEY");
  TMail mail(nullptr);
  mail.SetID(kGuid2);
  // An ordinary attachment before the message part. It has to be passed over without ending the
  // search.
  TPartInfo* text = mail.MailBlob()->PartInfos()->Add();
  text->SetFileName(QStringLiteral("note.txt"));
  TPartInfo* part = mail.MailBlob()->PartInfos()->Add();
  // Named only in its content type, as many mailers do.
  part->SetName(QStringLiteral("MailMessage-") + QString::fromLatin1(kGuid1) + QStringLiteral(".bin"));
  part->SetBytes(carried);

  ASSERT_TRUE(CheckMailMessage(&mail));
  ASSERT_EQ(MailServers->Count(), 2);
  ASSERT_EQ(shared->MailMessages()->Count(), 1);
  EXPECT_EQ(shared->MailMessages()->GetItem(0)->MessageID(), kGuid1);
  EXPECT_EQ(shared->MailMessages()->GetItem(0)->Attachments()->GetItem(0)->Bytes(), QByteArray("payload"));
  EXPECT_EQ(shared->Name(), QByteArray("Link"));
  EXPECT_EQ(mail.MailServerID(), shared->ID());
  EXPECT_TRUE(QFile::exists(fileName));

  // Known already: nothing more.
  EXPECT_FALSE(CheckMailMessage(&mail));
  EXPECT_EQ(shared->MailMessages()->Count(), 1);

  // No server holds the key: nothing imported.
  MailServers->Clear();
  MailServers->Add()->SetKey("WRONGKEY");
  EXPECT_FALSE(CheckMailMessage(&mail));
  EXPECT_EQ(MailServers->GetItem(0)->MailMessages()->Count(), 0);

  // A part name without "-" gives no message ID.
  part->SetFileName(QStringLiteral("MailMessage.bin"));
  // The fitting key is back, so the only thing left to stop the import is the file name.
  MailServers->Add()->SetKey("SHAREDKEY");
  EXPECT_FALSE(CheckMailMessage(&mail));
}

// ---------------------------------------------------------------------------------------
// Transaction lists

TEST(TransactionTransfers, EntryFromServerAndMessageMatchesGoldenFixture) {
  TMailServer s(nullptr);
  fillServer(&s);
  // The list fixture was made with plain ASCII names, so the names with umlauts from the fill
  // functions are replaced before the entry is filled.
  s.SetName("Srv");
  TMailMessage m(nullptr);
  fillMessage(&m);
  m.SetToEmailName("Bernd");

  TTransactionTransfers list;
  TTransactionTransfer* entry = list.Add();
  // Fixed values, because the output is compared with a stored file. Fill leaves both of them
  // alone.
  entry->SetID("T1");
  entry->SetGUID("GT");
  entry->Fill(&s, &m);
  // The attachments keep their identity, name and size; the bytes stay behind.
  ASSERT_EQ(entry->MailMessageAttachments()->Count(), 1);
  EXPECT_EQ(entry->MailMessageAttachments()->GetItem(0)->FileName(), QStringLiteral("ä.txt"));
  EXPECT_EQ(entry->MailMessageAttachments()->GetItem(0)->Size(), 3);

  const QByteArray golden = fixture("TTransactionTransfers.hex");
  EXPECT_EQ(list.SaveToString().toHex(' '), golden.toHex(' '));
  // The attachment's bytes are abc, so finding them in the saved list would mean the content had
  // been copied along with name and size.
  EXPECT_FALSE(list.SaveToString().contains("abc"));

  TTransactionTransfers back;
  ASSERT_TRUE(back.LoadFromString(golden));
  ASSERT_EQ(back.Count(), 1);
  EXPECT_EQ(back.GetItem(0)->MailMessageMessageID(), QByteArray("MSG1"));
  EXPECT_EQ(back.GetItem(0)->MailServerKey(), QByteArray("KEY1"));
  EXPECT_EQ(back.GetItem(0)->MailMessageExpiryDate(), 45002.25);
  ASSERT_EQ(back.GetItem(0)->MailMessageAttachments()->Count(), 1);
  EXPECT_EQ(back.GetItem(0)->MailMessageAttachments()->GetItem(0)->ClassName(), std::string("TAttachment"));
}

TEST(TransactionTransfers, ListOperationsTable) {
  TTransactionTransfers list;
  // An empty list is only its count, four zero bytes, with no end position in front.
  EXPECT_EQ(list.SaveToString(), QByteArray(4, '\0'));
  TTransactionTransfer* a = list.Add();
  // The first entry is still used through its pointer after this second Add, so the list must not
  // move its entries when it grows.
  TTransactionTransfer* b = list.Add();
  a->SetMailMessageMessageID("A");
  b->SetMailMessageMessageID("B");
  b->MailMessageAttachments()->Add()->SetSize(10);
  EXPECT_EQ(list.Count(), 2);

  TTransactionTransfers copy;
  ASSERT_TRUE(copy.LoadFromString(list.SaveToString()));
  ASSERT_EQ(copy.Count(), 2);
  EXPECT_EQ(copy.GetItem(0)->MailMessageMessageID(), QByteArray("A"));
  EXPECT_EQ(copy.GetItem(1)->MailMessageAttachments()->GetItem(0)->Size(), 10);
  // Loading fills the entries without marking the list as changed.
  EXPECT_FALSE(copy.Changed);

  // A change of an entry's attachments marks the entry and the list.
  copy.Changed = false;
  copy.GetItem(1)->MailMessageAttachments()->GetItem(0)->SetSize(11);
  EXPECT_TRUE(copy.GetItem(1)->Changed);
  EXPECT_TRUE(copy.Changed);

  // Deleting the first entry moves the second to position 0. Clearing afterwards brings back the
  // four-byte form of an empty list.
  copy.Delete(0);
  EXPECT_EQ(copy.GetItem(0)->MailMessageMessageID(), QByteArray("B"));
  copy.ClearAndChange();
  EXPECT_EQ(copy.SaveToString(), QByteArray(4, '\0'));
}
