// One-shot deferred calls: merging by timer ID, the clean-up, cancelled and killed calls of a
// context, and a method that throws.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QWidget>
#include <stdexcept>

#include "ProtocolCapture.h"
#include "TestSupport.h"
#include "TimerManagerUtils.h"

namespace {

// Lets events run for `ms`.
void pump(int ms) {
  testsupport::waitFor([] { return false; }, ms);
}

class Calls {
 public:
  // A method that records its label and the name of its item's tag object.
  TTimeItemEvent method(const QString& label) {
    return [this, label](TTimeItem* sender) {
      runs.append(label + ":" + (sender->TagObject ? sender->TagObject->objectName() : QString("-")));
    };
  }
  QStringList runs;
};

// Runs events until no call is left that could still run on its own.
void settle() {
  testsupport::waitFor(
      [] {
        for (int i = 0; i < TimerManager->TimeItems.Count(); ++i)
          if (TimerManager->TimeItems.GetItem(i)->Timer->isActive()) return false;
        return true;
      },
      5000);
}

QObject* tag(const char* name, QObject* parent) {
  auto* o = new QObject(parent);
  o->setObjectName(name);
  return o;
}

TEST(TimerManager, EdgeCases) {
  struct Case {
    const char* name;
    std::function<void(Calls& calls, QObject* tags)> steps;
    QStringList expected;
  };
  const Case cases[] = {
      {"id 0 twice runs twice",
       [](Calls& c, QObject* t) {
         TimerManager->Execute(5, c.method("a"), tag("A", t), 0);
         TimerManager->Execute(10, c.method("a"), tag("B", t), 0);
         settle();
         EXPECT_EQ(TimerManager->TimeItems.Count(), 2);
       },
       {"a:A", "a:B"}},
      {"same positive id: once, first method and tag, delay from the second call",
       [](Calls& c, QObject* t) {
         TimerManager->Execute(1000, c.method("first"), tag("A", t), 5);
         TTimeItem* item = TimerManager->TimeItems.GetItem(0);
         pump(60);
         TimerManager->Execute(10, c.method("second"), tag("B", t), 5);
         ASSERT_EQ(TimerManager->TimeItems.Count(), 1);
         // Restarted: more is left than the first call could still have.
         EXPECT_GT(item->Timer->remainingTime(), 945);
         EXPECT_EQ(item->Timer->interval(), 1000);
         TimerManager->OwnOnTimer(item);
         EXPECT_TRUE(item->Ready);
         EXPECT_FALSE(item->Timer->isActive());
       },
       {"first:A"}},
      {"positive id after the first call ran: a new item",
       [](Calls& c, QObject* t) {
         TimerManager->Execute(5, c.method("a"), tag("A", t), 3);
         settle();
         TimerManager->Execute(5, c.method("b"), tag("B", t), 3);
         settle();
         EXPECT_EQ(TimerManager->TimeItems.Count(), 2);
       },
       {"a:A", "b:B"}},
      {"negative id never merges",
       [](Calls& c, QObject* t) {
         TimerManager->Execute(5, c.method("a"), tag("A", t), -4);
         TimerManager->Execute(10, c.method("a"), tag("B", t), -4);
         settle();
         EXPECT_EQ(TimerManager->TimeItems.Count(), 2);
         EXPECT_EQ(TimerManager->TimeItems.GetItem(0)->TimerID, -4);
       },
       {"a:A", "a:B"}},
      {"killed calls stay pending; id 0 runs; a positive id revives the killed item",
       [](Calls& c, QObject* t) {
         QObject* view = tag("view", t);
         TimerManager->Execute(5, c.method("killed"), tag("A", t), 7, view);
         TimerManager->Execute(5, c.method("killed0"), tag("B", t), 0, view);
         TimerManager->KillAllTimer(view);
         pump(40);
         EXPECT_FALSE(TimerManager->TimeItems.GetItem(0)->Ready);
         EXPECT_FALSE(TimerManager->TimeItems.GetItem(1)->Ready);
         TimerManager->Execute(5, c.method("later"), tag("C", t), 0, view);
         settle();
         TimerManager->Execute(5, c.method("revived"), tag("D", t), 7, view);
         settle();
         EXPECT_EQ(TimerManager->TimeItems.Count(), 3);
         // Neither killed item is removed by the clean-up while it is pending.
         TimerManager->DeleteTimerTimer();
         EXPECT_EQ(TimerManager->TimeItems.Count(), 1);
         EXPECT_FALSE(TimerManager->TimeItems.GetItem(0)->Ready);
       },
       {"later:C", "killed:A"}},
      {"a ready item is listed until the clean-up",
       [](Calls& c, QObject* t) {
         TimerManager->Execute(5, c.method("a"), tag("A", t), 0);
         TimerManager->Execute(60000, c.method("pending"), tag("B", t), 0);
         testsupport::waitFor([] { return TimerManager->TimeItems.GetItem(0)->Ready; }, 5000);
         ASSERT_EQ(TimerManager->TimeItems.Count(), 2);
         EXPECT_TRUE(TimerManager->TimeItems.GetItem(0)->Ready);
         EXPECT_EQ(TimerManager->DeleteTimer.interval(), 100000);
         EXPECT_TRUE(TimerManager->DeleteTimer.isActive());
         TimerManager->DeleteTimerTimer();
         ASSERT_EQ(TimerManager->TimeItems.Count(), 1);
         EXPECT_EQ(TimerManager->TimeItems.GetItem(0)->TimerID, 0);
         EXPECT_FALSE(TimerManager->TimeItems.GetItem(0)->Ready);
         EXPECT_TRUE(TimerManager->DeleteTimer.isActive());
       },
       {"a:A"}},
  };
  TTimerManager* const program = TimerManager;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case with a manager of its own, so that it starts with no items.
    TTimerManager manager;
    TimerManager = &manager;
    QObject tags;
    Calls calls;
    c.steps(calls, &tags);
    EXPECT_EQ(calls.runs, c.expected);
    TimerManager = program;
  }
}

TEST(TimerManager, ADestroyedContextCancelsItsCalls) {
  Calls calls;
  auto* view = new QObject();
  TimerManager->Execute(5, calls.method("gone"), nullptr, 9, view);
  TimerManager->Execute(5, calls.method("other"), nullptr, 0);
  delete view;
  settle();
  pump(30);
  EXPECT_EQ(calls.runs, QStringList{"other:-"});
  TTimeItem* cancelled = TimerManager->TimeItems.GetItem(0);
  EXPECT_TRUE(cancelled->Cancelled());
  EXPECT_FALSE(cancelled->Ready);
  // A later call with the same ID is a new call, not the dead one revived.
  TimerManager->Execute(5, calls.method("new"), nullptr, 9);
  settle();
  EXPECT_EQ(calls.runs, (QStringList{"other:-", "new:-"}));
  TimerManager->DeleteTimerTimer();
  EXPECT_EQ(TimerManager->TimeItems.Count(), 0);
}

TEST(TimerManager, KillAllTimerStopsOnlyTheContextAndItsDescendants) {
  Calls calls;
  QWidget a;
  auto* child = new QWidget(&a);
  auto* grandChild = new QObject(child);
  QObject b;
  TimerManager->Execute(5, calls.method("child"), nullptr, 0, child);
  TimerManager->Execute(5, calls.method("grandchild"), nullptr, 0, grandChild);
  TimerManager->Execute(5, calls.method("b"), nullptr, 0, &b);
  TimerManager->Execute(5, calls.method("program"), nullptr, 0);
  TimerManager->KillAllTimer(&a);
  settle();
  pump(30);
  EXPECT_EQ(calls.runs, (QStringList{"b:-", "program:-"}));
}

TEST(TimerManager, AThrowingMethodGivesOneEntryAndStaysPending) {
  testsupport::ProtocolCapture log;
  int runs = 0;
  const TTimeItemEvent throwing = [&runs](TTimeItem*) {
    ++runs;
    throw std::runtime_error("kaputt");
  };
  TimerManager->Execute(5, throwing, nullptr, 4);
  settle();
  pump(30);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(log.countExact(ptException, "TTimerManager.OwnOnTimer... kaputt"), 1);
  EXPECT_EQ(log.entries.size(), 1);
  TTimeItem* item = TimerManager->TimeItems.GetItem(0);
  EXPECT_FALSE(item->Ready);
  EXPECT_FALSE(item->Timer->isActive());
  TimerManager->DeleteTimerTimer();
  EXPECT_EQ(TimerManager->TimeItems.Count(), 1);
  // Still pending: a call with its ID starts it again.
  TimerManager->Execute(
      5, [](TTimeItem*) {}, nullptr, 4);
  settle();
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(log.countExact(ptException, "TTimerManager.OwnOnTimer... kaputt"), 2);
}

// A scheduled method may schedule again; the clean-up never drops an item whose method is
// still running (a method may spin a nested event loop, as a modal dialog does).
TEST(TimerManager, MethodsThatScheduleOrSpinTheLoop) {
  Calls calls;
  bool cleaned = false;
  TimerManager->Execute(
      5,
      [&](TTimeItem* self) {
        TimerManager->Execute(5, calls.method("inner"), nullptr, 0);
        pump(40);
        TimerManager->DeleteTimerTimer();
        cleaned = true;
        EXPECT_EQ(TimerManager->TimeItems.GetItem(0), self);
      },
      nullptr, 0);
  settle();
  pump(30);
  EXPECT_TRUE(cleaned);
  EXPECT_EQ(calls.runs, QStringList{"inner:-"});
  EXPECT_TRUE(TimerManager->TimeItems.GetItem(0)->Ready);
}

// A method that asks for a call with its own positive ID while it runs gets a new call: the
// running item is not restarted, so it never runs inside itself from a nested event loop and
// no call is lost when the item becomes ready.
TEST(TimerManager, AMethodAskingForItsOwnIDGetsANewCall) {
  Calls calls;
  int outerRuns = 0;
  TimerManager->Execute(
      5,
      [&](TTimeItem*) {
        ++outerRuns;
        TimerManager->Execute(5, calls.method("again"), nullptr, 5);
        // A modal dialog or a wait inside the method runs the event loop.
        pump(40);
      },
      nullptr, 5);
  settle();
  pump(30);
  EXPECT_EQ(outerRuns, 1);
  EXPECT_EQ(calls.runs, QStringList{"again:-"});
  ASSERT_EQ(TimerManager->TimeItems.Count(), 2);
  EXPECT_TRUE(TimerManager->TimeItems.GetItem(0)->Ready);
  EXPECT_TRUE(TimerManager->TimeItems.GetItem(1)->Ready);
  TimerManager->DeleteTimerTimer();
  EXPECT_EQ(TimerManager->TimeItems.Count(), 0);
}

}  // namespace
