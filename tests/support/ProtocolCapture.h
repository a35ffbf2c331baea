#pragma once
// Collects the protocol entries raised while it lives.
#include <QList>
#include <QString>

#include "ProtocolUtils.h"

namespace testsupport {

class ProtocolCapture {
 public:
  struct Entry {
    TProtocolType type;
    QString text;
  };
  ProtocolCapture() : previous(ProtocolManager->OnSendProtocol) {
    ProtocolManager->OnSendProtocol = [this](TProtocolManager*, TProtocolClassPtr e) {
      entries.append({e->ProtocolType, e->Text});
    };
  }
  ~ProtocolCapture() { ProtocolManager->OnSendProtocol = previous; }
  ProtocolCapture(const ProtocolCapture&) = delete;
  ProtocolCapture& operator=(const ProtocolCapture&) = delete;

  // Entries of that type whose text contains the given part.
  int count(TProtocolType type, const QString& part = QString()) const {
    int n = 0;
    for (const Entry& e : entries)
      if (e.type == type && e.text.contains(part)) ++n;
    return n;
  }
  // Entries of that type whose text is exactly `text`.
  int countExact(TProtocolType type, const QString& text) const {
    int n = 0;
    for (const Entry& e : entries)
      if (e.type == type && e.text == text) ++n;
    return n;
  }
  bool has(TProtocolType type, const QString& text) const { return countExact(type, text) > 0; }
  bool hasPrefix(TProtocolType type, const QString& prefix) const {
    for (const Entry& e : entries)
      if (e.type == type && e.text.startsWith(prefix)) return true;
    return false;
  }
  QList<Entry> entries;

 private:
  std::function<void(TProtocolManager*, TProtocolClassPtr)> previous;
};

}  // namespace testsupport
