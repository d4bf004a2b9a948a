#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Decoding of USB string descriptors as they arrive from the device, kept apart from the
// requests so that malformed replies can be tried without a device.
namespace tagpush::usb {

/// The first language (LANGID) listed by the descriptor at string index 0; no value when the
/// reply is not a whole string descriptor or lists no language.
std::optional<uint16_t> first_language(std::string_view descriptor);

/// The text of a string descriptor: its bString field (the bytes behind the two-byte header, up
/// to bLength) decoded from UTF-16LE. No value when the reply is shorter than bLength says, is
/// not a string descriptor, or holds an odd byte count or an unpaired surrogate.
std::optional<std::string> string_descriptor_text(std::string_view descriptor);

}  // namespace tagpush::usb
