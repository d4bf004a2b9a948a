#include "net/tcp_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/sendfile.h>

#include <csignal>
#endif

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

#ifdef __linux__
// Holds SIGPIPE blocked in this thread while the kernel copies a file into the socket: unlike
// send, sendfile cannot be told not to raise it. One raised meanwhile is taken back before the
// old mask returns, so a peer that closed is a failed send and nothing more.
class SigpipeHeld {
 public:
  SigpipeHeld() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
  }
  ~SigpipeHeld() {
    if (sigismember(&old_, SIGPIPE) == 0) {
      const timespec now{};
      while (sigtimedwait(&pipe_, nullptr, &now) == SIGPIPE) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  SigpipeHeld(const SigpipeHeld&) = delete;
  SigpipeHeld& operator=(const SigpipeHeld&) = delete;

 private:
  sigset_t pipe_{};
  sigset_t old_{};
};
#endif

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

std::uint64_t TcpSocket::send_file(int fd, std::uint64_t size, Seconds stall_limit) {
  std::uint64_t sent = 0;
#ifdef __linux__
  {
    SigpipeHeld held;
    off_t offset = 0;
    Clock::time_point deadline = deadline_after(stall_limit);
    while (sent < size) {
      // One call copies at most about 2 GiB: larger files go in turns of 1 GiB.
      auto chunk = static_cast<size_t>(std::min<std::uint64_t>(size - sent, 1u << 30));
      ssize_t copied = ::sendfile(fd_.get(), fd, &offset, chunk);
      if (copied > 0) {
        sent = static_cast<std::uint64_t>(offset);
        deadline = deadline_after(stall_limit);
        continue;
      }
      if (copied == 0) return sent;
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        if (!poll_until(fd_.get(), POLLOUT, deadline)) throw socket_error(ETIMEDOUT);
        continue;
      }
      // A file the kernel cannot copy from: the loop below reads it instead.
      if (errno == EINVAL || errno == ENOSYS) break;
      throw socket_error(errno);
    }
  }
#endif
  // Portable: read a piece and send it, each send bounded by the stall limit.
  char buffer[1 << 16];
  while (sent < size) {
    auto want = static_cast<size_t>(std::min<std::uint64_t>(size - sent, sizeof buffer));
    ssize_t got = ::pread(fd, buffer, want, static_cast<off_t>(sent));
    if (got < 0) {
      if (errno == EINTR) continue;
      throw socket_error(errno);
    }
    if (got == 0) break;
    send_all(std::string_view(buffer, static_cast<size_t>(got)), stall_limit);
    sent += static_cast<std::uint64_t>(got);
  }
  return sent;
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
