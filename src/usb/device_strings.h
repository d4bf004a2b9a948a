#pragma once

#include <cstdint>
#include <string>

#include "usb/device.h"

namespace tagpush::usb {

/// Reads the string descriptor at `index` in the device's first language and decodes it from
/// UTF-16LE. Index 0 (the device names no such string) yields an empty text. Throws Error when
/// the device cannot be opened, a request fails, no language is listed, or the descriptor is
/// malformed (odd length, unpaired surrogate).
std::string read_device_string(Device& device, uint8_t index);

/// The device string at iProduct.
std::string read_product_name(Device& device);

/// The device string at iSerialNumber.
std::string read_serial_string(Device& device);

}  // namespace tagpush::usb
