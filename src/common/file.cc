/*
 * Reads a file to its end in chunks without asking for its size, turning a failed open or read
 * into an Error.
 */
#include "common/file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/error.h"
#include "common/unique_fd.h"

namespace tagpush {

std::string read_file(const std::string& path) {
  auto fail = [&path](int error) {
    return Error(std::string(std::strerror(error)) + ": '" + path + "'");
  };
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) throw fail(errno);
  std::string content;
  char buffer[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      // A signal interrupted the read before any byte came, so it is simply made again.
      if (errno == EINTR) continue;
      throw fail(errno);
    }
    if (n == 0) break;
    content.append(buffer, static_cast<size_t>(n));
  }
  return content;
}

}  // namespace tagpush
