#pragma once

#include <optional>
#include <string>

// The host's current Wi-Fi network and the password it keeps for a network, from whichever
// set of system tools the host has.
namespace tagpush::wifi {

/// One way of answering the two lookups: a host's tools behind two plain functions.
struct HostProvider {
  /// The network the host is joined to now, or no value.
  std::optional<std::string> (*current_network)();
  /// The password kept for a network; throws Error when it cannot be had.
  std::string (*stored_password)(const std::string& ssid);
};

/// Chooses the provider for this host at run time: the macOS tools when networksetup is on the
/// search path, else NetworkManager when nmcli is. Throws Error when neither is found.
const HostProvider& host_provider();

/// The name of the Wi-Fi network that the host is joined to now (it can be empty); no value
/// when the host has no Wi-Fi device or it is joined to no network. Throws Error when the
/// lookup cannot be made.
std::optional<std::string> get_ssid();

/// The password that the host keeps for the Wi-Fi network `ssid`. Throws Error when no name is
/// given (nothing is looked up then) or the password cannot be had. The password is only
/// returned: it is never printed, nor put in an error text or a program's arguments.
std::string get_wifi_password(std::optional<std::string> ssid);

}  // namespace tagpush::wifi
