#include <gtest/gtest.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "common/unique_fd.h"
#include "answer_read_support.h"
#include "net/answer_read.h"
#include "net/socket_error.h"
#include "net/tcp_socket.h"

namespace tagpush::net {
namespace {

// The reading end as a TcpSocket, the writing end for the test to play the printer with.
struct Pair {
  TcpSocket reader;
  UniqueFd writer;
};

Pair make_pair() {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
    throw std::runtime_error("socketpair");
  return Pair{TcpSocket(UniqueFd(fds[0])), UniqueFd(fds[1])};
}

// A quiet period no scheduler delay reaches, for reads whose point is that the answer goes on:
// only the close, the bound or the deadline ends them.
constexpr std::chrono::steady_clock::duration kNeverQuiet = std::chrono::hours(1);
// A deadline no busy machine reaches, for reads whose point is the size bound: 16 MiB in 4 KiB
// receives can outlast the exchange's 10 s under a sanitizer on a loaded machine. The deadline
// has its own test below.
constexpr Seconds kNeverDue{3600.0};

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

TEST(NetReadAnswer, PiecesAreJoinedInOrderUntilThePeerCloses) {
  Pair pair = make_pair();
  // "é" is split between two pieces; the reader keeps raw bytes, so it stays whole.
  std::thread printer([fd = std::move(pair.writer)]() mutable {
    write_all(fd.get(), "SERIAL = \xC3");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    write_all(fd.get(), "\xA9-1");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    write_all(fd.get(), "2W\r\n");
    fd.reset();
  });
  EXPECT_EQ(
      read_answer(pair.reader, kExchangeDeadline, std::chrono::steady_clock::now(), kNeverQuiet),
      "SERIAL = \xC3\xA9-12W\r\n");
  printer.join();
}

TEST(NetReadAnswer, SilenceEndsTheReadWhileTheConnectionStaysOpen) {
  using Clock = std::chrono::steady_clock;
  for (Clock::duration quiet :
       {Clock::duration(kQuietPeriod), Clock::duration(std::chrono::milliseconds(400))}) {
    SCOPED_TRACE(std::chrono::duration<double>(quiet).count());
    Pair pair = make_pair();
    write_all(pair.writer.get(), "partial");
    // The peer never closes: only the quiet period can end this read, and not before it passed.
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(read_answer(pair.reader, kExchangeDeadline, start, quiet), "partial");
    EXPECT_GT(Clock::now() - start, quiet);
  }
}

TEST(NetReadAnswer, AnAnswerThatStartsAfterTheQuietPeriodIsNotRead) {
  Pair pair = make_pair();
  std::atomic<bool> ended{false};
  // Late whatever the scheduler does: sent once the read has ended, or long after the quiet
  // period when the read waits on for a first byte (the fault this shows).
  std::thread printer([fd = pair.writer.get(), &ended] {
    const auto latest = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!ended && std::chrono::steady_clock::now() < latest) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    write_all(fd, "too late");
  });
  const std::string answer = read_answer(pair.reader);
  ended = true;
  printer.join();
  EXPECT_EQ(answer, "");
}

TEST(NetReadAnswer, AnswerUpToTheBoundIsRead) {
  Pair pair = make_pair();
  // Built before the read starts: filling 16 MiB can take longer than the quiet period.
  std::string answer(kLargestAnswer, 'x');
  std::thread printer([fd = std::move(pair.writer), &answer]() mutable {
    write_all(fd.get(), answer);
    fd.reset();
  });
  {
    TcpSocket reader = std::move(pair.reader);
    EXPECT_EQ(read_answer(reader, kNeverDue, std::chrono::steady_clock::now(), kNeverQuiet).size(),
              kLargestAnswer);
  }  // closed even when the read ended early, so the printer's send cannot hang
  printer.join();
}

TEST(NetReadAnswer, AnswerPastTheBoundFails) {
  Pair pair = make_pair();
  std::string answer(kLargestAnswer + 1, 'x');
  std::thread printer(
      [fd = std::move(pair.writer), &answer]() mutable { write_all(fd.get(), answer); });
  {
    TcpSocket reader = std::move(pair.reader);
    try {
      read_answer(reader, kNeverDue, std::chrono::steady_clock::now(), kNeverQuiet);
      ADD_FAILURE() << "an answer past the bound was accepted";
    } catch (const SocketError& failure) {
      EXPECT_EQ(std::string(failure.what()), "the answer is larger than 16 MiB");
    }
  }  // closing the reader makes the printer's send fail, so its thread ends
  printer.join();
}

// A printer that sends a byte every 5 ms never pauses for the quiet period (here one no
// scheduler delay reaches): only the deadline ends its answer, counted from the exchange's start.
TEST(NetReadAnswer, AnAnswerThatNeverPausesFailsAtTheDeadline) {
  using Clock = std::chrono::steady_clock;
  struct Case {
    std::string name;
    Seconds deadline;
    Clock::duration started_ago;  // the exchange's connect and send before the read
    std::string text;
  };
  const Case cases[] = {
      {"from the read", Seconds{0.3}, Clock::duration::zero(),
       "the printer's answer did not end within 0.3 s"},
      {"from the exchange's start", Seconds{2.0}, std::chrono::milliseconds(1800),
       "the printer's answer did not end within 2 s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pair pair = make_pair();
    std::atomic<bool> done{false};
    std::thread printer([fd = std::move(pair.writer), &done]() mutable {
      while (!done) {
        write_all(fd.get(), "x");
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
    const Clock::time_point start = Clock::now() - c.started_ago;
    try {
      read_answer(pair.reader, c.deadline, start, kNeverQuiet);
      ADD_FAILURE() << "an answer without end was accepted";
    } catch (const SocketError& failure) {
      EXPECT_EQ(std::string(failure.what()), c.text);
    }
    EXPECT_GE(Clock::now() - start, c.deadline);
    done = true;
    printer.join();
  }
}

}  // namespace
}  // namespace tagpush::net
