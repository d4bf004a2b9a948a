#include "net/socket_wait.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

#include "net/socket_error.h"

namespace tagpush::net {

SocketClock::time_point deadline_after(Seconds limit) {
  return SocketClock::now() + std::chrono::duration_cast<SocketClock::duration>(limit);
}

bool poll_until(int fd, short events, SocketClock::time_point deadline) {
  // Whole milliseconds are rounded up so that a wait never ends just short of the deadline, and
  // the socket is asked once more at the deadline: after a pause of this process (a busy
  // machine) it may well be ready, and only the system's answer counts.
  for (;;) {
    auto left = std::max(deadline - SocketClock::now(), SocketClock::duration::zero());
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    pollfd entry{fd, events, 0};
    int rc = ::poll(&entry, 1, static_cast<int>(std::min<decltype(ms)>(ms, 1 << 30)));
    if (rc < 0) {
      if (errno == EINTR) continue;
      throw socket_error(errno);
    }
    if (rc > 0) return true;
    if (left == SocketClock::duration::zero()) return false;
  }
}

int pending_error(int fd) {
  int error = 0;
  socklen_t length = sizeof error;
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) < 0) throw socket_error(errno);
  return error;
}

}  // namespace tagpush::net
