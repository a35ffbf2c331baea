/*
 * Keeps a byte stream in one growable buffer and reads and writes little-endian numbers and
 * length-prefixed strings on top of it. The buffer can be longer than the stream: FSize marks
 * where the content ends, FData.size() how far the buffer may be written, and FPos is shared by
 * reading and writing. Writes go through WriteRoom, which grows the buffer and moves both marks,
 * while typed reads go through readGuarded. Numeric reads throw at the end of the stream, but the
 * string readers turn that failure into an error text.
 */
#include "StreamUtils.h"

#include <sys/mman.h>

#include <QtEndian>

qint64 TMemoryStream::Seek(qint64 Offset, TSeekOrigin Origin) {
  switch (Origin) {
    case soBeginning:
      SetPosition(Offset);
      break;
    case soCurrent:
      SetPosition(FPos + Offset);
      break;
    case soEnd:
      SetPosition(FSize + Offset);
      break;
  }
  // Returns the position actually held after SetPosition, not the one requested.
  return FPos;
}

qint64 TMemoryStream::Read(void* Buffer, qint64 Count) {
  if (Count <= 0) return 0;
  const qint64 n = qMin(Count, Remaining());
  if (n <= 0) return 0;
  std::memcpy(Buffer, FData.constData() + FPos, size_t(n));
  FPos += n;
  return n;
}

void AdviseLargeBuffer(const char* Data, qint64 Size) {
#ifdef MADV_HUGEPAGE
  // A table file's body runs to a hundred megabytes: filled in large pages, it is not
  // faulted in four kilobytes at a time. Only whole large pages inside the buffer.
  constexpr quintptr kLarge = quintptr(2) << 20;
  if (Size < qint64(4 * kLarge)) return;
  // The start is rounded up and the end down, so neighbouring memory is left out: a buffer at 3 MB
  // with 9 MB of data gives the range 4 MB to 12 MB.
  const quintptr from = (quintptr(Data) + kLarge - 1) & ~(kLarge - 1);
  const quintptr to = (quintptr(Data) + quintptr(Size)) & ~(kLarge - 1);
  if (to > from) ::madvise(reinterpret_cast<void*>(from), size_t(to - from), MADV_HUGEPAGE);
#else
  (void)Data, (void)Size;
#endif
}

void TMemoryStream::Reserve(qint64 Capacity) {
  if (Capacity <= FData.capacity()) return;
  FData.reserve(Capacity);
  AdviseLargeBuffer(FData.constData(), FData.capacity());
}

// Returns a pointer to Count bytes that already count as written, so the caller must fill them,
// and before the next growth, which may move the buffer.
char* TMemoryStream::WriteRoom(qint64 Count) {
  if (Count < 0) Count = 0;
  const qint64 end = FPos + Count;
  if (end > FData.size()) {
    // Doubling keeps a long run of small writes linear; room reserved beforehand is used up
    // before the buffer moves.
    qint64 grown = qMax(end, qMax<qint64>(256, 2 * FData.size()));
    // With 300 bytes in use and a capacity of 400, a 10-byte write would double to 600; capping at
    // 400 avoids a reallocation.
    if (end <= FData.capacity()) grown = qMin(grown, qint64(FData.capacity()));
    const qint64 capacity = FData.capacity();
    FData.resize(grown);
    if (FData.capacity() != capacity) AdviseLargeBuffer(FData.constData(), FData.capacity());
  }
  char* data = FData.data();
  // A gap before the write position would otherwise expose uninitialised bytes or remains of
  // longer, earlier content.
  if (FPos > FSize) std::memset(data + FSize, 0, size_t(FPos - FSize));
  char* room = data + FPos;
  FPos = end;
  if (end > FSize) FSize = end;
  return room;
}

qint64 TMemoryStream::Write(const void* Buffer, qint64 Count) {
  if (Count <= 0) return 0;
  std::memcpy(WriteRoom(Count), Buffer, size_t(Count));
  return Count;
}

void TMemoryStream::SetSize(qint64 NewSize) {
  NewSize = qMax<qint64>(0, NewSize);
  if (NewSize > FSize) {
    if (NewSize > FData.size()) FData.resize(NewSize);
    std::memset(FData.data() + FSize, 0, size_t(NewSize - FSize));
  }
  // Shrinking moves only the end mark; the buffer keeps its length for later writes.
  FSize = NewSize;
  if (FPos > FSize) FPos = FSize;
}

// Only a read of nothing throws; a partial read passes.
bool CheckRead(const TMemoryStream& F, qint64 BytesRead) {
  if (BytesRead == 0)
    throw EStreamError(QStringLiteral("Stream-Lesefehler an Position ") + QString::number(F.Position()));
  return true;
}

namespace {

template <typename T>
T readGuarded(TMemoryStream& F) {
  // Whole values are read in place; only a value cut by the end of the stream is copied.
  if (const char* p = F.Peek(sizeof(T))) {
    F.Skip(sizeof(T));
    return qFromLittleEndian<T>(p);
  }
  // Missing high bytes stay zero: a 32-bit read with only 01 02 left yields 513.
  unsigned char buf[sizeof(T)] = {};
  CheckRead(F, F.Read(buf, sizeof(T)));
  return qFromLittleEndian<T>(buf);
}

template <typename T>
bool writeLE(TMemoryStream& F, T Value) {
  unsigned char buf[sizeof(T)];
  qToLittleEndian<T>(Value, buf);
  return F.Write(buf, sizeof(T)) == qint64(sizeof(T));
}

}  // namespace

QByteArray ReadStr(TMemoryStream& F) {
  try {
    const qint32 n = readGuarded<qint32>(F);
    if (n <= 0) return QByteArray();
    const char* p = F.Peek(n);
    if (!p) {
      // A length beyond the remaining data moves the stream to its end, so later numeric reads
      // throw instead of decoding from a wrong place.
      F.Seek(0, soEnd);
      return QByteArray(StreamReadErrorText);
    }
    QByteArray s(p, n);
    F.Skip(n);
    return s;
  } catch (...) {
    return QByteArray(StreamReadErrorText);
  }
}

bool WriteStr(TMemoryStream& F, const QByteArray& S) {
  if (!writeLE<qint32>(F, qint32(S.size()))) return false;
  return S.isEmpty() || F.Write(S.constData(), S.size()) == S.size();
}

QString ReadStrU(TMemoryStream& F) {
  try {
    const qint32 n = readGuarded<qint32>(F);
    if (n <= 0) return QString();
    // The length counts UTF-16 units; widening before doubling keeps a large n from overflowing.
    const char* p = F.Peek(qint64(n) * 2);
    if (!p) {
      F.Seek(0, soEnd);
      return QString::fromLatin1(StreamReadErrorText);
    }
    QString s(n, Qt::Uninitialized);
    qFromLittleEndian<quint16>(p, n, s.data());
    F.Skip(qint64(n) * 2);
    return s;
  } catch (...) {
    return QString::fromLatin1(StreamReadErrorText);
  }
}

bool WriteStrU(TMemoryStream& F, const QString& S) {
  if (!writeLE<qint32>(F, qint32(S.size()))) return false;
  if (S.isEmpty()) return true;
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
  return F.Write(S.constData(), qint64(S.size()) * 2) == qint64(S.size()) * 2;
#else
  for (QChar c : S)
    if (!writeLE<quint16>(F, c.unicode())) return false;
  return true;
#endif
}

quint8 ReadByte(TMemoryStream& F) {
  return readGuarded<quint8>(F);
}
qint32 ReadInteger(TMemoryStream& F) {
  return readGuarded<qint32>(F);
}
qint64 ReadInt64(TMemoryStream& F) {
  return readGuarded<qint64>(F);
}
double ReadDouble(TMemoryStream& F) {
  const quint64 bits = readGuarded<quint64>(F);
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

void SkipBytes(TMemoryStream& F, qint64 N) {
  if (N <= 0) return;
  // Skipping 10 bytes with 4 left moves by 4 without an error; only a stream already at its end
  // throws.
  const qint64 n = qMin(N, F.Remaining());
  CheckRead(F, n);
  F.Skip(n);
}

bool WriteByte(TMemoryStream& F, quint8 Value) {
  return F.Write(&Value, 1) == 1;
}
bool WriteInteger(TMemoryStream& F, qint32 Value) {
  return writeLE<qint32>(F, Value);
}
bool WriteInt64(TMemoryStream& F, qint64 Value) {
  return writeLE<qint64>(F, Value);
}
bool WriteDouble(TMemoryStream& F, double Value) {
  quint64 bits;
  std::memcpy(&bits, &Value, sizeof bits);
  return writeLE<quint64>(F, bits);
}

bool WriteZeroBytes(TMemoryStream& F, qint64 N) {
  if (N <= 0) return true;
  const QByteArray zeros(N, '\0');
  return F.Write(zeros.constData(), N) == N;
}

// The caller owns the result. It stands at the end, so writes append and reading needs a seek
// first.
TMemoryStream* StringToMemoryStream(const QByteArray& S) {
  auto* F = new TMemoryStream(S);
  F->Seek(0, soEnd);
  return F;
}

void StringToStreamEx(const QByteArray& S, TMemoryStream& F, bool AddTrailer) {
  QByteArray bytes = S;
  // Appending detaches the shared copy, leaving the caller's S unchanged.
  if (AddTrailer) bytes.append(CryptedTrailer, CryptedTrailerLength);
  F.SetBytes(std::move(bytes));
}

QByteArray StreamToString(TMemoryStream* F) {
  if (!F) return QByteArray();
  // The stream is left rewound as a side effect.
  F->SetPosition(0);
  return F->Bytes();
}
