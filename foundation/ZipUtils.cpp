#include "ZipUtils.h"

#include <zip.h>
#include <zlib.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <stdexcept>

#include "ProtocolUtils.h"

namespace {

// The path of an archive entry below Base, or empty when the entry would land elsewhere.
QString SafeTarget(const QString& Base, const QByteArray& EntryName) {
  const QString Name = QString::fromUtf8(EntryName);
  if (Name.isEmpty() || Name.startsWith(u'/') || Name.startsWith(u'\\') || Name.contains(u'\\') ||
      Name.contains(QChar(0)) || (Name.size() > 1 && Name[1] == u':'))
    return {};
  for (const QString& Part : Name.split(u'/', Qt::SkipEmptyParts))
    if (Part == QLatin1String("..")) return {};
  const QString Root = QDir::cleanPath(Base);
  const QString Target = QDir::cleanPath(Root + u'/' + Name);
  if (!Target.startsWith(Root + u'/')) return {};
  return Target;
}

struct ZipCloser {
  void operator()(zip_t* Z) const { zip_discard(Z); }
};
struct ZipFileCloser {
  void operator()(zip_file_t* F) const { zip_fclose(F); }
};

void UnZipArchive(const QString& ZipFileName, qint64 MaxSize) {
  int Err = 0;
  std::unique_ptr<zip_t, ZipCloser> Z(zip_open(QFile::encodeName(ZipFileName).constData(), ZIP_RDONLY, &Err));
  if (!Z) {
    zip_error_t E;
    zip_error_init_with_code(&E, Err);
    const QString Text = QString::fromUtf8(zip_error_strerror(&E));
    zip_error_fini(&E);
    throw std::runtime_error(Text.toStdString());
  }
  const QString Base = QFileInfo(ZipFileName).absolutePath();
  const zip_int64_t Count = zip_get_num_entries(Z.get(), 0);
  std::vector<QString> Targets;
  qint64 Announced = 0;
  for (zip_int64_t i = 0; i < Count; ++i) {
    zip_stat_t St;
    if (zip_stat_index(Z.get(), zip_uint64_t(i), 0, &St) != 0)
      throw std::runtime_error(zip_strerror(Z.get()));
    const QString Target = SafeTarget(Base, QByteArray(St.name));
    if (Target.isEmpty())
      throw std::runtime_error(("Eintrag außerhalb des Zielordners: " + QByteArray(St.name)).toStdString());
    if (St.valid & ZIP_STAT_SIZE) Announced += qint64(St.size);
    if (Announced > MaxSize) throw std::runtime_error("Archiv zu groß");
    Targets.push_back(Target);
  }
  qint64 Written = 0;
  for (zip_int64_t i = 0; i < Count; ++i) {
    const QString& Target = Targets[size_t(i)];
    const char* Name = zip_get_name(Z.get(), zip_uint64_t(i), 0);
    if (Name && QByteArray(Name).endsWith('/')) {
      QDir().mkpath(Target);
      continue;
    }
    QDir().mkpath(QFileInfo(Target).absolutePath());
    std::unique_ptr<zip_file_t, ZipFileCloser> F(zip_fopen_index(Z.get(), zip_uint64_t(i), 0));
    if (!F) throw std::runtime_error(zip_strerror(Z.get()));
    QSaveFile Out(Target);
    if (!Out.open(QIODevice::WriteOnly)) throw std::runtime_error(Out.errorString().toStdString());
    char Buf[65536];
    for (;;) {
      const zip_int64_t N = zip_fread(F.get(), Buf, sizeof Buf);
      if (N < 0) throw std::runtime_error(zip_file_strerror(F.get()));
      if (N == 0) break;
      Written += N;
      // The announced sizes may lie; the bytes actually written count.
      if (Written > MaxSize) throw std::runtime_error("Archiv zu groß");
      if (Out.write(Buf, N) != N) throw std::runtime_error(Out.errorString().toStdString());
    }
    if (!Out.commit()) throw std::runtime_error(Out.errorString().toStdString());
  }
}

QString ZlibText(int Rc, const z_stream& S) {
  return S.msg ? QString::fromLatin1(S.msg) : QStringLiteral("zlib error %1").arg(Rc);
}

}  // namespace

TZipManager* ZipManager = nullptr;

bool TZipManager::UnZip(const QString& ZipFileName) {
  if (!QFileInfo(ZipFileName).isFile()) return false;
  try {
    UnZipArchive(ZipFileName, MaxUnpackedSize);
    return true;
  } catch (const std::exception& E) {
    ProtocolManager->SendToMainThread(ptException, "TZipManager.UnZip... " + QString::fromUtf8(E.what()));
    return false;
  }
}

bool TZipManager::UnGZip(const QString& ZipFile, const QString& UnZipFile) {
  if (!QFileInfo(ZipFile).isFile()) return false;
  try {
    QFile In(ZipFile);
    if (!In.open(QIODevice::ReadOnly)) throw std::runtime_error(In.errorString().toStdString());
    const QByteArray Src = In.readAll();
    z_stream S{};
    // 16 + MAX_WBITS: gzip wrapper only.
    if (inflateInit2(&S, 16 + MAX_WBITS) != Z_OK) throw std::runtime_error("inflateInit2");
    QByteArray Dst;
    S.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Src.constData()));
    S.avail_in = uInt(Src.size());
    int Rc = Z_OK;
    char Buf[65536];
    do {
      S.next_out = reinterpret_cast<Bytef*>(Buf);
      S.avail_out = sizeof Buf;
      Rc = inflate(&S, Z_NO_FLUSH);
      if (Rc != Z_OK && Rc != Z_STREAM_END) {
        const QString Text = ZlibText(Rc, S);
        inflateEnd(&S);
        throw std::runtime_error(Text.toStdString());
      }
      Dst.append(Buf, qsizetype(sizeof Buf - S.avail_out));
      if (Dst.size() > MaxUnpackedSize) {
        inflateEnd(&S);
        throw std::runtime_error("Datei zu groß");
      }
      if (Rc == Z_OK && S.avail_in == 0 && S.avail_out != 0) {
        inflateEnd(&S);
        throw std::runtime_error("unexpected end of file");
      }
    } while (Rc != Z_STREAM_END);
    inflateEnd(&S);
    QSaveFile Out(UnZipFile);
    if (!Out.open(QIODevice::WriteOnly) || Out.write(Dst) != Dst.size() || !Out.commit())
      throw std::runtime_error(Out.errorString().toStdString());
    return true;
  } catch (const std::exception& E) {
    ProtocolManager->SendToMainThread(ptException, "TZipManager.UnGZip... " + QString::fromUtf8(E.what()));
    return false;
  }
}

std::unique_ptr<TMemoryStream> TZipManager::ZipStream(TMemoryStream& aStream) {
  auto Result = std::make_unique<TMemoryStream>();
  const QByteArray& Src = aStream.Bytes();
  z_stream S{};
  deflateInit(&S, Z_DEFAULT_COMPRESSION);
  S.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Src.constData()));
  S.avail_in = uInt(Src.size());
  QByteArray Buf(1 << 20, Qt::Uninitialized);
  int Rc;
  do {
    S.next_out = reinterpret_cast<Bytef*>(Buf.data());
    S.avail_out = uInt(Buf.size());
    Rc = deflate(&S, Z_FINISH);
    Result->Write(Buf.constData(), Buf.size() - qint64(S.avail_out));
  } while (Rc == Z_OK);
  deflateEnd(&S);
  return Result;
}

std::unique_ptr<TMemoryStream> TZipManager::UnZipStream(TMemoryStream& aStream) {
  auto Result = std::make_unique<TMemoryStream>();
  const QByteArray& Src = aStream.Bytes();
  z_stream S{};
  inflateInit(&S);
  S.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Src.constData()));
  S.avail_in = uInt(Src.size());
  QByteArray Buf(1 << 20, Qt::Uninitialized);
  int Rc = Z_OK;
  QString Error;
  for (;;) {
    S.next_out = reinterpret_cast<Bytef*>(Buf.data());
    S.avail_out = uInt(Buf.size());
    Rc = inflate(&S, Z_NO_FLUSH);
    if (Rc != Z_OK && Rc != Z_STREAM_END) {
      Error = ZlibText(Rc, S);
      break;
    }
    Result->Write(Buf.constData(), Buf.size() - qint64(S.avail_out));
    if (Rc == Z_STREAM_END) break;
    if (Result->Size() > MaxUnpackedSize) {
      Error = QStringLiteral("Daten zu groß");
      break;
    }
    if (S.avail_in == 0 && S.avail_out != 0) {
      Error = QStringLiteral("unexpected end of data");
      break;
    }
  }
  inflateEnd(&S);
  if (!Error.isEmpty()) ProtocolManager->SendToMainThread(ptException, "TZipManager.UnZipStream... " + Error);
  return Result;
}

namespace {

void AddFile(zip_t* Z, const QString& Path, const QString& EntryName, const QByteArray& Password) {
  zip_source_t* Src = zip_source_file(Z, QFile::encodeName(Path).constData(), 0, -1);
  if (!Src) throw std::runtime_error(zip_strerror(Z));
  const zip_int64_t Idx =
      zip_file_add(Z, EntryName.toUtf8().constData(), Src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
  if (Idx < 0) {
    zip_source_free(Src);
    throw std::runtime_error(zip_strerror(Z));
  }
  if (zip_set_file_compression(Z, zip_uint64_t(Idx), ZIP_CM_DEFLATE, 0) != 0)
    throw std::runtime_error(zip_strerror(Z));
  if (!Password.isEmpty() &&
      zip_file_set_encryption(Z, zip_uint64_t(Idx), ZIP_EM_AES_256, Password.constData()) != 0)
    throw std::runtime_error(zip_strerror(Z));
}

void CloseArchive(zip_t* Z) {
  if (zip_close(Z) != 0) {
    const std::string Text = zip_strerror(Z);
    zip_discard(Z);
    throw std::runtime_error(Text);
  }
}

zip_t* OpenNew(const QString& FileName) {
  int Err = 0;
  zip_t* Z = zip_open(QFile::encodeName(FileName).constData(), ZIP_CREATE | ZIP_TRUNCATE, &Err);
  if (!Z) throw std::runtime_error("zip_open failed");
  return Z;
}

}  // namespace

bool TZipManager::CreateZipFileDelphi(const QString& FileName, const QString& Folder) {
  zip_t* Z = OpenNew(FileName);
  try {
    const QDir Base(Folder);
    QDirIterator It(Folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (It.hasNext()) {
      const QString Path = It.next();
      if (QFileInfo(Path).absoluteFilePath() == QFileInfo(FileName).absoluteFilePath()) continue;
      AddFile(Z, Path, Base.relativeFilePath(Path), {});
    }
  } catch (...) {
    zip_discard(Z);
    throw;
  }
  CloseArchive(Z);
  return true;
}

bool TZipManager::CreateZipFileForge(const QString& FileName, const QString& Folder,
                                     const QString& Password) {
  zip_t* Z = OpenNew(FileName);
  try {
    const QFileInfoList Files = QDir(Folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& F : Files) {
      if (F.absoluteFilePath() == QFileInfo(FileName).absoluteFilePath()) continue;
      AddFile(Z, F.absoluteFilePath(), F.fileName(), Password.toUtf8());
    }
  } catch (...) {
    zip_discard(Z);
    throw;
  }
  CloseArchive(Z);
  return true;
}
