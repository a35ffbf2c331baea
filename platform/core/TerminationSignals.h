#pragma once
// SIGTERM and SIGINT on the main loop: the signal handler only writes one byte into a
// socket pair (the self-pipe); the loop reads it and runs the program's own stop, so a
// stop request is handled like any other event and never inside the handler.
#include <QObject>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace platform {

class TerminationSignals : public QObject {
 public:
  explicit TerminationSignals(std::function<void()> OnSignal, QObject* Parent = nullptr);
  // Puts the default handlers back.
  ~TerminationSignals() override;

  // Installs the handlers; false when the route could not be set up (or another instance
  // holds it: a process has one route).
  bool install();
  bool installed() const { return FNotifier != nullptr; }

 private:
  void onReadable();

  std::function<void()> FOnSignal;
  std::unique_ptr<QSocketNotifier> FNotifier;
};

}  // namespace platform
