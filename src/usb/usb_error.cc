#include "usb/usb_error.h"

#include <libusb.h>

namespace tagpush::usb {
namespace {

#ifdef __linux__
// Without the rule only root may open the printers' device nodes; users first meet that here.
constexpr std::string_view kAccessHint =
    "; the udev rule 70-tagpush.rules, installed with tagpush (or copied to /etc/udev/rules.d), "
    "grants access without root once udevadm control --reload has run and the printer is replugged";
#endif

}  // namespace

Error usb_error(std::string_view doing, int code) {
  std::string text = std::string(doing) + ": " + libusb_strerror(code);
#ifdef __linux__
  if (code == LIBUSB_ERROR_ACCESS) text += kAccessHint;
#endif
  return Error(text);
}

}  // namespace tagpush::usb
