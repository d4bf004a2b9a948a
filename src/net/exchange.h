#pragma once

#include <netinet/in.h>
#include <poll.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "net/answer_read.h"
#include "net/tcp_socket.h"

// One query exchange with a network printer (connect, send the command, read the answer), in
// steps that never wait, so that one poll loop can run many exchanges at once.
namespace tagpush::net {

/// Time limit of a query's connect and of its send, when the caller gives none.
inline constexpr Seconds kQueryTimeout{0.25};
/// The most an exchange receives in one step, unless allowed otherwise: a peer that keeps
/// sending then holds a loop over many exchanges for one turn at a time.
inline constexpr size_t kReadTurn = size_t{64} << 10;
/// How often an exchange that found no descriptor free tries again.
inline constexpr std::chrono::milliseconds kDescriptorRetry{10};

/// A query exchange under way: it connects to the printer, sends the command with CR LF, reads
/// the answer to its end and closes the connection. Every failure of the socket layer ends it
/// with no answer and the failure's text; it never throws one.
class Exchange {
 public:
  using Clock = std::chrono::steady_clock;

  /// Starts the exchange of `command` with (`address`): the connect begins at once and, with
  /// the send, is bounded by `timeout`; the whole exchange by kExchangeDeadline from now. When
  /// the process has no descriptor free for the connection, it waits for one (trying again every
  /// kDescriptorRetry, for up to kExchangeDeadline) and the limits run from the connect. A silence
  /// of more than `quiet` ends the answer.
  Exchange(const sockaddr_in& address, std::string_view command, Seconds timeout = kQueryTimeout,
           Clock::duration quiet = kQuietPeriod);

  /// An exchange whose command has already gone out over `socket`: only the answer is left to
  /// read, which must end within `deadline` from `start`; a silence of more than `quiet` ends it.
  Exchange(TcpSocket socket, Seconds deadline, Clock::time_point start,
           Clock::duration quiet = kQuietPeriod);

  /// Whether it has ended, with an answer or a failure.
  bool done() const { return stage_ == Stage::kDone; }

  /// What to poll for: its descriptor and the events that move it on (a negative descriptor
  /// once done).
  pollfd watch() const;

  /// When it must be stepped at the latest, absent any event.
  Clock::time_point due() const;

  /// Does what can be done now without waiting: finishes the connect and sends, or receives.
  void step();

  /// How much the next steps may receive each (kReadTurn unless told), 0 to stop reading: the
  /// printer's bytes then wait in the connection (its sending slows down), and the time in
  /// which this exchange may not read does not count against its deadline.
  void allow(size_t most);

  /// Whether it waits for a descriptor: none was free when it came to connect.
  bool awaiting_descriptor() const { return stage_ == Stage::kAwaitingDescriptor; }
  /// Whether it holds a connection, which it closes when it ends.
  bool holds_connection() const { return socket_.has_value(); }
  /// Ends the wait for a descriptor with the failure that began it ("Too many open files"):
  /// for when nothing of this process's own will close one.
  void stop_awaiting_descriptor();
  /// The bytes of the answer that it holds while it reads.
  size_t held() { return read_ ? read_->bytes().size() : 0; }

  /// Once done: the answer decoded as UTF-8 with invalid bytes dropped, untrimmed (it may be
  /// empty), or none when the exchange failed.
  const std::optional<std::string>& answer() const { return answer_; }

  /// Once failed: the socket layer's description of the failure.
  const std::string& failure() const { return failure_; }

 private:
  enum class Stage { kAwaitingDescriptor, kConnecting, kReading, kDone };

  void begin_connect();
  void begin_reading();
  void fail(std::string text);

  Stage stage_ = Stage::kConnecting;
  std::string line_;
  sockaddr_in address_{};
  Seconds timeout_{};
  Clock::duration quiet_ = kQuietPeriod;
  Clock::time_point start_;
  Clock::time_point connect_due_;  // or, awaiting a descriptor, when to try again
  Clock::time_point awaiting_end_;
  size_t allowance_ = kReadTurn;
  Clock::time_point paused_at_;
  std::optional<TcpSocket> socket_;
  std::optional<AnswerRead> read_;
  std::optional<std::string> answer_;
  std::string failure_;
  std::string awaiting_failure_;  // why it waits for a descriptor
};

/// Waits until one of the exchanges not yet done can move on (its descriptor is ready or it is
/// due) or `wake_fd` is readable (none when negative), and steps every exchange that can.
/// Without exchanges it waits for `wake_fd` alone. Returns whether `wake_fd` was readable.
bool step_when_ready(std::span<Exchange* const> exchanges, int wake_fd = -1);

/// Runs `exchange` to its end.
void run_to_end(Exchange& exchange);

}  // namespace tagpush::net
