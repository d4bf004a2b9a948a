#pragma once

#include <netinet/in.h>

#include <chrono>
#include <cstdint>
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

  /// Called after the last send: half-closes the connection and returns as soon as the peer's
  /// TCP has acknowledged every byte sent. Acknowledged is all that the connection can tell: the
  /// peer's network stack has the bytes, whether its program read them is not visible. So a
  /// reset or close that comes after that is no failure; one that comes while bytes are still
  /// unacknowledged fails here, as does `stall_limit` passing without the count of
  /// unacknowledged bytes going down. Where the system tells no such count, it returns once the
  /// half-close is made: the system has taken every byte, and nothing later is seen.
  void finish_sending(Seconds stall_limit);

  /// Sends up to the first `size` bytes of the regular file `fd`, read from its start whatever
  /// its offset, copied by the kernel straight into the socket where the platform can. Stops
  /// short, without failing, where the file ends or cannot be read (or nothing can be copied
  /// this way): the caller reads the rest itself and finds out which. Fails with a time-out
  /// when `stall_limit` passes without one byte taken, and with the system's description when
  /// the connection fails; a peer that has closed makes it fail, never raises SIGPIPE. Returns
  /// the number of bytes sent.
  std::uint64_t send_file(int fd, std::uint64_t size, Seconds stall_limit);

  /// One receive of up to `most` (at least 1) bytes, appended to `into`; never waits.
  Received receive(std::string& into, size_t most);

  /// Waits until something can be received (data, close or error) or `limit` has passed.
  void wait_readable(std::chrono::steady_clock::duration limit);

 private:
  /// What reading and dropping the peer's bytes found.
  struct Drained {
    bool closed = false;  ///< the peer has closed its side
    int error = 0;        ///< the failure the connection holds (a reset), 0 if none
  };
  /// Reads and drops what the peer sent, without waiting.
  Drained drain();

  /// The wait of finish_sending, where the system tells the unacknowledged count; `failure` is
  /// the error of a half-close that failed, 0 when it went out.
  void wait_acknowledged(Seconds stall_limit, int failure);

  UniqueFd fd_;
};

}  // namespace tagpush::net
