#include "net/tcp_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "common/platform.h"
#if TAGPUSH_HAS_UNACKNOWLEDGED_COUNT
#include <linux/sockios.h>
#include <sys/ioctl.h>
#endif
#if TAGPUSH_HAS_SENDFILE
#include <sys/sendfile.h>
#endif

#include <algorithm>
#include <cerrno>
#include <csignal>

#include "net/socket_error.h"

namespace tagpush::net {
namespace {

using Clock = std::chrono::steady_clock;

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

// The failure the connection holds, if any (0: none); reading it clears it.
int pending_error(int fd) {
  int error = 0;
  socklen_t length = sizeof error;
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) < 0) throw socket_error(errno);
  return error;
}

Clock::time_point deadline_after(Seconds limit) {
  return Clock::now() + std::chrono::duration_cast<Clock::duration>(limit);
}

// Waits for `events` on `fd` until `deadline`; false when the deadline passed first. Whole
// milliseconds are rounded up so that a wait never ends just short of the deadline, and the
// socket is asked once more at the deadline: after a pause of this process (a busy machine) it
// may well be ready, and only the system's answer counts.
bool poll_until(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    auto left = std::max(deadline - Clock::now(), Clock::duration::zero());
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    pollfd entry{fd, events, 0};
    int rc = ::poll(&entry, 1, static_cast<int>(std::min<decltype(ms)>(ms, 1 << 30)));
    if (rc < 0) {
      if (errno == EINTR) continue;
      throw socket_error(errno);
    }
    if (rc > 0) return true;
    if (left == Clock::duration::zero()) return false;
  }
}

#if TAGPUSH_HAS_SENDFILE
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
  refuse_sigpipe(fd_.get());
}

TcpSocket TcpSocket::connect(const sockaddr_in& address, Seconds limit) {
  // A non-blocking connect and a bounded poll: the limit holds without signals or threads.
  Clock::time_point deadline = deadline_after(limit);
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
  Clock::time_point deadline = deadline_after(stall_limit);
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

void TcpSocket::finish_sending(Seconds stall_limit) {
  // The half-close tells a printer that reads to the end of the stream that the label is whole.
  // It fails only where the connection has failed already, a reset after the last send: that
  // is told as such, not as "not connected", and what the printer acknowledged before it
  // decides whether it counts.
  int failure = 0;
  if (::shutdown(fd_.get(), SHUT_WR) < 0) {
    const int error = errno;
    const int pending = pending_error(fd_.get());
    failure = pending != 0 ? pending : error;
  }
#if TAGPUSH_HAS_UNACKNOWLEDGED_COUNT
  wait_acknowledged(stall_limit, failure);
#else
  // This system tells no count of unacknowledged bytes (macOS's SO_NWRITE may, untried): the
  // print is done once the system has taken every byte, as with a plain send and close. What
  // the printer sent is read first, so that closing with it unread does not reset the printer.
  (void)stall_limit;
  (void)failure;
  (void)drain();
#endif
}

TcpSocket::Drained TcpSocket::drain() {
  // What the printer sends is read and dropped, never looked at: reading is what shows its
  // close (the end of the stream) or its reset (a failed receive). Bounded, so that a peer that
  // sends without end cannot hold the caller here.
  char dropped[4096];
  for (int reads = 0; reads < 64; ++reads) {
    ssize_t got = ::recv(fd_.get(), dropped, sizeof dropped, MSG_DONTWAIT);
    if (got > 0) continue;
    if (got == 0) return {true, 0};
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return {false, 0};
    return {false, errno};
  }
  return {false, 0};
}

#if TAGPUSH_HAS_UNACKNOWLEDGED_COUNT
void TcpSocket::wait_acknowledged(Seconds stall_limit, int failure) {
  // Polled every few milliseconds while bytes are unacknowledged: no event tells that the peer
  // acknowledged more.
  constexpr int kCheckEveryMs = 5;
  const int fd = fd_.get();
  // The half-close, when it went out, counts as one byte until it is acknowledged; it is no
  // byte of the label, and a printer may leave it unacknowledged (delayed, to go with its own
  // close) and reset.
  const int end_mark = failure == 0 ? 1 : 0;
  int least = -1;  // the fewest unacknowledged bytes seen so far
  bool closed = false;
  Clock::time_point deadline = deadline_after(stall_limit);
  for (;;) {
    const Drained drained = drain();
    closed = closed || drained.closed;
    // Once the printer has closed its side, a receive tells only the end of the stream: a reset
    // after that shows in the connection's pending error alone.
    if (failure == 0) failure = drained.error != 0 ? drained.error : pending_error(fd);
    // Unsent and unacknowledged bytes. A connection that failed keeps the count it had then:
    // read after the failure, it still tells whether everything was acknowledged before it.
    int count = 0;
    if (::ioctl(fd, SIOCOUTQ, &count) < 0) throw socket_error(errno);
    // Every byte acknowledged: the print is done, whatever the printer does next.
    if (count <= end_mark) return;
    if (failure != 0) throw socket_error(failure);
    if (least < 0 || count < least) {
      least = count;
      deadline = deadline_after(stall_limit);
    } else if (Clock::now() >= deadline) {
      throw socket_error(ETIMEDOUT);
    }
    // A closed peer keeps its end of stream readable, so it is no longer waited for.
    pollfd entry{fd, POLLIN, 0};
    int rc = ::poll(&entry, closed ? 0 : 1, kCheckEveryMs);
    if (rc < 0 && errno != EINTR) throw socket_error(errno);
  }
}
#endif

std::uint64_t TcpSocket::send_file([[maybe_unused]] int fd, [[maybe_unused]] std::uint64_t size,
                                   [[maybe_unused]] Seconds stall_limit) {
  std::uint64_t sent = 0;
#if TAGPUSH_HAS_SENDFILE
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
    if (copied == 0) break;  // the file ended
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (!poll_until(fd_.get(), POLLOUT, deadline)) throw socket_error(ETIMEDOUT);
      continue;
    }
    // A file the kernel cannot copy from, or cannot read here: the caller's own read takes
    // over and reports the file's failure as the file's. Anything else is the connection's.
    const int error = errno;
    char probe = 0;
    if (error == EINVAL || error == ENOSYS ||
        ::pread(fd, &probe, 1, static_cast<off_t>(sent)) < 0) {
      break;
    }
    throw socket_error(error);
  }
#endif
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
