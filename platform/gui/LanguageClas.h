#pragma once
// Numbered word lists in several languages: a look-up by number (Gw) gives the word in the
// active language. A set of languages is stored as one binary ".Lan" file and can be filled
// from one text file per language that an update folder delivers.
//
// The four program-wide word lists stay absent in the client, so every look-up by number
// answers "Language-Error" and every look-up by German text its default.
#include <QObject>
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>
#include <vector>

// LanguageErrorText, the answer of a look-up that finds no word, is the translation table's:
// a second definition of that inline variable would be merged with it by the linker.
#include "LangUtils.h"

class TMemoryStream;
class TWordItems;
class TLanguage;
class TLanguages;

// The highest word number an update import accepts; a line with a higher or negative number
// is logged and skipped.
inline constexpr int MaxImportWordNumber = 65535;

class TWordItem {
 public:
  explicit TWordItem(TWordItems* Owner) : FOwner(Owner) {}
  TWordItem(const TWordItem&) = delete;
  TWordItem& operator=(const TWordItem&) = delete;

  int ID() const { return FID; }
  void SetID(int Value);
  const QString& Text() const { return FText; }
  void SetText(const QString& Value);
  // Where the word is used.
  const QString& Beschreibung() const { return FBeschreibung; }
  void SetBeschreibung(const QString& Value);
  // For message texts: the message is switched off.
  bool UnVisible() const { return FUnVisible; }
  void SetUnVisible(bool Value);
  // The user may switch the message off.
  bool CanUnVisible() const { return FCanUnVisible; }
  void SetCanUnVisible(bool Value);

  void Assign(const TWordItem& Source);
  void Change();
  std::function<void(TWordItem*)> OnChange;

 private:
  TWordItems* FOwner;
  int FID = 0;
  QString FText;
  QString FBeschreibung;
  bool FUnVisible = false;
  bool FCanUnVisible = false;
};

// The words of one language; the word of number n is the item at position n.
class TWordItems {
 public:
  explicit TWordItems(TLanguage* Languages) : FLanguages(Languages) {}
  TWordItems(const TWordItems&) = delete;
  TWordItems& operator=(const TWordItems&) = delete;

  int Count() const { return int(FItems.size()); }
  TWordItem* GetItem(int Index) const { return FItems[size_t(Index)].get(); }
  TWordItem* Add();
  void Delete(int Index);
  void Clear();
  void Assign(const TWordItems& Source);
  // The first word whose Text is exactly aText (case counts); -1 when none.
  int IndexOfText(const QString& aText) const;
  // The first word with this ID; nullptr when none.
  TWordItem* WordItemOfID(int aID) const;
  // The word block of the ".Lan" form.
  void LoadFromStream(TMemoryStream& F);
  void SaveToStream(TMemoryStream& F) const;
  // One line per word, ended by CR LF: ID|Text|Beschreibung|UnVisible|CanUnVisible, with "|"
  // in the texts written as U+00FE and CR LF as "#>".
  QString Text() const;

  TLanguage* Languages() const { return FLanguages; }
  void Change();
  std::function<void(TWordItems*)> OnChange;

 private:
  TLanguage* FLanguages;
  std::vector<std::unique_ptr<TWordItem>> FItems;
};

class TLanguage {
 public:
  // A new language with a fresh GUID.
  explicit TLanguage(TLanguages* Parent);
  TLanguage(const TLanguage&) = delete;
  TLanguage& operator=(const TLanguage&) = delete;

  const QString& Name() const { return FName; }
  void SetName(const QString& Value);
  const QString& GUID() const { return FGUID; }
  void SetGUID(const QString& Value);
  bool CanEdit() const { return FCanEdit; }
  void SetCanEdit(bool Value);
  bool CanDelete() const { return FCanDelete; }
  void SetCanDelete(bool Value);
  // Date-times as days since 30.12.1899.
  double LastEdit() const { return FLastEdit; }
  void SetLastEdit(double Value);
  const QString& Verfasser() const { return FVerfasser; }
  void SetVerfasser(const QString& Value);
  double Created() const { return FCreated; }
  void SetCreated(double Value);
  TWordItems& WordItems() { return FWordItems; }
  const TWordItems& WordItems() const { return FWordItems; }
  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int Value);

  TLanguages* Parent() const { return FParent; }
  void Assign(const TLanguage& Source);
  // The language block of the ".Lan" form.
  void LoadFromStream(TMemoryStream& F);
  void SaveToStream(TMemoryStream& F) const;
  // Imports the words of a text file (one word per line, ID|Text|Beschreibung).
  bool LoadFromFile(const QString& FileName);
  // Renames the language unless another one has NewName (case ignored); answers true.
  bool CheckChangeName(const QString& NewName, bool ShowError);

  void Change();
  std::function<void(TLanguage*)> OnChange;

 private:
  TLanguages* FParent;
  QString FName;
  QString FGUID;
  bool FCanEdit = false;
  bool FCanDelete = false;
  double FLastEdit = 0;
  QString FVerfasser;
  double FCreated = 0;
  TWordItems FWordItems{this};
  int FImageIndex = 0;
};

class TLanguages {
 public:
  explicit TLanguages(QObject* AOwner = nullptr, const QString& aLanguagesFolder = QString());
  TLanguages(const TLanguages&) = delete;
  TLanguages& operator=(const TLanguages&) = delete;

  const QString& ActiveLanguageGUID() const { return FActiveLanguageGUID; }
  // Also looks up the language's position (-1 when none has that GUID).
  void SetActiveLanguageGUID(const QString& Value);
  // -1: to be looked up again from the GUID.
  int ActiveLanguageIndex() const { return FActiveLanguageIndex; }
  void SetActiveLanguageIndex(int Value) { FActiveLanguageIndex = Value; }
  int Version() const { return FVersion; }
  void SetVersion(int Value);
  double LastGermanFileImport() const { return FLastGermanFileImport; }
  void SetLastGermanFileImport(double Value);
  const QString& BibliothekenName() const { return FBibliothekenName; }
  void SetBibliothekenName(const QString& Value);
  const QString& LanguageFolder() const { return FLanguageFolder; }
  void SetLanguageFolder(const QString& Value) { FLanguageFolder = Value; }

  int Count() const { return int(FItems.size()); }
  TLanguage* GetItem(int Index) const { return FItems[size_t(Index)].get(); }
  // Appends a language named "Language" + a number no other language has.
  TLanguage* Add();
  void Delete(int Index);
  void Clear();
  // Copies the languages, ActiveLanguageGUID, Version and BibliothekenName.
  void Assign(const TLanguages& Source);

  // The word of number Index in the active language; "Language-Error" when there is none.
  QString Gw(int Index);
  // The same word as a format pattern ("%s", "%d", ...) filled with Params.
  QString Gwa(int Index, const QVariantList& Params);
  bool WantVisibleMessage(int Index);
  void SetVisibleMessage(int Index, bool Visible);
  bool CheckLanguage();

  // First match, case ignored; -1 or nullptr.
  int IndexOfName(const QString& aName) const;
  int IndexOfGUID(const QString& aLanguageGUID) const;
  TLanguage* LanguageOfGUID(const QString& aLanguageGUID) const;
  QString GetNewLanguageName(const QString& DefaultName) const;
  QString GetDefaultLanguageFileName(const QString& FileName) const;
  QString GetAutoImportPath() const { return FLanguageFolder; }

  // The ".Lan" form. Reading is bounded by the bytes present: a count or a text length
  // beyond them fails the load with a protocol entry; what was read so far stays.
  bool LoadFromFile(const QString& Filename);
  bool SaveToFile(const QString& Filename);
  bool LoadFromStream(TMemoryStream& F);
  bool SaveToStream(TMemoryStream& F) const;
  // The stream's bytes in a text of as many characters, two bytes per character from the
  // start; meant only for LoadFromString.
  QString SaveToString() const;
  bool LoadFromString(const QString& S);

  // Imports "<UpdateFileName>.txt" of each language sub-folder of UpdateMainFolder and
  // saves the list when it changed.
  void CheckUpdates(const QString& UpdateMainFolder, const QString& UpdateFileName, bool MoveFiles);

  QObject* Owner = nullptr;
  std::function<void(TLanguages*)> OnChange;
  // Something changed since the last load or save.
  bool Changed = false;
  void Change();

 private:
  void ImportLanguageFile(const QString& LanguageName, const QString& FileName);

  QString FActiveLanguageGUID;
  int FActiveLanguageIndex = -1;
  int FVersion = 1;
  double FLastGermanFileImport = 0;
  QString FBibliothekenName;
  QString FLanguageFolder;
  std::vector<std::unique_ptr<TLanguage>> FItems;
};

// The program-wide word lists; absent (nullptr) in the client.
extern TLanguages* AppL;
extern TLanguages* LibL;
extern TLanguages* AuxL;
extern TLanguages* PrnL;
// Every look-up by number puts the word's number in front of the word; nothing sets it.
extern bool ShowWordNumbers;

// Gw of a word list that may be absent: "Language-Error" then.
QString Gw(TLanguages* Languages, int Index);
// The active-language word of a German master text, searched in AppL, LibL, AuxL, PrnL.
QString GwOfText(const QString& aText, const QString& aDefault);
