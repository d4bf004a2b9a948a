#pragma once

#include <string>
#include <string_view>

#include "usb_printer.h"

// Human-readable accounts of what simulated printers saw.
namespace sim::report {

/// Shows bytes as text: printable ASCII as it is, backslash as \\, line feed, carriage return and
/// tab as \n, \r and \t, every other byte as \xHH.
std::string escape(std::string_view bytes);

/// The report on one USB printer (`number` counts from 1): how it looks, the bytes it received
/// (escaped, broken into lines after each line feed) and how the OUT transfers cut them, and the
/// requests that reached it, in order and in words. Every line ends with a line feed.
std::string usb_printer(int number, const UsbPrinterSpec& printer_spec,
                        const UsbPrinterRecord& record);

}  // namespace sim::report
