#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "net_printer.h"

// Helpers for the tests that run the built program against simulated network printers.
namespace e2e {

/// Whether `printer` was asked at most: every connection brought a query line or nothing (a
/// connection closed before its command went out), never print data. tagpush identifies the
/// printers ahead of the prints, so an address after a failure that ended the run may have been
/// asked, never printed to.
inline bool only_queried(sim::NetPrinter& printer) {
  const std::string serial = std::string(sim::kNetSerialQuery) + "\r\n";
  const std::string config = std::string(sim::kNetConfigQuery) + "\r\n";
  std::vector<sim::NetConnection> connections = printer.connections();
  return std::all_of(connections.begin(), connections.end(), [&](const sim::NetConnection& c) {
    return c.received.empty() || c.received == serial || c.received == config;
  });
}

}  // namespace e2e
