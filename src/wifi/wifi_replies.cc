#include "wifi/wifi_replies.h"

#include "common/text.h"
#include "printer/commands.h"

namespace tagpush::wifi {

std::optional<std::string> connection_report(std::string_view reply) {
  if (text::contains(reply, printer::kNoAddress)) return std::nullopt;
  return "Connected to " +
         text::remove_all(text::remove_all(reply, printer::kResetEcho), printer::kValueMarker);
}

std::string scan_report(std::string_view reply) {
  return text::remove_all(text::remove_all(reply, printer::kScanMarker), printer::kAckMarker);
}

std::string address_report(std::string_view reply) {
  return text::remove_all(reply, printer::kValueMarker);
}

}  // namespace tagpush::wifi
