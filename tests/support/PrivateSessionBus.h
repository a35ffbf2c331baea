#pragma once
// A private D-Bus session bus with a small notification service that records what it is
// asked to show (with its hints, expiry and actions) and sends the signal of a chosen action:
// the notifiers talk to it instead of the desktop's.
#include <QDBusConnection>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>
#include <vector>

class FakeNotifications : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
 public:
  struct Call {
    QString AppName, Summary, Body;
    QString AppIcon;
    QStringList Actions;
    QVariantMap Hints;
    int ExpireTimeout = 0;
    // The ID the service answered with.
    uint Id = 0;
  };
  std::vector<Call> Calls;
  QStringList Capabilities{QStringLiteral("body")};

 Q_SIGNALS:
  // As the desktop's service does when the user chooses an action of a notification; tests
  // emit it.
  void ActionInvoked(uint Id, const QString& ActionKey);

 public Q_SLOTS:
  uint Notify(const QString& AppName, uint, const QString& AppIcon, const QString& Summary,
              const QString& Body, const QStringList& Actions, const QVariantMap& Hints, int ExpireTimeout) {
    const uint id = ++FLastId;
    Calls.push_back({AppName, Summary, Body, AppIcon, Actions, Hints, ExpireTimeout, id});
    return id;
  }
  QStringList GetCapabilities() { return Capabilities; }
  void GetServerInformation(QString& Name, QString& Vendor, QString& Version, QString& ProtocolVersion) {
    Name = QStringLiteral("fake");
    Vendor = QStringLiteral("tests");
    Version = QStringLiteral("1");
    ProtocolVersion = QStringLiteral("1.2");
  }

 private:
  // IDs keep growing when a test clears the calls, as the desktop's do.
  uint FLastId = 0;
};

class PrivateSessionBus {
 public:
  PrivateSessionBus() = default;
  ~PrivateSessionBus() { Stop(); }
  PrivateSessionBus(const PrivateSessionBus&) = delete;
  PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

  // Starts dbus-daemon and registers the notification service; false with ErrorString set.
  bool Start();
  void Stop();
  QString Address() const { return FAddress; }
  QString ErrorString() const { return FError; }
  FakeNotifications& Notifications() { return *FFake; }
  // Name of the connection that serves the notifications (connected while started).
  static QString ServiceConnectionName();

 private:
  std::unique_ptr<QProcess> FDaemon;
  std::unique_ptr<FakeNotifications> FFake;
  QString FAddress;
  QString FError;
  bool FConnected = false;
};
