#include "TimerManagerUtils.h"

#include <exception>

#include "ProtocolUtils.h"

TTimeItem* TTimeItems::Add() {
  FItems.push_back(std::make_unique<TTimeItem>());
  return FItems.back().get();
}

TTimeItem* TTimeItems::TimeItemOfTimerID(int aTimerID) const {
  // An item whose method is running is no longer pending: a call that its own method makes
  // becomes a new item. Restarting the running one would either run it inside itself (from a
  // nested event loop) or lose the call once the item is ready and cleaned up.
  for (const auto& item : FItems)
    if (!item->Ready && !item->FCancelled && !item->FRunning && item->TimerID == aTimerID) return item.get();
  return nullptr;
}

void TTimeItems::Delete(int Index) {
  FItems.erase(FItems.begin() + Index);
}

TTimerManager::TTimerManager() {
  DeleteTimer.setInterval(CleanUpInterval);
  QObject::connect(&DeleteTimer, &QTimer::timeout, [this] { DeleteTimerTimer(); });
  DeleteTimer.start();
}

TTimerManager::~TTimerManager() = default;

void TTimerManager::Execute(int Milisec, TTimeItemEvent OnExecute, QObject* aTagObject, int aTimerID,
                            QObject* context) {
  if (aTimerID >= 1) {
    if (TTimeItem* pending = TimeItems.TimeItemOfTimerID(aTimerID)) {
      pending->Timer->stop();
      pending->Timer->start();
      return;
    }
  }
  TTimeItem* item = TimeItems.Add();
  item->TagObject = aTagObject;
  item->TimerID = aTimerID;
  item->OnTimer = std::move(OnExecute);
  item->Timer = std::make_unique<QTimer>();
  item->Timer->setSingleShot(true);
  item->Timer->setInterval(Milisec);
  QObject::connect(item->Timer.get(), &QTimer::timeout, [this, item] { OwnOnTimer(item); });
  if (context) {
    item->FContext = context;
    item->FHasContext = true;
    // The connection lives as long as the item's timer, so it never reaches a dropped item.
    QObject::connect(context, &QObject::destroyed, item->Timer.get(), [item] {
      item->FCancelled = true;
      item->Timer->stop();
    });
  }
  item->Timer->start();
}

void TTimerManager::KillAllTimer(QObject* context) {
  if (!context) return;
  for (int i = 0; i < TimeItems.Count(); ++i) {
    TTimeItem* item = TimeItems.GetItem(i);
    for (QObject* o = item->FContext; o; o = o->parent())
      if (o == context) {
        item->Timer->stop();
        break;
      }
  }
}

void TTimerManager::CancelAllTimer(QObject* context) {
  if (!context) return;
  for (int i = 0; i < TimeItems.Count(); ++i) {
    TTimeItem* item = TimeItems.GetItem(i);
    for (QObject* o = item->FContext; o; o = o->parent())
      if (o == context) {
        item->FCancelled = true;
        item->Timer->stop();
        break;
      }
  }
}

void TTimerManager::OwnOnTimer(TTimeItem* Item) {
  Item->Timer->stop();
  if (Item->FCancelled || (Item->FHasContext && !Item->FContext)) return;
  Item->FRunning = true;
  try {
    if (Item->OnTimer) Item->OnTimer(Item);
    Item->Ready = true;
  } catch (const std::exception& e) {
    // No exception may cross the event loop; the item stays pending with its timer stopped.
    ProtocolManager->SendToMainThread(
        ptException, QStringLiteral("TTimerManager.OwnOnTimer... ") + QString::fromUtf8(e.what()));
  } catch (...) {
    ProtocolManager->SendToMainThread(ptException, QStringLiteral("TTimerManager.OwnOnTimer... "));
  }
  Item->FRunning = false;
}

void TTimerManager::DeleteTimerTimer() {
  DeleteTimer.stop();
  for (int i = TimeItems.Count() - 1; i >= 0; --i) {
    const TTimeItem* item = TimeItems.GetItem(i);
    if (!item->FRunning && (item->Ready || item->FCancelled)) TimeItems.Delete(i);
  }
  DeleteTimer.start();
}

TTimerManager* TimerManager = nullptr;
