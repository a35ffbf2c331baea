#pragma once
// A small world for the back end on one machine: local mail servers (Dovecot for IMAP and
// POP3, an SMTP server) on 127.0.0.1 with a few German sample mails, a data folder with one
// POP3 and one IMAP account that point at them and one mail in the outbox, and a program
// folder with copies of the service and the tray notifier that trust the servers'
// certificates. The demonstration program and the end-to-end test build the same world.
#include <QByteArray>
#include <QList>
#include <QProcess>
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
// > 0 sets the options' download interval. Loads the word table "Lang.txt" beside the program
// first when none is loaded: the standard folders' names are translated as they are made.
bool WriteDataFolder(Servers& Servers, DataFolder* Result, QString* Error, int DownloadIntervalMs = 0);

// Copies the service and the tray notifier from BinDir into Folder and puts beside them the
// trusted certificates, the service's INI file with its port and the debug-log marker.
bool PrepareProgramFolder(const QString& Folder, const QString& BinDir, const Servers& Servers,
                          quint16 ServicePort, QString* Error);

// Puts the client beside the service in Folder (the service takes a client for running only as
// the program "VelmoraMail" of its own folder) with its word table, switches its debug log on
// and, with MakerMachine, the maker's machine mode (the maker-machine code of this data root's
// deployment settings in "TeamHarlenz.txt"), and points the client's options at the service on
// 127.0.0.1:ServicePort. The data folder must be written first (WriteDataFolder).
bool PrepareClient(const QString& Folder, const QString& BinDir, quint16 ServicePort, bool MakerMachine,
                   QString* Error);

// An X display of its own for a machine without one: Xvfb at 1920 x 1080, on a display number
// that Xvfb picks itself among the free ones, reachable only through its local socket.
class HeadlessDisplay {
 public:
  HeadlessDisplay();
  ~HeadlessDisplay();
  static bool IsAvailable();
  bool Start();
  void Stop();
  // ":<number>", for DISPLAY; empty until it started.
  QString Name() const { return FName; }
  QString ErrorString() const { return FError; }

 private:
  std::unique_ptr<QProcess> FProcess;
  QString FName;
  QString FError;
};

// The grabbing half of SaveScreenShot, for the main() of Grabber: a process of its own on the
// xcb platform of $DISPLAY that writes the whole screen as a PNG to File. Answers the exit code.
int GrabScreenMain(int argc, char** argv, const QString& File);
// The argument that selects GrabScreenMain in Grabber's main(), followed by the file.
inline constexpr const char* GrabScreenArgument = "--grab-screen";

// Writes a PNG of the whole screen of the X display (":<number>") to File, through Grabber
// started with GrabScreenArgument (the demonstration program itself).
bool SaveScreenShot(const QString& Grabber, const QString& Display, const QString& File, QString* Error);

}  // namespace demo
