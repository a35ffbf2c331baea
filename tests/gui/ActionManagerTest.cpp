// Actions and pop-up menu items of the desktop programs.
#include <gtest/gtest.h>

#include <QMenu>

#include "ActionManager.h"
#include "MenuManager.h"

namespace {

TEST(ActionManager, ActionRunsItsHandlerOnlyWhenEnabledAndLeavesTheListWhenFreed) {
  QObject owner;
  TActionList list;
  int runs = 0;
  TActionEx* action = TActionManager::CreateAction(
      &owner, &list, [&] { ++runs; }, -1, QStringLiteral("Anzeigen"));
  EXPECT_EQ(action->text(), QStringLiteral("Anzeigen"));
  EXPECT_EQ(action->ImageIndex, -1);
  EXPECT_EQ(list.FindByCaption(QStringLiteral("Anzeigen")), action);
  EXPECT_TRUE(action->Execute());
  action->setEnabled(false);
  EXPECT_FALSE(action->Execute());
  EXPECT_EQ(runs, 1);
  delete action;
  EXPECT_TRUE(list.Actions().isEmpty());
}

TEST(MenuManager, ItemsSeparatorsAndActionItems) {
  QObject owner;
  QMenu menu;
  int runs = 0;
  TActionEx* action = TActionManager::CreateAction(
      &owner, nullptr, [&] { ++runs; }, -1, QStringLiteral("Beenden"));
  QAction* plain = TMenuManager::CreatePopupMenuItem(&owner, &menu, QStringLiteral("Abbrechen"));
  QAction* separator = TMenuManager::CreatePopupMenuItem(&owner, &menu, QStringLiteral("-"));
  QAction* bound = TMenuManager::CreatePopupMenuItem(&owner, &menu, action);
  ASSERT_EQ(menu.actions().size(), 3);
  EXPECT_EQ(plain->text(), QStringLiteral("Abbrechen"));
  EXPECT_TRUE(plain->isEnabled());
  EXPECT_TRUE(separator->isSeparator());
  EXPECT_EQ(bound, action);
  bound->trigger();
  plain->trigger();
  EXPECT_EQ(runs, 1);
}

}  // namespace
