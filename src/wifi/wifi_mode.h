#pragma once

#include <string>
#include <vector>

#include "usb/device.h"

namespace tagpush::wifi {

/// Carries out the Wi-Fi action in `wifi` (action and values) on the single printer in `printers`
/// and returns the exit status.
int run_wifi_mode(const std::vector<std::string>& wifi, std::vector<usb::Device>& printers);

}  // namespace tagpush::wifi
