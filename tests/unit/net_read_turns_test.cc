// A poll loop over many exchanges gives each its turn: a peer that keeps sending holds the loop
// for one bounded turn at a time, and still fails at the size limit of an answer.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>

#include "common/unique_fd.h"
#include "net/exchange.h"
#include "net/tcp_socket.h"

namespace tagpush::net {
namespace {

// A connected pair of stream sockets: the exchange's end and the peer's end.
struct Pair {
  UniqueFd ours;
  UniqueFd peer;
};

Pair connected_pair() {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
    throw std::runtime_error("socketpair");
  }
  return {UniqueFd(fds[0]), UniqueFd(fds[1])};
}

TEST(NetReadTurns, AFloodingPeerTakesOneTurnAndTheOthersAreServedMeanwhile) {
  // The flooding peer has filled its connection before the loop starts and keeps it full:
  // a step that read all it could would read on until the answer's size limit.
  Pair flooding = connected_pair();
  const int big = 1 << 20;
  ::setsockopt(flooding.peer.get(), SOL_SOCKET, SO_SNDBUF, &big, sizeof big);
  const std::string filler(65536, 'F');
  // Fill until the connection takes no more, then keep sending from a thread until closed.
  while (::send(flooding.peer.get(), filler.data(), filler.size(), MSG_DONTWAIT | MSG_NOSIGNAL) >
         0) {
  }
  std::atomic<bool> stop{false};
  std::thread flooder([&] {
    while (!stop && ::send(flooding.peer.get(), filler.data(), filler.size(), MSG_NOSIGNAL) > 0) {
    }
  });
  Pair quick = connected_pair();
  const std::string answer = "SERIAL = 1W\r\n";
  ASSERT_EQ(::send(quick.peer.get(), answer.data(), answer.size(), MSG_NOSIGNAL),
            static_cast<ssize_t>(answer.size()));
  quick.peer.reset();  // the answer ends with the close

  const auto start = std::chrono::steady_clock::now();
  std::optional<Exchange> flood(std::in_place, TcpSocket(std::move(flooding.ours)),
                                kExchangeDeadline, start);
  Exchange served(TcpSocket(std::move(quick.ours)), kExchangeDeadline, start);
  Exchange* const both[] = {&*flood, &served};
  // Both are readable from the start, so one turn steps both.
  step_when_ready(both);
  EXPECT_TRUE(served.done());
  ASSERT_TRUE(served.answer().has_value()) << served.failure();
  EXPECT_EQ(*served.answer(), answer);
  EXPECT_FALSE(flood->done());
  // One turn when it was made (it reads at once) and one in the loop. (That the turns still end
  // an answer past the largest, and join one up to it whole, the exchange's own tests show.)
  EXPECT_LE(flood->held(), 2 * (kReadTurn + kLargestReceive)) << "a turn read on past its share";
  stop = true;
  flood.reset();  // its connection closed, the flooding thread's send fails
  flooder.join();
}

}  // namespace
}  // namespace tagpush::net
