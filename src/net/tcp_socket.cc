#include "net/tcp_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

#include "common/platform.h"
#include "net/socket_error.h"
#include "net/socket_wait.h"

namespace tagpush::net {
namespace {

// A send to a peer that has gone must fail, not raise SIGPIPE: Linux says so on each send;
// elsewhere the socket is told once, where the system has the option (SO_NOSIGPIPE).
#ifdef MSG_NOSIGNAL
constexpr int kSendFlags = MSG_NOSIGNAL;
#else
constexpr int kSendFlags = 0;
#endif

void refuse_sigpipe([[maybe_unused]] int fd) {
#if !defined(MSG_NOSIGNAL) && defined(SO_NOSIGPIPE)
  int one = 1;
  if (::setsockopt(fd, SOL_SOCKET, SO_NOSIGPIPE, &one, sizeof one) < 0) throw socket_error(errno);
#endif
}

}  // namespace

TcpSocket::TcpSocket(UniqueFd fd) : fd_(std::move(fd)) {
  int flags = ::fcntl(fd_.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd_.get(), F_SETFL, flags | O_NONBLOCK) < 0) throw socket_error(errno);
  refuse_sigpipe(fd_.get());
}

TcpSocket TcpSocket::connect(const sockaddr_in& address, Seconds limit) {
  // A non-blocking connect and a bounded poll: the limit holds without signals or threads.
  SocketClock::time_point deadline = deadline_after(limit);
  TcpSocket socket = start_connect(address);
  if (!poll_until(socket.descriptor(), POLLOUT, deadline)) throw socket_error(ETIMEDOUT);
  if (int error = pending_error(socket.descriptor()); error != 0) throw socket_error(error);
  return socket;
}

TcpSocket TcpSocket::start_connect(const sockaddr_in& address) {
  UniqueFd fd(platform::open_stream_socket(AF_INET));
  if (!fd) throw socket_error(errno);
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0 &&
      errno != EINPROGRESS) {
    throw socket_error(errno);
  }
  return TcpSocket(std::move(fd));
}

bool TcpSocket::connect_finished() {
  pollfd entry{fd_.get(), POLLOUT, 0};
  int rc = ::poll(&entry, 1, 0);
  if (rc < 0 && errno != EINTR) throw socket_error(errno);
  if (rc <= 0) return false;
  if (int error = pending_error(fd_.get()); error != 0) throw socket_error(error);
  return true;
}

void TcpSocket::send_all(std::string_view bytes, Seconds stall_limit) {
  SocketClock::time_point deadline = deadline_after(stall_limit);
  while (!bytes.empty()) {
    ssize_t sent = ::send(fd_.get(), bytes.data(), bytes.size(), kSendFlags);
    if (sent > 0) {
      bytes.remove_prefix(static_cast<size_t>(sent));
      deadline = deadline_after(stall_limit);
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK) throw socket_error(errno);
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

}  // namespace tagpush::net
