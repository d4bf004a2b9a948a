// Decoding string descriptors as a device returns them.
#include <gtest/gtest.h>

#include <string>

#include "usb/string_descriptor.h"

namespace tagpush::usb {
namespace {

using namespace std::string_literals;

// A string descriptor: bLength, bDescriptorType 3, then the payload.
std::string descriptor(const std::string& payload) {
  return std::string(1, static_cast<char>(payload.size() + 2)) + "\x03" + payload;
}

TEST(UsbStringDescriptor, FirstLanguage) {
  EXPECT_EQ(first_language(descriptor("\x09\x04"s)), 0x0409);
  EXPECT_EQ(first_language(descriptor("\x07\x04\x09\x04"s)), 0x0407);
  EXPECT_EQ(first_language(descriptor("")), std::nullopt);  // no language listed
  EXPECT_EQ(first_language(""), std::nullopt);
  EXPECT_EQ(first_language("\x04\x02\x09\x04"s), std::nullopt);  // not a string descriptor
  EXPECT_EQ(first_language("\x04\x03\x09"s), std::nullopt);      // shorter than bLength
}

struct TextCase {
  std::string bytes;
  std::optional<std::string> text;
};

TEST(UsbStringDescriptor, Text) {
  const TextCase cases[] = {
      {descriptor("L\0P\0"s), "LP"},
      {descriptor(""), ""},
      {descriptor("\xE9\0"s), "\xC3\xA9"},                    // é
      {descriptor("\x3D\xD8\x00\xDE"s), "\xF0\x9F\x98\x80"},  // a surrogate pair
      {descriptor("A\0B"s), std::nullopt},                    // odd length
      {descriptor("\x3D\xD8"s), std::nullopt},                // lone high surrogate
      {descriptor("\x00\xDEX\0"s), std::nullopt},             // lone low surrogate
      {"\x06\x03"
       "A\0B\0C\0"s,
       "AB"},  // bytes past bLength ignored
      {"\x08\x03"
       "A\0B\0"s,
       std::nullopt},               // fewer bytes than bLength
      {"\x01\x03"s, std::nullopt},  // bLength below the header
      {"\x04\x01"
       "A\0"s,
       std::nullopt},  // another descriptor type
      {"\x02"s, std::nullopt},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(string_descriptor_text(c.bytes), c.text);
  }
}

}  // namespace
}  // namespace tagpush::usb
