#pragma once

#include <libusb.h>

namespace tagpush::usb {

/// One attached USB device: a reference on it, its device descriptor, and a handle that is
/// opened on first use and stays open (interface 0 claimed once a transfer needs it) until
/// the Device goes.
class Device {
 public:
  Device(libusb_device* device, const libusb_device_descriptor& descriptor);
  ~Device();
  Device(Device&& other) noexcept;
  Device& operator=(Device&& other) noexcept;
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  const libusb_device_descriptor& descriptor() const { return descriptor_; }
  libusb_device* device() const { return device_; }

  /// The open handle, opening the device on the first call; throws Error when it cannot be opened.
  libusb_device_handle* handle();

  /// Claims interface 0 (detaching a kernel driver that holds it) unless already claimed;
  /// throws Error on failure.
  void claim_interface();

  /// Gives interface 0 back if it is claimed, so that the configuration can be set again;
  /// throws Error on failure.
  void release_interface();

 private:
  void release();

  libusb_device* device_ = nullptr;
  libusb_device_descriptor descriptor_{};
  libusb_device_handle* handle_ = nullptr;
  bool claimed_ = false;
};

}  // namespace tagpush::usb
