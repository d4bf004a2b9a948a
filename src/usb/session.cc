#include "usb/session.h"

#include "common/stop_signals.h"
#include "usb/usb_error.h"

namespace tagpush::usb {

Session::Session() {
  // libusb starts its event thread here; that thread must not take the signals that a wait for a
  // host tool relies on (see SignalsKeptFromNewThreads).
  int rc = 0;
  {
    process::SignalsKeptFromNewThreads kept;
    rc = libusb_init(&context_);
  }
  if (rc != LIBUSB_SUCCESS) {
    context_ = nullptr;
    throw usb_error("cannot start the USB library", rc);
  }
}

Session::~Session() {
  if (context_ != nullptr) libusb_exit(context_);
}

}  // namespace tagpush::usb
