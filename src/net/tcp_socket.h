#pragma once

#include <netinet/in.h>

#include <chrono>
#include <string>
#include <string_view>

#include "common/unique_fd.h"

namespace tagpush::net {

/// A time limit in seconds, fractions allowed.
using Seconds = std::chrono::duration<double>;

/// What one receive found.
enum class Received {
  kData,     ///< bytes arrived and were appended
  kClosed,   ///< the peer closed its side of the connection
  kNothing,  ///< nothing is available yet
};

/// An owned IPv4 TCP connection in non-blocking mode; closed when it goes. Every failure throws
/// SocketError with the system's description.
class TcpSocket {
 public:
  /// Takes over a connected stream socket and switches it to non-blocking mode.
  explicit TcpSocket(UniqueFd fd);

  /// Creates a socket and connects it to `address`; the connect fails with a time-out when it
  /// has not finished within `limit`.
  static TcpSocket connect(const sockaddr_in& address, Seconds limit);

  /// Creates a socket and starts its connect to `address` without waiting for it to finish;
  /// connect_finished tells when it has. A connect that fails at once throws.
  static TcpSocket start_connect(const sockaddr_in& address);

  /// Whether the connect begun by start_connect has finished, asked without waiting; throws its
  /// failure (refused, unreachable, ...) when it has failed.
  bool connect_finished();

  /// The descriptor, for a poll over many connections; the socket keeps owning it.
  int descriptor() const { return fd_.get(); }

  /// Sends every byte; fails with a time-out when `stall_limit` passes without one byte taken
  /// (the limit restarts at each byte taken, so a slow peer is not cut off). A peer that has
  /// closed makes it fail, never raises SIGPIPE.
  void send_all(std::string_view bytes, Seconds stall_limit);

  /// One receive of up to `most` (at least 1) bytes, appended to `into`; never waits.
  Received receive(std::string& into, size_t most);

 private:
  UniqueFd fd_;
};

}  // namespace tagpush::net
