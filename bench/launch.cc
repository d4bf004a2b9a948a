// tagpush-bench-launch: runs a command and prints what it cost, "SECONDS PEAK_KIB STATUS".
//
// Linux carries the high-water mark of the memory that a process had before exec into the
// ru_maxrss of what it execs, and a child spawned with vfork (posix_spawn) execs from its
// parent's memory. The bench's own memory would then be the floor of every figure; this
// launcher, which uses the C library only, spawns from a few hundred KiB instead. It also
// times the command alone, without the launcher's start or a simulator's set-up.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

extern char** environ;

namespace {

double now_seconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: tagpush-bench-launch COMMAND [ARGS...]\n", stderr);
    return 2;
  }
  // The command's output is not looked at; standard input is passed on.
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::fflush(stdout);
  const double start = now_seconds();
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[1], &files, nullptr, argv + 1, environ);
  posix_spawn_file_actions_destroy(&files);
  if (rc != 0) {
    std::printf("0 0 127\n");
    return 0;
  }
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) return 1;
  }
  const double seconds = now_seconds() - start;
  int exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::printf("%.9f %ld %d\n", seconds, usage.ru_maxrss, exit_status);
  return 0;
}
