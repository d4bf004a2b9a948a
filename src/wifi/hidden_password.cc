/*
 * Finds a password in a printer's reply under several encodings and overwrites each echo.
 * echo_forms builds the byte patterns, decoded_forms converts them for a reply that is already
 * decoded, and hide_echoes and count_echoes run the same left-to-right scan over the set they are
 * given. The scan needs non-empty patterns: an empty one could match without moving it forward.
 */
#include "wifi/hidden_password.h"

#include <optional>
#include <utility>

#include "common/text.h"

namespace tagpush::wifi {
namespace {

enum class ByteOrder { kLittleEndian, kBigEndian };

void append_unit(std::string& out, char32_t unit, ByteOrder order) {
  const auto high = static_cast<char>((unit >> 8) & 0xFF);
  const auto low = static_cast<char>(unit & 0xFF);
  if (order == ByteOrder::kBigEndian) {
    out += high;
    out += low;
  } else {
    out += low;
    out += high;
  }
}

std::string utf16(std::u32string_view characters, ByteOrder order) {
  std::string out;
  for (char32_t c : characters) {
    if (c < 0x10000) {
      append_unit(out, c, order);
    } else {
      // Code points past 0xFFFF become a surrogate pair: U+1F600 leaves 0xF600 here, which gives
      // 0xD83D and 0xDE00.
      c -= 0x10000;
      append_unit(out, 0xD800 + (c >> 10), order);
      append_unit(out, 0xDC00 + (c & 0x3FF), order);
    }
  }
  return out;
}

std::optional<std::string> latin1(std::u32string_view characters) {
  std::string out;
  for (char32_t c : characters) {
    if (c > 0xFF) return std::nullopt;
    out += static_cast<char>(c);
  }
  return out;
}

// The password's characters: the code points of its UTF-8, or, for bytes that are not UTF-8,
// one character to a byte as ISO-8859-1 reads them.
std::u32string characters_of(std::string_view password) {
  if (std::optional<std::u32string> code_points = text::code_points(password)) {
    return *code_points;
  }
  std::u32string characters;
  // Without the cast, a byte such as 0xE9 in a signed char would become 0xFFFFFFE9.
  for (char c : password) characters += static_cast<unsigned char>(c);
  return characters;
}

// Adds `form` unless one with the same bytes is there (an ASCII password's ISO-8859-1 form is its
// UTF-8 one).
void add(std::vector<EchoForm>& forms, EchoForm form) {
  for (const EchoForm& known : forms) {
    if (known.bytes == form.bytes) return;
  }
  forms.push_back(std::move(form));
}

// `at` may equal the size, which leaves nothing to match, but must not exceed it, as substr would
// throw.
bool matches_at(std::string_view bytes, size_t at, const EchoForm& form) {
  return bytes.substr(at).starts_with(form.bytes);
}

// The longest form that matches at `at`, or null.
const EchoForm* longest_match(std::string_view bytes, size_t at,
                              const std::vector<EchoForm>& forms) {
  // Length matters for a password "é": its ISO-8859-1 byte E9 also begins its UTF-16LE form E9 00,
  // and taking the shorter one would leave the 00 behind.
  const EchoForm* longest = nullptr;
  for (const EchoForm& form : forms) {
    if (matches_at(bytes, at, form) && (!longest || form.bytes.size() > longest->bytes.size())) {
      longest = &form;
    }
  }
  return longest;
}

bool utf16_match(std::string_view bytes, size_t at, const std::vector<EchoForm>& forms) {
  for (const EchoForm& form : forms) {
    if (form.two_byte_units && matches_at(bytes, at, form)) return true;
  }
  return false;
}

std::string replaced(std::string_view bytes, const std::vector<EchoForm>& forms, bool own_stand_ins,
                     size_t* echoes = nullptr) {
  std::string out;
  out.reserve(bytes.size());
  size_t at = 0;
  while (at < bytes.size()) {
    const EchoForm* form = longest_match(bytes, at, forms);
    // A UTF-16 echo of characters that share their high byte with the one before it matches in
    // the other byte order a byte earlier too; the even offset keeps the code units whole.
    if (form && form->two_byte_units && at % 2 == 1 && utf16_match(bytes, at + 1, forms)) {
      // With password "ab" and the UTF-16LE bytes 78 00 61 00 62 00, the big-endian form matches
      // at 1 and the little-endian one at 2. Dropping the first copies the 00 and lets offset 2
      // match.
      form = nullptr;
    }
    if (!form) {
      out += bytes[at++];
      continue;
    }
    out += own_stand_ins ? form->stand_in : std::string(kHiddenPassword);
    // Jumps past the whole echo, so replaced echoes never overlap.
    at += form->bytes.size();
    if (echoes) ++*echoes;
  }
  return out;
}

bool holds_a_form(std::string_view text, const std::vector<EchoForm>& forms) {
  for (const EchoForm& form : forms) {
    if (text::contains(text, form.bytes)) return true;
  }
  return false;
}

}  // namespace

std::vector<EchoForm> echo_forms(std::string_view password) {
  std::vector<EchoForm> forms;
  if (password.empty()) return forms;
  const std::u32string characters = characters_of(password);
  const std::u32string stand_in(kHiddenPassword.begin(), kHiddenPassword.end());
  // For "ab" the list ends up as 61 62, 61 00 62 00 and 00 61 00 62; the ISO-8859-1 form repeats
  // the first and is left out.
  add(forms, {std::string(password), std::string(kHiddenPassword), false});
  if (std::optional<std::string> one_byte = latin1(characters)) {
    add(forms, {*one_byte, std::string(kHiddenPassword), false});
  }
  for (ByteOrder order : {ByteOrder::kLittleEndian, ByteOrder::kBigEndian}) {
    add(forms, {utf16(characters, order), utf16(stand_in, order), true});
  }
  return forms;
}

std::vector<EchoForm> decoded_forms(const std::vector<EchoForm>& forms) {
  std::vector<EchoForm> decoded;
  for (const EchoForm& form : forms) {
    add(decoded, {text::decode_utf8_replacing(form.bytes), form.stand_in, form.two_byte_units});
  }
  return decoded;
}

std::string hide_echoes(std::string_view bytes, const std::vector<EchoForm>& forms) {
  std::string hidden = replaced(bytes, forms, true);
  if (!holds_a_form(hidden, forms)) return hidden;
  // Starts over from the original bytes, since `hidden` has already lost the echoes that were
  // replaced.
  return replaced(bytes, forms, false);
}

size_t count_echoes(std::string_view bytes, const std::vector<EchoForm>& forms) {
  size_t echoes = 0;
  replaced(bytes, forms, true, &echoes);
  return echoes;
}

std::vector<EchoForm> with_plain_stand_ins(std::vector<EchoForm> forms) {
  // The patterns themselves stay as they were, so a scan finds the same echoes as before.
  for (EchoForm& form : forms) form.stand_in = std::string(kHiddenPassword);
  return forms;
}

}  // namespace tagpush::wifi
