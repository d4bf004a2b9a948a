// The connection script, built from a network name and a password parted by the input's first
// NUL byte. A refusal is one of its two fixed texts and never holds the password; a script has
// its five lines, and its first line's quotes part it into exactly the name and the password.
#include <string>
#include <string_view>

#include "common/error.h"
#include "printer/commands.h"
#include "support/fuzz_support.h"

namespace {

using tagpush::fuzz::require;

constexpr std::string_view kNameRefused =
    "The network name must not hold a double quote, a carriage return or a line feed";
constexpr std::string_view kPasswordRefused =
    "The password must not hold a double quote, a carriage return or a line feed";

bool unquotable(std::string_view value) {
  return value.find_first_of("\"\r\n") != std::string_view::npos;
}

void check_script(std::string_view script, std::string_view ssid, std::string_view password) {
  constexpr std::string_view kTail = "\nWIFI RESET\nWIFI GETIP\nOUT \"WIRESET\"\nEND\n";
  require(script.ends_with(kTail), "the script ends with its four fixed lines");
  std::string_view first = script.substr(0, script.size() - kTail.size());
  require(first.find('\n') == std::string_view::npos && first.find('\r') == std::string_view::npos,
          "the name and password stay on the first line");
  std::vector<std::string> parts = tagpush::fuzz::split_at(first, '"');
  require(parts.size() == 5, "the first line holds exactly four quotes");
  require(parts[0] == "WIFI CONNECTION " && parts[2] == ", " && parts[4].empty(),
          "the first line's fixed words");
  require(parts[1] == ssid && parts[3] == password, "the quotes hold the name and the password");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input = tagpush::fuzz::bytes_of(data, size);
  size_t nul = input.find('\0');
  std::string_view ssid = input.substr(0, nul);
  std::string_view password = nul == std::string_view::npos ? "" : input.substr(nul + 1);
  try {
    std::string script = tagpush::printer::connection_script(ssid, password);
    require(!unquotable(ssid) && !unquotable(password), "only quotable values are accepted");
    check_script(script, ssid, password);
  } catch (const tagpush::Error& error) {
    std::string_view message = error.what();
    if (unquotable(ssid)) {
      require(message == kNameRefused, "an unquotable name gets the name's refusal");
    } else {
      require(unquotable(password) && message == kPasswordRefused,
              "an unquotable password gets the password's refusal");
    }
    // Only a password that is itself a piece of the fixed text can be found in it.
    require(password.empty() || message.find(password) == std::string_view::npos ||
                kPasswordRefused.find(password) != std::string_view::npos ||
                kNameRefused.find(password) != std::string_view::npos,
            "a refusal never holds the password");
  }
  return 0;
}
