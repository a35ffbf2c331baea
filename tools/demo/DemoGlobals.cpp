#include "DemoGlobals.h"

#include "DataModelGlobals.h"
#include "FoundationGlobals.h"
#include "MailEngineGlobals.h"

void CreateDemoGlobals() {
  CreateFoundationGlobals();
  CreateDataModelGlobals();
  CreateMailEngineGlobals();
}

void FreeDemoGlobals() {
  FreeMailEngineGlobals();
  FreeDataModelGlobals();
  FreeFoundationGlobals();
}

void ListDemoGlobals(TProgramGlobalsList& List) {
  ListFoundationGlobals(List);
  ListDataModelGlobals(List);
  ListMailEngineGlobals(List);
}
