#pragma once

#include <string>
#include <string_view>
#include <vector>

// Running one command and measuring it from outside: wall time and peak memory. Every command
// goes through the launcher (launch.cc), which spawns it from a small process and reports.
namespace bench {

/// What one run of a command cost.
struct Cost {
  double seconds = 0;    ///< wall time from the spawn to the end of the wait
  long peak_kib = 0;     ///< the command's peak resident memory (ru_maxrss), in KiB
  int exit_status = -1;  ///< the exit status, or 128 + signal number; 127: not started
};

/// Reads the launcher's report line ("SECONDS PEAK_KIB STATUS"); a cost with exit status -1 when
/// it is not one.
Cost parse_report(std::string_view text);

/// Runs `argv` (argv[0] looked up through PATH when it holds no slash) through `launcher` with
/// standard input from `input` (/dev/null when empty) and returns what it cost. Throws
/// std::runtime_error when the launcher cannot be started.
Cost run_measured(const std::string& launcher, const std::vector<std::string>& argv,
                  const std::string& input = {});

/// Seconds on the monotonic clock, for differences.
double now_seconds();

}  // namespace bench
