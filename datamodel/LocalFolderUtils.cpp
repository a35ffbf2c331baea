/*
 * Keeps a tree of mail folders in which each folder owns a list of subfolders, and that list
 * points back to its owner through Parent. Dotted paths are not stored but rebuilt on demand by
 * climbing these links, so renaming or moving a folder shows at once in the paths of everything
 * below it. SearchOrCreateFolder grows the tree from such a path and gives new folders their type,
 * which the type lookups and the icon choice then rely on. Icon numbers come from a hook in
 * MailDataHooks, not from this code.
 */
#include "LocalFolderUtils.h"

#include "LangUtils.h"
#include "MailKontenTblUtils.h"

// The quoted names belong to the stored format, so a renamed member must keep its string.
// LocalFolders is in the table too, which takes the nested lists along with their folder.
VELMORA_PROPERTIES(TLocalFolder, published<&Self::FName>("Name"),
                   published<&Self::FAlternateName>("AlternateName"), published<&Self::FAlias>("Alias"),
                   published<&Self::FFolderType>("FolderType"), published<&Self::FExpanded>("Expanded"),
                   published<&Self::FLocalFolders>("LocalFolders"),
                   published<&Self::FAufIMAPServer>("AufIMAPServer"),
                   published<&Self::FRenameName>("RenameName"),
                   published<&Self::FIMAPAbonnieren>("IMAPAbonnieren"),
                   published<&Self::FAnzeigen>("Anzeigen"))
VELMORA_PROPERTIES(TLocalFolders)

namespace {

// Decodes b as UTF-8, which the umlaut in "Gelöschte Elemente" needs.
bool same(const QString& a, const char* b) {
  return a.compare(QString::fromUtf8(b), Qt::CaseInsensitive) == 0;
}

// The names from the outermost folder down to this one.
template <class Get>
QString joinedNames(const TLocalFolder* folder, Get get) {
  QStringList names;
  // Climbs from the folder to the root and puts each name in front, so Work inside INBOX gives
  // "INBOX.Work". The climb ends at the first folder without a parent.
  for (const TLocalFolder* f = folder; f; f = f->ParentFolder()) names.prepend(get(f));
  return names.join(u'.');
}

}  // namespace

QString FolderTypeToString(TFolderType FolderType) {
  switch (FolderType) {
    case FolderTypePosteingang:
      return QStringLiteral("Posteingang");
    case FolderTypePosteingangAntiSpam:
    case FolderTypeAntiSpam:
      return QStringLiteral("AntiSpam");
    case FolderTypeEntwürfe:
      return QStringLiteral("Entwürfe");
    case FolderTypeGesendete:
      return QStringLiteral("Gesendete");
    case FolderTypeSpam:
      return QStringLiteral("Spam");
    case FolderTypePapierkorb:
      return QStringLiteral("Papierkorb");
    case FolderTypeGelöschte:
      return QStringLiteral("Gelöschte");
    case FolderTypeJunkEMail:
      return QStringLiteral("Junk-E-Mail");
    case FolderTypePostausgang:
      return QStringLiteral("Postausgang");
    default:
      return QStringLiteral("unbekannt");
  }
}

// Takes a plain qint32, so a number outside the enum is accepted and gets the default icon, as
// FolderTypeUnknown does.
QString FolderTypeIconFile(qint32 FolderType) {
  switch (FolderType) {
    case FolderTypePosteingang:
      return QStringLiteral("mail_into.png");
    case FolderTypePosteingangAntiSpam:
    case FolderTypeSpam:
    case FolderTypeAntiSpam:
      return QStringLiteral("spam.png");
    case FolderTypeEntwürfe:
      return QStringLiteral("scroll2_edit.png");
    case FolderTypeGesendete:
      return QStringLiteral("mail_forward.png");
    case FolderTypePapierkorb:
      return QStringLiteral("garbage.png");
    case FolderTypeGelöschte:
      return QStringLiteral("DeleteMini.png");
    case FolderTypeJunkEMail:
      return QStringLiteral("sign_forbidden.png");
    case FolderTypePostausgang:
      return QStringLiteral("gear.png");
    default:
      return QStringLiteral("folder.png");
  }
}

namespace {
int iconIndex(qint32 type) {
  // Without a hook the index is -1. MailDataHooks itself is used unchecked and must be set before
  // an icon is asked for.
  const auto& hook = MailDataHooks->LocalFolderIconIndex;
  return hook ? hook(FolderTypeIconFile(type)) : -1;
}
}  // namespace

// ---------------------------------------------------------------------------------------
// TLocalFolder

TLocalFolder::TLocalFolder(TCollection* Collection)
    : TVisibleCollectionItem(Collection), FLocalFolders(std::make_unique<TLocalFolders>()) {
  // ParentFolder depends on this link; without it the paths of all subfolders would begin below
  // this folder.
  FLocalFolders->Parent = this;
  // Reports a change in the subfolder list as a change of this folder.
  FLocalFolders->OnChange = [this](TPersistent*) { Change(); };
  // Comes last so that a new folder starts out unmodified, whatever the setup above did.
  Changed = false;
}

// Defined here because TLocalFolders is still an incomplete type where the header declares this
// class, and the owning pointer needs the full type to delete it.
TLocalFolder::~TLocalFolder() = default;

TLocalFolder* TLocalFolder::ParentFolder() const {
  // Both casts give nullptr when the type does not match, so a top-level list whose Parent is some
  // other object ends the climb.
  auto* list = dynamic_cast<TLocalFolders*>(Collection());
  return list ? dynamic_cast<TLocalFolder*>(list->Parent) : nullptr;
}

void TLocalFolder::SetIndex(int Value) {
  TCollection* list = Collection();
  if (!list) return;
  const int current = Index();
  // In a list of four folders only 0 to 3 pass, and the folder's present position is refused, so
  // no change is reported without a move.
  if (current < 0 || Value < 0 || Value >= list->Count() || Value == current) return;
  list->Move(current, Value);
  list->Change();
}

QString TLocalFolder::DisplayName() const {
  return FAlias.isEmpty() ? FName : FAlias;
}

QString TLocalFolder::FullName() const {
  return joinedNames(this, [](const TLocalFolder* f) { return f->Name(); });
}

QString TLocalFolder::AlternateFullName() const {
  return joinedNames(this, [](const TLocalFolder* f) { return f->AlternateName(); });
}

QString TLocalFolder::FullRenameName() const {
  const TLocalFolder* parent = ParentFolder();
  // Only the last element is replaced, the parents keep their current names: "INBOX.Old" with the
  // RenameName "New" gives "INBOX.New".
  return parent ? parent->FullName() + u'.' + FRenameName : FRenameName;
}

QString TLocalFolder::FullAlias() const {
  // The fallback from alias to name is made per level, so an INBOX shown as Posteingang with a
  // plain subfolder Work gives "Posteingang.Work".
  return joinedNames(this, [](const TLocalFolder* f) { return f->DisplayName(); });
}

int TLocalFolder::GetImageIndex() const {
  return iconIndex(FFolderType);
}

// ---------------------------------------------------------------------------------------
// TLocalFolders

TLocalFolders::TLocalFolders() : TVisibleCollection(ItemClassOf<TLocalFolder>()) {}

TLocalFolder* TLocalFolders::LocalFolderOfName(const QString& aName) const {
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->Name().compare(aName, Qt::CaseInsensitive) == 0) return GetItem(i);
  // A second pass, so that a real name anywhere in the list wins over a RenameName in an earlier
  // folder.
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->RenameName().compare(aName, Qt::CaseInsensitive) == 0) return GetItem(i);
  return nullptr;
}

TLocalFolder* TLocalFolders::LocalFolderOfID(const QByteArray& aID) const {
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->ID().compare(aID, Qt::CaseInsensitive) == 0) return GetItem(i);
  return nullptr;
}

TLocalFolder* TLocalFolders::LocalFolderOfFullName(const QString& aFullName) const {
  for (int i = 0; i < Count(); ++i) {
    TLocalFolder* f = GetItem(i);
    // FullName starts at the root even when the search starts in a nested list, so aFullName must
    // be the whole path and not one relative to this list.
    if (f->FullName().compare(aFullName, Qt::CaseInsensitive) == 0 ||
        f->AlternateFullName().compare(aFullName, Qt::CaseInsensitive) == 0)
      return f;
    if (TLocalFolder* inner = f->LocalFolders()->LocalFolderOfFullName(aFullName)) return inner;
  }
  return nullptr;
}

TLocalFolder* TLocalFolders::LocalFolderOfType(TFolderType aFolderType) const {
  // Subfolders are not searched. This matters because SearchOrCreateFolder also gives folders
  // below INBOX the type FolderTypePosteingang; the first match in list order wins.
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->FolderType() == aFolderType) return GetItem(i);
  return nullptr;
}

QString TLocalFolders::LocalFolderNameOfType(TFolderType aFolderType) const {
  const TLocalFolder* f = LocalFolderOfType(aFolderType);
  return f ? f->Name() : QString();
}

QByteArray TLocalFolders::LocalFolderIDOfType(TFolderType aFolderType) const {
  const TLocalFolder* f = LocalFolderOfType(aFolderType);
  return f ? f->ID() : QByteArray();
}

TLocalFolder* TLocalFolders::SearchOrCreateFolder(TLocalFolders* ParentLocalFolders, const QString& Kette,
                                                  const QString& FolderName) {
  (void)FolderName;
  TLocalFolders* list = ParentLocalFolders ? ParentLocalFolders : this;
  TLocalFolder* folder = nullptr;
  // Each piece is looked up or created one level below the previous one. The split yields at least
  // one piece, even for an empty Kette, so the returned folder is not null.
  for (const QString& piece : Kette.split(u'.')) {
    folder = list->LocalFolderOfName(piece);
    if (folder) {
      // A folder that already exists loses its pending RenameName and gets a new icon, but its
      // alias and type stay as they are.
      folder->SetRenameName(QString());
      if (same(piece, "INBOX"))
        folder->SetImageIndex(iconIndex(FolderTypePosteingang));
      else if (folder->FullName().contains(QLatin1String("INBOX")))
        folder->SetImageIndex(iconIndex(FolderTypeUnknown));
      else if (same(piece, "Sent Items") || same(piece, "Sent"))
        folder->SetImageIndex(iconIndex(FolderTypeGesendete));
      else if (same(piece, "Trash"))
        folder->SetImageIndex(iconIndex(FolderTypePapierkorb));
      else if (same(piece, "Drafts"))
        folder->SetImageIndex(iconIndex(FolderTypeEntwürfe));
      else if (same(piece, "Spam") || same(piece, "AntiSpam"))
        folder->SetImageIndex(iconIndex(FolderTypeSpam));
      else if (same(piece, "Junk-E-Mail"))
        folder->SetImageIndex(iconIndex(FolderTypeJunkEMail));
      else if (same(piece, "Gelöschte Elemente"))
        folder->SetImageIndex(iconIndex(FolderTypeGelöschte));
      else
        // A folder of the user's keeps the type it has (a new one is made as unknown).
        folder->SetImageIndex(iconIndex(FolderTypeUnknown));
    } else {
      folder = list->Add();
      // The name must be set before the tests below, since FullName includes it.
      folder->SetName(piece);
      // The alias changes only what is displayed. Name keeps the spelling from Kette, so FullName
      // still gives the mailbox path and the next lookup finds the folder again.
      const auto special = [folder](const QString& alias, TFolderType type) {
        folder->SetAlias(alias);
        folder->SetFolderType(type);
      };
      if (same(piece, "INBOX")) {
        special(LangText(QStringLiteral("Posteingang")), FolderTypePosteingang);
        folder->SetImageIndex(iconIndex(FolderTypePosteingang));
      } else if (folder->FullName().contains(QLatin1String("INBOX"))) {
        // This test stands before those for the special names, so it decides for subfolders of
        // INBOX: in "INBOX.Sent" the folder Sent gets the inbox type, no alias and the plain
        // folder icon.
        folder->SetFolderType(FolderTypePosteingang);
        folder->SetImageIndex(iconIndex(FolderTypeUnknown));
      } else if (same(piece, "Sent Items") || same(piece, "Sent")) {
        special(LangText(QStringLiteral("Gesendete")), FolderTypeGesendete);
      } else if (same(piece, "Trash")) {
        special(LangText(QStringLiteral("Papierkorb")), FolderTypePapierkorb);
      } else if (same(piece, "Drafts")) {
        special(LangText(QStringLiteral("Entwürfe")), FolderTypeEntwürfe);
      } else if (same(piece, "Spam")) {
        special(LangText(QStringLiteral("Spam")), FolderTypeSpam);
      } else if (same(piece, "AntiSpam")) {
        special(LangText(QStringLiteral("AntiSpam")), FolderTypeAntiSpam);
      } else if (same(piece, "Junk-E-Mail")) {
        special(LangText(QStringLiteral("Junk-E-Mail")), FolderTypeJunkEMail);
      } else if (same(piece, "Gelöschte Elemente")) {
        special(LangText(QStringLiteral("Gelöschte")), FolderTypeGelöschte);
      } else {
        // Has to be set explicitly, because a new folder starts with FolderTypePosteingang and
        // would otherwise be found as an inbox.
        folder->SetFolderType(FolderTypeUnknown);
        folder->SetImageIndex(iconIndex(FolderTypeUnknown));
      }
    }
    // The next piece is searched for and created among the children of this folder.
    list = folder->LocalFolders();
  }
  return folder;
}
