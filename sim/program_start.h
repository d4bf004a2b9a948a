#pragma once

#include <sys/types.h>

#include <string>

// Starting a program and learning whether it started. posix_spawn cannot always tell: under
// qemu-user (a cross build's tests, a target emulated on another machine) its child is a plain
// fork whose failed exec only ends in status 127. A child of fork tells its failed exec to the
// parent through a pipe that closes on a successful exec, on every machine.
namespace sim {

/// What a started program's standard descriptors and signals become. Standard input is always
/// /dev/null; the rest are applied in the order of the fields.
struct StartPlan {
  int stdout_fd = -1;            ///< duplicated to descriptor 1, when not -1
  int stderr_fd = -1;            ///< duplicated to descriptor 2, when not -1
  bool stdout_full = false;      ///< descriptor 1 is /dev/full: every write fails with ENOSPC
  bool stdout_closed = false;    ///< descriptor 1 is closed
  bool sigpipe_ignored = false;  ///< SIGPIPE ignored; otherwise at its default
};

/// The outcome of a start: the child's id, or the reason it could not start.
struct Started {
  pid_t pid = -1;  ///< the running program, when `error` is 0
  int error = 0;   ///< errno of the failed fork, setup or exec (the child is reaped then)
};

/// Starts `program` with `argv` and `envp` (null-terminated arrays) as `plan` says, with SIGINT,
/// SIGTERM and SIGHUP at their defaults whatever this process does with them. Returns once the
/// program has replaced the child, or has failed to.
Started start_program(const std::string& program, char* const* argv, char* const* envp,
                      const StartPlan& plan);

}  // namespace sim
