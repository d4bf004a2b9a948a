#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "usb_printer.h"

// The standard USB descriptors of a simulated printer, as the bytes a device would send.
namespace sim::descriptors {

/// The bEndpointAddress values of the simulated printers' endpoints.
inline constexpr uint8_t kOutEndpoint = 0x01;
inline constexpr uint8_t kInEndpoint = 0x81;

/// The device descriptor (18 bytes) followed by the one configuration with its interface and
/// endpoints: the content of the sysfs `descriptors` attribute that libusb parses.
std::string device_and_configuration(const UsbPrinterSpec& printer_spec);

/// The same for a USB 2.0 root hub, the parent of every simulated printer.
std::string root_hub();

/// The string descriptor at `index` (index 0: the LANGID list), or no value when the device has
/// no such string or its request stalls.
std::optional<std::string> string_descriptor(const UsbPrinterSpec& printer_spec, uint8_t index);

/// Encodes UTF-8 text as UTF-16LE (invalid bytes become U+FFFD).
std::string utf16le(std::string_view utf8);

/// Whether the printer has an endpoint at `address`, and the bmAttributes transfer type
/// (2 bulk, 3 interrupt) if so.
std::optional<uint8_t> endpoint_type(const UsbPrinterSpec& printer_spec, uint8_t address);

}  // namespace sim::descriptors
