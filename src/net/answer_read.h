#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "net/tcp_socket.h"

// Reading a network printer's answer to a query: it ends when the printer closes or falls silent.
namespace tagpush::net {

/// The silence that ends an answer: the read stops once it has lasted MORE than this.
inline constexpr std::chrono::milliseconds kQuietPeriod{100};
/// The largest single receive.
inline constexpr size_t kLargestReceive = 4096;
/// The largest answer accepted; a printer that sends more fails the exchange.
inline constexpr size_t kLargestAnswer = size_t{16} << 20;
/// The deadline of one whole exchange, from the connect to the answer's end.
inline constexpr Seconds kExchangeDeadline{10.0};

/// The read of one answer in steps that never wait, so that one loop can read many answers at
/// once: between two steps the caller waits until the socket is readable or `due()` has come.
/// The answer ends when the peer closes or more than its quiet period (kQuietPeriod unless
/// given) passes without data, timed from the read's start before any data arrives.
class AnswerRead {
 public:
  using Clock = std::chrono::steady_clock;

  /// Starts the read now (the quiet period runs from here); the answer must have ended within
  /// `deadline` from `start`, the exchange's start. A silence of more than `quiet` ends it.
  AnswerRead(Seconds deadline, Clock::time_point start, Clock::duration quiet = kQuietPeriod);

  /// Receives everything `socket` holds now, or at least `most` bytes of it when it holds more
  /// (the step is then due again at once: one peer that keeps sending cannot hold a loop that
  /// serves others). True once the answer has ended; otherwise `due()` tells by when to step
  /// again. Throws SocketError on a failed receive, an answer past kLargestAnswer, or an answer
  /// that has not ended by the deadline.
  bool step(TcpSocket& socket, size_t most = static_cast<size_t>(-1));

  /// Moves the deadline on by `by`: time in which the caller chose not to read.
  void postpone(Clock::duration by) { end_ += by; }

  /// When the next step is due at the latest (when nothing arrives before).
  Clock::time_point due() const { return due_; }

  /// The answer's raw bytes so far; the whole answer once step has returned true.
  std::string& bytes() { return bytes_; }

 private:
  Seconds deadline_;
  Clock::duration quiet_;
  Clock::time_point end_;
  Clock::time_point last_data_;
  Clock::time_point due_;
  std::string bytes_;
};

}  // namespace tagpush::net
