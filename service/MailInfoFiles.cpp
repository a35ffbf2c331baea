/*
 * Builds the names and contents of small text files about mails and appointments, and writes them.
 * The name functions send an ID through safePart, the content functions join their lines with
 * InfoFileText, and WriteInfoFile stores finished bytes in a folder. Nothing but WriteInfoFile
 * touches the disk.
 */
#include "MailInfoFiles.h"

#include <QDir>

#include "ApplicationUtils.h"
#include "AtomicFile.h"
#include "Cp1252.h"
#include "MailKontenTblUtils.h"
#include "ProtocolUtils.h"
#include "SafeName.h"
#include "TermineTblUtils.h"

namespace {

// Length of the text line in a mail info file.
constexpr int kInfoTextLength = 40;

// IDs come as raw bytes and must pass through here before they become part of a file name.
QString safePart(const QByteArray& Outside) {
  return platform::safeFileName(platform::fromCp1252(Outside), QStringLiteral("unbenannt"));
}

// Uses the line the mail already holds, else parses it from the blob. A blob loaded just for this
// is unloaded again, while one that was loaded before stays; a failed load gives an empty line.
QString ersteTextZeile(TMail* Mail) {
  if (!Mail->ErsteTextZeile().isEmpty()) return Mail->ErsteTextZeile();
  const bool wasLoaded = Mail->Loaded;
  if (!wasLoaded && (!Mail->LoadBlob() || !Mail->Loaded)) return QString();
  const QString line = platform::fromCp1252(Mail->MailBlob()->ParseErsteTextZeile());
  if (!wasLoaded) Mail->UnloadBlob();
  return line;
}

}  // namespace

QByteArray InfoFileText(const QStringList& Lines) {
  // The break stands between lines, not after the last: three lines have two.
  return platform::toCp1252(Lines.join(QStringLiteral("\r\n")));
}

QString MailInfoFileName(const QByteArray& MailID) {
  return QStringLiteral("Mail-") + safePart(MailID) + QStringLiteral(".txt");
}

QString DateItemInfoFileName(const QByteArray& ID) {
  return QStringLiteral("DateItem-") + safePart(ID) + QStringLiteral(".txt");
}

QString DateItemInfoFileName(const TDateItem* DateItem) {
  return DateItemInfoFileName(DateItem ? DateItem->ID() : QByteArray());
}

QByteArray MailInfoContent(TMail* Mail) {
  if (!Mail) return QByteArray();
  // The limit of 40 counts QString characters before conversion and applies to the text line only;
  // sender and subject keep their length.
  return InfoFileText({Mail->From(), Mail->Subject(), ersteTextZeile(Mail).left(kInfoTextLength)});
}

QByteArray DateItemInfoContent(const TDateItem* DateItem) {
  if (!DateItem) return QByteArray();
  return InfoFileText({QStringLiteral("Termin-Erinnerung"),
                       DateItem->Name() + QLatin1Char(' ') + DateItem->DisplayDateTimeRange()});
}

bool WriteInfoFile(const QString& Folder, const QString& FileName, const QByteArray& Data) {
  const QString path = QDir(Folder).filePath(FileName);
  // Without the folder tree the name would point at the file system's root.
  if (Folder.isEmpty() || TempFolder.isEmpty() || !platform::writeFileAtomic(path, Data, TempFolder)) {
    // A missing folder and a failed write end alike: one protocol entry with the path, and false
    // for the caller.
    ProtocolManager->SendToMainThread(ptException, QStringLiteral("Str2File... ") + path);
    return false;
  }
  return true;
}
