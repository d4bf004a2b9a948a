#include "common/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "common/output.h"

namespace tagpush {
namespace {

bool is_closed(int fd) {
  return ::fcntl(fd, F_GETFD) == -1 && errno == EBADF;
}

}  // namespace

void prepare_standard_streams() {
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (!is_closed(fd)) continue;
    if (fd == STDOUT_FILENO) note_standard_output_closed();
    // open takes the lowest free descriptor, which is `fd`: the ones below it are held already.
    // Without /dev/null nothing better can be done; the run goes on as before.
    (void)::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
  }
  // SIG_IGN cannot be refused for SIGPIPE, so the result tells nothing.
  (void)std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace tagpush
