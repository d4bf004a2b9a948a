#include "net/tcp_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

#include "net/resolve.h"
#include "net/socket_error.h"

namespace tagpush::net {
namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point deadline_after(Seconds limit) {
  return Clock::now() + std::chrono::duration_cast<Clock::duration>(limit);
}

// Waits for `events` on `fd` until `deadline`; false when the deadline passed first. Whole
// milliseconds are rounded up so that a wait never ends just short of the deadline.
bool poll_until(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) return false;
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    pollfd entry{fd, events, 0};
    int rc = ::poll(&entry, 1, static_cast<int>(std::min<decltype(ms)>(ms, 1 << 30)));
    if (rc < 0) {
      if (errno == EINTR) continue;
      throw socket_error(errno);
    }
    if (rc > 0) return true;
  }
}

}  // namespace

TcpSocket::TcpSocket(UniqueFd fd) : fd_(std::move(fd)) {
  int flags = ::fcntl(fd_.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd_.get(), F_SETFL, flags | O_NONBLOCK) < 0) throw socket_error(errno);
}

TcpSocket TcpSocket::connect(const std::string& host, int port, Seconds limit) {
  UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!fd) throw socket_error(errno);
  sockaddr_in address = resolve_ipv4(host, port);
  // A non-blocking connect and a bounded poll: the limit holds without signals or threads. It
  // bounds the connect alone; the name lookup before it is the resolver's own affair.
  Clock::time_point deadline = deadline_after(limit);
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0) {
    if (errno != EINPROGRESS) throw socket_error(errno);
    if (!poll_until(fd.get(), POLLOUT, deadline)) throw socket_error(ETIMEDOUT);
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &length) < 0) {
      throw socket_error(errno);
    }
    if (error != 0) throw socket_error(error);
  }
  return TcpSocket(std::move(fd));
}

void TcpSocket::send_all(std::string_view bytes, Seconds limit) {
  Clock::time_point deadline = deadline_after(limit);
  while (!bytes.empty()) {
    ssize_t sent = ::send(fd_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent >= 0) {
      bytes.remove_prefix(static_cast<size_t>(sent));
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) throw socket_error(errno);
    if (!poll_until(fd_.get(), POLLOUT, deadline)) throw socket_error(ETIMEDOUT);
  }
}

Received TcpSocket::receive(std::string& into, size_t most) {
  const size_t had = into.size();
  for (;;) {
    // Received straight into the text's tail, which is cut back to what arrived.
    into.resize(had + most);
    ssize_t got = ::recv(fd_.get(), into.data() + had, most, MSG_DONTWAIT);
    into.resize(had + static_cast<size_t>(std::max<ssize_t>(got, 0)));
    if (got > 0) return Received::kData;
    if (got == 0) return Received::kClosed;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return Received::kNothing;
    throw socket_error(errno);
  }
}

void TcpSocket::wait_readable(Clock::duration limit) {
  poll_until(fd_.get(), POLLIN, Clock::now() + limit);
}

}  // namespace tagpush::net
