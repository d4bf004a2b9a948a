#pragma once

#include <vector>

#include "net_printer.h"
#include "scenario_words.h"

// The `network-printer` block of a scenario: one simulated network printer on port 9100 of a
// loopback address. It works on the scenario's list of network printers alone.
namespace sim::scenario::network_printer_block {

/// Opens a block: a new printer at the address given on its line (a dotted address in
/// 127.0.0.0/8), listening and silent until its settings say otherwise.
void open(const std::vector<Word>& args, std::vector<NetPrinterSpec>& printers);

/// Applies one setting line to the printer the latest block opened.
void line(const std::vector<Word>& words, std::vector<NetPrinterSpec>& printers);

}  // namespace sim::scenario::network_printer_block
