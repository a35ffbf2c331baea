#include "MailEngineGlobals.h"

#include "FileHandlerUtils.h"
#include "HTMLEditorUtils.h"
#include "HTMLUtils.h"
#include "ICSHelp.h"
#include "IndyIMAPUtils.h"
#include "MailKontenTblUtils.h"
#include "MailManagerUtils.h"
#include "MailServerSocketUtils.h"
#include "MyEventHandlerServiceUtils.h"
#include "SameEventHandlerUtils.h"
#include "ServiceOptionsUtils.h"
#include "ServiceValuesUtils.h"
#include "TCPClientUtils.h"
#include "TagesProtokollTbl.h"
#include "WatchManagerUtils.h"

namespace {

// The register of table files learns the engine's table and renews the links' server
// references after it loaded the link servers.
void createWatchManager() {
  WatchManager = new TWatchManager();
  FileHandler->ServiceOptionsTable = ServiceOptions;
  FileHandler->OnMailServersLoaded = [] { MailServerSockets->UpdateMailServerPointer(); };
}

void freeWatchManager() {
  FileHandler->ServiceOptionsTable = nullptr;
  FileHandler->OnMailServersLoaded = nullptr;
  delete WatchManager;
  WatchManager = nullptr;
}

// The hubs first (the service binds them at its start), the records that the service
// describes itself with, the managers that send, fetch and build HTML, the link-server
// connections and the watch timers, which use all of them.
constexpr TProgramObject Objects[] = {
    VELMORA_OBJECT(MyEventHandlerService),
    VELMORA_OBJECT(SameEventHandler),
    VELMORA_OBJECT(ServiceOptions),
    VELMORA_OBJECT(ServiceValues),
    VELMORA_OBJECT(TagesProtokoll),
    VELMORA_OBJECT(TCPClients),
    VELMORA_OBJECT(HTMLManager),
    VELMORA_OBJECT(HTMLEditorManager),
    VELMORA_OBJECT(ICSMailManager),
    VELMORA_OBJECT(MailServerSockets),
    VELMORA_OBJECT(WatchManager, createWatchManager, freeWatchManager),
    // Started and stopped by InitMailEngine and FreeMailEngine.
    VELMORA_REFERENCE(MailManager),
};

}  // namespace

void InitMailEngine(bool RunningAsService) {
  TMailDataHooks& hooks = *MailDataHooks;
  hooks.ConvertMailDateToDate = [](const QString& MailDate) {
    return ICSMailManager->ConvertMailDateToDate(MailDate);
  };
  hooks.ConvertDateToMailDate = [](double DateTime) {
    return ICSMailManager->ConvertDateToMailDate(DateTime);
  };
  hooks.HtmlToText = [](const QString& Html) { return HTMLEditorManager->GetPlainText(Html); };
  hooks.RunningAsService = [RunningAsService] { return RunningAsService; };
  hooks.FreeIMAPManager = [](TIndyIMAPManager* Manager) { FreeIndyIMAPManager(Manager); };
  MailManager = new TMailManager(RunningAsService);
}

void FreeMailEngine() {
  // Closed while the hook that frees them is still set.
  MailKonten->CloseIMAPConnections();
  delete MailManager;
  MailManager = nullptr;
  *MailDataHooks = TMailDataHooks();
}

void CreateMailEngineGlobals() {
  CreateProgramObjects(Objects);
}

void FreeMailEngineGlobals() {
  FreeProgramObjects(Objects);
}

void ListMailEngineGlobals(TProgramGlobalsList& List) {
  List.Add(Objects);
}
