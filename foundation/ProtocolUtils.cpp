#include "ProtocolUtils.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QThread>
#include <cmath>

#include "ApplicationUtils.h"
#include "AtomicFile.h"
#include "Cp1252.h"
#include "DataRoot.h"
#include "DateUtils.h"
#include "FileUtils.h"
#include "LoggerUtils.h"
#include "SafeName.h"

int iiRombusBlue, iiRombusAqua, iiRombusYellow, iiRombusPetrol, iiRombusBrown, iiRombusRed, iiRombusOrange;

namespace {

// Entries recorded for the service callback that its handler has not taken yet.
constexpr size_t kMaxPostMessageItems = 5000;

struct TypeInfo {
  const char16_t* Word;
  const char16_t* Hint;
  int* Image;
};

const TypeInfo kTypes[] = {
    {u"nicht belegt", u"Typ wurde nicht belegt", &iiRombusBlue},
    {u"Verbindungen", u"Verbindungsereignisse", &iiRombusAqua},
    {u"Information", u"Allgemeine Information", &iiRombusYellow},
    {u"Detail-Information", u"Detail-Information", &iiRombusPetrol},
    {u"Warnung", u"Allgemeine Warnung", &iiRombusBrown},
    {u"Fehler", u"Programm meldet einen Fehler", &iiRombusRed},
    {u"Ausnahmefehler", u"Programm erzeugt einen Ausnahmefehler", &iiRombusRed},
    {u"Debug-Informationen", u"Debug-Informationen", &iiRombusOrange},
    {u"Fehlender Parameter", u"Schnittstelle erwatet einen Parameter", &iiRombusOrange},
    {u"Firewall", u"Warnungen der internen Firewall", &iiRombusRed},
};

double nowAsDateTime() {
  return Now();
}

QDateTime fromDateTime(double value) {
  const double whole = std::floor(value);
  qint64 ms = qRound64((value - whole) * 86400000.0);
  qint64 days = qint64(whole);
  if (ms >= 86400000) {
    ms -= 86400000;
    ++days;
  }
  return QDateTime(QDate(1899, 12, 30).addDays(days), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

}  // namespace

QString ProtocolTypToString(TProtocolType aProtocolType) {
  return aProtocolType <= ptFirewall ? QString::fromUtf16(kTypes[aProtocolType].Word)
                                     : QStringLiteral("unknown ProtocolType!");
}

QString ProtocolTypToHint(TProtocolType aProtocolType) {
  return aProtocolType <= ptFirewall ? QString::fromUtf16(kTypes[aProtocolType].Hint)
                                     : QStringLiteral("unknown ProtocolType!");
}

int GetImageIndexFromTyp(TProtocolType aProtocolType) {
  return aProtocolType <= ptFirewall ? *kTypes[aProtocolType].Image : iiRombusBlue;
}

TProtocolType ProtocolStringToTyp(const QString& aProtocolString) {
  for (int t = ptUnknown; t <= ptFirewall; ++t)
    if (aProtocolString.compare(QString::fromUtf16(kTypes[t].Word), Qt::CaseInsensitive) == 0)
      return TProtocolType(t);
  return ptUnknown;
}

// ---- TProtocolItems ----

int TProtocolItems::IndexOf(const TProtocolItem* Item) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].get() == Item) return int(i);
  return -1;
}

void TProtocolItems::Delete(int Index) {
  if (Index >= 0 && size_t(Index) < FItems.size()) FItems.erase(FItems.begin() + Index);
}

TProtocolItem* TProtocolItems::Add() {
  FItems.push_back(std::make_unique<TProtocolItem>());
  return FItems.back().get();
}

TProtocolItem* TProtocolItems::AddItem(TProtocolType ProtocolType, const QString& Text) {
  TProtocolItem* item = Add();
  item->ProtocolType = ProtocolType;
  item->TimeStamp = nowAsDateTime();
  item->Text = Text;
  return item;
}

bool TProtocolItems::SaveItemsToFile(const QString& FileName) const {
  if (FileName.isEmpty()) return false;
  QByteArray data;
  for (const auto& item : FItems) {
    const QString line = ProtocolTypToString(item->ProtocolType) + u';' +
                         fromDateTime(item->TimeStamp).toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")) +
                         u';' + item->Text;
    data += platform::toCp1252(line) + "\r\n";
  }
  return platform::writeFileAtomic(FileName, data);
}

bool TProtocolItems::LoadFromFile(const QString& FileName) const {
  return QFileInfo::exists(FileName);
}

bool TProtocolItems::SaveToFile(const QString& FileName) const {
  return !FileName.isEmpty() && platform::writeFileAtomic(FileName, QByteArray());
}

// ---- TProtocolManager ----

TProtocolManager::TProtocolManager() = default;
TProtocolManager::~TProtocolManager() = default;

TProtocolItem* TProtocolManager::AddItem(TProtocolClassPtr& ProtocolClass) {
  if (!ProtocolClass) return nullptr;
  TProtocolClassPtr entry = std::move(ProtocolClass);
  QMutexLocker lock(&FLock);
  if (FUpdateCount > 0) return nullptr;
  TProtocolItem* item = FProtocolItems.Add();
  item->ProtocolType = entry->ProtocolType;
  item->TimeStamp = entry->TimeStamp;
  item->Text = entry->Text;
  return item;
}

std::vector<TPostMessageItem> TProtocolManager::TakePostMessageItems() {
  QMutexLocker lock(&FLock);
  std::vector<TPostMessageItem> items;
  items.swap(FPostMessageItems);
  return items;
}

int TProtocolManager::PostMessageItemCount() const {
  QMutexLocker lock(&FLock);
  return int(FPostMessageItems.size());
}

void TProtocolManager::Post(TProtocolClassPtr Entry, bool ToThreadWindow) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) {
    AddItem(Entry);
    return;
  }
  // Handled later by the main thread's event loop, like a posted window message; the entry is
  // freed with the event when the loop never runs it.
  auto holder = std::make_shared<TProtocolClassPtr>(std::move(Entry));
  std::weak_ptr<int> alive = FAlive;
  QMetaObject::invokeMethod(
      app,
      [this, holder, alive, ToThreadWindow] {
        if (alive.expired()) return;
        const auto& receiver = ToThreadWindow ? ThreadWindow : MainForm;
        if (receiver)
          receiver(std::move(*holder));
        else
          AddItem(*holder);
      },
      Qt::QueuedConnection);
}

void TProtocolManager::PostMessageToMainThread(quint32 aMessage, int wParam, TProtocolClassPtr lParam) {
  handOver(aMessage, wParam, std::move(lParam), false);
}

void TProtocolManager::SendMessageToMainThread(quint32 aMessage, int wParam, TProtocolClassPtr lParam) {
  handOver(aMessage, wParam, std::move(lParam), true);
}

void TProtocolManager::handOver(quint32 aMessage, int wParam, TProtocolClassPtr lParam, bool Wait) {
  if (OnServiceMessage) {
    {
      QMutexLocker lock(&FLock);
      if (FPostMessageItems.size() >= kMaxPostMessageItems)
        FPostMessageItems.erase(FPostMessageItems.begin());
      FPostMessageItems.push_back(TPostMessageItem{aMessage, wParam, std::move(lParam)});
    }
    OnServiceMessage(this);
    return;
  }
  QCoreApplication* app = QCoreApplication::instance();
  const bool toThreadWindow = bool(ThreadWindow);
  if (!app || (!toThreadWindow && !MainForm)) return;
  auto holder = std::make_shared<TProtocolClassPtr>(std::move(lParam));
  std::weak_ptr<int> alive = FAlive;
  auto deliver = [this, holder, alive, toThreadWindow, aMessage] {
    if (alive.expired() || aMessage != WM_PROTOCOL) return;
    const auto& receiver = toThreadWindow ? ThreadWindow : MainForm;
    if (receiver) receiver(std::move(*holder));
  };
  if (!Wait)
    QMetaObject::invokeMethod(app, deliver, Qt::QueuedConnection);
  else if (QThread::currentThread() == app->thread())
    deliver();
  else
    QMetaObject::invokeMethod(app, deliver, Qt::BlockingQueuedConnection);
}

void TProtocolManager::SendToMainThread(TProtocolType ProtocolType, const QString& aMessage, bool,
                                        bool EgalObShutDown, int ProtocolClassID, QObject* aOwner,
                                        bool DBError, double OwnTimeStamp) {
  if (ApplicationManager->WantShutDown() && !EgalObShutDown) return;

  if (ProtocolType == ptException)
    Logger->WriteException(aMessage);
  else if (ProtocolTypeIn(LogProtocolTypes, ProtocolType))
    Logger->WriteWithLevel(aMessage);

  auto make = [&] {
    auto entry = std::make_unique<TProtocolClass>();
    entry->aOwner = aOwner;
    entry->ID = ProtocolClassID;
    entry->ProtocolType = ProtocolType;
    // Read only for an entry that is kept: most lines of a busy link go nowhere.
    entry->TimeStamp = OwnTimeStamp > 0.1 ? OwnTimeStamp : nowAsDateTime();
    entry->Text = aMessage;
    return entry;
  };

  if (OnServiceMessage) {
    {
      QMutexLocker lock(&FLock);
      if (FPostMessageItems.size() >= kMaxPostMessageItems)
        FPostMessageItems.erase(FPostMessageItems.begin());
      FPostMessageItems.push_back(TPostMessageItem{WM_PROTOCOL, 0, make()});
    }
    OnServiceMessage(this);
  } else if (ThreadWindow) {
    if (ProtocolTypeIn(DeliverProtocolTypes, ProtocolType)) Post(make(), true);
  } else if (OnSendProtocol) {
    if (ProtocolTypeIn(SendProtocolTypes, ProtocolType)) OnSendProtocol(this, make());
  } else if (MainForm) {
    if (ProtocolTypeIn(DeliverProtocolTypes, ProtocolType)) Post(make(), false);
  } else if (ProtocolTypeIn(SendProtocolTypes, ProtocolType)) {
    TProtocolClassPtr entry = make();
    AddItem(entry);
  }

  if (DBError) {
    const QString folder = DBErrorFolder();
    if (ForceDirectoriesEx(folder)) {
      const QString name = QDateTime::currentDateTime().toString(QStringLiteral("yyyy_MM_dd-hh_mm_ss_zzz"));
      Str2FileLocal(platform::toCp1252(aMessage), folder + u'/' + name + QStringLiteral(".txt"));
    }
  }
}

QString TProtocolManager::DBErrorFolder() const {
  // The protocol folder lies below the data root, not beside the program.
  QString protocol = ProtocolFolder;
  if (protocol.isEmpty() || protocol == QLatin1String(FolderPlaceholder))
    protocol = platform::dataRoot() + QStringLiteral("/Velmora/Mail/Protocol");
  return protocol + QStringLiteral("/DBError");
}

bool TProtocolManager::StringToFile(const QByteArray& Text, const QString& FileName) {
  if (!FileName.isEmpty() && platform::writeFileAtomic(FileName, Text)) return true;
  SendToMainThread(ptException, QStringLiteral("TProtocolManager.StringToFile... ") +
                                    QStringLiteral("Datei kann nicht geschrieben werden: ") + FileName);
  return false;
}

void TProtocolManager::SaveDump(const QByteArray& Data, const QString& SubFolder,
                                const QString& FileDescription, const QString& Extension,
                                const QString& ErrorPrefix) {
  const QString markerFolder = DebugMarkerFolder.isEmpty() ? ApplicationPath() : DebugMarkerFolder;
  if (Data.isEmpty() || !QFileInfo::exists(markerFolder + QStringLiteral("/Debug.txt"))) return;
  QString dataFolder = MyProgramDataFolder;
  if (dataFolder.isEmpty() || dataFolder == QLatin1String(FolderPlaceholder))
    dataFolder = platform::dataRoot() + QStringLiteral("/Velmora/Mail");
  const QString folder = dataFolder + QStringLiteral("/Debug/") + SubFolder;
  if (!ForceDirectoriesEx(folder)) {
    SendToMainThread(ptException, ErrorPrefix + QStringLiteral("Ordner fehlt: ") + folder);
    return;
  }
  // The description may carry outside data (message IDs, peer names).
  const QString name = QDateTime::currentDateTime().toString(QStringLiteral("yyyy_MM_dd_hh_mm_ss_zzz")) +
                       u'-' + platform::safeFileName(FileDescription, QStringLiteral("Debug")) + Extension;
  StringToFile(Data, folder + u'/' + name);
}

void TProtocolManager::SaveDebugFile(const QByteArray& Text, const QString& FileDescription) {
  SaveDump(Text, QStringLiteral("Text"), FileDescription, QStringLiteral(".txt"),
           QStringLiteral("TProtocolManager.SaveDebugFile... "));
}

void TProtocolManager::SaveXMLDebugFile(const QByteArray& Xml, const QString& FileDescription) {
  SaveDump(Xml, QStringLiteral("Xml"), FileDescription, QStringLiteral(".xml"),
           QStringLiteral("TProtocolManager.SaveXMLDebugFile... "));
}

void TProtocolManager::SaveProtocol(const QString& aFileName) {
  QMutexLocker lock(&FLock);
  FProtocolItems.SaveItemsToFile(aFileName);
}

bool Str2FileLocal(const QByteArray& Data, const QString& FileName) {
  return !FileName.isEmpty() && platform::writeFileAtomic(FileName, Data);
}

TProtocolManager* ProtocolManager = nullptr;
