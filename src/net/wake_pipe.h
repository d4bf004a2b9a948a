#pragma once

#include "common/unique_fd.h"

// A pipe that wakes a thread waiting in poll.
namespace tagpush::net {

/// A wake-up for a thread that waits in poll: any thread may wake it, and it polls `read_end()`.
/// Neither end ever blocks: a full pipe already holds a wake-up.
class WakePipe {
 public:
  /// Opens the pipe; throws SocketError when it cannot.
  WakePipe();

  /// The end to poll for reading.
  int read_end() const { return read_.get(); }

  /// Wakes the polling thread (safe from any thread).
  void wake() const;

  /// Empties the pipe, once the polling thread has woken.
  void drain() const;

 private:
  UniqueFd read_;
  UniqueFd write_;
};

}  // namespace tagpush::net
