#pragma once
// A private D-Bus session bus with a small notification service that records what it is
// asked to show: the tray notifier talks to it instead of the desktop's.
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
  };
  std::vector<Call> Calls;
  QStringList Capabilities{QStringLiteral("body")};

 public Q_SLOTS:
  uint Notify(const QString& AppName, uint, const QString&, const QString& Summary, const QString& Body,
              const QStringList&, const QVariantMap&, int) {
    Calls.push_back({AppName, Summary, Body});
    return uint(Calls.size());
  }
  QStringList GetCapabilities() { return Capabilities; }
  void GetServerInformation(QString& Name, QString& Vendor, QString& Version, QString& ProtocolVersion) {
    Name = QStringLiteral("fake");
    Vendor = QStringLiteral("tests");
    Version = QStringLiteral("1");
    ProtocolVersion = QStringLiteral("1.2");
  }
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
