#include "QuillonNotifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QSystemTrayIcon>
#include <QVariantMap>

namespace {
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
}  // namespace

TQuillonNotifier::TQuillonNotifier(QSystemTrayIcon* FallbackIcon, QObject* Parent) : QObject(Parent) {
  SetFallbackIcon(FallbackIcon);
}

void TQuillonNotifier::SetFallbackIcon(QSystemTrayIcon* Icon) {
  disconnect(FMessageClicked);
  FFallbackIcon = Icon;
  if (Icon)
    FMessageClicked = connect(Icon, &QSystemTrayIcon::messageClicked, this, [this] {
      if (OnDefaultAction) OnDefaultAction();
    });
}

QDBusConnection TQuillonNotifier::Bus() const {
  return ConnectionName.isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection(ConnectionName);
}

QString TQuillonNotifier::EscapeMarkup(const QString& Text) {
  return Text.toHtmlEscaped();
}

void TQuillonNotifier::Present(const QString& Name, const QString& Title, const QString& Body) {
  QDBusConnection bus = Bus();
  if (!bus.isConnected()) {
    ShowFallback(Title, Body);
    return;
  }
  if (FMarkup >= 0) {
    SendNotify(Name, Title, Body, FMarkup == 1);
    return;
  }
  // A service that reads markup would take "<" and "&" in a subject as tags (links, images),
  // so the body is escaped for it; the others get the text unchanged.
  QDBusMessage ask =
      QDBusMessage::createMethodCall(ServiceName, kPath, kInterface, QStringLiteral("GetCapabilities"));
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(ask, TimeoutMs), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, Name, Title, Body] {
    watcher->deleteLater();
    QDBusPendingReply<QStringList> reply = *watcher;
    if (reply.isError() && reply.error().type() != QDBusError::UnknownMethod &&
        reply.error().type() != QDBusError::UnknownInterface) {
      ShowFallback(Title, Body);
      return;
    }
    FMarkup = !reply.isError() && reply.value().contains(QStringLiteral("body-markup")) ? 1 : 0;
    SendNotify(Name, Title, Body, FMarkup == 1);
  });
}

void TQuillonNotifier::SendNotify(const QString& Name, const QString& Title, const QString& Body,
                                  bool Markup) {
  QDBusMessage call =
      QDBusMessage::createMethodCall(ServiceName, kPath, kInterface, QStringLiteral("Notify"));
  // No icon of its own: the service shows the program's name, as the summary says.
  const QStringList actions = OnDefaultAction ? QStringList{QStringLiteral("default"), Title} : QStringList();
  call << Name << quint32(0) << QString() << Title << (Markup ? EscapeMarkup(Body) : Body) << actions << Hints
       << qint32(ExpireTimeoutMs);
  QDBusConnection bus = Bus();
  if (OnDefaultAction) ListenForActions(bus);
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, TimeoutMs), this);
  const bool withAction = bool(OnDefaultAction);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, Title, Body, withAction] {
    watcher->deleteLater();
    QDBusPendingReply<uint> reply = *watcher;
    if (reply.isError()) {
      // The service went away since the last notification; ask again next time.
      FMarkup = -1;
      ShowFallback(Title, Body);
      return;
    }
    if (withAction) {
      FOwnIds.append(reply.value());
      // Only the recent ones can still be clicked; the list must not grow with the run.
      constexpr int kKeptIds = 64;
      if (FOwnIds.size() > kKeptIds) FOwnIds.remove(0, FOwnIds.size() - kKeptIds);
    }
    Q_EMIT presented(true);
  });
}

void TQuillonNotifier::ListenForActions(QDBusConnection& Bus) {
  const QString name = Bus.name();
  if (FListening == name) return;
  if (!FListening.isEmpty())
    QDBusConnection(FListening)
        .disconnect(FListenedService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                    SLOT(ActionInvoked(uint, QString)));
  // Only the service's own signal counts; Qt follows the name to its owner when the service
  // restarts.
  FListenedService = ServiceName;
  if (Bus.connect(FListenedService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                  SLOT(ActionInvoked(uint, QString))))
    FListening = name;
  else
    FListening.clear();
}

void TQuillonNotifier::ActionInvoked(uint Id, const QString& ActionKey) {
  if (ActionKey != QLatin1String("default") || !FOwnIds.contains(Id)) return;
  FOwnIds.removeAll(Id);
  if (OnDefaultAction) OnDefaultAction();
}

void TQuillonNotifier::ShowFallback(const QString& Title, const QString& Body) {
  if (FFallbackIcon && QSystemTrayIcon::isSystemTrayAvailable())
    FFallbackIcon->showMessage(Title, Body, FallbackMessageIcon,
                               ExpireTimeoutMs > 0 ? ExpireTimeoutMs : 10000);
  Q_EMIT presented(false);
}
