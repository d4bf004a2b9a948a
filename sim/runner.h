#pragma once

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "child_process.h"
#include "usb_printer.h"

// Runs a command under a set of simulated USB printers and reports what happened.
namespace sim {

/// The outcome of one run.
struct RunResult {
  int exit_status = -1;  ///< the exit status, or 128 + signal number when killed by a signal
  int signal = 0;        ///< the signal that ended it, 0 when it exited
  std::string out;       ///< everything the command wrote to standard output
  std::string err;       ///< everything the command wrote to standard error
  std::vector<UsbPrinterRecord> printers;  ///< one record per printer, in the order given
  long max_rss_kib = 0;                    ///< the command's peak resident memory, in KiB
};

/// Attaches `printers` (any number, none included) as emulated USB devices, runs `argv` (argv[0]
/// found through PATH or given as a path) with them visible to libusb, waits for it and returns
/// its output and each printer's record. `env` entries are added to the child's environment,
/// replacing variables of the same name (PATH, for instance). Standard input is /dev/null.
///
/// libusb in the command lists the printers in the order given, then a root hub (1d6b:0002) that
/// is always there; with no printer it lists just the hub. Printer i (from 0) is device i + 2 on
/// bus 1. The environment gets LD_PRELOAD (any preloads named already, then umockdev's),
/// UMOCKDEV_DIR, and verify_asan_link_order=0 in ASAN_OPTIONS. Several runs may go on at once in
/// separate processes; within one process, one at a time. Throws std::runtime_error when the
/// testbed cannot be built or the command cannot be started (not found in PATH, say).
RunResult run(const std::vector<UsbPrinterSpec>& printers, const std::vector<std::string>& argv,
              const std::map<std::string, std::string>& env = {});

/// Less common ways to run.
struct RunOptions {
  /// The command writes straight to this process's standard output and error instead of having
  /// them captured (RunResult::out and err stay empty).
  bool pass_output = false;
  /// A command still running after this long is killed (SIGKILL), so a hang cannot stall a suite.
  std::chrono::milliseconds time_limit{60000};
  /// Where the command's standard output goes instead of being captured, when not kUsual.
  StandardOutput standard_output = StandardOutput::kUsual;
  /// The command starts with SIGPIPE ignored; otherwise with its default disposition.
  bool sigpipe_ignored = false;
  /// The command runs at a lower priority than the simulated printers (ChildOptions).
  bool lowered_priority = true;
};

/// As above, with options.
RunResult run(const std::vector<UsbPrinterSpec>& printers, const std::vector<std::string>& argv,
              const std::map<std::string, std::string>& env, const RunOptions& options);

}  // namespace sim
