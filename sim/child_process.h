#pragma once

#include <chrono>
#include <map>
#include <string>
#include <vector>

// Running a command as a child process, for the simulator.
namespace sim {

/// How a child ended and what it wrote.
struct ChildResult {
  int exit_status = -1;  ///< the exit status, or 128 + signal number when killed by a signal
  int signal = 0;        ///< the signal that ended it, 0 when it exited
  std::string out;       ///< its standard output, when captured
  std::string err;       ///< its standard error, when captured
  bool killed_for_time = false;  ///< it ran past the time limit and was killed
  long max_rss_kib = 0;          ///< its peak resident memory, in KiB
};

/// Where a child's standard output goes when not to this process.
enum class StandardOutput {
  kUsual,       ///< captured, or this process's own, as ChildOptions::capture says
  kFull,        ///< /dev/full: every write fails with ENOSPC
  kClosed,      ///< descriptor 1 is closed
  kBrokenPipe,  ///< a pipe whose read end is closed before the child starts
};

/// How to run a child.
struct ChildOptions {
  /// Capture standard output and error; otherwise the child writes to this process's own.
  bool capture = true;
  /// Where standard output goes instead, when not kUsual (standard error stays as `capture` says).
  StandardOutput standard_output = StandardOutput::kUsual;
  /// The child starts with SIGPIPE ignored; otherwise with its default disposition.
  bool sigpipe_ignored = false;
  /// The child is killed (SIGKILL) once it has run this long.
  std::chrono::milliseconds time_limit{60000};
  /// The child runs at a lower priority (niceness 10), so that a libusb spinning on an emulated
  /// device leaves the simulated printers their time; false: at this process's own, for a child
  /// whose own work is what is waited for (on a loaded machine a lowered child that reads 256 MiB
  /// gets a few percent of a processor and takes minutes).
  bool lowered_priority = true;
};

/// This process's environment with `overrides` put in (replacing variables of the same name).
std::map<std::string, std::string> environment_with(
    const std::map<std::string, std::string>& overrides);

/// Starts `argv` (argv[0] looked up through PATH in `env`, unless it holds a slash) with exactly
/// the environment `env` and standard input from /dev/null, reads its output while it runs and
/// waits for its end. Throws std::runtime_error when it cannot be started (not found, say).
ChildResult run_child(const std::vector<std::string>& argv,
                      const std::map<std::string, std::string>& env, const ChildOptions& options);

}  // namespace sim
