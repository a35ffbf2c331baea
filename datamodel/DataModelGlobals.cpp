#include "DataModelGlobals.h"

#include "DocumentTypesUtils.h"
#include "FileHandlerUtils.h"
#include "IMAPJobsUtils.h"
#include "JunkItemsUtils.h"
#include "KalenderTblUtils.h"
#include "KalenderUtils.h"
#include "KategorienUtils.h"
#include "KontakteTblUtils.h"
#include "MailAnswhereUtils.h"
#include "MailKontenTblUtils.h"
#include "MailServerTblUtils.h"
#include "SearchTblUtils.h"
#include "ViewMailPropsUtils.h"

namespace {

constexpr TProgramValue Values[] = {
    VELMORA_VALUE(Feiertage),
};

// The hooks first: an account that still holds an IMAP connection frees it through them
// when the account table goes. Then the drafts' reply calendars, the register and the
// tables in the order in which it loads them, the word index and the document types.
// clang-format off
constexpr TProgramObject Objects[] = {
    VELMORA_OBJECT(MailDataHooks),
    VELMORA_OBJECT(TerminAntwortCalendars),
    VELMORA_OBJECT(FileHandler),
    VELMORA_OBJECT(MailKonten),
    VELMORA_OBJECT(ViewMailProps),
    VELMORA_OBJECT(MailServers),
    VELMORA_OBJECT(Kontakte),
    VELMORA_OBJECT(KontaktGruppen),
    VELMORA_OBJECT(ViewKontakteProps),
    VELMORA_OBJECT(Kategorien),
    VELMORA_OBJECT(IMAPJobs),
    VELMORA_OBJECT(Kalender),
    VELMORA_OBJECT(CalendarManager),
    VELMORA_OBJECT(JunkItems),
    VELMORA_OBJECT(LetterColors),
    VELMORA_OBJECT(SearchManager),
    VELMORA_OBJECT(DocumentTypes),
};
// clang-format on

}  // namespace

void CreateDataModelGlobals() {
  StartProgramValues(Values);
  CreateProgramObjects(Objects);
}

void FreeDataModelGlobals() {
  FreeProgramObjects(Objects);
  ClearProgramValues(Values);
}

void ListDataModelGlobals(TProgramGlobalsList& List) {
  List.Add(Objects);
  List.Add(Values);
}
