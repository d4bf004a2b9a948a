#include "cli/usb_file_mode.h"

#include "common/error.h"
#include "common/label_source.h"
#include "usb/failure_line.h"
#include "usb/transfers.h"

namespace tagpush::cli {

int run_usb_file_mode(std::vector<usb::Device>& printers, const std::string& file) {
  bool any_failed = false;
  // One source for the run: input that cannot be read twice is read once for all the printers.
  LabelSource label(file);
  for (usb::Device& printer : printers) {
    try {
      usb::send_file_to_printer(printer, label);
    } catch (const Error& error) {
      any_failed = true;
      usb::report_send_failure(printer, error.what());
    }
  }
  return any_failed ? 1 : 0;
}

}  // namespace tagpush::cli
