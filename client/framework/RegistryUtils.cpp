/*
 * Keeps user settings, window placements and tree layouts in INI files that are held in memory.
 * RegistriesList owns one TMemIniFileEx per path, and the TFileRegistry stores that name the same
 * path share it, so each sees the others' unsaved changes. A store opens its file on first use
 * through Ini(), and its writers change only the memory copy and mark it as changed. The disk is
 * written when SaveRegistriesList runs over the files with pending changes. RegistriesList must
 * therefore exist before a store is opened.
 */
#include "RegistryUtils.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QWidget>
#include <algorithm>

#include "ActionManager.h"
#include "ApplicationFontsUtils.h"
#include "ApplicationUtils.h"
#include "CustomUserFieldsClas.h"
#include "DateUtils.h"
#include "FileUtils.h"
#include "FrameworkDialogs.h"
#include "LangUtils.h"
#include "LoggerUtils.h"
#include "NumberUtils.h"
#include "PropManagerUtils.h"
#include "SafeName.h"
#include "ShellUtils.h"
#include "SpeicherManagerUtils.h"
#include "TVJobs.h"
#include "TokenizerUtils.h"
#include "VirtualStringTree.h"

// Open and SwitchIniFiles use it without a test, while SaveRegistriesList accepts null and then
// has nothing to write.
TRegistriesList* RegistriesList = nullptr;

const QString TFileRegistry::DefaultSection = QStringLiteral("Default");
const QString TFileRegistry::WindowPosSection = QStringLiteral("WindowPos");

// ---- TMemIniFileEx ----

TMemIniFileEx::TMemIniFileEx(const QString& FileName) {
  setFileName(FileName);
  // The outcome is kept because a constructor cannot return it; Open asks for it before it shares
  // the file.
  FLoaded = load();
}

// ---- TRegistriesList ----

TMemIniFileEx* TRegistriesList::Find(const QString& Path) const {
  // FPaths and FFiles run in parallel, so a path's index is also its file's index. Paths are
  // compared exactly, case included.
  const qsizetype i = FPaths.indexOf(Path);
  return i < 0 ? nullptr : FFiles[size_t(i)].get();
}

// Both lists must grow together. No check for duplicates is made here, so callers ask Find first.
// The returned pointer stays valid when the list grows, because only the owning pointers move.
TMemIniFileEx* TRegistriesList::Add(const QString& Path, std::unique_ptr<TMemIniFileEx> File) {
  FPaths.append(Path);
  FFiles.push_back(std::move(File));
  return FFiles.back().get();
}

QString TRegistriesList::UserName() {
  // Resolved once and then kept, so the user's folder stays the same for the rest of the run.
  if (FUserName.isEmpty()) FUserName = platform::safeFileName(GetUsername(), QStringLiteral("user"));
  return FUserName;
}

// ---- window state and placement ----

namespace {

// These numbers are written to the INI files, so changing them would misread stored placements.
enum { wsNormal = 0, wsMinimized = 1, wsMaximized = 2 };

int windowStateOf(const QWidget* Form) {
  const Qt::WindowStates s = Form->windowState();
  // Minimized is tested first: a form that is both minimized and maximized is stored as minimized.
  // Full screen is stored as maximized.
  if (s & Qt::WindowMinimized) return wsMinimized;
  if (s & (Qt::WindowMaximized | Qt::WindowFullScreen)) return wsMaximized;
  return wsNormal;
}

bool setWindowStateOf(QWidget* Form, int State) {
  // Flags other than these three, such as the active one, are carried over unchanged.
  const Qt::WindowStates kept =
      Form->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen);
  switch (State) {
    case wsNormal:
      Form->setWindowState(kept);
      return true;
    case wsMinimized:
      Form->setWindowState(kept | Qt::WindowMinimized);
      return true;
    case wsMaximized:
      Form->setWindowState(kept | Qt::WindowMaximized);
      return true;
    default:
      // An unknown number, as from a damaged file, leaves the form as it is; LoadWindow answers
      // false with a beep.
      return false;
  }
}

// A form's component name: its object name, else its class name without the leading "T"
// (a VCL form's default name).
QString formName(const QWidget* Form) {
  if (!Form->objectName().isEmpty()) return Form->objectName();
  QString name = QString::fromLatin1(Form->metaObject()->className());
  // "TfrmMain" becomes "frmMain"; a class named just "T" keeps its name, so the result does not
  // become empty.
  if (name.size() > 1 && name.startsWith(u'T')) name.remove(0, 1);
  return name;
}

// Accepts "5.3.2024" as well as "05.03.2024", but the year needs four digits. The pattern checks
// only the form; whether the day exists is left to TryEncodeDate.
bool parseGermanDate(const QString& Text, double& Value) {
  static const QRegularExpression re(QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4})$"));
  const QRegularExpressionMatch m = re.match(Text.trimmed());
  return m.hasMatch() &&
         TryEncodeDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt(), Value);
}

// Seconds are optional: "7:05" matches without the third group, whose empty text converts to 0.
bool parseGermanTime(const QString& Text, double& Value) {
  static const QRegularExpression re(QStringLiteral("^(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?$"));
  const QRegularExpressionMatch m = re.match(Text.trimmed());
  if (!m.hasMatch()) return false;
  const int h = m.captured(1).toInt(), n = m.captured(2).toInt(), s = m.captured(3).toInt();
  if (h > 23 || n > 59 || s > 59) return false;
  Value = EncodeTime(h, n, s, 0);
  return true;
}

}  // namespace

// ---- TFileRegistry ----

TFileRegistry::TFileRegistry(QObject* AOwner, bool Local, bool LoadWindowPos, const QString& IniFileName,
                             int BorderSize, bool UseShortFileNames, bool UseIniFileNameWithPath)
    : QObject(AOwner),
      FLocal(Local),
      FUserIniFileName(IniFileName),
      FBorderSize(BorderSize),
      FUseShortFileNames(UseShortFileNames),
      FUseIniFileNameWithPath(UseIniFileNameWithPath) {
  // Paired with the decrement in the destructor.
  if (SpeicherManager) SpeicherManager->IncGlobalAllocCounter(this);
  // Only a top-level widget counts as the form. With another owner FForm stays unset: the window
  // methods then do nothing and the default file name is frmMain.Ini.
  if (auto* w = qobject_cast<QWidget*>(AOwner); w && w->isWindow()) FForm = w;
  // Comes last, since it needs FForm and opens the file with the members set above.
  if (LoadWindowPos) LoadWindow();
}

TFileRegistry::~TFileRegistry() {
  // Closing does not write. Pending changes stay in the shared file until SaveRegistriesList runs.
  if (FActive) Close();
  if (SpeicherManager) SpeicherManager->DecGlobalAllocCounter(this);
}

bool TFileRegistry::Open() {
  // An explicit Open clears an earlier failure and so tries the file again.
  FOpenFailed = false;
  QString folder =
      RegistryFolder + u'/' + (FLocal ? RegistriesList->UserName() : QStringLiteral("Global")) + u'/';
  QString name;
  if (!FUserIniFileName.isEmpty()) {
    name = FUserIniFileName;
    // "Liste" becomes "Liste.Ini"; a name that contains a dot is taken as it is.
    if (!name.contains(u'.')) name += QStringLiteral(".Ini");
    // Without this option the given name must carry its own path, and no folder is created for it.
    if (!FUseIniFileNameWithPath) folder.clear();
  } else {
    name = FForm ? formName(FForm) + QStringLiteral(".Ini") : QStringLiteral("frmMain.Ini");
  }
  FPath = folder;
  FFileName = name;
  if (!FPath.isEmpty()) ForceDirectoriesLogged(FPath);
  const QString path = FPath + FFileName;
  // Looked up before loading: a second load of the same path would give a separate copy, and the
  // two would overwrite each other's changes.
  TMemIniFileEx* file = RegistriesList->Find(path);
  if (!file) {
    auto loaded = std::make_unique<TMemIniFileEx>(path);
    if (!loaded->Loaded()) {
      // Never share a file that could not be read: a later save would overwrite it.
      FOpenFailed = true;
      FIniFile = nullptr;
      FActive = false;
      TellUser(LangText(QStringLiteral("Die Einstellungsdatei kann nicht gelesen werden")) +
               QStringLiteral(": ") + path);
      return false;
    }
    file = RegistriesList->Add(path, std::move(loaded));
  }
  // A file another store has open keeps its count: its changes must still reach the disk.
  FIniFile = file;
  FActive = true;
  return true;
}

void TFileRegistry::Close() {
  // The shared file stays in RegistriesList, and a later read or write opens the store again
  // through Ini().
  FActive = false;
}

void TFileRegistry::SetActive(bool Value) {
  // Setting the present state does nothing, so a store that is already open is not opened a second
  // time.
  if (Value == FActive) return;
  if (Value)
    Open();
  else
    Close();
}

TMemIniFileEx* TFileRegistry::Ini() {
  // After a failed open there is no new attempt here, so the user is told once and not on every
  // access. Readers then return their defaults and writers drop the value.
  if (!FActive && !FOpenFailed) Open();
  return FActive ? FIniFile : nullptr;
}

bool TFileRegistry::SaveRegistriesList() {
  if (!RegistriesList) return true;
  bool allWritten = true;
  for (int i = 0; i < RegistriesList->Count(); ++i) {
    TMemIniFileEx* file = RegistriesList->File(i);
    // Files without changes are skipped, so they are not rewritten on each pass.
    if (file->ChangeCount() <= 0) continue;
    if (file->UpdateFile()) {
      // Reset only after a successful write; otherwise the next pass would skip changes that never
      // reached the disk.
      file->SetChangeCount(0);
      continue;
    }
    // The old file stays as it was; the changes stay pending for the next pass.
    allWritten = false;
    if (Logger)
      Logger->Write(QStringLiteral("SaveRegistriesList... nicht geschrieben: ") + RegistriesList->Path(i));
  }
  return allWritten;
}

void TFileRegistry::SwitchIniFiles(bool MemoryStickMode) {
  const QString user = RegistryFolder + u'/' + RegistriesList->UserName();
  const QString global = RegistryFolder + QStringLiteral("/Global");
  // True copies from the user's folder to Global, false copies from Global back to the user's
  // folder.
  const QString source = MemoryStickMode ? user : global;
  const QString target = MemoryStickMode ? global : user;
  WaitCursor();
  QStringList files;
  GetFiles(files, source, QStringLiteral("*.*"), false, false, true, true, true, false);
  if (!files.isEmpty()) ForceDirectoriesLogged(target);
  // Works on the files on disk; the copies loaded in RegistriesList are neither read nor
  // refreshed.
  for (const QString& name : files) CopyFile(source + u'/' + name, target + u'/' + name, false);
  RestoreCursor();
}

// ---- window placement ----

void TFileRegistry::LoadWindow() {
  TMemIniFileEx* ini = Ini();
  if (!ini || !FForm) return;
  // Stays false for a form whose placement was never saved, and the stored state is then not
  // applied.
  FWindowPosExist = ini->readBool(WindowPosSection, QStringLiteral("WindowPosExist"), false);
  if (FWindowPosExist &&
      !setWindowStateOf(FForm, ini->readInteger(WindowPosSection, QStringLiteral("WindowState"), wsNormal)))
    SystemBeep();
  // Only a form in the normal state gets position and size; a maximized or minimized one keeps
  // what its state gives it.
  if (windowStateOf(FForm) == wsNormal) {
    const int left = ini->readInteger(WindowPosSection, QStringLiteral("Left"), 1);
    const int top = ini->readInteger(WindowPosSection, QStringLiteral("Top"), 1);
    const int width = ini->readInteger(WindowPosSection, QStringLiteral("Width"), 1);
    const int height = ini->readInteger(WindowPosSection, QStringLiteral("Height"), 1);
    // All four default to 1, so four ones mean that no placement is stored.
    if (left != 1 || top != 1 || width != 1 || height != 1) {
      FForm->move(left, top);
      FForm->resize(width, height);
    } else if (FBorderSize > 0) {
      const QScreen* screen = QGuiApplication::primaryScreen();
      const QSize size = screen ? screen->size() : QSize();
      // FBorderSize divides the screen: with 10 on 1920 x 1080 the margins are 192 and 108, which
      // leaves a form of 1536 x 864.
      const int dx = size.width() / FBorderSize, dy = size.height() / FBorderSize;
      FForm->move(dx, dy);
      FForm->resize(size.width() - 2 * dx, size.height() - 2 * dy);
    }
  }
  // Back onto the desktop, whatever the state: a screen that has gone, or a damaged file.
  const QScreen* screen = QGuiApplication::primaryScreen();
  // The virtual size spans all screens of the desktop, so a form on a second screen is not pulled
  // back.
  const QSize desktop = screen ? screen->virtualSize() : QSize();
  int left = FForm->x(), top = FForm->y();
  if (left > desktop.width()) left = 1;
  if (top > desktop.height()) top = 1;
  if (top < -10 && left + FForm->width() < 0) left = 1;
  if (top + FForm->height() < 0) top = 1;
  // Moved only if a correction was made; on a desktop 1920 wide, a left of 2500 becomes 1.
  if (left != FForm->x() || top != FForm->y()) FForm->move(left, top);
}

void TFileRegistry::SaveWindow() {
  TMemIniFileEx* ini = Ini();
  if (!ini || !FForm) return;
  ini->writeBool(WindowPosSection, QStringLiteral("WindowPosExist"), true);
  const int state = windowStateOf(FForm);
  ini->writeInteger(WindowPosSection, QStringLiteral("WindowState"), state);
  // For other states the four keys are not touched, so the last normal placement remains in the
  // file.
  if (state == wsNormal) {
    ini->writeInteger(WindowPosSection, QStringLiteral("Left"), FForm->x());
    ini->writeInteger(WindowPosSection, QStringLiteral("Top"), FForm->y());
    ini->writeInteger(WindowPosSection, QStringLiteral("Width"), FForm->width());
    ini->writeInteger(WindowPosSection, QStringLiteral("Height"), FForm->height());
  }
  // One call covers the whole group of writes above; without it SaveRegistriesList could pass the
  // file over.
  ini->Change();
}

// ---- typed values ----

QString TFileRegistry::ReadString(const QString& Name, const QString& Default, QChar Delimiter) {
  TMemIniFileEx* ini = Ini();
  QString value = ini ? ini->readString(DefaultSection, Name, Default) : Default;
  // At most one delimiter is removed at each end, also from the default. The last one goes only if
  // no other is left before it: with "|", "|abc|" gives "abc", but "|a|b|" gives "a|b|".
  if (!Delimiter.isNull()) {
    if (value.startsWith(Delimiter)) value.remove(0, 1);
    if (!value.isEmpty() && value.indexOf(Delimiter) == value.size() - 1) value.chop(1);
  }
  return value;
}

void TFileRegistry::WriteString(const QString& Name, const QString& Value) {
  // The other typed writers end here, so marking the file as changed happens in one place. Without
  // an open file the value is dropped.
  if (TMemIniFileEx* ini = Ini()) {
    ini->writeString(DefaultSection, Name, Value);
    ini->Change();
  }
}

int TFileRegistry::ReadInteger(const QString& Name, int Default) {
  TMemIniFileEx* ini = Ini();
  return ini ? ini->readInteger(DefaultSection, Name, Default) : Default;
}

void TFileRegistry::WriteInteger(const QString& Name, int Value) {
  WriteString(Name, QString::number(Value));
}

bool TFileRegistry::ReadBool(const QString& Name, bool Default) {
  TMemIniFileEx* ini = Ini();
  return ini ? ini->readBool(DefaultSection, Name, Default) : Default;
}

void TFileRegistry::WriteBool(const QString& Name, bool Value) {
  WriteString(Name, Value ? QStringLiteral("1") : QStringLiteral("0"));
}

double TFileRegistry::ReadFloat(const QString& Name, double Default) {
  const QString text = ReadString(Name, QString()).trimmed();
  // Missing, empty and malformed texts all lead to the default. The second check below covers a
  // text that passes here but still does not convert.
  if (!IsFloatText(text)) return Default;
  bool ok = false;
  const double value = KtP(text).toDouble(&ok);
  return ok ? value : Default;
}

void TFileRegistry::WriteFloat(const QString& Name, double Value) {
  WriteString(Name, QString::fromLatin1(FloatToPropText(Value)));
}

double TFileRegistry::ReadDate(const QString& Name, double Default) {
  double value = 0;
  return parseGermanDate(ReadString(Name, QString()), value) ? value : Default;
}

void TFileRegistry::WriteDate(const QString& Name, double Value) {
  // The four-digit year is what parseGermanDate requires, so the pattern and the parser must
  // change together.
  WriteString(Name, DateTimeToText("dd.mm.yyyy", Value));
}

double TFileRegistry::ReadTime(const QString& Name, double Default) {
  double value = 0;
  return parseGermanTime(ReadString(Name, QString()), value) ? value : Default;
}

void TFileRegistry::WriteTime(const QString& Name, double Value) {
  int h = 0, n = 0, s = 0, ms = 0;
  // Milliseconds are decoded but not stored, so a value read back is exact to the second only.
  DecodeTime(Value, h, n, s, ms);
  WriteString(Name, QStringLiteral("%1:%2:%3")
                        .arg(h, 2, 10, QChar(u'0'))
                        .arg(n, 2, 10, QChar(u'0'))
                        .arg(s, 2, 10, QChar(u'0')));
}

double TFileRegistry::ReadDateTime(const QString& Name, double Default) {
  const QString text = ReadString(Name, QString()).trimmed();
  const qsizetype blank = text.indexOf(u' ');
  double date = 0, time = 0;
  // A text without a blank is a date alone and stands for midnight.
  if (!parseGermanDate(blank < 0 ? text : text.left(blank), date)) return Default;
  // Once there is a blank, the rest must be a valid time; otherwise the whole value falls back to
  // the default and not to the date alone.
  if (blank >= 0 && !parseGermanTime(text.mid(blank + 1), time)) return Default;
  return date + time;
}

void TFileRegistry::WriteDateTime(const QString& Name, double Value) {
  int h = 0, n = 0, s = 0, ms = 0;
  DecodeTime(Value, h, n, s, ms);
  QString text = DateTimeToText("dd.mm.yyyy", Value);
  // Midnight is stored as the bare date, which ReadDateTime reads back with time 0.
  if (h || n || s)
    text += QStringLiteral(" %1:%2:%3")
                .arg(h, 2, 10, QChar(u'0'))
                .arg(n, 2, 10, QChar(u'0'))
                .arg(s, 2, 10, QChar(u'0'));
  WriteString(Name, text);
}

void TFileRegistry::ReadStringList(const QString& Name, const QString& Default, QStringList* Items) {
  if (!Items) return;
  // Cleared first, so the result replaces the old items. Default is split at "|" just like a
  // stored text.
  Items->clear();
  TTokenizer tokens(ReadString(Name, Default), QStringLiteral("|"), 1);
  while (!tokens.TokenEnd()) Items->append(tokens.TokenNext());
}

void TFileRegistry::WriteStringList(const QString& Name, const QStringList* Items) {
  if (!Items) return;
  QString value;
  // Each item is followed by "|": "a" and "b" become "a|b|". An item must not contain that
  // character, or it comes back as two.
  for (const QString& item : *Items) value += item + u'|';
  WriteString(Name, value);
}

// ---- actions ----

void TFileRegistry::ReadBottomBarActions(QWidget* AOwner) {
  if (!AOwner) return;
  // The action's object name is its key, so unnamed actions are skipped. Only direct children
  // count; those inside nested widgets are not visited.
  for (TActionEx* action : AOwner->findChildren<TActionEx*>(QString(), Qt::FindDirectChildrenOnly))
    if (!action->objectName().isEmpty() && action->CanShowInBottomBar)
      action->ShowInBottomBar = ReadBool(action->objectName(), action->DefaultShowInBottomBar);
}

void TFileRegistry::WriteBottomBarActions(QWidget* AOwner) {
  if (!AOwner) return;
  // Uses the same filter as the reader, so exactly the actions that can be loaded are stored.
  for (TActionEx* action : AOwner->findChildren<TActionEx*>(QString(), Qt::FindDirectChildrenOnly))
    if (!action->objectName().isEmpty() && action->CanShowInBottomBar)
      WriteBool(action->objectName(), action->ShowInBottomBar);
}

// ---- tree layouts ----

namespace {

// The caller puts the tree's object name in front, as in "Tree.Header.Columns[2].Width". Trees
// that share a file need distinct names.
QString columnKey(int Index, const char* Field) {
  return QStringLiteral(".Header.Columns[%1].%2").arg(Index).arg(QLatin1String(Field));
}

// The first index is the subset and the second the entry in it:
// ".SortSubsetItemsCount[0][1].MainColumn" is the second entry of the first subset.
QString subsetKey(int Subset, int Entry, const char* Field) {
  return QStringLiteral(".SortSubsetItemsCount[%1][%2].%3").arg(Subset).arg(Entry).arg(QLatin1String(Field));
}

// The GUID ties the stored value to the field itself, so it is found again after the fields were
// reordered or renamed.
QString userFieldKey(const TCustomUserColumnField* Field, const char* What) {
  return QStringLiteral(".UserField") + Field->GUID() + u'.' + QLatin1String(What);
}

// Font styles as stored: the integer of the style set (1 bold, 2 italic, 4 underline, 8 strike-out).
int styleBits(const QFont& Font) {
  // Bold and underlined together give 1 + 4 = 5.
  return (Font.bold() ? 1 : 0) | (Font.italic() ? 2 : 0) | (Font.underline() ? 4 : 0) |
         (Font.strikeOut() ? 8 : 0);
}

// Each style is set or cleared explicitly, so styles the font had before do not survive.
void applyStyleBits(QFont& Font, int Bits) {
  Font.setBold(Bits & 1);
  Font.setItalic(Bits & 2);
  Font.setUnderline(Bits & 4);
  Font.setStrikeOut(Bits & 8);
}

// An application font's style as the tree keys store it: bold only above weight 50.
int styleBits(const TFontItem* Item) {
  // Strike-out is not taken from an application font, so bit 8 is never set here.
  return (Item->Weight() > 50 ? 1 : 0) | (Item->Italic() ? 2 : 0) | (Item->UnderLine() ? 4 : 0);
}

// A VCL font size: points when positive, pixels when negative.
int vclSize(const QFont& Font) {
  // Qt reports a point size of -1 for a font set in pixels, so a font 13 pixels high gives -13.
  return Font.pointSize() > 0 ? Font.pointSize() : -Font.pixelSize();
}

void applyVclSize(QFont& Font, int Size) {
  // The reverse of vclSize; 0 is no usable size and leaves the font alone.
  if (Size > 0)
    Font.setPointSize(Size);
  else if (Size < 0)
    Font.setPixelSize(-Size);
}

Qt::Alignment alignmentOf(TAlignment A) {
  switch (A) {
    case taRightJustify:
      return Qt::AlignRight | Qt::AlignVCenter;
    case taCenter:
      return Qt::AlignHCenter | Qt::AlignVCenter;
    default:
      return Qt::AlignLeft | Qt::AlignVCenter;
  }
}

}  // namespace

// Each genuine entry of a counted list takes at least one key, so a true count cannot exceed this
// number. Without a file it is 0.
int TFileRegistry::keyBound() {
  TMemIniFileEx* ini = Ini();
  return ini ? int(ini->keys(DefaultSection).size()) : 0;
}

void TFileRegistry::LoadVirtualStringTree(TVirtualStringTree* Tv, const QList<int>& Columns) {
  if (!Tv) return;
  // Prefix of all keys of this tree.
  const QString n = Tv->objectName();
  TVTHeader* header = Tv->Header();
  TVirtualTreeColumns* columns = header->Columns();
  Tv->AutoOptions &= ~TVTAutoOptions(toAutoSort);
  Tv->PaintOptions |= toUseExplorerTheme;
  header->SetOptions(header->Options() | hoDblClickResize);

  Tv->DefaultText = ReadString(n + QStringLiteral(".DefaultText"), QStringLiteral("0"));
  Tv->DirectInput = ReadBool(n + QStringLiteral(".DirectInput"), false);
  // Typing either edits directly or searches, so one of the two excludes the other.
  Tv->IncrementalSearch = Tv->DirectInput ? isNone : isAll;

  // Positions are applied from the left once all are read, so any stored order comes back
  // whole (one column moved at a time would push the ones placed before it).
  QList<std::pair<int, int>> positions;  // position, column
  // Columns supplies the default widths by index and also limits the loop: tree columns beyond the
  // list keep their settings.
  for (int i = 0; i < Columns.size() && i < columns->Count(); ++i) {
    TVirtualTreeColumn* column = columns->Items(i);
    column->SetWidth(ReadInteger(n + columnKey(i, "Width"), Columns[i]));
    positions.append({ReadInteger(n + columnKey(i, "Position"), i), i});
    column->SetVisible(ReadBool(n + columnKey(i, "Visible"), true));
  }
  // Pairs sort by position, then by column, so equal stored positions are resolved in column
  // order. With positions 2, 0, 1 for columns 0, 1, 2, column 1 is placed first, then 2, then 0.
  std::stable_sort(positions.begin(), positions.end());
  for (const auto& [position, column] : positions) columns->Items(column)->SetPosition(position);

  // Setting the sort column resets the last applied subset: the subset is read after it.
  header->SetSortColumn(ReadInteger(n + QStringLiteral(".Header.SortColumn"), -1));
  columns->LastSubSortColumnsIndex =
      ReadInteger(n + QStringLiteral(".Header.Columns.LastSubSortColumnsIndex"), -1);
  // Only 1 means descending; every other number, a damaged one included, gives ascending.
  header->SetSortDirection(ReadInteger(n + QStringLiteral(".Header.SortDirection"), 0) == 1
                               ? SortDirectionDescending
                               : SortDirectionAscending);
  Tv->SetDefaultNodeHeight(ReadInteger(n + QStringLiteral(".DefaultNodeHeight"), 23));
  Tv->SetIndent(ReadInteger(n + QStringLiteral(".Indent"), 18));
  if (ReadBool(n + QStringLiteral(".ShowBackground"), true))
    Tv->PaintOptions |= toShowBackground;
  else
    Tv->PaintOptions &= ~TVTPaintOptions(toShowBackground);

  // Counts from the file are bounded by the keys it holds: a damaged count cannot make the
  // loader run or allocate without end.
  const int bound = keyBound();
  // With 40 keys in the file a stored count of 5000 is cut to 40, and a negative one becomes 0.
  const int subsets = qBound(0, ReadInteger(n + QStringLiteral(".SortSubsetCount"), 0), bound);
  for (int s = 0; s < subsets; ++s) {
    const int entries =
        qBound(0, ReadInteger(n + QStringLiteral(".SortSubsetItemsCount[%1]").arg(s), 0), bound);
    TSubSortColumns subset;
    for (int j = 0; j < entries; ++j) {
      TSubSortColumn e;
      e.ColumnIndex = ReadInteger(n + subsetKey(s, j, "ColumnIndex"), 0);
      e.SortDirection = ReadInteger(n + subsetKey(s, j, "SortDirection"), 0) == 1 ? SortDirectionDescending
                                                                                  : SortDirectionAscending;
      e.MainColumn = ReadInteger(n + subsetKey(s, j, "MainColumn"), 0);
      e.MainColumnSortDirection = ReadInteger(n + subsetKey(s, j, "MainColumnSortDirection"), 0) == 1
                                      ? SortDirectionDescending
                                      : SortDirectionAscending;
      subset.append(e);
    }
    // Appended to what the registry already holds, so the loader expects a tree whose subsets have
    // not been loaded yet.
    columns->SubSortColumnsRegistry.append(subset);
  }

  SetFixedColumn(ReadBool(n + QStringLiteral(".FixedColumn"), false), Tv);
  Tv->BackgroundFilename = ReadString(n + QStringLiteral(".BackgroundFilename"), QString());
  Tv->ShowIcons = ReadBool(n + QStringLiteral(".ShowIcons"), true);
}

void TFileRegistry::LoadVirtualStringTree(TVirtualStringTree* Tv, const QList<int>& Columns, int& LastColumn,
                                          int& LastRow) {
  // For a null tree both results keep the caller's values.
  if (!Tv) return;
  LoadVirtualStringTree(Tv, Columns);
  // These two keys have no dot after the tree's name; writeSharedTreeKeys spells them the same
  // way.
  LastColumn = ReadInteger(Tv->objectName() + QStringLiteral("LastColumn"), 0);
  LastRow = ReadInteger(Tv->objectName() + QStringLiteral("LastRow"), 0);
}

void TFileRegistry::writeColumns(TVirtualStringTree* Tv, int Count) {
  const QString n = Tv->objectName();
  const TVirtualTreeColumns* columns = Tv->Header()->Columns();
  // Bounded by the real columns too, so a Count that is too large does no harm.
  for (int i = 0; i < Count && i < columns->Count(); ++i) {
    const TVirtualTreeColumn* column = columns->Items(i);
    WriteInteger(n + columnKey(i, "Width"), column->Width());
    WriteInteger(n + columnKey(i, "Position"), column->Position());
    WriteBool(n + columnKey(i, "Visible"), column->Visible());
  }
}

void TFileRegistry::writeSharedTreeKeys(TVirtualStringTree* Tv, bool PlainSaver) {
  const QString n = Tv->objectName();
  const TVTHeader* header = Tv->Header();
  const TVirtualTreeColumns* columns = header->Columns();
  WriteInteger(n + QStringLiteral("LastColumn"), Tv->FocusedColumn());
  // Without a focused node the key is not written, and an earlier row number stays in the file.
  if (const PVirtualNode focused = Tv->FocusedNode())
    WriteInteger(n + QStringLiteral("LastRow"), focused->Index);
  // The saver with user fields passes false for PlainSaver; SaveVirtualStringTree has already
  // written this key and the indent by then.
  if (PlainSaver)
    WriteInteger(n + QStringLiteral(".Header.Columns.LastSubSortColumnsIndex"),
                 columns->LastSubSortColumnsIndex);
  WriteInteger(n + QStringLiteral(".Header.SortColumn"), header->SortColumn());
  // Stored as the enumeration's number, of which the loader recognises 1 as descending.
  WriteInteger(n + QStringLiteral(".Header.SortDirection"), int(header->SortDirection()));
  WriteInteger(n + QStringLiteral(".DefaultNodeHeight"), Tv->DefaultNodeHeight());
  if (PlainSaver) WriteInteger(n + QStringLiteral(".Indent"), Tv->Indent());
  WriteString(n + QStringLiteral(".Font.Name"), Tv->font().family());
  WriteString(n + QStringLiteral(".Header.Font.Name"), header->Font().family());
  WriteBool(n + QStringLiteral(".ShowBackground"), Tv->PaintOptions.testFlag(toShowBackground));
  const TSubSortColumnsRegistry& registry = columns->SubSortColumnsRegistry;
  // Written even when it is 0. Keys of subsets that no longer exist may remain in the file, but
  // the loader stops at this count.
  WriteInteger(n + QStringLiteral(".SortSubsetCount"), int(registry.size()));
  for (int s = 0; s < registry.size(); ++s) {
    WriteInteger(n + QStringLiteral(".SortSubsetItemsCount[%1]").arg(s), int(registry[s].size()));
    for (int j = 0; j < registry[s].size(); ++j) {
      const TSubSortColumn& e = registry[s][j];
      WriteInteger(n + subsetKey(s, j, "ColumnIndex"), e.ColumnIndex);
      WriteInteger(n + subsetKey(s, j, "SortDirection"), int(e.SortDirection));
      WriteInteger(n + subsetKey(s, j, "MainColumn"), e.MainColumn);
      WriteInteger(n + subsetKey(s, j, "MainColumnSortDirection"), int(e.MainColumnSortDirection));
    }
  }
}

void TFileRegistry::SaveVirtualStringTree(TVirtualStringTree* Tv) {
  if (!Tv) return;
  const QString n = Tv->objectName();
  WriteString(n + QStringLiteral(".DefaultText"), Tv->DefaultText);
  WriteBool(n + QStringLiteral(".DirectInput"), Tv->DirectInput);
  // Covers all columns of the tree, including those that were added for user fields.
  writeColumns(Tv, Tv->Header()->Columns()->Count());
  writeSharedTreeKeys(Tv, true);
  WriteBool(n + QStringLiteral(".FixedColumn"), Tv->FixedColumn);
  WriteString(n + QStringLiteral(".BackgroundFilename"), Tv->BackgroundFilename);
  WriteBool(n + QStringLiteral(".ShowIcons"), Tv->ShowIcons);
}

void TFileRegistry::LoadVirtualStringTreeFonts(TVirtualStringTree* Tv) {
  if (!Tv) return;
  const QString n = Tv->objectName();
  // Each font value falls back in two steps: the stored key first, then the application's font for
  // trees, then what the tree has now.
  const TFontItem* rowItem = ApplicationFonts ? ApplicationFonts->TvRowFont() : nullptr;
  const TFontItem* headerItem = ApplicationFonts ? ApplicationFonts->TvHeaderFont() : nullptr;
  Tv->SetDefaultNodeHeight(ReadInteger(n + QStringLiteral(".DefaultNodeHeight"), 23));
  Tv->Header()->SetHeight(ReadInteger(n + QStringLiteral(".Header.Height"), 23));

  QFont row = Tv->font();
  row.setFamily(ReadString(n + QStringLiteral(".Font.Name"),
                           rowItem ? QString::fromUtf8(rowItem->FontName()) : row.family()));
  // The sign carries the unit through the file: positive is points, negative is pixels.
  applyVclSize(row, ReadInteger(n + QStringLiteral(".Font.Size"), rowItem ? rowItem->Size() : vclSize(row)));
  applyStyleBits(
      row, ReadInteger(n + QStringLiteral(".Font.Style"), rowItem ? styleBits(rowItem) : styleBits(row)));
  // Set after name, size and style are complete, so the tree receives the font once.
  Tv->setFont(row);
  Tv->SetFontColor(
      ReadInteger(n + QStringLiteral(".Font.Color"), rowItem ? rowItem->ForeColor() : Tv->FontColor()));

  // The header is handled like the rows, except that no colour is stored for it.
  QFont head = Tv->Header()->Font();
  head.setFamily(ReadString(n + QStringLiteral(".Header.Font.Name"),
                            headerItem ? QString::fromUtf8(headerItem->FontName()) : head.family()));
  applyVclSize(head, ReadInteger(n + QStringLiteral(".Header.Font.Size"),
                                 headerItem ? headerItem->Size() : vclSize(head)));
  applyStyleBits(head, ReadInteger(n + QStringLiteral(".Header.Font.Style"),
                                   headerItem ? styleBits(headerItem) : styleBits(head)));
  Tv->Header()->SetFont(head);
}

void TFileRegistry::SaveVirtualStringTreeFonts(TVirtualStringTree* Tv) {
  if (!Tv) return;
  const QString n = Tv->objectName();
  const QFont row = Tv->font();
  const QFont head = Tv->Header()->Font();
  // The keys must match those in LoadVirtualStringTreeFonts; a key spelled differently here would
  // silently load as its default.
  WriteInteger(n + QStringLiteral(".DefaultNodeHeight"), Tv->DefaultNodeHeight());
  WriteInteger(n + QStringLiteral(".Header.Height"), Tv->Header()->Height());
  WriteString(n + QStringLiteral(".Font.Name"), row.family());
  WriteInteger(n + QStringLiteral(".Font.Size"), vclSize(row));
  WriteInteger(n + QStringLiteral(".Font.Style"), styleBits(row));
  WriteInteger(n + QStringLiteral(".Font.Color"), Tv->FontColor());
  WriteString(n + QStringLiteral(".Header.Font.Name"), head.family());
  WriteInteger(n + QStringLiteral(".Header.Font.Size"), vclSize(head));
  WriteInteger(n + QStringLiteral(".Header.Font.Style"), styleBits(head));
}

void TFileRegistry::LoadVirtualStringTreeEx(TVirtualStringTree* Tv, const QList<int>& Columns) {
  // Both steps accept a null tree. They read the same node height key with the same default, so
  // the second does not undo the first.
  LoadVirtualStringTree(Tv, Columns);
  LoadVirtualStringTreeFonts(Tv);
}

void TFileRegistry::SaveVirtualStringTreeEx(TVirtualStringTree* Tv) {
  SaveVirtualStringTree(Tv);
  SaveVirtualStringTreeFonts(Tv);
}

void TFileRegistry::LoadVirtualStringTreeWithUserColumnFields(
    TVirtualStringTree* Tv, const QList<int>& Columns, TCustomUserColumnFields* CustomUserColumnFields) {
  if (!Tv) return;
  // Loads the fixed columns before the user columns exist, so Columns describes only the fixed
  // ones and the user columns are added behind them.
  LoadVirtualStringTreeEx(Tv, Columns);
  if (!CustomUserColumnFields) return;
  const QString n = Tv->objectName();
  for (int i = 0; i < CustomUserColumnFields->Count(); ++i) {
    const TCustomUserColumnField* field = CustomUserColumnFields->GetItem(i);
    TVirtualTreeColumn* column = Tv->Header()->Columns()->Add();
    column->SetText(field->Name());
    column->SetVisible(field->ShowInList());
    column->SetWidth(ReadInteger(n + userFieldKey(field, "Width"), field->ColumnWidht()));
    // The position that Add gave the column is the default, so a field without stored values stays
    // at the end.
    column->SetPosition(ReadInteger(n + userFieldKey(field, "Position"), column->Position()));
    column->SetAlignment(alignmentOf(field->Alignment()));
    TVTColumnOptions options = column->Options();
    // The field states what is forbidden and the column what is allowed, hence the negations.
    // Other options keep their values.
    options.setFlag(coEnabled, !field->Disabled());
    options.setFlag(coShowDropMark, !field->NoSort());
    column->SetOptions(options);
  }
}

void TFileRegistry::SaveVirtualStringTreeWithUserColumnFields(
    TVirtualStringTree* Tv, int OwnColumns, TCustomUserColumnFields* CustomUserColumnFields) {
  if (!Tv) return;
  SaveVirtualStringTreeEx(Tv);
  writeColumns(Tv, OwnColumns + 1);
  const QString n = Tv->objectName();
  const TVirtualTreeColumns* columns = Tv->Header()->Columns();
  if (CustomUserColumnFields)
    for (int i = 0; i < CustomUserColumnFields->Count(); ++i) {
      const TCustomUserColumnField* field = CustomUserColumnFields->GetItem(i);
      // Hidden fields are left out, so the width and position stored when they were last shown
      // remain.
      if (!field->ShowInList()) continue;
      for (int c = 0; c < columns->Count(); ++c) {
        const TVirtualTreeColumn* column = columns->Items(c);
        // The column holds no link to its field; it is recognised by its caption, which the loader
        // set to the field's name. The caption must not be changed in between, or the width is not
        // stored.
        if (column->Text().compare(field->Name(), Qt::CaseInsensitive) != 0) continue;
        WriteInteger(n + userFieldKey(field, "Width"), column->Width());
        WriteInteger(n + userFieldKey(field, "Position"), column->Position());
      }
    }
  WriteString(n + QStringLiteral(".DefaultText"), Tv->DefaultText);
  writeSharedTreeKeys(Tv, false);
}
