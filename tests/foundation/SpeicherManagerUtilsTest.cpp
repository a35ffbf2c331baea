#include <gtest/gtest.h>

#include <vector>

#include "SpeicherManagerUtils.h"

TEST(SpeicherManager, SpyPointerGatesTheAllocEvents) {
  TSpeicherManager m;
  int allocs = 0, frees = 0;
  m.OnAllocClass = [&](const void*) { ++allocs; };
  m.OnFreeClass = [&](const void*) { ++frees; };
  int obj = 0;
  m.IncGlobalAllocCounter(&obj);
  m.DecGlobalAllocCounter(&obj);
  EXPECT_EQ(allocs, 0);
  EXPECT_EQ(frees, 0);

  m.SetSpyPointer(true);
  const void* seen = nullptr;
  m.OnAllocClass = [&](const void* o) { ++allocs, seen = o; };
  m.IncGlobalAllocCounter(&obj);
  m.IncGlobalAllocCounter(&obj);
  m.DecGlobalAllocCounter(&obj);
  EXPECT_EQ(allocs, 2);
  EXPECT_EQ(frees, 1);
  EXPECT_EQ(seen, &obj);
  EXPECT_EQ(m.GlobalAllocCounter(), 1);

  // The special pair counts only its own counter and never reports.
  m.IncGlobalSpecialAllocCounter(&obj);
  EXPECT_EQ(m.GlobalSpecialAllocCounter(), 1);
  EXPECT_EQ(m.GlobalAllocCounter(), 1);
  EXPECT_EQ(allocs, 2);
}

TEST(SpeicherManager, ApplicationErrorFlagStartsClear) {
  TSpeicherManager m;
  EXPECT_FALSE(m.GlobalApplicationError());
  m.SetGlobalApplicationError(true);
  EXPECT_TRUE(m.GlobalApplicationError());
  ASSERT_NE(SpeicherManager, nullptr);
  EXPECT_FALSE(SpeicherManager->GlobalApplicationError());
}

TEST(EventHandler, UnassignedEventsDoNothing) {
  TEventHandler h;
  int colour = 0x123456;
  EXPECT_FALSE(h.GetColor(colour));
  EXPECT_EQ(colour, 0x123456);
  EXPECT_FALSE(h.OpenfrmAutoFill(nullptr, nullptr, nullptr, nullptr, false, 0, QString()));
  h.ExecuteTvAnsicht(nullptr, nullptr);
  h.ShowfrmOnlineUpdate(nullptr);
}

TEST(EventHandler, GetColorWritesTheChosenColourBack) {
  TEventHandler h;
  int offered = 0;
  bool hadCallback = true;
  h.OnExecuteColorDialog = [&](QObject*, int aColor, int& result, TOnChangeFarbauswahl cb) {
    offered = aColor;
    hadCallback = bool(cb);
    result = 0xFF00FF;
    return true;
  };
  int colour = 0x10;
  EXPECT_TRUE(h.GetColor(colour));
  EXPECT_EQ(offered, 0x10);
  EXPECT_FALSE(hadCallback);
  EXPECT_EQ(colour, 0xFF00FF);

  // A cancelled dialog leaves the colour alone.
  h.OnExecuteColorDialog = [](QObject*, int, int& result, TOnChangeFarbauswahl) {
    result = 1;
    return false;
  };
  EXPECT_FALSE(h.GetColor(colour));
  EXPECT_EQ(colour, 0xFF00FF);
}

// The colour picker and the four tree-view callbacks learn who raised them: the hub itself.
TEST(EventHandler, HubOperationsPassTheHubAsSender) {
  TEventHandler h;
  QObject tree, jump;
  std::vector<QObject*> senders;
  std::vector<QObject*> trees;
  h.OnExecuteColorDialog = [&](QObject* s, int, int&, TOnChangeFarbauswahl) {
    senders.push_back(s);
    return false;
  };
  h.OnExecuteTvAnsicht = [&](QObject* s, QObject* t, QObject* z) {
    senders.push_back(s);
    trees.push_back(t);
    EXPECT_EQ(z, &jump);
  };
  auto record = [&](QObject* s, QObject* t) {
    senders.push_back(s);
    trees.push_back(t);
  };
  h.OnExecuteTvBackground = record;
  h.OnExecuteTvExport = record;
  h.OnExecuteTvColumns = record;
  int colour = 0;
  h.GetColor(colour);
  h.ExecuteTvAnsicht(&tree, &jump);
  h.ExecuteTvBackground(&tree);
  h.ExecuteTvExport(&tree);
  h.ExecuteTvColumns(&tree);
  ASSERT_EQ(senders.size(), 5u);
  for (QObject* s : senders) EXPECT_EQ(s, &h);
  EXPECT_EQ(trees, std::vector<QObject*>(4, &tree));
}

TEST(SmallServices, HeadlessStandInsAreHarmless) {
  QPoint p(7, 8);
  EXPECT_FALSE(GetCursorPosEx(p));
  EXPECT_EQ(p, QPoint(7, 8));
  WaitCursor();
  RestoreCursor();
  SystemBeep();
  EXPECT_EQ(AddShadowEffect(nullptr, nullptr, true), nullptr);
  EXPECT_EQ(IIf(true, QStringLiteral("a"), QStringLiteral("b")), QStringLiteral("a"));
  EXPECT_EQ(IIf(false, 1, 2), 2);
  EXPECT_EQ(IIf(false, 1.5, 2.5), 2.5);
}
