#include "net/query.h"

#include <algorithm>
#include <sstream>

#include "common/output.h"
#include "common/text.h"
#include "net/socket_error.h"
#include "printer/commands.h"

namespace tagpush::net {

namespace {

// "10 s", "0.3 s": the deadline as the failure names it.
std::string seconds_text(Seconds deadline) {
  std::ostringstream text;
  text << deadline.count() << " s";
  return text.str();
}

}  // namespace

std::string read_answer(TcpSocket& socket, Seconds deadline,
                        std::chrono::steady_clock::time_point start) {
  // A monotonic clock: a step of the wall clock must neither end a read early nor stretch it.
  using Clock = std::chrono::steady_clock;
  // A printer that never pauses for the quiet period would otherwise hold the exchange until
  // the size bound, days at a byte a tick.
  const Clock::time_point end = start + std::chrono::duration_cast<Clock::duration>(deadline);
  auto past_deadline = [&] {
    return SocketError("the printer's answer did not end within " + seconds_text(deadline));
  };
  std::string bytes;
  Clock::time_point last_data = Clock::now();
  for (;;) {
    // Read before the receive: when it finds nothing, nothing had come by then either, so a
    // pause of this process between the two cannot pass for the printer's silence.
    const Clock::time_point before = Clock::now();
    switch (socket.receive(bytes, kLargestReceive)) {
      case Received::kData:
        if (bytes.size() > kLargestAnswer) {
          throw SocketError("the answer is larger than " + std::to_string(kLargestAnswer >> 20) +
                            " MiB");
        }
        last_data = Clock::now();
        if (last_data >= end) throw past_deadline();
        break;
      case Received::kClosed:
        return bytes;
      case Received::kNothing: {
        Clock::duration silence = before - last_data;
        if (silence > kQuietPeriod) return bytes;
        const Clock::time_point now = Clock::now();
        if (now >= end) throw past_deadline();
        // Waiting in poll rather than sleeping: data is taken as soon as it comes, and the
        // silence test still runs only after a receive that found nothing.
        Clock::duration left = std::min<Clock::duration>(kQuietPeriod - silence, end - now);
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
  const auto start = std::chrono::steady_clock::now();
  try {
    TcpSocket socket = TcpSocket::connect(ip, port, timeout);
    socket.send_all(line, timeout);
    return text::decode_utf8_dropping(read_answer(socket, kExchangeDeadline, start));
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
