#include "wifi/loose_echo.h"

#include <optional>

#include "common/text.h"
#include "wifi/hidden_password.h"

namespace tagpush::wifi {
namespace {

char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string without_nuls_lowered(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    if (c != '\0') out += lower(c);
  }
  return out;
}

// UTF-32 of `characters` in either byte order.
std::string utf32(std::u32string_view characters, bool big_endian) {
  std::string out;
  for (char32_t c : characters) {
    for (int i = 0; i < 4; ++i) {
      const int shift = big_endian ? 8 * (3 - i) : 8 * i;
      out += static_cast<char>((c >> shift) & 0xFF);
    }
  }
  return out;
}

void add(std::vector<std::string>& keys, std::string key) {
  if (key.empty()) return;
  for (const std::string& known : keys) {
    if (known == key) return;
  }
  keys.push_back(std::move(key));
}

// Where a key that begins at `at` ends (one past its last byte), NUL bytes between its bytes
// skipped, or nothing.
std::optional<size_t> loose_match(std::string_view bytes, size_t at, std::string_view key) {
  size_t i = at;
  for (size_t k = 0; k < key.size(); ++k) {
    if (k > 0) {
      while (i < bytes.size() && bytes[i] == '\0') ++i;
    }
    if (i >= bytes.size() || lower(bytes[i]) != key[k]) return std::nullopt;
    ++i;
  }
  return i;
}

// The stand-in for the echo `echo`: stars spaced like the echo's bytes when its gaps are even.
std::string stand_in_for(std::string_view echo) {
  size_t gap = 0;
  while (1 + gap < echo.size() && echo[1 + gap] == '\0') ++gap;
  size_t run = 0;
  for (size_t i = 1; i < echo.size(); ++i) {
    if (echo[i] == '\0') {
      ++run;
      continue;
    }
    if (run != gap) return std::string(kHiddenPassword);
    run = 0;
  }
  std::string out;
  for (size_t i = 0; i < kHiddenPassword.size(); ++i) {
    if (i > 0) out.append(gap, '\0');
    out += kHiddenPassword[i];
  }
  return out;
}

}  // namespace

std::vector<std::string> loose_keys(std::string_view password, bool decoded) {
  std::vector<std::string> keys;
  if (password.empty()) return keys;
  std::vector<std::string> forms;
  for (const EchoForm& form : echo_forms(password)) forms.push_back(form.bytes);
  // Characters past U+FFFF are in no form as UTF-32; a password that is not UTF-8 is read a
  // character to a byte, which its ISO-8859-1 form already is.
  if (std::optional<std::u32string> characters = text::code_points(password)) {
    forms.push_back(utf32(*characters, false));
    forms.push_back(utf32(*characters, true));
  }
  // Decoded before the NUL bytes go, as a terminal shows the reply.
  for (const std::string& form : forms) {
    add(keys, without_nuls_lowered(decoded ? text::decode_utf8_replacing(form) : form));
  }
  return keys;
}

std::string hide_loose_echoes(std::string_view bytes, const std::vector<std::string>& keys) {
  std::string out;
  out.reserve(bytes.size());
  size_t at = 0;
  while (at < bytes.size()) {
    std::optional<size_t> end;
    if (bytes[at] != '\0') {
      for (const std::string& key : keys) {
        std::optional<size_t> found = loose_match(bytes, at, key);
        if (found && (!end || *found > *end)) end = found;
      }
    }
    if (!end) {
      out += bytes[at++];
      continue;
    }
    out += stand_in_for(bytes.substr(at, *end - at));
    at = *end;
  }
  return out;
}

}  // namespace tagpush::wifi
