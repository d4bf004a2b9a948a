#include "net_printer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "common/system_text.h"

namespace sim {
namespace {

enum class Wake { kReady, kTimeout, kStop };

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error("net printer: " + what + ": " + tagpush::system_text(errno));
}

// Waits for `events` on `fd` (none when fd is -1) or for the stop signal, at most `ms`
// milliseconds (-1: no limit).
Wake wait_for(int fd, short events, int stop_fd, int ms) {
  pollfd entries[2] = {{stop_fd, POLLIN, 0}, {fd, events, 0}};
  for (;;) {
    int rc = ::poll(entries, fd >= 0 ? 2 : 1, ms);
    if (rc < 0 && errno == EINTR) continue;
    if (rc < 0) fail("poll");
    if (entries[0].revents != 0) return Wake::kStop;
    return rc == 0 ? Wake::kTimeout : Wake::kReady;
  }
}

// Moves the calling thread to the lowest real-time priority, where the system allows it; a
// refusal leaves it as it was.
void try_realtime() {
  sched_param lowest{};
  lowest.sched_priority = ::sched_get_priority_min(SCHED_FIFO);
  (void)::pthread_setschedparam(::pthread_self(), SCHED_FIFO, &lowest);
}

// Each printer takes its own address, spread by process id so that test processes running side
// by side do not meet; a taken address is skipped.
std::string next_candidate_address() {
  static std::atomic<uint32_t> counter{0};
  uint32_t n = (static_cast<uint32_t>(::getpid()) * 64u + counter++) % (250u * 250u * 250u);
  return "127." + std::to_string(n / 62500u + 1) + "." + std::to_string(n / 250u % 250u + 1) + "." +
         std::to_string(n % 250u + 1);
}

sockaddr_in address_of(const std::string& dotted) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(kNetPort);
  if (::inet_pton(AF_INET, dotted.c_str(), &address.sin_addr) != 1) fail("inet_pton " + dotted);
  return address;
}

int stream_socket() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) fail("socket");
  return fd;
}

void set_reuse(int fd) {
  int one = 1;
  if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) < 0) fail("SO_REUSEADDR");
}

bool bind_to(int fd, const std::string& dotted) {
  sockaddr_in address = address_of(dotted);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return true;
  if (errno == EADDRINUSE) return false;
  fail("bind " + dotted);
}

// Starts a connect to the printer's own port; true once it has completed within `ms`.
bool connect_within(int fd, const std::string& dotted, int ms) {
  sockaddr_in address = address_of(dotted);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return true;
  if (errno != EINPROGRESS) fail("connect " + dotted);
  pollfd entry{fd, POLLOUT, 0};
  if (::poll(&entry, 1, ms) <= 0) return false;
  int error = 0;
  socklen_t length = sizeof error;
  ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
  return error == 0;
}

// Whether the client still holds its side of the connection open: no end of stream (FIN) and no
// reset has come from it.
bool client_holds_open(int fd) {
  tcp_info info{};
  socklen_t length = sizeof info;
  if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) < 0) return false;
  return info.tcpi_state == TCP_ESTABLISHED;
}

}  // namespace

bool is_loopback_address(const std::string& address) {
  in_addr parsed{};
  return ::inet_pton(AF_INET, address.c_str(), &parsed) == 1 && (ntohl(parsed.s_addr) >> 24) == 127;
}

const char* ending_word(NetEnding ending) {
  switch (ending) {
    case NetEnding::kNone:
      return "none";
    case NetEnding::kEndOfStream:
      return "end of stream";
    case NetEnding::kReset:
      return "reset";
    case NetEnding::kEndOfStreamThenReset:
      return "end of stream, reset";
  }
  return "none";
}

NetAnswer answer_and_close(std::string text) {
  return NetAnswer{{NetStep{NetStep::Kind::kData, std::move(text), 0}}, true};
}

NetAnswer answer_and_wait(std::string text) {
  return NetAnswer{{NetStep{NetStep::Kind::kData, std::move(text), 0}}, false};
}

NetAnswer silence() {
  return NetAnswer{};
}

NetPrinter::NetPrinter(NetPrinterSpec printer_spec) : spec_(std::move(printer_spec)) {
  const auto before_listen = std::chrono::steady_clock::now();
  stop_fd_ = Fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  drain_fd_ = Fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  collect_fd_ = Fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (stop_fd_.get() < 0 || drain_fd_.get() < 0 || collect_fd_.get() < 0) fail("eventfd");
  const bool chosen = !spec_.address.empty();
  // Whatever a scenario says, the program under test is never sent elsewhere than loopback.
  if (chosen && !is_loopback_address(spec_.address)) {
    throw std::runtime_error("net printer: '" + spec_.address +
                             "' is not a dotted address in 127.0.0.0/8");
  }
  for (int attempt = 0;; ++attempt) {
    if (attempt == 1000) throw std::runtime_error("net printer: no free loopback address");
    std::string candidate = chosen ? spec_.address : next_candidate_address();
    if (take_port(candidate)) break;
    if (chosen) throw std::runtime_error("net printer: port 9100 of " + candidate + " is taken");
  }
  if (spec_.port == NetPort::kFullQueue) {
    // Connect until one connect no longer completes: the kernel then drops every further SYN,
    // and a client's connect runs into its own time limit.
    for (int i = 0;; ++i) {
      if (i == 16) throw std::runtime_error("net printer: the accept queue never filled");
      fillers_.emplace_back(stream_socket());
      if (!connect_within(fillers_.back().get(), address_, 200)) break;
    }
    return;
  }
  if (spec_.port == NetPort::kListening) {
    accepting_ = true;
    acceptor_ = std::thread([this, before_listen] { accept_loop(before_listen); });
  }
}

bool NetPrinter::take_port(const std::string& candidate) {
  const bool listening = spec_.port != NetPort::kClosed;
  Fd port(stream_socket());
  // A closed port only holds its address, without SO_REUSEADDR, so no other printer can listen
  // there behind it.
  if (listening) set_reuse(port.get());
  // Accepted connections inherit the size, and it must be set before the listen to count.
  if (spec_.receive_buffer > 0 &&
      ::setsockopt(port.get(), SOL_SOCKET, SO_RCVBUF, &spec_.receive_buffer, sizeof(int)) < 0) {
    fail("SO_RCVBUF");
  }
  if (!bind_to(port.get(), candidate)) return false;
  // Backlog 1 keeps the queue short, so a full queue is quick to reach.
  if (listening && ::listen(port.get(), 1) < 0) {
    if (errno == EADDRINUSE) return false;
    fail("listen");
  }
  port_fd_ = std::move(port);
  address_ = candidate;
  return true;
}

NetPrinter::~NetPrinter() {
  uint64_t one = 1;
  (void)!::write(stop_fd_.get(), &one, sizeof one);
  if (acceptor_.joinable()) acceptor_.join();
  for (std::thread& handler : handlers_) handler.join();
}

std::vector<NetConnection> NetPrinter::connections() {
  {
    // Never read: every connection waiting for the records goes on, and any that waits later.
    uint64_t one = 1;
    if (::write(collect_fd_.get(), &one, sizeof one) != sizeof one) fail("write eventfd");
  }
  std::unique_lock lock(mutex_);
  // A connection the client has finished with may not have been accepted yet: the accept
  // thread is asked to take every one still queued, and this waits until it has.
  if (accepting_) {
    const uint64_t ticket = ++drains_asked_;
    uint64_t one = 1;
    if (::write(drain_fd_.get(), &one, sizeof one) != sizeof one) fail("write eventfd");
    idle_.wait(lock, [&] { return drains_done_ >= ticket || !accepting_; });
  }
  idle_.wait(lock, [this] { return active_ == 0; });
  return records_;
}

void NetPrinter::accept_loop(std::chrono::steady_clock::time_point before_listen) {
  using Clock = std::chrono::steady_clock;
  // The queue is looked at every tick even without an event: a connection that comes has then
  // come after the last look that found the queue empty, however late this thread runs.
  constexpr int kTickMs = 5;
  int accepted = 0;
  bool last = false;
  Clock::time_point empty_at = before_listen;
  if (spec_.realtime) try_realtime();
  while (!last) {
    pollfd entries[3] = {
        {stop_fd_.get(), POLLIN, 0}, {drain_fd_.get(), POLLIN, 0}, {port_fd_.get(), POLLIN, 0}};
    if (::poll(entries, 3, kTickMs) < 0) {
      if (errno == EINTR) continue;
      fail("poll");
    }
    if (entries[0].revents != 0) break;
    uint64_t drain = 0;
    if (entries[1].revents != 0) {
      uint64_t count = 0;
      (void)!::read(drain_fd_.get(), &count, sizeof count);
      std::lock_guard lock(mutex_);
      drain = drains_asked_;
    }
    // Everything queued is taken each time, so that after this no connection made before the
    // drain was asked for is left behind.
    while (!last) {
      const Clock::time_point looked = Clock::now();
      Fd connection(::accept4(port_fd_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
      if (connection.get() < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
          empty_at = looked;
          break;
        }
        if (errno == ECONNABORTED || errno == EINTR || errno == EPROTO) continue;
        fail("accept");
      }
      const auto accepted_at = std::chrono::steady_clock::now();
      last = spec_.accept_limit > 0 && ++accepted == spec_.accept_limit;
      if (last) {
        // Nothing listens from now on; the address stays taken so that connects are refused.
        port_fd_ = Fd(stream_socket());
        set_reuse(port_fd_.get());
        if (!bind_to(port_fd_.get(), address_)) fail("rebind " + address_);
      }
      const size_t open_before = count_open_connections();
      size_t index;
      {
        std::lock_guard lock(mutex_);
        index = records_.size();
        records_.emplace_back();
        records_.back().open_before = open_before;
        records_.back().accepted = accepted_at;
        serving_.push_back(connection.get());
        ++active_;
      }
      handlers_.emplace_back(
          [this, fd = std::move(connection), index, came_after = empty_at]() mutable {
            serve(fd.get(), index, came_after);
            std::lock_guard lock(mutex_);
            records_[index].ended = std::chrono::steady_clock::now();
            // Forgotten before it closes, so that no later check looks at a reused descriptor.
            std::erase(serving_, fd.get());
            fd.reset();
            --active_;
            idle_.notify_all();
          });
    }
    if (drain > 0) {
      std::lock_guard lock(mutex_);
      drains_done_ = drain;
      idle_.notify_all();
    }
  }
  std::lock_guard lock(mutex_);
  accepting_ = false;
  idle_.notify_all();
}

size_t NetPrinter::count_open_connections() {
  // A close that the client made before this connection's connect may still be on its way
  // through the kernel: a connection counts only when it is still held open a little later.
  constexpr int kSettleMs = 20;
  std::vector<int> open;
  {
    std::lock_guard lock(mutex_);
    for (int fd : serving_) {
      if (client_holds_open(fd)) open.push_back(fd);
    }
  }
  if (open.empty()) return 0;
  if (wait_stop(-1, 0, kSettleMs)) return 0;
  std::lock_guard lock(mutex_);
  return static_cast<size_t>(std::count_if(open.begin(), open.end(), [this](int fd) {
    return std::find(serving_.begin(), serving_.end(), fd) != serving_.end() &&
           client_holds_open(fd);
  }));
}

void NetPrinter::append_received(size_t index, const char* data, size_t size) {
  std::lock_guard lock(mutex_);
  NetConnection& record = records_[index];
  record.received_count += size;
  size_t room = spec_.keep_at_most > 0
                    ? spec_.keep_at_most - std::min(spec_.keep_at_most, record.received.size())
                    : size;
  record.received.append(data, std::min(size, room));
}

void NetPrinter::note_silence(size_t index, std::chrono::steady_clock::duration silence) {
  std::lock_guard lock(mutex_);
  records_[index].longest_silence = std::max(records_[index].longest_silence, silence);
}

bool NetPrinter::wait_stop(int fd, short events, int ms) {
  return wait_for(fd, events, stop_fd_.get(), ms) == Wake::kStop;
}

// Plays the steps of an answer; false when the printer stopped, the connection broke or was
// reset on purpose (`reset` then says so). `asked_after` is a time before the line that the
// answer follows had arrived whole.
bool NetPrinter::play(int fd, size_t index, const NetAnswer& answer,
                      std::chrono::steady_clock::time_point asked_after, bool& reset) {
  using Clock = std::chrono::steady_clock;
  Clock::time_point had_bytes = asked_after;
  for (const NetStep& step : answer.steps) {
    switch (step.kind) {
      case NetStep::Kind::kData:
        if (!send_noting(fd, index, step.data, had_bytes)) return false;
        break;
      case NetStep::Kind::kGap:
        if (wait_stop(-1, 0, step.ms)) return false;
        break;
      case NetStep::Kind::kReset: {
        // Lingering for zero seconds turns the close into a reset.
        linger abort{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        // Closed here, by a fresh socket taking the descriptor's place, rather than when the
        // connection's thread ends: the silence before the reset is then known to its end.
        Fd stand_in(stream_socket());
        if (::dup3(stand_in.get(), fd, O_CLOEXEC) < 0) fail("dup3");
        note_silence(index, Clock::now() - had_bytes);
        reset = true;
        return false;
      }
      case NetStep::Kind::kTake:
        if (!take(fd, index, step)) return false;
        break;
      case NetStep::Kind::kCall:
        step.call();
        break;
      case NetStep::Kind::kTakeThrough:
        if (!take_through(fd, index, step.data)) return false;
        break;
      case NetStep::Kind::kTakeToEnd:
        while (receive(fd, index, SIZE_MAX, nullptr) > 0) {
        }
        break;
      case NetStep::Kind::kAwaitData:
        if (wait_stop(fd, POLLIN, -1)) return false;
        break;
      case NetStep::Kind::kAcknowledge: {
        int one = 1;
        if (::setsockopt(fd, IPPROTO_TCP, TCP_QUICKACK, &one, sizeof one) < 0) fail("TCP_QUICKACK");
        break;
      }
      case NetStep::Kind::kHalfClose:
        if (::shutdown(fd, SHUT_WR) < 0 && errno != ENOTCONN) fail("shutdown");
        break;
      case NetStep::Kind::kFlood:
        if (!flood(fd, index, step.bytes, had_bytes)) return false;
        break;
      case NetStep::Kind::kAwaitCollection:
        if (!await_collection(fd, index)) return false;
        break;
    }
  }
  return true;
}

// Waits for the records to be asked for; false when the printer stopped first.
bool NetPrinter::await_collection(int fd, size_t index) {
  // A reset that the client's end sent as it went may still be on its way through the kernel
  // when the records are asked for: after an end of stream, where no receive can show it, it is
  // waited for this long at most (a clean close sends nothing more, so there the wait is whole).
  constexpr int kResetOnItsWayMs = 500;
  if (wait_for(collect_fd_.get(), POLLIN, stop_fd_.get(), -1) == Wake::kStop) return false;
  int queued = 0;
  if (::ioctl(fd, FIONREAD, &queued) < 0) fail("FIONREAD");
  bool ended;
  {
    std::lock_guard lock(mutex_);
    records_[index].held_when_collected = static_cast<std::uint64_t>(queued);
    ended = records_[index].ending == NetEnding::kEndOfStream;
  }
  if (ended) {
    // POLLHUP and POLLERR come whatever is asked: the connection is gone entirely.
    if (wait_stop(fd, 0, kResetOnItsWayMs)) return false;
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error != 0) {
      std::lock_guard lock(mutex_);
      records_[index].ending = NetEnding::kEndOfStreamThenReset;
    }
  }
  return true;
}

void NetPrinter::note_ending(size_t index, NetEnding ending) {
  std::lock_guard lock(mutex_);
  if (records_[index].ending == NetEnding::kNone) records_[index].ending = ending;
}

// Sends `bytes` bytes of filler; false when the client has gone or the printer stopped.
bool NetPrinter::flood(int fd, size_t index, size_t bytes,
                       std::chrono::steady_clock::time_point& had_bytes) {
  static const std::string kFiller(65536, 'F');
  for (size_t done = 0; done < bytes; done += kFiller.size()) {
    const std::string_view piece = std::string_view(kFiller).substr(0, bytes - done);
    if (!send_noting(fd, index, piece, had_bytes)) return false;
  }
  return true;
}

// Sends every byte of `bytes`; false when the client has gone or the printer stopped. The
// silence the client may have seen is noted over-counted, never under-counted: from the latest
// time it surely still had bytes to come (`had_bytes`: before the connection came, or before a
// send that queued bytes or found the buffers full) to the return of the next send that queued
// bytes. A wait for the client to take more is no silence: full buffers are looked at again every
// few milliseconds, and each look that finds them full moves `had_bytes` on.
bool NetPrinter::send_noting(int fd, size_t index, std::string_view bytes,
                             std::chrono::steady_clock::time_point& had_bytes) {
  using Clock = std::chrono::steady_clock;
  constexpr int kFullBufferLookMs = 5;
  size_t done = 0;
  while (done < bytes.size()) {
    const Clock::time_point before = Clock::now();
    ssize_t sent = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (sent > 0) {
      note_silence(index, Clock::now() - had_bytes);
      had_bytes = before;
      done += static_cast<size_t>(sent);
    } else if (sent < 0 && (errno == EAGAIN || errno == EINTR)) {
      if (errno == EAGAIN) had_bytes = before;
      if (wait_stop(fd, POLLOUT, kFullBufferLookMs)) return false;
    } else {
      return false;  // the client has gone
    }
  }
  return true;
}

// Takes the bytes of a take step, paced when it has a duration; false when the client closed
// first or the printer stopped.
bool NetPrinter::take(int fd, size_t index, const NetStep& step) {
  using Clock = std::chrono::steady_clock;
  // Small pieces when paced, so that the client sees steady progress rather than bursts.
  constexpr size_t kPacedPiece = 16384;
  const Clock::time_point begin = Clock::now();
  size_t done = 0;
  while (done < step.bytes) {
    size_t most = step.bytes - done;
    if (step.ms > 0) {
      // Not before its share of the duration has passed: `done` bytes by done/bytes of it.
      auto due =
          begin +
          std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
              step.ms / 1000.0 * static_cast<double>(done) / static_cast<double>(step.bytes)));
      auto wait = std::chrono::ceil<std::chrono::milliseconds>(due - Clock::now()).count();
      if (wait > 0 && wait_stop(-1, 0, static_cast<int>(wait))) return false;
      most = std::min(most, kPacedPiece);
    }
    size_t got = receive(fd, index, most, nullptr);
    if (got == 0) return false;
    done += got;
  }
  return true;
}

// Takes bytes through the first `marker` that comes, peeking first so that nothing past it is
// taken; false when the client closed first or the printer stopped.
bool NetPrinter::take_through(int fd, size_t index, const std::string& marker) {
  if (marker.empty()) return true;
  std::string tail;  // the last bytes taken, where the marker may have begun
  char buffer[65536];
  for (;;) {
    if (wait_stop(fd, POLLIN, -1)) return false;
    ssize_t seen = ::recv(fd, buffer, sizeof buffer, MSG_PEEK);
    if (seen < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (seen <= 0) {
      note_ending(index, seen == 0 ? NetEnding::kEndOfStream : NetEnding::kReset);
      return false;
    }
    const std::string window = tail + std::string(buffer, static_cast<size_t>(seen));
    const size_t at = window.find(marker);
    size_t want = static_cast<size_t>(seen);
    if (at != std::string::npos) want = at + marker.size() - tail.size();
    size_t done = 0;
    while (done < want) {
      size_t got = receive(fd, index, want - done, nullptr);
      if (got == 0) return false;
      done += got;
    }
    if (at != std::string::npos) return true;
    tail = window.substr(window.size() - std::min(window.size(), marker.size() - 1));
  }
}

// Receives once, as receive with `first_line` does, and moves `line_absent` on to each look that
// found the line's end not there yet. The looks come every few milliseconds even when nothing
// arrives, so that `line_absent` stays within a tick of the line end's arrival however late the
// client sends its line, and is never after it.
size_t NetPrinter::receive_first_line(int fd, size_t index, std::string& first_line,
                                      std::chrono::steady_clock::time_point& line_absent) {
  using Clock = std::chrono::steady_clock;
  constexpr int kLookTickMs = 5;
  for (;;) {
    // Read before the look: what the look does not find had not arrived by then either.
    const Clock::time_point looked = Clock::now();
    const Wake wake = wait_for(fd, POLLIN, stop_fd_.get(), kLookTickMs);
    if (wake == Wake::kStop) return 0;
    if (wake == Wake::kTimeout) {
      line_absent = looked;
      continue;
    }
    char buffer[65536];
    const Clock::time_point peeked = Clock::now();
    ssize_t seen = ::recv(fd, buffer, sizeof buffer, MSG_PEEK);
    if (seen < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (seen <= 0) return 0;
    if (std::memchr(buffer, '\n', static_cast<size_t>(seen)) == nullptr) line_absent = peeked;
    return receive(fd, index, SIZE_MAX, &first_line);
  }
}

// Receives once, at most `most` bytes, and records them. With `first_line`, nothing past the
// first line feed is taken and what is taken is also added there, so that an answer's steps
// start right after the first line. Gives the count: 0 at the end of the stream, a failure or
// the stop signal.
size_t NetPrinter::receive(int fd, size_t index, size_t most, std::string* first_line) {
  char buffer[65536];
  for (;;) {
    if (wait_stop(fd, POLLIN, -1)) return 0;
    size_t want = std::min(most, sizeof buffer);
    if (first_line != nullptr) {
      ssize_t seen = ::recv(fd, buffer, want, MSG_PEEK);
      if (seen < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (seen <= 0) {
        note_ending(index, seen == 0 ? NetEnding::kEndOfStream : NetEnding::kReset);
        return 0;
      }
      const void* feed = std::memchr(buffer, '\n', static_cast<size_t>(seen));
      want = feed != nullptr ? static_cast<size_t>(static_cast<const char*>(feed) - buffer) + 1
                             : static_cast<size_t>(seen);
    }
    ssize_t got = ::recv(fd, buffer, want, 0);
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (got <= 0) {
      note_ending(index, got == 0 ? NetEnding::kEndOfStream : NetEnding::kReset);
      return 0;
    }
    append_received(index, buffer, static_cast<size_t>(got));
    if (first_line != nullptr) first_line->append(buffer, static_cast<size_t>(got));
    return static_cast<size_t>(got);
  }
}

void NetPrinter::serve(int fd, size_t index, std::chrono::steady_clock::time_point came_after) {
  if (spec_.realtime) try_realtime();
  std::string first;
  // A time before the first line's end arrived: the answer's silence counts from here, so that
  // what the client does before its line ends (a delay between its connect and its query) is
  // never taken for the printer's silence.
  std::chrono::steady_clock::time_point line_absent = came_after;
  while (first.find('\n') == std::string::npos) {
    if (spec_.keep_at_most > 0 && first.size() >= spec_.keep_at_most) break;  // print data
    if (receive_first_line(fd, index, first, line_absent) == 0) return;
  }
  std::string line = first.substr(0, first.find('\n'));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  const NetAnswer& answer = line == kNetSerialQuery   ? spec_.serial
                            : line == kNetConfigQuery ? spec_.config
                                                      : spec_.print;
  bool reset = false;
  bool played = play(fd, index, answer, line_absent, reset);
  if (reset || (played && answer.close_after)) return;
  while (receive(fd, index, SIZE_MAX, nullptr) > 0) {
  }
}

}  // namespace sim
