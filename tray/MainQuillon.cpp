#include "MainQuillon.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDate>
#include <QFileInfo>
#include <QFont>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>
#include <cstdio>

#include "ActionManager.h"
#include "ApplicationUtils.h"
#include "Cp1252.h"
#include "DateUtils.h"
#include "FileUtils.h"
#include "GlyphPainter.h"
#include "GuiServices.h"
#include "MenuManager.h"
#include "ProtocolUtils.h"
#include "QuillonGlobals.h"
#include "QuillonLogUtils.h"
#include "QuillonNotifier.h"
#include "SpeicherManagerUtils.h"

namespace {
const QString kNotificationName = QStringLiteral("Velmora Mail");
const QString kWindowClassName = QStringLiteral("TfrmMainQuillon");
// Up to this many waiting files are shown one per scan; with more, the first one carries the
// count of the others and all are archived at once.
constexpr int kMaxSingleFiles = 5;

QString withoutTrailingDelimiter(QString Folder) {
  while (Folder.size() > 1 && Folder.endsWith(u'/')) Folder.chop(1);
  return Folder;
}
}  // namespace

TfrmMainQuillon::TfrmMainQuillon(QWidget* Parent)
    : QWidget(Parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
  setObjectName(kWindowClassName);
  setWindowTitle(QStringLiteral("Quillon for Velmora Mail"));
  resize(376, 231);
  setFont(QFont(QStringLiteral("Tahoma"), 8));
  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());

  TimerClose = new QTimer(this);
  TimerClose->setInterval(5000);
  connect(TimerClose, &QTimer::timeout, this, &TfrmMainQuillon::TimerCloseTimer);
  TimerScanFolder = new QTimer(this);
  TimerScanFolder->setInterval(10000);
  connect(TimerScanFolder, &QTimer::timeout, this, &TfrmMainQuillon::TimerScanFolderTimer);

  TrayIcon = new QSystemTrayIcon(this);
  NotificationCenter1 = new TQuillonNotifier(TrayIcon, this);
  PopupMenuTaskbar = new QMenu(this);
  ActionList1 = new TActionList(this);
  OnPresentNotification = [this](const QString& Name, const QString& Title, const QString& Body) {
    NotificationCenter1->Present(Name, Title, Body);
  };
  // The platform shows the context menu on its own; every other click pops it up here.
  connect(TrayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason Reason) {
    if (Reason != QSystemTrayIcon::Context) TrayIconMouseDown();
  });

  FormCreate();
  TimerScanFolder->start();
}

TfrmMainQuillon::~TfrmMainQuillon() {
  TrayIcon->hide();
}

void TfrmMainQuillon::FormCreate() {
  ApplicationStart = Now();
  WantShutDown = false;

  const QString exe = QCoreApplication::applicationFilePath();
  quint8 h = 0, c = 0, a = 0, n = 0;
  if (GetFileVersionComplete(exe, 0, h, c, a, n)) {
    ApplicationVersionH = h;
    ApplicationVersionC = c;
    ApplicationVersionA = a;
    ApplicationVersionN = n;
  }
  ApplicationVersion = GetFileVersionString(exe);
  ApplicationTitle = QStringLiteral("Quillon");
  QGuiApplication::setApplicationDisplayName(ApplicationTitle);
  ApplicationPathShortName = QStringLiteral("/Quillon");
  ApplicationExeFileDate = FileDate(exe);

  const QString root = GetShellFolder(sfCOMMON_DOCUMENTS);
  UsersPuplicDocumentsFolder = root + u'/';
  MyProgramDataFolder = withoutTrailingDelimiter(root) + QStringLiteral("/Velmora/Mail");
  QuillonFolder = MyProgramDataFolder + QStringLiteral("/Quillons");
  if (!DirectoryExists(QuillonFolder)) ForceDirectoriesEx(QuillonFolder, QStringLiteral("Quillons"));

  CreateActions();
  CreateTaskbarPopupMenu();
  InitialisizeTrayIcon();
}

void TfrmMainQuillon::CreateActions() {
  // Without hint, shortcut, image, name or menu.
  const auto create = [this](const QString& Caption, void (TfrmMainQuillon::*Execute)()) {
    return ActionManager->CreateAction(
        this, ActionList1, Caption, QString(), QKeySequence(), -1,
        [this, Execute](QObject*) { (this->*Execute)(); }, nullptr, QString(), false, false);
  };
  actHideForm = create(QStringLiteral("Verbergen"), &TfrmMainQuillon::actHideFormExecute);
  actShowForm = create(QStringLiteral("Anzeigen"), &TfrmMainQuillon::actShowFormExecute);
  actShutDown = create(QStringLiteral("Beenden"), &TfrmMainQuillon::actShutDownExecute);
}

void TfrmMainQuillon::CreateTaskbarPopupMenu() {
  MenuManager->CreatePopupMenuItem(this, PopupMenuTaskbar, nullptr, actShowForm, QString());
  MenuManager->CreatePopupMenuItem(this, PopupMenuTaskbar, nullptr, actHideForm, QString());
  MenuManager->CreatePopupMenuItem(this, PopupMenuTaskbar, nullptr, nullptr, QStringLiteral("-"));
  // Without action an item starts disabled; "Abbrechen" only closes the menu, so it is enabled.
  MenuManager->CreatePopupMenuItem(this, PopupMenuTaskbar, nullptr, nullptr, QStringLiteral("Abbrechen"))
      ->setEnabled(true);
  MenuManager->CreatePopupMenuItem(this, PopupMenuTaskbar, nullptr, nullptr, QStringLiteral("-"));
  MenuManager->CreatePopupMenuItem(this, PopupMenuTaskbar, nullptr, actShutDown, QString());
}

void TfrmMainQuillon::InitialisizeTrayIcon() {
  // The program icon of the glyph folder; a theme icon stands in when it is missing.
  QIcon icon;
  const QString programIcon = glyphs::glyphFolder16(ApplicationPath()) + u'/' + glyphs::programIconFile();
  if (QFileInfo(programIcon).isFile()) icon = QIcon(programIcon);
  if (icon.isNull()) icon = QApplication::windowIcon();
  if (icon.isNull()) icon = QIcon::fromTheme(QStringLiteral("mail-unread"));
  if (icon.isNull()) icon = style()->standardIcon(QStyle::SP_MessageBoxInformation);
  QApplication::setWindowIcon(icon);
  TrayIcon->setIcon(icon);
  TrayIcon->setToolTip(QStringLiteral("Quillon"));
  TrayIcon->setContextMenu(PopupMenuTaskbar);
  TrayIcon->show();
}

void TfrmMainQuillon::closeEvent(QCloseEvent* Event) {
  if (!WantShutDown) {
    Event->ignore();
    hide();
    return;
  }
  Event->accept();
}

void TfrmMainQuillon::actShowFormExecute() {
  show();
}

void TfrmMainQuillon::actHideFormExecute() {
  hide();
}

void TfrmMainQuillon::actShutDownExecute() {
  WantShutDown = true;
  // A hidden window closing does not end the event loop by itself.
  if (close()) QCoreApplication::quit();
}

void TfrmMainQuillon::TrayIconMouseDown() {
  PopupMenuTaskbar->popup(QCursor::pos() - QPoint(20, 0));
}

void TfrmMainQuillon::TimerCloseTimer() {
  TimerClose->stop();
}

void TfrmMainQuillon::ArchiveFile(const QString& FileName) {
  const QString archive = withoutTrailingDelimiter(QuillonFolder) + u'/' +
                          QDate::currentDate().toString(QStringLiteral("yyyy-MM"));
  if (!DirectoryExists(archive)) ForceDirectoriesEx(archive, QStringLiteral("Quillons"));
  // Best effort: the copy reports its own failure, the file goes all the same.
  if (DirectoryExists(archive)) CopyFileViaMemory(FileName, archive + u'/' + QFileInfo(FileName).fileName());
  DeleteFile(FileName);
}

void TfrmMainQuillon::TimerScanFolderTimer() {
  if (!DirectoryExists(QuillonFolder)) return;
  TimerScanFolder->stop();
  TFilenameItems list;
  GetFilesEx(list, QuillonFolder, QStringLiteral("*.*"), true);
  if (list.Count() == 0) {
    TimerClose->start();
  } else {
    try {
      for (int i = 0; i < list.Count(); ++i) {
        const TFilenameItem* item = list.Items(i);
        if (item->Size <= 0) {
          DeleteFile(item->FullName());
          continue;
        }
        QByteArray text = File2Str(item->FullName());
        if (list.Count() > kMaxSingleFiles)
          text += "\r\nund weitere " + QByteArray::number(list.Count() - 1) + " E-Mails";
        ShowBalloon(text);
        ArchiveFile(item->FullName());
        if (list.Count() > kMaxSingleFiles)
          for (int j = 1; j < list.Count(); ++j) ArchiveFile(list.Items(j)->FullName());
        break;
      }
    } catch (...) {
      // The next scan tries again.
    }
  }
  TimerScanFolder->start();
}

void TfrmMainQuillon::ShowBalloon(const QByteArray& S) {
  try {
    if (OnPresentNotification)
      OnPresentNotification(kNotificationName, kNotificationName, platform::fromCp1252(S));
  } catch (...) {
    // A notification that cannot be shown is dropped; the file is filed away all the same.
  }
}

void InstallQuillonGuiHooks(std::function<QWidget*()> MainForm) {
  InstallGuiServices();

  ShellManager->OnShowMessage = [](const QString& Text) {
    // Without a display nobody could close the box; the text goes to the error output.
    const QString platformName = QGuiApplication::platformName();
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()) ||
        platformName == QLatin1String("offscreen") || platformName == QLatin1String("minimal")) {
      std::fprintf(stderr, "%s\n", Text.toLocal8Bit().constData());
      return;
    }
    QMessageBox::information(nullptr, QStringLiteral("Quillon"), Text);
  };
  ShellManager->OnActivateWindow = [MainForm = std::move(MainForm)](const QString& WindowName) {
    QWidget* form = MainForm ? MainForm() : nullptr;
    if (!form || form->objectName().compare(WindowName, Qt::CaseInsensitive) != 0) return;
    form->show();
    form->raise();
    form->activateWindow();
  };
}

int RunQuillon(int argc, char** argv) {
  QApplication app(argc, argv);
  // Closing the window only hides it; the program ends through "Beenden".
  QApplication::setQuitOnLastWindowClosed(false);
  TProgramGlobalsScope globals(QuillonGlobals);

  TfrmMainQuillon* mainForm = nullptr;
  InstallQuillonGuiHooks([&mainForm]() -> QWidget* { return mainForm; });
  TMutexHandle mutex = ShellManager->DoCreateMutex(QStringLiteral("QuillonMutex"), kWindowClassName, true);

  const QString protocolFolder =
      withoutTrailingDelimiter(GetShellFolder(sfCOMMON_DOCUMENTS)) + QStringLiteral("/Velmora/Mail/Protocol");
  QuillonLogger->ApplicationName = QStringLiteral("Quillon");
  QuillonLogger->CheckActive(ApplicationPath() + QStringLiteral("/Quillon.log"),
                             protocolFolder + QStringLiteral("/Quillon.log.txt"));
  if (QuillonLogger->Active()) ForceDirectoriesEx(protocolFolder, QStringLiteral("Protocol"));
  // The tray has no protocol list: its entries go into its log instead of piling up in memory.
  ProtocolManager->MainForm = [](TProtocolClassPtr Entry) {
    if (Entry) QuillonLogger->Write(Entry->Text);
  };
  int result = 0;
  {
    TfrmMainQuillon form;
    mainForm = &form;
    result = app.exec();
    mainForm = nullptr;
  }
  DoReleaseMutex(mutex);
  return result;
}
