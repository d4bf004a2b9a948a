#include "usb/device_strings.h"

#include <array>

#include "usb/string_descriptor.h"
#include "usb/usb_error.h"

namespace tagpush::usb {
namespace {

// A string descriptor is at most 255 bytes long: bLength is one byte.
std::string get_string_descriptor(Device& device, uint8_t index, uint16_t language) {
  std::array<unsigned char, 255> buffer{};
  int rc = libusb_get_string_descriptor(device.handle(), index, language, buffer.data(),
                                        static_cast<int>(buffer.size()));
  if (rc < 0) throw usb_error("cannot read string descriptor " + std::to_string(index), rc);
  return std::string(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(rc));
}

}  // namespace

std::string read_device_string(Device& device, uint8_t index) {
  // Index 0 is the language list, not a string: the device names no string here.
  if (index == 0) return "";
  auto language = first_language(get_string_descriptor(device, 0, 0));
  if (!language) throw Error("the device lists no language for its strings");
  auto text = string_descriptor_text(get_string_descriptor(device, index, *language));
  if (!text) throw Error("malformed string descriptor " + std::to_string(index));
  return *text;
}

std::string read_product_name(Device& device) {
  return read_device_string(device, device.descriptor().iProduct);
}

std::string read_serial_string(Device& device) {
  return read_device_string(device, device.descriptor().iSerialNumber);
}

}  // namespace tagpush::usb
