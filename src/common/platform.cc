#include "common/platform.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace tagpush::platform {

int open_stream_socket(int domain) {
#if TAGPUSH_HAS_SOCKET_FLAGS
  return ::socket(domain, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
#else
  // The flags are set after the socket exists: a program started by another thread in between
  // could inherit it, and tagpush starts programs from one thread only.
  const int fd = ::socket(domain, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  const int status = ::fcntl(fd, F_GETFL);
  if (status < 0 || ::fcntl(fd, F_SETFL, status | O_NONBLOCK) < 0 ||
      ::fcntl(fd, F_SETFD, FD_CLOEXEC) < 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
#endif
}

}  // namespace tagpush::platform
