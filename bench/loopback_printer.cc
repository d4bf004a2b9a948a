/*
 * Runs a small TCP printer on a thread of its own, which polls a stop event, the listener and the
 * open connections. Each accepted connection gets a record, which the thread updates as data
 * arrives, an answer goes out or the connection closes. The thread and the caller of take() share
 * the records and the count of active connections under one mutex; the open connections themselves
 * belong to the thread alone.
 */
#include "loopback_printer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "measure.h"
#include "net_printer.h"

namespace bench {
namespace {

// Large reads keep the printer's own cost small next to the client's.
constexpr size_t kReadSize = size_t{256} << 10;
// A first line longer than this is print data, whatever follows.
constexpr size_t kLongestQuery = 4096;

// Reads errno, so it has to be called directly after the call that failed.
[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error("loopback printer: " + what + ": " + std::strerror(errno));
}

// Binds port 9100 of `dotted` and listens; false when the address is taken.
bool listen_on(int fd, const std::string& dotted) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(sim::kNetPort);
  if (::inet_pton(AF_INET, dotted.c_str(), &address.sin_addr) != 1) fail("inet_pton " + dotted);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    if (errno == EADDRINUSE) return false;
    fail("bind " + dotted);
  }
  if (::listen(fd, 16) != 0) fail("listen");
  return true;
}

}  // namespace

struct LoopbackPrinter::Open {
  Fd fd;
  // Place of its record in records_; an index, because push_back may move the records.
  size_t index = 0;
  std::string first;        // the first line, while it is still coming
  bool first_done = false;  // the first line has been seen (or was too long to be a query)
  bool query = false;       // its first line was the serial query
};

LoopbackPrinter::LoopbackPrinter(PrinterSetup setup) : setup_(std::move(setup)) {
  stop_fd_ = Fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (stop_fd_.get() < 0) fail("eventfd");
  // An address of its own, away from the ones the test suite's printers spread over (127.1 to
  // 127.250); spread by process id, so that two benches running side by side do not meet.
  static uint32_t counter = 0;
  const auto start = static_cast<uint32_t>(::getpid()) * 256u;
  for (uint32_t attempt = 0;; ++attempt) {
    if (attempt == 1000) throw std::runtime_error("loopback printer: no free loopback address");
    // n stays below 62500, so both last octets run from 1 to 250: n = 256 gives 127.254.2.7. The
    // counter carries over between printers, so a later one starts past the addresses already
    // tried. It has no lock, so printers must be constructed by one thread at a time.
    const uint32_t n = (start + counter++) % (250u * 250u);
    std::string candidate =
        "127.254." + std::to_string(n / 250u + 1) + "." + std::to_string(n % 250u + 1);
    if (!sim::is_loopback_address(candidate))
      throw std::runtime_error("not loopback: " + candidate);
    Fd fd(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (fd.get() < 0) fail("socket");
    int one = 1;
    ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (listen_on(fd.get(), candidate)) {
      listener_ = std::move(fd);
      address_ = candidate;
      break;
    }
  }
  // Started last, since serve() uses the listener and the stop event at once.
  server_ = std::thread([this] { serve(); });
}

LoopbackPrinter::~LoopbackPrinter() {
  uint64_t one = 1;
  (void)!::write(stop_fd_.get(), &one, sizeof one);
  // The write above makes the stop event readable and wakes poll. The thread must have ended
  // before the members it uses are destroyed.
  server_.join();
}

std::vector<ConnectionRecord> LoopbackPrinter::take(size_t count, double limit_seconds) {
  std::unique_lock lock(mutex_);
  // The count alone would not do: a record is added at accept, but its byte count and closing time
  // are complete only once the connection has ended.
  changed_.wait_for(lock, std::chrono::duration<double>(limit_seconds),
                    [&] { return records_.size() >= count && active_ == 0; });
  std::vector<ConnectionRecord> taken;
  taken.swap(records_);
  return taken;
}

void LoopbackPrinter::finish(Open& open) {
  // Closed first and timed second, so closed_at is never earlier than the close; the clock is read
  // before locking, so a wait for the mutex does not count.
  open.fd.reset();
  const double closed = now_seconds();
  std::lock_guard lock(mutex_);
  records_[open.index].closed_at = closed;
  --active_;
  changed_.notify_all();
}

bool LoopbackPrinter::receive(Open& open) {
  static thread_local std::unique_ptr<char[]> buffer(new char[kReadSize]);
  ssize_t got = ::recv(open.fd.get(), buffer.get(), kReadSize, 0);
  // Nothing to read yet, or an interrupted call, keeps the connection; other errors end it just as
  // an end of stream does.
  if (got < 0) return errno == EAGAIN || errno == EINTR;
  if (got == 0) return false;
  const auto size = static_cast<size_t>(got);
  bool answer = false;
  if (!open.first_done) {
    // The first line may come in several reads, so its pieces are joined until a line feed or the
    // length limit settles what it is.
    open.first.append(buffer.get(), std::min(size, kLongestQuery));
    size_t end = open.first.find('\n');
    if (end != std::string::npos || open.first.size() >= kLongestQuery) {
      open.first_done = true;
      std::string line = open.first.substr(0, end);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      answer = line == sim::kNetSerialQuery;
      open.first.clear();
    }
  }
  size_t total = 0;
  {
    std::lock_guard lock(mutex_);
    total = records_[open.index].bytes += size;
    if (answer) records_[open.index].query = true;
  }
  if (!answer) {
    // With a limit of 65536, a total of 40000 keeps the connection open and 65536 ends it. A limit
    // of 0 turns this off, and query connections are exempt.
    return setup_.close_after_print_bytes == 0 || open.query ||
           total < setup_.close_after_print_bytes;
  }
  open.query = true;
  // The answer is a few bytes: it fits the socket's buffer at once.
  const std::string& text = setup_.serial_answer;
  // MSG_NOSIGNAL turns a client that has left into an error here instead of a SIGPIPE that could
  // end the process. A partial send also ends the connection, leaving answered_at at 0.
  if (::send(open.fd.get(), text.data(), text.size(), MSG_NOSIGNAL) !=
      static_cast<ssize_t>(text.size())) {
    return false;
  }
  const double answered = now_seconds();
  {
    std::lock_guard lock(mutex_);
    records_[open.index].answered_at = answered;
  }
  return !setup_.close_after_answer;
}

void LoopbackPrinter::serve() {
  std::vector<Open> connections;
  std::vector<pollfd> entries;
  for (;;) {
    // Rebuilt on every turn, with the connections in order after the two fixed entries:
    // connections[i] is polled as entries[i + 2].
    entries.assign({{stop_fd_.get(), POLLIN, 0}, {listener_.get(), POLLIN, 0}});
    for (const Open& open : connections) entries.push_back({open.fd.get(), POLLIN, 0});
    if (::poll(entries.data(), entries.size(), -1) < 0) {
      if (errno == EINTR) continue;
      fail("poll");
    }
    if (entries[0].revents != 0) break;
    std::vector<Open> kept;
    for (size_t i = 0; i < connections.size(); ++i) {
      Open& open = connections[i];
      if (entries[i + 2].revents != 0 && !receive(open)) {
        finish(open);
        continue;
      }
      kept.push_back(std::move(open));
    }
    connections = std::move(kept);
    // New connections are taken after the loop above, so entries and connections still match
    // there. One accept per turn is enough, as poll reports the listener again while others wait.
    if (entries[1].revents != 0) {
      Fd fd(::accept4(listener_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
      if (fd.get() < 0) continue;
      const double accepted = now_seconds();
      Open open;
      open.fd = std::move(fd);
      {
        std::lock_guard lock(mutex_);
        open.index = records_.size();
        records_.push_back(ConnectionRecord{false, 0, accepted, 0, 0});
        ++active_;
      }
      connections.push_back(std::move(open));
    }
  }
  // Connections still open at the stop get their closing time too, and the active count returns to
  // 0.
  for (Open& open : connections) finish(open);
}

}  // namespace bench
