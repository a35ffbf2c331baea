#pragma once
// The short text files the service leaves for the tray notifier, one per new mail and one
// per due reminder, in the data folder's "Quillons" folder.
#include <QByteArray>
#include <QString>
#include <QStringList>

class TMail;
class TDateItem;

// Lines of an info file in the system code page, CR LF between them and none after the
// last; characters outside the code page become '?'.
QByteArray InfoFileText(const QStringList& Lines);

// "Mail-" + the mail's ID + ".txt" and "DateItem-" + ID + ".txt". The mail's ID, not its
// UIDL: an IMAP UIDL is the message's UID, which every mailbox of every account counts on
// its own, so two new mails could share one name. IDs may come from a peer, so they are
// made safe for a base name.
QString MailInfoFileName(const QByteArray& MailID);
QString DateItemInfoFileName(const QByteArray& ID);
QString DateItemInfoFileName(const TDateItem* DateItem);

// Sender, subject and the first 40 characters of the first text line. The first text line
// is computed from the body here, since the service does not keep it in the mail; a body
// that this call loads is unloaded again.
QByteArray MailInfoContent(TMail* Mail);
// "Termin-Erinnerung", then the name, a blank and the date-time range text.
QByteArray DateItemInfoContent(const TDateItem* DateItem);

// Writes the file whole into the "Temp" folder of the data folder and renames it into
// Folder, so the tray notifier never sees a partial file; replaces a file of that name. A
// failure is reported as "Str2File... " + path and answers false.
bool WriteInfoFile(const QString& Folder, const QString& FileName, const QByteArray& Data);
