/*
 * Carries SIGTERM and SIGINT out of the signal handler into the Qt event loop. The handler writes
 * to one end of a process-wide socket pair, and the notifier on the other end calls onReadable,
 * which runs the callback.
 */
#include "TerminationSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>

namespace platform {

namespace {

int gSignalFds[2] = {-1, -1};

void onTerminateSignal(int) {
  // write() may change errno, which the interrupted code may be about to read.
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] ssize_t n = ::write(gSignalFds[0], &byte, 1);
  errno = saved;
}

bool setHandler(void (*Handler)(int)) {
  struct sigaction sa {};
  sa.sa_handler = Handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  return ::sigaction(SIGTERM, &sa, nullptr) == 0 && ::sigaction(SIGINT, &sa, nullptr) == 0;
}

}  // namespace

TerminationSignals::TerminationSignals(std::function<void()> OnSignal, QObject* Parent)
    : QObject(Parent), FOnSignal(std::move(OnSignal)) {}

TerminationSignals::~TerminationSignals() {
  if (!FNotifier) return;
  // The default handlers return before the sockets close, so that no signal writes to a closed
  // descriptor.
  setHandler(SIG_DFL);
  FNotifier.reset();
  ::close(gSignalFds[0]);
  ::close(gSignalFds[1]);
  gSignalFds[0] = gSignalFds[1] = -1;
}

bool TerminationSignals::install() {
  if (FNotifier) return true;
  if (gSignalFds[0] >= 0) return false;
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, gSignalFds) != 0) return false;
  FNotifier = std::make_unique<QSocketNotifier>(gSignalFds[1], QSocketNotifier::Read);
  connect(FNotifier.get(), &QSocketNotifier::activated, this, [this] { onReadable(); });
  return setHandler(onTerminateSignal);
}

void TerminationSignals::onReadable() {
  char buffer[16];
  // Empties the socket first; several signals that are already waiting lead to one callback.
  while (::read(gSignalFds[1], buffer, sizeof buffer) > 0) {
  }
  if (FOnSignal) FOnSignal();
}

}  // namespace platform
