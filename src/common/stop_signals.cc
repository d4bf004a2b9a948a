#include "common/stop_signals.h"

#include <sys/select.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "common/error.h"
#include "common/system_text.h"

namespace tagpush::process {
namespace {

volatile std::sig_atomic_t received_signal = 0;

extern "C" void note_signal(int signal) {
  // SIGCHLD only has to interrupt the wait; a stop signal is kept for the waiter to act upon.
  if (signal != SIGCHLD) received_signal = signal;
}

struct sigaction catching() {
  struct sigaction action {};
  action.sa_handler = note_signal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: the wait must return when a signal comes.
  action.sa_flags = SA_NOCLDSTOP;
  return action;
}

// SIGCHLD and the stop signals.
sigset_t held_signals() {
  sigset_t held;
  sigemptyset(&held);
  sigaddset(&held, SIGCHLD);
  for (int signal : kStopSignals) sigaddset(&held, signal);
  return held;
}

}  // namespace

SignalsKeptFromNewThreads::SignalsKeptFromNewThreads() {
  const sigset_t held = held_signals();
  ::pthread_sigmask(SIG_BLOCK, &held, &original_mask_);
}

SignalsKeptFromNewThreads::~SignalsKeptFromNewThreads() {
  ::pthread_sigmask(SIG_SETMASK, &original_mask_, nullptr);
}

StopSignals::StopSignals() {
  received_signal = 0;
  const sigset_t block = held_signals();
  // Blocked first, so none slips through between the new disposition and the wait.
  ::pthread_sigmask(SIG_BLOCK, &block, &original_mask_);

  const struct sigaction action = catching();
  for (std::size_t i = 0; i < kCount; ++i) {
    ::sigaction(kStopSignals[i], nullptr, &old_actions_[i]);
    // An ignored or blocked signal was meant not to stop this program, so it is left alone.
    if (old_actions_[i].sa_handler == SIG_IGN || sigismember(&original_mask_, kStopSignals[i])) {
      continue;
    }
    ::sigaction(kStopSignals[i], &action, nullptr);
    caught_[i] = true;
  }
  // SIGCHLD is ignored by default, which would not wake the wait when the program ends.
  ::sigaction(SIGCHLD, &action, &old_child_action_);

  waiting_mask_ = original_mask_;
  sigdelset(&waiting_mask_, SIGCHLD);
}

StopSignals::~StopSignals() {
  int signal = received();
  restore();
  if (signal != 0) end_by_received_signal();
}

void StopSignals::restore() {
  if (restored_) return;
  restored_ = true;
  // Dispositions before the mask: a stop signal still pending then acts as it would have.
  for (std::size_t i = 0; i < kCount; ++i) {
    if (caught_[i]) ::sigaction(kStopSignals[i], &old_actions_[i], nullptr);
  }
  ::sigaction(SIGCHLD, &old_child_action_, nullptr);
  ::pthread_sigmask(SIG_SETMASK, &original_mask_, nullptr);
}

bool StopSignals::wait(int fd, const timespec* timeout) {
  if (fd >= FD_SETSIZE) throw Error("Cannot wait for a program: descriptor out of range");
  fd_set readable;
  FD_ZERO(&readable);
  if (fd >= 0) FD_SET(fd, &readable);
  // The signals come through only here, inside the wait, so none can come just before it and
  // leave it waiting for what has happened already.
  int ready =
      ::pselect(fd + 1, fd >= 0 ? &readable : nullptr, nullptr, nullptr, timeout, &waiting_mask_);
  if (ready < 0) {
    if (errno == EINTR) return false;
    throw Error("Cannot wait for a program: " + system_text(errno));
  }
  return fd >= 0 && FD_ISSET(fd, &readable);
}

int StopSignals::received() const {
  return received_signal;
}

void StopSignals::end_by_received_signal() {
  int signal = received();
  restore();
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  ::sigaction(signal, &default_action, nullptr);
  sigset_t just_this;
  sigemptyset(&just_this);
  sigaddset(&just_this, signal);
  ::pthread_sigmask(SIG_UNBLOCK, &just_this, nullptr);
  // Nothing to do when this fails: the exit below ends the program with the signal's status.
  (void)::raise(signal);
  // Not reached: the default disposition of every stop signal ends the program.
  ::_exit(128 + signal);
}

}  // namespace tagpush::process
