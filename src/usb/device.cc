/*
 * Owns a libusb device reference and, on demand, an open handle and a claim on interface 0.
 * Claiming opens the handle first if need be, and an open handle is reused until release. Teardown
 * runs the other way: interface, handle, then reference.
 */
#include "usb/device.h"

#include <utility>

#include "usb/usb_error.h"

namespace tagpush::usb {

Device::Device(libusb_device* device, const libusb_device_descriptor& descriptor)
    : device_(libusb_ref_device(device)), descriptor_(descriptor) {}

Device::~Device() {
  release();
}

// The source is left with null pointers and no claim, so its destructor gives nothing back a
// second time.
Device::Device(Device&& other) noexcept
    : device_(std::exchange(other.device_, nullptr)),
      descriptor_(other.descriptor_),
      handle_(std::exchange(other.handle_, nullptr)),
      claimed_(std::exchange(other.claimed_, false)) {}

Device& Device::operator=(Device&& other) noexcept {
  if (this != &other) {
    // What this object held goes back first, since overwriting the pointers would leak it.
    release();
    device_ = std::exchange(other.device_, nullptr);
    descriptor_ = other.descriptor_;
    handle_ = std::exchange(other.handle_, nullptr);
    claimed_ = std::exchange(other.claimed_, false);
  }
  return *this;
}

libusb_device_handle* Device::handle() {
  if (handle_ == nullptr) {
    int rc = libusb_open(device_, &handle_);
    if (rc != LIBUSB_SUCCESS) {
      // Kept null so that a later call tries to open again.
      handle_ = nullptr;
      throw usb_error("cannot open the device", rc);
    }
  }
  return handle_;
}

void Device::claim_interface() {
  if (claimed_) return;
  libusb_device_handle* open_handle = handle();
  // A printer-class driver of the operating system may hold the interface; libusb detaches it
  // for the claim. Platforms without such drivers answer "not supported", which is fine.
  libusb_set_auto_detach_kernel_driver(open_handle, 1);
  int rc = libusb_claim_interface(open_handle, 0);
  if (rc != LIBUSB_SUCCESS) throw usb_error("cannot claim interface 0", rc);
  claimed_ = true;
}

void Device::release_interface() {
  if (!claimed_) return;
  int rc = libusb_release_interface(handle_, 0);
  // Cleared before the result is checked, so that release() does not repeat a failed attempt.
  claimed_ = false;
  if (rc != LIBUSB_SUCCESS && rc != LIBUSB_ERROR_NOT_FOUND && rc != LIBUSB_ERROR_NO_DEVICE) {
    throw usb_error("cannot release interface 0", rc);
  }
}

void Device::release() {
  if (handle_ != nullptr) {
    // The result is ignored because the destructor runs this and must not throw.
    if (claimed_) libusb_release_interface(handle_, 0);
    libusb_close(handle_);
    handle_ = nullptr;
    claimed_ = false;
  }
  if (device_ != nullptr) {
    libusb_unref_device(device_);
    device_ = nullptr;
  }
}

}  // namespace tagpush::usb
