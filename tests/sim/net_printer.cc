#include "net_printer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace sim {
namespace {

enum class Wake { kReady, kTimeout, kStop };

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error("net printer: " + what + ": " + std::strerror(errno));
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

}  // namespace

bool is_loopback_address(const std::string& address) {
  in_addr parsed{};
  return ::inet_pton(AF_INET, address.c_str(), &parsed) == 1 && (ntohl(parsed.s_addr) >> 24) == 127;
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
  stop_fd_ = Fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (stop_fd_.get() < 0) fail("eventfd");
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
  if (spec_.port == NetPort::kListening) acceptor_ = std::thread([this] { accept_loop(); });
}

bool NetPrinter::take_port(const std::string& candidate) {
  const bool listening = spec_.port != NetPort::kClosed;
  Fd port(stream_socket());
  // A closed port only holds its address, without SO_REUSEADDR, so no other printer can listen
  // there behind it.
  if (listening) set_reuse(port.get());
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
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return active_ == 0; });
  return records_;
}

void NetPrinter::accept_loop() {
  int accepted = 0;
  for (;;) {
    if (wait_for(port_fd_.get(), POLLIN, stop_fd_.get(), -1) == Wake::kStop) return;
    Fd connection(::accept4(port_fd_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
    if (connection.get() < 0) continue;
    size_t index;
    {
      std::lock_guard lock(mutex_);
      index = records_.size();
      records_.emplace_back();
      ++active_;
    }
    bool last = spec_.accept_limit > 0 && ++accepted == spec_.accept_limit;
    if (last) {
      // Nothing listens from now on; the address stays taken so that connects are refused.
      port_fd_ = Fd(stream_socket());
      set_reuse(port_fd_.get());
      if (!bind_to(port_fd_.get(), address_)) fail("rebind " + address_);
    }
    handlers_.emplace_back([this, fd = std::move(connection), index]() mutable {
      serve(std::move(fd), index);
      std::lock_guard lock(mutex_);
      --active_;
      idle_.notify_all();
    });
    if (last) return;
  }
}

void NetPrinter::append_received(size_t index, const char* data, size_t size) {
  std::lock_guard lock(mutex_);
  records_[index].received.append(data, size);
}

bool NetPrinter::wait_stop(int fd, short events, int ms) {
  return wait_for(fd, events, stop_fd_.get(), ms) == Wake::kStop;
}

// Plays the steps of an answer; false when the printer stopped, the connection broke or was
// reset on purpose (`reset` then says so).
bool NetPrinter::play(int fd, const NetAnswer& answer, bool& reset) {
  for (const NetStep& step : answer.steps) {
    switch (step.kind) {
      case NetStep::Kind::kData: {
        size_t done = 0;
        while (done < step.data.size()) {
          ssize_t sent = ::send(fd, step.data.data() + done, step.data.size() - done, MSG_NOSIGNAL);
          if (sent > 0) {
            done += static_cast<size_t>(sent);
          } else if (sent < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (wait_stop(fd, POLLOUT, -1)) return false;
          } else {
            return false;  // the client has gone
          }
        }
        break;
      }
      case NetStep::Kind::kGap:
        if (wait_stop(-1, 0, step.ms)) return false;
        break;
      case NetStep::Kind::kReset: {
        // Lingering for zero seconds turns the close into a reset.
        linger abort{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        reset = true;
        return false;
      }
    }
  }
  return true;
}

void NetPrinter::serve(Fd connection, size_t index) {
  int fd = connection.get();
  std::string first;
  char buffer[65536];
  bool open = true;
  // Receives once, recording; false at the end of the stream, a failure or the stop signal.
  auto receive = [&]() {
    if (wait_stop(fd, POLLIN, -1)) return false;
    ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got < 0) return errno == EAGAIN || errno == EINTR;
    if (got == 0) return false;
    append_received(index, buffer, static_cast<size_t>(got));
    if (first.find('\n') == std::string::npos) first.append(buffer, static_cast<size_t>(got));
    return true;
  };
  while (open && first.find('\n') == std::string::npos) open = receive();
  if (!open) return;
  std::string line = first.substr(0, first.find('\n'));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  const NetAnswer& answer = line == kNetSerialQuery   ? spec_.serial
                            : line == kNetConfigQuery ? spec_.config
                                                      : spec_.print;
  bool reset = false;
  bool played = play(fd, answer, reset);
  if (reset || (played && answer.close_after)) return;
  while (receive()) {
  }
}

}  // namespace sim
