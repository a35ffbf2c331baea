// Opening an attachment and the office preview of the main window. An attachment is written
// into a folder of its mail below "Temp", under its own name made safe, readable only by the
// user and never executable, and handed to the desktop's guarded opener, which refuses what the
// desktop would run.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "ApplicationUtils.h"
#include "AtomicFile.h"
#include "DocumentConverter.h"
#include "LangUtils.h"
#include "LoggerUtils.h"
#include "MailKontenTblUtils.h"
#include "MailPartsUtils.h"
#include "MainFrm.h"
#include "ProtocolUtils.h"
#include "SafeName.h"
#include "ShellUtils.h"

QString TfrmMain::WriteAttachmentFile(const QString& Folder, const QByteArray& MailID,
                                      const TPartInfo* Part) {
  if (!Part) return QString();
  if (Part->GetFileName().trimmed().isEmpty()) {
    ProtocolManager->SendToMainThread(ptError, LangText(QStringLiteral("Anhang besitzt keinen Dateinamen!")));
    return QString();
  }
  // The mail's ID names the folder, so two mails never write over each other's files; an ID of
  // any other form could steer the path.
  const QString mailID = QString::fromLatin1(MailID);
  if (Folder.isEmpty() || !platform::isGuid(mailID)) {
    ProtocolManager->SendToMainThread(
        ptError, QStringLiteral("TfrmMain.OnShowAttachment... keine gültige Mail-ID: ") + mailID.left(64));
    return QString();
  }
  const QString mailFolder = QDir(Folder).filePath(mailID);
  if (QFileInfo(mailFolder).isSymLink() || !QDir().mkpath(mailFolder)) {
    ProtocolManager->SendToMainThread(ptError,
                                      QStringLiteral("TfrmMain.OnShowAttachment... Ordner ") + mailFolder);
    return QString();
  }
  QFile::setPermissions(mailFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const QString target = mailFolder + u'/' + Part->SafeFileName();
  // Readable and writable by the user only, never executable; a file of that name is replaced.
  if (!platform::writeFileAtomic(target, Part->Bytes(), QString(), true)) {
    ProtocolManager->SendToMainThread(ptError, QStringLiteral("TfrmMain.OnShowAttachment... ") + target +
                                                   QStringLiteral(" kann nicht geschrieben werden"));
    return QString();
  }
  return target;
}

void TfrmMain::ShowAttachment(TMail* Mail, const QByteArray& PartInfoID) {
  if (!Mail) return;
  // A body that someone else has loaded (an open reader) stays loaded.
  const bool wasLoaded = Mail->Loaded;
  try {
    Mail->LoadBlob();
    const TPartInfo* part = Mail->MailBlob()->PartInfos()->PartInfoOfID(PartInfoID);
    if (part && !part->Bytes().isEmpty()) {
      const QString file = WriteAttachmentFile(TempFolder, Mail->ID(), part);
      if (!file.isEmpty()) {
        const int result = ShellOpen(quintptr(0), file);
        if (result <= 32)
          Logger->Write(QStringLiteral("TfrmMain.OnShowAttachment... ") + file + QStringLiteral(": ") +
                        GetLastErrorText());
      }
    }
  } catch (const std::exception& E) {
    ProtocolManager->SendToMainThread(
        ptException, QStringLiteral("TfrmMain.OnShowAttachment... ") + QString::fromUtf8(E.what()));
  }
  if (!wasLoaded) Mail->UnloadBlob();
}

QString TfrmMain::ConvertOfficeToHTML(const QString& OfficeFileName) {
  return docconv::ConvertToHtml(OfficeFileName);
}
