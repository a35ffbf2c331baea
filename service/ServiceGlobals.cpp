#include "ServiceGlobals.h"

#include "DataModelGlobals.h"
#include "FoundationGlobals.h"
#include "MailEngineGlobals.h"
#include "MailModule.h"
#include "SSLManagerUtils.h"
#include "ServicesUtils.h"

namespace {

// The TLS context of the listener, and the service-control wrapper and peer table that the
// running paths do not use.
constexpr TProgramObject Objects[] = {
    VELMORA_OBJECT(SSLManager),
    VELMORA_OBJECT(ServicesManager),
    VELMORA_OBJECT(Sockets),
    // The service module of main(); the service host names it here while it runs.
    VELMORA_REFERENCE(VelmoraMailService),
};

}  // namespace

// The start handler prepares the folders, the debug log, the hubs and the run journal (the
// foundation); three seconds later the tables are loaded (the data model), the listener and
// the watch timers start (the mail engine and the service's own objects). The engine's own
// timers run from program start, before the tables are loaded.
void CreateServiceGlobals() {
  CreateFoundationGlobals();
  CreateDataModelGlobals();
  CreateMailEngineGlobals();
  InitMailEngine(true);
  CreateProgramObjects(Objects);
}

void FreeServiceGlobals() {
  FreeProgramObjects(Objects);
  FreeMailEngine();
  FreeMailEngineGlobals();
  FreeDataModelGlobals();
  FreeFoundationGlobals();
}

void ListServiceGlobals(TProgramGlobalsList& List) {
  ListFoundationGlobals(List);
  ListDataModelGlobals(List);
  ListMailEngineGlobals(List);
  List.Add(Objects);
}
