#pragma once

#include <string>
#include <string_view>

// The commands the program composes for a printer, and the markers it relies on in replies.
namespace tagpush::printer {

/// Asks a network printer for its serial number; the answer is "=" and the serial.
inline constexpr std::string_view kSerialQuery =
    "OUT \"SERIAL = \";GETSETTING$(\"SYSTEM\",\"INFORMATION\",\"SERIAL\")";
/// Asks a network printer for its configuration dump.
inline constexpr std::string_view kConfigDump = "ALLCONFIG";
/// Asks a printer for the Wi-Fi networks it sees.
inline constexpr std::string_view kWifiScan = "WIFI SCAN";
/// Asks a printer for its Wi-Fi address.
inline constexpr std::string_view kWifiGetIp = "WIFI GETIP";

/// Line end of a network query.
inline constexpr std::string_view kNetworkLineEnd = "\r\n";

/// Stands before a value in a Wi-Fi reply.
inline constexpr std::string_view kValueMarker = "+OK=";
/// Acknowledges a Wi-Fi command.
inline constexpr std::string_view kAckMarker = "+OK";
/// Stands before scan results.
inline constexpr std::string_view kScanMarker = "+IND=SCAN";
/// Echoed by the connection script once it has run.
inline constexpr std::string_view kResetEcho = "WIRESET";
/// The address of a printer that got none.
inline constexpr std::string_view kNoAddress = "0.0.0.0";

/// Builds the five-line script that joins a printer to a network, each line ending in LF.
/// Throws Error when the name or the password holds a double quote, a CR or a LF, which
/// would break out of the quoted command.
std::string connection_script(std::string_view ssid, std::string_view password);

/// Takes the serial number out of a serial query's answer: the text after the first "=", up to
/// a second "=" if there is one, trimmed. Empty when the answer holds no "=" at all; `found`
/// tells the two apart.
std::string serial_from_answer(std::string_view answer, bool& found);

/// Tells whether a serial number belongs to a printer that prints over the network: it ends
/// in "W", "P" or "E", exact case.
bool is_network_serial(std::string_view serial);

/// Tells whether a USB serial string belongs to a printer with Wi-Fi: it holds "W" once
/// upper-cased.
bool has_wifi(std::string_view usb_serial);

}  // namespace tagpush::printer
