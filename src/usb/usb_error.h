#pragma once

#include <string>
#include <string_view>

#include "common/error.h"

namespace tagpush::usb {

/// The failure of a libusb call, with libusb's code, so that a caller can tell a printer that is
/// gone (LIBUSB_ERROR_NO_DEVICE) from other failures.
class UsbError : public Error {
 public:
  UsbError(const std::string& text, int code) : Error(text), code_(code) {}
  /// libusb's error code (a negative LIBUSB_ERROR_* value).
  int code() const { return code_; }

 private:
  int code_;
};

/// Builds the failure for a libusb call that returned `code`: what was being done, then
/// libusb's own description of the code, so users see words rather than numbers. On Linux an
/// access error also says how the udev rule that comes with tagpush grants access, and a busy
/// device what usually holds a label printer and how to free it.
UsbError usb_error(std::string_view doing, int code);

}  // namespace tagpush::usb
