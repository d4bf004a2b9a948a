// The reader of a network printer's answer. The input is written into one end of a socket pair
// and that end is closed before the read starts, so the whole answer is waiting and the read
// cannot end on a quiet period: it must return exactly the bytes sent. The answer, decoded as a
// query decodes it, is valid UTF-8.
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <string_view>

#include "common/text.h"
#include "common/unique_fd.h"
#include "net/answer_read.h"
#include "net/tcp_socket.h"
#include "support/fuzz_support.h"

namespace {

using tagpush::fuzz::require;

// Larger answers would not fit into the socket's buffer before the read starts.
constexpr size_t kLargestInput = 64 * 1024;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kLargestInput) return 0;
  int ends[2];
  require(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0, "socketpair works");
  tagpush::UniqueFd reader(ends[0]);
  tagpush::UniqueFd writer(ends[1]);
  int buffer = 4 * kLargestInput;
  ::setsockopt(writer.get(), SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);

  std::string_view sent = tagpush::fuzz::bytes_of(data, size);
  for (std::string_view rest = sent; !rest.empty();) {
    ssize_t written = ::send(writer.get(), rest.data(), rest.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (written < 0 && errno == EINTR) continue;
    require(written > 0, "the socket pair holds the whole answer");
    rest.remove_prefix(static_cast<size_t>(written));
  }
  writer.reset();

  tagpush::net::TcpSocket socket(std::move(reader));
  // Everything is there and the writer has closed: the first step reads to the end of the stream.
  tagpush::net::AnswerRead read(tagpush::net::kExchangeDeadline, std::chrono::steady_clock::now());
  require(read.step(socket), "an answer whose writer has closed ends at the first step");
  const std::string& answer = read.bytes();
  require(answer == sent, "the answer reader returns exactly the bytes sent");
  require(tagpush::fuzz::is_utf8(tagpush::text::decode_utf8_dropping(answer)),
          "the decoded answer is valid UTF-8");
  return 0;
}
