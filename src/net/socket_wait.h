#pragma once

#include <chrono>

#include "net/tcp_socket.h"

// Waiting on one socket within a deadline, and the failure a socket holds: shared by the query
// socket and the print connection.
namespace tagpush::net {

/// The clock of every socket deadline.
using SocketClock = std::chrono::steady_clock;

/// The moment `limit` from now.
SocketClock::time_point deadline_after(Seconds limit);

/// Waits for `events` on `fd` until `deadline`; false when the deadline passed first. Throws
/// SocketError when the wait fails.
bool poll_until(int fd, short events, SocketClock::time_point deadline);

/// The failure the connection `fd` holds, 0 when none; reading it clears it.
int pending_error(int fd);

}  // namespace tagpush::net
