#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/unique_fd.h"

// A simulated network label printer on port 9100 of a loopback address of its own.
namespace sim {

/// The serial query a network printer answers, without its line end.
inline constexpr const char* kNetSerialQuery =
    "OUT \"SERIAL = \";GETSETTING$(\"SYSTEM\",\"INFORMATION\",\"SERIAL\")";
/// The configuration-dump query, without its line end.
inline constexpr const char* kNetConfigQuery = "ALLCONFIG";
/// The port the printers listen on.
inline constexpr int kNetPort = 9100;

/// One step of a network printer's answer.
struct NetStep {
  enum class Kind {
    kData,   ///< send `data`
    kGap,    ///< wait `ms` milliseconds
    kReset,  ///< abort the connection with a reset (RST) and stop
    kTake,   ///< take (receive and record) `bytes` more bytes, spread evenly over `ms`
             ///< milliseconds (0: as they come); fewer when the client closes first
    kCall,   ///< run `call` on the connection's thread: a test's own step at a known point of
             ///< the exchange, such as changing the label file after the printer took some

    /// Take bytes up to and including the first `data` that comes from here on, and nothing
    /// past it (fewer when the client closes first).
    kTakeThrough,
    /// Take every byte until the client's end of stream.
    kTakeToEnd,
    /// Wait, taking nothing, until there are bytes to take (or the client's end of stream).
    kAwaitData,
    /// Have the printer's TCP send at once the acknowledgement it holds back for a while
    /// (TCP_QUICKACK), as a stack that never delays it; it can only once every byte received
    /// has been taken.
    kAcknowledge,
    /// Close the printer's sending side (its end of stream), and read on.
    kHalfClose,
    /// Send `bytes` bytes of filler as fast as the client takes them (fewer when it closes or
    /// resets first), never held whole here: an answer too large for any client.
    kFlood,
    /// Wait, taking nothing, until the records are asked for (NetPrinter::connections(), once
    /// the program under test has ended), and note the bytes then waiting to be taken
    /// (NetConnection::held_when_collected); a reset that came after the client's end of
    /// stream is noted here too (NetEnding::kEndOfStreamThenReset).
    kAwaitCollection,
  };
  Kind kind = Kind::kData;
  std::string data;
  int ms = 0;
  size_t bytes = 0;
  std::function<void()> call = {};
};

/// How the printer answers one kind of query.
struct NetAnswer {
  /// The steps, in order; none means silence.
  std::vector<NetStep> steps;
  /// After the last step: close the connection (true), or stay open and silent until the
  /// client leaves (false).
  bool close_after = false;
};

/// Tells whether `address` is a dotted IPv4 address in 127.0.0.0/8, the only place a simulated
/// network printer may be.
bool is_loopback_address(const std::string& address);

/// An answer sent whole, then the connection closed.
NetAnswer answer_and_close(std::string text);
/// An answer sent whole, then silence with the connection left open.
NetAnswer answer_and_wait(std::string text);
/// Silence, with the connection left open.
NetAnswer silence();

/// What happens at the printer's port.
enum class NetPort {
  kListening,  ///< a printer accepts connections and answers
  kClosed,     ///< nothing listens: connects are refused
  kFullQueue,  ///< a listener whose accept queue is full: connects go unanswered and time out
};

/// How one simulated network printer behaves.
struct NetPrinterSpec {
  /// The dotted address to serve, which must lie in 127.0.0.0/8; empty: one of its own, chosen
  /// so that printers of tests running side by side do not meet.
  std::string address = {};
  NetPort port = NetPort::kListening;
  /// The answer to the serial query.
  NetAnswer serial = silence();
  /// The answer to the configuration dump.
  NetAnswer config = silence();
  /// What the printer does once the first line of print data has arrived (every byte is
  /// recorded either way): by default nothing, reading on until the client closes.
  NetAnswer print = silence();
  /// When above 0, the port closes right after this many connections have been accepted, so
  /// later connects are refused.
  int accept_limit = 0;
  /// When above 0, the receive buffer size (SO_RCVBUF) asked for each connection: small, it
  /// makes a client's data back up on the client's side instead of waiting here.
  int receive_buffer = 0;
  /// When above 0, each connection keeps only its first this many bytes in `received` and counts
  /// the rest (NetConnection::received_count): for data larger than memory. The first line
  /// (which picks the answer) is then looked for in those bytes only.
  size_t keep_at_most = 0;
  /// The printer's threads (its accept and its connections) run at a real-time priority where
  /// the system allows it (root, or a real-time limit above 0; otherwise they run as usual), so
  /// that a busy machine cannot hold back an answer whose point is its pace: only for answers
  /// that mostly wait (a drip), never for a flood. `longest_silence` still tells what happened.
  bool realtime = false;
};

/// How the client ended a connection, as the printer saw it.
enum class NetEnding {
  kNone,                  ///< not seen: the printer ended it itself, or was stopped first
  kEndOfStream,           ///< a receive gave the client's end of stream (a close or half-close)
  kReset,                 ///< a receive failed: the client reset the connection
  kEndOfStreamThenReset,  ///< the end of stream, then a reset (seen by kAwaitCollection only)
};

/// The word for `ending` in reports: "none", "end of stream", "reset", "end of stream, reset".
const char* ending_word(NetEnding ending);

/// What one connection brought.
struct NetConnection {
  /// Every byte received, in order.
  std::string received;
  /// How many bytes were received, kept or not (NetPrinterSpec::keep_at_most).
  std::uint64_t received_count = 0;
  /// The longest silence of the printer while it played an answer, as the client may have seen
  /// it, never less: from before the end of the client's first line arrived (the query's line
  /// end, after which the answer starts) to the answer's first data, between two pieces of data,
  /// and up to a reset step. The printer's own pace only: the client's delay before its line
  /// ends does not count. A busy machine can hold this simulator back (its looks as well as its
  /// sends); a test whose point is a steady or prompt answer reads here whether it was one.
  std::chrono::steady_clock::duration longest_silence{};
  /// How many earlier connections the client still held open when this one was accepted (each
  /// seen established then and again a little later, so that a close still on its way through
  /// the kernel is not counted). Many printers serve one connection at a time.
  size_t open_before = 0;
  /// When the printer accepted the connection, and when it was done with it (the client's end
  /// of stream, a reset, or the printer's own close).
  std::chrono::steady_clock::time_point accepted{};
  std::chrono::steady_clock::time_point ended{};
  /// How the client ended it: the first end of stream or failed receive that the printer met.
  NetEnding ending = NetEnding::kNone;
  /// The bytes that were waiting to be taken when a kAwaitCollection step ended.
  std::uint64_t held_when_collected = 0;
};

/// A running simulated printer: it takes an address of its own in 127.0.0.0/8, serves on a
/// thread, one thread per connection (its first line decides: serial query, configuration dump,
/// or else print data; an answer's steps start right after that line), and stops when it goes.
class NetPrinter {
 public:
  explicit NetPrinter(NetPrinterSpec printer_spec);
  ~NetPrinter();
  NetPrinter(const NetPrinter&) = delete;
  NetPrinter& operator=(const NetPrinter&) = delete;

  /// The dotted loopback address the printer serves.
  const std::string& address() const { return address_; }

  /// The records of every connection, in order of acceptance. Meant for after the program under
  /// test has exited: its connections are then complete, though maybe still waiting to be
  /// accepted, so every one still in the accept queue is accepted first, and every connection is
  /// waited for until it has been read to its end.
  std::vector<NetConnection> connections();

 private:
  using Fd = tagpush::UniqueFd;

  /// Takes port 9100 of `candidate` as the printer_spec says; false when it is taken.
  bool take_port(const std::string& candidate);
  void accept_loop(std::chrono::steady_clock::time_point before_listen);
  void serve(int fd, size_t index, std::chrono::steady_clock::time_point came_after);
  size_t receive(int fd, size_t index, size_t most, std::string* first_line);
  size_t receive_first_line(int fd, size_t index, std::string& first_line,
                            std::chrono::steady_clock::time_point& line_absent);
  bool play(int fd, size_t index, const NetAnswer& answer,
            std::chrono::steady_clock::time_point asked_after, bool& reset);
  void note_silence(size_t index, std::chrono::steady_clock::duration silence);
  bool take(int fd, size_t index, const NetStep& step);
  bool flood(int fd, size_t index, size_t bytes, std::chrono::steady_clock::time_point& had_bytes);
  bool send_noting(int fd, size_t index, std::string_view bytes,
                   std::chrono::steady_clock::time_point& had_bytes);
  bool take_through(int fd, size_t index, const std::string& marker);
  bool wait_stop(int fd, short events, int ms);
  bool await_collection(int fd, size_t index);
  void note_ending(size_t index, NetEnding ending);
  void append_received(size_t index, const char* data, size_t size);
  size_t count_open_connections();

  NetPrinterSpec spec_;
  std::string address_;
  Fd port_fd_;   // the listener, or a bound socket that only keeps the address taken
  Fd stop_fd_;   // an eventfd that wakes every thread when the printer goes
  Fd drain_fd_;  // an eventfd that asks the accept thread to empty the accept queue
  Fd collect_fd_;  // an eventfd, readable for good once the records have been asked for
  std::vector<Fd> fillers_;
  std::thread acceptor_;

  std::mutex mutex_;
  std::condition_variable idle_;
  std::vector<NetConnection> records_;
  std::vector<int> serving_;  // the descriptors of the connections being served
  std::vector<std::thread> handlers_;
  int active_ = 0;
  bool accepting_ = false;  // the accept thread runs
  uint64_t drains_asked_ = 0;
  uint64_t drains_done_ = 0;  // the latest drain asked before the accept queue was last emptied
};

}  // namespace sim
