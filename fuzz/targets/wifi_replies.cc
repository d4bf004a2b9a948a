// The reports on a printer's Wi-Fi replies. Each report is the reply with marker texts deleted:
// the bytes that remain keep their order, only whole markers' worth of bytes go, and valid UTF-8
// stays valid. The input is the reply's bytes, and after a NUL byte the Wi-Fi password. A
// connection reply holding "0.0.0.0" gives no report, whatever the password (the outcome is
// decided on the reply as the printer sent it); a connection report never shows the password.
#include "wifi/wifi_replies.h"

#include <optional>
#include <string>
#include <string_view>

#include "common/text.h"
#include "support/fuzz_support.h"

namespace {

using tagpush::fuzz::count_occurrences;
using tagpush::fuzz::require;

void check_deletion(std::string_view report, std::string_view reply) {
  require(tagpush::fuzz::is_subsequence(report, reply), "a report only deletes from the reply");
  if (tagpush::fuzz::is_utf8(reply)) {
    require(tagpush::fuzz::is_utf8(report), "a report of valid UTF-8 is valid UTF-8");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input = tagpush::fuzz::bytes_of(data, size);
  std::string_view reply = input.substr(0, input.find('\0'));
  std::string_view password =
      reply.size() < input.size() ? input.substr(reply.size() + 1) : std::string_view();

  constexpr std::string_view kHead = "Connected to ";
  const bool no_address = reply.find("0.0.0.0") != std::string_view::npos;

  // Without a password to hide, the report is the reply as text with its markers deleted.
  std::string text = tagpush::text::reply_text(reply);
  std::optional<std::string> connected = tagpush::wifi::connection_report(reply, "");
  require(connected.has_value() != no_address,
          "no connection report exactly when the printer got no address");
  if (connected) {
    require(connected->starts_with(kHead), "a connection report begins \"Connected to \"");
    std::string_view rest = std::string_view(*connected).substr(kHead.size());
    check_deletion(rest, text);
    size_t removed = text.size() - rest.size();
    size_t resets = count_occurrences(text, "WIRESET");
    require(removed >= 7 * resets && (removed - 7 * resets) % 4 == 0,
            "the connection report deletes the echoes and then whole \"+OK=\" markers");
  }

  // With a password, the outcome is the same: it is decided on the reply as sent, never on a
  // reply whose password is hidden. A password that shares no character with its stand-in can
  // never be seen in the report. The report is valid UTF-8, so what it can show of a password is
  // the password as the decoder gives it: its own bytes when they are valid UTF-8. The bytes of
  // one that is not can occur in the report only inside other characters (0xBF 0xBD inside the
  // encoding of U+FFFD), which shows nothing of it.
  if (!password.empty()) {
    std::optional<std::string> hidden = tagpush::wifi::connection_report(reply, password);
    require(hidden.has_value() != no_address,
            "the password never changes whether the printer got an address");
    if (hidden && password.find('*') == std::string_view::npos) {
      require(hidden->starts_with(kHead), "a connection report begins \"Connected to \"");
      std::string_view rest = std::string_view(*hidden).substr(kHead.size());
      require(tagpush::fuzz::is_utf8(rest), "a connection report is valid UTF-8");
      require(rest.find(tagpush::text::decode_utf8_replacing(password)) == std::string_view::npos,
              "a connection report never shows the password");
    }
  }

  std::string scan = tagpush::wifi::scan_report(reply);
  check_deletion(scan, reply);
  size_t scan_removed = reply.size() - scan.size();
  size_t scan_markers = count_occurrences(reply, "+IND=SCAN");
  require(scan_removed >= 9 * scan_markers && (scan_removed - 9 * scan_markers) % 3 == 0,
          "the scan report deletes the scan markers and then whole \"+OK\" markers");

  std::string address = tagpush::wifi::address_report(reply);
  check_deletion(address, reply);
  require(reply.size() - address.size() == 4 * count_occurrences(reply, "+OK="),
          "the address report deletes every \"+OK=\" and nothing else");
  require(count_occurrences(reply, "+OK=") > 0 || address == reply,
          "a reply without \"+OK=\" is its own address report");
  return 0;
}
