#include "wifi/wifi_replies.h"

#include <vector>

#include "common/text.h"
#include "printer/commands.h"

namespace tagpush::wifi {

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
  std::string shown = text::reply_text(hide_echoes(reply_bytes, forms));
  shown = text::remove_all(text::remove_all(shown, printer::kResetEcho), printer::kValueMarker);
  // A removal can also join two pieces into the password ("S3cr+OK=et"). The text is valid UTF-8
  // by now, so the forms are looked for as the decoder gives them.
  return "Connected to " + hide_echoes(shown, decoded_forms(forms));
}

std::string scan_report(std::string_view reply) {
  return text::remove_all(text::remove_all(reply, printer::kScanMarker), printer::kAckMarker);
}

std::string address_report(std::string_view reply) {
  return text::remove_all(reply, printer::kValueMarker);
}

}  // namespace tagpush::wifi
