// The reading of a network printer's answer as the program does it: an `Exchange` whose query
// has gone out, stepped by the program's own poll loop (`step_when_ready`, through run_to_end),
// in turns of at most kReadTurn bytes, and decoded as a query's answer is. A thread writes the
// input into one end of a socket pair, in pieces as the socket takes them, then closes it; the
// quiet period is one no scheduler delay reaches, so only that close ends the answer. The answer
// must be the input, decoded: no byte lost, repeated or moved at a turn's or a receive's edge,
// and valid UTF-8.
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <string_view>
#include <thread>

#include "common/text.h"
#include "common/unique_fd.h"
#include "net/exchange.h"
#include "net/tcp_socket.h"
#include "support/fuzz_support.h"

namespace {

using tagpush::fuzz::require;

// Past a few turns (kReadTurn, 64 KiB) and far below the largest answer (16 MiB).
constexpr size_t kLargestInput = 512 * 1024;

// Writes `bytes` to `fd` whole, waiting while the socket is full, then closes it.
void write_and_close(tagpush::UniqueFd fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::send(fd.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // the reader has gone: the check below says what it read
    bytes.remove_prefix(static_cast<size_t>(written));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kLargestInput) return 0;
  int ends[2];
  require(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0, "socketpair works");
  tagpush::UniqueFd reader(ends[0]);
  tagpush::UniqueFd writer(ends[1]);
  const std::string_view sent = tagpush::fuzz::bytes_of(data, size);
  std::thread printer(write_and_close, std::move(writer), sent);

  using Clock = tagpush::net::Exchange::Clock;
  const auto never = std::chrono::hours(1);
  std::string answer;
  bool answered = false;
  {
    tagpush::net::Exchange exchange(tagpush::net::TcpSocket(std::move(reader)),
                                    tagpush::net::Seconds{3600.0}, Clock::now(), never);
    tagpush::net::run_to_end(exchange);
    answered = exchange.answer().has_value();
    if (answered) answer = *exchange.answer();
  }  // the connection closed, so that a writer still waiting for room ends too
  printer.join();
  require(answered, "an answer that ends with the close is read to its end");
  require(answer == tagpush::text::decode_utf8_dropping(sent),
          "the answer is the bytes sent, decoded as a query's answer is");
  require(tagpush::fuzz::is_utf8(answer), "the decoded answer is valid UTF-8");
  return 0;
}
