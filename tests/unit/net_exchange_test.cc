// The query exchange as a step machine, run by the poll loop: alone and many at once, each
// answer ends exactly as a read over one socket alone ends it (answer_read_support.h).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/unique_fd.h"
#include "net/exchange.h"
#include "net/socket_error.h"
#include "net/tcp_socket.h"

namespace tagpush::net {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A quiet period no scheduler delay reaches, for cases whose point is that the answer goes on:
// only the close, the bound or the deadline ends them.
constexpr Clock::duration kNeverQuiet = std::chrono::hours(1);
// How long a late printer waits at most for the exchange to end before it sends anyway: far
// past the quiet period, so that only an exchange that waits on for a first byte reads it.
constexpr Clock::duration kLatest = std::chrono::seconds(3);

// Sends every byte (fewer once the other end has gone).
void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

// One answer case, the same as the answer reader's own tests: what the printer does on its
// end of the connection, and how the exchange must end.
struct AnswerCase {
  std::string name;
  /// Plays the printer on a thread of its own; `ended` turns true once the exchange has ended.
  std::function<void(UniqueFd printer, const std::atomic<bool>& ended)> printer;
  std::optional<std::string> answer;  // none: the exchange fails with `failure`
  std::string failure = {};
  Seconds deadline = kExchangeDeadline;
  Clock::duration started_ago = Clock::duration::zero();
  /// The silence that ends the answer: short where the point is that it has ended, and one that
  /// no scheduler delay reaches where the point is that it goes on.
  Clock::duration quiet = kQuietPeriod;
  /// Bytes waiting for the exchange before it starts, so that no delay of the printer's thread
  /// can make a silence before them.
  std::string sent_first = {};
  /// Whether the outcome needs the exchange to be stepped within kLatest: one that is not (one
  /// loop busy with another exchange's 16 MiB) finds a late answer already there, and rightly
  /// reads it, since its own pause is no silence.
  bool needs_prompt_steps = false;
};

const std::string& bound_answer() {
  static const std::string answer(kLargestAnswer, 'x');
  return answer;
}

std::vector<AnswerCase> answer_cases() {
  std::vector<AnswerCase> cases;
  cases.push_back({.name = "pieces joined until the close",
                   .printer =
                       [](UniqueFd fd, const std::atomic<bool>&) {
                         // "é" is split between two pieces; the pieces are joined before decoding.
                         write_all(fd.get(), "SERIAL = \xC3");
                         std::this_thread::sleep_for(milliseconds(20));
                         write_all(fd.get(), "\xA9-1");
                         std::this_thread::sleep_for(milliseconds(20));
                         write_all(fd.get(), "2W\xFF\r\n");
                       },
                   .answer = "SERIAL = \xC3\xA9-12W\r\n",
                   .quiet = kNeverQuiet});
  cases.push_back({.name = "silence ends it while the connection stays open",
                   .printer =
                       [](UniqueFd, const std::atomic<bool>& ended) {
                         while (!ended) std::this_thread::sleep_for(milliseconds(5));
                       },
                   .answer = "partial",
                   .sent_first = "partial"});
  cases.push_back({.name = "an answer after the quiet period is not read",
                   .printer =
                       [](UniqueFd fd, const std::atomic<bool>& ended) {
                         const Clock::time_point latest = Clock::now() + kLatest;
                         while (!ended && Clock::now() < latest) {
                           std::this_thread::sleep_for(milliseconds(5));
                         }
                         write_all(fd.get(), "too late");
                       },
                   .answer = "",
                   .needs_prompt_steps = true});
  cases.push_back({.name = "an answer up to the bound",
                   .printer = [](UniqueFd fd,
                                 const std::atomic<bool>&) { write_all(fd.get(), bound_answer()); },
                   .answer = bound_answer(),
                   .quiet = kNeverQuiet});
  cases.push_back({.name = "an answer past the bound",
                   .printer =
                       [](UniqueFd fd, const std::atomic<bool>&) {
                         write_all(fd.get(), bound_answer());
                         write_all(fd.get(), "x");
                       },
                   .answer = std::nullopt,
                   .failure = "the answer is larger than 16 MiB",
                   .quiet = kNeverQuiet});
  // A byte every 5 ms never pauses for the quiet period: only the deadline ends the answer,
  // counted from the exchange's start.
  auto drip = [](UniqueFd fd, const std::atomic<bool>& ended) {
    while (!ended) {
      write_all(fd.get(), "x");
      std::this_thread::sleep_for(milliseconds(5));
    }
  };
  cases.push_back({.name = "no pause, deadline from the read",
                   .printer = drip,
                   .answer = std::nullopt,
                   .failure = "the printer's answer did not end within 0.3 s",
                   .deadline = Seconds{0.3},
                   .quiet = kNeverQuiet});
  cases.push_back({.name = "no pause, deadline from the exchange's start",
                   .printer = drip,
                   .answer = std::nullopt,
                   .failure = "the printer's answer did not end within 2 s",
                   .deadline = Seconds{2.0},
                   .started_ago = milliseconds(1800),
                   .quiet = kNeverQuiet});
  return cases;
}

// A case under way: its exchange over one end of a socket pair, its printer on a thread.
struct Running {
  const AnswerCase& answer_case;
  Clock::time_point start;
  std::atomic<bool> ended{false};
  std::unique_ptr<Exchange> exchange;
  std::thread printer;

  explicit Running(const AnswerCase& c) : answer_case(c), start(Clock::now() - c.started_ago) {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
      throw std::runtime_error("socketpair");
    }
    UniqueFd printer_end(fds[1]);
    write_all(printer_end.get(), c.sent_first);
    printer = std::thread([this, fd = std::move(printer_end)]() mutable {
      answer_case.printer(std::move(fd), ended);
    });
    exchange = std::make_unique<Exchange>(TcpSocket(UniqueFd(fds[0])), c.deadline, start, c.quiet);
  }
  ~Running() {
    ended = true;
    exchange.reset();  // closed, so that a printer still sending fails and ends
    printer.join();
  }
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;

  /// `longest_step_gap`: the longest time the exchange went without being stepped.
  void check(Clock::duration longest_step_gap = Clock::duration::zero()) const {
    SCOPED_TRACE(answer_case.name);
    ASSERT_TRUE(exchange->done());
    // Not stepped for most of kLatest, the exchange may rightly have found the late answer
    // there: such a run proves nothing about this case.
    if (answer_case.needs_prompt_steps && longest_step_gap >= kLatest - milliseconds(500)) return;
    if (answer_case.answer) {
      ASSERT_TRUE(exchange->answer().has_value()) << exchange->failure();
      EXPECT_TRUE(*exchange->answer() == *answer_case.answer)
          << "got " << exchange->answer()->size() << " bytes";
      return;
    }
    EXPECT_FALSE(exchange->answer().has_value());
    // On a busy machine 16 MiB can outlast the exchange's 10 s: also a failed exchange.
    const std::string busy = "the printer's answer did not end within 10 s";
    if (answer_case.failure.find("larger") == std::string::npos || exchange->failure() != busy) {
      EXPECT_EQ(exchange->failure(), answer_case.failure);
    }
    if (answer_case.failure.find("did not end") != std::string::npos) {
      EXPECT_GE(Clock::now() - start, answer_case.deadline);
    }
  }
};

TEST(NetExchange, EachAnswerEndsAsTheAnswerReaderEndsIt) {
  for (const AnswerCase& c : answer_cases()) {
    Running running(c);
    run_to_end(*running.exchange);
    running.ended = true;
    running.check();
  }
}

TEST(NetExchange, ManyAnswersAtOnceInOneLoopEachEndOnTheirOwn) {
  // The data of one exchange neither ends nor stretches another's quiet period or deadline.
  std::vector<AnswerCase> cases = answer_cases();
  std::vector<std::unique_ptr<Running>> running;
  for (const AnswerCase& c : cases) running.push_back(std::make_unique<Running>(c));
  std::vector<Exchange*> exchanges;
  for (const auto& one : running) exchanges.push_back(one->exchange.get());
  auto all_done = [&] {
    for (const Exchange* exchange : exchanges) {
      if (!exchange->done()) return false;
    }
    return true;
  };
  Clock::duration longest_step_gap{};
  Clock::time_point last_step = Clock::now();
  while (!all_done()) {
    step_when_ready(exchanges);
    for (const auto& one : running) one->ended = one->exchange->done();
    const Clock::time_point now = Clock::now();
    longest_step_gap = std::max(longest_step_gap, now - last_step);
    last_step = now;
  }
  for (const auto& one : running) one->check(longest_step_gap);
}

// A TCP port on 127.0.0.1 as a test needs it, closed when it goes.
struct Port {
  UniqueFd fd{::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)};
  sockaddr_in address{};
  std::vector<UniqueFd> fillers;

  // Bound to a port of the system's choice; listening with a backlog of `backlog`, or not at all
  // (connects are then refused).
  explicit Port(std::optional<int> backlog) {
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        (backlog && ::listen(fd.get(), *backlog) != 0)) {
      throw std::runtime_error("bind/listen");
    }
  }

  // Fills the accept queue until a connect no longer completes: the kernel then drops every
  // further SYN, and a connect runs into its own time limit.
  void fill() {
    for (int i = 0; i < 16; ++i) {
      UniqueFd client(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
      ::connect(client.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
      pollfd entry{client.get(), POLLOUT, 0};
      const bool connected = ::poll(&entry, 1, 200) > 0;
      fillers.push_back(std::move(client));
      if (!connected) return;
    }
    throw std::runtime_error("the accept queue never filled");
  }
};

TEST(NetExchange, ConnectsAtOnceEachKeepTheirOwnOutcomeAndLimit) {
  Port refusing(std::nullopt);
  Port full(0);
  full.fill();
  Port answering(4);
  std::string asked;
  std::thread printer([&] {
    UniqueFd connection(::accept(answering.fd.get(), nullptr, nullptr));
    char buffer[256];
    while (asked.find('\n') == std::string::npos) {
      ssize_t got = ::recv(connection.get(), buffer, sizeof buffer, 0);
      if (got <= 0) return;
      asked.append(buffer, static_cast<size_t>(got));
    }
    write_all(connection.get(), "OK\r\n");
  });
  const Clock::time_point start = Clock::now();
  Exchange refused(refusing.address, "ASK");
  Exchange unanswered(full.address, "ASK");
  // Its printer answers and closes; the close, not a silence, ends the answer.
  Exchange answered(answering.address, "ASK", kQueryTimeout, kNeverQuiet);
  Exchange* const all[] = {&refused, &unanswered, &answered};
  std::optional<Clock::duration> refused_after;
  while (!unanswered.done() || !answered.done()) {
    step_when_ready(all);
    if (refused.done() && !refused_after) refused_after = Clock::now() - start;
  }
  const Clock::duration took = Clock::now() - start;
  printer.join();
  EXPECT_FALSE(refused.answer().has_value());
  EXPECT_EQ(refused.failure(), std::strerror(ECONNREFUSED));
  EXPECT_FALSE(unanswered.answer().has_value());
  EXPECT_EQ(unanswered.failure(), std::strerror(ETIMEDOUT));
  EXPECT_GE(took, kQueryTimeout);
  ASSERT_TRUE(answered.answer().has_value()) << answered.failure();
  EXPECT_EQ(*answered.answer(), "OK\r\n");
  EXPECT_EQ(asked, "ASK\r\n");
  // The refusal did not wait for the other connect's limit.
  ASSERT_TRUE(refused_after.has_value());
  EXPECT_LT(*refused_after, took);
}

}  // namespace
}  // namespace tagpush::net
