#pragma once
// One-shot deferred calls on the GUI thread: views, editor windows and kit controls hand a
// method to the one TimerManager, which runs it once after a delay and forgets it. A positive
// timer ID merges repeated requests into one pending call.
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

class TTimeItem;
class TTimerManager;

// The scheduled method; it receives its item, whose TagObject it may read.
using TTimeItemEvent = std::function<void(TTimeItem* Sender)>;

// One scheduled call.
class TTimeItem {
 public:
  TTimeItem() = default;
  TTimeItem(const TTimeItem&) = delete;
  TTimeItem& operator=(const TTimeItem&) = delete;

  // The item's own one-shot timer.
  std::unique_ptr<QTimer> Timer;
  TTimeItemEvent OnTimer;
  // The caller's tag object; not owned (null once it is gone).
  QPointer<QObject> TagObject;
  QString TagString;
  // True once the method has run and returned.
  bool Ready = false;
  // The caller's merge key; 0 or less never merges.
  int TimerID = 0;

  // Whose code the call runs: null for a call of the program itself.
  QObject* Context() const { return FContext; }
  // The context was destroyed: the call never runs, and the clean-up drops the item.
  bool Cancelled() const { return FCancelled; }

 private:
  friend class TTimerManager;
  friend class TTimeItems;
  QPointer<QObject> FContext;
  bool FHasContext = false;
  bool FCancelled = false;
  // Its method is on the stack (it may run a nested event loop): the clean-up keeps it.
  bool FRunning = false;
};

// The scheduled calls in the order they were scheduled.
class TTimeItems {
 public:
  TTimeItem* Add();
  int Count() const { return int(FItems.size()); }
  TTimeItem* GetItem(int Index) const { return FItems[size_t(Index)].get(); }
  // The first item, in list order, that is neither ready, cancelled nor running and has this
  // ID.
  TTimeItem* TimeItemOfTimerID(int aTimerID) const;
  void Delete(int Index);

 private:
  std::vector<std::unique_ptr<TTimeItem>> FItems;
};

class TTimerManager {
 public:
  TTimerManager();
  ~TTimerManager();
  TTimerManager(const TTimerManager&) = delete;
  TTimerManager& operator=(const TTimerManager&) = delete;

  // Runs OnExecute once, Milisec ms from now. A positive aTimerID whose call is still pending
  // restarts that call's delay instead; the pending call keeps its own method, tag object and
  // interval. When `context` is given and is destroyed before the call runs, the call is
  // cancelled.
  void Execute(int Milisec, TTimeItemEvent OnExecute, QObject* aTagObject = nullptr, int aTimerID = 0,
               QObject* context = nullptr);
  // Stops the pending calls whose context is `context` or one of its QObject descendants;
  // their items stay listed and pending, so a later Execute with the same positive ID
  // starts them again. Calls of other contexts keep running.
  void KillAllTimer(QObject* context);

  // Cancels the pending calls whose context is `context` or one of its QObject descendants,
  // at once and for good: they never run, a later Execute with the same positive ID starts a
  // new call, and the clean-up drops them. For a context that is about to go (a freed view
  // deleted later), whose merged calls must not swallow those of its successor.
  void CancelAllTimer(QObject* context);
  // The shared handler of the item timers (the item's timer calls it).
  void OwnOnTimer(TTimeItem* Item);
  // The clean-up, every 100000 ms: drops the items that have run or were cancelled.
  void DeleteTimerTimer();

  TTimeItems TimeItems;
  QTimer DeleteTimer;
  QString TagString;

  static constexpr int CleanUpInterval = 100000;
};

extern TTimerManager* TimerManager;
