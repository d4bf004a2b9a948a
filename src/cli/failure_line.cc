/*
 * Reports a failed send as one line that pairs the printer's product name with the error text.
 */
#include "cli/failure_line.h"

#include <string>

#include "common/output.h"
#include "usb/device_strings.h"

namespace tagpush::cli {

void report_send_failure(usb::Device& device, std::string_view error) {
  report("Failed to send to " + usb::read_product_name(device) + ": " + std::string(error));
}

}  // namespace tagpush::cli
