// The parsers of nmcli's terse output. Splitting a line and escaping its fields again gives
// fields that split back to themselves; the network in use is the trimmed SSID of a line marked
// "*"; Wi-Fi profiles are first fields of lines whose type is Wi-Fi; a single value is trimmed.
#include "wifi/nmcli_tools.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/fuzz_support.h"

namespace {

using tagpush::fuzz::require;
namespace nmcli = tagpush::wifi::nmcli;

// Joins fields the way nmcli's terse mode does: ":" between them, "\" before ":" and "\".
std::string escape_join(const std::vector<std::string>& fields) {
  std::string line;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += ':';
    for (char c : fields[i]) {
      if (c == ':' || c == '\\') line += '\\';
      line += c;
    }
  }
  return line;
}

void check_lines(std::string_view listing) {
  size_t lines = 1;
  for (std::string_view rest = listing;;) {
    size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    std::vector<std::string> fields = nmcli::split_terse_line(line);
    require(!fields.empty(), "a line has at least one field");
    require(nmcli::split_terse_line(escape_join(fields)) == fields,
            "escaped fields split back to themselves");
    size_t bytes = 0;
    for (const std::string& field : fields) bytes += field.size();
    require(bytes + fields.size() - 1 <= line.size(), "fields are no longer than their line");
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
    ++lines;
  }
  require(nmcli::wifi_profiles(listing).size() <= lines, "at most one profile per line");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view listing = tagpush::fuzz::bytes_of(data, size);
  check_lines(listing);

  if (std::optional<std::string> network = nmcli::network_in_use(listing)) {
    require(tagpush::fuzz::is_stripped(*network), "the network in use is trimmed");
    require(listing.find("*:") != std::string_view::npos, "the network's line is marked \"*\"");
    require(network->find('\n') == std::string::npos, "the network is on one line");
  } else {
    require(!listing.starts_with("*:") && listing.find("\n*:") == std::string_view::npos,
            "a line marked \"*\" names the network in use");
  }

  for (const std::string& uuid : nmcli::wifi_profiles(listing)) {
    require(uuid.find('\n') == std::string::npos, "a profile's UUID is on one line");
  }

  std::string value = nmcli::single_value(listing);
  require(tagpush::fuzz::is_stripped(value), "a single value is trimmed");
  require(listing.find(value) != std::string_view::npos, "a single value is a piece of the output");
  return 0;
}
