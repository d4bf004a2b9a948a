#include "usb/failure_line.h"

#include <string>

#include "common/output.h"
#include "usb/device_strings.h"

namespace tagpush::usb {

void report_send_failure(Device& device, std::string_view error) {
  report("Failed to send to " + read_product_name(device) + ": " + std::string(error));
}

}  // namespace tagpush::usb
