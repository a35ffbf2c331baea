#include "TestPeers.h"

#include <QByteArray>
#include <QtGlobal>

namespace testsupport {

bool peersRequired() {
  const QByteArray v = qgetenv("VELMORA_REQUIRE_PEERS");
  return !v.isEmpty() && v != "0";
}

}  // namespace testsupport
