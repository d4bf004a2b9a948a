#include "usb/failure_line.h"

#include <string>

#include "common/output.h"
#include "common/text.h"
#include "usb/device_strings.h"

namespace tagpush::usb {

void report_send_failure(Device& device, std::string_view error) {
  report("Failed to send to " + text::escape_controls(read_product_name(device)) + ": " +
         text::escape_controls(error));
}

}  // namespace tagpush::usb
