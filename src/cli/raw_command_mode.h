#pragma once

#include <string>
#include <vector>

#include "usb/device.h"

namespace tagpush::cli {

/// Sends `command` to each printer in turn and prints its reply, read with the time limit in
/// `time_limit` (milliseconds, as typed). The first failure prints its failure line and ends the
/// mode. Returns the exit status: 1 after a failure, 0 when every printer was served.
int run_raw_command_mode(std::vector<usb::Device>& printers, const std::string& command,
                         const std::string& time_limit);

}  // namespace tagpush::cli
