#pragma once
// Stream primitives of the stored record form: a memory stream and the little-endian
// readers and writers of integers, doubles and texts.
//
// Reads never allocate more than the stream still holds: a length that exceeds the bytes
// that remain is a read failure, not an allocation.
#include <QByteArray>
#include <QString>
#include <cstring>
#include <stdexcept>

// Errors of the record layer. Public operations catch them and report; they never cross one.
class EStreamError : public std::runtime_error {
 public:
  explicit EStreamError(const QString& Message)
      : std::runtime_error(Message.toStdString()), FMessage(Message) {}
  const QString& Message() const { return FMessage; }

 private:
  QString FMessage;
};

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

// A growable byte buffer with a position. Writing past the end grows it (a gap is zero
// filled); reading past the end returns fewer bytes.
class TMemoryStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(QByteArray Bytes) : FData(std::move(Bytes)), FSize(FData.size()) {}
  TMemoryStream(const TMemoryStream&) = delete;
  TMemoryStream& operator=(const TMemoryStream&) = delete;

  qint64 Size() const { return FSize; }
  qint64 Position() const { return FPos; }
  void SetPosition(qint64 Pos) { FPos = Pos < 0 ? 0 : Pos; }
  qint64 Seek(qint64 Offset, TSeekOrigin Origin);
  // Bytes between the position and the end (0 when the position lies beyond the end).
  qint64 Remaining() const { return FPos < FSize ? FSize - FPos : 0; }

  qint64 Read(void* Buffer, qint64 Count);
  qint64 Write(const void* Buffer, qint64 Count);
  // Room for Count bytes at the position, which moves past them; the caller fills every one
  // (a writer that knows a record's size puts its bytes in place without a copy per value).
  char* WriteRoom(qint64 Count);
  void SetSize(qint64 NewSize);
  void Clear() {
    FData.clear();
    FSize = 0;
    FPos = 0;
  }

  // The content (exactly Size() bytes).
  const QByteArray& Bytes() const {
    if (FData.size() != FSize) FData.resize(FSize);
    return FData;
  }
  // Replaces the content; the position goes to 0.
  void SetBytes(QByteArray Bytes) {
    FData = std::move(Bytes);
    FSize = FData.size();
    FPos = 0;
  }
  // Reserves room for writing (a hint for large saves).
  void Reserve(qint64 Capacity);

  // Pointer to Count readable bytes at the position, or nullptr when fewer remain.
  const char* Peek(qint64 Count) const {
    return (Count >= 0 && Count <= Remaining()) ? FData.constData() + FPos : nullptr;
  }
  void Skip(qint64 Count) { FPos += Count; }

 private:
  // FData may hold spare room beyond FSize while writing; Bytes() trims it.
  mutable QByteArray FData;
  qint64 FSize = 0;
  qint64 FPos = 0;
};

// Asks for large memory pages under a buffer of many megabytes (a table file's body), so
// that filling it does not fault in every small page; nothing for smaller buffers.
void AdviseLargeBuffer(const char* Data, qint64 Size);

// Throws EStreamError "Stream-Lesefehler an Position <n>" when BytesRead is 0; a partial
// read passes.
bool CheckRead(const TMemoryStream& F, qint64 BytesRead);

// Texts: int32 count, then the bytes (8-bit) or UTF-16LE code units. A count of 0 or less
// reads as empty; any failure (end of stream, a count beyond the remaining bytes) reads as
// "StreamReadError".
QByteArray ReadStr(TMemoryStream& F);
bool WriteStr(TMemoryStream& F, const QByteArray& S);
QString ReadStrU(TMemoryStream& F);
bool WriteStrU(TMemoryStream& F, const QString& S);

// Guarded reads: they throw EStreamError when no byte at all could be read; missing bytes
// of a partial read stay zero.
quint8 ReadByte(TMemoryStream& F);
qint32 ReadInteger(TMemoryStream& F);
qint64 ReadInt64(TMemoryStream& F);
double ReadDouble(TMemoryStream& F);
void SkipBytes(TMemoryStream& F, qint64 N);

bool WriteByte(TMemoryStream& F, quint8 Value);
bool WriteInteger(TMemoryStream& F, qint32 Value);
bool WriteInt64(TMemoryStream& F, qint64 Value);
bool WriteDouble(TMemoryStream& F, double Value);
bool WriteZeroBytes(TMemoryStream& F, qint64 N);

// A new stream holding the bytes of S, positioned after the last byte. The caller owns it.
TMemoryStream* StringToMemoryStream(const QByteArray& S);
// Empties F, writes S (and "Crypted" when AddTrailer), position 0.
void StringToStreamEx(const QByteArray& S, TMemoryStream& F, bool AddTrailer);
// All bytes of F; position 0 afterwards. A null stream gives an empty string.
QByteArray StreamToString(TMemoryStream* F);

// The trailer that marks an enciphered stand-alone record file.
inline constexpr char CryptedTrailer[] = "Crypted";
inline constexpr int CryptedTrailerLength = 7;

// The value of a text read that failed.
inline constexpr char StreamReadErrorText[] = "StreamReadError";
