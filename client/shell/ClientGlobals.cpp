#include "ClientGlobals.h"

#include "BackupManager.h"
#include "DataModelGlobals.h"
#include "FMXForm.h"
#include "FmxKitGlobals.h"
#include "FoundationGlobals.h"
#include "FrameworkGlobals.h"
#include "GuiGlobals.h"
#include "MailEngineGlobals.h"
#include "ServiceConnectorUtils.h"
#include "ViewInterfaces.h"

namespace {

constexpr TProgramObject Objects[] = {
    VELMORA_OBJECT(ServiceConnector),
    VELMORA_OBJECT(BackupManager),
};

// The main form and its live view: set while they exist.
constexpr TProgramValue Values[] = {
    VELMORA_VALUE(FireMonkeyForm), VELMORA_VALUE(ViewMails),         VELMORA_VALUE(ViewKalender),
    VELMORA_VALUE(ViewKontakte),   VELMORA_VALUE(ViewEinstellungen), VELMORA_VALUE(ViewProtokoll),
    VELMORA_VALUE(ViewService),    VELMORA_VALUE(ViewIMAPJobs),      VELMORA_VALUE(PreviousViewName),
};

}  // namespace

// The main window's creation sets up the folders, the translation table, the debug log and
// the event bindings (the foundation); its initialisation loads the tables (the data model),
// starts the mail engine and arms the connection to the service. The FMX kit's design
// defaults and palette list exist before any form and before the tables load.
void CreateClientGlobals() {
  CreateFoundationGlobals();
  CreateGuiGlobals();
  CreateDataModelGlobals();
  CreateMailEngineGlobals();
  InitMailEngine(false);
  CreateFrameworkGlobals();
  CreateFmxKitGlobals();
  CreateProgramObjects(Objects);
  StartProgramValues(Values);
}

void FreeClientGlobals() {
  ClearProgramValues(Values);
  FreeProgramObjects(Objects);
  FreeFmxKitGlobals();
  FreeFrameworkGlobals();
  FreeMailEngine();
  FreeMailEngineGlobals();
  FreeDataModelGlobals();
  FreeGuiGlobals();
  FreeFoundationGlobals();
}

void ListClientGlobals(TProgramGlobalsList& List) {
  ListFoundationGlobals(List);
  ListGuiGlobals(List);
  ListDataModelGlobals(List);
  ListMailEngineGlobals(List);
  ListFrameworkGlobals(List);
  ListFmxKitGlobals(List);
  List.Add(Objects);
  List.Add(Values);
}
