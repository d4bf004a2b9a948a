#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "net/tcp_socket.h"

// The short question-and-answer exchange with a network printer.
namespace tagpush::net {

/// Time limit of a query's connect and of its send, when the caller gives none.
inline constexpr Seconds kQueryTimeout{0.25};
/// The silence that ends an answer: the read stops once it has lasted MORE than this.
inline constexpr std::chrono::milliseconds kQuietPeriod{100};
/// The largest single receive.
inline constexpr size_t kLargestReceive = 4096;
/// The largest answer accepted; a printer that sends more fails the exchange.
inline constexpr size_t kLargestAnswer = size_t{16} << 20;

/// The deadline of one whole exchange, from the connect to the answer's end.
inline constexpr Seconds kExchangeDeadline{10.0};

/// Reads an answer until the peer closes or more than kQuietPeriod passes without data (timed
/// from the call before any data arrives) and returns the raw bytes. Throws SocketError on a
/// failed receive, an answer past kLargestAnswer, or an answer that has not ended within
/// `deadline` from `start`.
std::string read_answer(
    TcpSocket& socket, Seconds deadline = kExchangeDeadline,
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now());

/// Sends `command` with CR LF to (`ip`, `port`) and returns the answer decoded as UTF-8 with
/// invalid bytes dropped, untrimmed. On a socket failure prints "Failed to connect: {error}" and
/// gives no answer, which callers tell apart from an empty one.
std::optional<std::string> query(const std::string& ip, int port, std::string_view command,
                                 Seconds timeout = kQueryTimeout);

/// Asks the printer at `ip` for its serial number ("=" then the serial, as the printer puts it).
std::optional<std::string> IPGetSerial(const std::string& ip, int port,
                                       Seconds timeout = kQueryTimeout);

/// Asks the printer at `ip` for its configuration dump.
std::optional<std::string> IPGetAllconfig(const std::string& ip, int port,
                                          Seconds timeout = kQueryTimeout);

}  // namespace tagpush::net
