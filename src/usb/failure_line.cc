#include "usb/failure_line.h"

#include <libusb.h>

#include <cstdio>
#include <string>

#include "common/output.h"
#include "common/text.h"
#include "usb/device_strings.h"
#include "usb/usb_error.h"

namespace tagpush::usb {
namespace {

// The printer as its failure line names it: its product name, read anew. A printer that was
// unplugged has no name to give; its place on the bus (as lsusb shows it) stands in, so that the
// run goes on with the next printer.
std::string printer_name(Device& device) {
  try {
    return text::escape_controls(read_product_name(device));
  } catch (const UsbError& error) {
    if (error.code() != LIBUSB_ERROR_NO_DEVICE) throw;
    char place[64];
    (void)std::snprintf(place, sizeof place, "the unplugged printer on USB bus %03u device %03u",
                        libusb_get_bus_number(device.device()),
                        libusb_get_device_address(device.device()));
    return place;
  }
}

}  // namespace

void report_send_failure(Device& device, std::string_view error) {
  report("Failed to send to " + printer_name(device) + ": " + text::escape_controls(error));
}

}  // namespace tagpush::usb
