#include "wifi/nmcli_tools.h"

#include "common/error.h"
#include "common/process.h"
#include "common/text.h"
#include "wifi/tool_output.h"

namespace tagpush::wifi::nmcli {
namespace {

constexpr std::string_view kNmcli = "nmcli";
constexpr std::string_view kWifiType = "802-11-wireless";

// Runs nmcli for the password lookup: a failure there is the user's to see, so its messages
// reach standard error and a status other than 0 is an error.
std::string run_for_password(const std::vector<std::string>& arguments, std::string_view what) {
  process::Outcome outcome = process::run(kNmcli, arguments, process::StandardError::kInherit);
  if (outcome.status != 0) {
    throw Error("nmcli " + std::string(what) + " ended with exit status " +
                std::to_string(outcome.status));
  }
  return tool_output_text(outcome.output, kNmcli);
}

}  // namespace

std::vector<std::string> split_terse_line(std::string_view line) {
  std::vector<std::string> fields(1);
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (c == '\\' && i + 1 < line.size()) {
      fields.back() += line[++i];
    } else if (c == ':') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

std::optional<std::string> network_in_use(std::string_view listing) {
  for (std::string_view line : split(listing, "\n")) {
    std::vector<std::string> fields = split_terse_line(line);
    if (fields.size() >= 2 && fields[0] == "*") return text::trim(fields[1]);
  }
  return std::nullopt;
}

std::vector<std::string> wifi_profiles(std::string_view listing) {
  std::vector<std::string> uuids;
  for (std::string_view line : split(listing, "\n")) {
    std::vector<std::string> fields = split_terse_line(line);
    if (fields.size() >= 2 && fields[1] == kWifiType) uuids.push_back(fields[0]);
  }
  return uuids;
}

std::string single_value(std::string_view output) {
  if (!output.empty() && output.back() == '\n') output.remove_suffix(1);
  return text::trim(output);
}

std::optional<std::string> current_network() {
  // "--rescan no" reads what the device knows now instead of waiting for a fresh scan.
  process::Outcome listing = process::run(
      kNmcli, {"-t", "-e", "yes", "-f", "IN-USE,SSID", "device", "wifi", "list", "--rescan", "no"},
      process::StandardError::kDiscard);
  if (listing.status != 0) return std::nullopt;
  return network_in_use(tool_output_text(listing.output, kNmcli));
}

std::string stored_password(const std::string& ssid) {
  std::vector<std::string> uuids = wifi_profiles(run_for_password(
      {"-t", "-e", "yes", "-f", "UUID,TYPE", "connection", "show"}, "connection show"));
  // A profile's name need not be its network's name, so each Wi-Fi profile is asked for the
  // network it is for. Single values are read unescaped: there is no separator to confuse.
  for (const std::string& uuid : uuids) {
    std::string profile_ssid = single_value(run_for_password(
        {"-e", "no", "-g", "802-11-wireless.ssid", "connection", "show", "uuid", uuid},
        "connection show uuid " + uuid));
    if (profile_ssid != ssid) continue;
    std::string password =
        single_value(run_for_password({"-s", "-e", "no", "-g", "802-11-wireless-security.psk",
                                       "connection", "show", "uuid", uuid},
                                      "--show-secrets connection show uuid " + uuid));
    if (password.empty()) {
      throw Error("NetworkManager gave no password for the Wi-Fi network \"" + ssid +
                  "\": none is stored, or reading it was refused");
    }
    return password;
  }
  throw Error("NetworkManager has no saved connection for the Wi-Fi network \"" + ssid + "\"");
}

}  // namespace tagpush::wifi::nmcli
