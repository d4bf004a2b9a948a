#pragma once

#include <string>
#include <string_view>

#include "common/error.h"

namespace tagpush::usb {

/// Builds the failure for a libusb call that returned `code`: what was being done, then
/// libusb's own description of the code, so users see words rather than numbers. On Linux an
/// access error also says how the udev rule that comes with tagpush grants access.
Error usb_error(std::string_view doing, int code);

}  // namespace tagpush::usb
