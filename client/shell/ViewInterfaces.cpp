#include "ViewInterfaces.h"

#include "ViewStandIns.h"

TViewFactories& ViewFactories() {
  static TViewFactories factories;
  return factories;
}

IViewMails* ViewMails = nullptr;
IViewKalender* ViewKalender = nullptr;
IViewKontakte* ViewKontakte = nullptr;
IViewEinstellungen* ViewEinstellungen = nullptr;
IViewProtokoll* ViewProtokoll = nullptr;
IViewService* ViewService = nullptr;
IViewIMAPJobs* ViewIMAPJobs = nullptr;
QString PreviousViewName;

namespace {
IPrintManager* RegisteredPrintManager = nullptr;
}  // namespace

IPrintManager* PrintManager() {
  static TPrintManagerStandIn standIn;
  return RegisteredPrintManager ? RegisteredPrintManager : &standIn;
}

void SetPrintManager(IPrintManager* Manager) {
  RegisteredPrintManager = Manager;
}
