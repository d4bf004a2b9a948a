/*
 * Lets one thread interrupt another's poll by writing a byte into a pipe, which the woken thread
 * then empties.
 */
#include "net/wake_pipe.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "common/cloexec_pipe.h"
#include "net/socket_error.h"

namespace tagpush::net {

WakePipe::WakePipe() {
  int ends[2];
  if (open_cloexec_pipe(ends) != 0) throw socket_error(errno);
  // Owned before the fcntl calls, so that a throw below still closes both ends.
  read_ = UniqueFd(ends[0]);
  write_ = UniqueFd(ends[1]);
  for (int fd : ends) {
    int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) throw socket_error(errno);
  }
}

void WakePipe::wake() const {
  const char wake = 1;
  (void)!::write(write_.get(), &wake, 1);
}

void WakePipe::drain() const {
  char drained[64];
  // Ends when the empty pipe makes read return -1, which needs the non-blocking mode set in the
  // constructor.
  while (::read(read_.get(), drained, sizeof drained) > 0) {
  }
}

}  // namespace tagpush::net
