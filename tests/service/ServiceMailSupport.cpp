/*
 * Builds all-day calendar items for tests that see TDateItem only as a forward declaration.
 */
#include "ServiceMailSupport.h"

#include "TermineTblUtils.h"

namespace servicetest {

ReminderPtr allDayReminder(const QByteArray& ID, const QString& Name, double Day) {
  // The deleter is compiled here, where the type is complete.
  ReminderPtr item(new TDateItem(nullptr), [](TDateItem* p) { delete p; });
  item->SetID(ID);
  item->SetName(Name);
  item->SetGanztaegig(true);
  item->SetBeginDateTime(Day);
  item->SetEndDateTime(Day);
  return item;
}

}  // namespace servicetest
