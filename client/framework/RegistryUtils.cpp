#include "RegistryUtils.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QWidget>

#include "ActionManager.h"
#include "ApplicationUtils.h"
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
#include "TokenizerUtils.h"

TRegistriesList* RegistriesList = nullptr;

const QString TFileRegistry::DefaultSection = QStringLiteral("Default");
const QString TFileRegistry::WindowPosSection = QStringLiteral("WindowPos");

// ---- TMemIniFileEx ----

TMemIniFileEx::TMemIniFileEx(const QString& FileName) {
  setFileName(FileName);
  FLoaded = load();
}

// ---- TRegistriesList ----

TMemIniFileEx* TRegistriesList::Find(const QString& Path) const {
  const qsizetype i = FPaths.indexOf(Path);
  return i < 0 ? nullptr : FFiles[size_t(i)].get();
}

TMemIniFileEx* TRegistriesList::Add(const QString& Path, std::unique_ptr<TMemIniFileEx> File) {
  FPaths.append(Path);
  FFiles.push_back(std::move(File));
  return FFiles.back().get();
}

QString TRegistriesList::UserName() {
  if (FUserName.isEmpty()) FUserName = platform::safeFileName(GetUsername(), QStringLiteral("user"));
  return FUserName;
}

// ---- window state and placement ----

namespace {

enum { wsNormal = 0, wsMinimized = 1, wsMaximized = 2 };

int windowStateOf(const QWidget* Form) {
  const Qt::WindowStates s = Form->windowState();
  if (s & Qt::WindowMinimized) return wsMinimized;
  if (s & (Qt::WindowMaximized | Qt::WindowFullScreen)) return wsMaximized;
  return wsNormal;
}

bool setWindowStateOf(QWidget* Form, int State) {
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
      return false;
  }
}

// A form's component name: its object name, else its class name without the leading "T"
// (a VCL form's default name).
QString formName(const QWidget* Form) {
  if (!Form->objectName().isEmpty()) return Form->objectName();
  QString name = QString::fromLatin1(Form->metaObject()->className());
  if (name.size() > 1 && name.startsWith(u'T')) name.remove(0, 1);
  return name;
}

bool parseGermanDate(const QString& Text, double& Value) {
  static const QRegularExpression re(QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4})$"));
  const QRegularExpressionMatch m = re.match(Text.trimmed());
  return m.hasMatch() &&
         TryEncodeDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt(), Value);
}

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
  if (SpeicherManager) SpeicherManager->IncGlobalAllocCounter(this);
  if (auto* w = qobject_cast<QWidget*>(AOwner); w && w->isWindow()) FForm = w;
  if (LoadWindowPos) LoadWindow();
}

TFileRegistry::~TFileRegistry() {
  if (FActive) Close();
  if (SpeicherManager) SpeicherManager->DecGlobalAllocCounter(this);
}

bool TFileRegistry::Open() {
  FOpenFailed = false;
  QString folder =
      RegistryFolder + u'/' + (FLocal ? RegistriesList->UserName() : QStringLiteral("Global")) + u'/';
  QString name;
  if (!FUserIniFileName.isEmpty()) {
    name = FUserIniFileName;
    if (!name.contains(u'.')) name += QStringLiteral(".Ini");
    if (!FUseIniFileNameWithPath) folder.clear();
  } else {
    name = FForm ? formName(FForm) + QStringLiteral(".Ini") : QStringLiteral("frmMain.Ini");
  }
  FPath = folder;
  FFileName = name;
  if (!FPath.isEmpty()) ForceDirectoriesLogged(FPath);
  const QString path = FPath + FFileName;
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
  FActive = false;
}

void TFileRegistry::SetActive(bool Value) {
  if (Value == FActive) return;
  if (Value)
    Open();
  else
    Close();
}

TMemIniFileEx* TFileRegistry::Ini() {
  if (!FActive && !FOpenFailed) Open();
  return FActive ? FIniFile : nullptr;
}

bool TFileRegistry::SaveRegistriesList() {
  if (!RegistriesList) return true;
  bool allWritten = true;
  for (int i = 0; i < RegistriesList->Count(); ++i) {
    TMemIniFileEx* file = RegistriesList->File(i);
    if (file->ChangeCount() <= 0) continue;
    if (file->UpdateFile()) {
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
  const QString source = MemoryStickMode ? user : global;
  const QString target = MemoryStickMode ? global : user;
  WaitCursor();
  QStringList files;
  GetFiles(files, source, QStringLiteral("*.*"), false, false, true, true, true, false);
  if (!files.isEmpty()) ForceDirectoriesLogged(target);
  for (const QString& name : files) CopyFile(source + u'/' + name, target + u'/' + name, false);
  RestoreCursor();
}

// ---- window placement ----

void TFileRegistry::LoadWindow() {
  TMemIniFileEx* ini = Ini();
  if (!ini || !FForm) return;
  FWindowPosExist = ini->readBool(WindowPosSection, QStringLiteral("WindowPosExist"), false);
  if (FWindowPosExist &&
      !setWindowStateOf(FForm, ini->readInteger(WindowPosSection, QStringLiteral("WindowState"), wsNormal)))
    SystemBeep();
  if (windowStateOf(FForm) == wsNormal) {
    const int left = ini->readInteger(WindowPosSection, QStringLiteral("Left"), 1);
    const int top = ini->readInteger(WindowPosSection, QStringLiteral("Top"), 1);
    const int width = ini->readInteger(WindowPosSection, QStringLiteral("Width"), 1);
    const int height = ini->readInteger(WindowPosSection, QStringLiteral("Height"), 1);
    if (left != 1 || top != 1 || width != 1 || height != 1) {
      FForm->move(left, top);
      FForm->resize(width, height);
    } else if (FBorderSize > 0) {
      const QScreen* screen = QGuiApplication::primaryScreen();
      const QSize size = screen ? screen->size() : QSize();
      const int dx = size.width() / FBorderSize, dy = size.height() / FBorderSize;
      FForm->move(dx, dy);
      FForm->resize(size.width() - 2 * dx, size.height() - 2 * dy);
    }
  }
  // Back onto the desktop, whatever the state: a screen that has gone, or a damaged file.
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QSize desktop = screen ? screen->virtualSize() : QSize();
  int left = FForm->x(), top = FForm->y();
  if (left > desktop.width()) left = 1;
  if (top > desktop.height()) top = 1;
  if (top < -10 && left + FForm->width() < 0) left = 1;
  if (top + FForm->height() < 0) top = 1;
  if (left != FForm->x() || top != FForm->y()) FForm->move(left, top);
}

void TFileRegistry::SaveWindow() {
  TMemIniFileEx* ini = Ini();
  if (!ini || !FForm) return;
  ini->writeBool(WindowPosSection, QStringLiteral("WindowPosExist"), true);
  const int state = windowStateOf(FForm);
  ini->writeInteger(WindowPosSection, QStringLiteral("WindowState"), state);
  if (state == wsNormal) {
    ini->writeInteger(WindowPosSection, QStringLiteral("Left"), FForm->x());
    ini->writeInteger(WindowPosSection, QStringLiteral("Top"), FForm->y());
    ini->writeInteger(WindowPosSection, QStringLiteral("Width"), FForm->width());
    ini->writeInteger(WindowPosSection, QStringLiteral("Height"), FForm->height());
  }
  ini->Change();
}

// ---- typed values ----

QString TFileRegistry::ReadString(const QString& Name, const QString& Default, QChar Delimiter) {
  TMemIniFileEx* ini = Ini();
  QString value = ini ? ini->readString(DefaultSection, Name, Default) : Default;
  if (!Delimiter.isNull()) {
    if (value.startsWith(Delimiter)) value.remove(0, 1);
    if (!value.isEmpty() && value.indexOf(Delimiter) == value.size() - 1) value.chop(1);
  }
  return value;
}

void TFileRegistry::WriteString(const QString& Name, const QString& Value) {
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
  WriteString(Name, DateTimeToText("dd.mm.yyyy", Value));
}

double TFileRegistry::ReadTime(const QString& Name, double Default) {
  double value = 0;
  return parseGermanTime(ReadString(Name, QString()), value) ? value : Default;
}

void TFileRegistry::WriteTime(const QString& Name, double Value) {
  int h = 0, n = 0, s = 0, ms = 0;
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
  if (!parseGermanDate(blank < 0 ? text : text.left(blank), date)) return Default;
  if (blank >= 0 && !parseGermanTime(text.mid(blank + 1), time)) return Default;
  return date + time;
}

void TFileRegistry::WriteDateTime(const QString& Name, double Value) {
  int h = 0, n = 0, s = 0, ms = 0;
  DecodeTime(Value, h, n, s, ms);
  QString text = DateTimeToText("dd.mm.yyyy", Value);
  if (h || n || s)
    text += QStringLiteral(" %1:%2:%3")
                .arg(h, 2, 10, QChar(u'0'))
                .arg(n, 2, 10, QChar(u'0'))
                .arg(s, 2, 10, QChar(u'0'));
  WriteString(Name, text);
}

void TFileRegistry::ReadStringList(const QString& Name, const QString& Default, QStringList* Items) {
  if (!Items) return;
  Items->clear();
  TTokenizer tokens(ReadString(Name, Default), QStringLiteral("|"), 1);
  while (!tokens.TokenEnd()) Items->append(tokens.TokenNext());
}

void TFileRegistry::WriteStringList(const QString& Name, const QStringList* Items) {
  if (!Items) return;
  QString value;
  for (const QString& item : *Items) value += item + u'|';
  WriteString(Name, value);
}

// ---- actions ----

void TFileRegistry::ReadBottomBarActions(QWidget* AOwner) {
  if (!AOwner) return;
  for (TActionEx* action : AOwner->findChildren<TActionEx*>(QString(), Qt::FindDirectChildrenOnly))
    if (!action->objectName().isEmpty() && action->CanShowInBottomBar)
      action->ShowInBottomBar = ReadBool(action->objectName(), action->DefaultShowInBottomBar);
}

void TFileRegistry::WriteBottomBarActions(QWidget* AOwner) {
  if (!AOwner) return;
  for (TActionEx* action : AOwner->findChildren<TActionEx*>(QString(), Qt::FindDirectChildrenOnly))
    if (!action->objectName().isEmpty() && action->CanShowInBottomBar)
      WriteBool(action->objectName(), action->ShowInBottomBar);
}
