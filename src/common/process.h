#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Running a host program by name, without a shell, and collecting what it prints.
namespace tagpush::process {

/// Where the program's standard error goes.
enum class StandardError {
  kDiscard,  ///< to /dev/null
  kInherit,  ///< to this program's own standard error
};

/// How long the output is still read once the program itself has ended: what it wrote is in the
/// pipe by then, and a program it started that keeps the pipe open (one that left the group with
/// setsid, say) must not hold this one.
inline constexpr int kOutputGraceMilliseconds = 1000;

/// The most a program's output may hold; its answers here are a few hundred bytes.
inline constexpr size_t kLargestOutput = size_t{1} << 20;

/// How a program that could be started ended, and what it printed on standard output.
struct Outcome {
  /// The exit status; 128 plus the signal number when a signal ended the program.
  int status = 0;
  /// Everything the program wrote to standard output, as bytes.
  std::string output;
};

/// Finds the executable file that a program name stands for: a name holding "/" is taken as
/// a path, any other is looked up in the directories of the search path (PATH, or the system's
/// default path when PATH is unset) in order. No value when there is none.
std::optional<std::string> find_program(std::string_view name);

/// Starts `name` with `arguments` (not counting the name itself), found as find_program finds
/// it, with no shell in between; captures its standard output to its end, or, once the program
/// has ended, for kOutputGraceMilliseconds at most, and waits for it with no time limit. Standard
/// input is this program's own; SIGPIPE has its default disposition in it. It leads a process
/// group of its own, with SIGTTIN and SIGTTOU blocked (a read of the terminal fails instead of
/// stopping it; a write goes through). Throws Error when the program cannot be started, and,
/// naming the program, when its output cannot be read or grows past kLargestOutput: its process
/// group is then killed and it is reaped, as on a stop signal. An exit status that is not 0 is no
/// failure here.
Outcome run(std::string_view name, const std::vector<std::string>& arguments,
            StandardError standard_error);

}  // namespace tagpush::process
