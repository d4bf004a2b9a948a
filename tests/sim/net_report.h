#pragma once

#include <string>
#include <vector>

#include "net_printer.h"

// Human-readable accounts of what simulated network printers saw.
namespace sim::report {

/// The report on one network printer (`number` counts from 1): its address and port behaviour,
/// then each connection in order of acceptance with the bytes it received (escaped, broken into
/// lines after each line feed). Every line ends with a line feed.
std::string network_printer(int number, const NetPrinterSpec& printer_spec,
                            const std::string& address,
                            const std::vector<NetConnection>& connections);

}  // namespace sim::report
