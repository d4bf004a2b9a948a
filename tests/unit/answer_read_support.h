#pragma once

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "net/answer_read.h"
#include "net/tcp_socket.h"

// An answer read over one socket alone, for the tests of the answer reader: the program itself
// reads every answer in its poll loop (net/identify_ahead.*).
namespace tagpush::net {

/// Reads an answer over `socket` alone, waiting in poll between the steps of an AnswerRead (so
/// that data is taken as soon as it comes), and returns the raw bytes. Throws SocketError as
/// AnswerRead::step does.
inline std::string read_answer(
    TcpSocket& socket, Seconds deadline = kExchangeDeadline,
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now(),
    std::chrono::steady_clock::duration quiet = kQuietPeriod) {
  AnswerRead read(deadline, start, quiet);
  while (!read.step(socket)) {
    auto left = std::max(read.due() - AnswerRead::Clock::now(), AnswerRead::Clock::duration::zero());
    pollfd entry{socket.descriptor(), POLLIN, 0};
    ::poll(&entry, 1, static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count()));
  }
  return std::move(read.bytes());
}

}  // namespace tagpush::net
