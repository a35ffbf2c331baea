#pragma once
// Per-window settings: one INI file per form below the settings root (the folder "Registry"
// of the data folder, then "Global" or the user's own folder), holding the window placement,
// tree layouts and the typed values a window keeps. Every INI file of the process is held in
// memory once, shared by all stores that name it, and reaches the disk only through
// SaveRegistriesList, each file written atomically.
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "IniFile.h"

class QWidget;
class TCustomUserColumnFields;
class TVirtualStringTree;

// The shared in-memory file with the number of changes since it was last written.
class TMemIniFileEx : public platform::IniFile {
 public:
  // Loads the file when it exists.
  explicit TMemIniFileEx(const QString& FileName);

  // False when the file exists but could not be read.
  bool Loaded() const { return FLoaded; }

  int ChangeCount() const { return FChangeCount; }
  void SetChangeCount(int Value) { FChangeCount = Value; }
  void Change() { ++FChangeCount; }
  // Writes the whole file; false (the old file kept) when that fails.
  bool UpdateFile() { return save(); }

 private:
  int FChangeCount = 0;
  bool FLoaded = true;
};

// The process-wide list of settings files: full paths, compared with regard to case (file
// names on Linux are), each with its shared file. Entries are only ever added; the files are
// freed with the list, unwritten.
class TRegistriesList {
 public:
  int Count() const { return int(FFiles.size()); }
  const QString& Path(int Index) const { return FPaths[Index]; }
  TMemIniFileEx* File(int Index) const { return FFiles[size_t(Index)].get(); }
  TMemIniFileEx* Find(const QString& Path) const;
  TMemIniFileEx* Add(const QString& Path, std::unique_ptr<TMemIniFileEx> File);

  // The user's folder name, asked once.
  QString UserName();

 private:
  QStringList FPaths;
  std::vector<std::unique_ptr<TMemIniFileEx>> FFiles;
  QString FUserName;
};

extern TRegistriesList* RegistriesList;

class TFileRegistry : public QObject {
  Q_OBJECT
 public:
  // AOwner is the form when it is a window. With LoadWindowPos the store opens and restores
  // the form's placement at once; callers then read WindowPosExist.
  TFileRegistry(QObject* AOwner, bool Local, bool LoadWindowPos, const QString& IniFileName, int BorderSize,
                bool UseShortFileNames, bool UseIniFileNameWithPath);
  ~TFileRegistry() override;

  bool Open();
  // Deactivates the store; writes nothing.
  void Close();
  bool Active() const { return FActive; }
  void SetActive(bool Value);

  // Writes every changed settings file of the process (false when one could not be written;
  // that one keeps its changes for the next pass).
  static bool SaveRegistriesList();
  // Copies every file between the user's folder and "Global" (user's to "Global" with
  // MemoryStickMode).
  static void SwitchIniFiles(bool MemoryStickMode);

  void LoadWindow();
  void SaveWindow();
  bool WindowPosExist() const { return FWindowPosExist; }

  QString ReadString(const QString& Name, const QString& Default, QChar Delimiter = QChar());
  void WriteString(const QString& Name, const QString& Value);
  int ReadInteger(const QString& Name, int Default);
  void WriteInteger(const QString& Name, int Value);
  bool ReadBool(const QString& Name, bool Default);
  void WriteBool(const QString& Name, bool Value);
  // Decimal comma; dates "dd.mm.yyyy", times "hh:nn:ss" (day counts as TDateTime).
  double ReadFloat(const QString& Name, double Default);
  void WriteFloat(const QString& Name, double Value);
  double ReadDate(const QString& Name, double Default);
  void WriteDate(const QString& Name, double Value);
  double ReadTime(const QString& Name, double Default);
  void WriteTime(const QString& Name, double Value);
  double ReadDateTime(const QString& Name, double Default);
  void WriteDateTime(const QString& Name, double Value);
  // "a|b|": each item followed by "|".
  void ReadStringList(const QString& Name, const QString& Default, QStringList* Items);
  void WriteStringList(const QString& Name, const QStringList* Items);

  // ShowInBottomBar of the owner's actions that may show there, stored under their names.
  void ReadBottomBarActions(QWidget* AOwner);
  void WriteBottomBarActions(QWidget* AOwner);

  // Tree layouts, keys named after the tree (its object name, which may be empty). Columns
  // gives the default widths of the first columns, one per column in collection order.
  void LoadVirtualStringTree(TVirtualStringTree* Tv, const QList<int>& Columns);
  // Also the focused column and the focused node's row among its siblings, as saved.
  void LoadVirtualStringTree(TVirtualStringTree* Tv, const QList<int>& Columns, int& LastColumn,
                             int& LastRow);
  void SaveVirtualStringTree(TVirtualStringTree* Tv);
  // Node and header heights and the row and header fonts.
  void LoadVirtualStringTreeFonts(TVirtualStringTree* Tv);
  void SaveVirtualStringTreeFonts(TVirtualStringTree* Tv);
  void LoadVirtualStringTreeEx(TVirtualStringTree* Tv, const QList<int>& Columns);
  void SaveVirtualStringTreeEx(TVirtualStringTree* Tv);
  // With one column per user-defined field behind the tree's own.
  void LoadVirtualStringTreeWithUserColumnFields(TVirtualStringTree* Tv, const QList<int>& Columns,
                                                 TCustomUserColumnFields* CustomUserColumnFields);
  void SaveVirtualStringTreeWithUserColumnFields(TVirtualStringTree* Tv, int OwnColumns,
                                                 TCustomUserColumnFields* CustomUserColumnFields);

  QWidget* Form() const { return FForm; }
  TMemIniFileEx* IniFile() const { return FIniFile; }
  // The full path of the settings file (empty before the first opening).
  QString FullFileName() const { return FPath + FFileName; }
  TFileRegistry* SelfItem() { return this; }

  static const QString DefaultSection;
  static const QString WindowPosSection;

 private:
  // Opens when inactive; the shared file, or nullptr when it cannot be had.
  TMemIniFileEx* Ini();
  // The number of typed values stored: the most that a count read from the file can mean.
  int keyBound();
  void writeColumns(TVirtualStringTree* Tv, int Count);
  // The keys both tree savers write after the columns.
  void writeSharedTreeKeys(TVirtualStringTree* Tv, bool PlainSaver);

  QWidget* FForm = nullptr;
  TMemIniFileEx* FIniFile = nullptr;
  QString FPath;
  QString FFileName;
  bool FActive = false;
  bool FLocal = true;
  QString FUserIniFileName;
  bool FWindowPosExist = false;
  int FBorderSize = 4;
  bool FUseShortFileNames = false;
  bool FUseIniFileNameWithPath = true;
  // After a failed opening, reads and writes do not try again (each try shows a message);
  // Open and Active do.
  bool FOpenFailed = false;
};
