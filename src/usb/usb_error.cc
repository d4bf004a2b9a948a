#include "usb/usb_error.h"

#include <libusb.h>

namespace tagpush::usb {

Error usb_error(std::string_view doing, int code) {
  return Error(std::string(doing) + ": " + libusb_strerror(code));
}

}  // namespace tagpush::usb
