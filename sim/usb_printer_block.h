#pragma once

#include <vector>

#include "scenario.h"

// The `usb-printer` block of a scenario: one simulated USB printer.
namespace sim::scenario::usb_printer_block {

/// Opens a block: a new printer with the defaults of UsbPrinterSpec. Takes no arguments.
void open(const std::vector<Word>& args, Scenario& scenario);

/// Applies one setting line to the printer the block opened.
void line(const std::vector<Word>& words, Scenario& scenario);

}  // namespace sim::scenario::usb_printer_block
