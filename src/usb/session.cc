#include "usb/session.h"

#include "usb/usb_error.h"

namespace tagpush::usb {

Session::Session() {
  int rc = libusb_init(&context_);
  if (rc != LIBUSB_SUCCESS) {
    context_ = nullptr;
    throw usb_error("cannot start the USB library", rc);
  }
}

Session::~Session() {
  if (context_ != nullptr) libusb_exit(context_);
}

}  // namespace tagpush::usb
