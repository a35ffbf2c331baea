#pragma once
// The sender of events. Records (TPersistent) and the FMX controls of the GUI layer both raise
// TNotifyEvent, and one source file often binds both kinds, so there is one event type whose
// sender is any TObject. A handler names the sender type it expects (TPersistent*,
// FmxControl*, TInfoItem*, ...) and gets the sender cast to it, or nullptr when the sender is
// of another kind.
#include <cstddef>
#include <functional>

// The common root of records and FMX controls.
class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = default;
  TObject& operator=(const TObject&) = default;
  virtual ~TObject() = default;
};

class TSender {
 public:
  TSender(std::nullptr_t = nullptr) {}
  TSender(TObject* Object) : m_object(Object) {}
  TSender(const TObject* Object) : m_object(const_cast<TObject*>(Object)) {}

  TObject* Object() const { return m_object; }
  template <class T>
  operator T*() const {
    return dynamic_cast<T*>(m_object);
  }
  explicit operator bool() const { return m_object != nullptr; }

 private:
  TObject* m_object = nullptr;
};

using TNotifyEvent = std::function<void(TSender Sender)>;
