#include "ServiceHost.h"

#include <QCoreApplication>

#include "MailModule.h"

TServiceHost::TServiceHost(TVelmoraMailService* Service, QObject* Parent)
    : QObject(Parent), FService(Service) {}

TServiceHost::~TServiceHost() = default;

bool TServiceHost::Start() {
  FSignals = std::make_unique<platform::TerminationSignals>([this] { Stop(); });
  const bool ok = FSignals->install();
  VelmoraMailService = FService;
  FService->ServiceCreate();
  FService->ServiceStart();
  return ok;
}

void TServiceHost::Stop() {
  if (FStopping) return;
  FStopping = true;
  FService->ServiceStop();
  QCoreApplication::exit(0);
}
