#pragma once

#include <string>
#include <vector>

#include "measure.h"

// Running a command under one simulated USB printer and measuring it.
namespace bench {

/// What a run under the simulator cost, and how many bytes the printer took.
struct UsbCost {
  Cost cost;
  size_t received = 0;
};

/// Runs `argv` through `launcher` under the simulator with `printers` simulated USB printers (0
/// or 1), in a child process of its own so that the simulator's records die with it. The wall
/// time is the command's alone, without building the testbed. The calling process must have no
/// other thread (it forks).
UsbCost run_under_simulator(const std::string& launcher, const std::vector<std::string>& argv,
                            int printers);

}  // namespace bench
