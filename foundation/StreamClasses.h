#pragma once
// Stored records: every record class declares its stored properties once, in a table of
// descriptors built from member pointers. The binary form, the string form, Assign, Size
// and the property manager all walk that table; nobody writes per-class storage code.
//
// How a record class declares its stored fields
// ----------------------------------------------
//
// Every stored field of every record class is declared with one macro of this family, in a
// public section of the class; each leaves the class in `public:`. Members declared plainly
// are no properties. Default (optional; without it the field is value-initialised) is the
// field's first value.
//
//   VELMORA_FIELD(Type, Name, Default)
//       A value with accessors: the member FName (protected), the getter Name() and the
//       setter SetName(), which stores only a differing value and then calls Change() (a
//       NaN on either side counts as different). Numbers, enumerations and Booleans travel
//       by value, everything else by const reference.
//   VELMORA_FIELD_OWN_SETTER(Type, Name, Default)
//       The member FName and the getter Name(); the class writes SetName() itself, because
//       storing takes more than the plain store (or is no change of the record).
//   VELMORA_FIELD_PUBLIC(Type, Name, Default)
//       The public member Name, read and written directly: a direct write calls no Change().
//       Also for objects held by value that callers reach directly (lists, streams, nested
//       records).
//   VELMORA_FIELD_OBJECT(Type, Name, ConstructorArguments)
//       An object held by value that the class hands out: the member FName (protected) and
//       the getters Name(), const and not.
//   VELMORA_FIELD_CHILD(Type, Name)
//       An object owned through std::unique_ptr<Type> FName (protected; null: nothing is
//       stored or read) with the getter Type* Name(); the class creates it.
//   VELMORA_FIELD_CHILD_ON_DEMAND(Type, Name)
//       A collection held in FName (a TOnDemand<Type>) that exists only once it holds
//       something or was asked for: the getter Type* Name() creates it (and hands it to the
//       class's ChildCreated(TStreamableCollection*) const). Listed with
//       publishedOnDemand<&Self::FName, &Self::Name>; stored exactly as an empty collection
//       while it does not exist, and a stored empty one is not created on reading. A stored
//       list whose items read back exactly as they are stored is kept as those bytes until it
//       is first asked for, then made from them. For the many small lists of large tables (a
//       mail's address lists), which are mostly empty or never looked at.
//
// Written by hand instead, with a comment saying why: a property that a getter and setter
// pair computes (the table lists the pair), and accessors the family cannot give (a name
// the base class already uses, a collection of the class's own kind).
//
//   // Header
//   enum TKontoTyp : qint32 { ktPop3, ktImap };          // enums: give a fixed underlying type
//   VELMORA_ENUM_NAMES(TKontoTyp, "ktPop3", "ktImap");    // optional: value names
//
//   class TMyOptions : public TStreamableClass {
//     VELMORA_CLASS(TMyOptions, TStreamableClass)
//    public:
//     explicit TMyOptions(TPersistent* AOwner = nullptr) : TStreamableClass(AOwner) {}
//     VELMORA_FIELD(qint32, Port, 110)
//     VELMORA_FIELD(QString, Name)
//     VELMORA_FIELD(QByteArray, Host)
//     VELMORA_FIELD(TKontoTyp, Typ, ktPop3)
//     VELMORA_FIELD(TSet<TKontoTyp>, Arten)
//     VELMORA_FIELD_CHILD(TMyOptions, Child)                  // nested record (may be null)
//     VELMORA_FIELD_PUBLIC(QStringList, Lines)                // string list
//     VELMORA_FIELD_PUBLIC(TMemoryStream, Bild)
//     void CreateChild() { FChild = std::make_unique<TMyOptions>(); }
//   };
//
//   // Source: base class first is implicit; list only this class's own properties,
//   // in their stored order.
//   VELMORA_PROPERTIES(TMyOptions,
//       published<&Self::FPort>("Port"),                      // field: generic setter + Change
//       published<&Self::FName>("Name"),
//       published<&Self::FHost>("Host"),
//       published<&Self::FTyp>("Typ"),
//       published<&Self::FArten>("Arten"),
//       published<&Self::FChild>("Child"),
//       published<&Self::Lines>("Lines"),
//       published<&Self::Bild>("Bild"),
//       published<&Self::Port, &Self::SetPort>("Port2"),      // getter/setter pair
//       publishedPlain<&Self::FPort>("PortNoChange"),         // plain field, no Change()
//       publicProperty<&Self::FHost>("HostPublic"))           // listed, never stored
//
// A collection item and its collection:
//
//   class TMailItem : public TVisibleCollectionItem {
//     VELMORA_CLASS(TMailItem, TVisibleCollectionItem)
//    public:
//     explicit TMailItem(TCollection* Collection) : TVisibleCollectionItem(Collection) {}
//     VELMORA_FIELD_PUBLIC(QByteArray, Betreff)
//     VELMORA_FIELD_PUBLIC(double, Datum)
//   };
//   VELMORA_PROPERTIES(TMailItem, published<&Self::Betreff>("Betreff"), published<&Self::Datum>("Datum"))
//
//   class TMailItems : public TVisibleCollection {
//     VELMORA_CLASS(TMailItems, TVisibleCollection)
//     VELMORA_COLLECTION_ITEMS(TMailItem)                     // typed Add, GetItem, SetItem
//    public:
//     TMailItems() : TVisibleCollection(ItemClassOf<TMailItem>()) {}
//   };
//   VELMORA_PROPERTIES(TMailItems)
//
// Value kinds: bool and enums -> int32 ordinal; TSet<E> -> int32 bits; integers up to 32
// bits -> int32; 64-bit integers -> 8 bytes; float/double -> 8-byte double; QByteArray ->
// 8-bit text; QString -> UTF-16 text; QStringList -> one 8-bit text, lines CR LF; TMemoryStream
// -> count + bytes; a TStreamableCollection -> count + item records; a TStreamableClass -> its
// own record. Object kinds may be held by value, raw pointer or std::unique_ptr (null: nothing
// is stored or read). Field setters store only a differing value and then call Change().
//
// Rules: VELMORA_ENUM_NAMES stands at global scope right after its enum, before any table
// uses it. A class without VELMORA_CLASS shares its base's table (and class name). Items
// take a `TCollection*` constructor argument (ItemClassOf creates them with it). Never copy
// a stored record to another stream offset without rewriting its end positions.
#include <QHash>
#include <QStringList>
#include <functional>
#include <initializer_list>
#include <memory>
#include <type_traits>
#include <vector>

#include "NotifyEvent.h"
#include "StreamUtils.h"

// Property kinds, numbered as the stored property tables of the original platform.
enum TTypeKind : quint8 {
  tkUnknown = 0,
  tkInteger = 1,
  tkChar = 2,
  tkEnumeration = 3,
  tkFloat = 4,
  tkString = 5,
  tkSet = 6,
  tkClass = 7,
  tkMethod = 8,
  tkWChar = 9,
  tkLString = 10,
  tkWString = 11,
  tkVariant = 12,
  tkArray = 13,
  tkRecord = 14,
  tkInterface = 15,
  tkInt64 = 16,
  tkDynArray = 17,
  tkUString = 18,
  tkClassRef = 19,
  tkPointer = 20,
  tkProcedure = 21,
};

// What a class-typed property holds.
enum class TObjectKind : quint8 { None, StringList, Stream, Collection, Record, Other };

class TPersistent;
class TClassInfo;
class TStreamableClass;
class TStreamableCollection;
class TCollection;
class TCollectionItem;

// Names of an enumeration's values (for the property manager); specialise with
// VELMORA_ENUM_NAMES at global scope.
template <typename E>
struct TEnumNames {
  static constexpr const char* const* Names = nullptr;
  static constexpr int Count = 0;
};
template <>
struct TEnumNames<bool> {
  static constexpr const char* Values[] = {"False", "True"};
  static constexpr const char* const* Names = Values;
  static constexpr int Count = 2;
};
#define VELMORA_ENUM_NAMES(E, ...)                                        \
  template <>                                                             \
  struct TEnumNames<E> {                                                  \
    static constexpr const char* Values[] = {__VA_ARGS__};                \
    static constexpr const char* const* Names = Values;                   \
    static constexpr int Count = int(sizeof(Values) / sizeof(Values[0])); \
  }

// A set of up to 32 elements of an enumeration, stored as its bits (bit n = element n).
template <typename E>
struct TSet {
  qint32 Bits = 0;
  constexpr TSet() = default;
  constexpr explicit TSet(qint32 bits) : Bits(bits) {}
  constexpr TSet(std::initializer_list<E> elements) {
    for (E e : elements) Include(e);
  }
  constexpr bool Contains(E e) const { return (quint32(Bits) >> unsigned(e)) & 1u; }
  constexpr void Include(E e) { Bits = qint32(quint32(Bits) | (1u << unsigned(e))); }
  constexpr void Exclude(E e) { Bits = qint32(quint32(Bits) & ~(1u << unsigned(e))); }
  constexpr bool operator==(const TSet&) const = default;
};

// One stored (published) or listed-only (public) property of a class. Only the accessors of
// the property's kind are set; they take the object that declares the property.
struct TPropInfo {
  const char* Name = "";
  TTypeKind Kind = tkUnknown;
  TObjectKind ObjectKind = TObjectKind::None;
  bool Published = true;
  const char* const* EnumNames = nullptr;  // enumeration values, or a set's elements
  int EnumCount = 0;

  qint32 (*GetOrd)(const TPersistent*) = nullptr;  // integer, enumeration, set
  void (*SetOrd)(TPersistent*, qint32) = nullptr;
  double (*GetFloat)(const TPersistent*) = nullptr;
  void (*SetFloat)(TPersistent*, double) = nullptr;
  qint64 (*GetInt64)(const TPersistent*) = nullptr;
  void (*SetInt64)(TPersistent*, qint64) = nullptr;
  QByteArray (*GetStr)(const TPersistent*) = nullptr;  // 8-bit text
  void (*SetStr)(TPersistent*, QByteArray) = nullptr;
  QString (*GetUStr)(const TPersistent*) = nullptr;  // UTF-16 text
  void (*SetUStr)(TPersistent*, QString) = nullptr;
  // Texts held in a field (or returned by reference): read in place, without a copy.
  const QByteArray* (*PeekStr)(const TPersistent*) = nullptr;
  const QString* (*PeekUStr)(const TPersistent*) = nullptr;
  // The held object, as QStringList*, TMemoryStream*, TStreamableCollection*,
  // TStreamableClass* or TPersistent* by ObjectKind; nullptr when none.
  void* (*GetObject)(const TPersistent*) = nullptr;
  // A collection made on demand: GetObject makes it, PeekObject gives it only when it exists
  // or holds kept stored bytes (made from them then); nullptr: it stands for an empty
  // collection.
  void* (*PeekObject)(const TPersistent*) = nullptr;
  // A collection made on demand that keeps the stored form it was read from (TOnDemand):
  // PeekKept gives those bytes (empty when the collection is made or empty), SetKept drops
  // what the holder has and keeps a copy of Bytes (empty: nothing) in its place.
  QByteArrayView (*PeekKept)(const TPersistent*) = nullptr;
  void (*SetKept)(TPersistent*, QByteArrayView Bytes) = nullptr;
  // The class of the kept collection's items.
  const TClassInfo& (*KeptItemClass)() = nullptr;
  // A stored value read into the property is written back as the same bytes (for a Boolean
  // 0 or 1, for a float anything but -0, for a text a count of 0 or more): a record of such
  // properties may be kept as its stored bytes.
  bool ReadsBackExactly = false;
  // A number of its own for every property of every class (an index into per-property
  // tables); -1 outside a class description.
  int Slot = -1;

  bool IsText() const { return Kind == tkLString || Kind == tkUString; }
  bool IsOrdinal() const { return Kind == tkInteger || Kind == tkEnumeration || Kind == tkSet; }
};

// The run-time description of one class: its name, its parent and its property table.
class TClassInfo {
 public:
  TClassInfo(const char* Name, const TClassInfo* Parent, std::initializer_list<TPropInfo> OwnProperties);
  TClassInfo(const TClassInfo&) = delete;
  TClassInfo& operator=(const TClassInfo&) = delete;

  const char* Name;
  const TClassInfo* Parent;
  // This class's own declarations, in order.
  std::vector<TPropInfo> OwnProperties;
  // The stored walk: root class first, each class's own declarations in order, published and
  // public. A re-published property appears once per class that declares it.
  std::vector<const TPropInfo*> Properties;
  // The published entries of Properties, in the same order (what the binary form stores).
  std::vector<const TPropInfo*> PublishedProperties;
  // Look-up order: the class's own declarations first, then its parent's, up the chain.
  std::vector<const TPropInfo*> LookupOrder;
  std::vector<const TPropInfo*> PublishedLookupOrder;
  // For each entry of PublishedProperties, the property that a copy into an object of this
  // same class writes (FindProperty of its name).
  std::vector<const TPropInfo*> SelfAssignTargets;

  bool InheritsFrom(const TClassInfo& Other) const;
  // First property of that name (without regard to case) in look-up order; nullptr if none.
  const TPropInfo* FindProperty(QByteArrayView Name, bool PublishedOnly) const;

 private:
  QHash<QByteArray, const TPropInfo*> FByName;           // upper-case name -> any visibility
  QHash<QByteArray, const TPropInfo*> FPublishedByName;  // upper-case name -> published
};

// Declares the class's run-time description; put it first in the class body.
#define VELMORA_CLASS(Class, Base)               \
 public:                                         \
  using inherited = Base;                        \
  static const TClassInfo& StaticClassInfo();    \
  const TClassInfo& ClassInfo() const override { \
    return StaticClassInfo();                    \
  }                                              \
                                                 \
 private:

// Defines the class's property table (in its source file): only its own properties, in
// stored order. Inside, `Self` names the class and the builders published<...>,
// publishedPlain<...> and publicProperty<...> are in scope.
#define VELMORA_PROPERTIES(Class, ...)                                                  \
  const TClassInfo& Class::StaticClassInfo() {                                          \
    using Self [[maybe_unused]] = Class;                                                \
    using namespace velmora_props;                                                      \
    static const TClassInfo info(#Class, &inherited::StaticClassInfo(), {__VA_ARGS__}); \
    return info;                                                                        \
  }

namespace velmora_props_detail {
// How a field's accessors take and give its value: small values by value, others by const
// reference.
template <class T>
using FieldArg = std::conditional_t<std::is_scalar_v<T>, T, const T&>;
}  // namespace velmora_props_detail

// The stored-field family (see the top of this file).
#define VELMORA_FIELD(Type, Name, ...)                         \
  VELMORA_FIELD_OWN_SETTER(Type, Name, __VA_ARGS__)            \
  void Set##Name(velmora_props_detail::FieldArg<Type> Value) { \
    SetField(F##Name, Value);                                  \
  }

#define VELMORA_FIELD_OWN_SETTER(Type, Name, ...)     \
 public:                                              \
  velmora_props_detail::FieldArg<Type> Name() const { \
    return F##Name;                                   \
  }                                                   \
                                                      \
 protected:                                           \
  Type F##Name{__VA_ARGS__};                          \
                                                      \
 public:

#define VELMORA_FIELD_PUBLIC(Type, Name, ...) \
 public:                                      \
  Type Name{__VA_ARGS__};

#define VELMORA_FIELD_OBJECT(Type, Name, ...) \
 public:                                      \
  Type& Name() {                              \
    return F##Name;                           \
  }                                           \
  const Type& Name() const {                  \
    return F##Name;                           \
  }                                           \
                                              \
 protected:                                   \
  Type F##Name{__VA_ARGS__};                  \
                                              \
 public:

#define VELMORA_FIELD_CHILD(Type, Name) \
 public:                                \
  Type* Name() const {                  \
    return F##Name.get();               \
  }                                     \
                                        \
 protected:                             \
  std::unique_ptr<Type> F##Name;        \
                                        \
 public:

#define VELMORA_FIELD_CHILD_ON_DEMAND(Type, Name) \
 public:                                          \
  Type* Name() const {                            \
    if (!F##Name) {                               \
      F##Name.Make();                             \
      ChildCreated(F##Name.get());                \
    }                                             \
    return F##Name.get();                         \
  }                                               \
                                                  \
 protected:                                       \
  mutable TOnDemand<Type> F##Name;                \
                                                  \
 public:

// Fills a collection from the stored bytes its holder kept (TOnDemand).
void LoadKeptCollection(TStreamableCollection* Collection, QByteArrayView Kept);

// The holder of a collection made on demand, in one word: nothing (an empty collection), the
// collection, or the stored form of one that was read but not asked for yet (its count and
// item records, end positions counted from the first byte). A mail of a large table holds
// its sender and receiver lists as some hundred stored bytes instead of two collections with
// their items and texts; the first look at a list makes it.
class TOnDemandHolder {
 public:
  TOnDemandHolder() = default;
  TOnDemandHolder(const TOnDemandHolder&) = delete;
  TOnDemandHolder& operator=(const TOnDemandHolder&) = delete;

  // The kept stored bytes; empty when the collection is made or empty.
  QByteArrayView Kept() const { return keptOf(FBits); }

 protected:
  static constexpr quintptr kKeptTag = 1;
  static QByteArrayView keptOf(quintptr Bits) {
    if (!(Bits & kKeptTag)) return {};
    const auto* block = reinterpret_cast<const qint64*>(Bits & ~kKeptTag);
    return QByteArrayView(reinterpret_cast<const char*>(block + 1), *block);
  }
  // A block of kept bytes (tagged), or 0 for none.
  static quintptr keptBlock(QByteArrayView Bytes);
  static void freeKept(quintptr Bits);
  void* made() const { return (FBits & kKeptTag) ? nullptr : reinterpret_cast<void*>(FBits); }
  quintptr FBits = 0;
};

template <class T>
class TOnDemand : public TOnDemandHolder {
 public:
  using element_type = T;
  TOnDemand() = default;
  ~TOnDemand() { reset(); }

  T* get() const { return static_cast<T*>(made()); }
  explicit operator bool() const { return made() != nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }

  // Makes the collection, from the kept bytes when there are any.
  T* Make() {
    if (T* c = get()) return c;
    const quintptr kept = FBits;
    auto* c = new T;
    FBits = reinterpret_cast<quintptr>(c);
    if (kept) {
      LoadKeptCollection(c, keptOf(kept));
      freeKept(kept);
    }
    return c;
  }
  // Deletes the collection or the kept bytes.
  void reset() {
    if (FBits & kKeptTag)
      freeKept(FBits);
    else
      delete get();
    FBits = 0;
  }
  // Replaces whatever is held by a copy of the stored bytes of a collection (empty: nothing).
  void Keep(QByteArrayView Bytes) {
    reset();
    FBits = keptBlock(Bytes);
  }
};

enum TCryptMethode : qint32 { CryptMethodeLbDES = 0, CryptMethodeCodec = 1 };
// Supplies the key of an enciphered record file. Key empty: not enciphered; Cancel: neither
// load nor save.
using TOnGetCryptKey =
    std::function<void(TPersistent* Sender, QByteArray& Key, TCryptMethode& CryptMethode, bool& Cancel)>;

// The root of every record, item and collection: run-time class description, change hook.
class TPersistent : public TObject {
 public:
  TPersistent() = default;
  TPersistent(const TPersistent&) = delete;
  TPersistent& operator=(const TPersistent&) = delete;
  virtual ~TPersistent() = default;

  static const TClassInfo& StaticClassInfo();
  virtual const TClassInfo& ClassInfo() const { return StaticClassInfo(); }
  const char* ClassName() const { return ClassInfo().Name; }
  bool InheritsFrom(const TClassInfo& Class) const { return ClassInfo().InheritsFrom(Class); }

  // Called by property setters after a value changed.
  virtual void Change() {}
  // Copies Source into this object; the base does nothing.
  virtual void Assign(const TPersistent* Source) { (void)Source; }

 protected:
  // The setter convention: store only a differing value, then Change().
  template <typename T, typename V>
  void SetField(T& Field, V&& Value) {
    if (!(Field == Value)) {
      Field = std::forward<V>(Value);
      Change();
    }
  }
};

// ---------------------------------------------------------------------------------------
// Record routines

// Writes Obj's record at F's position. IgnoreClass names a class-typed property that is
// skipped; IgnoreProperty an 8-bit text property written empty (names without case).
bool SaveStreamableClassToStream(TPersistent* Obj, TMemoryStream& F,
                                 const QByteArray& IgnoreClass = QByteArray(),
                                 const QByteArray& IgnoreProperty = QByteArray());
// Reads one record at F's position into Obj; IsReadOnly becomes true when the stored record
// held more than this class reads.
bool LoadStreamableClassFromStream(TPersistent* Obj, TMemoryStream& F, bool& IsReadOnly,
                                   const QByteArray& IgnoreClass = QByteArray());
void AssignStreamableClass(const TPersistent* Source, TPersistent* Target, bool WithNewID,
                           const QByteArray& IgnoreClassName);
int StreamableClassSize(TPersistent* Obj, const QByteArray& IgnoreClass = QByteArray());

// The text of a string list as stored: every line followed by CR LF, in the system code page.
QByteArray StringListToText(const QStringList& List);
// Splits at CR LF, CR or LF; a final line break adds no empty line.
QStringList TextToStringList(const QByteArray& Text);

// ---------------------------------------------------------------------------------------
// Stand-alone records

class TStreamableClass : public TPersistent {
  VELMORA_CLASS(TStreamableClass, TPersistent)
 public:
  explicit TStreamableClass(TPersistent* AOwner = nullptr);
  ~TStreamableClass() override;

  TNotifyEvent OnChange;
  TOnGetCryptKey OnGetCryptKey;
  // Any change through a setter since the last file load or successful file save.
  bool Changed = false;
  // The file last loaded ended with the "Crypted" trailer.
  bool IsCrypted = false;

  TPersistent* Owner() const { return FOwner; }
  VELMORA_FIELD(qint32, Integer1)
  // The stored record held more bytes than this class read (written by a newer class).
  bool IsReadOnly() const { return FIsReadOnly; }

  // Sets Changed and raises OnChange.
  void Change() override;
  // A ready-made handler for children's OnChange.
  void OnChanged(TPersistent* Sender);

  void Assign(const TPersistent* Source) override;
  virtual bool LoadFromStream(TMemoryStream& F);
  virtual bool SaveToStream(TMemoryStream& F);
  // The string form: the binary record written into an empty stream. Empty on failure.
  QByteArray SaveToString();
  bool LoadFromString(const QByteArray& Source);
  int Size();

  bool SaveToFile(const QString& FileName);
  // With Kennung (or else AnsiKennung) given, loads only when the text stored at StartIndex of
  // the deciphered body equals it.
  bool LoadFromFile(const QString& FileName, const QString& Kennung = QString(),
                    const QByteArray& AnsiKennung = QByteArray(), qint64 StartIndex = 0);

 private:
  TPersistent* FOwner;
  bool FIsReadOnly = false;
};

// ---------------------------------------------------------------------------------------
// Collections (the platform's owning list of items, and the stored collections)

// How a collection creates its items.
struct TItemClass {
  TCollectionItem* (*Create)(TCollection* Collection) = nullptr;
  const TClassInfo& (*Info)() = nullptr;
};
template <class Item>
TItemClass ItemClassOf() {
  return TItemClass{[](TCollection* c) -> TCollectionItem* { return new Item(c); }, &Item::StaticClassInfo};
}

class TCollectionItem : public TPersistent {
  VELMORA_CLASS(TCollectionItem, TPersistent)
 public:
  // Appends itself to Collection when one is given.
  explicit TCollectionItem(TCollection* Collection);
  ~TCollectionItem() override;

  TCollection* Collection() const { return FCollection; }
  void SetCollection(TCollection* Value);
  // Position in the collection, -1 outside one.
  int Index() const;

 private:
  friend class TCollection;
  TCollection* FCollection = nullptr;
  // Where the item stood when last seen: position look-ups check it before they search.
  mutable int FIndexHint = -1;
};

class TCollection : public TPersistent {
  VELMORA_CLASS(TCollection, TPersistent)
 public:
  explicit TCollection(TItemClass ItemClass);
  ~TCollection() override;

  const TItemClass& ItemClass() const { return FItemClass; }
  int Count() const { return int(FItems.size()); }
  TCollectionItem* Items(int Index) const { return FItems[size_t(Index)]; }
  // Position of Item, -1 when not listed; Item may already be destroyed (compared only).
  int IndexOf(const TCollectionItem* Item) const;
  // The same for an item that still exists: looks where it stood last first.
  int IndexOfLiving(const TCollectionItem* Item) const;

  virtual TCollectionItem* Add();
  TCollectionItem* Insert(int Index);
  virtual void Delete(int Index);
  virtual void Clear();
  void Move(int FromIndex, int ToIndex);

  auto begin() const { return FItems.begin(); }
  auto end() const { return FItems.end(); }

 protected:
  // Reorders the items (sorting); every item of the list must already belong here.
  std::vector<TCollectionItem*>& ItemList() { return FItems; }
  // Counts the items that left by another way than Delete (destroyed or moved to another
  // collection while listed here) and the clears: a look-up kept beside the list is stale then.
  quint64 DetachCount() const { return FDetachCount; }

 private:
  friend class TCollectionItem;
  TItemClass FItemClass;
  std::vector<TCollectionItem*> FItems;
  quint64 FDetachCount = 0;
};

class TStreamableCollectionItem : public TCollectionItem {
  VELMORA_CLASS(TStreamableCollectionItem, TCollectionItem)
 public:
  explicit TStreamableCollectionItem(TCollection* Collection);
  ~TStreamableCollectionItem() override;

  TNotifyEvent OnChange;
  bool Changed = false;

 private:
  // Beside Changed: the members of items are laid out without gaps (see TMail).
  bool FIsReadOnly = false;

 public:
  int UpdateCount = 0;

  VELMORA_FIELD(qint32, IntegerA)
  bool IsReadOnly() const { return FIsReadOnly; }

  // Nothing while UpdateCount > 0; otherwise sets Changed and raises OnChange.
  void Change() override;
  virtual void OnChanged(TPersistent* Sender);
  void BeginUpdate() { ++UpdateCount; }
  void EndUpdate() {
    if (UpdateCount > 0) --UpdateCount;
  }

  void Assign(const TPersistent* Source) override;
  // The copy gets a new ID.
  void AssignWithNewID(const TPersistent* Source);
  // Child objects of class IgnoreClassName stay untouched.
  void AssignAndIgnoreClass(const TPersistent* Source, const QByteArray& IgnoreClassName);

  virtual bool LoadFromStream(TMemoryStream& F, const QByteArray& IgnoreClass = QByteArray());
  virtual bool SaveToStream(TMemoryStream& F, const QByteArray& IgnoreClass = QByteArray(),
                            const QByteArray& IgnoreProperty = QByteArray());
  virtual int Size(const QByteArray& IgnoreClass = QByteArray());
  QByteArray SaveToString(const QByteArray& IgnoreClass = QByteArray());
  bool LoadFromString(const QByteArray& Source, const QByteArray& IgnoreClass = QByteArray());
  // Item files are never enciphered.
  bool LoadFromFile(const QString& FileName);
  bool SaveToFile(const QString& FileName);
};

class TSortableCollection : public TCollection {
  VELMORA_CLASS(TSortableCollection, TCollection)
 public:
  explicit TSortableCollection(TItemClass ItemClass) : TCollection(ItemClass) {}

  QByteArray PropName;
  TTypeKind SortTypeKind = tkUnknown;

  // Stable ascending sort by the named property (equal items keep their order).
  void Sort(const QByteArray& aPropName);
  virtual int Compare(TCollectionItem* Item1, TCollectionItem* Item2, const QByteArray& PropName);
};

class TStreamableCollection : public TSortableCollection {
  VELMORA_CLASS(TStreamableCollection, TSortableCollection)
 public:
  explicit TStreamableCollection(TItemClass ItemClass);
  ~TStreamableCollection() override;

  TNotifyEvent OnChange;
  TNotifyEvent OnAssign;
  TOnGetCryptKey OnGetCryptKey;
  TPersistent* Parent = nullptr;
  bool Changed = false;
  int UpdateCount = 0;

  TStreamableCollectionItem* Add() override;
  TStreamableCollectionItem* GetItem(int Index) const {
    return static_cast<TStreamableCollectionItem*>(Items(Index));
  }
  void Delete(int Index) override;
  // Removes every item without Change.
  void Clear() override;
  void ClearAndChange();

  void Change() override;
  void OnChanged(TPersistent* Sender) { (void)Sender, Change(); }
  void BeginUpdate() { ++UpdateCount; }
  void EndUpdate() {
    if (UpdateCount > 0) --UpdateCount;
  }

  int Compare(TCollectionItem* Item1, TCollectionItem* Item2, const QByteArray& PropName) override;
  void Assign(const TPersistent* Source) override;
  void AssignWithNewID(const TPersistent* Source);

  virtual bool LoadFromStream(TMemoryStream& F, const QByteArray& IgnoreClass = QByteArray());
  virtual bool SaveToStream(TMemoryStream& F, const QByteArray& IgnoreProperty = QByteArray());
  virtual bool LoadFromString(const QByteArray& Source);
  virtual QByteArray SaveToString();
  virtual bool LoadFromFile(const QString& FileName);
  virtual bool SaveToFile(const QString& FileName, const QByteArray& IgnoreProperty = QByteArray());
  int Size();

 protected:
  // A collection whose items have a fixed record form may read and write them itself, without
  // the descriptor walk. readItemDirectly takes the next item record and returns true, or
  // returns false with the stream where it was (the generic reader then takes the record);
  // writeItemDirectly writes the item's record (exactly as the generic writer would) and
  // returns true, or returns false having written nothing.
  virtual bool readItemDirectly(TMemoryStream& F) {
    (void)F;
    return false;
  }
  virtual bool writeItemDirectly(TMemoryStream& F, TStreamableCollectionItem* Item) {
    (void)F, (void)Item;
    return false;
  }

 private:
  void assignItems(const TPersistent* Source, bool WithNewID);
  // The sort property of the last item class seen (items of one table share a class).
  const TPropInfo* sortProperty(const TCollectionItem* Item, const QByteArray& aPropName);
  const TClassInfo* FSortClass = nullptr;
  QByteArray FSortName;
  const TPropInfo* FSortProp = nullptr;
};

class TIDCollection;
class TVisibleCollection;

class TIDCollectionItem : public TStreamableCollectionItem {
  VELMORA_CLASS(TIDCollectionItem, TStreamableCollectionItem)
 public:
  explicit TIDCollectionItem(TCollection* Collection);

  // First: it fills the gap the base class leaves.
  VELMORA_FIELD(qint32, IntegerB)

  TIDCollection* Parent = nullptr;

  ~TIDCollectionItem() override;

  VELMORA_FIELD(QByteArray, Version)
  // A new item's GUID and ID are drawn when first read, not when it is made: most items are
  // read from a stream or parsed from text and get their identity from there, or never have
  // it read at all (the lines of a calendar text). Written by hand for that; written only
  // through the setters, so that the collection's look-ups follow every change.
  const QByteArray& GUID() const {
    if (FGUIDDeferred) drawGUID();
    return FGUID;
  }
  const QByteArray& ID() const {
    if (FIDDeferred) drawID();
    return FID;
  }
  void SetGUID(const QByteArray& Value);
  void SetID(const QByteArray& Value);

  // Takes over Version, GUID and ID (no Change).
  virtual void Merge(const TIDCollectionItem* MergeIDCollectionItem);

 private:
  friend class TIDCollection;
  friend class TStreamableCollection;
  void keysChanged();
  // An item held by the look-ups had both read when it went in: a draw never changes a key
  // the look-ups hold.
  void drawGUID() const;
  void drawID() const;
  // Read only through GUID() and ID().
  mutable QByteArray FGUID;
  mutable QByteArray FID;
  // The collection whose look-ups hold this item, and the keys it is held under there.
  TIDCollection* FLookupOwner = nullptr;
  quint32 FIDKey = 0;
  quint32 FGUIDKey = 0;
  mutable bool FGUIDDeferred = true;
  mutable bool FIDDeferred = true;
};

class TIDCollection : public TStreamableCollection {
  VELMORA_CLASS(TIDCollection, TStreamableCollection)
 public:
  explicit TIDCollection(TItemClass ItemClass);
  ~TIDCollection() override;

  TIDCollectionItem* Add() override;
  void Delete(int Index) override;
  void Clear() override;
  TIDCollectionItem* GetItem(int Index) const { return static_cast<TIDCollectionItem*>(Items(Index)); }
  void SetItem(int Index, const TIDCollectionItem* Value) { GetItem(Index)->Assign(Value); }
  // ID compared without case; -1 for an empty aID or none.
  int IndexOfID(const QByteArray& aID) const;
  // GUID compared without case; an empty aGUID finds an item with an empty GUID.
  int IndexOfGUID(const QByteArray& aGUID) const;
  void Merge(const TIDCollection* MergeIDCollection, bool& HasAdded);

  // The merge of the client/service link, the same for every table: one received item (its
  // string form) replaces the values of the item with its ID (IndexOfID), or is added as a
  // new item (HasAdded); then Change(). The merged item; nullptr, with nothing changed, for
  // bytes that do not read as a record.
  virtual TIDCollectionItem* MergeBytes(const QByteArray& Bytes, bool& HasAdded);

 protected:
  // The first item (lowest position) whose ID equals aID, exactly or without case.
  TIDCollectionItem* firstWithID(const QByteArray& aID, bool CaseSensitive) const;

 private:
  friend class TIDCollectionItem;
  // Hashed look-ups by ID and by GUID beside the item list, keyed by a case-folded hash of
  // the text (candidates are compared in full). Built at the first look-up, then kept in
  // step by Add, Delete, Clear and the ID and GUID setters; rebuilt when items came or went
  // another way. Positions come from the items themselves, so re-sorting leaves it valid.
  struct TLookups;
  const TLookups& lookups() const;
  void lookupInsert(TIDCollectionItem* Item) const;
  void lookupRemove(TIDCollectionItem* Item) const;
  bool lookupRemoveIfHeld(TIDCollectionItem* Item) const;
  int firstIndexOf(const QByteArray& Value, bool ByGUID, bool CaseSensitive) const;
  mutable std::unique_ptr<TLookups> FLookups;
};

class TVisibleCollectionItem : public TIDCollectionItem {
  VELMORA_CLASS(TVisibleCollectionItem, TIDCollectionItem)
 public:
  explicit TVisibleCollectionItem(TCollection* Collection);

  // Before Parent: they fill the gap the base class leaves.
  VELMORA_FIELD(bool, Marked)
  VELMORA_FIELD(qint32, UserColor)
  VELMORA_FIELD(qint32, ImageIndex, -1)

  TVisibleCollection* Parent = nullptr;

  void ToggleMarker() { SetMarked(!FMarked); }
  // Marked: red (BGR 0x000000FF); else a UserColor other than 0. EraseAction becomes 0
  // (erase with ItemColor) when ItemColor was set.
  void DrawBackground(qint32& ItemColor, int& EraseAction) const;
  // Also takes over ImageIndex, Marked and UserColor.
  void Merge(const TIDCollectionItem* MergeItem) override;
};

class TVisibleCollection : public TIDCollection {
  VELMORA_CLASS(TVisibleCollection, TIDCollection)
 public:
  explicit TVisibleCollection(TItemClass ItemClass) : TIDCollection(ItemClass) {}

  TVisibleCollectionItem* Add() override;
  TVisibleCollectionItem* GetItem(int Index) const {
    return static_cast<TVisibleCollectionItem*>(Items(Index));
  }
  void SetItem(int Index, const TVisibleCollectionItem* Value) { GetItem(Index)->Assign(Value); }
  void Merge(const TVisibleCollection* MergeVisibleCollection, bool& HasAdded);
  void DeleteItem(const QByteArray& ObjectID);
  // Exact (case-sensitive) ID match; nullptr when none.
  TVisibleCollectionItem* ItemOfID(const QByteArray& aID) const;
  qint32 ImageIndexOfID(const QByteArray& aID) const;
};

// Typed Add, GetItem, SetItem and Item for a collection of Item (inside its class body).
#define VELMORA_COLLECTION_ITEMS(Item)           \
 public:                                         \
  using ItemType = Item;                         \
  Item* Add() override {                         \
    return static_cast<Item*>(inherited::Add()); \
  }                                              \
  Item* GetItem(int Index) const {               \
    return static_cast<Item*>(Items(Index));     \
  }                                              \
  void SetItem(int Index, const Item* Value) {   \
    GetItem(Index)->Assign(Value);               \
  }                                              \
                                                 \
 private:

// ---------------------------------------------------------------------------------------
// Descriptor builders (used inside VELMORA_PROPERTIES)

namespace velmora_props_detail {

template <class T>
struct IsSet : std::false_type {};
template <class E>
struct IsSet<TSet<E>> : std::true_type {
  using Enum = E;
};

template <class T>
struct Pointee {
  using type = T;
  static constexpr int Holder = 0;  // by value
};
template <class T>
struct Pointee<T*> {
  using type = T;
  static constexpr int Holder = 1;
};
template <class T, class D>
struct Pointee<std::unique_ptr<T, D>> {
  using type = T;
  static constexpr int Holder = 2;
};
template <class T>
struct Pointee<TOnDemand<T>> {
  using type = T;
  static constexpr int Holder = 2;
};

// Enumerations with a fixed underlying type hold every stored ordinal; others only their
// declared range, so stored values outside the named values read as 0 there.
template <class E>
concept FixedEnum = std::is_enum_v<E> && requires {
  E{std::underlying_type_t<E>{}};
};

template <class E>
E EnumFromOrdinal(qint32 v) {
  if constexpr (!FixedEnum<E>) {
    if (TEnumNames<E>::Count > 0 && (v < 0 || v >= TEnumNames<E>::Count)) return E{};
  }
  return static_cast<E>(v);
}

template <class T>
constexpr TTypeKind KindOf() {
  if constexpr (std::is_same_v<T, bool> || std::is_enum_v<T>)
    return tkEnumeration;
  else if constexpr (IsSet<T>::value)
    return tkSet;
  else if constexpr (std::is_integral_v<T>)
    return sizeof(T) > 4 ? tkInt64 : tkInteger;
  else if constexpr (std::is_floating_point_v<T>)
    return tkFloat;
  else if constexpr (std::is_same_v<T, QByteArray>)
    return tkLString;
  else if constexpr (std::is_same_v<T, QString>)
    return tkUString;
  else
    return tkClass;
}

template <class O>
constexpr TObjectKind ObjectKindOf() {
  if constexpr (std::is_same_v<O, QStringList>)
    return TObjectKind::StringList;
  else if constexpr (std::is_same_v<O, TMemoryStream>)
    return TObjectKind::Stream;
  else if constexpr (std::is_base_of_v<TStreamableCollection, O>)
    return TObjectKind::Collection;
  else if constexpr (std::is_base_of_v<TStreamableClass, O>)
    return TObjectKind::Record;
  else {
    static_assert(std::is_base_of_v<TPersistent, O>, "unsupported property type");
    return TObjectKind::Other;
  }
}

template <class O>
void* CanonicalObject(O* p) {
  constexpr TObjectKind k = ObjectKindOf<O>();
  if constexpr (k == TObjectKind::Collection)
    return static_cast<TStreamableCollection*>(p);
  else if constexpr (k == TObjectKind::Record)
    return static_cast<TStreamableClass*>(p);
  else if constexpr (k == TObjectKind::Other)
    return static_cast<TPersistent*>(p);
  else
    return p;
}

template <class H>
void* HeldObject(H& held) {
  using P = Pointee<std::remove_cv_t<H>>;
  using O = std::remove_cv_t<typename P::type>;
  if constexpr (P::Holder == 0)
    return CanonicalObject<O>(const_cast<O*>(&held));
  else if constexpr (P::Holder == 1)
    return held ? CanonicalObject<O>(const_cast<O*>(held)) : nullptr;
  else
    return held ? CanonicalObject<O>(const_cast<O*>(held.get())) : nullptr;
}

// Getter: a data member, or a member function with no argument.
template <class M>
struct GetterTraits;
template <class C, class T>
requires(!std::is_function_v<T>) struct GetterTraits<T C::*> {
  using Class = C;
  using Value = std::remove_cv_t<T>;
  static constexpr bool IsField = true;
  static constexpr bool ReturnsReference = true;
};
template <class C, class R>
struct GetterTraits<R (C::*)() const> {
  using Class = C;
  using Value = std::remove_cvref_t<R>;
  static constexpr bool IsField = false;
  static constexpr bool ReturnsReference = std::is_reference_v<R>;
};
template <class C, class R>
struct GetterTraits<R (C::*)()> {
  using Class = C;
  using Value = std::remove_cvref_t<R>;
  static constexpr bool IsField = false;
  static constexpr bool ReturnsReference = std::is_reference_v<R>;
};

template <auto Get, auto Set, bool Notify>
struct Accessor {
  using GT = GetterTraits<decltype(Get)>;
  using C = typename GT::Class;
  using V = typename GT::Value;
  static constexpr bool HasSetter = !std::is_same_v<decltype(Set), std::nullptr_t>;

  static const C* self(const TPersistent* o) { return static_cast<const C*>(o); }
  static C* self(TPersistent* o) { return static_cast<C*>(o); }

  static decltype(auto) get(const TPersistent* o) {
    if constexpr (GT::IsField)
      return (self(o)->*Get);
    else
      return (const_cast<C*>(self(o))->*Get)();
  }

  static void set(TPersistent* o, V v) {
    if constexpr (HasSetter) {
      (self(o)->*Set)(std::move(v));
    } else if constexpr (GT::IsField) {
      C* c = self(o);
      if (!(c->*Get == v)) {
        c->*Get = std::move(v);
        if constexpr (Notify) static_cast<TPersistent*>(c)->Change();
      }
    }
  }
  static constexpr bool CanSet = HasSetter || GT::IsField;

  static void* getObject(const TPersistent* o) {
    if constexpr (GT::IsField) {
      return HeldObject(const_cast<C*>(self(o))->*Get);
    } else {
      decltype(auto) r = (const_cast<C*>(self(o))->*Get)();
      if constexpr (std::is_pointer_v<std::remove_cvref_t<decltype(r)>>) {
        using O = std::remove_cv_t<std::remove_pointer_t<std::remove_cvref_t<decltype(r)>>>;
        return r ? CanonicalObject<O>(const_cast<O*>(r)) : nullptr;
      } else {
        return HeldObject(r);
      }
    }
  }
};

// Whether a value of type V read from its stored form and written again gives the same
// bytes, when the property stores what it is given.
template <class V>
constexpr bool ValueReadsBackExactly() {
  constexpr TTypeKind kind = KindOf<V>();
  if constexpr (std::is_same_v<V, bool>)
    return true;
  else if constexpr (kind == tkEnumeration)
    return FixedEnum<V> && sizeof(V) == 4;
  else if constexpr (kind == tkSet || kind == tkLString || kind == tkUString)
    return true;
  else if constexpr (kind == tkInteger)
    return sizeof(V) == 4;
  else if constexpr (kind == tkInt64)
    return sizeof(V) == 8;
  else if constexpr (kind == tkFloat)
    return std::is_same_v<V, double>;
  else
    return false;
}

template <class T>
struct IsOnDemand : std::false_type {};
template <class T>
struct IsOnDemand<TOnDemand<T>> : std::true_type {};

// StoresAsGiven: the setter stores the value it is given unchanged (a field's generic
// setter always does).
template <auto Get, auto Set, bool Published, bool Notify, bool StoresAsGiven = false>
TPropInfo MakeProp(const char* Name) {
  using A = Accessor<Get, Set, Notify>;
  using V = typename A::V;
  constexpr TTypeKind kind = KindOf<V>();
  TPropInfo p;
  p.Name = Name;
  p.Kind = kind;
  p.Published = Published;
  if constexpr (StoresAsGiven || (A::GT::IsField && !A::HasSetter))
    p.ReadsBackExactly = ValueReadsBackExactly<V>();
  if constexpr (kind == tkEnumeration) {
    p.EnumNames = TEnumNames<V>::Names;
    p.EnumCount = TEnumNames<V>::Count;
    p.GetOrd = [](const TPersistent* o) -> qint32 {
      if constexpr (std::is_same_v<V, bool>)
        return A::get(o) ? 1 : 0;
      else
        return qint32(static_cast<std::underlying_type_t<V>>(A::get(o)));
    };
    if constexpr (A::CanSet)
      p.SetOrd = [](TPersistent* o, qint32 v) {
        if constexpr (std::is_same_v<V, bool>)
          A::set(o, v != 0);
        else
          A::set(o, EnumFromOrdinal<V>(v));
      };
  } else if constexpr (kind == tkSet) {
    using E = typename IsSet<V>::Enum;
    p.EnumNames = TEnumNames<E>::Names;
    p.EnumCount = TEnumNames<E>::Count;
    p.GetOrd = [](const TPersistent* o) -> qint32 { return A::get(o).Bits; };
    if constexpr (A::CanSet) p.SetOrd = [](TPersistent* o, qint32 v) { A::set(o, V(v)); };
  } else if constexpr (kind == tkInteger) {
    p.GetOrd = [](const TPersistent* o) -> qint32 { return qint32(A::get(o)); };
    if constexpr (A::CanSet) p.SetOrd = [](TPersistent* o, qint32 v) { A::set(o, V(v)); };
  } else if constexpr (kind == tkInt64) {
    p.GetInt64 = [](const TPersistent* o) -> qint64 { return qint64(A::get(o)); };
    if constexpr (A::CanSet) p.SetInt64 = [](TPersistent* o, qint64 v) { A::set(o, V(v)); };
  } else if constexpr (kind == tkFloat) {
    p.GetFloat = [](const TPersistent* o) -> double { return double(A::get(o)); };
    if constexpr (A::CanSet) p.SetFloat = [](TPersistent* o, double v) { A::set(o, V(v)); };
  } else if constexpr (kind == tkLString) {
    p.GetStr = [](const TPersistent* o) -> QByteArray { return A::get(o); };
    if constexpr (A::GT::ReturnsReference)
      p.PeekStr = [](const TPersistent* o) -> const QByteArray* { return &A::get(o); };
    if constexpr (A::CanSet) p.SetStr = [](TPersistent* o, QByteArray v) { A::set(o, std::move(v)); };
  } else if constexpr (kind == tkUString) {
    p.GetUStr = [](const TPersistent* o) -> QString { return A::get(o); };
    if constexpr (A::GT::ReturnsReference)
      p.PeekUStr = [](const TPersistent* o) -> const QString* { return &A::get(o); };
    if constexpr (A::CanSet) p.SetUStr = [](TPersistent* o, QString v) { A::set(o, std::move(v)); };
  } else {
    using O = std::remove_cv_t<typename Pointee<V>::type>;
    p.ObjectKind = ObjectKindOf<O>();
    p.GetObject = &A::getObject;
  }
  return p;
}

}  // namespace velmora_props_detail

namespace velmora_props {
// A stored property: a field (generic setter: store a differing value, then Change()) or a
// getter with an optional setter.
template <auto Get, auto Set = nullptr>
TPropInfo published(const char* Name) {
  return velmora_props_detail::MakeProp<Get, Set, true, true>(Name);
}
// A stored field whose generic setter does not call Change().
template <auto Field>
TPropInfo publishedPlain(const char* Name) {
  return velmora_props_detail::MakeProp<Field, nullptr, true, false>(Name);
}
// A stored property whose getter and setter pair keeps the value exactly as set (an item's
// GUID and ID): records of such properties may be kept as their stored bytes.
template <auto Get, auto Set>
TPropInfo publishedExact(const char* Name) {
  return velmora_props_detail::MakeProp<Get, Set, true, true, true>(Name);
}
// A stored collection made on demand (VELMORA_FIELD_CHILD_ON_DEMAND): Field is its holder
// (a TOnDemand, or a std::unique_ptr), Make the getter that creates it. A TOnDemand of a
// collection with typed items keeps the stored form of a list read but not asked for yet.
template <auto Field, auto Make>
TPropInfo publishedOnDemand(const char* Name) {
  using namespace velmora_props_detail;
  using Traits = GetterTraits<decltype(Field)>;
  using Holder = typename Traits::Value;
  using C = typename Traits::Class;
  TPropInfo p = MakeProp<Make, nullptr, true, true>(Name);
  static_assert(ObjectKindOf<std::remove_cv_t<typename Pointee<Holder>::type>>() == TObjectKind::Collection,
                "only collections are made on demand");
  p.PeekObject = &Accessor<Field, nullptr, true>::getObject;
  if constexpr (IsOnDemand<Holder>::value) {
    using Coll = typename Holder::element_type;
    if constexpr (requires { typename Coll::ItemType; }) {
      p.PeekObject = [](const TPersistent* o) -> void* {
        const Holder& h = const_cast<C*>(static_cast<const C*>(o))->*Field;
        if (!h.Kept().isEmpty()) return Accessor<Make, nullptr, true>::getObject(o);
        return Accessor<Field, nullptr, true>::getObject(o);
      };
      p.PeekKept = [](const TPersistent* o) -> QByteArrayView {
        return (const_cast<C*>(static_cast<const C*>(o))->*Field).Kept();
      };
      p.SetKept = [](TPersistent* o, QByteArrayView Bytes) { (static_cast<C*>(o)->*Field).Keep(Bytes); };
      p.KeptItemClass = &Coll::ItemType::StaticClassInfo;
    }
  }
  return p;
}
// A listed property that is never stored (found by the property manager's "All" look-ups).
template <auto Get, auto Set = nullptr>
TPropInfo publicProperty(const char* Name) {
  return velmora_props_detail::MakeProp<Get, Set, false, true>(Name);
}
}  // namespace velmora_props
