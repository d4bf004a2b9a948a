#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "usb/device.h"
#include "usb/session.h"

namespace tagpush::usb {

/// The printers' USB vendor identifier.
inline constexpr uint16_t VENDOR_ID = 0x3A71;
/// The printers' USB product identifiers.
inline constexpr std::array<uint16_t, 5> PRODUCT_ID = {0x6102, 0x6114, 0x5E20, 0x6131, 0x4A07};

/// Lists the attached devices of `vendor_id` whose product is in `product_ids`, in libusb's order,
/// keeping only those whose serial string equals one of `serial_numbers` when that is given.
/// A serial string that cannot be read counts as none. Throws Error when enumeration fails.
std::vector<Device> find_printers(Session& session, uint16_t vendor_id,
                                  std::span<const uint16_t> product_ids,
                                  const std::optional<std::vector<std::string>>& serial_numbers);

}  // namespace tagpush::usb
