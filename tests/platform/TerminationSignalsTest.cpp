// SIGTERM and SIGINT reach the program's own stop through the event loop, once each, and the
// default handlers are back when the route goes.
#include <gtest/gtest.h>
#include <signal.h>

#include "TerminationSignals.h"
#include "TestSupport.h"

namespace {

void (*handlerOf(int Signal))(int) {
  struct sigaction now {};
  ::sigaction(Signal, nullptr, &now);
  return now.sa_handler;
}

}  // namespace

TEST(TerminationSignals, EachSignalRunsTheStopOnceFromTheEventLoop) {
  int stops = 0;
  {
    platform::TerminationSignals route([&stops] { ++stops; });
    ASSERT_TRUE(route.install());
    ASSERT_TRUE(route.installed());
    // A process has one route.
    platform::TerminationSignals second([] {});
    EXPECT_FALSE(second.install());
    EXPECT_FALSE(second.installed());

    for (const int signal : {SIGINT, SIGTERM}) {
      SCOPED_TRACE(signal);
      const int before = stops;
      ASSERT_EQ(::raise(signal), 0);
      // The handler only writes to the pipe; the stop runs later, on the loop.
      EXPECT_EQ(stops, before);
      EXPECT_TRUE(testsupport::waitFor([&] { return stops == before + 1; }, 5000));
      // Nothing more arrives for one signal.
      testsupport::waitFor([] { return false; }, 200);
      EXPECT_EQ(stops, before + 1);
    }
    EXPECT_NE(handlerOf(SIGINT), SIG_DFL);
    EXPECT_NE(handlerOf(SIGTERM), SIG_DFL);
  }
  EXPECT_EQ(stops, 2);
  EXPECT_EQ(handlerOf(SIGINT), SIG_DFL);
  EXPECT_EQ(handlerOf(SIGTERM), SIG_DFL);

  // The route is free again for a new one.
  platform::TerminationSignals again([&stops] { ++stops; });
  ASSERT_TRUE(again.install());
  ASSERT_EQ(::raise(SIGINT), 0);
  EXPECT_TRUE(testsupport::waitFor([&] { return stops == 3; }, 5000));
}
