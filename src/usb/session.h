#pragma once

#include <libusb.h>

namespace tagpush::usb {

/// Owns the libusb context for the run. Every Device refers to it and must go before it.
/// Throws Error when libusb cannot be started.
class Session {
 public:
  Session();
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  libusb_context* get() const { return context_; }

 private:
  libusb_context* context_ = nullptr;
};

}  // namespace tagpush::usb
