#include "wifi/wifi_replies.h"

#include "common/text.h"
#include "printer/commands.h"

namespace tagpush::wifi {

std::optional<std::string> connection_report(std::string_view reply, std::string_view password) {
  // The password is hidden in the reply as the printer sent it, before anything else looks at
  // it: a removal could otherwise split an echoed password whose text holds a marker ("ab+OK=cd"
  // would show as "abcd"), and the password's own text cannot pass for "0.0.0.0". A removal can
  // also join two pieces into the password ("S3cr+OK=et"), so the result is searched once more.
  std::string hidden = text::replace_all(reply, password, kHiddenPassword);
  if (text::contains(hidden, printer::kNoAddress)) return std::nullopt;
  std::string shown =
      text::remove_all(text::remove_all(hidden, printer::kResetEcho), printer::kValueMarker);
  return "Connected to " + text::replace_all(shown, password, kHiddenPassword);
}

std::string scan_report(std::string_view reply) {
  return text::remove_all(text::remove_all(reply, printer::kScanMarker), printer::kAckMarker);
}

std::string address_report(std::string_view reply) {
  return text::remove_all(reply, printer::kValueMarker);
}

}  // namespace tagpush::wifi
