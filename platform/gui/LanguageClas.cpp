/*
 * Keeps numbered words in several languages and answers look-ups with the active language's text.
 * A set owns its languages and a language its words; a number is a position in the list, and
 * language 0 is the master from which shorter lists are filled up. Content comes from the binary
 * form, whose load and save routines must stay in step field by field, or from text files with one
 * word per line. An edit passes from word to list to language to set, where it raises the flag
 * that makes CheckUpdates save. Look-ups need an active language, named by its GUID and cached as
 * a position.
 */
#include "LanguageClas.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "ApplicationUtils.h"
#include "AtomicFile.h"
#include "Cp1252.h"
#include "DateUtils.h"
#include "LoggerUtils.h"
#include "NumberUtils.h"
#include "ProtocolUtils.h"
#include "ShellUtils.h"
#include "SpeicherManagerUtils.h"
#include "StreamUtils.h"

namespace {

// Both the answer for a missing word and the value Gwa compares with to recognise that answer.
const QString LanguageError = QString::fromLatin1(LanguageErrorText);

// A text of the ".Lan" form: int32 byte count, then Windows-1252 bytes. A count beyond the
// bytes that remain is a read error, never an allocation.
QString readText(TMemoryStream& F) {
  const qint32 n = ReadInteger(F);
  // A zero or negative count is an empty text; nothing beyond the four count bytes is consumed.
  if (n <= 0) return QString();
  const char* p = F.Peek(n);
  if (!p)
    throw EStreamError(QStringLiteral("Stream-Lesefehler an Position ") + QString::number(F.Position()));
  QByteArray bytes(p, n);
  F.Skip(n);
  return platform::fromCp1252(bytes);
}

void writeText(TMemoryStream& F, const QString& S) {
  WriteStr(F, platform::toCp1252(S));
}

// Any non-zero byte counts as true, while saving writes 1.
bool readFlag(TMemoryStream& F) {
  return ReadByte(F) != 0;
}

// A count of elements that each take at least one byte.
qint32 readCount(TMemoryStream& F) {
  const qint32 n = ReadInteger(F);
  // Rejects an impossible count before the caller starts adding elements. A negative count passes
  // and makes the callers' loops run zero times.
  if (n > F.Remaining())
    throw EStreamError(QStringLiteral("Stream-Lesefehler an Position ") + QString::number(F.Position()));
  return n;
}

QString newGUID() {
  return QString::fromLatin1(GetUniqueNumber());
}

QStringList readLines(const QString& FileName) {
  QFile file(FileName);
  // A file that cannot be opened gives the same empty list as an empty file.
  if (!file.open(QIODevice::ReadOnly)) return {};
  QString text = platform::fromCp1252(file.readAll());
  // CR LF has to be replaced before the lone CR, otherwise each Windows line end would become two
  // breaks and add an empty line.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(u'\r', u'\n');
  QStringList lines = text.split(u'\n');
  // A final line break leaves one empty entry after the split: "a", CR LF, "b", CR LF gives "a",
  // "b", "". Only that last entry is dropped; empty lines in between stay, because LoadFromFile
  // counts lines as positions.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

QString fromEscaped(QString S) {
  return S.replace(QStringLiteral("#>"), QStringLiteral("\r\n"));
}

// Fills a format pattern of the word lists ("%s", "%d", "%x", "%%") with Params in order.
QString formatPattern(const QString& Pattern, const QVariantList& Params) {
  // Example: "%d of %s%%" with 3 and "x" gives "3 of x%"; "%x" with 255 gives "FF". A placeholder
  // is exactly two characters, so widths and precisions are not understood.
  QString out;
  int next = 0;
  for (int i = 0; i < Pattern.size(); ++i) {
    const QChar c = Pattern[i];
    // A percent sign at the very end has no kind after it and is copied as it stands.
    if (c != u'%' || i + 1 >= Pattern.size()) {
      out += c;
      continue;
    }
    const QChar kind = Pattern[++i];
    if (kind == u'%') {
      out += u'%';
    } else if (next < Params.size()) {
      // Parameters are used up from left to right. A placeholder with no parameter left adds
      // nothing, and surplus parameters are ignored.
      const QVariant& v = Params[next++];
      if (kind == u'd')
        out += QString::number(v.toLongLong());
      else if (kind == u'x')
        out += QString::number(v.toLongLong(), 16).toUpper();
      else
        out += v.toString();
    }
  }
  return out;
}

}  // namespace

// --- TWordItem

void TWordItem::SetID(int Value) {
  // An equal value returns before Change, here and in the similar setters below, so setting the
  // same value again neither marks the set as changed nor calls a listener.
  if (FID == Value) return;
  FID = Value;
  Change();
}

void TWordItem::SetText(const QString& Value) {
  if (FText == Value) return;
  FText = Value;
  Change();
}

void TWordItem::SetBeschreibung(const QString& Value) {
  if (FBeschreibung == Value) return;
  FBeschreibung = Value;
  Change();
}

void TWordItem::SetUnVisible(bool Value) {
  if (FUnVisible == Value) return;
  FUnVisible = Value;
  Change();
}

void TWordItem::SetCanUnVisible(bool Value) {
  if (FCanUnVisible == Value) return;
  FCanUnVisible = Value;
  Change();
}

// Writes the fields directly instead of through the setters, so listeners get one notification
// after all five values are in place. The owner stays the same.
void TWordItem::Assign(const TWordItem& Source) {
  FID = Source.FID;
  FText = Source.FText;
  FBeschreibung = Source.FBeschreibung;
  FUnVisible = Source.FUnVisible;
  FCanUnVisible = Source.FCanUnVisible;
  Change();
}

void TWordItem::Change() {
  // The word's own listener runs first, then the owning list passes the change upwards.
  if (OnChange) OnChange(this);
  if (FOwner) FOwner->Change();
}

// --- TWordItems

TWordItem* TWordItems::Add() {
  // Words are held by pointer, so a TWordItem* handed out earlier stays valid when the vector
  // grows. It ends with Delete, Clear or Assign. Adding alone raises no Change; the setters called
  // on the new word do.
  FItems.push_back(std::make_unique<TWordItem>(this));
  return FItems.back().get();
}

void TWordItems::Delete(int Index) {
  // Index must lie in 0 to Count() - 1; it is not checked. The words behind it move down by one,
  // and so do the numbers under which they are found.
  FItems.erase(FItems.begin() + Index);
  Change();
}

void TWordItems::Clear() {
  // Raises no Change, unlike Delete.
  FItems.clear();
}

void TWordItems::Assign(const TWordItems& Source) {
  // Source must be a different list, because this one is emptied before the copying starts. Each
  // copied word then reports its own change.
  FItems.clear();
  for (const auto& word : Source.FItems) Add()->Assign(*word);
}

int TWordItems::IndexOfText(const QString& aText) const {
  for (int i = 0; i < Count(); ++i)
    if (FItems[size_t(i)]->Text() == aText) return i;
  return -1;
}

// Searches the stored ID, which a file can set to something other than the position. The look-ups
// of TLanguages go by position and do not use this.
TWordItem* TWordItems::WordItemOfID(int aID) const {
  for (const auto& word : FItems)
    if (word->ID() == aID) return word.get();
  return nullptr;
}

void TWordItems::LoadFromStream(TMemoryStream& F) {
  const qint32 n = readCount(F);
  for (qint32 i = 0; i < n; ++i) {
    // Words are appended to whatever the list holds. TLanguages::LoadFromStream calls this for a
    // language it has just added, whose list is still empty.
    TWordItem* word = Add();
    word->SetID(ReadInteger(F));
    word->SetText(readText(F));
    word->SetBeschreibung(readText(F));
    word->SetUnVisible(readFlag(F));
    word->SetCanUnVisible(readFlag(F));
    // Spare bytes that saving fills with zeros. A word with two empty texts therefore takes 4 + 4
    // + 4 + 1 + 1 + 18 = 32 bytes; a wrong skip here would shift every later field.
    SkipBytes(F, 18);
  }
  SkipBytes(F, 100);
}

void TWordItems::SaveToStream(TMemoryStream& F) const {
  WriteInteger(F, Count());
  for (const auto& word : FItems) {
    WriteInteger(F, word->ID());
    writeText(F, word->Text());
    writeText(F, word->Beschreibung());
    WriteByte(F, word->UnVisible() ? 1 : 0);
    WriteByte(F, word->CanUnVisible() ? 1 : 0);
    WriteZeroBytes(F, 18);
  }
  WriteZeroBytes(F, 100);
}

QString TWordItems::Text() const {
  auto escaped = [](QString S) {
    // The bar separates the fields, so one inside a text would split the line in the wrong place.
    // Word 5 with the text "A" and no description becomes "5|A||0|0".
    S.replace(u'|', QChar(0x00FE));
    return S.replace(QStringLiteral("\r\n"), QStringLiteral("#>"));
  };
  QString out;
  for (const auto& word : FItems)
    out += QString::number(word->ID()) + u'|' + escaped(word->Text()) + u'|' + escaped(word->Beschreibung()) +
           u'|' + (word->UnVisible() ? u'1' : u'0') + u'|' + (word->CanUnVisible() ? u'1' : u'0') +
           QStringLiteral("\r\n");
  return out;
}

void TWordItems::Change() {
  if (OnChange) OnChange(this);
  if (FLanguages) FLanguages->Change();
}

// --- TLanguage

TLanguage::TLanguage(TLanguages* Parent) : FParent(Parent), FGUID(newGUID()) {}

void TLanguage::SetName(const QString& Value) {
  if (FName == Value) return;
  FName = Value;
  Change();
}

void TLanguage::SetGUID(const QString& Value) {
  if (FGUID == Value) return;
  FGUID = Value;
  Change();
}

void TLanguage::SetCanEdit(bool Value) {
  if (FCanEdit == Value) return;
  FCanEdit = Value;
  Change();
}

void TLanguage::SetCanDelete(bool Value) {
  if (FCanDelete == Value) return;
  FCanDelete = Value;
  Change();
}

void TLanguage::SetLastEdit(double Value) {
  if (FLastEdit == Value) return;
  FLastEdit = Value;
  Change();
}

void TLanguage::SetVerfasser(const QString& Value) {
  if (FVerfasser == Value) return;
  FVerfasser = Value;
  Change();
}

void TLanguage::SetCreated(double Value) {
  if (FCreated == Value) return;
  FCreated = Value;
  Change();
}

void TLanguage::SetImageIndex(int Value) {
  if (FImageIndex == Value) return;
  FImageIndex = Value;
  Change();
}

// Takes over the GUID as well, so the copy is found under the same GUID as its source. FParent is
// kept, and changes go on being reported to the set this language belongs to.
void TLanguage::Assign(const TLanguage& Source) {
  FName = Source.FName;
  FGUID = Source.FGUID;
  FCanEdit = Source.FCanEdit;
  FCanDelete = Source.FCanDelete;
  FLastEdit = Source.FLastEdit;
  FVerfasser = Source.FVerfasser;
  FCreated = Source.FCreated;
  FWordItems.Assign(Source.FWordItems);
  FImageIndex = Source.FImageIndex;
  Change();
}

void TLanguage::LoadFromStream(TMemoryStream& F) {
  SetName(readText(F));
  const QString guid = readText(F);
  // The active language is found by its GUID, so a language stored without one gets a fresh one
  // instead of staying empty.
  SetGUID(guid.isEmpty() ? newGUID() : guid);
  SetCanEdit(readFlag(F));
  SetCanDelete(readFlag(F));
  SetLastEdit(ReadDouble(F));
  SetVerfasser(readText(F));
  SetCreated(ReadDouble(F));
  FWordItems.LoadFromStream(F);
  SetImageIndex(ReadInteger(F));
  SkipBytes(F, 96);
}

void TLanguage::SaveToStream(TMemoryStream& F) const {
  writeText(F, FName);
  writeText(F, FGUID);
  WriteByte(F, FCanEdit ? 1 : 0);
  WriteByte(F, FCanDelete ? 1 : 0);
  WriteDouble(F, FLastEdit);
  writeText(F, FVerfasser);
  WriteDouble(F, FCreated);
  FWordItems.SaveToStream(F);
  WriteInteger(F, FImageIndex);
  WriteZeroBytes(F, 96);
}

bool TLanguage::LoadFromFile(const QString& FileName) {
  try {
    QStringList lines = readLines(FileName);
    // Language 0 of the set sets the length for the others. A language without a set, or in an
    // empty one, is treated as the first itself.
    TLanguage* first = FParent && FParent->Count() > 0 ? FParent->GetItem(0) : this;
    const bool isFirst = first == this;
    // Lines beyond the first language's word count are dropped, since no master word stands at
    // those positions.
    if (!isFirst)
      while (lines.size() > first->WordItems().Count()) lines.removeLast();
    for (int i = 0; i < lines.size(); ++i) {
      TWordItem* word = !isFirst && i < FWordItems.Count() ? FWordItems.GetItem(i) : FWordItems.Add();
      // value() gives an empty text for a missing field, so a short line leaves the word's text or
      // description empty instead of failing.
      const QStringList fields = lines[i].split(u'|');
      word->SetID(TnL(fields.value(0), 0));
      word->SetText(fromEscaped(fields.value(1)));
      word->SetBeschreibung(fromEscaped(fields.value(2)));
    }
    if (!isFirst)
      for (int i = FWordItems.Count(); i < first->WordItems().Count(); ++i)
        FWordItems.Add()->Assign(*first->WordItems().GetItem(i));
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TLanguage::CheckChangeName(const QString& NewName, bool) {
  if (!FParent || FParent->IndexOfName(NewName) == -1) SetName(NewName);
  return true;
}

void TLanguage::Change() {
  if (OnChange) OnChange(this);
  if (FParent) FParent->Change();
}

// --- TLanguages

TLanguages::TLanguages(QObject* AOwner, const QString& aLanguagesFolder)
    : Owner(AOwner), FLanguageFolder(aLanguagesFolder) {}

void TLanguages::SetActiveLanguageGUID(const QString& Value) {
  // There is no test for an equal value: setting the same GUID again looks up the position anew,
  // which is needed after the order of the languages has changed.
  FActiveLanguageGUID = Value;
  FActiveLanguageIndex = IndexOfGUID(Value);
  Change();
}

void TLanguages::SetVersion(int Value) {
  if (FVersion == Value) return;
  FVersion = Value;
  Change();
}

void TLanguages::SetLastGermanFileImport(double Value) {
  if (FLastGermanFileImport == Value) return;
  FLastGermanFileImport = Value;
  Change();
}

void TLanguages::SetBibliothekenName(const QString& Value) {
  if (FBibliothekenName == Value) return;
  FBibliothekenName = Value;
  Change();
}

TLanguage* TLanguages::Add() {
  FItems.push_back(std::make_unique<TLanguage>(this));
  TLanguage* language = FItems.back().get();
  // The new language is already in the list when its name is chosen, so the first one added to an
  // empty set is called "Language2". Setting the name also marks the set as changed.
  language->SetName(GetNewLanguageName(QStringLiteral("Language")));
  return language;
}

void TLanguages::Delete(int Index) {
  FItems.erase(FItems.begin() + Index);
  Change();
}

void TLanguages::Clear() {
  FItems.clear();
}

void TLanguages::Assign(const TLanguages& Source) {
  FItems.clear();
  for (const auto& language : Source.FItems) {
    // Built directly instead of with Add, which would first make up a name that the copy
    // overwrites. Source must be another set, as this one has just been emptied.
    FItems.push_back(std::make_unique<TLanguage>(this));
    FItems.back()->Assign(*language);
  }
  FVersion = Source.FVersion;
  FBibliothekenName = Source.FBibliothekenName;
  // Comes last because the position can be looked up only when the copied languages are in place.
  // It also raises the final Change.
  SetActiveLanguageGUID(Source.FActiveLanguageGUID);
}

bool TLanguages::CheckLanguage() {
  // A position other than -1 is taken as found without comparing the GUID again. This keeps
  // frequent look-ups cheap, but the callers still have to check the range.
  if (FActiveLanguageIndex != -1) return true;
  FActiveLanguageIndex = IndexOfGUID(FActiveLanguageGUID);
  return FActiveLanguageIndex != -1;
}

QString TLanguages::Gw(int Index) {
  // CheckLanguage alone is not enough: the cached position can be set from outside or be left over
  // from a longer list, so it is checked against the present count.
  if (!CheckLanguage() || Count() == 0 || FActiveLanguageIndex < 0 || FActiveLanguageIndex >= Count())
    return LanguageError;
  const TWordItems& words = GetItem(FActiveLanguageIndex)->WordItems();
  if (Index < 0 || Index >= words.Count()) return LanguageError;
  const QString& word = words.GetItem(Index)->Text();
  // With numbers shown, word 12 "Open" reads "12Open", with no separator.
  return ShowWordNumbers ? QString::number(Index) + word : word;
}

QString TLanguages::Gwa(int Index, const QVariantList& Params) {
  const QString pattern = Gw(Index);
  // The error text is handed back unchanged and not used as a pattern.
  if (pattern == LanguageError) return pattern;
  return formatPattern(pattern, Params);
}

// A message without an active language or without a word at Index counts as not wanted.
bool TLanguages::WantVisibleMessage(int Index) {
  if (!CheckLanguage() || FActiveLanguageIndex < 0 || FActiveLanguageIndex >= Count()) return false;
  const TWordItems& words = GetItem(FActiveLanguageIndex)->WordItems();
  if (Index < 0 || Index >= words.Count()) return false;
  return !words.GetItem(Index)->UnVisible();
}

void TLanguages::SetVisibleMessage(int Index, bool Visible) {
  // The switch is set in each language that has this word, so the choice still holds after a
  // change of the active language.
  for (const auto& language : FItems)
    if (Index >= 0 && Index < language->WordItems().Count())
      language->WordItems().GetItem(Index)->SetUnVisible(!Visible);
  Change();
}

int TLanguages::IndexOfName(const QString& aName) const {
  for (int i = 0; i < Count(); ++i)
    if (FItems[size_t(i)]->Name().compare(aName, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

int TLanguages::IndexOfGUID(const QString& aLanguageGUID) const {
  for (int i = 0; i < Count(); ++i)
    if (FItems[size_t(i)]->GUID().compare(aLanguageGUID, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

TLanguage* TLanguages::LanguageOfGUID(const QString& aLanguageGUID) const {
  const int i = IndexOfGUID(aLanguageGUID);
  return i < 0 ? nullptr : GetItem(i);
}

QString TLanguages::GetNewLanguageName(const QString& DefaultName) const {
  // Starts one above the count and goes up until the name is free, ignoring case. With 3 languages
  // and "Language4" taken, the answer is "Language5".
  int n = Count() + 1;
  while (IndexOfName(DefaultName + QString::number(n)) != -1) ++n;
  return DefaultName + QString::number(n);
}

QString TLanguages::GetDefaultLanguageFileName(const QString& FileName) const {
  QString name = QFileInfo(FileName).fileName();
  // Cuts at the first dot, not the last: "Tool.1.txt" with the folder "Lang" gives
  // "Lang/Tool.Lan".
  const int dot = name.indexOf(u'.');
  if (dot >= 0) name.truncate(dot);
  QString folder = FLanguageFolder;
  if (!folder.endsWith(u'/')) folder += u'/';
  return folder + name + QStringLiteral(".Lan");
}

bool TLanguages::LoadFromStream(TMemoryStream& F) {
  try {
    SkipBytes(F, 100);
    // Only the GUID is stored, not the position; LoadFromFile or CheckLanguage works that out
    // afterwards.
    FActiveLanguageGUID = readText(F);
    FVersion = ReadInteger(F);
    // A higher version is refused before any language is read, since its layout is not known here.
    // GUID and version have been replaced by then.
    if (FVersion > 1) return false;
    const qint32 n = readCount(F);
    for (qint32 i = 0; i < n; ++i) Add()->LoadFromStream(F);
    // Read only to move past the eight bytes that saving writes as zeros.
    ReadDouble(F);
    FLastGermanFileImport = ReadDouble(F);
    FBibliothekenName = readText(F);
    SkipBytes(F, 980);
    // The setters used while reading have raised the flag, so it is cleared after the last field.
    Changed = false;
    return true;
  } catch (const std::exception& e) {
    ProtocolManager->SendToMainThread(
        ptException, QStringLiteral("TLanguages.LoadFromStream... ") + QString::fromUtf8(e.what()));
    return false;
  }
}

bool TLanguages::SaveToStream(TMemoryStream& F) const {
  WriteZeroBytes(F, 100);
  writeText(F, FActiveLanguageGUID);
  WriteInteger(F, FVersion);
  WriteInteger(F, Count());
  for (const auto& language : FItems) language->SaveToStream(F);
  WriteZeroBytes(F, 8);
  WriteDouble(F, FLastGermanFileImport);
  writeText(F, FBibliothekenName);
  WriteZeroBytes(F, 980);
  return true;
}

bool TLanguages::LoadFromFile(const QString& Filename) {
  if (!QFile::exists(Filename)) return false;
  const int frame = Logger->EnterMethode(QStringLiteral("TLanguages.LoadFromFile... ") + Filename);
  bool ok = false;
  try {
    QFile file(Filename);
    if (file.open(QIODevice::ReadOnly)) {
      TMemoryStream stream(file.readAll());
      LoadFromStream(stream);
      // A file that names no active language falls back to its first one. The fields are set
      // directly, so OnChange is not called for it.
      if (FActiveLanguageGUID.isEmpty() && Count() > 0) FActiveLanguageGUID = GetItem(0)->GUID();
      if (!FActiveLanguageGUID.isEmpty()) FActiveLanguageIndex = IndexOfGUID(FActiveLanguageGUID);
      Changed = false;
      ok = true;
    }
  } catch (const std::exception&) {
    ok = false;
  }
  Logger->LeaveMethode(frame);
  return ok;
}

bool TLanguages::SaveToFile(const QString& Filename) {
  const int frame = Logger->EnterMethode(QStringLiteral("TLanguages.SaveToFile..."));
  WaitCursor();
  TMemoryStream stream;
  SaveToStream(stream);
  const bool ok = platform::writeFileAtomic(Filename, stream.Bytes());
  // The flag falls only after a successful write, so a failed save leaves the set marked and a
  // later one can try again.
  if (ok) Changed = false;
  RestoreCursor();
  Logger->LeaveMethode(frame);
  return ok;
}

QString TLanguages::SaveToString() const {
  TMemoryStream stream;
  SaveToStream(stream);
  const QByteArray& bytes = stream.Bytes();
  // One character per byte, twice the room needed: 10 stream bytes give 10 characters, of which
  // the first 5 hold the data and the rest stay zero. The length thus carries the exact byte
  // count.
  QString text(bytes.size(), QChar(0));
  std::memcpy(text.data(), bytes.constData(), size_t(bytes.size()));
  return text;
}

bool TLanguages::LoadFromString(const QString& S) {
  if (S.isEmpty()) return false;
  // S.size() is the number of bytes here, not of characters in use, because SaveToString made the
  // text that long. A shortened or trimmed text would lose data.
  TMemoryStream stream(QByteArray(reinterpret_cast<const char*>(S.constData()), S.size()));
  return LoadFromStream(stream);
}

void TLanguages::CheckUpdates(const QString& UpdateMainFolder, const QString& UpdateFileName,
                              bool MoveFiles) {
  const int frame = Logger->EnterMethode(QStringLiteral("TLanguages.CheckUpdates... ") + UpdateFileName);
  try {
    QDir main(UpdateMainFolder);
    if (!main.exists()) QDir().mkpath(UpdateMainFolder);
    if (main.exists()) {
      QStringList folders = main.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
      // A fixed order matters for an empty set: the first folder that has the file supplies
      // language 0, and the later ones start from a copy of its words.
      folders.sort();
      for (const QString& language : folders) {
        const QString folder = main.filePath(language);
        const QString file = folder + u'/' + UpdateFileName + QStringLiteral(".txt");
        if (!QFile::exists(file)) continue;
        const int importFrame = Logger->EnterMethode(QStringLiteral("ImportWords..."));
        ImportLanguageFile(language, file);
        Logger->LeaveMethode(importFrame);

        const QString recycle = folder + QStringLiteral("/Recycle");
        QDir().mkpath(recycle);
        // Without a Recycle folder the file stays where it is. Its words have already been
        // imported.
        if (!QDir(recycle).exists()) continue;
        const QString target = recycle + u'/' + QFileInfo(file).fileName();
        // A file that stays in place is imported again at the next call. That is so for German,
        // when ApplicationManager's test answers true, or when the caller wants no moving.
        const bool keep = language.compare(QStringLiteral("German"), Qt::CaseInsensitive) == 0 ||
                          ApplicationManager->IsTeamHarlenzRechner() || !MoveFiles;
        if (!keep) {
          // QFile::rename does not replace an existing file, so an older copy has to go first.
          if (QFile::exists(target)) QFile::remove(target);
          QFile::rename(file, target);
          Logger->WriteWithLevel(QStringLiteral("Move Languagefile ") + file + QStringLiteral(" to ") +
                                 target);
        } else {
          Logger->WriteWithLevel(QStringLiteral("Ignore Languagefile ") + file + QStringLiteral(" move to ") +
                                 target);
        }
      }
      // Saves once after all folders. The flag also covers edits made before this call, and these
      // are written along with the import.
      if (Changed) {
        const QString target = GetDefaultLanguageFileName(UpdateFileName);
        SaveToFile(target);
        if (!QFile::exists(target))
          Logger->WriteWithLevel(QStringLiteral("Die Sprachendatei ") + target +
                                 QStringLiteral(" konnte nicht erstellt werden!"));
      }
    }
  } catch (const std::exception& e) {
    Logger->WriteWithLevel(QStringLiteral("Error in Languages.CheckUpdates... ") +
                           QString::fromUtf8(e.what()));
  }
  Logger->LeaveMethode(frame);
}

void TLanguages::ImportLanguageFile(const QString& LanguageName, const QString& FileName) {
  // An exception is logged and ends only this file's import; the lines taken over so far stay, and
  // CheckUpdates goes on with the next folder.
  try {
    int index = IndexOfName(LanguageName);
    TLanguage* language = nullptr;
    if (index == -1) {
      language = Add();
      language->SetName(LanguageName);
      language->SetCanEdit(true);
      language->SetCanDelete(true);
      language->SetLastEdit(Now());
      language->SetCreated(Now());
      language->SetVerfasser(QStringLiteral("Automatic Import"));
      // A language that is alone in the set becomes the active one. A later one starts with the
      // words of language 0, so numbers its file leaves out still show the master text.
      if (Count() == 1)
        SetActiveLanguageGUID(language->GUID());
      else
        language->WordItems().Assign(GetItem(0)->WordItems());
    } else {
      language = GetItem(index);
    }
    const bool isFirst = language == GetItem(0);
    const auto unescape = [](QString S) {
      S.replace(QStringLiteral("#>"), QStringLiteral("\r\n"));
      // The file writes U+00A6 for a bar inside a text. It is turned back only after the line has
      // been split, when it can no longer be taken for a separator.
      return S.replace(QChar(0x00A6), u'|');
    };
    for (const QString& line : readLines(FileName)) {
      const QStringList fields = line.split(u'|');
      const int n = TnL(fields.value(0), 0);
      if (n < 0 || n > MaxImportWordNumber) {
        // Each missing word up to n is filled in, so a number from the file must not make
        // the lists grow without bound.
        Logger->WriteWithLevel(QStringLiteral("ImportWords Wortnummer ") + QString::number(n) +
                               QStringLiteral(" außerhalb von 0 bis ") +
                               QString::number(MaxImportWordNumber));
        continue;
      }
      TWordItems& words = language->WordItems();
      bool grew = false;
      // Fills the gap so that position and number agree. With 3 words and n = 5, words 3, 4 and 5
      // are added as "Autofill", and word 5 then gets its real text.
      while (words.Count() <= n) {
        TWordItem* fill = words.Add();
        fill->SetID(words.Count() - 1);
        fill->SetText(QStringLiteral("Autofill"));
        fill->SetBeschreibung(QStringLiteral("Autofill"));
        grew = true;
      }
      TWordItem* word = words.GetItem(n);
      word->SetID(n);
      word->SetText(unescape(fields.value(1)));
      word->SetBeschreibung(unescape(fields.value(2)));
      // The flags come from the file only when the list had to grow for this number. For a word
      // already there they are kept, so a message the user switched off stays off after an update.
      if (grew) {
        word->SetUnVisible(fields.value(3) == QLatin1String("1"));
        word->SetCanUnVisible(fields.value(4) == QLatin1String("1"));
      }
      // When the master grows, the other languages are brought up to the same length, so that
      // number n exists in each of them.
      if (isFirst)
        for (int l = 1; l < Count(); ++l) {
          TWordItems& other = GetItem(l)->WordItems();
          while (other.Count() <= n) {
            // Read before Add, other.Count() is the position about to be filled. With 4 words and
            // n = 5, words 4 and 5 are copied; the master already reaches n, so the index is in
            // range.
            const TWordItem* source = words.GetItem(other.Count());
            TWordItem* copy = other.Add();
            copy->SetID(other.Count() - 1);
            copy->SetText(source->Text());
            copy->SetBeschreibung(source->Beschreibung());
            copy->SetUnVisible(source->UnVisible());
            copy->SetCanUnVisible(source->CanUnVisible());
          }
        }
    }
    language->Change();
    Changed = true;
  } catch (const std::exception& e) {
    Logger->WriteWithLevel(QStringLiteral("TLanguages.CheckUpdates... ") + QString::fromUtf8(e.what()));
  }
}

void TLanguages::Change() {
  // Set before the listener runs, so a listener that saves the set can clear it again.
  Changed = true;
  if (OnChange) OnChange(this);
}

// The four lists start as null, and both free functions below accept that.
TLanguages* AppL = nullptr;
TLanguages* LibL = nullptr;
TLanguages* AuxL = nullptr;
TLanguages* PrnL = nullptr;
bool ShowWordNumbers = false;

QString Gw(TLanguages* Languages, int Index) {
  return Languages ? Languages->Gw(Index) : LanguageError;
}

QString GwOfText(const QString& aText, const QString& aDefault) {
  // Holds the outcome of the list looked at last. If AppL lacks the text and the other three are
  // absent, the result is aDefault; if PrnL is usable and lacks it too, the result is the error
  // text.
  QString answer = aDefault;
  for (TLanguages* list : {AppL, LibL, AuxL, PrnL}) {
    if (!list || !list->CheckLanguage() || list->Count() == 0 || aText.isEmpty()) {
      answer = aDefault;
      continue;
    }
    // The text is searched in language 0 and only its position is carried over: found there as
    // word 12, it is answered with word 12 of the active language. The first list that has the
    // text wins.
    const TWordItems& master = list->GetItem(0)->WordItems();
    const int n = master.IndexOfText(aText);
    if (n < 0) {
      answer = LanguageError;
      continue;
    }
    const int active = list->ActiveLanguageIndex();
    QString word;
    if (active >= 0 && active < list->Count() && n < list->GetItem(active)->WordItems().Count())
      word = list->GetItem(active)->WordItems().GetItem(n)->Text();
    // A missing or empty translation falls back to the master's own text, so a text that was found
    // does not come back blank.
    if (word.isEmpty()) word = master.GetItem(n)->Text();
    return ShowWordNumbers ? QString::number(n) + word : word;
  }
  return answer;
}
