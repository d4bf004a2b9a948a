#pragma once

// A stop signal that ends the program while a label goes out resets the print connection, so
// that the printer never takes the cut label for a whole one.
namespace tagpush::net {

/// While it lives, a stop signal (SIGTERM, SIGINT, SIGHUP, SIGQUIT: each one that is neither
/// ignored nor blocked) that arrives first makes the connection `fd` end with a reset when the
/// program ends, then ends the program as the signal would have. The handler only sets the
/// socket's linger time to zero (setsockopt is safe in a handler) and raises the signal again
/// with its former disposition: the system's close at the program's end sends the reset. One at
/// a time, in the thread that prints; going away puts the dispositions back.
class StopResetsPrint {
 public:
  explicit StopResetsPrint(int fd);
  ~StopResetsPrint();
  StopResetsPrint(const StopResetsPrint&) = delete;
  StopResetsPrint& operator=(const StopResetsPrint&) = delete;

  /// The print has succeeded: a stop signal from here on ends the program without the reset.
  void forget();
};

}  // namespace tagpush::net
