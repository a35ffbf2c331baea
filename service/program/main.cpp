// The mail service: runs the mail engine unattended and serves the client programs.
#include <QCoreApplication>

#include "MailModule.h"
#include "MessageHandlerUtils.h"
#include "ServiceGlobals.h"
#include "ServiceHost.h"
#include "ShellUtils.h"

VELMORA_FILE_VERSION("0.1.0.0")

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("VelmoraMailSrv"));
  TProgramGlobalsScope globals(ServiceGlobals);
  TVelmoraMailService service;
  service.Backend = ProgramServiceBackend();
  // The TLS listener for the client programs; its watchdog runs on the module's timer.
  auto handler = std::make_unique<TMessageHandler>();
  // A viewer that leaves may have saved the tables: they are read again, keeping the mails
  // the service took in meanwhile.
  handler->LoadClasses = [&service] { return service.ReloadAfterViewer(); };
  service.OnCheckbombardementTick = [h = handler.get()] { h->CheckBombardement(); };
  service.MessageHandler = std::move(handler);
  TServiceHost host(&service);
  host.Start();
  return app.exec();
}
