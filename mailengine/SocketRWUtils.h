#pragma once
// The frame of both socket links ("<decimal length>;<payload>") and TSocketRW, which cuts
// the received byte stream of one connection into payloads and frames outgoing ones.
#include <QAbstractSocket>
#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

#include "SocketEnums.h"
#include "StreamClasses.h"

class QTcpSocket;

// Socket state numbers as the protocol lines of all socket code name them.
enum TSocketState : qint32 {
  wsInvalidState = 0,
  wsOpened = 1,
  wsBound = 2,
  wsConnecting = 3,
  wsSocksConnected = 4,
  wsConnected = 5,
  wsAccepting = 6,
  wsListening = 7,
  wsClosed = 8,
};

// Largest length a frame prefix may announce (the prefix is a signed 32-bit value).
inline constexpr quint32 MaxFrameLength = 2147483647u;
// Frame cap of a link connection that has not logged in yet.
inline constexpr quint32 FrameLimitBeforeLogin = 64u * 1024u;
// Frame cap of both links once logged in: a message carries whole attachments, and every
// frame is held in memory whole before it is read.
inline constexpr quint32 FrameLimitAfterLogin = 256u * 1024u * 1024u;
// One receive reads at most this many bytes.
inline constexpr qint64 SocketReadChunkSize = 400000;
// Written messages are handed to the network once this many bytes wait.
inline constexpr qint64 SocketSendBatchSize = 64 * 1024;

// The state of a Qt socket in the numbering above.
TSocketState IcsSocketState(QAbstractSocket::SocketState state);
QString SocketStateName(int state);

// Length text, ";", payload.
QByteArray BuildLengthFrame(const QByteArray& payload);

// Reads a complete length prefix ("<digits>;") at the start of chunk. On success Length
// holds the value and Rest the bytes after the ";". No digits, more than ten digits, a
// value above MaxFrameLength or any separator other than ";" sets Error (with an exception
// entry) and empties Rest. Returns !Error.
bool ExtractLengthOfString(const QByteArray& chunk, quint32& Length, bool& Error, QByteArray& Rest);

// The payload of a 0x0B ... 0x1C 0x0D frame.
QByteArray ExcludeFrame(const QByteArray& text);

// Never stored: the base only lets it travel as the Sender of notify events.
class TSocketRW : public TPersistent {
  VELMORA_CLASS(TSocketRW, TPersistent)
 public:
  using TReadSocketReadyEvent = std::function<void(TSocketRW* Sender, QByteArray& Payload)>;
  using TReadBytesEvent = std::function<void(TSocketRW* Sender, quint32& Value)>;
  using TSocketRWNotifyEvent = std::function<void(TSocketRW* Sender)>;
  using TSaveRawBytesEvent = std::function<void(TSocketRW* Sender, const QByteArray& Chunk)>;

  // The reader never owns the socket; the owner frees the reader with the connection.
  explicit TSocketRW(QTcpSocket* aSocket, TPersistent* aParent = nullptr);
  ~TSocketRW() override;

  // Called from the socket's data-available signal: reads everything the socket holds in
  // pieces of at most SocketReadChunkSize bytes. Payloads leave only through
  // OnReadSocketReady; the result is always empty.
  QByteArray ReadString();
  // One received piece of the stream, as ReadString hands it on.
  void ProcessChunk(const QByteArray& chunk);
  // Frames and sends one payload: what the socket's write returns, 0 when nothing was sent.
  qint64 SendString(const QByteArray& payload);

  // Frames announcing more than this are refused and end the connection's reading.
  void SetMaxFrameSize(quint32 aMax) { FMaxFrameSize = aMax; }
  quint32 MaxFrameSize() const { return FMaxFrameSize; }
  // After a bad frame (or DiscardInput) every further byte of the connection is dropped:
  // the stream has no way to find the next frame again.
  bool HasFrameError() const { return FBroken; }
  void DiscardInput();

  TPersistent* Parent() const { return FParent; }
  QTcpSocket* WSocket() const { return FSocket; }
  TSocketTransferMode TransferMode() const { return FTransferMode; }
  TSocketReadState SocketReadState() const { return FSocketReadState; }
  quint32 ExpectedBytes() const { return FExpectedBytes; }
  quint32 ReadBytes() const { return FReadBytes; }
  quint32 ReadBlocks() const { return FReadBlocks; }
  quint32 ReadBlocksProMessage() const { return FReadBlocksProMessage; }
  qint64 ReadBytesTotal() const { return FReadBytesTotal; }
  qint64 WriteBytesTotal() const { return FWriteBytesTotal; }

  TReadSocketReadyEvent OnReadSocketReady;
  TReadBytesEvent OnReadBytesStart;
  TReadBytesEvent OnReadBytesRead;
  TNotifyEvent OnReadBytesEnd;
  TSaveRawBytesEvent OnSaveRawBytes;
  // Raised once when a bad frame stops the reading, so the owner can close the connection.
  TSocketRWNotifyEvent OnFrameError;

 private:
  void Fail(const QString& reason);
  void ReadFailed(const QByteArray& chunk, const QString& error, const std::shared_ptr<bool>& alive);
  bool TakeBanner(const QByteArray& chunk, qsizetype& pos);

  QTcpSocket* FSocket;
  TPersistent* FParent;
  TSocketTransferMode FTransferMode = SocketTransferModeSizeable;
  TSocketReadState FSocketReadState = SocketReadStateNone;
  quint32 FExpectedBytes = 0;
  quint32 FReadBytes = 0;
  quint32 FReadBlocks = 0;
  quint32 FReadBlocksProMessage = 0;
  qint64 FReadBytesTotal = 0;
  qint64 FWriteBytesTotal = 0;
  quint32 FMaxFrameSize = MaxFrameLength;
  bool FBroken = false;
  bool FBannerPending = true;
  QByteArray FBanner;
  QByteArray FPrefix;
  QByteArray FReadBuffer;
  QByteArray FChunk;
  // Cleared by the destructor, so a handler that frees the reader ends the loop safely.
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};
