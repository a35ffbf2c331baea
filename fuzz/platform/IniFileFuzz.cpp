// Settings INI files, which users, installers and other programs (configparser) write: read
// whole, written back and read again. Nothing may crash or hang, what is written must read
// back to the same file, and every key listed must be found in its section.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzSupport.h"
#include "IniFile.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::init(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::IniFile ini;
  ini.setBytes(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
  const QByteArray written = ini.bytes();
  platform::IniFile again;
  again.setBytes(written);
  if (again.bytes() != written) abort();
  if (again.sections() != ini.sections()) abort();
  for (const QString& section : ini.sections()) {
    const QStringList keys = ini.keys(section);
    if (again.keys(section) != keys) abort();
    for (const QString& key : keys) {
      if (!ini.valueExists(section, key)) abort();
      if (again.readString(section, key) != ini.readString(section, key)) abort();
    }
  }
  // A value written by the program reads back as it was written, whatever the file held.
  ini.writeString(QStringLiteral("Default"), QStringLiteral("Tv.Header.Columns[0].Width"),
                  QStringLiteral("120"));
  again.setBytes(ini.bytes());
  if (again.readInteger(QStringLiteral("default"), QStringLiteral("TV.HEADER.COLUMNS[0].WIDTH"), -1) != 120)
    abort();
  return 0;
}
