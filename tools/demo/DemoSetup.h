#pragma once
// A small world for the back end on one machine: local mail servers (Dovecot for IMAP and
// POP3, an SMTP server) on 127.0.0.1 with a few German sample mails, a data folder with one
// POP3 and one IMAP account that point at them and one mail in the outbox, and a program
// folder with copies of the service and the tray notifier that trust the servers'
// certificates. The demonstration program and the end-to-end test build the same world.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

#include "DovecotServer.h"
#include "SmtpTestServer.h"

namespace demo {

// The POP3 account's login (also the SMTP server's one user) and the IMAP account's.
inline constexpr const char* PopUser = "anna@example.test";
inline constexpr const char* PopPassword = "secret";
inline constexpr const char* ImapUser = "imap@example.test";
inline constexpr const char* ImapPassword = "imap-secret";

struct SampleMail {
  QString User;  // the mailbox owner on the Dovecot server
  QString Subject;
  QString From;     // display form of the sender
  QString Keyword;  // a word of the body that the word index must know
  QByteArray Bytes;
};

// German sample mails with umlauts in headers (RFC 2047) and bodies (UTF-8 and Latin-1).
// Count limits them per account, in this order: POP3 ones first, then the IMAP one.
QList<SampleMail> SampleMails(int PopCount = 2, int ImapCount = 1);
// One more mail for the POP3 (or the IMAP) account, as a later delivery.
SampleMail LateMail(bool ForImap = false);

// The outbox mail of the POP3 account.
inline constexpr const char* OutboxSubject = "Termin nächste Woche";
inline constexpr const char* OutboxReceiver = "Bert Beispiel <bert@example.test>";

// The local mail servers, started together.
class Servers {
 public:
  Servers();
  ~Servers();
  static bool IsAvailable();
  bool Start();
  void Stop();
  QString ErrorString() const { return FError; }
  bool Deliver(const SampleMail& Mail);

  testsupport::DovecotServer& Dovecot() { return *FDovecot; }
  testsupport::SmtpTestServer& Smtp() { return *FSmtp; }
  // Both certificates, to be trusted by the mail connections.
  QByteArray TrustedCertificates() const;

 private:
  std::unique_ptr<testsupport::DovecotServer> FDovecot;
  std::unique_ptr<testsupport::SmtpTestServer> FSmtp;
  QString FError;
};

struct DataFolder {
  QByteArray PopKontoID;
  QByteArray ImapKontoID;
  QByteArray OutboxMailID;
  QByteArray KategorieID;  // a category given by sender to the first sample mail
};

// Writes the accounts, a category by sender and the outbox mail into the data folder of this
// process (its VELMORA_DATA) through the data model, and saves the tables. DownloadIntervalMs
// > 0 sets the options' download interval.
bool WriteDataFolder(Servers& Servers, DataFolder* Result, QString* Error, int DownloadIntervalMs = 0);

// Copies the service and the tray notifier from BinDir into Folder and puts beside them the
// trusted certificates, the service's INI file with its port and the debug-log marker.
bool PrepareProgramFolder(const QString& Folder, const QString& BinDir, const Servers& Servers,
                          quint16 ServicePort, QString* Error);

}  // namespace demo
