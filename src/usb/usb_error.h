#pragma once

#include <string>
#include <string_view>

#include "common/error.h"

namespace tagpush::usb {

/// Builds the failure for a libusb call that returned `code`: what was being done, then
/// libusb's own description of the code, so users see words rather than numbers.
Error usb_error(std::string_view doing, int code);

}  // namespace tagpush::usb
