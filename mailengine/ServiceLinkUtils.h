#pragma once
// The client/service link as both ends speak it: the states in which an end takes
// commands, the login check, the service's half of the handshake, update commands merged
// by ID, and one TLS connection of the link with its frame reader, login deadline and
// frame cap.
#include <QByteArray>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

#include "MessagesUtils.h"
#include "SameDefines.h"
#include "SocketMessagesUtils.h"
#include "SocketRWUtils.h"

class QSslSocket;
class TIDCollection;

// A connection that has not logged in by then is closed.
inline constexpr int LinkLoginTimeoutMs = 10000;
// How much received data a link connection's socket holds before it is read (bytes).
inline constexpr qint64 LinkReadBufferSize = 1024 * 1024;
// The one table a client asks for right after its login.
inline constexpr char LinkTableMailServerSockets[] = "MailServerSockets";

// The certificate and key the service presents on the link when "01cert.pem" and
// "01key.pem" are not beside the program: its own pair in the data folder, which the
// client trusts and nothing else.
QString LinkCertificateFile();
QString LinkKeyFile();

// Only in these states does an end run commands.
bool IsLinkLoggedIn(THandshakeState State);
// Compares two login values in time that does not depend on where they differ.
bool LinkLoginValueMatches(const QByteArray& Given, const QByteArray& Expected);

// A new message as every sender of the link builds it: a new MessageID, this machine's MAC
// address, the given identity and viewer flag.
std::unique_ptr<TSocketMessage> CreateLinkMessage(TMessageType MessageType, TMessageCommand Command,
                                                  const QByteArray& Parameter1, const QByteArray& Parameter2,
                                                  const QByteArray& Parameter3, const QByteArray& Parameter4,
                                                  const QByteArray& Data, TUpdateAction UpdateAction,
                                                  const QByteArray& IdentityID, bool IsViewer);

// An update command applied to a table: Change merges Data into the item with its ID (or
// adds it), Delete removes the item with DeleteID. False when Data does not read as an
// item, the action is neither, or the item to delete is missing.
bool ApplyLinkUpdate(TIDCollection* Table, const TSocketMessage& Message, const QByteArray& DeleteID);

// What the service does with one handshake message of a connection.
struct TLinkHandshakeResult {
  TMessageCommand Reply = msNone;  // msNone: no reply
  bool Close = false;              // close the connection after the reply, drop the rest
  bool LoggedIn = false;           // the login was accepted just now
  bool Ready = false;              // msOk of a logged-in connection: refresh machine fields
};

// The service's record of one connection's handshake.
class TLinkServicePeer {
 public:
  THandshakeState HandshakeState = HandshakeStateNone;
  // The identity the connection presented with msMyProperties.
  TPartnerMessage Partner;
  bool Stopped = false;

  // Steps the handshake with one message of type Handshake. ExpectedLoginValue is the
  // digest the service holds; a login is compared in constant time.
  TLinkHandshakeResult HandleHandshake(const TSocketMessage& Message, const QByteArray& ExpectedLoginValue);
  // Commands run only for a logged-in viewer.
  bool AcceptsCommands() const { return IsLinkLoggedIn(HandshakeState) && Partner.IsViewer; }
};

// One TLS connection of the link at either end. It reads frames, hands on each message
// that parses, caps frames at FrameLimitBeforeLogin until SetLoggedIn and at
// FrameLimitAfterLogin after it, and closes the connection when the login has not been
// accepted within the deadline. It never owns the socket.
class TLinkConnection {
 public:
  using TMessageEvent = std::function<void(TLinkConnection* Sender, TSocketMessage& Message)>;
  using TConnectionEvent = std::function<void(TLinkConnection* Sender)>;

  explicit TLinkConnection(QSslSocket* aSocket, int LoginTimeoutMs = LinkLoginTimeoutMs);
  ~TLinkConnection();
  TLinkConnection(const TLinkConnection&) = delete;
  TLinkConnection& operator=(const TLinkConnection&) = delete;

  // Starts the login deadline (when the TCP connection is up).
  void StartLoginDeadline();
  // Lifts the frame cap and stops the deadline.
  void SetLoggedIn();
  bool LoggedIn() const { return FLoggedIn; }
  // Closes the connection; whatever still arrives is dropped.
  void Close();
  bool Closed() const { return FClosed; }
  // Frames and sends the message's string form; the bytes the socket took.
  qint64 Send(TSocketMessage& Message);

  QSslSocket* Socket() const { return FSocket; }
  TSocketRW* SocketRW() const { return FRW.get(); }
  // The login deadline's single-shot timer: whoever drives the time (tests) starts it anew.
  QTimer& LoginTimer() { return FLoginTimer; }

  TMessageEvent OnMessage;
  // Raised before the connection is closed for a missed login deadline.
  TConnectionEvent OnLoginTimeout;

 private:
  void Payload(QByteArray& Payload);

  QSslSocket* FSocket;
  std::unique_ptr<TSocketRW> FRW;
  // Also the context of the socket connections: they end with this object.
  QTimer FLoginTimer;
  bool FLoggedIn = false;
  bool FClosed = false;
};
