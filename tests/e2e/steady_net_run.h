#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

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
/// from `printer_setup`. A machine busy enough to hold the printer back past the query's quiet period
/// (0.1 s) before its serial answer makes tagpush rightly find no answer; such a run shows
/// nothing about the label and is made again, up to three times.
inline NetRun run_with_steady_printer(const sim::NetPrinterSpec& printer_setup,
                                      const std::vector<std::string>& argv) {
  NetRun result;
  for (int attempt = 0; attempt < 3; ++attempt) {
    sim::NetPrinter printer(printer_setup);
    std::vector<std::string> args = argv;
    for (std::string& word : args) {
      if (word == "{ip}") word = printer.address();
    }
    const auto start = std::chrono::steady_clock::now();
    result = {sim::run({}, args), {}, printer.address()};
    result.took = std::chrono::steady_clock::now() - start;
    result.connections = printer.connections();
    if (result.connections.empty() ||
        result.connections.front().longest_silence < std::chrono::milliseconds(80)) {
      break;
    }
  }
  return result;
}

}  // namespace e2e
