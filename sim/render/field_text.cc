/*
 * Converts field data to code points in two steps: hex escapes are first resolved to raw bytes,
 * then the bytes are decoded. The order matters, because a UTF-8 character may be written as
 * several escapes and can only be decoded once its bytes stand together.
 */
#include "render/field_text.h"

namespace sim::render {
namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string unescaped(std::string_view data, char indicator) {
  std::string bytes;
  bytes.reserve(data.size());
  for (size_t i = 0; i < data.size(); ++i) {
    const char c = data[i];
    // Only literal line breaks are dropped; one written as a hex escape is pushed below and stays
    // in the data.
    if (c == '\r' || c == '\n') continue;
    // With '_' as indicator, "_41" becomes the byte 0x41, "A". An escape cut short or without two
    // hex digits is kept as ordinary text.
    if (indicator != 0 && c == indicator && i + 2 < data.size() &&
        hex_digit(data[i + 1]) >= 0 && hex_digit(data[i + 2]) >= 0) {
      bytes.push_back(static_cast<char>(hex_digit(data[i + 1]) * 16 + hex_digit(data[i + 2])));
      i += 2;
      continue;
    }
    bytes.push_back(c);
  }
  return bytes;
}

std::u32string from_utf8(std::string_view bytes) {
  std::u32string out;
  out.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    // The lead byte tells how many continuation bytes follow, -1 meaning it cannot start a
    // sequence. C3 A9 has one: 3 shifted left by 6, plus 0x29, gives U+00E9.
    int extra = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xE ? 2 : (b >> 3) == 0x1E ? 3 : -1;
    char32_t cp = extra == 0 ? b : extra == 1 ? b & 0x1F : extra == 2 ? b & 0x0F : b & 0x07;
    bool ok = extra >= 0 && i + static_cast<size_t>(extra) < bytes.size();
    for (int k = 1; ok && k <= extra; ++k) {
      const auto c = static_cast<unsigned char>(bytes[i + static_cast<size_t>(k)]);
      if ((c & 0xC0) != 0x80) ok = false;
      cp = cp << 6 | (c & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are as invalid as a broken sequence.
    static constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    if (ok && (cp < kLeast[extra < 0 ? 0 : extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
    if (!ok) {
      out.push_back(U'\uFFFD');
      // Moving on by one byte lets decoding resume at the next valid character: E2 82 "A" gives
      // two U+FFFD and then "A".
      ++i;
      continue;
    }
    out.push_back(cp);
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}

}  // namespace

std::u32string field_characters(std::string_view data, char hex_indicator, int code_page) {
  const std::string bytes = unescaped(data, hex_indicator);
  if (code_page == 28) return from_utf8(bytes);
  std::u32string out;
  out.reserve(bytes.size());
  // The cast keeps bytes from 0x80 up from being sign-extended where char is signed.
  for (char c : bytes) out.push_back(static_cast<unsigned char>(c));
  return out;
}

}  // namespace sim::render
