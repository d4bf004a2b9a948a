#pragma once

#include <string>
#include <vector>

#include "net_printer.h"
#include "picture_settings.h"
#include "usb_printer.h"

// The part of tagpush-sim's report on the pictures of the labels the printers received.
namespace sim::pictures {

/// Draws every label that each printer received into `options.folder` (made when missing) and
/// returns the report on it: a heading naming the folder, then for each printer its jobs'
/// pictures, the labels that got none and what could not be drawn. `usb` and `network` are the
/// printers' records, in the order of the scenario (as `options.usb` and `options.network`);
/// `addresses` the network printers' addresses.
std::string draw_and_report(const PictureOptions& options,
                            const std::vector<UsbPrinterRecord>& usb,
                            const std::vector<std::string>& addresses,
                            const std::vector<std::vector<NetConnection>>& network);

}  // namespace sim::pictures
