#pragma once

#include <string>
#include <vector>

// The argument lists with which tagpush calls the host tools, for stand-ins to answer.
namespace tools::calls {

using Args = std::vector<std::string>;

/// networksetup: the hardware-port listing.
inline const Args kListPorts = {"-listallhardwareports"};
/// networksetup: the network a device is joined to.
inline Args airport(const std::string& device) {
  return {"-getairportnetwork", device};
}
/// security: the stored password of a network.
inline Args keychain(const std::string& ssid) {
  return {"find-generic-password", "-D", "AirPort network password", "-a", ssid, "-w"};
}
/// nmcli: the networks the Wi-Fi devices see, the one in use marked.
inline const Args kWifiList = {"-t",     "-e",   "yes",  "-f",       "IN-USE,SSID",
                               "device", "wifi", "list", "--rescan", "no"};
/// nmcli: the connection profiles.
inline const Args kProfiles = {"-t", "-e", "yes", "-f", "UUID,TYPE", "connection", "show"};
/// nmcli: the network a profile joins.
inline Args profile_ssid(const std::string& uuid) {
  return {"-e", "no", "-g", "802-11-wireless.ssid", "connection", "show", "uuid", uuid};
}
/// nmcli: the password a profile keeps.
inline Args profile_psk(const std::string& uuid) {
  return {"-s",         "-e",   "no",   "-g", "802-11-wireless-security.psk",
          "connection", "show", "uuid", uuid};
}

}  // namespace tools::calls
