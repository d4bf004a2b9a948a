#pragma once

#include <string_view>

#include "usb/device.h"

namespace tagpush::usb {

/// Prints "Failed to send to {product}: {error}", the product name read anew from the device.
/// A printer that is gone (unplugged) is named by its bus and device number instead; any other
/// failure of that read is not caught: it ends the run.
void report_send_failure(Device& device, std::string_view error);

}  // namespace tagpush::usb
