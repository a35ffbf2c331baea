#pragma once
// Desktop notifications of the desktop programs: the freedesktop notification service on the
// session bus, and the tray icon's message where no such service answers.
#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QSystemTrayIcon>
#include <QVariantMap>
#include <functional>

class TQuillonNotifier : public QObject {
  Q_OBJECT
 public:
  explicit TQuillonNotifier(QSystemTrayIcon* FallbackIcon, QObject* Parent = nullptr);

  // The icon whose message stands in for a missing service; none: nothing shows then.
  void SetFallbackIcon(QSystemTrayIcon* Icon);

  // Sends one notification at once; the answer (or the fallback) comes later on the event loop.
  void Present(const QString& Name, const QString& Title, const QString& Body);

  // The service's D-Bus name; tests may point it elsewhere.
  QString ServiceName = QStringLiteral("org.freedesktop.Notifications");
  // A named bus connection (QDBusConnection::connectToBus); empty: the session bus.
  QString ConnectionName;
  // Milliseconds to wait for the service before the tray icon shows the text instead.
  int TimeoutMs = 5000;

  // What every notification carries: the service's hints ("suppress-sound", ...) and how long
  // it stays, in milliseconds (-1: as the service likes).
  QVariantMap Hints;
  int ExpireTimeoutMs = -1;
  // With a handler, every notification offers the default action (a click on it) and the
  // tray icon's message runs the handler when it is clicked.
  std::function<void()> OnDefaultAction;
  // The icon of the tray icon's message when the service is missing.
  QSystemTrayIcon::MessageIcon FallbackMessageIcon = QSystemTrayIcon::Information;

  // Body text for a service that reads markup: the text must show as it is.
  static QString EscapeMarkup(const QString& Text);

 Q_SIGNALS:
  // For tests and diagnostics: where the last notification went.
  void presented(bool ViaService);

 private Q_SLOTS:
  // The service's signal: the user chose an action of one of its notifications.
  void ActionInvoked(uint Id, const QString& ActionKey);

 private:
  void SendNotify(const QString& Name, const QString& Title, const QString& Body, bool Markup);
  void ShowFallback(const QString& Title, const QString& Body);
  QDBusConnection Bus() const;
  // Listens for the service's action signal once, on the connection in use.
  void ListenForActions(QDBusConnection& Bus);

  QPointer<QSystemTrayIcon> FFallbackIcon;
  QMetaObject::Connection FMessageClicked;
  // Capabilities are asked once; -1 unknown, 0 plain text, 1 markup.
  int FMarkup = -1;
  // The connection the action signal is heard on; empty while none.
  QString FListening;
  QString FListenedService;
  // The service's IDs of the notifications sent with the default action; another program's
  // notifications raise the same signal.
  QList<uint> FOwnIds;
};
