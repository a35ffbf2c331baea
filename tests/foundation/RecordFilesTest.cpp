// Record files: plain and enciphered bodies, the "Crypted" trailer, the key handler's
// cancel, the identifier check and atomic replacement.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "CryptUtils.h"
#include "ProtocolCapture.h"
#include "SpeicherManagerUtils.h"
#include "StreamClasses.h"
#include "TestSupport.h"

using testsupport::hex;
using testsupport::ProtocolCapture;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

class TSettings : public TStreamableClass {
  VELMORA_CLASS(TSettings, TStreamableClass)
 public:
  VELMORA_FIELD_PUBLIC(QString, Kennung, QStringLiteral("VelmoraSettings"))
  VELMORA_FIELD_PUBLIC(QByteArray, Wert)
};

class TLine : public TIDCollectionItem {
  VELMORA_CLASS(TLine, TIDCollectionItem)
 public:
  explicit TLine(TCollection* Collection) : TIDCollectionItem(Collection) {}
  VELMORA_FIELD_PUBLIC(QByteArray, Text)
  VELMORA_FIELD_PUBLIC(QByteArray, Secret)
};

class TLines : public TIDCollection {
  VELMORA_CLASS(TLines, TIDCollection)
  VELMORA_COLLECTION_ITEMS(TLine)
 public:
  TLines() : TIDCollection(ItemClassOf<TLine>()) {}
};

}  // namespace

// clang-format off
VELMORA_PROPERTIES(TSettings,
    published<&Self::Kennung>("Kennung"),
    published<&Self::Wert>("Wert"))
// clang-format on
// clang-format off
VELMORA_PROPERTIES(TLine,
    published<&Self::Text>("Text"),
    published<&Self::Secret>("Secret"))
// clang-format on
VELMORA_PROPERTIES(TLines)

namespace {

TOnGetCryptKey keyHandler(const QByteArray& key, TCryptMethode methode, bool cancel = false) {
  return [=](TPersistent*, QByteArray& Key, TCryptMethode& Methode, bool& Cancel) {
    Key = key;
    Methode = methode;
    Cancel = cancel;
  };
}

class RecordFiles : public ::testing::Test {
 protected:
  QString path(const QString& name) const { return dir.filePath(name); }
  QTemporaryDir dir;
};

}  // namespace

TEST_F(RecordFiles, PlainFileIsTheRecordFormByteForByte) {
  TSettings s;
  s.Wert = "x";
  s.Changed = true;
  ASSERT_TRUE(s.SaveToFile(path("s.bin")));
  EXPECT_FALSE(s.Changed);
  EXPECT_EQ(readFile(path("s.bin")), s.SaveToString());

  TSettings t;
  t.OnGetCryptKey = keyHandler(QByteArray(), CryptMethodeLbDES);
  t.Wert = "y";
  ASSERT_TRUE(t.LoadFromFile(path("s.bin")));
  EXPECT_EQ(t.Wert, "x");
  EXPECT_FALSE(t.Changed);
  EXPECT_FALSE(t.IsCrypted);
}

TEST_F(RecordFiles, DesBodyIsWholeBlocksAndReadsBack) {
  TSettings s;
  s.Kennung.clear();
  s.Wert = "12";  // 4 + 4 + 4 + 4 + 2 = 18 bytes -> 3 blocks
  s.OnGetCryptKey = keyHandler("abc", CryptMethodeLbDES);
  ASSERT_TRUE(s.SaveToFile(path("des.bin")));
  QByteArray body = readFile(path("des.bin"));
  ASSERT_EQ(body.size(), 24);
  ASSERT_TRUE(CryptStream(body, "abc     ", true));  // three letters and five blanks
  EXPECT_EQ(body, s.SaveToString());

  // A body of whole blocks gets one more block (holding the count 0).
  s.Wert.clear();  // 4 + 4 + 4 + 4 = 16 bytes
  ASSERT_TRUE(s.SaveToFile(path("des16.bin")));
  QByteArray body16 = readFile(path("des16.bin"));
  ASSERT_EQ(body16.size(), 24);
  ASSERT_TRUE(CryptStream(body16, "abc", true));
  EXPECT_EQ(body16, s.SaveToString());
  s.Wert = "12";

  TSettings t;
  t.OnGetCryptKey = keyHandler("abc", CryptMethodeLbDES);
  ASSERT_TRUE(t.LoadFromFile(path("des.bin")));
  EXPECT_EQ(t.Wert, "12");
  EXPECT_TRUE(t.Kennung.isEmpty());

  ProtocolCapture capture;
  TSettings wrong;
  wrong.OnGetCryptKey = keyHandler("other", CryptMethodeLbDES);
  EXPECT_FALSE(wrong.LoadFromFile(path("des.bin")));
  EXPECT_FALSE(capture.entries.isEmpty());
}

TEST_F(RecordFiles, AesBodyIsBase64AndTheTrailerSurvivesAResave) {
  TSettings s;
  s.Wert = "geheim";
  s.OnGetCryptKey = keyHandler("0123456789ABCDEF0123456789ABCDEF", CryptMethodeCodec);
  ASSERT_TRUE(s.SaveToFile(path("aes.bin")));
  const QByteArray body = readFile(path("aes.bin"));
  EXPECT_FALSE(body.endsWith("Crypted"));
  EXPECT_EQ(DecryptAES128String(body, "0123456789ABCDEF0123456789ABCDEF"), s.SaveToString());

  // A file that carries the trailer keeps it through load and save.
  ASSERT_TRUE(writeFile(path("trailer.bin"), body + "Crypted"));
  TSettings t;
  t.OnGetCryptKey = s.OnGetCryptKey;
  ASSERT_TRUE(t.LoadFromFile(path("trailer.bin")));
  EXPECT_TRUE(t.IsCrypted);
  EXPECT_EQ(t.Wert, "geheim");
  ASSERT_TRUE(t.SaveToFile(path("trailer.bin")));
  const QByteArray again = readFile(path("trailer.bin"));
  ASSERT_TRUE(again.endsWith("Crypted"));
  EXPECT_EQ(DecryptAES128String(again.chopped(7), "0123456789ABCDEF0123456789ABCDEF"), s.SaveToString());
}

TEST_F(RecordFiles, ShortFilesNeverCarryTheTrailer) {
  TSettings s;
  s.OnGetCryptKey = keyHandler("0123456789ABCDEF0123456789ABCDEF", CryptMethodeCodec);
  s.IsCrypted = true;
  ASSERT_TRUE(writeFile(path("short.bin"), "rypted"));
  EXPECT_FALSE(s.LoadFromFile(path("short.bin")));
  EXPECT_TRUE(s.IsCrypted);  // fewer than 7 bytes: left as it was
  s.IsCrypted = false;
  ASSERT_TRUE(writeFile(path("seven.bin"), "Crypted"));
  EXPECT_FALSE(s.LoadFromFile(path("seven.bin")));
  EXPECT_TRUE(s.IsCrypted);
}

// The trailer belongs to enciphered files: a plain record whose last text happens to end in
// "Crypted" reads back whole, with no handler and with one that supplies no key.
TEST_F(RecordFiles, PlainRecordEndingInTheTrailerWordReadsBack) {
  TSettings s;
  s.Wert = "Verschluesselung: Crypted";
  ASSERT_TRUE(s.SaveToFile(path("plain.bin")));
  ASSERT_TRUE(readFile(path("plain.bin")).endsWith("Crypted"));
  for (const bool withHandler : {false, true}) {
    SCOPED_TRACE(withHandler);
    TSettings t;
    if (withHandler) t.OnGetCryptKey = keyHandler(QByteArray(), CryptMethodeCodec);
    ProtocolCapture capture;
    ASSERT_TRUE(t.LoadFromFile(path("plain.bin")));
    EXPECT_EQ(t.Wert, "Verschluesselung: Crypted");
    EXPECT_FALSE(t.IsCrypted);
    EXPECT_TRUE(capture.entries.isEmpty());
  }
}

// A key handler that names a method the file layer does not know gets no clear-text file
// in return: the save fails, says so, and the old file stays.
TEST_F(RecordFiles, UnknownCipherMethodRefusesToSave) {
  ASSERT_TRUE(writeFile(path("keep.bin"), "old content"));
  const TOnGetCryptKey unknown = keyHandler("schluessel", static_cast<TCryptMethode>(7));
  TSettings s;
  s.Wert = "geheim";
  s.Changed = true;
  s.OnGetCryptKey = unknown;
  TLines lines;
  lines.Add()->Secret = "geheim";
  lines.OnGetCryptKey = unknown;
  ProtocolCapture capture;
  EXPECT_FALSE(s.SaveToFile(path("keep.bin")));
  EXPECT_TRUE(s.Changed);
  EXPECT_TRUE(capture.hasPrefix(ptException, "TSettings.SaveToFile... "));
  EXPECT_FALSE(lines.SaveToFile(path("keep.bin")));
  EXPECT_TRUE(lines.Changed);
  EXPECT_TRUE(capture.hasPrefix(ptException, "TLines.SaveToFile... "));
  EXPECT_EQ(readFile(path("keep.bin")), "old content");
  EXPECT_FALSE(s.SaveToFile(path("new.bin")));
  EXPECT_FALSE(QFile::exists(path("new.bin")));
}

TEST_F(RecordFiles, CancelTouchesNeitherFileNorObject) {
  ASSERT_TRUE(writeFile(path("keep.bin"), "old content"));
  TSettings s;
  s.Wert = "neu";
  s.Changed = true;
  s.OnGetCryptKey = keyHandler("k", CryptMethodeLbDES, true);
  EXPECT_FALSE(s.SaveToFile(path("keep.bin")));
  EXPECT_TRUE(s.Changed);
  EXPECT_EQ(readFile(path("keep.bin")), "old content");

  TSettings plain;
  plain.Wert = "gespeichert";
  ASSERT_TRUE(plain.SaveToFile(path("plain.bin")));
  EXPECT_FALSE(s.LoadFromFile(path("plain.bin")));
  EXPECT_EQ(s.Wert, "neu");

  TLines lines;
  lines.Add()->Text = "x";
  lines.OnGetCryptKey = keyHandler("k", CryptMethodeLbDES, true);
  EXPECT_FALSE(lines.SaveToFile(path("keep.bin")));
  EXPECT_FALSE(lines.LoadFromFile(path("plain.bin")));
  EXPECT_EQ(lines.Count(), 1);
  EXPECT_EQ(readFile(path("keep.bin")), "old content");
}

TEST_F(RecordFiles, IdentifierDecidesWhetherTheFileIsLoaded) {
  TSettings s;
  s.Wert = "w";
  ASSERT_TRUE(s.SaveToFile(path("id.bin")));
  // The identifier stands after the end position and Integer1: offset 8.
  TSettings t;
  EXPECT_FALSE(t.LoadFromFile(path("id.bin"), QStringLiteral("Fremd"), QByteArray(), 8));
  EXPECT_EQ(t.Wert, "");
  EXPECT_TRUE(t.LoadFromFile(path("id.bin"), QStringLiteral("VelmoraSettings"), QByteArray(), 8));
  EXPECT_EQ(t.Wert, "w");

  // The 8-bit variant reads an 8-bit text at the offset: here the value "w" at 42.
  TSettings u;
  EXPECT_TRUE(u.LoadFromFile(path("id.bin"), QString(), "w", 8 + 4 + 2 * 15));
  EXPECT_FALSE(u.LoadFromFile(path("id.bin"), QString(), "v", 8 + 4 + 2 * 15));
}

TEST_F(RecordFiles, MissingFileAndRefusedSave) {
  TSettings s;
  EXPECT_FALSE(s.LoadFromFile(path("none.bin")));
  TLines lines;
  EXPECT_FALSE(lines.LoadFromFile(path("none.bin")));
  TLine item(nullptr);
  EXPECT_FALSE(item.LoadFromFile(path("none.bin")));

  SpeicherManager->SetGlobalApplicationError(true);
  EXPECT_FALSE(s.SaveToFile(path("refused.bin")));
  EXPECT_FALSE(lines.SaveToFile(path("refused.bin")));
  EXPECT_FALSE(item.SaveToFile(path("refused.bin")));
  SpeicherManager->SetGlobalApplicationError(false);
  EXPECT_FALSE(QFile::exists(path("refused.bin")));
}

TEST_F(RecordFiles, FailedWriteIsReportedAndKeepsNothingHalfWritten) {
  ProtocolCapture capture;
  TSettings s;
  EXPECT_FALSE(s.SaveToFile(path("no/such/folder/s.bin")));
  EXPECT_TRUE(capture.hasPrefix(ptException, "TSettings.SaveToFile... "));
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(RecordFiles, CollectionFileWithEmptiedPropertyAndDes) {
  TLines lines;
  TLine* l = lines.Add();
  l->Text = "sichtbar";
  l->Secret = "geheim";
  lines.OnGetCryptKey = keyHandler("schluessel", CryptMethodeLbDES);
  ASSERT_TRUE(lines.SaveToFile(path("lines.bin"), "secret"));
  EXPECT_FALSE(lines.Changed);

  TLines loaded;
  loaded.OnGetCryptKey = lines.OnGetCryptKey;
  ASSERT_TRUE(loaded.LoadFromFile(path("lines.bin")));
  ASSERT_EQ(loaded.Count(), 1);
  EXPECT_EQ(loaded.GetItem(0)->Text, "sichtbar");
  EXPECT_EQ(loaded.GetItem(0)->Secret, "");
  EXPECT_FALSE(loaded.Changed);
  EXPECT_EQ(loaded.UpdateCount, 0);

  // Collections never write the trailer, also with the string cipher.
  lines.OnGetCryptKey = keyHandler("schluessel", CryptMethodeCodec);
  ASSERT_TRUE(lines.SaveToFile(path("lines2.bin")));
  EXPECT_FALSE(readFile(path("lines2.bin")).endsWith("Crypted"));
  loaded.OnGetCryptKey = lines.OnGetCryptKey;
  ASSERT_TRUE(loaded.LoadFromFile(path("lines2.bin")));
  EXPECT_EQ(loaded.GetItem(0)->Secret, "geheim");
}

TEST_F(RecordFiles, ItemFilesArePlainRecords) {
  TLine item(nullptr);
  item.Text = "t";
  item.Changed = true;
  ASSERT_TRUE(item.SaveToFile(path("item.bin")));
  EXPECT_FALSE(item.Changed);
  EXPECT_EQ(readFile(path("item.bin")), item.SaveToString());
  TLine copy(nullptr);
  ASSERT_TRUE(copy.LoadFromFile(path("item.bin")));
  EXPECT_EQ(copy.Text, "t");
  EXPECT_EQ(copy.ID(), item.ID());
  // A broken item file is a failed load: the caller learns it from the result.
  ASSERT_TRUE(writeFile(path("broken.bin"), hex("FF 00 00 00 01")));
  EXPECT_FALSE(copy.LoadFromFile(path("broken.bin")));
  ASSERT_TRUE(writeFile(path("cut.bin"), readFile(path("item.bin")).chopped(3)));
  EXPECT_FALSE(copy.LoadFromFile(path("cut.bin")));
}

// A table file damaged in any of the usual ways is a failed load with a report, never a
// table that silently lost or gained items (a full disk cuts files; a flipped bit changes a
// count or a length).
TEST_F(RecordFiles, DamagedTableFilesFailToLoad) {
  TLines lines;
  for (const char* text : {"ab", "cd"}) {
    TLine* l = lines.Add();
    l->SetGUID("G");
    l->SetID("I");
    l->Text = text;
    l->Secret = "s";
  }
  ASSERT_TRUE(lines.SaveToFile(path("lines.bin")));
  const QByteArray sound = readFile(path("lines.bin"));
  // count, then per item: end, IntegerA, Version, GUID, ID, IntegerB, Text, Secret
  ASSERT_EQ(sound.left(8), hex("02 00 00 00 2A 00 00 00"));
  ASSERT_EQ(sound.mid(31, 6), hex("02 00 00 00 61 62"));
  auto withInt = [&](int offset, const char* value) {
    return QByteArray(sound).replace(offset, 4, hex(value));
  };
  const struct {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      {"empty", QByteArray()},
      {"count cut short", sound.left(2)},
      {"cut in half", sound.left(sound.size() / 2)},
      {"last byte cut", sound.chopped(1)},
      {"count raised", withInt(0, "03 00 00 00")},
      {"count lowered", withInt(0, "01 00 00 00")},
      {"end position lowered", withInt(4, "28 00 00 00")},
      {"text length raised", withInt(31, "03 00 00 00")},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(writeFile(path("damaged.bin"), c.bytes));
    ProtocolCapture capture;
    TLines loaded;
    EXPECT_FALSE(loaded.LoadFromFile(path("damaged.bin"))) << c.name;
    EXPECT_FALSE(capture.entries.isEmpty()) << c.name;
    EXPECT_LE(loaded.Count(), 2) << c.name;  // what was read before the damage, nothing made up
  }
  TLines loaded;
  ASSERT_TRUE(writeFile(path("sound.bin"), sound));
  EXPECT_TRUE(loaded.LoadFromFile(path("sound.bin")));
  EXPECT_EQ(loaded.Count(), 2);

  // A record file with bytes after its end, or an end position that cuts its last value.
  TSettings settings;
  settings.Wert = "wert";
  ASSERT_TRUE(settings.SaveToFile(path("settings.bin")));
  const QByteArray record = readFile(path("settings.bin"));
  QByteArray shortEnd = record;
  shortEnd[0] = char(shortEnd[0] - 1);
  for (const QByteArray& bytes : {record + "x", shortEnd}) {
    ASSERT_TRUE(writeFile(path("settings.bin"), bytes));
    TSettings s;
    EXPECT_FALSE(s.LoadFromFile(path("settings.bin"))) << bytes.toHex().constData();
  }
}
