#pragma once
// How a program's program-wide objects come and go. Each layer lists its objects once, in
// one table, in the order in which a program's start needs them; a program's globals unit
// creates the layers' tables in turn (the first entry first) and frees them in reverse. No
// object is created by static initialisation: before its program's unit has run, a global
// pointer is null and a global value is default-constructed.
//
// The same tables let a test save, clear, compare and restore every program-wide global by
// name (tests/support/ScopedGlobals.h).
#include <any>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

// One program-wide object: a global pointer and how its object is made and freed.
struct TProgramObject {
  const char* Name;
  // Null for a reference that another part of the program sets (the unit only lists it).
  void (*Create)();
  void (*Free)();
  void* (*Get)();
  void (*Set)(void* Object);
};

// One program-wide plain value (folder, program identity, a computed table).
struct TProgramValue {
  const char* Name;
  // The value that the program's start sets.
  void (*Start)();
  // Back to the default-constructed value of a program that has not started.
  void (*Clear)();
  std::any (*Save)();
  void (*Restore)(const std::any& Saved);
  bool (*IsClear)();
};

namespace programglobals {

template <auto* Slot>
using ObjectType = std::remove_pointer_t<std::remove_reference_t<decltype(*Slot)>>;
template <auto* Slot>
using ValueType = std::remove_reference_t<decltype(*Slot)>;

template <auto* Slot>
constexpr TProgramObject Object(const char* Name, void (*Create)() = nullptr, void (*Free)() = nullptr) {
  using T = ObjectType<Slot>;
  return {Name, Create ? Create : +[] { *Slot = new T(); },
          Free ? Free : +[] { delete std::exchange(*Slot, nullptr); }, +[]() -> void* { return *Slot; },
          +[](void* Object) { *Slot = static_cast<T*>(Object); }};
}

template <auto* Slot>
constexpr TProgramObject Reference(const char* Name) {
  using T = ObjectType<Slot>;
  return {Name, nullptr, nullptr, +[]() -> void* { return *Slot; },
          +[](void* Object) { *Slot = static_cast<T*>(Object); }};
}

template <auto* Slot>
constexpr TProgramValue Value(const char* Name, void (*Start)() = nullptr) {
  using T = ValueType<Slot>;
  return {Name,
          Start ? Start : +[] { *Slot = T{}; },
          +[] { *Slot = T{}; },
          +[]() -> std::any { return *Slot; },
          +[](const std::any& Saved) { *Slot = std::any_cast<const T&>(Saved); },
          +[] { return *Slot == T{}; }};
}

}  // namespace programglobals

// A table entry for the global pointer Global, created with new and freed with delete, or
// created (and freed) by the given functions.
#define VELMORA_OBJECT(Global, ...) programglobals::Object<&Global>(#Global __VA_OPT__(, ) __VA_ARGS__)
// A global pointer that the unit does not create; listed so that tests see it.
#define VELMORA_REFERENCE(Global) programglobals::Reference<&Global>(#Global)
// A table entry for a plain global value; the given function sets its start value (else the
// start value is the default-constructed one).
#define VELMORA_VALUE(Global, ...) programglobals::Value<&Global>(#Global __VA_OPT__(, ) __VA_ARGS__)

// Creates the objects of a table in order and frees them in reverse.
void CreateProgramObjects(std::span<const TProgramObject> Objects);
void FreeProgramObjects(std::span<const TProgramObject> Objects);
void StartProgramValues(std::span<const TProgramValue> Values);
void ClearProgramValues(std::span<const TProgramValue> Values);

// Every program-wide object and value of a program, layer by layer.
struct TProgramGlobalsList {
  std::vector<TProgramObject> Objects;
  std::vector<TProgramValue> Values;
  void Add(std::span<const TProgramObject> More) { Objects.insert(Objects.end(), More.begin(), More.end()); }
  void Add(std::span<const TProgramValue> More) { Values.insert(Values.end(), More.begin(), More.end()); }
};

// A program's globals unit as one value: its name, its create and free steps and the list
// of what it owns.
struct TProgramGlobals {
  const char* Name;
  void (*Create)();
  void (*Free)();
  void (*List)(TProgramGlobalsList& List);
};

// A program's globals for the life of a scope: main() holds one right after its application
// object, so they are freed before the application object goes, also on an early return.
class TProgramGlobalsScope {
 public:
  explicit TProgramGlobalsScope(const TProgramGlobals& Program) : FProgram(Program) { FProgram.Create(); }
  ~TProgramGlobalsScope() { FProgram.Free(); }
  TProgramGlobalsScope(const TProgramGlobalsScope&) = delete;
  TProgramGlobalsScope& operator=(const TProgramGlobalsScope&) = delete;

 private:
  const TProgramGlobals& FProgram;
};
