// The main window's online update: the automatic and the manual check, the decisions after
// the version file and the installer, and the start of a verified installer.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <cerrno>

#include "ApplicationUtils.h"
#include "Cp1252.h"
#include "DateUtils.h"
#include "FMXForm.h"
#include "FileUtils.h"
#include "HTTPSManager.h"
#include "LangUtils.h"
#include "LoggerUtils.h"
#include "MainFrm.h"
#include "OnlineUpdateUtils.h"
#include "OptionsUtils.h"
#include "ProtocolUtils.h"
#include "ServiceConnectorUtils.h"
#include "WatchManagerUtils.h"

namespace {

// A version file is a number; a signature at most a few kilobytes.
constexpr qint64 kVersionFileCap = 64 * 1024;
constexpr qint64 kSignatureCap = 16 * 1024;
constexpr int kVersionFileTimeoutMs = 30000;
constexpr int kInstallerTimeoutMs = 30 * 60 * 1000;

QString DownloadFile(const char* Name) {
  return QDir::cleanPath(DownloadsFolder + u'/' + QLatin1String(Name));
}

// The address of a file below the update server; empty while no server is set, so that
// nothing is contacted.
QByteArray RemoteFile(const char* Name) {
  const QString server = OnlineUpdate::ServerURL();
  if (server.isEmpty()) return QByteArray();
  return (server + QLatin1String(OnlineUpdate::RemoteFolder) + QLatin1String(Name)).toUtf8();
}

// Writes the verified bytes as a new file of their own, owner only and executable: an earlier
// file of the name is removed first and the new one is created exclusively, so the file that
// starts holds exactly these bytes, whatever happened to the download meanwhile.
bool WriteFreshProgram(const QString& FileName, const QByteArray& Data, QString& Reason) {
  const QByteArray path = QFile::encodeName(FileName);
  bool ok = ::unlink(path.constData()) == 0 || errno == ENOENT;
  const int fd =
      ok ? ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700) : -1;
  ok = fd >= 0;
  for (qsizetype done = 0; ok && done < Data.size();) {
    const ssize_t n = ::write(fd, Data.constData() + done, size_t(Data.size() - done));
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += n;
  }
  // The umask must not take the owner's rights away.
  if (ok) ok = ::fchmod(fd, 0700) == 0 && ::fsync(fd) == 0;
  if (fd >= 0 && ::close(fd) != 0) ok = false;
  if (!ok) {
    Reason = LangText(QStringLiteral("Datei kann nicht geschrieben werden:")) + u' ' + FileName;
    if (fd >= 0) ::unlink(path.constData());
  }
  return ok;
}

}  // namespace

bool TfrmMain::StartInstallerProcess(const QString& FileName, QString& Reason) {
  QProcess process;
  process.setProgram(FileName);
  process.setArguments({});
  process.setWorkingDirectory(QFileInfo(FileName).absolutePath());
  if (process.startDetached()) return true;
  Reason = process.errorString();
  return false;
}

THTTPSManager* TfrmMain::CurrentHTTPSManager() const {
  return qobject_cast<THTTPSManager*>(HTTPSManager.get());
}

void TfrmMain::DeleteUpdateFiles() {
  for (const char* name : {OnlineUpdate::VersionFileName, OnlineUpdate::InstallerFileName}) {
    const QString file = DownloadFile(name);
    if (QFileInfo::exists(file)) QFile::remove(file);
  }
}

THTTPSManager* TfrmMain::CreateHTTPSManager() {
  auto manager = std::make_unique<THTTPSManager>(
      nullptr, HTTPSManagerKeyPath.isEmpty() ? ApplicationPath() : HTTPSManagerKeyPath);
  const auto clamped = [](qint64 Value) { return quint32(qBound<qint64>(0, Value, 0xFFFFFFFF)); };
  manager->OnBeginDoc = [this, clamped](THTTPSManager*, qint64 Position, qint64) {
    if (FFireMonkeyForm) FFireMonkeyForm->OnReadBytesStart(clamped(Position));
  };
  manager->OnDocData = [this, clamped](THTTPSManager*, qint64, qint64 Size) {
    if (FFireMonkeyForm) FFireMonkeyForm->OnReadBytesRead(clamped(Size));
  };
  manager->OnEndDoc = [this](THTTPSManager*, qint64, qint64) {
    if (FFireMonkeyForm) FFireMonkeyForm->OnReadBytesEnd();
  };
  manager->OnRequestDone = [this](THTTPSManager* Sender) { HTTPSManagerOnRequestDone(Sender); };
  manager->OnException = [this](THTTPSManager*, const std::exception&) {
    TimerFreeAndNilHTTPSManager->start();
  };
  THTTPSManager* result = manager.get();
  HTTPSManager = std::move(manager);
  return result;
}

void TfrmMain::CheckOnlineUpdateAutomatic() {
  TimerOnlineUpdates->stop();
  if (!Options->OnlineUpdateActive()) return;
  THTTPSManager* manager = CurrentHTTPSManager();
  // A check under way keeps its files and its downloader.
  if (manager && manager->Busy()) return;
  Options->SetOnlineUpdateLastRequest(Now());
  DeleteUpdateFiles();
  CheckOnlineUpdateManuell = false;
  if (!manager) manager = CreateHTTPSManager();
  manager->MaxFileSize = kVersionFileCap;
  manager->TimeoutMs = kVersionFileTimeoutMs;
  manager->GetFile(RemoteFile(OnlineUpdate::VersionFileName), DownloadFile(OnlineUpdate::VersionFileName));
}

void TfrmMain::CheckOnlineUpdateNow() {
  if (HTTPSManager) return;
  CheckOnlineUpdateManuell = true;
  DeleteUpdateFiles();
  THTTPSManager* manager = CreateHTTPSManager();
  manager->MaxFileSize = kVersionFileCap;
  manager->TimeoutMs = kVersionFileTimeoutMs;
  manager->GetFile(RemoteFile(OnlineUpdate::VersionFileName), DownloadFile(OnlineUpdate::VersionFileName));
}

void TfrmMain::ShowUpdateInfo(const QString& Text) {
  if (FFireMonkeyForm) FFireMonkeyForm->ShowInfo(platform::toCp1252(Text));
}

void TfrmMain::HTTPSManagerOnRequestDone(THTTPSManager* Sender) {
  bool keepManuell = false;
  try {
    // A failed request ends in its exception, which frees the downloader; a closed window
    // decides nothing.
    if (Sender->LastError() != 0 || FClosed) return;
    const QString file = QDir::cleanPath(Sender->LocalFileName);
    if (file == DownloadFile(OnlineUpdate::VersionFileName))
      keepManuell = VersionFileDone(Sender);
    else if (file == DownloadFile(OnlineUpdate::InstallerFileName))
      keepManuell = InstallerDone(Sender);
    else
      TimerFreeAndNilHTTPSManager->start();
  } catch (const std::exception& E) {
    ProtocolManager->SendToMainThread(
        ptException, QStringLiteral("TfrmMain.HTTPSManagerOnRequestDone... ") + QString::fromUtf8(E.what()));
  }
  if (!keepManuell) CheckOnlineUpdateManuell = false;
}

bool TfrmMain::VersionFileDone(THTTPSManager* Sender) {
  const QByteArray text = File2Str(Sender->LocalFileName);
  if (text.toUpper().contains("NOT FOUND")) {
    TimerFreeAndNilHTTPSManager->start();
    if (CheckOnlineUpdateManuell)
      ShowUpdateInfo(LangText(QStringLiteral("Es liegen keine neuen Updates vor")));
    return true;
  }
  // Dotted numbers, part by part: "2.10" is newer than "2.9", and an own version of three
  // parts is a version too.
  const QString remote = QString::fromLatin1(text).trimmed();
  if (OnlineUpdate::CompareVersions(remote, ApplicationVersion) <= 0) {
    ProtocolManager->SendToMainThread(ptInfo, LangText(QStringLiteral("Keine neuen Updates vorhanden...")));
    TimerFreeAndNilHTTPSManager->start();
    if (CheckOnlineUpdateManuell)
      ShowUpdateInfo(LangText(QStringLiteral("Es liegen keine neuen Updates vor")));
    return false;
  }
  WaitWithMessages(1000);
  const QString version = QString(remote).replace(u',', u'.');
  if (FClosed || !FFireMonkeyForm || !FFireMonkeyForm->CanInstallUpdate(version.toLatin1())) {
    TimerFreeAndNilHTTPSManager->start();
    return false;
  }
  ProtocolManager->SendToMainThread(
      ptInfo, QStringLiteral("Update V") + version + QStringLiteral(" wird geladen..."));
  Sender->MaxFileSize = OnlineUpdate::MaxInstallerBytes();
  Sender->TimeoutMs = kInstallerTimeoutMs;
  Sender->GetFile(RemoteFile(OnlineUpdate::InstallerFileName), DownloadFile(OnlineUpdate::InstallerFileName));
  return false;
}

bool TfrmMain::InstallerDone(THTTPSManager* Sender) {
  const int status = Sender->LastStatusCode();
  WaitWithMessages(1000);
  TimerFreeAndNilHTTPSManager->start();
  const QString file = Sender->LocalFileName;
  // Read once: these bytes are verified and, verified, are what starts.
  const QByteArray content = QFileInfo::exists(file) ? File2Str(file) : QByteArray();
  QString reason;
  bool verified = false;
  if (status != 200) {
    // Any other answer is the server's page, never an installer. An installer itself may hold
    // the words "not found" anywhere.
    if (content.toUpper().contains("NOT FOUND")) {
      if (CheckOnlineUpdateManuell)
        ShowUpdateInfo(LangText(QStringLiteral("Es liegen keine neuen Updates vor")));
      return true;
    }
    reason = LangText(QStringLiteral("Der Server antwortet mit dem Status")) + u' ' + QString::number(status);
  } else {
    // Downloaded code runs only when its detached signature verifies, over exactly these bytes.
    const QByteArray key = OnlineUpdate::PublicKeyText();
    if (key.isEmpty()) {
      OnlineUpdate::VerifySignature(content, QByteArray(), key, reason);
    } else {
      QByteArray signature;
      QString fetchError;
      if (Sender->GetBytes(Sender->URL + OnlineUpdate::SignatureSuffix, kSignatureCap, signature, fetchError))
        verified = OnlineUpdate::VerifySignature(content, signature, key, reason);
      else
        reason = LangText(QStringLiteral("Die Signatur des Updates fehlt")) + QStringLiteral(" (") +
                 fetchError + u')';
    }
  }
  if (verified && StartVerifiedInstaller(file, content, reason)) return false;
  ProtocolManager->SendToMainThread(
      ptError, QStringLiteral("TfrmMain.HTTPSManagerOnRequestDone... ") +
                   LangText(QStringLiteral("Fehler beim Starten des Updates!")) + u' ' + reason);
  if (CheckOnlineUpdateManuell)
    ShowUpdateInfo(LangText(QStringLiteral("Fehler beim Starten des Updates!")) + QStringLiteral("\r\n") +
                   reason);
  return false;
}

bool TfrmMain::StartVerifiedInstaller(const QString& FileName, const QByteArray& Content, QString& Reason) {
  // As at shutdown: the timers stop, the tables are saved before the service link closes.
  StopTimers();
  bool saved = true;
  try {
    if (FTablesLoaded) SaveClasses();
  } catch (const std::exception& E) {
    saved = false;
    Reason = LangText(QStringLiteral("Die Daten konnten nicht gespeichert werden:")) + u' ' +
             QString::fromUtf8(E.what());
  }
  bool started = false;
  if (saved) {
    ServiceConnector->StopConnectTimer();
    ServiceConnector->DoDisconnect();
    Logger->Write(LangText(QStringLiteral("Programm wird neu gestartet...")));
    if (Logger->Active()) Logger->SaveToFile();
    // The verified bytes become the file that starts, with nothing run in between: the
    // download on disk may have changed since it was read.
    if (WriteFreshProgram(FileName, Content, Reason))
      started =
          OnStartInstaller ? OnStartInstaller(FileName, Reason) : StartInstallerProcess(FileName, Reason);
  }
  if (started) {
    Logger->Done();
    // The shutdown must not run a second time when the window goes with the process.
    FClosed = true;
    if (OnEndForUpdate)
      OnEndForUpdate(0);
    else
      QCoreApplication::exit(0);
    return true;
  }
  // The program goes on as after its initialisation; the downloader still goes, or no check
  // could start again.
  TimerFreeAndNilHTTPSManager->start();
  TimerSetActions->start();
  TimerSave->start();
  TimerUpdateCaption->start();
  if (WatchManager) WatchManager->EnableDownloadTimer();
  if (saved) ServiceConnector->StartConnectTimer(2000, 10000);
  return false;
}
