#pragma once
// The five ways a table file turns up damaged: a full disk leaves it empty or cut short, a
// flipped bit changes its first field (a record's end position, a collection's item count).
#include <QByteArray>
#include <QtEndian>
#include <functional>
#include <vector>

namespace testsupport {

struct TableDamage {
  const char* name;
  std::function<QByteArray(const QByteArray&)> damage;
};

inline std::vector<TableDamage> tableDamages() {
  const auto firstField = [](const QByteArray& b, int delta) {
    QByteArray out = b;
    if (out.size() >= 4)
      qToLittleEndian<qint32>(qFromLittleEndian<qint32>(b.constData()) + delta, out.data());
    return out;
  };
  return {{"empty", [](const QByteArray&) { return QByteArray(); }},
          {"cut in half", [](const QByteArray& b) { return b.left(b.size() / 2); }},
          {"last byte cut", [](const QByteArray& b) { return b.chopped(1); }},
          {"length or count raised", [=](const QByteArray& b) { return firstField(b, 1); }},
          {"length or count lowered", [=](const QByteArray& b) { return firstField(b, -1); }}};
}

}  // namespace testsupport
