#include "net/exchange.h"

#include <cerrno>
#include <vector>

#include "common/text.h"
#include "net/socket_error.h"
#include "printer/commands.h"

namespace tagpush::net {

Exchange::Exchange(const sockaddr_in& address, std::string_view command, Seconds timeout,
                   Clock::duration quiet)
    : line_(command), address_(address), timeout_(timeout), quiet_(quiet), start_(Clock::now()) {
  line_ += printer::kNetworkLineEnd;
  awaiting_end_ = start_ + std::chrono::duration_cast<Clock::duration>(kExchangeDeadline);
  begin_connect();
  if (stage_ == Stage::kConnecting) step();
}

void Exchange::begin_connect() {
  const Clock::time_point now = Clock::now();
  try {
    socket_.emplace(TcpSocket::start_connect(address_));
  } catch (const SocketError& failure) {
    // Out of descriptors is this process's state, not the printer's: the exchange waits until
    // others have closed theirs.
    const bool no_descriptor = failure.number() == EMFILE || failure.number() == ENFILE;
    if (no_descriptor && now < awaiting_end_) {
      stage_ = Stage::kAwaitingDescriptor;
      awaiting_failure_ = failure.what();
      connect_due_ = now + kDescriptorRetry;
      return;
    }
    fail(failure.what());
    return;
  }
  start_ = now;
  connect_due_ = now + std::chrono::duration_cast<Clock::duration>(timeout_);
  stage_ = Stage::kConnecting;
}

Exchange::Exchange(TcpSocket socket, Seconds deadline, Clock::time_point start,
                   Clock::duration quiet)
    : stage_(Stage::kReading), start_(start), socket_(std::move(socket)) {
  read_.emplace(deadline, start, quiet);
  step();
}

pollfd Exchange::watch() const {
  switch (stage_) {
    case Stage::kConnecting:
      return {socket_->descriptor(), POLLOUT, 0};
    case Stage::kReading:
      if (allowance_ == 0) break;
      return {socket_->descriptor(), POLLIN, 0};
    case Stage::kAwaitingDescriptor:
    case Stage::kDone:
      break;
  }
  return {-1, 0, 0};
}

Exchange::Clock::time_point Exchange::due() const {
  switch (stage_) {
    case Stage::kAwaitingDescriptor:
    case Stage::kConnecting:
      return connect_due_;
    case Stage::kReading:
      if (allowance_ == 0) break;
      return read_->due();
    case Stage::kDone:
      break;
  }
  return Clock::time_point::max();
}

void Exchange::step() {
  try {
    if (stage_ == Stage::kAwaitingDescriptor) {
      begin_connect();
      if (stage_ != Stage::kConnecting) return;
    }
    if (stage_ == Stage::kConnecting) {
      // The clock is read before the socket is asked: a connect that has not finished by then
      // had not finished at the limit either, even after a pause of this process.
      const Clock::time_point now = Clock::now();
      if (!socket_->connect_finished()) {
        if (now >= connect_due_) throw socket_error(ETIMEDOUT);
        return;
      }
      begin_reading();
    }
    if (stage_ == Stage::kReading && allowance_ > 0 && read_->step(*socket_, allowance_)) {
      answer_ = text::decode_utf8_dropping(read_->bytes());
      stage_ = Stage::kDone;
      // Closed at once: many printers serve one connection at a time.
      read_.reset();
      socket_.reset();
    }
  } catch (const SocketError& failure) {
    fail(failure.what());
  }
}

void Exchange::allow(size_t most) {
  const Clock::time_point now = Clock::now();
  if (allowance_ == 0 && most > 0 && read_) read_->postpone(now - paused_at_);
  if (allowance_ > 0 && most == 0) paused_at_ = now;
  allowance_ = most;
}

void Exchange::begin_reading() {
  // A new connection's send buffer takes the few dozen bytes of a command whole: send_all does
  // not wait here.
  socket_->send_all(line_, timeout_);
  read_.emplace(kExchangeDeadline, start_, quiet_);
  stage_ = Stage::kReading;
}

void Exchange::stop_awaiting_descriptor() {
  if (stage_ == Stage::kAwaitingDescriptor) fail(awaiting_failure_);
}

void Exchange::fail(std::string text) {
  // What was received so far is dropped with the connection.
  stage_ = Stage::kDone;
  failure_ = std::move(text);
  answer_.reset();
  read_.reset();
  socket_.reset();
}

bool step_when_ready(std::span<Exchange* const> exchanges, int wake_fd) {
  using Clock = Exchange::Clock;
  std::vector<pollfd> entries;
  entries.reserve(exchanges.size() + 1);
  Clock::time_point soonest = Clock::time_point::max();
  for (const Exchange* exchange : exchanges) {
    entries.push_back(exchange->watch());
    if (!exchange->done()) soonest = std::min(soonest, exchange->due());
  }
  entries.push_back({wake_fd, POLLIN, 0});
  int timeout_ms = -1;
  if (soonest != Clock::time_point::max()) {
    // Whole milliseconds rounded up, so that a wait never ends just short of a due time.
    auto left = std::max(soonest - Clock::now(), Clock::duration::zero());
    timeout_ms = static_cast<int>(
        std::min<long long>(std::chrono::ceil<std::chrono::milliseconds>(left).count(), 1 << 30));
  }
  int rc = ::poll(entries.data(), entries.size(), timeout_ms);
  if (rc < 0) {
    if (errno == EINTR) return false;
    throw socket_error(errno);
  }
  const Clock::time_point now = Clock::now();
  for (size_t i = 0; i < exchanges.size(); ++i) {
    Exchange& exchange = *exchanges[i];
    if (!exchange.done() && (entries[i].revents != 0 || now >= exchange.due())) exchange.step();
  }
  return entries.back().revents != 0;
}

void run_to_end(Exchange& exchange) {
  Exchange* const one[] = {&exchange};
  while (!exchange.done()) step_when_ready(one);
}

}  // namespace tagpush::net
