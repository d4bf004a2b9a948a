#include "program_start.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "common/unique_fd.h"

namespace sim {
namespace {

/// In the child: makes `target` a copy of `fd` (open or not). Returns errno, or 0.
int duplicate_to(int fd, int target) {
  if (fd == target) return ::fcntl(fd, F_SETFD, 0) == 0 ? 0 : errno;  // keep it across exec
  return ::dup2(fd, target) >= 0 ? 0 : errno;
}

/// In the child: opens `path` as descriptor `target`. Returns errno, or 0.
int open_as(const char* path, int flags, int target) {
  int fd = ::open(path, flags | O_CLOEXEC);
  if (fd < 0) return errno;
  int error = duplicate_to(fd, target);
  if (fd != target) ::close(fd);
  return error;
}

/// In the child, between fork and exec: only async-signal-safe calls, since the parent has other
/// threads (the simulated printers). Returns errno of the step that failed; on success it does not
/// return.
int become_program(const char* program, char* const* argv, char* const* envp,
                   const StartPlan& plan) {
  // A disposition of SIG_IGN is inherited through exec: the defaults are set explicitly, so that
  // the program's start does not depend on this process's own (a suite started in the background
  // by a shell ignores SIGINT, for one).
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = SIG_DFL;
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal_number, &action, nullptr);
  action.sa_handler = plan.sigpipe_ignored ? SIG_IGN : SIG_DFL;
  ::sigaction(SIGPIPE, &action, nullptr);

  if (int error = open_as("/dev/null", O_RDONLY, STDIN_FILENO)) return error;
  if (plan.stdout_fd >= 0) {
    if (int error = duplicate_to(plan.stdout_fd, STDOUT_FILENO)) return error;
  }
  if (plan.stderr_fd >= 0) {
    if (int error = duplicate_to(plan.stderr_fd, STDERR_FILENO)) return error;
  }
  if (plan.stdout_full) {
    if (int error = open_as("/dev/full", O_WRONLY, STDOUT_FILENO)) return error;
  }
  if (plan.stdout_closed) ::close(STDOUT_FILENO);
  ::execve(program, argv, envp);
  return errno;
}

}  // namespace

Started start_program(const std::string& program, char* const* argv, char* const* envp,
                      const StartPlan& plan) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return {-1, errno};
  tagpush::UniqueFd report_read(fds[0]), report_write(fds[1]);

  const pid_t pid = ::fork();
  if (pid < 0) return {-1, errno};
  if (pid == 0) {
    int error = become_program(program.c_str(), argv, envp, plan);
    // The parent reads the reason; the status is the shell's for a command it cannot run.
    ssize_t ignored = ::write(report_write.get(), &error, sizeof error);
    (void)ignored;
    ::_exit(127);
  }
  report_write.reset();
  int error = 0;
  ssize_t got;
  do {
    got = ::read(report_read.get(), &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  if (got != static_cast<ssize_t>(sizeof error)) return {pid, 0};  // the exec closed the pipe
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return {-1, error};
}

}  // namespace sim
