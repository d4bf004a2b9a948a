#pragma once

#include <string>
#include <vector>

#include "usb/device.h"

namespace tagpush::cli {

/// Sends the label file to every printer in turn; a printer that fails gets its failure line and
/// the next one follows. Returns the exit status: 1 when any printer failed, 0 otherwise.
int run_usb_file_mode(std::vector<usb::Device>& printers, const std::string& file);

}  // namespace tagpush::cli
