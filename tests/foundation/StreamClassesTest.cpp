// The binary record form, its string form, collections and the record-file layer.
// Expected bytes are written out by hand from the record layout: end position, then one
// value per stored property, base class first.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>
#include <cmath>
#include <utility>

#include "CryptUtils.h"
#include "ProtocolCapture.h"
#include "SpeicherManagerUtils.h"
#include "StreamClasses.h"
#include "TestSupport.h"

using testsupport::hex;
using testsupport::ProtocolCapture;

namespace {

// The ordinals 0, 1 and 2 are what gets stored. fBlau by itself is written as 2; in a TSet each
// member is a bit, so {fGruen, fBlau} becomes 2 + 4 = 6.
enum TFarbe : qint32 { fRot, fGruen, fBlau };

}  // namespace

VELMORA_ENUM_NAMES(TFarbe, "fRot", "fGruen", "fBlau");

namespace {

class TInner : public TStreamableClass {
  VELMORA_CLASS(TInner, TStreamableClass)
 public:
  using TStreamableClass::TStreamableClass;
  VELMORA_FIELD_PUBLIC(qint32, Value)
};

class TRow : public TVisibleCollectionItem {
  VELMORA_CLASS(TRow, TVisibleCollectionItem)
 public:
  explicit TRow(TCollection* Collection) : TVisibleCollectionItem(Collection) {}
  VELMORA_FIELD_PUBLIC(QByteArray, Text)
  VELMORA_FIELD_PUBLIC(std::unique_ptr<TInner>, Inner, std::make_unique<TInner>())
};

class TRows : public TVisibleCollection {
  VELMORA_CLASS(TRows, TVisibleCollection)
  VELMORA_COLLECTION_ITEMS(TRow)
 public:
  TRows() : TVisibleCollection(ItemClassOf<TRow>()) {}
};

class TAll : public TStreamableClass {
  VELMORA_CLASS(TAll, TStreamableClass)
 public:
  // Rows is a pointer with no default object in its declaration, so the constructor has to make
  // it; fill() and the tests dereference it without a check.
  TAll() { Rows = std::make_unique<TRows>(); }
  VELMORA_FIELD_PUBLIC(qint32, Int)
  VELMORA_FIELD_PUBLIC(bool, Bool)
  VELMORA_FIELD_PUBLIC(double, Dbl)
  VELMORA_FIELD_PUBLIC(QByteArray, Ansi)
  VELMORA_FIELD_PUBLIC(QString, Wide)
  VELMORA_FIELD_PUBLIC(TSet<TFarbe>, Farben)
  VELMORA_FIELD_PUBLIC(qint64, Big)
  VELMORA_FIELD_PUBLIC(TInner, Nested)
  VELMORA_FIELD_PUBLIC(std::unique_ptr<TRows>, Rows)
  VELMORA_FIELD_PUBLIC(QStringList, Lines)
  VELMORA_FIELD_PUBLIC(TMemoryStream, Stream)
  VELMORA_FIELD_PUBLIC(float, Single)
  VELMORA_FIELD_PUBLIC(TFarbe, Farbe, fRot)
  VELMORA_FIELD_PUBLIC(QByteArray, Hidden)  // listed, never stored
};

// A later version of TInner: one more property at the end.
class TInnerV2 : public TStreamableClass {
  VELMORA_CLASS(TInnerV2, TStreamableClass)
 public:
  // Value stays first and keeps its type, so apart from the end position a TInner record is the
  // beginning of this one. With Extra in front of it, both classes would misread each other's
  // records.
  VELMORA_FIELD_PUBLIC(qint32, Value)
  VELMORA_FIELD_PUBLIC(QByteArray, Extra, "default")
};

class TBaseP : public TStreamableClass {
  VELMORA_CLASS(TBaseP, TStreamableClass)
 public:
  VELMORA_FIELD_PUBLIC(qint32, X)
};

// Publishes X of its base again: stored once for each class that publishes it.
class TDerivedP : public TBaseP {
  VELMORA_CLASS(TDerivedP, TBaseP)
 public:
  VELMORA_FIELD_PUBLIC(qint32, Y)
};

}  // namespace

// The order inside a list is the order in the bytes, so inserting, removing or swapping entries
// changes the format. Properties of the base come first without being listed again, which is why
// Integer1 appears in the bytes but not here.
VELMORA_PROPERTIES(TInner, published<&Self::Value>("Value"))
// clang-format off
VELMORA_PROPERTIES(TRow,
    published<&Self::Text>("Text"),
    published<&Self::Inner>("Inner"))
// clang-format on
VELMORA_PROPERTIES(TRows)
// clang-format off
VELMORA_PROPERTIES(TAll,
    published<&Self::Int>("Int"),
    published<&Self::Bool>("Bool"),
    published<&Self::Dbl>("Dbl"),
    published<&Self::Ansi>("Ansi"),
    published<&Self::Wide>("Wide"),
    published<&Self::Farben>("Farben"),
    published<&Self::Big>("Big"),
    published<&Self::Nested>("Nested"),
    published<&Self::Rows>("Rows"),
    published<&Self::Lines>("Lines"),
    published<&Self::Stream>("Stream"),
    published<&Self::Single>("Single"),
    published<&Self::Farbe>("Farbe"),
    publicProperty<&Self::Hidden>("Hidden"))
// clang-format on
// clang-format off
VELMORA_PROPERTIES(TInnerV2,
    published<&Self::Value>("Value"),
    published<&Self::Extra>("Extra"))
// clang-format on
VELMORA_PROPERTIES(TBaseP, published<&Self::X>("X"))
// clang-format off
VELMORA_PROPERTIES(TDerivedP,
    published<&Self::X>("X"),
    published<&Self::Y>("Y"))
// clang-format on

namespace {

// The values are ones whose bytes reveal mistakes: 0x01020304 shows a wrong byte order, \xC4\x81 a
// conversion of the 8-bit text. The offsets in goldenAll() and in the tests that patch it depend
// on the lengths used here.
void fill(TAll& a) {
  a.Int = 0x01020304;
  a.Bool = true;
  a.Dbl = 1.5;
  a.Ansi = QByteArray("\xC4\x81", 2);
  a.Wide = QStringLiteral("A\u00E9");
  a.Farben = {fGruen, fBlau};
  a.Big = 0x0102030405060708LL;
  a.Nested.Value = 7;
  TRow* row = a.Rows->Add();
  row->SetGUID("G");
  row->SetID("I");
  row->Text = "ab";
  // A new row owns a TInner by default. Dropping it covers the null pointer, for which nothing is
  // written. Inner stands last, so the reader meets the item's end at 111 before it would look for
  // one.
  row->Inner.reset();
  a.Lines = QStringList{"a", "b"};
  a.Stream.Write("xyz", 3);
  a.Single = 1.5f;
  a.Farbe = fBlau;
  a.Hidden = "never stored";
}

// The record of fill(), by hand.
QByteArray goldenAll() {
  // End positions count from the start of the bytes and not from their own record: Nested begins
  // at 50 and takes 12 bytes, so it holds 62. The row begins at 66 and takes 45 bytes, so it holds
  // 111.
  return hex(
      "8C 00 00 00"                          // 0: end position 140
      "00 00 00 00"                          // 4: Integer1 (TStreamableClass)
      "04 03 02 01"                          // 8: Int
      "01 00 00 00"                          // 12: Bool true
      "00 00 00 00 00 00 F8 3F"              // 16: Dbl 1.5
      "02 00 00 00 C4 81"                    // 24: Ansi, bytes as they are
      "02 00 00 00 41 00 E9 00"              // 30: Wide, UTF-16LE
      "06 00 00 00"                          // 38: Farben {fGruen, fBlau}
      "08 07 06 05 04 03 02 01"              // 42: Big
      "3E 00 00 00 00 00 00 00 07 00 00 00"  // 50: Nested: end 62, Integer1, Value
      "01 00 00 00"                          // 62: Rows: one item
      "6F 00 00 00"                          // 66: item end 111
      "00 00 00 00"                          //     IntegerA
      "01 00 00 00 31"                       //     Version "1"
      "01 00 00 00 47"                       //     GUID "G"
      "01 00 00 00 49"                       //     ID "I"
      "00 00 00 00"                          //     IntegerB
      "00 00 00 00"                          //     Marked false
      "00 00 00 00"                          //     UserColor
      "FF FF FF FF"                          //     ImageIndex -1
      "02 00 00 00 61 62"                    //     Text; Inner is null: nothing
      "06 00 00 00 61 0D 0A 62 0D 0A"        // 111: Lines
      "03 00 00 00 78 79 7A"                 // 121: Stream
      "00 00 00 00 00 00 F8 3F"              // 128: Single as a double
      "02 00 00 00");                        // 136: Farbe fBlau
}

}  // namespace

TEST(StreamClasses, WritesEveryKindAsTheLayoutSays) {
  TAll a;
  fill(a);
  EXPECT_EQ(a.SaveToString().toHex(' '), goldenAll().toHex(' '));
}

TEST(StreamClasses, ReadsEveryKindBack) {
  TAll b;
  b.Rows->Add();  // replaced by the load
  ASSERT_TRUE(b.LoadFromString(goldenAll()));
  EXPECT_EQ(b.Int, 0x01020304);
  EXPECT_TRUE(b.Bool);
  EXPECT_EQ(b.Dbl, 1.5);
  EXPECT_EQ(b.Ansi, QByteArray("\xC4\x81", 2));
  EXPECT_EQ(b.Wide, QStringLiteral("A\u00E9"));
  EXPECT_EQ(b.Farben, (TSet<TFarbe>{fGruen, fBlau}));
  EXPECT_EQ(b.Big, 0x0102030405060708LL);
  EXPECT_EQ(b.Nested.Value, 7);
  ASSERT_EQ(b.Rows->Count(), 1);
  EXPECT_EQ(b.Rows->GetItem(0)->ID(), "I");
  EXPECT_EQ(b.Rows->GetItem(0)->Text, "ab");
  EXPECT_EQ(b.Rows->GetItem(0)->ImageIndex(), -1);
  EXPECT_EQ(b.Lines, (QStringList{"a", "b"}));
  EXPECT_EQ(b.Stream.Bytes(), "xyz");
  EXPECT_EQ(b.Single, 1.5f);
  EXPECT_EQ(b.Farbe, fBlau);
  EXPECT_FALSE(b.IsReadOnly());
}

TEST(StreamClasses, EmptyTextsAndEmptyCollectionAreZeroCounts) {
  TRows rows;
  EXPECT_EQ(rows.SaveToString(), hex("00 00 00 00"));
  TInnerV2 v;
  v.Extra.clear();
  EXPECT_EQ(v.SaveToString(), hex("10 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00"));
}

TEST(StreamClasses, OlderRecordKeepsNewPropertiesAtTheirDefaults) {
  TInner old;
  old.Value = 5;
  TInnerV2 v2;
  // The TInner record ends at 12, right after Value. Reading stops at that end, so Extra is left
  // as it was initialised.
  ASSERT_TRUE(v2.LoadFromString(old.SaveToString()));
  EXPECT_EQ(v2.Value, 5);
  EXPECT_EQ(v2.Extra, "default");
  EXPECT_FALSE(v2.IsReadOnly());
}

TEST(StreamClasses, NewerRecordIsSkippedToItsEndAndMarksReadOnly) {
  // Two TInnerV2 records in one stream, read by the older class.
  TInnerV2 a, b;
  a.Value = 1;
  b.Value = 2;
  TMemoryStream F;
  ASSERT_TRUE(a.SaveToStream(F));
  ASSERT_TRUE(b.SaveToStream(F));
  F.SetPosition(0);
  TInner x, y;
  // With Extra "default" one record takes 4 + 4 + 4 + 4 + 7 = 23 bytes. x reads its values up to
  // 12, then the stream is moved on to 23; without that, y would take the length of Extra for its
  // end position.
  ASSERT_TRUE(x.LoadFromStream(F));
  EXPECT_TRUE(x.IsReadOnly());
  ASSERT_TRUE(y.LoadFromStream(F));
  EXPECT_EQ(x.Value, 1);
  EXPECT_EQ(y.Value, 2);
  EXPECT_EQ(F.Position(), F.Size());
}

TEST(StreamClasses, RepublishedPropertyIsStoredOncePerClass) {
  TDerivedP d;
  d.X = 3;
  d.Y = 4;
  EXPECT_EQ(d.SaveToString(), hex("14 00 00 00  00 00 00 00  03 00 00 00  03 00 00 00  04 00 00 00"));
  TDerivedP e;
  // Writing one field twice gives equal copies, so differing ones, 1 and 9, have to be made by
  // hand to see which of them counts.
  ASSERT_TRUE(e.LoadFromString(hex("14 00 00 00  00 00 00 00  01 00 00 00  09 00 00 00  04 00 00 00")));
  EXPECT_EQ(e.X, 9);  // read twice; the second value wins
  EXPECT_EQ(e.Y, 4);
}

TEST(StreamClasses, EndPositionsAreAbsoluteInsideATableFile) {
  TRows rows;
  for (int i = 0; i < 2; ++i) {
    TRow* r = rows.Add();
    r->SetGUID("G");
    r->SetID(QByteArray::number(i));
    r->Inner->Value = 10 + i;
  }
  // The first row starts at 4, behind the count, and takes 55 bytes, so it ends at 59 (3B). The
  // second runs from 59 to 114 (72). Inner is the last property, so a row and its Inner share one
  // end.
  const QByteArray item0 =
      hex("3B 00 00 00 00 00 00 00 01 00 00 00 31 01 00 00 00 47 01 00 00 00 30"  // 4..59
          "00 00 00 00 00 00 00 00 00 00 00 00 FF FF FF FF 00 00 00 00"
          "3B 00 00 00 00 00 00 00 0A 00 00 00");  // Inner: 47..59
  const QByteArray item1 =
      hex("72 00 00 00 00 00 00 00 01 00 00 00 31 01 00 00 00 47 01 00 00 00 31"  // 59..114
          "00 00 00 00 00 00 00 00 00 00 00 00 FF FF FF FF 00 00 00 00"
          "72 00 00 00 00 00 00 00 0B 00 00 00");  // Inner: 102..114
  EXPECT_EQ(rows.SaveToString().toHex(' '), (hex("02 00 00 00") + item0 + item1).toHex(' '));

  // The string form of the second item alone starts at 0.
  TRow* second = rows.GetItem(1);
  // The same row written on its own ends at 55 (37) instead of 114. Bytes cut out of a table's
  // string still hold the table's positions and are not the same as an item's own string.
  EXPECT_EQ(second->SaveToString().left(4), hex("37 00 00 00"));
  TRows copy;
  ASSERT_TRUE(copy.LoadFromString(rows.SaveToString()));
  ASSERT_EQ(copy.Count(), 2);
  EXPECT_EQ(copy.GetItem(1)->Inner->Value, 11);
  EXPECT_FALSE(copy.Changed);
  EXPECT_FALSE(copy.GetItem(1)->Changed);
}

TEST(StreamClasses, SaveIsRefusedDuringGlobalApplicationError) {
  TInner a;
  TMemoryStream F;
  // The flag sits in the shared SpeicherManager, so it outlives this test unless it is cleared
  // below. The checks in between are EXPECT, because a failing ASSERT would return before that
  // line and leave saving refused for later tests.
  SpeicherManager->SetGlobalApplicationError(true);
  EXPECT_FALSE(a.SaveToStream(F));
  EXPECT_TRUE(a.SaveToString().isEmpty());
  TRows rows;
  EXPECT_FALSE(rows.SaveToStream(F));
  SpeicherManager->SetGlobalApplicationError(false);
  EXPECT_EQ(F.Size(), 0);
}

TEST(StreamClasses, SizeEstimateCountsValuesAndNestedRecords) {
  TAll a;
  fill(a);
  // Integer1 4, Int 4, Bool 4, Dbl 8, Ansi 4+2, Wide 4+2*2, Farben 4, Big 8, Nested 8,
  // Rows 4 + item (4 + 5 + 5 + 5 + 4 + 4 + 4 + 4 + 6), Lines and Stream 0, Single 8, Farbe 4.
  EXPECT_EQ(a.Size(), 111);
  // The estimate is 29 below the 140 bytes of the record: three end positions (12), Lines (10) and
  // Stream (7) are not counted. Leaving out rows takes away 45, the item count plus 41 for the one
  // row.
  EXPECT_EQ(StreamableClassSize(&a, "rows"), 111 - 45);
}

TEST(StreamClasses, IgnoredClassAndEmptiedProperty) {
  TAll a;
  fill(a);
  TMemoryStream F;
  ASSERT_TRUE(SaveStreamableClassToStream(&a, F, "ROWS", "ansi"));
  QByteArray expected = goldenAll();
  // Cut from the back, so 62 and 24 are still offsets of goldenAll(). Shortening Ansi from six
  // bytes to four then moves what follows, so Nested's end position is found at 48 and not at 50.
  expected.remove(62, 49);                      // no Rows at all
  expected.replace(24, 6, hex("00 00 00 00"));  // Ansi written empty
  expected.replace(0, 4, hex("59 00 00 00"));   // 140 - 49 - 2 = 89
  expected.replace(48, 4, hex("3C 00 00 00"));  // Nested moved up by 2: ends at 60
  EXPECT_EQ(F.Bytes().toHex(' '), expected.toHex(' '));

  TAll b;
  bool readOnly = false;
  F.SetPosition(0);
  // The reader has to leave out the same part as the writer. Otherwise it would take the length of
  // Lines, 6, for the number of rows.
  ASSERT_TRUE(LoadStreamableClassFromStream(&b, F, readOnly, "Rows"));
  EXPECT_FALSE(readOnly);
  EXPECT_EQ(b.Lines, (QStringList{"a", "b"}));
  EXPECT_EQ(b.Rows->Count(), 0);
}

TEST(StreamClasses, StringListTextKeepsEveryByte) {
  QByteArray all;
  for (int i = 1; i < 256; ++i)
    if (i != '\r' && i != '\n') all.append(char(i));
  // CRLF, LF and CR each end a line when reading, while writing puts CRLF after each line, the
  // last one included. A text with mixed breaks therefore comes back in one form and not byte for
  // byte.
  const QStringList list = TextToStringList(all + "\r\nzwei\ndrei\rvier");
  ASSERT_EQ(list.size(), 4);
  EXPECT_EQ(StringListToText(list), all + "\r\nzwei\r\ndrei\r\nvier\r\n");
  // A blank line between two breaks is kept as an empty entry, but the final break opens no
  // further one, so writing and reading again does not make the list grow.
  EXPECT_EQ(TextToStringList("a\r\n\r\nb\r\n"), (QStringList{"a", "", "b"}));
  EXPECT_TRUE(TextToStringList("").isEmpty());
}

TEST(StreamClasses, SettersAndLoadsSignalChangesOnlyForNewValues) {
  TInner a;
  int changes = 0;
  a.OnChange = [&](TPersistent* Sender) {
    EXPECT_EQ(Sender, &a);
    ++changes;
  };
  a.SetInteger1(0);
  EXPECT_EQ(changes, 0);
  EXPECT_FALSE(a.Changed);
  a.SetInteger1(5);
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(a.Changed);
  a.Changed = false;
  ASSERT_TRUE(a.LoadFromString(hex("0C 00 00 00 05 00 00 00 09 00 00 00")));
  EXPECT_EQ(changes, 2);   // Integer1 unchanged, Value 0 -> 9
  EXPECT_TRUE(a.Changed);  // a load from a string keeps Changed
}

namespace {

// One field of each shape of the stored-field family.
class TFamily : public TStreamableClass {
  VELMORA_CLASS(TFamily, TStreamableClass)
 public:
  VELMORA_FIELD(double, Wert, 1.5)
  VELMORA_FIELD_OWN_SETTER(qint32, Stufe, 7)
  void SetStufe(qint32 Value) { FStufe = Value; }
  VELMORA_FIELD_PUBLIC(QByteArray, Text, "a")
  VELMORA_FIELD_OBJECT(TInner, Inner, this)
  VELMORA_FIELD_CHILD(TInner, Child)
  void CreateChild() { FChild = std::make_unique<TInner>(this); }
};

}  // namespace

// clang-format off
VELMORA_PROPERTIES(TFamily,
    published<&Self::FWert>("Wert"),
    published<&Self::FStufe>("Stufe"),
    published<&Self::Text>("Text"),
    published<&Self::FInner>("Inner"),
    published<&Self::FChild>("Child"))
// clang-format on

TEST(StreamClasses, FieldFamilyDefaultsChangesAndStoredForm) {
  TFamily f;
  EXPECT_EQ(f.Wert(), 1.5);
  EXPECT_EQ(f.Stufe(), 7);
  EXPECT_EQ(f.Text, "a");
  EXPECT_EQ(f.Inner().Owner(), &f);
  EXPECT_EQ(&std::as_const(f).Inner(), &f.Inner());
  EXPECT_EQ(f.Child(), nullptr);

  // The accessor setter: an equal value is no change, NaN never equals itself.
  f.SetWert(1.5);
  EXPECT_FALSE(f.Changed);
  f.SetWert(std::nan(""));
  EXPECT_TRUE(f.Changed);
  f.Changed = false;
  f.SetWert(std::nan(""));
  EXPECT_TRUE(f.Changed);
  // The class's own setter and a direct write change nothing.
  f.Changed = false;
  f.SetStufe(8);
  f.Text = "b";
  EXPECT_FALSE(f.Changed);

  // Integer1, Wert, Stufe, Text, the nested record; a missing child stores nothing.
  f.SetWert(2.0);
  // 37 bytes (25): 4 + 4 + 8 + 4 + 5 up to the end of Text and 12 for Inner. The child below adds
  // another 12, which moves the outer end to 49 (31), while Inner still ends at 37.
  EXPECT_EQ(f.SaveToString(), hex("25 00 00 00  00 00 00 00  00 00 00 00 00 00 00 40  08 00 00 00"
                                  "  01 00 00 00 62  25 00 00 00 00 00 00 00 00 00 00 00"));
  f.CreateChild();
  f.Child()->Value = 3;
  const QByteArray withChild = f.SaveToString();
  EXPECT_EQ(withChild, hex("31 00 00 00  00 00 00 00  00 00 00 00 00 00 00 40  08 00 00 00"
                           "  01 00 00 00 62  25 00 00 00 00 00 00 00 00 00 00 00"
                           "  31 00 00 00 00 00 00 00 03 00 00 00"));
  TFamily g;
  g.CreateChild();
  ASSERT_TRUE(g.LoadFromString(withChild));
  EXPECT_EQ(g.Wert(), 2.0);
  EXPECT_EQ(g.Stufe(), 8);
  EXPECT_EQ(g.Text, "b");
  EXPECT_EQ(g.Child()->Value, 3);
}

TEST(StreamClasses, AssignCopiesSameNamedPropertiesByKind) {
  TAll a;
  fill(a);
  a.Rows->GetItem(0)->Inner = std::make_unique<TInner>();  // new rows have one
  TAll b;
  b.Assign(&a);
  EXPECT_EQ(b.SaveToString(), a.SaveToString());
  EXPECT_NE(b.Rows->GetItem(0), a.Rows->GetItem(0));
  EXPECT_EQ(b.Hidden, "");  // public properties are not copied

  // Across classes: names match without case, texts convert between 8-bit and UTF-16.
  TInnerV2 v2;
  v2.Value = 42;
  v2.Extra = "\xE4";
  TRow row(nullptr);
  AssignStreamableClass(&v2, &row, false, QByteArray());
  EXPECT_EQ(row.IntegerA(), 0);
  TAll c;
  c.Nested.Value = 1;
  AssignStreamableClass(&v2, &c.Nested, false, QByteArray());
  EXPECT_EQ(c.Nested.Value, 42);
}

TEST(StreamClasses, AssignSkipsIgnoredChildClassAndGivesNewIDs) {
  TAll a;
  fill(a);
  TAll b;
  // Here the name is that of the class, TRows, in any case. The child collection is passed over
  // while a property beside it, such as Lines, is copied.
  AssignStreamableClass(&a, &b, false, "trows");
  EXPECT_EQ(b.Rows->Count(), 0);
  EXPECT_EQ(b.Lines, a.Lines);
  // With true as the third argument the copied row gets a newly drawn ID, while its GUID stays
  // that of the source.
  AssignStreamableClass(&a, &b, true, QByteArray());
  ASSERT_EQ(b.Rows->Count(), 1);
  EXPECT_EQ(b.Rows->GetItem(0)->GUID(), "G");
  EXPECT_NE(b.Rows->GetItem(0)->ID(), "I");
  EXPECT_EQ(b.Rows->GetItem(0)->ID().size(), 32);
}

TEST(StreamClasses, AssignWithoutSourceOrTargetReports) {
  ProtocolCapture capture;
  TInner a;
  AssignStreamableClass(nullptr, &a, false, QByteArray());
  AssignStreamableClass(&a, nullptr, false, QByteArray());
  EXPECT_TRUE(capture.has(ptError, "AssignStreamableClass... SourceClass = nil!"));
  EXPECT_TRUE(capture.has(ptError, "AssignStreamableClass... TargetClass = nil! TInner"));
}

// ---------------------------------------------------------------------------------------
// Broken and hostile input: every failure is a false result with an entry, never a crash.

TEST(StreamClasses, EmptyStreamReportsTheFirstRead) {
  ProtocolCapture capture;
  TInner a;
  TMemoryStream F;
  EXPECT_FALSE(a.LoadFromStream(F));
  EXPECT_TRUE(
      capture.has(ptException,
                  "LoadStreamableClassFromStream... (TInner, , Position 0) Stream-Lesefehler an Position 0"));
  EXPECT_FALSE(a.LoadFromString(QByteArray()));
}

TEST(StreamClasses, EveryTruncationFailsCleanly) {
  const QByteArray golden = goldenAll();
  // Runs from 1 to 139. Some cuts fall between two properties, such as 136, where just Farbe is
  // gone; unlike an older record these still claim an end at 140, so they have to be refused too.
  for (int n = 1; n < golden.size(); ++n) {
    TAll b;
    EXPECT_FALSE(b.LoadFromString(golden.left(n))) << n;
  }
}

TEST(StreamClasses, LengthsBeyondTheInputAreRefusedBeforeAllocating) {
  // offset is where a count or end position stands in goldenAll(), so a changed layout needs new
  // offsets here. The UTF-16 count is in 16-bit units: 3FFFFFFF of them are 7FFFFFFE bytes, which
  // still fits a qint32.
  struct Case {
    const char* name;
    int offset;
    const char* count;
  } cases[] = {
      {"8-bit text", 24, "FF FF FF 7F"},       {"UTF-16 text", 30, "FF FF FF 3F"},
      {"collection count", 62, "FF FF FF 7F"}, {"string list", 111, "00 00 00 40"},
      {"stream", 121, "FF FF FF 7F"},          {"end position", 0, "FF FF FF 7F"},
  };
  for (const Case& c : cases) {
    ProtocolCapture capture;
    QByteArray bytes = goldenAll();
    bytes.replace(c.offset, 4, hex(c.count));
    TAll b;
    EXPECT_FALSE(b.LoadFromString(bytes)) << c.name;
    EXPECT_FALSE(capture.entries.isEmpty()) << c.name;
  }
}

TEST(StreamClasses, RandomDamageNeverCrashes) {
  const QByteArray golden = goldenAll();
  // A fixed seed gives the same damage on each run, so a crash can be repeated.
  QRandomGenerator random(4711);
  for (int round = 0; round < 3000; ++round) {
    QByteArray bytes = golden;
    const int flips = 1 + int(random.bounded(4));
    for (int i = 0; i < flips; ++i) bytes[int(random.bounded(bytes.size()))] = char(random.bounded(256));
    TAll b;
    b.LoadFromString(bytes);
    TRows rows;
    // Read as a table, the first four bytes turn into the item count, 140 when undamaged, so the
    // same input also reaches the collection reader.
    rows.LoadFromString(bytes);
  }
}

namespace {

// A tree: items holding a collection of their own class.
class TNode;
class TNodes : public TStreamableCollection {
  VELMORA_CLASS(TNodes, TStreamableCollection)
 public:
  // Only declared here. TNode holds a TNodes by value and needs this class complete, while the
  // constructor needs TNode, so its body has to follow TNode.
  TNodes();
};
class TNode : public TStreamableCollectionItem {
  VELMORA_CLASS(TNode, TStreamableCollectionItem)
 public:
  explicit TNode(TCollection* Collection) : TStreamableCollectionItem(Collection) {}
  VELMORA_FIELD_PUBLIC(TNodes, Children)
};
TNodes::TNodes() : TStreamableCollection(ItemClassOf<TNode>()) {}

}  // namespace

VELMORA_PROPERTIES(TNodes)
VELMORA_PROPERTIES(TNode, published<&Self::Children>("Children"))

TEST(StreamClasses, NestingDeeperThanTheLimitIsRefused) {
  // Builds depth + 1 nested items. Each takes 12 bytes: end position, one inherited integer and
  // the count of its children. As an item is the last thing in its parent, they share one end, 4 +
  // 12 * depth + 12, which is 616 for a depth of 50.
  auto build = [](int depth) {
    QByteArray bytes = hex("01 00 00 00");
    const int size = 4 + 12 * depth + 12;
    QByteArray level = hex("00 00 00 00 00 00 00 00 01 00 00 00");
    qToLittleEndian<qint32>(size, level.data());
    for (int i = 0; i < depth; ++i) bytes += level;
    level[8] = 0;
    bytes += level;
    return bytes;
  };
  TNodes shallow;
  ASSERT_TRUE(shallow.LoadFromString(build(50)));
  ProtocolCapture capture;
  TNodes deep;
  // The lengths in these bytes are right, so it is the depth that gets them refused. Without a
  // limit, each level of nested loading would use more of the stack.
  EXPECT_FALSE(deep.LoadFromString(build(100000)));  // the deep item fails, and with it the table
  EXPECT_TRUE(capture.hasPrefix(ptException, "LoadStreamableClassFromStream... (TNode, , Position"));
}

TEST(StreamUtils, PrimitivesAndTheirFailureValues) {
  TMemoryStream F;
  EXPECT_TRUE(WriteStr(F, "abc"));
  EXPECT_TRUE(WriteStrU(F, QStringLiteral("\u20AC")));
  EXPECT_TRUE(WriteInt64(F, -2));
  EXPECT_TRUE(WriteZeroBytes(F, 3));
  EXPECT_TRUE(WriteByte(F, 0x7F));
  // 7 + 6 + 8 + 3 + 1 = 25 bytes, the position named in the error below. The length of a UTF-16
  // text counts units, so the euro sign has length 1 and takes two bytes.
  EXPECT_EQ(F.Bytes(), hex("03 00 00 00 61 62 63  01 00 00 00 AC 20  FE FF FF FF FF FF FF FF  00 00 00  7F"));
  F.SetPosition(0);
  EXPECT_EQ(ReadStr(F), "abc");
  EXPECT_EQ(ReadStrU(F), QStringLiteral("\u20AC"));
  EXPECT_EQ(ReadInt64(F), -2);
  SkipBytes(F, 3);
  EXPECT_EQ(ReadByte(F), 0x7F);
  EXPECT_EQ(ReadStr(F), "StreamReadError");
  EXPECT_EQ(ReadStrU(F), QStringLiteral("StreamReadError"));
  try {
    ReadInteger(F);
    FAIL();
  } catch (const EStreamError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Stream-Lesefehler an Position 25"));
  }
  // A partial read passes; the missing bytes stay zero.
  TMemoryStream G(hex("01 02"));
  EXPECT_EQ(ReadInteger(G), 0x0201);
  // A negative count reads as empty; a count beyond the end fails without allocating.
  TMemoryStream H(hex("FF FF FF FF  FF FF FF 7F 41"));
  EXPECT_EQ(ReadStr(H), "");
  EXPECT_EQ(ReadStr(H), "StreamReadError");
  // The refused text also moves the stream to its end, so the 41 left over is not taken for the
  // start of a next value.
  EXPECT_EQ(H.Position(), H.Size());

  TMemoryStream S;
  // With true as the last argument the text is followed by "Crypted". The helpers differ in the
  // position they leave: this one and StreamToString go to 0, StringToMemoryStream stays at the
  // end, here 2.
  StringToStreamEx("body", S, true);
  EXPECT_EQ(S.Bytes(), "bodyCrypted");
  EXPECT_EQ(S.Position(), 0);
  std::unique_ptr<TMemoryStream> M(StringToMemoryStream("xy"));
  EXPECT_EQ(M->Position(), 2);
  EXPECT_EQ(StreamToString(M.get()), "xy");
  EXPECT_EQ(M->Position(), 0);
  EXPECT_EQ(StreamToString(nullptr), "");
}

TEST(StreamUtils, WritingPastTheEndFillsTheGapWithZeros) {
  TMemoryStream F;
  F.Write("ab", 2);
  F.SetPosition(5);
  F.Write("c", 1);
  EXPECT_EQ(F.Bytes(), QByteArray("ab\0\0\0c", 6));
  F.SetPosition(1);
  F.Write("XYZ", 3);
  EXPECT_EQ(F.Bytes(), QByteArray("aXYZ\0c", 6));
  F.SetSize(2);
  EXPECT_EQ(F.Bytes(), "aX");
  EXPECT_EQ(F.Position(), 2);
}

TEST(StreamClasses, RecordsCountThemselvesWhileAlive) {
  const int before = SpeicherManager->GlobalAllocCounter();
  {
    TAll a;
    fill(a);  // the record, its nested record, its collection and one row
    // The row's Inner would be a fifth record, but fill() has dropped it.
    EXPECT_EQ(SpeicherManager->GlobalAllocCounter(), before + 4);
  }
  EXPECT_EQ(SpeicherManager->GlobalAllocCounter(), before);
}

namespace {
// The language then gives the type just the values its enumerators need, here 0 and 1. Converting
// 1000 to it is undefined, so the reader has to check the number before the cast.
enum TLoose { lEins, lZwei };  // no fixed underlying type
class TLooseRecord : public TStreamableClass {
  VELMORA_CLASS(TLooseRecord, TStreamableClass)
 public:
  VELMORA_FIELD_PUBLIC(TLoose, Wert, lZwei)
};
}  // namespace
VELMORA_ENUM_NAMES(TLoose, "lEins", "lZwei");
VELMORA_PROPERTIES(TLooseRecord, published<&Self::Wert>("Wert"))

TEST(StreamClasses, OrdinalsOutsideAnOpenEnumerationReadAsZero) {
  TLooseRecord r;
  ASSERT_TRUE(r.LoadFromString(hex("0C 00 00 00 00 00 00 00 01 00 00 00")));
  EXPECT_EQ(r.Wert, lZwei);
  ASSERT_TRUE(r.LoadFromString(hex("0C 00 00 00 00 00 00 00 E8 03 00 00")));
  EXPECT_EQ(r.Wert, lEins);
}

namespace {
class TThrowing : public TStreamableClass {
  VELMORA_CLASS(TThrowing, TStreamableClass)
 public:
  // Boom is a method published like a value, so it runs, and throws, in the middle of a save.
  // Child comes first in the list and has been handled by then, which is why the second entry
  // names TInner.
  VELMORA_FIELD_PUBLIC(TInner, Child)
  QByteArray Boom() const { throw std::runtime_error("boom"); }
};
}  // namespace
VELMORA_PROPERTIES(TThrowing, published<&Self::Child>("Child"), published<&Self::Boom>("Boom"))

TEST(StreamClasses, FailedWriteReportsStepAndChildAndLeavesThePlaceholder) {
  ProtocolCapture capture;
  TThrowing t;
  TMemoryStream F;
  EXPECT_FALSE(t.SaveToStream(F));
  EXPECT_TRUE(capture.has(ptException, "SaveStreamableClassToStream... (TThrowing 4) boom"));
  EXPECT_TRUE(capture.has(ptException, "SaveStreamableClassToStream... aChildObject = (TInner) boom"));
  // Four zero bytes are written first and replaced by the end position once the properties are
  // done. After a failure they stay, so the partial record carries no end.
  EXPECT_EQ(F.Bytes().left(4), hex("00 00 00 00"));
  EXPECT_TRUE(t.SaveToString().isEmpty());
}

// Writes into reserved room, past it, and after a jump beyond the end give the same bytes as
// without the reservation; saving a table over its earlier file reserves that file's size.
TEST(StreamClasses, ReservedRoomChangesNoWrittenByte) {
  // The writes reach 416 bytes. A reserve of 5 is passed by the first write, 16 is just filled
  // when "xy" ends, 300 runs out inside the block of 400, and 100000 is more than is needed.
  for (const qint64 reserve : {0, 5, 16, 300, 100000}) {
    SCOPED_TRACE(reserve);
    TMemoryStream F;
    F.Reserve(reserve);
    F.Write("abcdefg", 7);
    F.Write("hij", 3);
    F.SetPosition(14);
    F.Write("xy", 2);
    QByteArray big(400, 'z');
    F.Write(big.constData(), big.size());
    F.SetPosition(2);
    F.Write("C", 1);
    EXPECT_EQ(F.Size(), 416);
    EXPECT_EQ(F.Bytes(), QByteArray("abCdefghij") + QByteArray(4, '\0') + "xy" + big);
  }
  QTemporaryDir dir;
  const QString file = dir.filePath("Rows.bin");
  TRows rows;
  for (int i = 0; i < 50; ++i) rows.Add()->Text = QByteArray(40, char('a' + i % 26));
  ASSERT_TRUE(rows.SaveToFile(file));
  // The lambda's QFile closes before the second save writes to the same path.
  const QByteArray first = [&] {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }();
  // Ten rows fewer give a shorter file, so a tail left from the first save or from the reservation
  // would show in the comparison with SaveToString().
  for (int i = 0; i < 10; ++i) rows.Delete(0);
  ASSERT_TRUE(rows.SaveToFile(file));
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray second = f.readAll();
  EXPECT_EQ(second, rows.SaveToString());
  EXPECT_LT(second.size(), first.size());
}
