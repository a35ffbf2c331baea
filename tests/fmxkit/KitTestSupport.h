#pragma once
// What the kit's tests share: the protocol entries raised while a capture lives.
#include <QList>
#include <QString>

#include "ProtocolUtils.h"

namespace kittest {

class ProtocolCapture {
 public:
  struct Entry {
    TProtocolType type;
    QString text;
  };
  ProtocolCapture() : FPrevious(ProtocolManager->OnSendProtocol) {
    ProtocolManager->OnSendProtocol = [this](TProtocolManager*, TProtocolClassPtr e) {
      entries.append({e->ProtocolType, e->Text});
    };
  }
  ~ProtocolCapture() { ProtocolManager->OnSendProtocol = FPrevious; }
  ProtocolCapture(const ProtocolCapture&) = delete;
  ProtocolCapture& operator=(const ProtocolCapture&) = delete;

  // Entries of that type whose text is exactly `text`.
  int count(TProtocolType type, const QString& text) const {
    int n = 0;
    for (const Entry& e : entries)
      if (e.type == type && e.text == text) ++n;
    return n;
  }
  QList<Entry> entries;

 private:
  std::function<void(TProtocolManager*, TProtocolClassPtr)> FPrevious;
};

}  // namespace kittest
