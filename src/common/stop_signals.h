#pragma once

#include <csignal>
#include <cstddef>
#include <ctime>
#include <iterator>

// The signals that ask this program to stop, held off while it waits for a program that it
// started, so that the program is ended and reaped before this one goes.
namespace tagpush::process {

/// The signals that ask this program to stop. SIGQUIT is one of them because a started program
/// leads a process group of its own, which a terminal's quit key no longer reaches.
inline constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};

/// While it lives, the stop signals (each one that is neither ignored nor blocked) and SIGCHLD are
/// blocked and caught, and come through only inside wait(). Going away puts every disposition and
/// the signal mask back as they were, and a stop signal received and not yet acted upon then ends
/// this program after all. One at a time: the handlers share one record.
class StopSignals {
 public:
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  /// The signal mask in force before, which a started program gets back.
  const sigset_t& original_mask() const { return original_mask_; }

  /// Waits until `fd` (none when -1) can be read, one of the signals arrives or `timeout` (none
  /// when null) has passed; tells whether `fd` can be read. Throws Error when the wait fails.
  bool wait(int fd, const timespec* timeout = nullptr);

  /// The stop signal received so far, 0 for none.
  int received() const;

  /// Ends this program by the stop signal received, as it would have ended had the signal not been
  /// held off: the signal's default disposition, unblocked, raised again.
  [[noreturn]] void end_by_received_signal();

 private:
  void restore();

  static constexpr std::size_t kCount = std::size(kStopSignals);
  struct sigaction old_actions_[kCount] {};
  bool caught_[kCount] = {};
  struct sigaction old_child_action_ {};
  sigset_t original_mask_{};
  sigset_t waiting_mask_{};
  bool restored_ = false;
};

/// While it lives, SIGCHLD and the stop signals are blocked in the calling thread, so that a
/// thread started meanwhile (libusb's event thread) inherits them blocked. A signal sent to the
/// process then reaches only the thread that waits for it in StopSignals::wait(), never a thread
/// where its handler would run without waking that wait. The mask before is put back when it goes.
class SignalsKeptFromNewThreads {
 public:
  SignalsKeptFromNewThreads();
  ~SignalsKeptFromNewThreads();
  SignalsKeptFromNewThreads(const SignalsKeptFromNewThreads&) = delete;
  SignalsKeptFromNewThreads& operator=(const SignalsKeptFromNewThreads&) = delete;

 private:
  sigset_t original_mask_{};
};

}  // namespace tagpush::process
