#include "net/print_connection.h"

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
#include "net/socket_wait.h"

namespace tagpush::net {
namespace {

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

PrintConnection::PrintConnection(TcpSocket socket, Seconds stall_limit)
    : socket_(std::move(socket)), stall_limit_(stall_limit), stop_reset_(socket_.descriptor()) {}

PrintConnection::~PrintConnection() {
  if (ended_) return;
  // Zero linger: the close drops what is still queued and sends a reset, where an ordinary
  // close would go on delivering the cut label and end it like a whole one.
  const linger abort{1, 0};
  (void)::setsockopt(socket_.descriptor(), SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
}

void PrintConnection::close() noexcept {
  // The print is done; what follows only spares a printer that answers on the connection a reset
  // for its answer. A printer that has said nothing, or has closed, is not waited for.
  stop_reset_.forget();
  try {
    const SocketClock::time_point limit = deadline_after(kBackChannelLimit);
    while (spoke_ && !peer_closed_) {
      const SocketClock::time_point quiet_end =
          std::min(deadline_after(kBackChannelQuiet), limit);
      if (!poll_until(socket_.descriptor(), POLLIN, quiet_end)) break;
      const Drained drained = drain();
      if (drained.error != 0 || SocketClock::now() >= limit) break;
    }
  } catch (const SocketError&) {
    // A failed wait ends the reading, never the print.
  }
  ended_ = true;
}

void PrintConnection::write(std::string_view bytes) {
  socket_.send_all(bytes, stall_limit_);
}

void PrintConnection::finish() {
  // The half-close tells a printer that reads to the end of the stream that the label is whole.
  // It fails only where the connection has failed already, a reset after the last send: that
  // is told as such, not as "not connected", and what the printer acknowledged before it
  // decides whether it counts.
  const int fd = socket_.descriptor();
  int failure = 0;
  if (::shutdown(fd, SHUT_WR) < 0) {
    const int error = errno;
    const int pending = pending_error(fd);
    failure = pending != 0 ? pending : error;
  }
#if TAGPUSH_HAS_UNACKNOWLEDGED_COUNT
  wait_acknowledged(failure);
#else
  // This system tells no count of unacknowledged bytes (macOS's SO_NWRITE may, untried): the
  // print is done once the system has taken every byte and the half-close went out, the
  // printer not having reset the connection by then. A half-close that failed (a reset came
  // first) fails the print. What the printer sent is read, so that close() knows it spoke.
  if (failure != 0) throw socket_error(failure);
  (void)drain();
#endif
}

PrintConnection::Drained PrintConnection::drain() {
  // What the printer sends is read and dropped, never looked at: reading is what shows its
  // close (the end of the stream) or its reset (a failed receive). Bounded, so that a peer that
  // sends without end cannot hold the caller here.
  char dropped[4096];
  Drained found;
  for (int reads = 0; reads < 64; ++reads) {
    ssize_t got = ::recv(socket_.descriptor(), dropped, sizeof dropped, MSG_DONTWAIT);
    if (got > 0) {
      found.data = spoke_ = true;
      continue;
    }
    if (got == 0) {
      found.closed = peer_closed_ = true;
      return found;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) found.error = errno;
    return found;
  }
  return found;
}

#if TAGPUSH_HAS_UNACKNOWLEDGED_COUNT
void PrintConnection::wait_acknowledged(int failure) {
  // Polled every few milliseconds while bytes are unacknowledged: no event tells that the peer
  // acknowledged more.
  constexpr int kCheckEveryMs = 5;
  const int fd = socket_.descriptor();
  // The half-close, when it went out, counts as one byte until it is acknowledged; it is no
  // byte of the label, and a printer may leave it unacknowledged (delayed, to go with its own
  // close) and reset.
  const int end_mark = failure == 0 ? 1 : 0;
  int least = -1;  // the fewest unacknowledged bytes seen so far
  bool closed = false;
  SocketClock::time_point deadline = deadline_after(stall_limit_);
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
      deadline = deadline_after(stall_limit_);
    } else if (SocketClock::now() >= deadline) {
      throw socket_error(ETIMEDOUT);
    }
    // A closed peer keeps its end of stream readable, so it is no longer waited for.
    pollfd entry{fd, POLLIN, 0};
    int rc = ::poll(&entry, closed ? 0 : 1, kCheckEveryMs);
    if (rc < 0 && errno != EINTR) throw socket_error(errno);
  }
}
#endif

std::uint64_t PrintConnection::copy_file([[maybe_unused]] int fd,
                                         [[maybe_unused]] std::uint64_t size) {
  std::uint64_t sent = 0;
#if TAGPUSH_HAS_SENDFILE
  const int socket = socket_.descriptor();
  SigpipeHeld held;
  off_t offset = 0;
  SocketClock::time_point deadline = deadline_after(stall_limit_);
  while (sent < size) {
    // One call copies at most about 2 GiB: larger files go in turns of 1 GiB.
    auto chunk = static_cast<size_t>(std::min<std::uint64_t>(size - sent, 1u << 30));
    ssize_t copied = ::sendfile(socket, fd, &offset, chunk);
    if (copied > 0) {
      sent = static_cast<std::uint64_t>(offset);
      deadline = deadline_after(stall_limit_);
      continue;
    }
    if (copied == 0) break;  // the file ended
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (!poll_until(socket, POLLOUT, deadline)) throw socket_error(ETIMEDOUT);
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

}  // namespace tagpush::net
