/*
 * Walks libusb's device list and keeps the devices whose vendor and product match and, when a
 * serial filter is given, whose serial string is on it. The identifiers come from the descriptor,
 * so serial strings are requested only from matching devices. A failed listing or descriptor read
 * ends the search with an exception, whereas a failed serial read just leaves that device without
 * a serial.
 */
#include "usb/discovery.h"

#include <algorithm>
#include <memory>

#include "usb/device_strings.h"
#include "usb/usb_error.h"

namespace tagpush::usb {
namespace {

// Owns libusb's device list; the devices kept hold their own references.
struct DeviceListDeleter {
  void operator()(libusb_device** list) const { libusb_free_device_list(list, 1); }
};
using DeviceList = std::unique_ptr<libusb_device*[], DeviceListDeleter>;

// The serial string, or no value when the device names none or it cannot be read.
std::optional<std::string> serial_of(Device& device) {
  // In USB, string index 0 means that the device has no such string.
  if (device.descriptor().iSerialNumber == 0) return std::nullopt;
  try {
    return read_serial_string(device);
  } catch (const Error&) {
    return std::nullopt;
  }
}

bool wanted(Device& device, const std::optional<std::vector<std::string>>& serial_numbers) {
  std::optional<std::string> serial = serial_of(device);
  if (!serial_numbers) return true;
  // A list that is given but empty matches nothing, and a device without a serial fails any list.
  return serial && std::find(serial_numbers->begin(), serial_numbers->end(), *serial) !=
                       serial_numbers->end();
}

}  // namespace

std::vector<Device> find_printers(Session& session, uint16_t vendor_id,
                                  std::span<const uint16_t> product_ids,
                                  const std::optional<std::vector<std::string>>& serial_numbers) {
  libusb_device** raw_list = nullptr;
  ssize_t count = libusb_get_device_list(session.get(), &raw_list);
  // A negative count is libusb's error code, so the list gets its owner only after this check.
  if (count < 0) throw usb_error("cannot list the USB devices", static_cast<int>(count));
  DeviceList list(raw_list);

  std::vector<Device> printers;
  for (ssize_t i = 0; i < count; ++i) {
    libusb_device_descriptor descriptor{};
    int rc = libusb_get_device_descriptor(list[i], &descriptor);
    if (rc != LIBUSB_SUCCESS) throw usb_error("cannot read a device descriptor", rc);
    bool ours = descriptor.idVendor == vendor_id &&
                std::find(product_ids.begin(), product_ids.end(), descriptor.idProduct) !=
                    product_ids.end();
    if (!ours) continue;
    Device device(list[i], descriptor);
    if (wanted(device, serial_numbers)) printers.push_back(std::move(device));
  }
  return printers;
}

}  // namespace tagpush::usb
