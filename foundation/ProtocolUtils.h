#pragma once
// Protocol entries: short reports that any part of a program raises. The router copies them
// into the debug log and hands them to the receiver the program installed (the client's main
// window, the service's delivery target) on the main thread.
#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

enum TProtocolType : quint8 {
  ptUnknown = 0,
  ptSocket = 1,
  ptInfo = 2,
  ptInfoDetail = 3,
  ptWarning = 4,
  ptError = 5,
  ptException = 6,
  ptDebug = 7,
  ptEmptyParam = 8,
  ptFirewall = 9,
};

// A set of protocol types, one bit per type.
using TProtocolTypes = quint16;
constexpr TProtocolTypes ProtocolTypeBit(TProtocolType t) {
  return TProtocolTypes(1u << t);
}
constexpr bool ProtocolTypeIn(TProtocolTypes set, TProtocolType t) {
  return t <= ptFirewall && (set & ProtocolTypeBit(t));
}
constexpr TProtocolTypes AllProtocolTypes = 0x03FF;
// Copied into the debug log.
constexpr TProtocolTypes LogProtocolTypes =
    AllProtocolTypes & ~ProtocolTypeBit(ptUnknown) & ~ProtocolTypeBit(ptDebug);
// Handed to a receiver.
constexpr TProtocolTypes SendProtocolTypes = LogProtocolTypes & ~ProtocolTypeBit(ptInfoDetail);

// The window message number under which the main window receives an entry.
constexpr quint32 WM_PROTOCOL = 2024;

// Image indexes of the coloured rhombi, -1 from the program's start until its image-list set-up
// fills them.
extern int iiRombusBlue, iiRombusAqua, iiRombusYellow, iiRombusPetrol, iiRombusBrown, iiRombusRed,
    iiRombusOrange;

QString ProtocolTypToString(TProtocolType aProtocolType);
QString ProtocolTypToHint(TProtocolType aProtocolType);
int GetImageIndexFromTyp(TProtocolType aProtocolType);
TProtocolType ProtocolStringToTyp(const QString& aProtocolString);

// One entry in flight; whoever receives it owns it.
class TProtocolClass {
 public:
  QObject* aOwner = nullptr;
  int ID = 0;  // 1: relayed from a peer over a socket link
  TProtocolType ProtocolType = ptUnknown;
  double TimeStamp = 0;
  QString Text;
};
using TProtocolClassPtr = std::unique_ptr<TProtocolClass>;

class TProtocolItem {
 public:
  TProtocolType ProtocolType = ptUnknown;
  double TimeStamp = 0;
  QString Text;
  bool Deleted = false;
};

class TProtocolItems {
 public:
  int Count() const { return int(FItems.size()); }
  TProtocolItem* Items(int Index) const { return FItems[size_t(Index)].get(); }
  TProtocolItem* Add();
  TProtocolItem* AddItem(TProtocolType ProtocolType, const QString& Text);
  void Clear() { FItems.clear(); }
  // The entry's position, or -1 when the list does not hold it (any more).
  int IndexOf(const TProtocolItem* Item) const;
  // Removes and frees the entry at Index.
  void Delete(int Index);
  // Display word;date and time;text per line.
  bool SaveItemsToFile(const QString& FileName) const;
  bool LoadFromFile(const QString& FileName) const;
  bool SaveToFile(const QString& FileName) const;

 private:
  std::vector<std::unique_ptr<TProtocolItem>> FItems;
};

class TPostMessageItem {
 public:
  quint32 WM_Message = 0;
  int WParam = 0;
  TProtocolClassPtr LParam;
};

class TProtocolManager {
 public:
  TProtocolManager();
  ~TProtocolManager();

  void SendToMainThread(TProtocolType ProtocolType, const QString& aMessage, bool WriteToLogger = true,
                        bool EgalObShutDown = false, int ProtocolClassID = 0, QObject* aOwner = nullptr,
                        bool DBError = false, double OwnTimeStamp = 0);

  // Hands a window message to the program's receiver. With OnServiceMessage the message is
  // recorded in the post-message items and the handler is called; else it goes to the thread
  // window, or without one to the main window, on the main thread: Post returns at once,
  // Send returns once the receiver has run (at once when called on the main thread). Those
  // windows handle message 2024 (WM_PROTOCOL); any other message is dropped there, as a
  // window drops what it does not know. Nothing happens without an application object or
  // without a receiver.
  void PostMessageToMainThread(quint32 aMessage, int wParam, TProtocolClassPtr lParam);
  void SendMessageToMainThread(quint32 aMessage, int wParam, TProtocolClassPtr lParam);

  // Appends the entry to ProtocolItems unless inside BeginUpdate; always consumes the entry.
  TProtocolItem* AddItem(TProtocolClassPtr& ProtocolClass);
  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate() {
    if (FUpdateCount > 0) --FUpdateCount;
  }
  bool Updated() const { return FUpdateCount > 0; }

  TProtocolItems& ProtocolItems() { return FProtocolItems; }
  // The entries recorded for OnServiceMessage; its handler takes them.
  std::vector<TPostMessageItem> TakePostMessageItems();
  int PostMessageItemCount() const;

  // Delivery routes, tried in this order.
  // Service callback: every type; the handler takes the entries with TakePostMessageItems.
  std::function<void(TProtocolManager*)> OnServiceMessage;
  // The service's delivery target, reached by a queued call on the main thread.
  std::function<void(TProtocolClassPtr)> ThreadWindow;
  // A direct receiver, called on the caller's thread.
  std::function<void(TProtocolManager*, TProtocolClassPtr)> OnSendProtocol;
  // The client's main window (message 2024), reached by a queued call on the main thread.
  // Without it the entries go into ProtocolItems.
  std::function<void(TProtocolClassPtr)> MainForm;
  // The types that the thread window and the main window receive.
  TProtocolTypes DeliverProtocolTypes = SendProtocolTypes;

  bool StringToFile(const QByteArray& Text, const QString& FileName);
  void SaveDebugFile(const QByteArray& Text, const QString& FileDescription);
  void SaveXMLDebugFile(const QByteArray& Xml, const QString& FileDescription);
  void SaveProtocol(const QString& aFileName);
  void LoadProtocol(const QString&) {}

  // Where the DBError dumps go; the program's protocol folder when assigned.
  QString DBErrorFolder() const;
  // Where the debug-dump marker "Debug.txt" is looked for; empty: the program folder.
  QString DebugMarkerFolder;

 private:
  void Post(TProtocolClassPtr Entry, bool ToThreadWindow);
  void handOver(quint32 aMessage, int wParam, TProtocolClassPtr lParam, bool Wait);
  void SaveDump(const QByteArray& Data, const QString& SubFolder, const QString& FileDescription,
                const QString& Extension, const QString& ErrorPrefix);

  mutable QMutex FLock;
  // Posted deliveries check it, so a manager destroyed before its event runs is not touched.
  std::shared_ptr<int> FAlive = std::make_shared<int>(0);
  TProtocolItems FProtocolItems;
  std::vector<TPostMessageItem> FPostMessageItems;
  int FUpdateCount = 0;
};

extern TProtocolManager* ProtocolManager;

bool Str2FileLocal(const QByteArray& Data, const QString& FileName);
