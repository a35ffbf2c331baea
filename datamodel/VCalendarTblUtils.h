#pragma once
// iCalendar text as a small tree: the calendar owns its blocks (one per BEGIN/END pair,
// nested), a block its property lines, a line its name parameters and its value parts.
// The tree keeps the text as it stood in the file (8-bit, values still escaped, parameter
// values with their quotes); the property readers unescape. Reading unfolds lines, honours
// quoted parameter values and escaped separators, and is bounded in size and depth; writing
// folds at 75 octets without cutting a UTF-8 sequence.
#include <QByteArray>
#include <QString>
#include <memory>

#include "MailKontenTblUtils.h"
#include "StreamClasses.h"

// The answer to an invitation (TTerminAntwort, with the mail record): its display text.
QString TerminAntwortToString(TTerminAntwort Value);

// Limits of the reader: larger texts, longer unfolded lines or deeper nesting are refused
// with an error entry (what was read so far stays).
inline constexpr qsizetype VCalendarMaxTextSize = 64 * 1024 * 1024;
inline constexpr qsizetype VCalendarMaxLineLength = 8 * 1024 * 1024;
inline constexpr int VCalendarMaxDepth = 16;
inline constexpr int VCalendarMaxParameters = 256;  // per line, names and value parts each
inline constexpr int VCalendarFoldOctets = 75;

// The product identifier of every iCalendar text this program writes: the deployment
// setting "ICalendarPRODID".
QByteArray VCalendarProdID();
inline constexpr const char* VCalendarProdIDSettingKey = "ICalendarPRODID";
inline constexpr const char* VCalendarProdIDDefault = "-//Velmora VelmoraMail/";

// TEXT escaping: backslash, ";", "," and line breaks (CR LF, CR, LF become "\n").
QByteArray VCalendarEscapeText(const QByteArray& Text);
// The reverse: "\\", "\;", "\,", "\n" and "\N" (line break as LF); an unknown escape keeps
// its character.
QByteArray VCalendarUnescapeText(const QByteArray& Text);
// A parameter value as written: in double quotes when it holds ":", ";" or ","; a double
// quote (which no parameter value may hold) becomes "'". Control characters are dropped.
QByteArray VCalendarParamValue(const QByteArray& Value);
// One content line folded at 75 octets (continuations start with a blank), every physical
// line ended by CR LF. A UTF-8 sequence is never cut.
QByteArray VCalendarFoldLine(const QByteArray& Line);
// Value text for a "utf-8" text: kept when it already is valid UTF-8, else read as the
// system code page and converted.
QByteArray VCalendarToUtf8(const QByteArray& Value);
// yyyymmddThhnnss of a local day count (no zone mark).
QByteArray VCalendarDateTime(double aDateTime);
// The same moment in UTC with "Z", as the time stamps of an event (CREATED, DTSTAMP,
// LAST-MODIFIED) must be written.
QByteArray VCalendarUtcDateTime(double aDateTime);

class TVParameter : public TVisibleCollectionItem {
  VELMORA_CLASS(TVParameter, TVisibleCollectionItem)
 public:
  explicit TVParameter(TCollection* Collection) : TVisibleCollectionItem(Collection) {}
  // Drawn from the tree's own blocks (a large calendar makes very many of them).
  static void* operator new(size_t Size);
  static void operator delete(void* Object, size_t Size);
  VELMORA_FIELD(QByteArray, ParaName)
  VELMORA_FIELD(QByteArray, ParaValue)

 private:
  friend class TVCalendar;
};

class TVParameters : public TVisibleCollection {
  VELMORA_CLASS(TVParameters, TVisibleCollection)
  VELMORA_COLLECTION_ITEMS(TVParameter)
 public:
  TVParameters() : TVisibleCollection(ItemClassOf<TVParameter>()) {}

  // ParaValue of the first parameter when not empty, else its ParaName.
  QByteArray FirstValue() const;
  // ParaValue of the first parameter named aName (without case); empty when none.
  QByteArray ValueOfName(const QByteArray& aName) const;
  // In the first parameter whose ParaName holds "MAILTO" (any case): after its first ":"
  // up to the next ":".
  QByteArray GetEmailAddress() const;
  // ParaName or ParaName=ParaValue, joined by ";".
  QByteArray DisplayValues() const;
};

class TVBlock;
class TVBlocks;

class TVBlockItem : public TVisibleCollectionItem {
  VELMORA_CLASS(TVBlockItem, TVisibleCollectionItem)
 public:
  explicit TVBlockItem(TCollection* Collection);
  // Drawn from the tree's own blocks (a large calendar makes very many of them).
  static void* operator new(size_t Size);
  static void operator delete(void* Object, size_t Size);

  VELMORA_FIELD(QByteArray, ItemName)
  // Most lines carry no name parameters: their list is made when first changed, and a line
  // without one reads (and is stored) as with an empty list.
  TVParameters& NameParameters() { return *NameParametersMade(); }
  const TVParameters& NameParameters() const { return *NameParametersMade(); }
  TVParameters* NameParametersMade() const;
  // Whether the line has name parameters (without making the list).
  bool HasNameParameters() const { return FNameParameters && FNameParameters->Count() > 0; }
  VELMORA_FIELD_OBJECT(TVParameters, ValueParameters)
  QByteArray Delimiter = QByteArrayLiteral(":");

  // The block that holds the line (nullptr for a free line).
  TVBlock* ParentBlock() const;
  // ItemName up to the first ";".
  QByteArray Name() const;
  // ItemName := aName; the value becomes one part with ParaName aValue.
  void SetNameAndValue(const QByteArray& aName, const QByteArray& aValue);
  // Adds one name parameter.
  TVParameter* AddNameParameter(const QByteArray& aName, const QByteArray& aValue);
  QByteArray NamePlusPara() const;
  QByteArray ValueParas() const { return FValueParameters.DisplayValues(); }

 protected:
  mutable std::unique_ptr<TVParameters> FNameParameters;

 private:
  friend class TVCalendar;
};

class TVBlockItems : public TVisibleCollection {
  VELMORA_CLASS(TVBlockItems, TVisibleCollection)
  VELMORA_COLLECTION_ITEMS(TVBlockItem)
 public:
  TVBlockItems() : TVisibleCollection(ItemClassOf<TVBlockItem>()) {}
  TVBlock* OwnerBlock = nullptr;

  TVBlockItem* AddAndValues(const QByteArray& aName, const QByteArray& aValue);
  // The first line whose Name() equals aName (without case); nullptr when none.
  TVBlockItem* VBlockItemOfName(const QByteArray& aName) const;
};

class TVBlock : public TVisibleCollectionItem {
  VELMORA_CLASS(TVBlock, TVisibleCollectionItem)
 public:
  explicit TVBlock(TCollection* Collection);
  ~TVBlock() override;
  // Drawn from the tree's own blocks (a large calendar makes very many of them).
  static void* operator new(size_t Size);
  static void operator delete(void* Object, size_t Size);

  VELMORA_FIELD(QByteArray, ItemName)
  VELMORA_FIELD(QByteArray, ItemValue)
  VELMORA_FIELD_OBJECT(TVBlockItems, VBlockItems)
  // Blocks nest blocks, so the list is held through a pointer (FVBlocks, below); the
  // accessors still hand out the list itself, as TVCalendar's do.
  TVBlocks& VBlocks() { return *FVBlocks; }
  const TVBlocks& VBlocks() const { return *FVBlocks; }
  QByteArray Delimiter = QByteArrayLiteral(":");

  void SetNameAndValue(const QByteArray& aName, const QByteArray& aValue);
  QByteArray DisplayNameAndValue() const { return FItemName + Delimiter + FItemValue; }
  QByteArray DisplayChildsCr() const;

  // The block's own DTSTART / DTEND as local day counts (zone ignored); 0 when missing.
  double GetStartDateTime() const;
  double GetEndDateTime() const;
  // The block's own SUMMARY and UID, unescaped; empty when missing.
  QByteArray GetSummery() const;
  QByteArray GetUId() const;

 private:
  friend class TVCalendar;
  std::unique_ptr<TVBlocks> FVBlocks;
};

class TVBlocks : public TVisibleCollection {
  VELMORA_CLASS(TVBlocks, TVisibleCollection)
  VELMORA_COLLECTION_ITEMS(TVBlock)
 public:
  TVBlocks() : TVisibleCollection(ItemClassOf<TVBlock>()) {}
};

class TVCalendar : public TStreamableClass {
  VELMORA_CLASS(TVCalendar, TStreamableClass)
 public:
  explicit TVCalendar(TPersistent* AOwner = nullptr);

  VELMORA_FIELD_OBJECT(TVBlocks, VBlocks)
  // The first block (the VCALENDAR); nullptr when there is none.
  TVBlock* RootBlock() const { return FVBlocks.Count() ? FVBlocks.GetItem(0) : nullptr; }

  // Parses an iCalendar text into the tree; false (with an error entry) when the text was
  // refused or reading stopped early. An empty text does nothing.
  bool Load(const QByteArray& Bytes);
  // The text of the root block, CR LF line ends, folded; with Encoding "utf-8" the values
  // are made UTF-8. Empty without a block.
  QByteArray WriteBytes(const QString& Encoding = QString()) const;
  // False without a block or when the file cannot be written (error entry).
  bool SaveICSToFile(const QString& FileName, const QString& Encoding = QString()) const;
  static QByteArray StringToISO8859_1(const QByteArray& S) { return S; }
  void WriteToProtocol() const;
  // Why the last Load stopped; empty after a complete read.
  QString LastError;

  TVBlock* VBlockOfName(const QByteArray& aName) const;
  TVBlock* VBlockOfValue(const QByteArray& aValue) const;
  TVBlock* VBlockOfID(const QByteArray& aID) const;
  TVBlockItem* VBlockItemOfEvent(const QByteArray& aName) const;
  bool HasAttendees() const { return VBlockItemOfEvent("ATTENDEE") != nullptr; }

  QByteArray VERSION() const;
  QByteArray PRODID() const;
  // METHOD (named apart from Qt's METHOD macro).
  QByteArray METHODValue() const;
  double CREATED() const;
  double LASTMODIFIED() const;
  double DTSTAMP() const;
  double DTSTART() const;
  double DTEND() const;
  QByteArray UID() const;
  QByteArray SUMMARY() const;
  QByteArray PRIORITY() const;
  QByteArray SEQUENCE() const;
  QByteArray TRANSP() const;
  QByteArray CATEGORIES() const;
  QByteArray DESCRIPTION() const;
  QByteArray DESCRIPTIONAlternate() const;
  QByteArray COMMENT() const;
  QByteArray CLASSS() const;
  QByteArray LOCATION() const;
  QByteArray ORGANIZER(bool WithSpitzeKlammenOrHTML) const;
  static QByteArray AttendeeFullName(const TVBlockItem* VBlockItem, bool WithSpitzeKlammenOrHTML);
  QString DisplayDateRange() const;

 private:
  QByteArray rootValue(const char* aName) const;
  QByteArray eventValue(const char* aName) const;
};
