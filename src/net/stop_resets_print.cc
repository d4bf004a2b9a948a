#include "net/stop_resets_print.h"

#include <pthread.h>
#include <sys/socket.h>

#include <cerrno>
#include <csignal>
#include <cstddef>

#include "common/stop_signals.h"

namespace tagpush::net {
namespace {

using process::kStopSignals;
constexpr std::size_t kStopCount = std::size(kStopSignals);

// The connection to reset, -1 for none; read by the handler, which may run in any thread.
volatile std::sig_atomic_t print_fd = -1;
// The dispositions before, put back by the handler before it raises the signal again. Written
// only while no handler is installed.
struct sigaction before_print[kStopCount];
bool caught_in_print[kStopCount];

extern "C" void reset_print_and_end(int signal) {
  const int saved_errno = errno;
  const int fd = print_fd;
  if (fd >= 0) {
    // Zero linger: the close that ends the program drops what is queued and sends a reset.
    const linger abort{1, 0};
    (void)::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
  }
  for (std::size_t i = 0; i < kStopCount; ++i) {
    if (kStopSignals[i] == signal) (void)::sigaction(signal, &before_print[i], nullptr);
  }
  // Blocked while this handler runs, so it comes through as soon as the handler returns.
  (void)::raise(signal);
  errno = saved_errno;
}

}  // namespace

StopResetsPrint::StopResetsPrint(int fd) {
  sigset_t mask;
  ::pthread_sigmask(SIG_SETMASK, nullptr, &mask);
  print_fd = fd;
  struct sigaction action {};
  action.sa_handler = reset_print_and_end;
  // Every stop signal is held off while one is handled, so that the first one decides.
  sigemptyset(&action.sa_mask);
  for (int signal : kStopSignals) sigaddset(&action.sa_mask, signal);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < kStopCount; ++i) {
    caught_in_print[i] = false;
    ::sigaction(kStopSignals[i], nullptr, &before_print[i]);
    // An ignored or blocked signal was meant not to stop this program, so it is left alone.
    if (before_print[i].sa_handler == SIG_IGN || sigismember(&mask, kStopSignals[i]) == 1) continue;
    ::sigaction(kStopSignals[i], &action, nullptr);
    caught_in_print[i] = true;
  }
}

void StopResetsPrint::forget() {
  print_fd = -1;
}

StopResetsPrint::~StopResetsPrint() {
  for (std::size_t i = 0; i < kStopCount; ++i) {
    if (caught_in_print[i]) ::sigaction(kStopSignals[i], &before_print[i], nullptr);
  }
  print_fd = -1;
}

}  // namespace tagpush::net
