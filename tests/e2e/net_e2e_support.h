#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "net_printer.h"
#include "usb_e2e_support.h"

// Helpers for the tests that run the built program against simulated network printers.
namespace e2e {

/// The steps of a simulated network printer's answer (named apart from the USB printer's steps of
/// the same names: a test takes them with using-declarations).
namespace net_steps {
inline sim::NetStep data(std::string bytes) {
  return {sim::NetStep::Kind::kData, std::move(bytes), 0};
}
inline sim::NetStep gap(int ms) {
  return {sim::NetStep::Kind::kGap, "", ms};
}
inline sim::NetStep reset() {
  return {sim::NetStep::Kind::kReset, "", 0};
}
inline sim::NetStep take(size_t bytes, int over_ms = 0) {
  return {sim::NetStep::Kind::kTake, "", over_ms, bytes};
}
inline sim::NetStep flood(size_t bytes) {
  return {sim::NetStep::Kind::kFlood, "", 0, bytes};
}
}  // namespace net_steps

/// What tagpush sends to ask a printer for its serial number, and for its configuration dump.
inline const std::string kSerialLine = std::string(sim::kNetSerialQuery) + "\r\n";
inline const std::string kConfigLine = std::string(sim::kNetConfigQuery) + "\r\n";

/// The lines of an address where no printer answered, and of a device that is no such printer.
inline const std::string kNotReached = "Could not connect to IP\n";
inline const std::string kTurnedAway = "Your printer is not network supported\n";

/// The longest silence of a simulated printer's answer to a query that tagpush's quiet period
/// (more than 0.1 s) surely did not take for the answer's end.
inline constexpr std::chrono::milliseconds kSteadySilence{80};

/// Whether every query among `connections` was answered steadily: no silence, however a busy
/// machine made it, that could have ended the answer early. Print connections do not count: no
/// quiet period ends their reads.
inline bool answered_steadily(const std::vector<sim::NetConnection>& connections) {
  return std::all_of(connections.begin(), connections.end(), [](const sim::NetConnection& c) {
    const bool query = c.received.starts_with(sim::kNetSerialQuery) ||
                       c.received.starts_with(sim::kNetConfigQuery);
    return !query || c.longest_silence < kSteadySilence;
  });
}

/// The same, for every connection made to each of `printers`.
inline bool answered_steadily(std::initializer_list<sim::NetPrinter*> printers) {
  return std::all_of(printers.begin(), printers.end(), [](sim::NetPrinter* printer) {
    return answered_steadily(printer->connections());
  });
}

/// Makes the runs of `attempt` until one returns true, at most three. An attempt sets up its
/// printers, runs tagpush, and returns false before it checks anything when its printers did not
/// answer steadily (answered_steadily): a machine busy enough to hold a simulated printer back
/// past tagpush's quiet period makes tagpush rightly find no answer, or only a part, and such a
/// run shows nothing. When no run was steady, the test is skipped.
inline void until_steady(const std::function<bool()>& attempt) {
  for (int run = 0; run < 3; ++run) {
    if (attempt()) return;
  }
  // Not a failure of tagpush: on a machine this busy the premise cannot be set up at all.
  GTEST_SKIP() << "the machine held a simulated printer back past the quiet period in each of "
                  "three runs; nothing was shown either way";
}

/// The line of a failed exchange, with the system's text for `error`.
inline std::string failed(int error) {
  return "Failed to connect: " + std::string(std::strerror(error)) + "\n";
}

/// The line reported before a label goes to a network printer.
inline std::string sent(size_t count, const std::string& model, const std::string& serial) {
  return "Sent " + std::to_string(count) + " bytes to printer: " + model + ", Serial=" + serial +
         "\n";
}

/// What each connection to a printer received, in order.
inline std::vector<std::string> received(sim::NetPrinter& printer) {
  std::vector<std::string> all;
  for (const sim::NetConnection& connection : printer.connections()) {
    all.push_back(connection.received);
  }
  return all;
}

/// Runs the built program with `-f file --ip` and the addresses, with no USB printer.
inline sim::RunResult run_ip(const std::vector<std::string>& addresses, const std::string& file) {
  std::vector<std::string> args{"-f", file, "--ip"};
  args.insert(args.end(), addresses.begin(), addresses.end());
  return tagpush({}, args);
}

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
