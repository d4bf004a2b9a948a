#pragma once

#include <string>
#include <string_view>
#include <vector>

// Hiding the Wi-Fi password where a printer's reply repeats it, in each encoding a printer may
// echo it in.
namespace tagpush::wifi {

/// What stands in a printed reply for each echo of the Wi-Fi password.
inline constexpr std::string_view kHiddenPassword = "********";

/// One encoding of the password, as it may stand in a reply.
struct EchoForm {
  /// The password's bytes in this encoding.
  std::string bytes;
  /// kHiddenPassword in the same encoding, which takes the echo's place.
  std::string stand_in;
  /// Whether the encoding is UTF-16 (of either byte order), with code units of two bytes.
  bool two_byte_units = false;
};

/// The distinct forms of `password`: its own bytes (UTF-8 as typed), ISO-8859-1 when every
/// character fits in it, UTF-16LE and UTF-16BE. A password that is not valid UTF-8 is read as
/// ISO-8859-1, a character to a byte. None for an empty password.
std::vector<EchoForm> echo_forms(std::string_view password);

/// The forms as a reply decoded as UTF-8 shows them (text::decode_utf8_replacing), with the same
/// stand-ins (valid UTF-8 already); distinct again.
std::vector<EchoForm> decoded_forms(const std::vector<EchoForm>& forms);

/// `bytes` with each echo of a form replaced by that form's stand-in, left to right: where several
/// forms begin at one place, the longest. Where two UTF-16 forms match a byte apart (a password
/// whose characters share their high byte with the character beside the echo), the one at an
/// even offset from the start is taken, as a reply in UTF-16 begins with a whole code unit. Where
/// the NUL bytes of a UTF-16 stand-in would join with the bytes beside it into a form again (two
/// echoes sharing a byte), every echo gets kHiddenPassword itself instead, so that no form holding
/// no '*' is left.
std::string hide_echoes(std::string_view bytes, const std::vector<EchoForm>& forms);

/// How many echoes hide_echoes would replace in `bytes`.
size_t count_echoes(std::string_view bytes, const std::vector<EchoForm>& forms);

/// `forms` with kHiddenPassword as every form's stand-in: one that holds no NUL byte, so it
/// cannot join with the text beside it into a form holding no '*'.
std::vector<EchoForm> with_plain_stand_ins(std::vector<EchoForm> forms);

}  // namespace tagpush::wifi
