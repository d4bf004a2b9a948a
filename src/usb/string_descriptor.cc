/*
 * Checks the two-byte header of a raw string descriptor, then reads what follows as a language
 * list or as UTF-16LE text. Both readers go through the same check, so neither looks beyond the
 * length the device declared.
 */
#include "usb/string_descriptor.h"

#include "common/text.h"

namespace tagpush::usb {
namespace {

constexpr uint8_t kStringDescriptorType = 0x03;

// The bString bytes of a well-formed string descriptor header, or no value.
std::optional<std::string_view> payload(std::string_view descriptor) {
  if (descriptor.size() < 2) return std::nullopt;
  auto length = static_cast<uint8_t>(descriptor[0]);
  auto type = static_cast<uint8_t>(descriptor[1]);
  // A length below 2 would make the subtraction below wrap to a huge size; a length of 2 gives an
  // empty payload.
  if (type != kStringDescriptorType || length < 2 || length > descriptor.size()) {
    return std::nullopt;
  }
  return descriptor.substr(2, length - 2);
}

}  // namespace

std::optional<uint16_t> first_language(std::string_view descriptor) {
  auto languages = payload(descriptor);
  if (!languages || languages->size() < 2) return std::nullopt;
  // Low byte first: 09 04 gives 0x0409. The casts keep bytes from 0x80 up from being
  // sign-extended.
  return static_cast<uint16_t>(static_cast<uint8_t>((*languages)[0]) |
                               (static_cast<uint8_t>((*languages)[1]) << 8));
}

std::optional<std::string> string_descriptor_text(std::string_view descriptor) {
  auto text = payload(descriptor);
  if (!text) return std::nullopt;
  return text::decode_utf16le(*text);
}

}  // namespace tagpush::usb
