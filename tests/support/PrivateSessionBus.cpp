/*
 * Runs a separate dbus-daemon and serves a recording notification object on it over one named
 * connection. Start gives up at the first step that fails, with the reason in FError; what it had
 * opened by then stays until Stop, which the destructor also calls.
 */
#include "PrivateSessionBus.h"

#include "TestSupport.h"

namespace {
const QString kConnection = QStringLiteral("test-fake-notifications");
}

QString PrivateSessionBus::ServiceConnectionName() {
  return kConnection;
}

bool PrivateSessionBus::Start() {
  FDaemon = std::make_unique<QProcess>();
  FDaemon->start(
      QStringLiteral("dbus-daemon"),
      {QStringLiteral("--session"), QStringLiteral("--print-address"), QStringLiteral("--nofork")});
  // The wait also ends when the daemon exits, so the address line is tested for once more
  // afterwards.
  if (!FDaemon->waitForStarted(10000) ||
      !testsupport::waitFor(
          [this] { return FDaemon->canReadLine() || FDaemon->state() != QProcess::Running; }, 10000) ||
      !FDaemon->canReadLine()) {
    FError = QStringLiteral("dbus-daemon did not start");
    return false;
  }
  FAddress = QString::fromUtf8(FDaemon->readLine()).trimmed();
  QDBusConnection bus = QDBusConnection::connectToBus(FAddress, kConnection);
  // Set before the check so that Stop drops the named connection after a failed attempt too.
  FConnected = true;
  if (!bus.isConnected()) {
    FError = QStringLiteral("no connection to the private bus");
    return false;
  }
  FFake = std::make_unique<FakeNotifications>();
  // The object precedes the service name, so a client that sees the name finds the object.
  if (!bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), FFake.get(),
                          QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals) ||
      !bus.registerService(QStringLiteral("org.freedesktop.Notifications"))) {
    FError = QStringLiteral("notification service not registered");
    return false;
  }
  return true;
}

void PrivateSessionBus::Stop() {
  if (FConnected) {
    QDBusConnection::disconnectFromBus(kConnection);
    FConnected = false;
  }
  FFake.reset();
  if (FDaemon) {
    FDaemon->kill();
    FDaemon->waitForFinished(5000);
    FDaemon.reset();
  }
}
