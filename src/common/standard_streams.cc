#include "common/standard_streams.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <memory>
#include <optional>

#include "common/output.h"

namespace tagpush {
namespace {

bool standard_input_closed = false;

bool is_closed(int fd) {
  return ::fcntl(fd, F_GETFD) == -1 && errno == EBADF;
}

std::optional<std::string> real_path(const std::string& path) {
  std::unique_ptr<char, decltype(&::free)> resolved(::realpath(path.c_str(), nullptr), &::free);
  if (!resolved) return std::nullopt;
  return std::string(resolved.get());
}

std::optional<std::string> link_target(const std::string& path) {
  char target[PATH_MAX];
  ssize_t n = ::readlink(path.c_str(), target, sizeof target);
  if (n < 0 || static_cast<std::size_t>(n) == sizeof target) return std::nullopt;
  return std::string(target, static_cast<std::size_t>(n));
}

}  // namespace

// The last link of such a path names the file behind the descriptor (/dev/null here), so the
// chain is followed one link at a time, each folder resolved, until it reaches an entry "0" of
// this process's descriptor folder.
bool leads_to_standard_input(std::string path) {
  const std::optional<std::string> own[] = {
      real_path("/proc/self/fd"), real_path("/proc/thread-self/fd"), real_path("/dev/fd")};
  for (int hop = 0; hop < 40; ++hop) {
    std::string::size_type slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::optional<std::string> real_folder = real_path(folder);
    if (!real_folder) return false;
    if (name == "0") {
      for (const std::optional<std::string>& fds : own) {
        if (fds && *fds == *real_folder) return true;
      }
    }
    std::string entry = (*real_folder == "/" ? "" : *real_folder) + "/" + name;
    std::optional<std::string> target = link_target(entry);
    if (!target) return false;
    path = target->starts_with('/') ? *target : *real_folder + "/" + *target;
  }
  return false;
}

void prepare_standard_streams() {
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (!is_closed(fd)) continue;
    if (fd == STDIN_FILENO) standard_input_closed = true;
    if (fd == STDOUT_FILENO) note_standard_output_closed();
    // open takes the lowest free descriptor, which is `fd`: the ones below it are held already.
    // Without /dev/null nothing better can be done; the run goes on as before.
    (void)::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
  }
  // SIG_IGN cannot be refused for SIGPIPE, so the result tells nothing.
  (void)std::signal(SIGPIPE, SIG_IGN);
}

bool names_closed_standard_input(const std::string& path) {
  return standard_input_closed && leads_to_standard_input(path);
}

}  // namespace tagpush
