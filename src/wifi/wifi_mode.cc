#include "wifi/wifi_mode.h"

#include <optional>
#include <string_view>

#include "common/error.h"
#include "common/exit_status.h"
#include "common/output.h"
#include "common/text.h"
#include "printer/commands.h"
#include "usb/device_strings.h"
#include "usb/failure_line.h"
#include "usb/transfers.h"
#include "wifi/host_lookup.h"
#include "wifi/wifi_replies.h"

namespace tagpush::wifi {
namespace {

// Joining a network takes the printer a while (it resets its radio), listing the networks too;
// reporting its address is quick.
constexpr int kConnectTimeoutMs = 5000;
constexpr int kScanTimeoutMs = 5000;
constexpr int kGetIpTimeoutMs = 2000;

enum class Action { kConnect, kScan, kGetIp, kAutoconnect };

std::optional<Action> action_named(std::string_view name) {
  if (name == "connect") return Action::kConnect;
  if (name == "scan") return Action::kScan;
  if (name == "getip") return Action::kGetIp;
  if (name == "autoconnect") return Action::kAutoconnect;
  return std::nullopt;
}

void complain(const std::string& line) {
  write_error(line + "\n");
}

// Sends the connection script and reports how the printer fared; returns the exit status.
// The password goes into the script and nowhere else.
int join_network(usb::Device& printer, std::string_view ssid, std::string_view password) {
  usb::send_command(printer, printer::connection_script(ssid, password));
  std::optional<std::string> connected =
      connection_report(usb::read_reply_bytes(printer, kConnectTimeoutMs), password);
  if (!connected) {
    report("Failed to connect to " + text::escape_controls(usb::read_product_name(printer)));
    return exit_status::kFailed;
  }
  report(*connected);
  return exit_status::kDone;
}

int carry_out(Action action, const std::vector<std::string>& wifi, usb::Device& printer) {
  switch (action) {
    case Action::kConnect:
      if (wifi.size() != 3) {
        throw Error("connect takes two values, a network name and a password, but " +
                    std::to_string(wifi.size() - 1) + " were given");
      }
      return join_network(printer, wifi[1], wifi[2]);
    case Action::kScan:
      usb::send_command(printer, printer::kWifiScan);
      report(scan_report(usb::read_response(printer, kScanTimeoutMs)));
      return exit_status::kDone;
    case Action::kGetIp:
      usb::send_command(printer, printer::kWifiGetIp);
      report(address_report(usb::read_response(printer, kGetIpTimeoutMs)));
      return exit_status::kDone;
    case Action::kAutoconnect: {
      // Both lookups come before anything is sent, so a failing one leaves the printer alone.
      std::optional<std::string> ssid = get_ssid();
      std::string password = get_wifi_password(ssid);
      return join_network(printer, *ssid, password);
    }
  }
  return exit_status::kDone;
}

}  // namespace

int run_wifi_mode(const std::vector<std::string>& wifi, std::vector<usb::Device>& printers) {
  if (printers.size() != 1) {
    report("Please only have one printer connected via USB!");
    return exit_status::kFailed;
  }
  usb::Device& printer = printers.front();
  // Not guarded: a printer whose serial cannot be read ends the run.
  std::string serial = usb::read_serial_string(printer);

  std::string_view name = wifi.empty() ? std::string_view() : std::string_view(wifi.front());
  std::optional<Action> action = action_named(name);
  if (!action) {
    complain("Unknown Wi-Fi action: " + std::string(name));
    complain("Wi-Fi actions: connect SSID PASSWORD, scan, getip, autoconnect");
    return exit_status::kRefused;
  }
  if (!printer::has_wifi(serial)) {
    report("Printer " + text::escape_controls(usb::read_product_name(printer)) + " has no Wi-Fi");
    return exit_status::kFailed;
  }

  try {
    return carry_out(*action, wifi, printer);
  } catch (const Error& error) {
    usb::report_send_failure(printer, error.what());
    return exit_status::kFailed;
  }
}

}  // namespace tagpush::wifi
