#include "common/cloexec_pipe.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "common/platform.h"

namespace tagpush {

int open_cloexec_pipe(int ends[2]) {
#if TAGPUSH_HAS_PIPE2
  return ::pipe2(ends, O_CLOEXEC);
#else
  // Setting the flag after the pipe exists leaves a moment in which a program started by another
  // thread could inherit the ends; tagpush starts programs from one thread only.
  if (::pipe(ends) != 0) return -1;
  for (int i = 0; i < 2; ++i) {
    if (::fcntl(ends[i], F_SETFD, FD_CLOEXEC) != 0) {
      const int error = errno;
      ::close(ends[0]);
      ::close(ends[1]);
      errno = error;
      return -1;
    }
  }
  return 0;
#endif
}

}  // namespace tagpush
