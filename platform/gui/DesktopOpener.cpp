/*
 * Decides whether a link or local file may go to the desktop's opener, and passes it on if so.
 * OpenWithDesktop sends local paths through DesktopWouldRun and checks other links by their
 * scheme; a refusal is reported and nothing is opened. The opener itself sits in one replaceable
 * slot, which RecordingDesktopService fills for as long as it lives.
 */
#include "DesktopOpener.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>

#include "ProtocolUtils.h"
#include "ShellUtils.h"

namespace {

// An empty function here stands for QDesktopServices::openUrl. The slot has no lock, so replace it
// while no other thread opens links.
TDesktopOpenService& service() {
  static TDesktopOpenService s;
  return s;
}

bool handToDesktop(const QUrl& Url) {
  const TDesktopOpenService& s = service();
  return s ? s(Url) : QDesktopServices::openUrl(Url);
}

void refuse(const QString& Why, const QString& What) {
  // Set before the manager is tested, so the reason is kept even when there is no protocol to
  // write to.
  SetShellOpenError(Why);
  if (ProtocolManager)
    ProtocolManager->SendToMainThread(ptError,
                                      QStringLiteral("ShellOpen... ") + Why + QStringLiteral(": ") + What);
}

// File types that desktops hand to a program runner (Wine, Java, AppImage) rather than a viewer.
bool isRunnableType(const QString& LocalFile) {
  static const QStringList kTypes = {
      QStringLiteral("application/x-desktop"),           QStringLiteral("application/x-executable"),
      QStringLiteral("application/x-sharedlib"),         QStringLiteral("application/x-pie-executable"),
      QStringLiteral("application/x-ms-dos-executable"), QStringLiteral("application/x-msi"),
      QStringLiteral("application/x-java-archive"),      QStringLiteral("application/x-java-jnlp-file"),
      QStringLiteral("application/vnd.appimage"),        QStringLiteral("application/x-iso9660-appimage"),
  };
  static const QMimeDatabase db;
  return kTypes.contains(db.mimeTypeForFile(LocalFile).name());
}

}  // namespace

QString DesktopWouldRun(const QString& LocalFile) {
  const QFileInfo info(LocalFile);
  // Must come before the test of the name: a folder called "x.desktop" would otherwise count as an
  // entry.
  if (info.isDir()) return {};
  // The desktop judges a link by what it points to: "rechnung.pdf" leading to an entry or program.
  if (info.isSymLink()) {
    const QString target = info.canonicalFilePath();
    // A dangling link has an empty canonical path. The canonical path has its links resolved, so
    // the call below does not go round in circles. When the target raises no objection, the link's
    // own name is still tested.
    if (!target.isEmpty() && target != info.absoluteFilePath()) {
      const QString kind = DesktopWouldRun(target);
      if (!kind.isEmpty()) return kind;
    }
  }
  if (info.fileName().endsWith(QStringLiteral(".desktop"), Qt::CaseInsensitive))
    return QStringLiteral("Desktop-Eintrag");
  // One execute bit is enough, whoever it belongs to: mode 0644 passes this test, 0744 does not.
  if (info.isFile() &&
      (info.permissions() & (QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther)))
    return QStringLiteral("ausführbare Datei");
  // Only a regular file is read: a pipe or device would block or answer nothing useful.
  if (!info.isFile()) return {};
  QFile file(LocalFile);
  if (file.open(QIODevice::ReadOnly)) {
    static const char kElf[] = {'\x7F', 'E', 'L', 'F'};
    const QByteArray head = file.read(4);
    if (head.startsWith("#!")) return QStringLiteral("Skript");
    // kElf has no terminating zero, hence the explicit length. A shorter or empty file simply does
    // not compare equal.
    if (head == QByteArray(kElf, 4)) return QStringLiteral("Programm");
  }
  if (isRunnableType(LocalFile)) return QStringLiteral("Programm");
  return {};
}

bool OpenWithDesktop(const QUrl& Url) {
  if (Url.isLocalFile()) {
    const QString path = Url.toLocalFile();
    const QString kind = DesktopWouldRun(path);
    if (!kind.isEmpty()) {
      refuse(QStringLiteral("nicht geöffnet, der Desktop würde die Datei ausführen (%1)").arg(kind), path);
      return false;
    }
    return handToDesktop(Url);
  }
  static const QStringList kSchemes = {QStringLiteral("http"), QStringLiteral("https"),
                                       QStringLiteral("mailto")};
  if (!kSchemes.contains(Url.scheme().toLower())) {
    // User name and password are cut from the link so that they do not end up in the protocol.
    refuse(QStringLiteral("nicht geöffnet, Verweisart nicht erlaubt"),
           Url.toDisplayString(QUrl::RemoveUserInfo));
    return false;
  }
  return handToDesktop(Url);
}

void InstallDesktopOpener() {
  // ShellManager is used without a test, so it must exist before this call.
  ShellManager->OnOpenUrl = OpenWithDesktop;
}

// The answer may be empty, which means the real opener was in place; handing it back later
// restores exactly that.
TDesktopOpenService SetDesktopOpenService(TDesktopOpenService Service) {
  TDesktopOpenService previous = std::move(service());
  service() = std::move(Service);
  return previous;
}

RecordingDesktopService::RecordingDesktopService(bool Answer) : Answer(Answer) {
  // The lambda keeps this, so the object must stay where it is. It reads the member, not the
  // parameter of the same name, so a change to Answer takes effect on the next link.
  Previous = SetDesktopOpenService([this](const QUrl& Url) {
    Opened.append(Url);
    return this->Answer;
  });
}

RecordingDesktopService::~RecordingDesktopService() {
  // Nested recorders must end in reverse order. If the outer one went first, the inner one would
  // put back a function that points to a destroyed object.
  SetDesktopOpenService(std::move(Previous));
}
