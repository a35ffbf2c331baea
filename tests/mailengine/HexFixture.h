#pragma once
// Golden byte fixtures kept as commented hex text in tests/mailengine/data.
#include <QByteArray>
#include <QString>

#include "TestSupport.h"

namespace mailtest {

inline QByteArray hexFixture(const char* name) {
  return testsupport::hexFile(QStringLiteral(VELMORA_TEST_DATA_DIR "/") + QLatin1String(name));
}

}  // namespace mailtest
