#pragma once
// Golden fixtures of the mail records and a builder for hand-composed record bytes.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <cstring>
#include <vector>

#include "TestSupport.h"

namespace mailrecords {

// A fixture of tests/datamodel/data/mail.
inline QByteArray hexFixture(const char* name) {
  return testsupport::hexFile(QStringLiteral(VELMORA_TEST_DATA_DIR "/mail/") + QLatin1String(name));
}

// Writes values in the binary record form, field by field; Begin/End patch a record's end
// position (absolute within the built bytes).
struct RecordBuilder {
  QByteArray b;
  std::vector<qsizetype> open;

  void i32(qint32 v) { b.append(reinterpret_cast<const char*>(&v), 4); }
  void dbl(double v) { b.append(reinterpret_cast<const char*>(&v), 8); }
  void s8(const QByteArray& v) {
    i32(qint32(v.size()));
    b += v;
  }
  void s16(const QString& v) {
    i32(qint32(v.size()));
    b.append(reinterpret_cast<const char*>(v.utf16()), v.size() * 2);
  }
  void begin() {
    open.push_back(b.size());
    i32(0);
  }
  void end() {
    const qint32 endPos = qint32(b.size());
    std::memcpy(b.data() + open.back(), &endPos, 4);
    open.pop_back();
  }
  // IntegerA, Version, GUID, ID, IntegerB, Marked, UserColor, ImageIndex.
  void itemHead(const QByteArray& id) {
    i32(0);
    s8("1");
    s8("G" + id);
    s8(id);
    i32(0);
    i32(0);
    i32(0);
    i32(-1);
  }
};

}  // namespace mailrecords
