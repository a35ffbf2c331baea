#include "SocketRWUtils.h"

#include <QTcpSocket>
#include <exception>

#include "ProtocolUtils.h"

namespace {

// ICS servers greet with this line (30 characters and CR LF) before the first frame.
constexpr char BannerStart[] = "Welcome to OverByte";
constexpr qsizetype BannerStartLength = sizeof(BannerStart) - 1;
constexpr qsizetype BannerLength = 32;
constexpr qsizetype MaxLengthDigits = 10;

// Received bytes for a protocol line: printable ASCII kept, everything else as ".".
QString Printable(QByteArrayView bytes, qsizetype max) {
  QString text;
  const qsizetype n = qMin(bytes.size(), max);
  text.reserve(n);
  for (qsizetype i = 0; i < n; ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    text.append(c >= 0x20 && c < 0x7F ? QChar(c) : QChar(u'.'));
  }
  return text;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

TSocketState IcsSocketState(QAbstractSocket::SocketState state) {
  switch (state) {
    case QAbstractSocket::HostLookupState:
    case QAbstractSocket::ConnectingState:
      return wsConnecting;
    case QAbstractSocket::ConnectedState:
      return wsConnected;
    case QAbstractSocket::BoundState:
      return wsBound;
    case QAbstractSocket::ListeningState:
      return wsListening;
    case QAbstractSocket::UnconnectedState:
    case QAbstractSocket::ClosingState:
      return wsClosed;
  }
  return wsInvalidState;
}

QString SocketStateName(int state) {
  switch (state) {
    case wsInvalidState:
      return QStringLiteral("invalide State");
    case wsOpened:
      return QStringLiteral("Opened");
    case wsBound:
      return QStringLiteral("Bound");
    case wsConnecting:
      return QStringLiteral("Connecting");
    case wsSocksConnected:
      return QStringLiteral("SocksConnected");
    case wsConnected:
      return QStringLiteral("Connected");
    case wsAccepting:
      return QStringLiteral("Accepting");
    case wsListening:
      return QStringLiteral("Listening");
    case wsClosed:
      return QStringLiteral("Closed");
    default:
      return QStringLiteral("unknown State");
  }
}

QByteArray BuildLengthFrame(const QByteArray& payload) {
  QByteArray frame = QByteArray::number(payload.size());
  frame.reserve(frame.size() + 1 + payload.size());
  frame.append(';');
  frame.append(payload);
  return frame;
}

bool ExtractLengthOfString(const QByteArray& chunk, quint32& Length, bool& Error, QByteArray& Rest) {
  Rest.clear();
  Length = 0;
  Error = false;
  if (chunk.isEmpty()) return true;

  qsizetype digits = 0;
  while (digits < chunk.size() && digits <= MaxLengthDigits && IsDigit(chunk[digits])) ++digits;

  QString problem;
  quint64 value = 0;
  if (digits == 0) {
    problem = QStringLiteral("Keine Längenangabe");
  } else if (digits > MaxLengthDigits) {
    problem = QStringLiteral("Längenangabe mit mehr als 10 Ziffern");
  } else {
    for (qsizetype i = 0; i < digits; ++i) value = value * 10 + quint64(chunk[i] - '0');
    if (value > MaxFrameLength)
      problem = QStringLiteral("Längenangabe ") + QString::number(value) + QStringLiteral(" zu groß");
    else if (digits == chunk.size() || chunk[digits] != ';')
      problem = QStringLiteral("Trennzeichen ';' fehlt nach der Längenangabe");
  }
  if (!problem.isEmpty()) {
    Error = true;
    ProtocolManager->SendToMainThread(
        ptException, QStringLiteral("ExtractLengthOfString... ") + problem + u' ' + Printable(chunk, 50));
    return false;
  }
  Length = quint32(value);
  Rest = chunk.mid(digits + 1);
  return true;
}

QByteArray ExcludeFrame(const QByteArray& text) {
  if (text.size() <= 2) return text;
  if (text.startsWith('\x0B') && text.endsWith("\x1C\x0D")) return text.mid(1, text.size() - 3);
  ProtocolManager->SendToMainThread(ptError, QStringLiteral("ExcludeFrame... Framezeichen nicht korrekt!"));
  return text;
}

VELMORA_PROPERTIES(TSocketRW)

TSocketRW::TSocketRW(QTcpSocket* aSocket, TPersistent* aParent) : FSocket(aSocket), FParent(aParent) {}

TSocketRW::~TSocketRW() {
  *FAlive = false;
}

QByteArray TSocketRW::ReadString() {
  if (!FSocket) return {};
  const std::shared_ptr<bool> alive = FAlive;
  // Qt signals new data only once: whatever stays in the socket's buffer is read now.
  while (FSocket->bytesAvailable() > 0) {
    // One buffer serves every read: a fresh one would be faulted in page by page each
    // time. Taken out while in use, so a handler that reads again gets a buffer of its own.
    QByteArray chunk = std::move(FChunk);
    chunk.resize(SocketReadChunkSize);
    const qint64 n = FSocket->read(chunk.data(), SocketReadChunkSize);
    if (n <= 0) break;
    chunk.resize(n);
    ProcessChunk(chunk);
    if (!*alive) break;
    FChunk = std::move(chunk);
  }
  return {};
}

void TSocketRW::DiscardInput() {
  FBroken = true;
  FPrefix.clear();
  FBanner.clear();
  FReadBuffer.clear();
}

void TSocketRW::Fail(const QString& reason) {
  DiscardInput();
  ProtocolManager->SendToMainThread(
      ptError, QStringLiteral("TSocketRW.ReadString... ") + reason +
                   QStringLiteral(", die weiteren Daten der Verbindung werden verworfen!"));
  if (OnFrameError) OnFrameError(this);
}

// An exception (from a handler, or out of memory) cost the rest of the chunk, so the stream
// cannot be followed any further.
void TSocketRW::ReadFailed(const QByteArray& chunk, const QString& error,
                           const std::shared_ptr<bool>& alive) {
  ProtocolManager->SendToMainThread(ptException, QStringLiteral("TSocketRW.ReadString: ") +
                                                     Printable(chunk, 100) + QStringLiteral(" / ") + error);
  if (!*alive || FBroken) return;
  DiscardInput();
  try {
    if (OnFrameError) OnFrameError(this);
  } catch (...) {
  }
}

// Before the first frame: drops an ICS welcome line, also when it arrives in pieces.
// Returns false while more bytes are needed or the stream turned out bad.
bool TSocketRW::TakeBanner(const QByteArray& chunk, qsizetype& pos) {
  if (FBanner.isEmpty()) {
    if (pos >= chunk.size()) return false;
    if (chunk[pos] != BannerStart[0]) {
      FBannerPending = false;
      return true;
    }
  }
  while (pos < chunk.size() && FBanner.size() < BannerLength) {
    const char c = chunk[pos++];
    if (FBanner.size() < BannerStartLength && c != BannerStart[FBanner.size()]) {
      Fail(QStringLiteral("Ungültiger Rahmenanfang ") + Printable(FBanner + c, 50));
      return false;
    }
    FBanner.append(c);
  }
  if (FBanner.size() < BannerLength) return false;
  FBanner.clear();
  FBannerPending = false;
  return true;
}

void TSocketRW::ProcessChunk(const QByteArray& chunk) {
  const std::shared_ptr<bool> alive = FAlive;
  FReadBytesTotal += chunk.size();
  if (OnSaveRawBytes) {
    OnSaveRawBytes(this, chunk);
    if (!*alive) return;
  }
  if (FBroken || FTransferMode != SocketTransferModeSizeable) return;

  try {
    qsizetype pos = 0;
    while (true) {
      if (FSocketReadState != SocketReadStateReading) {
        if (FBannerPending && !TakeBanner(chunk, pos)) return;
        // The prefix may arrive in pieces; it is at most ten digits and the ";".
        while (pos < chunk.size()) {
          const char c = chunk[pos++];
          FPrefix.append(c);
          if (!IsDigit(c) || FPrefix.size() > MaxLengthDigits) break;
        }
        if (FPrefix.isEmpty()) return;
        if (IsDigit(FPrefix.back()) && FPrefix.size() <= MaxLengthDigits) return;

        quint32 length = 0;
        bool error = false;
        QByteArray rest;
        ExtractLengthOfString(FPrefix, length, error, rest);
        if (error) {
          Fail(QStringLiteral("Ungültige Längenangabe ") + Printable(FPrefix, 50));
          return;
        }
        if (length > FMaxFrameSize) {
          Fail(QStringLiteral("Rahmen mit ") + QString::number(length) +
               QStringLiteral(" Bytes überschreitet die Grenze von ") + QString::number(FMaxFrameSize) +
               QStringLiteral(" Bytes"));
          return;
        }
        FPrefix.clear();
        FExpectedBytes = length;
        FReadBytes = 0;
        FReadBuffer.clear();
        FReadBlocksProMessage = 0;
        if (OnReadBytesStart) {
          quint32 expected = FExpectedBytes;
          OnReadBytesStart(this, expected);
          if (!*alive || FBroken) return;
        }
      }

      // Only what the frame still lacks is taken, so the buffer never outgrows the frame.
      const qsizetype available = chunk.size() - pos;
      const qsizetype take = qMin<qsizetype>(available, qsizetype(FExpectedBytes - FReadBytes));
      FReadBuffer.append(chunk.constData() + pos, take);
      pos += take;
      FReadBytes += quint32(take);
      ++FReadBlocks;
      ++FReadBlocksProMessage;
      FSocketReadState = SocketReadStateReading;

      if (FReadBytes < FExpectedBytes) {
        if (OnReadBytesRead) {
          quint32 read = FReadBytes;
          OnReadBytesRead(this, read);
        }
        return;
      }

      FSocketReadState = SocketReadStateReaded;
      const bool surplus = pos < chunk.size();
      if (surplus && OnReadBytesRead) {
        quint32 read = FReadBytes;
        OnReadBytesRead(this, read);
        if (!*alive || FBroken) return;
      }
      QByteArray payload = std::move(FReadBuffer);
      FReadBuffer.clear();
      if (OnReadSocketReady) {
        OnReadSocketReady(this, payload);
        if (!*alive || FBroken) return;
      }
      if (OnReadBytesEnd) {
        OnReadBytesEnd(this);
        if (!*alive || FBroken) return;
      }
      if (!surplus) return;
    }
  } catch (const std::exception& e) {
    ReadFailed(chunk, QString::fromLocal8Bit(e.what()), alive);
  } catch (...) {
    ReadFailed(chunk, QStringLiteral("unbekannte Ausnahme"), alive);
  }
}

qint64 TSocketRW::SendString(const QByteArray& payload) {
  if (!FSocket || IcsSocketState(FSocket->state()) != wsConnected) {
    ProtocolManager->SendToMainThread(
        ptError, QStringLiteral(
                     "TSocketRW.SendString... Verbindung ist getrennt, Daten können nicht gesendet werden!"));
    return 0;
  }
  if (FTransferMode != SocketTransferModeSizeable) return 0;
  const QByteArray frame = BuildLengthFrame(payload);
  const qint64 sent = FSocket->write(frame);
  FWriteBytesTotal += frame.size();
  // Qt sends what was written when the event loop next runs; a sender that writes many
  // messages in one go would keep the peer waiting for all of them. Handed on in batches.
  if (FSocket->bytesToWrite() >= SocketSendBatchSize) FSocket->flush();
  return sent;
}
