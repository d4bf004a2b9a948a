#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "net_printer.h"

// Human-readable accounts of what simulated network printers saw.
namespace sim::report {

/// A pause in a printer's answer to a query long enough for tagpush, whose quiet period is
/// 0.1 s, to have taken it for the answer's end.
inline constexpr std::chrono::milliseconds kNotedPause{100};

/// The report on one network printer (`number` counts from 1): its address and port behaviour,
/// then each connection in order of acceptance with the bytes it received (escaped, broken into
/// lines after each line feed), and the longest pause in a query's answer when it reached
/// kNotedPause. Every line ends with a line feed.
std::string network_printer(int number, const NetPrinterSpec& printer_spec,
                            const std::string& address,
                            const std::vector<NetConnection>& connections);

}  // namespace sim::report
