// The main window's tray: the icon with its menu (show, hide, cancel, quit) and the balloons of
// new mails and of mail-server messages, shown as desktop notifications.
#include <QApplication>
#include <QCursor>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <QStyle>

#include "ActionManager.h"
#include "ApplicationUtils.h"
#include "Cp1252.h"
#include "GlyphPainter.h"
#include "LangUtils.h"
#include "MailKontenTblUtils.h"
#include "MailServerTblUtils.h"
#include "MainFrm.h"
#include "MenuManager.h"
#include "ProtocolUtils.h"
#include "QuillonNotifier.h"

namespace {

const QString kTrayName = QStringLiteral("Velmora Mail");
// How much of the first text line a new-mail balloon shows.
constexpr int kFirstLineLength = 40;
// How long a balloon stays.
constexpr int kBalloonMs = 10000;

// The first Count characters; a character outside the basic plane is never cut in half.
QString leftCharacters(const QString& Text, int Count) {
  int end = 0;
  for (int n = 0; n < Count && end < Text.size(); ++n)
    end += (Text.at(end).isHighSurrogate() && end + 1 < Text.size() && Text.at(end + 1).isLowSurrogate()) ? 2
                                                                                                          : 1;
  return Text.left(end);
}

}  // namespace

void TfrmMain::UseTray(TStartSteps& Steps) {
  Steps.CreateTray = [](TfrmMain* Window) {
    Window->CreateTrayActions();
    Window->CreateTaskbarPopupMenu();
    Window->InitTrayIcon();
  };
  Steps.UpdateTrayActions = [](TfrmMain* Window) { Window->RefreshTrayActions(); };
  Steps.ShowBalloon = [](TfrmMain* Window, const QString& Text) { Window->ShowTrayBalloon(Text); };
  Steps.FreeTray = [](TfrmMain* Window) { Window->FreeTrayIcon(); };
}

void TfrmMain::CreateTrayActions() {
  if (!ActionList1) ActionList1 = new TActionList(this);
  const auto create = [this](const QString& Caption, const QString& Name, void (TfrmMain::*Execute)()) {
    return ActionManager->CreateAction(
        this, ActionList1, LangText(Caption), QString(), QKeySequence(), -1,
        [this, Execute](QObject*) { (this->*Execute)(); }, nullptr, Name, false, false);
  };
  actShowForm =
      create(QStringLiteral("Anzeigen"), QStringLiteral("actShowForm"), &TfrmMain::actShowFormExecute);
  actHideForm =
      create(QStringLiteral("Verbergen"), QStringLiteral("actHideForm"), &TfrmMain::actHideFormExecute);
  actShutDown =
      create(QStringLiteral("Beenden"), QStringLiteral("actShutDown"), &TfrmMain::actShutDownExecute);
}

void TfrmMain::actShowFormExecute() {
  if (isMinimized())
    showNormal();
  else
    show();
  raise();
  activateWindow();
}

void TfrmMain::actHideFormExecute() {
  hide();
}

void TfrmMain::actShutDownExecute() {
  ProtocolManager->SendToMainThread(ptInfo, QStringLiteral("OnShutDown... "));
  // The close runs the shutdown steps, hidden window or not.
  close();
}

void TfrmMain::CreateTaskbarPopupMenu() {
  if (!PopupMenuTaskbar) PopupMenuTaskbar = new TPopupMenu(this);
  PopupMenuTaskbar->setObjectName(QStringLiteral("PopupMenuTaskbar"));
  MenuManager->CreatePopupMenuItem(this, PopupMenuTaskbar, nullptr, actShowForm, QString());
  MenuManager->CreatePopupMenuItem(this, PopupMenuTaskbar, nullptr, actHideForm, QString());
  MenuManager->CreatePopupMenuItem(this, PopupMenuTaskbar, nullptr, nullptr, QStringLiteral("-"));
  // An item without action starts disabled; "Abbrechen" only closes the menu, so it is enabled.
  TMenuItemEx* cancel = MenuManager->CreatePopupMenuItem(this, PopupMenuTaskbar, nullptr, nullptr,
                                                         LangText(QStringLiteral("Abbrechen")));
  cancel->setEnabled(true);
  cancel->ImageIndex = iiCancel;
  MenuManager->CreatePopupMenuItem(this, PopupMenuTaskbar, nullptr, nullptr, QStringLiteral("-"));
  MenuManager->CreatePopupMenuItem(this, PopupMenuTaskbar, nullptr, actShutDown, QString());
}

void TfrmMain::InitTrayIcon() {
  if (!TrayIcon) TrayIcon = new QSystemTrayIcon(this);
  // The program icon that main() gave the application; a theme icon stands in without one.
  QIcon icon = QApplication::windowIcon();
  if (icon.isNull()) {
    const QString file = glyphs::glyphFolder16(ApplicationPath()) + u'/' + glyphs::programIconFile();
    if (QFileInfo(file).isFile()) icon = QIcon(file);
  }
  if (icon.isNull()) icon = QIcon::fromTheme(QStringLiteral("mail-unread"));
  if (icon.isNull()) icon = style()->standardIcon(QStyle::SP_MessageBoxInformation);
  TrayIcon->setIcon(icon);
  TrayIcon->setToolTip(kTrayName);
  // The menu is opened by hand: the platform's own context menu would open at the pointer
  // itself and not for the left button.
  connect(TrayIcon, &QSystemTrayIcon::activated, this, &TfrmMain::TrayIconActivated, Qt::UniqueConnection);
  if (FNotifier) FNotifier->SetFallbackIcon(TrayIcon);
  // Without a tray host nothing shows; Qt embeds the icon once a host appears.
  TrayIcon->show();
}

void TfrmMain::RefreshTrayActions() {
  if (ApplicationManager->WantShutDown()) return;
  for (TActionEx* action : {actShowForm, actHideForm, actShutDown})
    if (action) ActionManager->RefreshAction(action, true);
}

void TfrmMain::FreeTrayIcon() {
  if (FNotifier) FNotifier->SetFallbackIcon(nullptr);
  if (!TrayIcon) return;
  TrayIcon->hide();
  delete TrayIcon;
  TrayIcon = nullptr;
}

bool TfrmMain::TrayIconShown() const {
  return TrayIcon && TrayIcon->isVisible() && QSystemTrayIcon::isSystemTrayAvailable();
}

void TfrmMain::TrayIconActivated(QSystemTrayIcon::ActivationReason Reason) {
  switch (Reason) {
    case QSystemTrayIcon::Trigger:
    case QSystemTrayIcon::DoubleClick:
    case QSystemTrayIcon::Context:
      PopupTaskbarMenu();
      break;
    default:
      // The middle button does nothing.
      break;
  }
}

void TfrmMain::PopupTaskbarMenu() {
  if (!PopupMenuTaskbar) return;
  const QPoint pointer = QCursor::pos();
  QPoint at = pointer - QPoint(20, 0);
  // Qt puts a menu above the pointer only when it opens exactly there; at a tray on the bottom edge the
  // menu would be pushed up over the pointer, and a double click's second click would hit "Beenden".
  const QSize size = PopupMenuTaskbar->sizeHint();
  if (QScreen* screen = QGuiApplication::screenAt(pointer))
    if (at.y() + size.height() - 1 > screen->availableGeometry().bottom())
      at.setY(pointer.y() - size.height());
  PopupMenuTaskbar->popup(at);
}

void TfrmMain::TrayIconOnBalloonClick() {
  // To the front, but a window the user hid stays hidden.
  if (isHidden()) return;
  raise();
  activateWindow();
}

TQuillonNotifier* TfrmMain::Notifier() {
  if (!FNotifier) {
    FNotifier = new TQuillonNotifier(TrayIcon, this);
    // Without sound and without icon; a click on it brings the window forward.
    FNotifier->Hints.insert(QStringLiteral("suppress-sound"), true);
    FNotifier->ExpireTimeoutMs = kBalloonMs;
    FNotifier->FallbackMessageIcon = QSystemTrayIcon::NoIcon;
    FNotifier->OnDefaultAction = [this] {
      try {
        TrayIconOnBalloonClick();
      } catch (...) {
        // A click that cannot be served is dropped.
      }
    };
  }
  return FNotifier;
}

void TfrmMain::ShowTrayBalloon(const QString& Text) {
  try {
    Notifier()->Present(kTrayName, kTrayName, Text);
  } catch (...) {
    // A balloon that cannot be shown is dropped; the tray icon stays.
  }
}

QString TfrmMain::NewMailBalloonText(const TMail* Mail) {
  if (!Mail) return QString();
  return Mail->From() + QStringLiteral("\r\n") + Mail->Subject() + QStringLiteral("\r\n") +
         leftCharacters(Mail->ErsteTextZeile(), kFirstLineLength);
}

QString TfrmMain::MailMessageBalloonText(const TMailMessage* MailMessage) {
  if (!MailMessage) return QString();
  return QStringLiteral("MailMessage von ") + platform::fromCp1252(MailMessage->FromEmailAddress()) +
         QStringLiteral("\r\n") + platform::fromCp1252(MailMessage->MessageID());
}

void TfrmMain::ShowNewMailBalloon(TMailKonto*, TMail* Mail) {
  if (Mail) ShowTrayBalloon(NewMailBalloonText(Mail));
}

void TfrmMain::ShowMailMessageBalloon(TMailMessage* MailMessage) {
  if (MailMessage) ShowTrayBalloon(MailMessageBalloonText(MailMessage));
}
