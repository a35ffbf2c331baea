#pragma once
// Log helpers shared by the two halves of the service's listener (connections and commands).
#include <QByteArray>
#include <QString>

#include "ProtocolUtils.h"

namespace messagehandler {

inline void Log(TProtocolType Type, const QString& Text) {
  ProtocolManager->SendToMainThread(Type, Text);
}

// Identities, addresses and IDs travel as 8-bit text.
inline QString Latin(const QByteArray& Bytes) {
  return QString::fromLatin1(Bytes);
}

}  // namespace messagehandler
