#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "runner.h"
#include "tools/host_tools.h"
#include "usb_descriptors.h"
#include "usb_printer.h"

// Shared pieces of the Wi-Fi mode's end-to-end tests.
namespace wifi_e2e {

/// A reply step of one packet.
inline sim::ReplyStep packet(const std::string& data) {
  return {sim::ReplyStep::Kind::kPacket, data, 0};
}

/// A zero-length packet, which ends a reply at once instead of after the mode's time limit.
inline sim::ReplyStep end_of_reply() {
  return {sim::ReplyStep::Kind::kZeroLength, "", 0};
}

/// A printer with Wi-Fi that answers `trigger` with `reply` and then a zero-length packet.
inline sim::UsbPrinterSpec wifi_printer(const std::string& trigger, const std::string& reply,
                                        const std::string& serial = "K1234W") {
  sim::UsbPrinterSpec printer_spec;
  printer_spec.serial = serial;
  printer_spec.replies = {{trigger, {packet(reply), end_of_reply()}}};
  return printer_spec;
}

/// The connection script that a printer should receive for `ssid` and `password`.
inline std::string script_for(const std::string& ssid, const std::string& password) {
  return "WIFI CONNECTION \"" + ssid + "\", \"" + password +
         "\"\nWIFI RESET\nWIFI GETIP\nOUT \"WIRESET\"\nEND\n";
}

/// Runs tagpush with `arguments` under `printers`, with only `tools` on the search path.
inline sim::RunResult run_tagpush(const std::vector<sim::UsbPrinterSpec>& printers,
                                  const std::vector<std::string>& arguments,
                                  const tools::ToolDir& tools) {
  std::vector<std::string> argv = {TAGPUSH_BINARY};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return sim::run(printers, argv, {{"PATH", tools.path()}});
}

/// How often a printer was asked for its serial string.
inline long serial_reads(const sim::UsbPrinterRecord& record) {
  return std::count(record.requests.begin(), record.requests.end(),
                    "GET_STRING " + std::to_string(sim::kSerialIndex));
}

/// Tells whether `secret` shows anywhere in what the run printed.
inline bool printed(const sim::RunResult& result, const std::string& secret) {
  return result.out.find(secret) != std::string::npos ||
         result.err.find(secret) != std::string::npos;
}

}  // namespace wifi_e2e
