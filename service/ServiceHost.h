#pragma once
// Runs a service module as a plain daemon: the start handler at once on the main loop, the
// stop steps when SIGTERM or SIGINT arrives (also on the main loop, so nothing else runs
// meanwhile and the tables are saved), then the event loop ends with exit code 0.
#include <QObject>
#include <memory>

#include "TerminationSignals.h"

class TVelmoraMailService;

class TServiceHost : public QObject {
 public:
  explicit TServiceHost(TVelmoraMailService* Service, QObject* Parent = nullptr);
  ~TServiceHost() override;

  // Creates and starts the module and installs the signal handlers; false when the
  // signal route could not be set up.
  bool Start();
  // The stop steps, then the end of the event loop.
  void Stop();

 private:
  TVelmoraMailService* FService;
  std::unique_ptr<platform::TerminationSignals> FSignals;
  bool FStopping = false;
};
