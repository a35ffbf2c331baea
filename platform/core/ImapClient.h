#pragma once
// IMAP4rev1 client (RFC 3501). Every call blocks until the server has answered, letting
// pending events run meanwhile, and has a time-out. While a call runs the connection is
// busy: a second call on it (from a timer that ran during the wait) is refused, never
// interleaved. Messages are addressed by UID.
//
// Everything that comes from outside (mailbox names, user names, passwords, search
// values, messages) is sent as a quoted string or a literal, never spliced into a command.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "ImapParser.h"
#include "ImapTransport.h"

namespace platform {

enum class ImapState { Disconnected, NotAuthenticated, Authenticated, Selected };

// The six system flags, one bit each, in this order.
enum ImapFlag : quint32 {
  ImapFlagAnswered = 1,
  ImapFlagFlagged = 2,
  ImapFlagDeleted = 4,
  ImapFlagDraft = 8,
  ImapFlagSeen = 16,
  ImapFlagRecent = 32,
};
using ImapFlags = quint32;
ImapFlags imapFlagsFromAtoms(const QList<QByteArray>& atoms);
// "\Answered \Seen" ...; \Recent is left out: no client may set it.
QList<QByteArray> imapFlagAtoms(ImapFlags flags);

// Arguments of a command. Atoms are our own words and are checked; strings come from
// outside and go out quoted, or as a literal when quoting cannot carry them.
class ImapArgs {
 public:
  ImapArgs& atom(const QByteArray& word);
  ImapArgs& number(quint64 n);
  ImapArgs& string(const QByteArray& bytes);
  ImapArgs& mailbox(const QString& name);  // modified UTF-7, then as a string
  ImapArgs& list(const QList<QByteArray>& atoms);
  ImapArgs& literal(const QByteArray& bytes);
  ImapArgs& raw(const ImapArgs& other);
  bool valid() const { return m_valid; }

  struct Part {
    QByteArray text;
    bool literal = false;
  };
  const QList<Part>& parts() const { return m_parts; }

 private:
  void appendText(const QByteArray& text);
  QList<Part> m_parts;
  bool m_valid = true;
};

// A set of UIDs ("1:3,7") built from numbers only.
QByteArray imapUidSet(const QList<quint32>& uids);

struct ImapMailboxInfo {
  QString name;        // decoded full name
  QByteArray rawName;  // as the server sent it
  QString delimiter;   // hierarchy delimiter, empty when the server has none
  QList<QByteArray> attributes;
  bool hasAttribute(const char* attr) const;
};

struct ImapSelectInfo {
  qint64 exists = 0;
  qint64 recent = 0;
  qint64 unseen = 0;  // first unseen sequence number, when the server says
  qint64 uidValidity = 0;
  qint64 uidNext = 0;
  QList<QByteArray> flags;
  QList<QByteArray> permanentFlags;
  bool readOnly = false;
};

struct ImapStatusInfo {
  qint64 messages = -1;
  qint64 recent = -1;
  qint64 uidNext = -1;
  qint64 uidValidity = -1;
  qint64 unseen = -1;
};

struct ImapAddress {
  QByteArray name;  // raw, may hold RFC 2047 encoded words
  QByteArray adl;
  QByteArray mailbox;
  QByteArray host;
  QByteArray address() const;
};

struct ImapEnvelope {
  QByteArray date;
  QByteArray subject;  // raw, may hold RFC 2047 encoded words
  QList<ImapAddress> from, sender, replyTo, to, cc, bcc;
  QByteArray inReplyTo;
  QByteArray messageId;
};

enum ImapFetchItem : quint32 {
  ImapFetchFlags = 1,
  ImapFetchSize = 2,
  ImapFetchInternalDate = 4,
  ImapFetchEnvelope = 8,
  ImapFetchHeaders = 16,  // BODY.PEEK[HEADER]
  ImapFetchMessage = 32,  // BODY.PEEK[]: the whole message, \Seen untouched
};

struct ImapMessage {
  qint64 sequence = 0;
  quint32 uid = 0;
  QList<QByteArray> flagAtoms;
  ImapFlags flags = 0;
  qint64 size = -1;
  QDateTime internalDate;
  bool hasEnvelope = false;
  ImapEnvelope envelope;
  QByteArray headers;
  QByteArray message;
};

enum class ImapStoreMode { Replace, Add, Remove };

class ImapClient {
 public:
  // Makes the byte pipe of a new connection in place of the socket (tests replay
  // transcripts through it); nullptr means the connection was refused.
  using IoFactory = std::function<std::unique_ptr<ImapIo>(const QString& host, quint16 port, bool useTls)>;

  ImapClient();
  // For tests: a transport given from outside (a replayed transcript).
  explicit ImapClient(std::unique_ptr<ImapIo> io);
  ~ImapClient();
  ImapClient(const ImapClient&) = delete;
  ImapClient& operator=(const ImapClient&) = delete;

  void setLimits(const ImapLimits& limits) { m_limits = limits; }
  void setIoFactory(IoFactory factory) { m_ioFactory = std::move(factory); }
  // Longest wait for the server between two pieces of an answer.
  void setTimeout(int ms) { m_timeoutMs = ms; }

  // Opens the link (implicit TLS or plain) and reads the greeting.
  bool connectToServer(const QString& host, quint16 port, bool useTls, const ImapTlsOptions& tls);
  bool connectToServer(const QString& host, quint16 port, bool useTls, const QSslConfiguration& tls);
  // Reads the greeting on a transport given to the constructor.
  bool start();
  bool login(const QString& user, const QString& password);
  bool capability(QStringList* out = nullptr);
  QStringList capabilities() const { return m_capabilities; }
  bool hasCapability(const QByteArray& name) const;

  bool list(const QString& reference, const QString& pattern, QList<ImapMailboxInfo>* out);
  bool lsub(const QString& reference, const QString& pattern, QList<ImapMailboxInfo>* out);
  bool subscribe(const QString& mailbox);
  bool unsubscribe(const QString& mailbox);
  bool create(const QString& mailbox);
  bool deleteMailbox(const QString& mailbox);
  bool rename(const QString& from, const QString& to);
  bool select(const QString& mailbox, ImapSelectInfo* out = nullptr);
  bool examine(const QString& mailbox, ImapSelectInfo* out = nullptr);
  bool status(const QString& mailbox, ImapStatusInfo* out);
  bool uidSearch(const ImapArgs& criteria, QList<quint32>* uids);
  bool uidFetch(const QByteArray& uidSet, quint32 items, QList<ImapMessage>* out);
  bool uidStore(const QByteArray& uidSet, ImapStoreMode mode, ImapFlags flags);
  bool uidCopy(const QByteArray& uidSet, const QString& mailbox);
  // *appendedUid is set when the server tells it (UIDPLUS).
  bool append(const QString& mailbox, const QByteArray& message, ImapFlags flags,
              const QDateTime& internalDate = QDateTime(), quint32* appendedUid = nullptr);
  bool expunge();
  // Removes only these messages when the server offers UIDPLUS, else falls back to EXPUNGE.
  bool uidExpunge(const QByteArray& uidSet);
  bool noop();
  bool logout();
  void disconnectFromServer();

  ImapState state() const { return m_state; }
  bool isConnected() const;
  bool isBusy() const { return m_busy; }
  QString selectedMailbox() const { return m_selected; }
  const ImapSelectInfo& selectInfo() const { return m_selectInfo; }
  // The last error: a NO/BAD text from the server, a link failure or a refused call.
  QString lastError() const { return m_lastError; }

  // Server alerts ([ALERT]) and link reports, for the owner's log.
  std::function<void(const QString&)> onAlert;
  std::function<void(const QString&)> onStatus;
  // Certificate problems of the TLS handshake (code, text).
  std::function<void(int, const QString&)> onTlsError;
  // The link went down (BYE, closed by the server, protocol failure, logout).
  std::function<void()> onDisconnected;

 private:
  bool run(const QByteArray& name, const ImapArgs& args,
           const std::function<void(const ImapResponse&)>& untagged, ImapResponse* tagged = nullptr);
  bool readResponse(ImapResponse& r);
  bool sendAll(const QList<ImapArgs::Part>& parts, const QByteArray& tag);
  void handleCommonUntagged(const ImapResponse& r);
  bool open(const QString& host, quint16 port, bool useTls, const std::function<bool(ImapSslIo&)>& connect);
  // Commands on messages need a selected mailbox, and a well-formed UID set when they name
  // messages; otherwise the call fails without sending anything.
  bool canAddressMessages(const QByteArray* uidSet = nullptr);
  bool selectOrExamine(const QByteArray& command, const QString& mailbox, ImapSelectInfo* out);
  bool listOrLsub(const QByteArray& command, const QString& reference, const QString& pattern,
                  QList<ImapMailboxInfo>* out);
  void fail(const QString& error);
  void linkDown(const QString& error);

  std::unique_ptr<ImapIo> m_io;
  ImapSslIo* m_sslIo = nullptr;  // m_io when it is our own socket
  IoFactory m_ioFactory;
  ImapLimits m_limits;
  ImapParser m_parser;
  int m_timeoutMs = 60000;
  ImapState m_state = ImapState::Disconnected;
  bool m_busy = false;
  quint32 m_tagCounter = 0;
  QStringList m_capabilities;
  QString m_selected;
  ImapSelectInfo m_selectInfo;
  QString m_lastError;
};

}  // namespace platform
