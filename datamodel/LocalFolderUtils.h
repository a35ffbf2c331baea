#pragma once
// The folder tree of a mail account: fixed standard folders for POP3 accounts, the server's
// mailboxes (names joined by ".") for IMAP accounts.
#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

#include "StreamClasses.h"

enum TFolderType : qint32 {
  FolderTypePosteingang = 0,
  FolderTypePosteingangAntiSpam = 1,
  FolderTypeEntwürfe = 2,
  FolderTypeGesendete = 3,
  FolderTypeSpam = 4,
  FolderTypePapierkorb = 5,
  FolderTypeAntiSpam = 6,
  FolderTypeGelöschte = 7,
  FolderTypeJunkEMail = 8,
  FolderTypePostausgang = 9,
  FolderTypeUnknown = 10,
};

// Display name of a folder type (German, untranslated as the views show it).
QString FolderTypeToString(TFolderType FolderType);
// The icon file of a folder type ("folder.png" for the default).
QString FolderTypeIconFile(qint32 FolderType);

class TLocalFolders;

class TLocalFolder : public TVisibleCollectionItem {
  VELMORA_CLASS(TLocalFolder, TVisibleCollectionItem)
 public:
  explicit TLocalFolder(TCollection* Collection);
  ~TLocalFolder() override;

  VELMORA_FIELD(QString, Name)
  VELMORA_FIELD(QString, AlternateName)
  VELMORA_FIELD(QString, Alias)
  VELMORA_FIELD(TFolderType, FolderType, FolderTypePosteingang)
  VELMORA_FIELD(bool, Expanded)
  VELMORA_FIELD_CHILD(TLocalFolders, LocalFolders)
  VELMORA_FIELD(bool, AufIMAPServer)
  VELMORA_FIELD(QString, RenameName)
  VELMORA_FIELD(bool, IMAPAbonnieren, true)
  VELMORA_FIELD(bool, Anzeigen, true)

  // The folder that holds this folder's list, or nullptr at the top level.
  TLocalFolder* ParentFolder() const;
  // Moves the folder to position Value of its list and marks the list changed; a position
  // outside the list, or the folder's own, changes nothing.
  void SetIndex(int Value);

  QString DisplayName() const;
  // Names of the parent folders and this one, outermost first, joined by ".".
  QString FullName() const;
  QString AlternateFullName() const;
  QString FullRenameName() const;
  QString FullAlias() const;
  int GetImageIndex() const;
};

class TLocalFolders : public TVisibleCollection {
  VELMORA_CLASS(TLocalFolders, TVisibleCollection)
  VELMORA_COLLECTION_ITEMS(TLocalFolder)
 public:
  TLocalFolders();

  // In this list only: Name without case, else RenameName without case.
  TLocalFolder* LocalFolderOfName(const QString& aName) const;
  // In this list only, ID without case.
  TLocalFolder* LocalFolderOfID(const QByteArray& aID) const;
  // Depth first through the whole tree below this list: FullName or AlternateFullName,
  // without case.
  TLocalFolder* LocalFolderOfFullName(const QString& aFullName) const;
  TLocalFolder* LocalFolderOfType(TFolderType aFolderType) const;
  QString LocalFolderNameOfType(TFolderType aFolderType) const;
  QByteArray LocalFolderIDOfType(TFolderType aFolderType) const;
  // Maps an IMAP mailbox name onto the tree below ParentLocalFolders, creating and typing
  // the folders on the way; returns the folder of the last element. FolderName is unused.
  TLocalFolder* SearchOrCreateFolder(TLocalFolders* ParentLocalFolders, const QString& Kette,
                                     const QString& FolderName);
};
