#include "wifi/wifi_replies.h"

#include <utility>
#include <vector>

#include "common/text.h"
#include "printer/commands.h"
#include "wifi/loose_echo.h"

namespace tagpush::wifi {
namespace {

// The reply as the connection report shows it: decoded, with the reset echo and the value
// markers removed.
std::string shown_text(std::string_view reply_bytes) {
  const std::string text = text::reply_text(reply_bytes);
  return text::remove_all(text::remove_all(text, printer::kResetEcho), printer::kValueMarker);
}

}  // namespace

std::optional<std::string> connection_report(std::string_view reply_bytes,
                                             std::string_view password) {
  // Whether the printer got an address is its own answer, read before anything is hidden: a
  // password such as "0" must not turn "+OK=0.0.0.0" into a success.
  if (text::contains(text::reply_text(reply_bytes), printer::kNoAddress)) return std::nullopt;
  // The password is hidden first in the bytes as they came: decoding would change an echo that is
  // not valid UTF-8 (one in ISO-8859-1, say) and trimming would cut a password's own white space
  // at the reply's end, and a removal could split an echo whose text holds a marker ("ab+OK=cd"
  // would show as "abcd").
  const std::vector<EchoForm> forms = echo_forms(password);
  const std::vector<EchoForm> decoded = decoded_forms(forms);
  // Then wherever it stands once NUL bytes are left out and letter case is ignored (UTF-32, NULs
  // between the characters, an upper-cased echo), which a terminal shows as the password too.
  const std::vector<std::string> keys = loose_keys(password, false);
  const std::vector<std::string> decoded_keys = loose_keys(password, true);
  auto hidden_text = [&](const std::vector<EchoForm>& with) {
    return shown_text(hide_loose_echoes(hide_echoes(reply_bytes, with), keys));
  };
  std::string shown = hidden_text(forms);
  // A UTF-16 stand-in's NUL bytes can join, once decoded, with the text beside it (a byte that
  // the decoder turns into U+FFFD, say) into a form again; the stand-in would then be hidden
  // itself. Where the decoded text holds more echoes than it does with plain stand-ins, every
  // echo gets the plain one.
  if (std::string plain = hidden_text(with_plain_stand_ins(forms));
      count_echoes(shown, decoded) > count_echoes(plain, decoded)) {
    shown = std::move(plain);
  }
  // A removal can also join two pieces into the password ("S3cr+OK=et"). The text is valid UTF-8
  // by now, so the forms are looked for as the decoder gives them.
  return "Connected to " + hide_loose_echoes(hide_echoes(shown, decoded), decoded_keys);
}

std::string scan_report(std::string_view reply) {
  return text::remove_all(text::remove_all(reply, printer::kScanMarker), printer::kAckMarker);
}

std::string address_report(std::string_view reply) {
  return text::remove_all(reply, printer::kValueMarker);
}

}  // namespace tagpush::wifi
