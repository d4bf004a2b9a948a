/*
 * Builds the text account of one USB printer from its description and the record of what it
 * received. Text and bytes from either pass through the escaping first, so a line feed or control
 * byte in them cannot break the report's layout. The wording of transfers and requests comes from
 * the request_words functions.
 */
#include "report.h"

#include <cstdio>

#include "request_words.h"

namespace sim::report {
namespace {

/// A 16-bit id as four lower-case hex digits.
std::string hex4(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04x", value);
  return text;
}

/// How the printer's serial string is shown.
std::string serial_text(const UsbPrinterSpec& printer_spec) {
  // A raw descriptor takes precedence over a plain serial when both are set; "(unreadable)" is
  // added only when there is one of them to read.
  std::string text;
  if (printer_spec.serial_descriptor) {
    text = "raw \"" + escape(*printer_spec.serial_descriptor) + "\"";
  } else if (printer_spec.serial) {
    text = "\"" + escape(*printer_spec.serial) + "\"";
  } else {
    text = "none";
  }
  return printer_spec.serial_unreadable && (printer_spec.serial || printer_spec.serial_descriptor)
             ? text + " (unreadable)"
             : text;
}

}  // namespace

std::string escape(std::string_view bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (char c : bytes) {
    // As a signed char, a byte from 0x80 up would be negative and index `digits` wrongly;
    // unsigned, 0xE9 gives \xe9.
    auto b = static_cast<unsigned char>(c);
    switch (b) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (b >= 0x20 && b < 0x7F) {
          out.push_back(c);
        } else {
          out += "\\x";
          out.push_back(digits[b >> 4]);
          out.push_back(digits[b & 0x0F]);
        }
    }
  }
  return out;
}

std::string usb_printer(int number, const UsbPrinterSpec& printer_spec,
                        const UsbPrinterRecord& record) {
  std::string out = "USB printer " + std::to_string(number) + ": \"" +
                    escape(printer_spec.product) + "\", serial " + serial_text(printer_spec) +
                    ", USB id " + hex4(printer_spec.vendor_id) + ":" +
                    hex4(printer_spec.product_id) + "\n";
  if (record.received.empty()) {
    out += "  received nothing\n";
  } else {
    out += "  received " + std::to_string(record.received.size()) + " bytes in " +
           transfer_words(record.out_transfers) + ":\n";
  }
  // Cutting comes before escaping, which would hide the line feeds. Each piece keeps its own,
  // shown as \n: "^XA", line feed, "^XZ" gives the lines ^XA\n and ^XZ.
  size_t at = 0;
  while (at < record.received.size()) {
    size_t end = record.received.find('\n', at);
    end = end == std::string::npos ? record.received.size() : end + 1;
    out += "    " + escape(std::string_view(record.received).substr(at, end - at)) + "\n";
    at = end;
  }
  if (record.requests.empty()) return out + "  no request reached it\n";
  return out + "  requests that reached it, in order:\n" +
         request_lines(record.requests, printer_spec);
}

}  // namespace sim::report
