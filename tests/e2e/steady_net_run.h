#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net_e2e_support.h"
#include "net_printer.h"
#include "runner.h"

namespace e2e {

/// A run against one simulated network printer, with what each of its connections brought.
struct NetRun {
  sim::RunResult run;
  std::vector<sim::NetConnection> connections;
  std::string address;
  /// How long the run took.
  std::chrono::duration<double> took{};
};

/// Runs `argv`, in which "{ip}" stands for the printer's address, against a fresh printer made
/// from `printer_setup`. A machine busy enough to hold the printer back past the query's quiet
/// period (0.1 s) before its serial answer makes tagpush rightly find no answer; such a run shows
/// nothing about the label and is made again (saying so in the output), up to three runs; the
/// last is given whatever it was.
inline NetRun run_with_steady_printer(const sim::NetPrinterSpec& printer_setup,
                                      const std::vector<std::string>& argv) {
  constexpr int kAttempts = 3;
  NetRun result;
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    sim::NetPrinter printer(printer_setup);
    std::vector<std::string> args = argv;
    for (std::string& word : args) {
      if (word == "{ip}") word = printer.address();
    }
    const auto start = std::chrono::steady_clock::now();
    result = {sim::run({}, args), {}, printer.address()};
    result.took = std::chrono::steady_clock::now() - start;
    result.connections = printer.connections();
    unsteady_note().clear();
    if (answered_steadily(result.connections, result.address)) break;
    if (attempt < kAttempts) note_rerun(attempt, kAttempts);
  }
  return result;
}

/// A run against several simulated network printers, with what each one's connections brought.
struct NetFleetRun {
  sim::RunResult run;
  /// Per printer, in the order of the setups: its connections, and its address.
  std::vector<std::vector<sim::NetConnection>> connections;
  std::vector<std::string> addresses;
  /// How long the run took, and when it ended.
  std::chrono::duration<double> took{};
  std::chrono::steady_clock::time_point ended{};
};

/// As run_with_steady_printer, for fresh printers made from `setups`: in `argv`, "{ip1}",
/// "{ip2}", ... stand for their addresses. `before` runs at the start of each attempt, to lay
/// out anew what a run changes (a label file that a printer's step replaces, say).
inline NetFleetRun run_with_steady_printers(const std::vector<sim::NetPrinterSpec>& setups,
                                            const std::vector<std::string>& argv,
                                            const std::function<void()>& before = {}) {
  constexpr int kAttempts = 3;
  NetFleetRun result;
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    if (before) before();
    std::vector<std::unique_ptr<sim::NetPrinter>> printers;
    result.addresses.clear();
    for (const sim::NetPrinterSpec& setup : setups) {
      printers.push_back(std::make_unique<sim::NetPrinter>(setup));
      result.addresses.push_back(printers.back()->address());
    }
    std::vector<std::string> args = argv;
    for (std::string& word : args) {
      for (std::size_t i = 0; i < printers.size(); ++i) {
        if (word == "{ip" + std::to_string(i + 1) + "}") word = result.addresses[i];
      }
    }
    const auto start = std::chrono::steady_clock::now();
    result.run = sim::run({}, args);
    result.ended = std::chrono::steady_clock::now();
    result.took = result.ended - start;
    result.connections.clear();
    bool steady = true;
    unsteady_note().clear();
    for (const std::unique_ptr<sim::NetPrinter>& printer : printers) {
      result.connections.push_back(printer->connections());
      const std::vector<sim::NetConnection>& connections = result.connections.back();
      steady = steady && answered_steadily(connections, printer->address());
    }
    if (steady) break;
    if (attempt < kAttempts) note_rerun(attempt, kAttempts);
  }
  return result;
}

}  // namespace e2e
