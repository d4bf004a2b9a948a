#pragma once

#include <string>
#include <vector>

#include "usb_printer.h"

// The requests in a USB printer's record (UsbPrinterRecord::requests) told in plain words, for
// readers who do not know USB.
namespace sim::report {

/// One recorded request in words ("GET_STRING 3" becomes "read the serial number (string 3)",
/// "OUT 0x01 94" "wrote 94 bytes to endpoint 0x01"); says when the printer refused it. A request
/// text it does not know is returned as it is.
std::string request_words(const std::string& request, const UsbPrinterSpec& printer_spec);

/// The report's lines for the requests, in order, each in words and indented by four spaces; a
/// request repeated back to back is one line that says how many times. Every line ends with a
/// line feed.
std::string request_lines(const std::vector<std::string>& requests,
                          const UsbPrinterSpec& printer_spec);

/// How the OUT transfers of `sizes` (bytes each, in order) were cut, in words: "1 transfer of 94
/// bytes", "3 transfers, of 64, 64 and 2 bytes", "5 transfers: 4 of 65536 bytes, then 1 of 10
/// bytes", "no transfer".
std::string transfer_words(const std::vector<size_t>& sizes);

}  // namespace sim::report
