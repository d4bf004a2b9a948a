// The parsers of networksetup's output. Output that is not UTF-8 is refused with its fixed text.
// A Wi-Fi device is a trimmed piece of one line of a block that mentions Wi-Fi, holding no ":";
// a missing ":" is refused with a text that quotes a line of the listing. A network is a trimmed
// piece of the output holding no ":", found exactly when the output says it is joined to one.
#include "wifi/macos_tools.h"

#include <optional>
#include <string>
#include <string_view>

#include "common/error.h"
#include "support/fuzz_support.h"
#include "wifi/tool_output.h"

namespace {

using tagpush::fuzz::require;

void check_piece(std::string_view value, std::string_view output) {
  require(output.find(value) != std::string_view::npos, "the value is a piece of the output");
  require(tagpush::fuzz::is_stripped(value), "the value is trimmed");
  require(value.find(':') == std::string_view::npos, "the value holds no \":\"");
  require(tagpush::fuzz::is_utf8(value), "the value is valid UTF-8");
}

void check_device(std::string_view listing) {
  try {
    std::optional<std::string> device = tagpush::wifi::macos::wifi_device_from_ports(listing);
    if (!device) return;
    check_piece(*device, listing);
    require(device->find('\n') == std::string::npos, "the device is on one line");
    require(listing.find("Device") != std::string_view::npos &&
                (listing.find("Wi-Fi") != std::string_view::npos ||
                 listing.find("AirPort") != std::string_view::npos),
            "a device comes from a Wi-Fi port's Device line");
  } catch (const tagpush::Error& error) {
    constexpr std::string_view kHead =
        "networksetup lists a Wi-Fi port whose Device line has no \":\": ";
    std::string_view message = error.what();
    require(message.starts_with(kHead), "a refused listing gets the fixed text");
    // what() ends at the first NUL byte, so the quoted line can be cut short there.
    std::string_view line = message.substr(kHead.size());
    bool whole = listing.find('\0') == std::string_view::npos;
    require(listing.find(line) != std::string_view::npos && line.find('\n') == std::string::npos &&
                line.find(':') == std::string::npos &&
                (!whole || line.find("Device") != std::string::npos),
            "the refusal quotes a Device line of the listing without a \":\"");
  }
}

void check_network(std::string_view output) {
  std::optional<std::string> network = tagpush::wifi::macos::network_from_airport(output);
  bool joined = output.find("Current Wi-Fi Network:") != std::string_view::npos;
  require(network.has_value() == joined, "a network exactly when the output names one");
  if (network) check_piece(*network, output);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes = tagpush::fuzz::bytes_of(data, size);
  std::string text;
  try {
    text = tagpush::wifi::tool_output_text(bytes, "networksetup");
    require(tagpush::fuzz::is_utf8(bytes) && text == bytes, "valid output is taken unchanged");
  } catch (const tagpush::Error& error) {
    require(!tagpush::fuzz::is_utf8(bytes), "only output that is not UTF-8 is refused");
    require(std::string_view(error.what()) == "The output of networksetup is not valid UTF-8",
            "refused output gets the fixed text");
    return 0;
  }
  check_device(text);
  check_network(text);
  return 0;
}
