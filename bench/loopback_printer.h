#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/unique_fd.h"

// A network printer on port 9100 of a loopback address, lean enough for large labels: it counts
// print data instead of keeping it, and notes when each connection was accepted, answered and
// closed, so the bench can time the client from the printer's side.
namespace bench {

/// How the printer answers the serial query.
struct PrinterSetup {
  /// The whole answer to the serial query.
  std::string serial_answer = "SERIAL = K4817R000777W\r\n";
  /// After the answer: close the connection (true), or stay open and silent until the client
  /// leaves (false).
  bool close_after_answer = true;
  /// When above 0, a print connection is closed as soon as this many bytes of it have arrived,
  /// without waiting for the client's end of stream: a printer that closes at once.
  size_t close_after_print_bytes = 0;
};

/// What one connection brought, with times on the monotonic clock (now_seconds()).
struct ConnectionRecord {
  bool query = false;      ///< its first line was the serial query
  size_t bytes = 0;        ///< every byte received, counted
  double accepted_at = 0;  ///< when the printer accepted it
  double answered_at = 0;  ///< when the answer's last byte went out (queries only)
  double closed_at = 0;    ///< when the printer closed it
};

/// A running printer: one thread serves every connection with poll; it stops when it goes.
class LoopbackPrinter {
 public:
  explicit LoopbackPrinter(PrinterSetup setup);
  ~LoopbackPrinter();
  LoopbackPrinter(const LoopbackPrinter&) = delete;
  LoopbackPrinter& operator=(const LoopbackPrinter&) = delete;

  /// The dotted loopback address it serves (in 127.0.0.0/8).
  const std::string& address() const { return address_; }

  /// Waits until at least `count` connections have been accepted and every one has ended (or
  /// `limit_seconds` have passed), then hands over their records, in order of acceptance, and
  /// forgets them.
  std::vector<ConnectionRecord> take(size_t count, double limit_seconds);

 private:
  using Fd = tagpush::UniqueFd;
  struct Open;

  void serve();
  /// Reads what `open` has; false once the connection is done with.
  bool receive(Open& open);
  void finish(Open& open);

  PrinterSetup setup_;
  std::string address_;
  Fd listener_;
  Fd stop_fd_;
  std::thread server_;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<ConnectionRecord> records_;
  size_t active_ = 0;
};

}  // namespace bench
