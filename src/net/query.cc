#include "net/query.h"

#include <algorithm>

#include "common/output.h"
#include "common/text.h"
#include "net/socket_error.h"
#include "printer/commands.h"

namespace tagpush::net {

std::string read_answer(TcpSocket& socket) {
  // A monotonic clock: a step of the wall clock must neither end a read early nor stretch it.
  using Clock = std::chrono::steady_clock;
  std::string bytes;
  Clock::time_point last_data = Clock::now();
  for (;;) {
    switch (socket.receive(bytes, kLargestReceive)) {
      case Received::kData:
        if (bytes.size() > kLargestAnswer) {
          throw SocketError("the answer is larger than " + std::to_string(kLargestAnswer >> 20) +
                            " MiB");
        }
        last_data = Clock::now();
        break;
      case Received::kClosed:
        return bytes;
      case Received::kNothing: {
        Clock::duration silence = Clock::now() - last_data;
        if (silence > kQuietPeriod) return bytes;
        // Waiting in poll rather than sleeping: data is taken as soon as it comes, and the
        // silence test still runs only after a receive that found nothing.
        Clock::duration left = kQuietPeriod - silence;
        socket.wait_readable(std::max<Clock::duration>(left, std::chrono::milliseconds(1)));
        break;
      }
    }
  }
}

std::optional<std::string> query(const std::string& ip, int port, std::string_view command,
                                 Seconds timeout) {
  std::string line(command);
  line += printer::kNetworkLineEnd;
  try {
    TcpSocket socket = TcpSocket::connect(ip, port, timeout);
    socket.send_all(line, timeout);
    return text::decode_utf8_dropping(read_answer(socket));
  } catch (const SocketError& failure) {
    report("Failed to connect: " + text::escape_controls(failure.what()));
    return std::nullopt;
  }
}

std::optional<std::string> IPGetSerial(const std::string& ip, int port, Seconds timeout) {
  return query(ip, port, printer::kSerialQuery, timeout);
}

std::optional<std::string> IPGetAllconfig(const std::string& ip, int port, Seconds timeout) {
  return query(ip, port, printer::kConfigDump, timeout);
}

}  // namespace tagpush::net
