#pragma once
// The word index of mails: every word (of three or more characters, stop words left out) of
// a mail's text and of its readable attachments, with the IDs of the mails that contain it.
// The service builds and saves it ("SearchEngine.bin"); the client only reads it.
//
// Look-ups by word and by mail ID go through hash tables kept beside the collections, so
// building and querying cost grows linearly with the mails indexed. Change the index through
// the manager (ReBuildMail, ReBuild, loading); items appended to WortItems by hand are found
// too, but a word renamed or inserted in the middle by hand, or a mail reference added by hand
// to an existing word, is not seen by these look-ups.
//
// A word holds its mail references as numbers into the word list's pool of mail IDs (each ID
// kept once): an index of 100,000 mails has millions of references, and an item object per
// reference would cost a hundred bytes and an allocation each. The stored form is the generic
// one (an item record per reference); the word list reads and writes it directly.
#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <functional>
#include <vector>

#include "StreamClasses.h"

class TMail;
class TMailKonto;
class TWortItem;

inline constexpr const char* SearchEngineFile = "SearchEngine.bin";

class TMailItem : public TStreamableCollectionItem {
  VELMORA_CLASS(TMailItem, TStreamableCollectionItem)
 public:
  explicit TMailItem(TCollection* Collection) : TStreamableCollectionItem(Collection) {}

  VELMORA_FIELD(QByteArray, MailID)
};

class TMailItems : public TStreamableCollection {
  VELMORA_CLASS(TMailItems, TStreamableCollection)
  VELMORA_COLLECTION_ITEMS(TMailItem)
 public:
  TMailItems() : TStreamableCollection(ItemClassOf<TMailItem>()) {}

  // The first reference with that mail ID (without regard to case); nullptr when none.
  TMailItem* MailItemOfMailID(const QByteArray& aMailID) const;
};

class TMailIDPool;

class TWortItem : public TStreamableCollectionItem {
  VELMORA_CLASS(TWortItem, TStreamableCollectionItem)
 public:
  explicit TWortItem(TCollection* Collection);
  ~TWortItem() override;

  VELMORA_FIELD(QByteArray, Wort)
  // The mail references as items (stored as the property MailItems). Written by hand: a word
  // holds its references as numbers into the mail IDs of its word list, each ID kept once;
  // the items are made when first asked for, and from then on this word keeps them as items.
  TMailItems* MailItems() const;

  // The references without making items of them, in stored order.
  int MailCount() const;
  QByteArrayView MailIDAt(int Index) const;
  // The word lists the mail ID (without regard to case).
  bool FoundMailID(const QByteArray& MailID) const;
  // Appends a reference to the mail ID and marks the word changed.
  void AddMailID(const QByteArray& MailID);
  // The references are items (MailItems was asked for) rather than numbers.
  bool asItems() const { return FAsItems; }

 private:
  friend class TWortItems;
  friend class TSearchManager;
  TMailIDPool& pool() const;

  mutable std::unique_ptr<TMailItems> FMailItems;
  mutable std::shared_ptr<TMailIDPool> FPool;
  mutable std::vector<quint32> FRefs;
  mutable bool FAsItems = false;
};

class TWortItems : public TStreamableCollection {
  VELMORA_CLASS(TWortItems, TStreamableCollection)
  VELMORA_COLLECTION_ITEMS(TWortItem)
 public:
  TWortItems();
  ~TWortItems() override;

  // The first word item whose Wort equals aWort without regard to case; nullptr when none.
  TWortItem* WortItemOfWort(const QByteArray& aWort);

  // The word of item Index as UTF-16 text (kept for repeated mask comparisons).
  const QString& WortText(int Index);
  // The items whose word matches the search mask (MatchesSearchMask), in item order. The
  // compared forms of the words are kept in sorted order: a mask that starts with letters only
  // looks at the words starting with them.
  std::vector<int> MatchingItems(const QString& Mask);

  void Delete(int Index) override;
  void Clear() override;
  // The stored record of a word (as the generic record walk writes it): its length, and its
  // bytes written at P for a record that starts at stream position Start.
  static qint64 RecordLength(const TWortItem* Word);
  static void WriteRecord(char* P, qint64 Start, TWortItem* Word);
  // Reads the plain word record at P (Avail bytes there, the record at stream position
  // Start) into a new item; its length, or 0 when it is not of the plain form.
  qint64 ReadPlainRecord(const char* P, qint64 Avail, qint64 Start);
  // Reserves the room of the whole list before writing it (hundreds of megabytes at a
  // hundred thousand mails, which growing step by step would copy over and over).
  bool SaveToStream(TMemoryStream& F, const QByteArray& IgnoreProperty = QByteArray()) override;

  // The mail IDs that the words of this list refer to by number.
  const std::shared_ptr<TMailIDPool>& Pool() const { return FPool; }

 private:
  // A word whose records have the plain form (as the generic writer writes a word with no
  // more than its references: IntegerA 0 and nothing after the mail ID) is read and written
  // here, without an item per reference; any other goes through the generic record walk.
  bool readItemDirectly(TMemoryStream& F) override;
  bool writeItemDirectly(TMemoryStream& F, TStreamableCollectionItem* Item) override;
  void keepForms();
  void forgetForms();
  QByteArray FKey;
  std::vector<QString> FTexts;
  // The compared form of every word (SearchMaskForm), and the item numbers sorted by it.
  std::vector<QString> FForms;
  std::vector<int> FSortedForms;
  // Case-folded word -> first item of that word, for the items [0, FHashed).
  QHash<QByteArray, TWortItem*> FByWort;
  int FHashed = 0;
  std::shared_ptr<TMailIDPool> FPool;
};

class TQuicklistItem : public TVisibleCollectionItem {
  VELMORA_CLASS(TQuicklistItem, TVisibleCollectionItem)
 public:
  explicit TQuicklistItem(TCollection* Collection) : TVisibleCollectionItem(Collection) {}
  // Not owned.
  TWortItem* WortItem = nullptr;
};

class TQuicklist : public TVisibleCollection {
  VELMORA_CLASS(TQuicklist, TVisibleCollection)
  VELMORA_COLLECTION_ITEMS(TQuicklistItem)
 public:
  TQuicklist() : TVisibleCollection(ItemClassOf<TQuicklistItem>()) {}
};

class TSearchManager : public TStreamableClass {
  VELMORA_CLASS(TSearchManager, TStreamableClass)
 public:
  // Scoped to the index: the event hub has an event type of the same name.
  using TOnNewWort = std::function<void(TPersistent* Sender, const QByteArray& Wort)>;
  using TOnNewMail = std::function<void(TPersistent* Sender, TMailKonto* MailKonto, TMail* Mail)>;

  explicit TSearchManager(TPersistent* AOwner = nullptr);
  ~TSearchManager() override;

  VELMORA_FIELD_CHILD(TWortItems, WortItems)
  VELMORA_FIELD(double, LastBuild)
  TOnNewWort OnNewWort;
  TOnNewMail OnNewMail;

  double StartTime = 0;
  double EndTime = 0;
  bool StopIndex = false;
  TQuicklist* Quicklist() const { return FQuicklist.get(); }

  // Indexes one mail and marks it indexed. Only the service's index is stored: the client
  // (a program whose RunningAsService hook says false) keeps its marks here instead of in the
  // mail's stored HasDocumentsScan.
  void ReBuildMail(TMail* Mail);
  // Indexes the mails not yet indexed; with DoClear, empties the index and indexes every mail.
  void ReBuild(bool DoClear);
  // The mail is indexed: by the service (its stored mark) or by this index.
  bool IsIndexed(const TMail* Mail) const;
  bool Unwichtig(const QByteArray& S) const;
  // Words matching the search mask (wildcards * and ?, case and umlaut spellings ignored).
  void FillQuicklist(const QString& Wort);
  bool FoundMailID(const QByteArray& MailID);

  // Adds the words of an 8-bit text for the mail ID (the tokenizer of ReBuildMail).
  void AddText(const QByteArray& Text, const QByteArray& MailID);

  bool LoadFromStream(TMemoryStream& F) override;

  // The index file ("SearchEngine.bin") written and read piece by piece, byte for byte as
  // the generic record walk of TStreamableClass writes and reads it: at a hundred thousand
  // mails it holds 200 MB, which the generic way copies through a buffer of the whole file
  // each time. A key handler, a changed record form or a file the direct reader does not
  // take whole (a damaged one too) goes the generic way.
  bool SaveToFile(const QString& FileName);
  bool LoadFromFile(const QString& FileName);

 private:
  void handleWord(QByteArrayView View, const QByteArray& MailID);
  void indexAttachment(const QString& FileName, const QByteArray& Bytes, const QByteArray& Charset,
                       bool AlwaysUtf8, const QByteArray& MailID);
  void forgetLookups();
  // The stored forms of the manager, word and mail reference records are the ones the
  // direct file reader and writer know.
  bool directFileForm() const;
  bool saveDirectly(const QString& FileName);
  // False when the file must be read the generic way; the index is then not yet touched or
  // left for that reader to empty.
  bool loadDirectly(const QString& FileName);

  std::unique_ptr<TQuicklist> FQuicklist;
  // Mails indexed by this index outside the service (case kept: IDs are GUIDs).
  QSet<QByteArray> FIndexedHere;

  // The mail is listed by some word: its ID is in the word list's pool, or a word whose
  // references are items lists it (those are gathered on first use).
  bool isListed(const QByteArray& MailID);
  QSet<QByteArray> FListedAsItems;
  bool FListedBuilt = false;
  // Words already given the current mail's reference in this pass.
  QSet<const TWortItem*> FTouched;
  QByteArray FTouchedMail;
  bool FTouchedWasListed = false;
  QByteArray FWordBuf;
  mutable QByteArray FKey;
  // The mails of the quick list's words (built on first query): an open hash table of the
  // folded hashes of their IDs with their numbers in the word list's pool, and the
  // case-folded IDs of words whose references are items.
  std::vector<size_t> FQuickHashes;
  std::vector<quint32> FQuickNumbers;
  QSet<QByteArray> FQuickFolded;
  bool FQuickBuilt = false;
};

extern TSearchManager* SearchManager;

// When S holds a byte of the UTF-8 forms of the German umlauts and sharp s (C3, A4, B6, 9C,
// 9F, BC), S is read as UTF-8 and given back in the system code page; else unchanged.
QByteArray DecodeUTF8IfEncoded(const QByteArray& S);

// The text preparation of the index (no GUI HTML engine here): the visible text of an HTML
// text in the system code page (tags dropped, script and style content left out, character
// references resolved, block ends as line breaks).
QByteArray HtmlInnerText(const QByteArray& Html);
// The text of a document by its extension (upper case, no dot): HTML/HTM and XML give their
// inner text, every other extension is read as plain text, and bytes that look binary (NUL
// bytes, or mostly control bytes) give an empty text.
QByteArray DocumentToText(const QString& Extension, const QByteArray& Bytes);
// Makes a converter's text safe to pass through HtmlInnerText unchanged.
QByteArray PrepareIndexText(const QByteArray& Text);
