// USB string descriptors as a device might send them. A text is given only for a whole string
// descriptor, is valid UTF-8, and encodes back to exactly the bString bytes; a language is the
// first two bString bytes.
#include "usb/string_descriptor.h"

#include <string>
#include <string_view>

#include "support/fuzz_support.h"

namespace {

using tagpush::fuzz::require;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view reply = tagpush::fuzz::bytes_of(data, size);
  bool whole = size >= 2 && data[1] == 0x03 && data[0] >= 2 && data[0] <= size;
  std::string_view payload = whole ? reply.substr(2, data[0] - 2) : std::string_view();

  if (auto text = tagpush::usb::string_descriptor_text(reply)) {
    require(whole, "a text comes only from a whole string descriptor");
    require(tagpush::fuzz::is_utf8(*text), "a descriptor's text is valid UTF-8");
    require(tagpush::fuzz::to_utf16le(*text) == payload, "the text encodes back to bString");
  } else if (whole && payload.size() % 2 == 0) {
    // Refused with an even length: the UTF-16 must hold an unpaired surrogate.
    bool unpaired = false;
    for (size_t i = 0; i < payload.size(); i += 2) {
      auto unit = static_cast<unsigned>(static_cast<uint8_t>(payload[i]) |
                                        (static_cast<uint8_t>(payload[i + 1]) << 8));
      if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < payload.size()) {
        auto next = static_cast<unsigned>(static_cast<uint8_t>(payload[i + 2]) |
                                          (static_cast<uint8_t>(payload[i + 3]) << 8));
        if (next >= 0xDC00 && next <= 0xDFFF) {
          i += 2;
          continue;
        }
      }
      if (unit >= 0xD800 && unit <= 0xDFFF) unpaired = true;
    }
    require(unpaired, "a whole descriptor of even length is refused only for a surrogate");
  }

  if (auto language = tagpush::usb::first_language(reply)) {
    require(whole && payload.size() >= 2, "a language comes from a whole descriptor");
    require(
        *language == (static_cast<uint8_t>(payload[0]) | (static_cast<uint8_t>(payload[1]) << 8)),
        "the language is the first bString unit");
  } else {
    require(!whole || payload.size() < 2, "a whole descriptor with two bytes names a language");
  }
  return 0;
}
