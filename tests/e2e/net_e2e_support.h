#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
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

/// What made the latest unsteady run so, as answered_steadily found it (which printer, which
/// connection, which query, the silence): said when the run is made again or the test skipped.
inline std::string& unsteady_note() {
  static std::string note;
  return note;
}

/// Whether every query among `connections` (of the printer at `address`) was answered steadily:
/// no silence longer than `bound`, however a busy machine made it, that could have ended the
/// answer early. The silence counts from the arrival of the query's line end (the printer's own
/// pace, never tagpush's). Print connections do not count: no quiet period ends their reads.
/// When one was not, unsteady_note() says which.
inline bool answered_steadily(const std::vector<sim::NetConnection>& connections,
                              const std::string& address = "",
                              std::chrono::milliseconds bound = kSteadySilence) {
  for (std::size_t i = 0; i < connections.size(); ++i) {
    const sim::NetConnection& c = connections[i];
    const bool serial = c.received.starts_with(sim::kNetSerialQuery);
    if (!serial && !c.received.starts_with(sim::kNetConfigQuery)) continue;
    if (c.longest_silence < bound) continue;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(c.longest_silence);
    unsteady_note() =
        "the simulated printer " + (address.empty() ? "" : "at " + address + " ") +
        "paused its answer to the " + (serial ? "serial query" : "configuration dump") +
        " on connection " + std::to_string(i + 1) + " for " + std::to_string(ms.count()) +
        " ms (a steady answer pauses less than " + std::to_string(bound.count()) + " ms)";
    return false;
  }
  return true;
}

/// The same, for every connection made to each of `printers`.
inline bool answered_steadily(std::initializer_list<sim::NetPrinter*> printers,
                              std::chrono::milliseconds bound = kSteadySilence) {
  return std::all_of(printers.begin(), printers.end(), [&](sim::NetPrinter* printer) {
    return answered_steadily(printer->connections(), printer->address(), bound);
  });
}

/// Says in the test's output that run `run` (counted from 1) of at most `attempts` was made
/// again, and why, so that the reruns of a test can be counted.
inline void note_rerun(int run, int attempts) {
  std::printf("[ RERUN    ] run %d of %d made again: %s\n", run, attempts,
              unsteady_note().empty() ? "its premise did not hold" : unsteady_note().c_str());
  std::fflush(stdout);
}

/// Makes the runs of `attempt` until one returns true, at most `attempts`. An attempt sets up
/// its printers, runs tagpush, and returns false before it checks anything when its printers did
/// not answer steadily (answered_steadily): a machine busy enough to hold a simulated printer
/// back past tagpush's quiet period makes tagpush rightly find no answer, or only a part, and
/// such a run shows nothing. Each run made again is noted in the output. When no run was steady,
/// the test is skipped, naming what was unsteady; a test of many cases calls this once a case,
/// so that an unsteady case is made again (or skipped) alone.
inline void until_steady(const std::function<bool()>& attempt, int attempts = 3) {
  for (int run = 1; run <= attempts; ++run) {
    unsteady_note().clear();
    if (attempt()) return;
    if (run < attempts) note_rerun(run, attempts);
  }
  // Not a failure of tagpush: on a machine this busy the premise cannot be set up at all.
  GTEST_SKIP() << "no run of " << attempts << " was steady; the last: "
               << (unsteady_note().empty() ? "its premise did not hold" : unsteady_note());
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
