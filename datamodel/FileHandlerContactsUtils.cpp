// The contact tables and the calendar record for the register of table files. Kept apart:
// these units and the mail view unit each declare a sort direction of their own and cannot
// share a source file.
#include "KalenderUtils.h"
#include "KontakteTblUtils.h"

TPersistent* FileHandlerContactTable(int Index) {
  switch (Index) {
    case 0:
      return Kontakte;
    case 1:
      return KontaktGruppen;
    case 2:
      return ViewKontakteProps;
  }
  return nullptr;
}

TPersistent* FileHandlerKalender() {
  return Kalender;
}

void FileHandlerKalenderDefaults() {
  if (Kalender->DateItemsGroups().Count() == 0) Kalender->DateItemsGroups().Initialisize();
}
