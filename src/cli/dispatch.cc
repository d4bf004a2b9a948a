#include "cli/dispatch.h"

#include <vector>

#include "cli/raw_command_mode.h"
#include "cli/usb_file_mode.h"
#include "common/exit_status.h"
#include "common/output.h"
#include "net/network_mode.h"
#include "usb/discovery.h"
#include "usb/session.h"
#include "wifi/wifi_mode.h"

namespace tagpush::cli {

int dispatch(const Args& args) {
  // Declared first so that it outlives every device found through it.
  usb::Session session;
  std::vector<usb::Device> printers =
      usb::find_printers(session, usb::VENDOR_ID, usb::PRODUCT_ID, args.serial);

  if (printers.empty() && !args.ip) {
    report("No matching printer found.");
    return exit_status::kFailed;
  }
  if (args.ip) return net::run_network_mode(*args.ip, args.file);
  // From here on the printer list holds at least one printer.
  if (args.file && !args.file->empty()) return run_usb_file_mode(printers, *args.file);
  if (args.wifi) return wifi::run_wifi_mode(*args.wifi, printers);
  if (args.command) return run_raw_command_mode(printers, (*args.command)[0], (*args.command)[1]);
  report("Please use tagpush -h for instructions");
  return exit_status::kDone;
}

}  // namespace tagpush::cli
