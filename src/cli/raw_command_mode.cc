#include "cli/raw_command_mode.h"

#include "cli/time_limit.h"
#include "common/error.h"
#include "common/output.h"
#include "usb/failure_line.h"
#include "usb/transfers.h"

namespace tagpush::cli {

int run_raw_command_mode(std::vector<usb::Device>& printers, const std::string& command,
                         const std::string& time_limit) {
  for (usb::Device& printer : printers) {
    try {
      usb::send_command(printer, command);
      // The limit is converted only now, so a bad one fails after the first printer's send.
      int timeout_ms = parse_time_limit(time_limit);
      report(usb::read_response(printer, timeout_ms));
    } catch (const Error& error) {
      usb::report_send_failure(printer, error.what());
      return 1;
    }
  }
  return 0;
}

}  // namespace tagpush::cli
