#pragma once
// The register of table files: which global table lives in which file of the "Database"
// folder, loading all of them together and saving the changed ones that this program may
// write. Client and service share the files without locks; the write rules keep the service
// off the tables that a running client owns.
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>

#include "StreamClasses.h"

class TColorItems;

// Who may write a table file.
enum TTableWriter : quint8 {
  TableWriterShared,   // the client; the service only while no client runs
  TableWriterClient,   // the client only
  TableWriterService,  // the service only
  TableWriterNobody,
};

class TFileHandler : public TStreamableClass {
  VELMORA_CLASS(TFileHandler, TStreamableClass)
 public:
  explicit TFileHandler(TPersistent* AOwner = nullptr);

  QString GetOptionsBinFile() const;
  QString GetServiceOptionsBinFile() const;
  QString GetMailManagerBinFile() const;
  QString GetMailKontenBinFile() const;
  QString GetViewMailPropsBinFile() const;
  QString GetMailServerBinFile() const;
  QString GetViewKontaktePropsBinFile() const;
  QString GetKontakteBinFile() const;
  QString GetKontaktGruppenBinFile() const;
  QString GetJunkItemsBinFile() const;
  QString GetSearchManagerBinFile() const;
  QString GetKategorienBinFile() const;
  QString GetKalenderBinFile() const;
  QString GetCalendarManagerBinFile() const;
  QString GetLetterColorsBinFile() const;
  QString GetIMAPJobsBinFile() const;
  QString GetDailyRestarterBinFile() const;
  QString GetColorItemsBinFile() const;
  QString GetColorItemsMainBinFile() const;

  // Loads every table in its fixed order and applies the defaults of empty tables. A file
  // that exists but fails to load is reported, copied to "<file>.<time>.defekt" and listed in
  // DamagedFiles; its table is left empty (a record as it was before the load) and is never
  // saved over that file while it lies there unchanged; the other tables still load.
  void LoadClasses();
  // Whether any table except the service settings changed since its last load or save.
  bool IsClassesChanged() const;
  // Saves the changed tables that this program may write, then the debug log when active.
  void SaveClasses();

  // Copies a file that could not be read to "<file>.<time>.defekt" beside it, so that its
  // bytes survive whatever is written in its place; the copy's name, empty when it failed.
  static QString KeepDamagedCopy(const QString& Path);
  // Keeps SaveClasses from writing over a damaged table file while its table is being built
  // again elsewhere (a half-built table saved there would pass for the whole at the next
  // start), until released or until the file is replaced.
  void HoldDamagedFile(const QString& Path);
  void ReleaseDamagedFile(const QString& Path);

  // The write rule of a table file (by its name, such as "Kontakte.bin").
  static TTableWriter WriterOfFile(const QString& FileName);
  // Whether a program may write the file: the client (AsService false) or the service, the
  // latter knowing whether the desktop client runs.
  static bool MayWrite(const QString& FileName, bool AsService, bool ClientRunning);

  // The folder of the table files; empty means the program's "Database" folder.
  QString DatabasePath;
  // The program-wide service flag; unset: the data model's hook.
  std::function<bool()> RunningAsService;
  // Whether the desktop client runs; unset: the process check of the application layer.
  std::function<bool()> ClientRunning;
  // Tables kept by higher layers, set by their owners at start; null ones are skipped.
  TStreamableClass* ServiceOptionsTable = nullptr;
  TColorItems* ColorItemsMain = nullptr;
  // Called after the remote mail servers were loaded, so that their links renew their
  // references to the server records.
  std::function<void()> OnMailServersLoaded;
  // The table files that failed to load at the last LoadClasses.
  QStringList DamagedFiles;

 private:
  // A table file that could not be read, as it lay then, and where its copy went.
  struct TDamagedFile {
    bool Exists = false;
    qint64 Size = 0;
    qint64 Modified = 0;
    QString Copy;
    bool SaveRefused = false;
  };
  static TDamagedFile damagedFile(const QString& Path);
  QHash<QString, TDamagedFile> FDamaged;

  QString folder() const;
  QString file(const char* Name) const;
  bool asService() const;
  bool clientRunning() const;
};

extern TFileHandler* FileHandler;
