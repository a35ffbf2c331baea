/*
 * Holds the mail tables in memory: accounts own their mails and local folders, and a mail makes
 * its body on demand. The body lives in its own file, whose folder follows from the mail's state
 * and whose name from its ID. LoadBlob, SaveBlob and UnloadBlob move it between file and memory
 * and share the flags Loaded, Changed and BlobDamaged. Changes of owned parts run upwards through
 * OnChange, and parents let a mail find its account. Hooks, event hub, protocol and logger are
 * globals used without a test, so they must be set up first.
 */
#include "MailKontenTblUtils.h"

#include <sanitizer/asan_interface.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <cstdio>
#include <exception>
#include <mutex>
#include <utility>

#include "ApplicationUtils.h"
#include "Cp1252.h"
#include "CryptUtils.h"
#include "DataRoot.h"
#include "DateUtils.h"
#include "LangUtils.h"
#include "LoggerUtils.h"
#include "MyEventHandlerUtils.h"
#include "ProtocolUtils.h"
#include "SafeName.h"
#include "WindowsUtils.h"

// clang-format off
VELMORA_PROPERTIES(TMailBlob,
    published<&Self::FHeaderLines>("HeaderLines"),
    published<&Self::FPartInfos>("PartInfos"),
    published<&Self::FRawText>("RawText"),
    published<&Self::FPlainText>("PlainText"),
    published<&Self::FHTMLText>("HTMLText"))

VELMORA_PROPERTIES(TMail,
    published<&Self::FCreatedAt>("CreatedAt"),
    published<&Self::FTransportDirection>("TransportDirection"),
    published<&Self::FFrom>("From"),
    published<&Self::FDest>("Dest"),
    published<&Self::FCC>("CC"),
    published<&Self::FBCC>("BCC"),
    published<&Self::FSubject>("Subject"),
    published<&Self::FUIDL>("UIDL"),
    published<&Self::FFileName>("FileName"),
    published<&Self::FHeaderCharset>("HeaderCharset"),
    published<&Self::FSkipBlankParts>("SkipBlankParts"),
    published<&Self::FPartname>("Partname"),
    published<&Self::FPartFilename>("PartFilename"),
    published<&Self::FReturnPath>("ReturnPath"),
    published<&Self::FContentType>("ContentType"),
    published<&Self::FEncoding>("Encoding"),
    published<&Self::FCharset>("Charset"),
    published<&Self::FPriority>("Priority"),
    published<&Self::FAnswhered>("Answhered"),
    published<&Self::FReaded>("Readed"),
    published<&Self::FReadedAt>("ReadedAt"),
    published<&Self::FLocalDeleted_>("LocalDeleted_"),
    published<&Self::FErsteTextZeile>("ErsteTextZeile"),
    published<&Self::FSizeTotal>("SizeTotal"),
    published<&Self::FAttachmentsCount>("AttachmentsCount"),
    published<&Self::FSendedAt>("SendedAt"),
    published<&Self::FEntwurf>("Entwurf"),
    published<&Self::FPostausgang>("Postausgang"),
    published<&Self::FInternCreated>("InternCreated"),
    published<&Self::FAnswheredMailID>("AnswheredMailID"),
    publishedOnDemand<&Self::FFroms, &Self::Froms>("Froms"),
    publishedOnDemand<&Self::FReceivers, &Self::Receivers>("Receivers"),
    publishedOnDemand<&Self::FCCs, &Self::CCs>("CCs"),
    publishedOnDemand<&Self::FBCCs, &Self::BCCs>("BCCs"),
    published<&Self::FMailState>("MailState"),
    published<&Self::FSMTPAttachmentNames>("SMTPAttachmentNames"),
    publishedOnDemand<&Self::FUseKategorien, &Self::UseKategorien>("UseKategorien"),
    published<&Self::FHasCalendar>("HasCalendar"),
    published<&Self::FImportance>("Importance"),
    published<&Self::FDateItemID>("DateItemID"),
    published<&Self::FTerminAntwort>("TerminAntwort"),
    published<&Self::FMailServerID>("MailServerID"),
    published<&Self::FMailMessageID>("MailMessageID"),
    published<&Self::FIsMailMessage>("IsMailMessage"),
    published<&Self::FAufMailMessageGeprüft>("AufMailMessageGeprüft"),
    published<&Self::FLocalFolderID>("LocalFolderID"),
    published<&Self::FHasDocumentsScan>("HasDocumentsScan"),
    published<&Self::FIndexError>("IndexError"),
    published<&Self::FReceivedSPF>("ReceivedSPF"),
    published<&Self::FWarningColor>("WarningColor"),
    published<&Self::FJunkMail>("JunkMail"),
    published<&Self::FMessageID>("MessageID"),
    published<&Self::FIndyDate>("IndyDate"),
    published<&Self::FBinIchEingeladen>("BinIchEingeladen"),
    published<&Self::FIMAPMailBox>("IMAPMailBox"),
    published<&Self::FIMAPUID>("IMAPUID"),
    published<&Self::FIMAPWaitOfReadyJob>("IMAPWaitOfReadyJob"),
    published<&Self::FAufIMAPServerExist>("AufIMAPServerExist"),
    published<&Self::FIMAPLocalDeleteIfDownload_weg>("IMAPLocalDeleteIfDownload_weg"),
    published<&Self::FIMAPFlags>("IMAPFlags"),
    published<&Self::FWeblinksGeladen_doch_nich>("WeblinksGeladen_doch_nich"),
    published<&Self::FErsteTextZeileLadeCounter>("ErsteTextZeileLadeCounter"))

VELMORA_PROPERTIES(TMails)

VELMORA_PROPERTIES(TMailKonto,
    published<&Self::FActive>("Active"),
    published<&Self::FDescription>("Description"),
    published<&Self::FUserName>("UserName"),
    published<&Self::FPassword>("Password"),
    published<&Self::FMailAdresse>("MailAdresse"),
    published<&Self::FDisplayName>("DisplayName"),
    published<&Self::FSMTPServer>("SMTPServer"),
    published<&Self::FSMTPPort>("SMTPPort"),
    published<&Self::FPOP3Server>("POP3Server"),
    published<&Self::FPOP3Port>("POP3Port"),
    published<&Self::FUseSSL>("UseSSL"),
    published<&Self::FAuthentification>("Authentification"),
    published<&Self::FMails>("Mails"),
    published<&Self::FMailKontoTyp>("MailKontoTyp"),
    published<&Self::FWantDeleteAfterPop3>("WantDeleteAfterPop3"),
    published<&Self::FTreeViewExpanded>("TreeViewExpanded"),
    published<&Self::FDefaultKonto>("DefaultKonto"),
    published<&Self::FSignaturPlainText>("SignaturPlainText"),
    published<&Self::FSignaturHTML>("SignaturHTML"),
    published<&Self::FMailsOfPop3Server>("MailsOfPop3Server"),
    published<&Self::FLocalFolders>("LocalFolders"),
    published<&Self::FIMAPServer>("IMAPServer"),
    published<&Self::FIMAPPort>("IMAPPort"))

VELMORA_PROPERTIES(TMailKonten)
// clang-format on

namespace {

QString exceptionText(const std::exception& e) {
  return QString::fromLocal8Bit(e.what());
}

void report(TProtocolType type, const QString& text) {
  ProtocolManager->SendToMainThread(type, text);
}

void logLine(const QString& text) {
  Logger->Write(text);
}

bool sameBytes(const QByteArray& a, const char* b) {
  return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Trims every character up to the blank at both ends, as the preview line wants it.
QByteArray trimControls(const QByteArray& s) {
  // The cast to quint8 matters: where char is signed, bytes from 0x80 up, such as umlauts, would
  // be negative and count as blanks.
  qsizetype a = 0, b = s.size();
  while (a < b && quint8(s[a]) <= 0x20) ++a;
  while (b > a && quint8(s[b - 1]) <= 0x20) --b;
  return s.mid(a, b - a);
}

// Cuts an incomplete UTF-8 sequence off the end of a byte-wise cut.
QByteArray wholeUtf8(QByteArray bytes) {
  // Walks back over at most three continuation bytes (10xxxxxx) to the byte before them, which is
  // the lead byte if the cut hit a multi-byte character.
  qsizetype i = bytes.size();
  int continuation = 0;
  while (i > 0 && continuation < 3 && (quint8(bytes[i - 1]) & 0xC0) == 0x80) {
    --i;
    ++continuation;
  }
  if (i == 0) return bytes;
  const quint8 lead = quint8(bytes[i - 1]);
  // Number of continuation bytes the lead byte asks for. "€" is E2 82 AC: cut after 82, one is
  // there and two are needed, so the text is shortened to before E2. A complete "ä" (C3 A4) has
  // its one and stays.
  const int need = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  if (lead >= 0xC0 && need > continuation) bytes.truncate(i - 1);
  return bytes;
}

QString partText(const TPartInfo* p) {
  // Any charset other than UTF-8 is read as Windows-1252.
  return sameBytes(p->Charset(), "UTF-8") ? QString::fromUtf8(p->Bytes()) : platform::fromCp1252(p->Bytes());
}

// Gives an empty text when no converter is installed; the preview then falls back to the plain
// text part.
QString htmlToText(const QString& html) {
  const auto& hook = MailDataHooks->HtmlToText;
  return hook ? hook(html) : QString();
}

QByteArray removeQuotesAndBrackets(QByteArray s) {
  // Only the outer blanks are trimmed, and that before the brackets go: "< a >" becomes " a " with
  // its inner blanks. The characters are removed wherever they stand, not just at the ends.
  s = s.trimmed();
  for (char c : {'<', '>', '"', '\''}) s.replace(c, QByteArray());
  return s;
}

// The folder is named by a pointer to member, so its current setting is read on each call.
QString appFolder(QString TMyApplicationManager::*folder) {
  return MyApplicationManager->*folder;
}

}  // namespace

TMailDataHooks* MailDataHooks = nullptr;
TMailKonten* MailKonten = nullptr;

// ---------------------------------------------------------------------------------------
// TMailBlob

TMailBlob::TMailBlob(TMail* aMail)
    : TStreamableClass(nullptr),
      Mail(aMail),
      FHeaderLines(std::make_unique<THeaderLines>()),
      FPartInfos(std::make_unique<TPartInfos>()) {
  AdoptMailParts(this, FHeaderLines.get(), FPartInfos.get());
}

TMailBlob::~TMailBlob() = default;

// Refreshes the fields of the mail record that are derived from its body, so that lists can show
// them without loading the body again.
void TMailBlob::ResetPartInfos() {
  // Without a loaded body the part list is empty, and the stored counts and size would be
  // overwritten with zeros.
  if (!Mail || !Mail->Loaded) return;
  try {
    for (int i = 0; i < FPartInfos->Count(); ++i) FPartInfos->GetItem(i)->PartNumber = i;
    Mail->SetAttachmentsCountDirect(FPartInfos->AttachmentCount());
    Mail->SetHasCalendar(FPartInfos->HasCalendar());
    Mail->SetSizeTotal(Size() + FPartInfos->Size());
    // An installed hook that answers true suppresses the preview line; without a hook the preview
    // is made.
    const auto& service = MailDataHooks->RunningAsService;
    if (!(service && service())) Mail->SetErsteTextZeile(platform::fromCp1252(ParseErsteTextZeile()));
  } catch (const std::exception& e) {
    report(ptException, QStringLiteral("TMailBlob.ResetPartInfos... ") + exceptionText(e));
  }
}

// Makes the preview line. A received mail uses its HTML part, or its first text/plain part when
// that yields nothing; a mail to be sent uses its plain text. The result is Windows-1252, at most
// 200 bytes, without line breaks or tabs.
QByteArray TMailBlob::ParseErsteTextZeile() {
  if (!Mail || !Mail->Loaded) return QByteArray();
  Mail->IncErsteTextZeileLadeCounter();
  QString text;
  if (Mail->TransportDirection() == TransportDirectionReceive) {
    const int html = FPartInfos->HasHTML();
    if (html >= 0) text = htmlToText(partText(FPartInfos->GetItem(html)));
    if (text.isEmpty()) {
      for (int i = 0; i < FPartInfos->Count(); ++i) {
        const TPartInfo* p = FPartInfos->GetItem(i);
        if (!sameBytes(p->ContentType(), "text/plain")) continue;
        // Some mails carry HTML in a part declared as plain text; a doctype in any case gives it
        // away and sends it through the converter.
        if (p->Bytes().toUpper().contains("<!DOCTYPE")) {
          text = htmlToText(partText(p));
        } else {
          // A hundred bytes are enough for the preview. The cut may fall inside a UTF-8 character,
          // so wholeUtf8 drops the broken rest before decoding.
          const QByteArray head = p->Bytes().left(100);
          text = sameBytes(p->Charset(), "UTF-8") ? QString::fromUtf8(wholeUtf8(head))
                                                  : platform::fromCp1252(head);
        }
        // Only the first text/plain part counts, even when it turns out empty.
        break;
      }
    }
  } else {
    text = platform::fromCp1252(FPlainText).left(100);
  }
  // From here on one byte is one character, so cutting at 200 bytes cannot split one.
  QByteArray line = trimControls(platform::toCp1252(text));
  if (line.isEmpty()) return line;
  line.truncate(200);
  // A second trim at the front also takes the non-breaking space (A0), which trimControls leaves
  // alone.
  qsizetype lead = 0;
  while (lead < line.size() && QByteArrayView("\xA0\x20\r\n\t").contains(line[lead])) ++lead;
  line.remove(0, lead);
  // The pair goes first: handled singly, one Windows line break would leave two blanks.
  line.replace("\r\n", " ");
  line.replace('\n', ' ');
  line.replace('\r', ' ');
  line.replace('\t', ' ');
  return line;
}

// ---------------------------------------------------------------------------------------
// TMail

// A table holds a hundred thousand mails: up to 1000 bytes a mail is a small block of the C
// heap, which is handed out and taken back from exact-size lists; a larger one goes through
// the sorted lists and the merging of free neighbours on every allocation and free, which
// made that the largest cost of loading a table.
static_assert(sizeof(TMail) <= 1000, "a mail stays a small heap block");

namespace {

// Mails are carved from blocks of 256 KB: handing one out or taking it back is a step on a
// list of free places under a lock, where the C heap sorted and merged its free blocks on
// every call (the largest cost of loading a table). Free places are handed out again before
// a new block is taken, and a block goes back to the heap with its last mail. The address
// sanitizer is told which places are handed out, so misuse is still caught.
constexpr size_t kMailPlace = (sizeof(TMail) + 15) & ~size_t(15);
constexpr size_t kMailBlockBytes = 256 * 1024;

struct TMailBlock {
  // The block less 64 bytes for the fields above the arrays, divided by a place plus its entry in
  // Freed. With a place of 1008 bytes this is 262080 / 1010, so 259 places. The number must fit in
  // quint16, the type of the entries.
  static constexpr size_t Places = (kMailBlockBytes - 64) / (kMailPlace + sizeof(quint16));
  // In the list of blocks with free places.
  TMailBlock* Prev = nullptr;
  TMailBlock* Next = nullptr;
  bool Listed = false;
  // Places handed out at present; the block is given up when this falls to zero.
  size_t Live = 0;
  // Places never handed out start at Fresh; places given back wait in Freed.
  size_t Fresh = 0;
  // Freed is used as a stack and this is its height. A place is pushed once per free and popped
  // when handed out again, so the height stays within Places.
  size_t FreedCount = 0;
  quint16 Freed[Places];
  alignas(16) char Bytes[Places * kMailPlace];

  bool HasRoom() const { return FreedCount > 0 || Fresh < Places; }
};

struct TMailPool {
  std::mutex Lock;
  TMailBlock* Listed = nullptr;
  // One emptied block is kept: a single mail made and freed again and again (the link's
  // merge of received records) does not take and give back a block every time.
  TMailBlock* Spare = nullptr;

  // Puts the block at the head of the list. As for unlist, the caller holds Lock and the block
  // must not be listed yet.
  void list(TMailBlock* B) {
    B->Listed = true;
    B->Prev = nullptr;
    B->Next = Listed;
    if (Listed) Listed->Prev = B;
    Listed = B;
  }
  // Closes the gap between the neighbours and moves the head on if the block was first. The links
  // are cleared so that list can take the block again later.
  void unlist(TMailBlock* B) {
    if (B->Prev) B->Prev->Next = B->Next;
    if (B->Next) B->Next->Prev = B->Prev;
    if (Listed == B) Listed = B->Next;
    B->Prev = B->Next = nullptr;
    B->Listed = false;
  }
};

// Never destroyed: mails may still be freed while the program ends.
TMailPool& mailPool() {
  static TMailPool* pool = new TMailPool;
  return *pool;
}

// Every place ends in the address of its block (a mail is smaller than its place).
static_assert(sizeof(TMail) + sizeof(void*) <= kMailPlace, "room for the block address");
// Returned as a reference because operator new writes the address through it and operator delete
// reads it back. Whatever overwrites the end of a place sends the free to a wrong block.
TMailBlock*& blockOf(void* Place) {
  return *reinterpret_cast<TMailBlock**>(static_cast<char*>(Place) + kMailPlace - sizeof(void*));
}

}  // namespace

void* TMail::operator new(size_t Size) {
  // A derived class has another size and goes to the general heap. operator delete decides by the
  // same test, so both must be changed together.
  if (Size != sizeof(TMail)) return ::operator new(Size);
  TMailPool& pool = mailPool();
  void* place = nullptr;
  {
    std::lock_guard<std::mutex> lock(pool.Lock);
    // Tried in order: a listed block, the spare one, a new one. Blocks in the list have room by
    // rule, so no search is needed.
    TMailBlock* b = pool.Listed;
    if (!b) {
      b = std::exchange(pool.Spare, nullptr);
      if (!b) {
        b = new TMailBlock;
        ASAN_POISON_MEMORY_REGION(b->Bytes, sizeof(b->Bytes));
      }
      pool.list(b);
    }
    // A listed block has either a place given back or a fresh one. The place given back last is
    // used first, and Fresh only grows when none is waiting.
    const size_t index = b->FreedCount > 0 ? b->Freed[--b->FreedCount] : b->Fresh++;
    place = b->Bytes + index * kMailPlace;
    ++b->Live;
    // A full block leaves the list, which keeps the rule that listed blocks have room.
    if (!b->HasRoom()) pool.unlist(b);
    // Must precede the next line, which writes the block address into this very place.
    ASAN_UNPOISON_MEMORY_REGION(place, kMailPlace);
    blockOf(place) = b;
  }
  return place;
}

void TMail::operator delete(void* Mail, size_t Size) {
  if (!Mail) return;
  if (Size != sizeof(TMail)) return ::operator delete(Mail);
  TMailPool& pool = mailPool();
  std::lock_guard<std::mutex> lock(pool.Lock);
  // Read before the place is poisoned, since the block address lies inside it.
  TMailBlock* b = blockOf(Mail);
  ASAN_POISON_MEMORY_REGION(Mail, kMailPlace);
  // The distance from the start of Bytes gives the index back: 2016 bytes at 1008 a place is place
  // 2.
  b->Freed[b->FreedCount++] = quint16((static_cast<char*>(Mail) - b->Bytes) / kMailPlace);
  // With the last mail gone the block leaves the list and becomes the spare, or goes back to the
  // heap if there is a spare already.
  if (--b->Live == 0) {
    if (b->Listed) pool.unlist(b);
    if (!pool.Spare) {
      // All places count as never handed out again, so the old entries in Freed need no clearing.
      b->Fresh = b->FreedCount = 0;
      pool.Spare = b;
    } else {
      // The heap takes the whole block back, so the poison has to be lifted before the delete.
      ASAN_UNPOISON_MEMORY_REGION(b->Bytes, sizeof(b->Bytes));
      delete b;
    }
  } else if (!b->Listed) {
    // The block was full and therefore unlisted; with this place free it can serve again.
    pool.list(b);
  }
}

TMail::TMail(TCollection* Collection) : TVisibleCollectionItem(Collection) {
  // A fresh mail starts as unchanged, whatever its construction did to the flag.
  Changed = false;
}

// Wires up a list made on demand: it gets this mail as parent and passes its changes on to it.
// Const because such a list may be made from a const getter. The callback holds a plain pointer,
// so the list must not outlive the mail.
void TMail::ChildCreated(TStreamableCollection* Child) const {
  auto* self = const_cast<TMail*>(this);
  Child->Parent = self;
  Child->OnChange = [self](TPersistent*) { self->Change(); };
}

// The first call makes an empty body, which costs memory for a mail that never shows one. Code
// that only wants to know whether there is a body tests FMailBlob, as ClearBlob does.
TMailBlob* TMail::MailBlob() const {
  if (!FMailBlob) {
    auto* self = const_cast<TMail*>(this);
    FMailBlob = std::make_unique<TMailBlob>(self);
    FMailBlob->OnChange = [self](TPersistent*) { self->Change(); };
  }
  return FMailBlob.get();
}

TMail::~TMail() = default;

TMails* TMail::Mails() const {
  // Null when the mail is in no collection or in one of another type; MailKonto relies on this.
  return dynamic_cast<TMails*>(Collection());
}

TMailKonto* TMail::MailKonto() const {
  const TMails* mails = Mails();
  return mails ? dynamic_cast<TMailKonto*>(mails->Parent) : nullptr;
}

QString TMail::GetBlobFileName() const {
  // The ID becomes part of a path: only the GUID form is accepted.
  if (!platform::isGuid(QString::fromLatin1(ID()))) return QString();
  QString folder;
  // Received, deleted and junk mails have their bodies in one archive folder, drafts and outgoing
  // mails in the other. An unknown state gives an empty name, which callers treat as having no
  // file.
  switch (FMailState) {
    case MailStateNone:
    case MailStateReceived:
    case MailStateDelete:
    case MailStateJunk:
      folder = appFolder(&TMyApplicationManager::ArchivMailsPop3Folder);
      break;
    case MailStateEntwurf:
    case MailStatePostausgang:
    case MailStateSended:
    case MailStateSendedError:
      folder = appFolder(&TMyApplicationManager::ArchivMailsSMTPFolder);
      break;
    default:
      return QString();
  }
  if (folder.isEmpty()) return QString();
  return folder + QStringLiteral("/Blob_") + QString::fromLatin1(ID()) + QStringLiteral(".bin");
}

void TMail::SetMailState(TMailState Value) {
  if (FMailState == Value) return;
  // The name depends on the state, so it is asked for once before the state changes and once
  // after.
  const QString from = GetBlobFileName();
  const TMailState old = FMailState;
  FMailState = Value;
  const QString to = GetBlobFileName();
  // The state decides where the body is looked for: the file goes along in one rename, or
  // the state stays, so that the body is never left where nobody looks.
  if (!from.isEmpty() && from != to && QFile::exists(from)) {
    // rename fails, for instance, between two file systems. The old state then comes back without
    // a change notice, so a caller that depends on the new state must read it again.
    if (to.isEmpty() ||
        std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
      report(ptException, QStringLiteral("TMail.SetMailState... Datei ") + from +
                              QStringLiteral(" kann nicht verschoben werden nach ") + to);
      FMailState = old;
      return;
    }
  }
  Change();
}

bool TMail::LoadBlob() {
  if (Loaded) return true;
  try {
    const QString fileName = GetBlobFileName();
    bool result = true;
    // A missing file is no failure: a mail not saved yet simply has an empty body.
    if (!fileName.isEmpty() && QFile::exists(fileName)) {
      result = MailBlob()->LoadFromFile(fileName);
      if (!result)
        logLine(QStringLiteral("TMail.LoadBlob... Datei ") + fileName +
                QStringLiteral(" kann nicht geöffnet werden!"));
    }
    // Loaded is set even when reading failed, and BlobDamaged remembers that. SaveBlob then
    // refuses to write, so an incomplete body never replaces the file.
    Loaded = true;
    BlobDamaged = !result;
    // Filling the body may have reported changes; the load itself must not count as one, or
    // unloading would write the file again.
    Changed = false;
    return result;
  } catch (const std::exception& e) {
    logLine(QStringLiteral("TMail.LoadBlob... ") + exceptionText(e));
    // After an exception the body counts as not loaded, so the next call tries again.
    Loaded = false;
    return false;
  }
}

bool TMail::SaveBlob() {
  // Nothing in memory means nothing to write, which counts as success.
  if (!Loaded) return true;
  try {
    const QString fileName = GetBlobFileName();
    if (fileName.isEmpty()) {
      report(ptException,
             QStringLiteral("TMail.SaveBlob... kein Dateiname für Mail ") + QString::fromLatin1(ID()));
      return false;
    }
    if (BlobDamaged) {
      report(ptError, QStringLiteral("TMail.SaveBlob... Datei ") + fileName +
                          QStringLiteral(" ist beschädigt und wird nicht überschrieben!"));
      return false;
    }
    if (!MailBlob()->SaveToFile(fileName)) return false;
    // Cleared only after the file was written; after a failure the flag stays, and UnloadBlob
    // keeps the body.
    Changed = false;
    return true;
  } catch (const std::exception& e) {
    report(ptException, QStringLiteral("TMail.SaveBlob... ") + exceptionText(e));
    return false;
  }
}

bool TMail::UnloadBlob() {
  if (!Loaded) return true;
  if (BlobDamaged) {
    // Neither written back nor taken for the derived fields: the file keeps what it has, and
    // the changed mail reports that its body was not saved.
    ClearBlob();
    return !Changed;
  }
  // A body whose save failed stays in memory: clearing it would lose the changes.
  if (Changed && !SaveBlob()) return false;
  // Must come before ClearBlob and while Loaded is still true: it derives counts, size and preview
  // from the body and does nothing once the flag is gone.
  MailBlob()->ResetPartInfos();
  ClearBlob();
  Loaded = false;
  return true;
}

bool TMail::ClearBlob() {
  try {
    // A body never made holds nothing to empty.
    if (FMailBlob) {
      FMailBlob->FHeaderLines->Clear();
      FMailBlob->FPartInfos->Clear();
      // Emptying the in-memory copy is no change of the stored body.
      FMailBlob->FRawText.clear();
    }
  } catch (const std::exception& e) {
    report(ptException, QStringLiteral("TMail.ClearBlob... ") + exceptionText(e));
  }
  // Both flags are reset even after an exception, so the next LoadBlob reads the file afresh.
  Loaded = false;
  BlobDamaged = false;
  return true;
}

bool TMail::DeleteBlob() {
  const QString fileName = GetBlobFileName();
  // A file that is not there counts as deleted. BlobDamaged goes with it, as no file is left to
  // protect; if removing fails, the flag stays.
  if (fileName.isEmpty() || !QFile::exists(fileName)) {
    BlobDamaged = false;
    return true;
  }
  if (!QFile::remove(fileName)) {
    report(ptException,
           QStringLiteral("TMail.DeleteBlob... ") + fileName + QStringLiteral(" kann nicht gelöscht werden"));
    return false;
  }
  BlobDamaged = false;
  return true;
}

double TMail::DateTimeDouble() {
  // Values from 1 up are cached. Zero means no date known yet, so a mail without a usable date is
  // tried again on each call.
  if (memDateTime >= 1) return memDateTime;
  double value = 0;
  // The numeric date wins; the date text is parsed only when that is missing and a parser is
  // installed.
  if (FIndyDate > 1) {
    value = FIndyDate;
  } else if (const auto& parse = MailDataHooks->ConvertMailDateToDate) {
    value = parse(QString::fromLatin1(FCreatedAt));
  }
  memDateTime = value;
  return value;
}

// Adds to the list and does not empty it first. Removing doubles afterwards means that parsing the
// same text twice leaves no second entries.
void TMail::ParseEMailAddress(const QString& Source, TEMailAddressList* EMailAddressList) {
  if (!EMailAddressList) return;
  EMailAddressList->AddAddresses(Source);
  EMailAddressList->DeleteDoubles();
}

void TMail::ParseEMailAddresses() {
  // The body stays loaded afterwards; unloading it is left to the caller.
  LoadBlob();
  ParseEMailAddress(FFrom, Froms());
  ParseEMailAddress(FDest, Receivers());
  ParseEMailAddress(FCC, CCs());
  ParseEMailAddress(FBCC, BCCs());
}

void TMail::ParseReceiversOverEdit(const QString& aEditText) {
  ParseEMailAddress(aEditText, Receivers());
}
void TMail::ParseCCsOverEdit(const QString& aEditText) {
  ParseEMailAddress(aEditText, CCs());
}
void TMail::ParseBCCsOverEdit(const QString& aEditText) {
  ParseEMailAddress(aEditText, BCCs());
}

namespace {

// The address between the first "<" and the ">" that closes it; whatever follows (a
// comment, a second address) is no part of it.
QString bareAddress(const QString& text) {
  // "Name <adr> (Büro)" gives "adr"; a text without "<" is returned trimmed as a whole.
  const QString result = text.trimmed();
  if (!result.contains(u'<')) return result;
  QString piece = text.split(u'<').value(1);
  // Without a closing ">" everything up to the next "<" or the end of the text is kept.
  if (const qsizetype close = piece.indexOf(u'>'); close >= 0) piece.truncate(close);
  piece = piece.trimmed();
  if (piece.startsWith(u'"')) {
    piece.remove(0, 1);
    piece.chop(1);
  }
  return piece;
}

}  // namespace

QString TMail::GetFromClean() const {
  return bareAddress(FFrom);
}

QString TMail::GetDestClean() const {
  return bareAddress(FDest);
}

// The name before the bracket, without quotes: "Hans <adr>" gives "Hans". Double quotes are taken
// off before single ones, so a name wrapped in both loses both. A text without "<" comes back
// whole, and a bare "<adr>" has no name, so the address stands in.
QString TMail::GetFromCleanName() const {
  QString result = FFrom.trimmed();
  if (result.contains(u'<')) {
    result = FFrom.left(FFrom.indexOf(u'<')).trimmed();
    if (result.startsWith(u'"')) {
      result.remove(0, 1);
      result.chop(1);
    }
    if (!result.isEmpty() && result.startsWith(u'\'')) {
      result.remove(0, 1);
      result.chop(1);
    }
  }
  return result.isEmpty() ? GetFromClean() : result;
}

void TMail::ClearAttachments() {
  TPartInfos* parts = MailBlob()->PartInfos();
  // Backwards, so that deleting a part does not shift those still to be checked.
  for (int i = parts->Count() - 1; i >= 0; --i)
    if (parts->GetItem(i)->IsAttachment()) parts->Delete(i);
}

// Forms folder/account address/ID plus extension and creates the account's folder on the way. The
// result is empty when the base folder is not set or the ID is not a GUID, as the ID becomes part
// of a path.
QString TMail::accountFolderFile(const QString& folder, const QString& extension) const {
  if (folder.isEmpty() || !platform::isGuid(QString::fromLatin1(ID()))) return QString();
  const TMailKonto* konto = MailKonto();
  // The address is made fit for a folder name; "Konto" is handed over as the substitute name.
  const QString address = platform::safeFileName(
      konto ? platform::fromCp1252(konto->MailAdresse()) : QString(), QStringLiteral("Konto"));
  const QString dir = folder + u'/' + address;
  platform::makePrivateFolder(dir);
  return dir + u'/' + QString::fromLatin1(ID()) + extension;
}

QString TMail::CreateSMTPFileName() const {
  return accountFolderFile(appFolder(&TMyApplicationManager::SMTPFolder), QStringLiteral(".txt"));
}

QString TMail::CreateSMTPHTMLFileName() const {
  return accountFolderFile(appFolder(&TMyApplicationManager::SMTPFolder), QStringLiteral(".html"));
}

QString TMail::CreateIMAPSendFileName() const {
  const QString imap = appFolder(&TMyApplicationManager::IMAPFolder);
  // An empty base folder must stay empty: with "/Send" appended it would pass the check in
  // accountFolderFile and point at the root of the disk.
  return accountFolderFile(imap.isEmpty() ? imap : imap + QStringLiteral("/Send"), QStringLiteral(".txt"));
}

QString TMail::CreateSMTPMailMessageFileName(const QByteArray& MessageID) {
  const QString folder = appFolder(&TMyApplicationManager::ArchivMailsSMTPFolder);
  // MessageID is the GUID of a message here; any other form gives an empty name.
  if (folder.isEmpty() || !platform::isGuid(QString::fromLatin1(MessageID))) return QString();
  return folder + QStringLiteral("/MailMessage-") + QString::fromLatin1(MessageID) + QStringLiteral(".bin");
}

QString TMail::GetVCalendarFileNameIntern() const {
  // The comparison needs the states from draft to send error to be neighbours in TMailState; a
  // state added in between would get a calendar file too.
  if (FMailState < MailStateEntwurf || FMailState > MailStateSendedError) return QString();
  const QString folder = appFolder(&TMyApplicationManager::ArchivMailsSMTPFolder);
  if (folder.isEmpty() || !platform::isGuid(QString::fromLatin1(ID()))) return QString();
  return folder + QStringLiteral("/iCal_") + QString::fromLatin1(ID()) + QStringLiteral(".ics");
}

QString TMail::GetVCalendarFileNameExtern() const {
  if (FMailState < MailStateEntwurf || FMailState > MailStateSendedError) return QString();
  // One fixed name for all mails, so the file of one mail takes the place of that of the mail
  // before.
  return TempFolder + QStringLiteral("/Termin.ics");
}

// ---------------------------------------------------------------------------------------
// TMails

TMailKonto* TMails::MailKonto() const {
  // The parent is set by the constructor of TMailKonto; a list without an account gives null.
  return dynamic_cast<TMailKonto*>(Parent);
}

// ---------------------------------------------------------------------------------------
// TMailKonto

TMailKonto::TMailKonto(TCollection* Collection)
    : TVisibleCollectionItem(Collection),
      FMails(std::make_unique<TMails>()),
      FLocalFolders(std::make_unique<TLocalFolders>()) {
  // The parent lets mails and folders find their account, and the callbacks report their changes
  // as changes of the account. Both hold a plain pointer to it, which works because the account
  // owns the two lists.
  FMails->Parent = this;
  FLocalFolders->Parent = this;
  FMails->OnChange = [this](TPersistent*) { Change(); };
  FLocalFolders->OnChange = [this](TPersistent*) { Change(); };
  Changed = false;
}

TMailKonto::~TMailKonto() {
  // The IMAP manager is released through a hook, so the hooks must still exist when an account
  // that holds one is destroyed.
  if (!IndyIMAPManager || !MailDataHooks->FreeIMAPManager) return;
  try {
    MailDataHooks->FreeIMAPManager(IndyIMAPManager);
  } catch (const std::exception& e) {
    report(ptException, QStringLiteral("TMailKonto.Destroy... ") + exceptionText(e));
  }
}

TMailKonten* TMailKonto::ParentKonten() const {
  return dynamic_cast<TMailKonten*>(Collection());
}

void TMailKonto::SetIndex(int Value) {
  TCollection* table = Collection();
  if (!table) return;
  const int current = Index();
  // Positions outside the table and the present one are ignored without a change notice.
  if (current < 0 || Value < 0 || Value >= table->Count() || Value == current) return;
  table->Move(current, Value);
  table->Change();
}

void TMailKonto::SetPasswordPlain(const QByteArray& aPlain) {
  // An empty password stays empty instead of being encrypted, so an empty Password() means that
  // none is set. PasswordPlain and the completeness check of the accounts depend on this.
  SetPassword(aPlain.isEmpty() ? QByteArray() : EncryptAES128String(aPlain, DefaultAES128Key()));
}

QByteArray TMailKonto::PasswordPlain() const {
  return FPassword.isEmpty() ? QByteArray() : DecryptAES128String(FPassword, DefaultAES128Key());
}

QByteArray TMailKonto::DisplayString() const {
  return FDisplayName.isEmpty() ? FMailAdresse : FDisplayName;
}

// With true "Hans" and "adr" give "Hans <adr>", otherwise "Hans &#32;&#60;adr&#62;" for use in
// HTML. Without an address only the name is returned.
QByteArray TMailKonto::DisplayNameAndEmailAddress(bool WithSpitzeKlammenOrHTML) const {
  QByteArray result = FDisplayName;
  if (FMailAdresse.isEmpty()) return result;
  if (!result.isEmpty()) result += ' ';
  if (WithSpitzeKlammenOrHTML)
    result += '<' + FMailAdresse + '>';
  else
    result += "&#32;&#60;" + FMailAdresse + "&#62;";
  return result;
}

QByteArray TMailKonto::CleanEmailAddress() const {
  return removeQuotesAndBrackets(FMailAdresse);
}

QByteArray TMailKonto::CleanEmailName() const {
  return removeQuotesAndBrackets(FDisplayName);
}

bool TMailKonto::SameEmailAddresses(const QString& ForeignEmailAddress) const {
  // The foreign address goes through the same cleaning and character set as the account's own, so
  // only real differences count. Two empty addresses are equal.
  const QString foreign =
      platform::fromCp1252(removeQuotesAndBrackets(platform::toCp1252(ForeignEmailAddress)));
  return foreign.compare(platform::fromCp1252(CleanEmailAddress()), Qt::CaseInsensitive) == 0;
}

TMail* TMailKonto::MailOfID(const QByteArray& aID) const {
  const int i = FMails->IndexOfID(aID);
  return i < 0 ? nullptr : FMails->GetItem(i);
}

TMail* TMailKonto::MailOfUIDL(const QString& aUIDL) const {
  // Without this test an empty UIDL would match the first mail that has none.
  if (aUIDL.isEmpty()) return nullptr;
  const QByteArray uidl = platform::toCp1252(aUIDL);
  for (TCollectionItem* item : *FMails)
    if (static_cast<TMail*>(item)->UIDL() == uidl) return static_cast<TMail*>(item);
  return nullptr;
}

TMail* TMailKonto::MailOfIMAPUID(const QString& aMailBox, const QString& aUID) const {
  if (aMailBox.isEmpty() || aUID.isEmpty()) return nullptr;
  for (TCollectionItem* item : *FMails) {
    auto* mail = static_cast<TMail*>(item);
    // IMAP UIDs are unique only within a mailbox, so both have to match.
    if (mail->IMAPUID() == aUID && mail->IMAPMailBox().compare(aMailBox, Qt::CaseInsensitive) == 0)
      return mail;
  }
  return nullptr;
}

TMail* TMailKonto::MailOfStammdaten(TMail* Mail) const {
  if (!Mail) return nullptr;
  // Built once here, as it is the same for every comparison in the loop.
  const QString receivers = Mail->Receivers()->DisplayAddresses(";");
  for (TCollectionItem* item : *FMails) {
    auto* mail = static_cast<TMail*>(item);
    // Sender, subject and receiver addresses must all agree. The costly receiver text comes last
    // and is built only for mails that already match in the other two. The Message-ID is tried
    // only after no mail of the table matched here.
    if (mail->From() == Mail->From() && mail->Subject() == Mail->Subject() &&
        mail->Receivers()->DisplayAddresses(";") == receivers)
      return mail;
  }
  for (TCollectionItem* item : *FMails)
    if (static_cast<TMail*>(item)->MessageID() == Mail->MessageID()) return static_cast<TMail*>(item);
  return nullptr;
}

qint32 TMailKonto::CalcUngelesen(const TLocalFolder* LocalFolder) const {
  if (!LocalFolder) return 0;
  qint32 n = 0;
  for (TCollectionItem* item : *FMails) {
    const auto* mail = static_cast<TMail*>(item);
    // Counts the folder itself only; unread mails in its subfolders have another folder ID.
    if (!mail->Readed() && mail->LocalFolderID() == LocalFolder->ID()) ++n;
  }
  return n;
}

qint32 TMailKonto::OutBoxCount() const {
  qint32 n = 0;
  for (TCollectionItem* item : *FMails)
    if (static_cast<TMail*>(item)->MailState() == MailStatePostausgang) ++n;
  return n;
}

// The first in table order, or null when nothing waits to be sent.
TMail* TMailKonto::GetFirstOutBoxMail() const {
  for (TCollectionItem* item : *FMails)
    if (static_cast<TMail*>(item)->MailState() == MailStatePostausgang) return static_cast<TMail*>(item);
  return nullptr;
}

QString TMailKonto::Domaine() const {
  const QString address = platform::fromCp1252(FMailAdresse);
  if (!address.contains(u'@')) return QString();
  // The piece after the first "@": "name@domain" gives "domain".
  return address.split(u'@').value(1);
}

QString TMailKonto::CreateIMAPMessageID(const TMail* Mail) const {
  // The mail's ID and the account's domain form "<ID@domain>", so the mail must already have its
  // final ID. An account address without "@" leaves the part after the "@" empty.
  return u'<' + QString::fromLatin1(Mail ? Mail->ID() : QByteArray()) + u'@' + Domaine() + u'>';
}

// Clears the mark on all mails of the account, so that only those marked afterwards count as
// present on the server.
void TMailKonto::ResetIMAPMailsExist() {
  for (TCollectionItem* item : *FMails) static_cast<TMail*>(item)->SetAufIMAPServerExist(false);
}

void TMailKonto::DeleteDoubleGesendete() {
  if (!IsIMAPKonto()) return;
  // Counting the Message-IDs once keeps this linear; removing a mail only lowers counts, so
  // the scan goes on where it found the last pair. Mails without Message-ID never pair up:
  // an empty ID says nothing about being a copy.
  QHash<QByteArray, int> counts;
  for (TCollectionItem* item : *FMails) {
    const QByteArray& id = static_cast<TMail*>(item)->MessageID();
    if (!id.isEmpty()) ++counts[id];
  }
  for (int i = 0; i < FMails->Count();) {
    TMail* mail = FMails->GetItem(i);
    // Only a copy without a server UID is removed, and only while another mail shares its
    // Message-ID. Of three such mails, one with a UID, both others go: the count falls from 3 to 2
    // to 1. If none has a UID, the last one stays.
    if (!mail->IMAPUID().isEmpty() || mail->MessageID().isEmpty() || counts.value(mail->MessageID()) < 2) {
      // Advances only when nothing was deleted, because Delete moves the next mail to this same
      // index.
      ++i;
      continue;
    }
    report(ptInfo, QStringLiteral("Lösche interne doppelte Mail ") + QString::fromLatin1(mail->MessageID()) +
                       QStringLiteral(" / ") + mail->Subject());
    // The count and the notice to the views need the mail, so both come before the Delete that
    // destroys it.
    --counts[mail->MessageID()];
    MyEventHandler->UpdateMail(this, mail, true);
    FMails->Delete(i);
    MyEventHandler->UpdateMainView(this);
  }
}

void TMailKonto::FreeBlobs() {
  // Changed bodies are saved on the way; one whose save failed stays in memory.
  for (TCollectionItem* item : *FMails) static_cast<TMail*>(item)->UnloadBlob();
}

// Gives a POP3 account its standard folders. Folders that exist are left alone, so it can run
// again at any time; other accounts are not touched.
void TMailKonto::CheckLocalFolderArchitektur() {
  if (!IsPop3Konto()) return;
  TLocalFolders* folders = FLocalFolders.get();
  const auto ensure = [folders](TFolderType type, const QString& name, const QString& alternate) {
    if (folders->LocalFolderOfType(type)) return;
    TLocalFolder* f = folders->Add();
    f->SetName(name);
    f->SetAlternateName(alternate);
    // The name is stored in German whatever the language; only the alias is translated.
    f->SetAlias(LangText(name));
    f->SetFolderType(type);
    f->SetImageIndex(f->GetImageIndex());
  };
  ensure(FolderTypePosteingang, QStringLiteral("Posteingang"), QString());
  ensure(FolderTypeEntwürfe, QStringLiteral("Entwürfe"), QString());
  ensure(FolderTypeGesendete, QStringLiteral("Gesendete"), QStringLiteral("Gesendete"));
  ensure(FolderTypePapierkorb, QStringLiteral("Papierkorb"), QString());
  // Top-level folders of this type are removed, from the end so that no folder is skipped.
  for (int i = folders->Count() - 1; i >= 0; --i)
    if (folders->GetItem(i)->FolderType() == FolderTypeGelöschte) folders->Delete(i);
  ensure(FolderTypeJunkEMail, QStringLiteral("Junk-E-Mail"), QString());
  ensure(FolderTypePostausgang, QStringLiteral("Postausgang"), QString());
}

// Clears the server mark in the whole folder tree, subfolders included. Followed by
// CheckLocalFolderIMAPServerExist, it leaves marked only the folders in the server's list.
void TMailKonto::ResetLocalFolderIMAPServerExist(TLocalFolders* aLocalFolders) {
  if (!aLocalFolders) return;
  for (TCollectionItem* item : *aLocalFolders) {
    auto* folder = static_cast<TLocalFolder*>(item);
    folder->SetAufIMAPServer(false);
    ResetLocalFolderIMAPServerExist(folder->LocalFolders());
  }
}

// The entries of T are full folder names. A name without a local folder is reported and not
// created.
void TMailKonto::CheckLocalFolderIMAPServerExist(const QStringList* T) {
  if (!T) return;
  for (const QString& name : *T) {
    if (TLocalFolder* folder = FLocalFolders->LocalFolderOfFullName(name))
      folder->SetAufIMAPServer(true);
    else
      report(ptError, QStringLiteral("TMailKonto.CheckLocalFolderIMAPServerExist... Folder ") + name +
                          QStringLiteral(" existiert lokal nicht!"));
  }
}

// ---------------------------------------------------------------------------------------
// TMailKonten

TMailKonten::~TMailKonten() = default;

TMailKonto* TMailKonten::AddFirstIMAPKonto() {
  TMailKonto* konto = Add();
  konto->SetMailKontoTyp(MailKontoTypIMAP);
  return konto;
}

TMailKonto* TMailKonten::MailKontoOfID(const QByteArray& aID) const {
  for (TCollectionItem* item : *this)
    if (static_cast<TMailKonto*>(item)->ID().compare(aID, Qt::CaseInsensitive) == 0)
      return static_cast<TMailKonto*>(item);
  return nullptr;
}

TMailKonto* TMailKonten::MailKontoOfUsername(const QByteArray& aUsername) const {
  for (TCollectionItem* item : *this)
    if (static_cast<TMailKonto*>(item)->UserName().compare(aUsername, Qt::CaseInsensitive) == 0)
      return static_cast<TMailKonto*>(item);
  return nullptr;
}

TMailKonto* TMailKonten::MailKontoOfEmailAddress(const QByteArray& aEmailAddress) const {
  // Takes "Name <adr>" as well as the bare address. The comparison is made on text and not on
  // bytes, because ignoring case in a QByteArray covers only ASCII letters and not umlauts.
  const QString address = platform::fromCp1252(ExtractMailAddress(aEmailAddress));
  for (TCollectionItem* item : *this) {
    auto* konto = static_cast<TMailKonto*>(item);
    if (platform::fromCp1252(konto->MailAdresse()).compare(address, Qt::CaseInsensitive) == 0) return konto;
  }
  return nullptr;
}

QByteArray TMailKonten::DisplayMailKontoOfID(const QByteArray& aID) const {
  const TMailKonto* konto = MailKontoOfID(aID);
  return konto ? konto->MailAdresse() : QByteArray();
}

TMail* TMailKonten::MailOfID(const QByteArray& aID) const {
  for (TCollectionItem* item : *this)
    if (TMail* mail = static_cast<TMailKonto*>(item)->MailOfID(aID)) return mail;
  return nullptr;
}

TMail* TMailKonten::MailOfStammdaten(TMail* Mail) const {
  for (TCollectionItem* item : *this)
    if (TMail* mail = static_cast<TMailKonto*>(item)->MailOfStammdaten(Mail)) return mail;
  return nullptr;
}

QByteArray TMailKonten::ExtractMailAddress(const QByteArray& MailAddress) {
  const qsizetype lt = MailAddress.indexOf('<');
  if (lt < 0 || !MailAddress.contains('>')) return MailAddress;
  // In "Hans <adr>" the brackets are at 5 and 9, so three characters from 6 are taken. If the only
  // ">" stands before the "<", the rest of the text after "<" is returned.
  const qsizetype gt = MailAddress.indexOf('>', lt + 1);
  return MailAddress.mid(lt + 1, gt < 0 ? -1 : gt - lt - 1);
}

// Sets the mark on one account and clears it on all others, so at most one is the default. With
// IsDefault false, or with null, none is left.
void TMailKonten::SetDefaultKonto(TMailKonto* MailKonto, bool IsDefault) {
  for (TCollectionItem* item : *this) {
    auto* konto = static_cast<TMailKonto*>(item);
    konto->SetDefaultKonto(konto == MailKonto ? IsDefault : false);
  }
}

// The first account in table order, whether or not it is the default one.
QByteArray TMailKonten::FirstEmailAddress() const {
  return Count() ? GetItem(0)->CleanEmailAddress() : QByteArray();
}

QByteArray TMailKonten::FirstEmailName() const {
  return Count() ? GetItem(0)->CleanEmailName() : QByteArray();
}

int TMailKonten::ActiveKonten() const {
  int n = 0;
  for (TCollectionItem* item : *this)
    if (static_cast<TMailKonto*>(item)->Active()) ++n;
  return n;
}

int TMailKonten::IMAPCount() const {
  int n = 0;
  for (TCollectionItem* item : *this)
    if (static_cast<TMailKonto*>(item)->IsIMAPKonto()) ++n;
  return n;
}

int TMailKonten::OutBoxCount() const {
  int n = 0;
  for (TCollectionItem* item : *this) n += static_cast<TMailKonto*>(item)->OutBoxCount();
  return n;
}

// True when there is no account, or a single one that lacks something needed to receive and send.
// Two or more accounts give false without a look at their fields.
bool TMailKonten::KeinOderEinUnvollständigesKonto() const {
  if (Count() == 0) return true;
  if (Count() >= 2) return false;
  const TMailKonto* k = GetItem(0);
  // An account that is not POP3 is judged by its IMAP server and port.
  const bool incoming = k->IsPop3Konto() ? (!k->POP3Server().isEmpty() && k->POP3Port() > 0)
                                         : (!k->IMAPServer().isEmpty() && k->IMAPPort() > 0);
  const bool complete = !k->UserName().isEmpty() && !k->Password().isEmpty() && !k->MailAdresse().isEmpty() &&
                        !k->SMTPServer().isEmpty() && k->SMTPPort() > 0 && incoming;
  return !complete;
}

// Counts mails and not assignments: a mail adds one at most. All accounts are searched.
qint32 TMailKonten::KategorieInUse(const TKategorie* Kategorie) const {
  if (!Kategorie) return 0;
  const QByteArray& KategorieID = Kategorie->ID();
  qint32 n = 0;
  for (TCollectionItem* k : *this)
    for (TCollectionItem* m : *static_cast<TMailKonto*>(k)->Mails())
      if (static_cast<TMail*>(m)->UseKategorien()->UseKategorieOfKategorieID(KategorieID)) ++n;
  return n;
}

// Takes the category off the mails of all accounts; the entry in the table of categories is not
// touched here.
void TMailKonten::DeleteKategorie(const QByteArray& KategorieID) {
  for (TCollectionItem* k : *this)
    for (TCollectionItem* m : *static_cast<TMailKonto*>(k)->Mails())
      static_cast<TMail*>(m)->UseKategorien()->DeleteKategorie(KategorieID);
}

TMail* TMailKonten::DoNewMail(TMailKonto* SelectedMailKonto, const QByteArray& aDateItemID) {
  if (Count() == 0) return nullptr;
  // Without a selection the first account in the table is used, not the default one.
  TMailKonto* konto = SelectedMailKonto ? SelectedMailKonto : GetItem(0);
  TMail* mail = konto->Mails()->Add();
  mail->SetTransportDirection(TransportDirectionSend);
  mail->LoadBlob();
  mail->Loaded = true;
  // A new mail has no body file yet, so this change of state has nothing to move.
  mail->SetMailState(MailStateEntwurf);
  const double now = Now();
  if (const auto& write = MailDataHooks->ConvertDateToMailDate)
    mail->SetCreatedAt(platform::toCp1252(write(now)));
  mail->SetInternCreated(now);
  mail->SetIndyDate(now);
  const QString from = platform::fromCp1252(konto->DisplayNameAndEmailAddress(true));
  mail->SetFrom(from);
  mail->Froms()->AddAddress(from);
  mail->SetEntwurf(true);
  mail->SetLocalFolderID(konto->LocalFolders()->LocalFolderIDOfType(FolderTypeEntwürfe));
  mail->SetDateItemID(aDateItemID);
  // The draft state must be set by now, because it decides in which folder a changed body is
  // written.
  mail->UnloadBlob();
  if (konto->IsIMAPKonto()) {
    mail->SetAufIMAPServerExist(true);
    mail->SetMessageID(konto->CreateIMAPMessageID(mail).toLatin1());
  }
  // Comes last, so that the views receive a finished draft.
  MyEventHandler->NewMail(this, mail, fsNeu);
  return mail;
}

void TMailKonten::CloseIMAPConnections() {
  const auto& freeManager = MailDataHooks->FreeIMAPManager;
  for (TCollectionItem* item : *this) {
    auto* konto = static_cast<TMailKonto*>(item);
    if (!konto->IsIMAPKonto() || !konto->IndyIMAPManager || !freeManager) continue;
    try {
      freeManager(konto->IndyIMAPManager);
    } catch (const std::exception& e) {
      report(ptException, QStringLiteral("TMailKonten.CloseIMAPConnections... ") + exceptionText(e));
    }
    // Cleared even when freeing failed; otherwise the account's destructor would free the same
    // manager a second time.
    konto->IndyIMAPManager = nullptr;
  }
}

void TMailKonten::CheckPop3Folder() {
  for (TCollectionItem* item : *this) static_cast<TMailKonto*>(item)->CheckLocalFolderArchitektur();
}

void TMailKonten::FreeBlobs() {
  for (TCollectionItem* item : *this) static_cast<TMailKonto*>(item)->FreeBlobs();
}
