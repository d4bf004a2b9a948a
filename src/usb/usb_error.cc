#include "usb/usb_error.h"

#include <libusb.h>

namespace tagpush::usb {
namespace {

#ifdef __linux__
// Without the rule only root may open the printers' device nodes; users first meet that here.
// The rule serves two kinds of user: the one at the desktop, and services, SSH sessions and cron
// jobs, which have no seat and get access through the group.
constexpr std::string_view kAccessHint =
    "; the udev rule 70-tagpush.rules, installed with tagpush (or copied to /etc/udev/rules.d), "
    "grants access without root once udevadm control --reload has run and the printer is "
    "replugged: to the user of the desktop session, and to the group lp for services, cron and "
    "SSH sessions (usermod -aG lp USER, then log in again)";

// libusb detaches a kernel printer driver itself; what is left busy is a driver it may not
// detach or another program's claim.
constexpr std::string_view kBusyHint =
    "; another program holds the printer, usually the kernel's usblp driver (sudo modprobe -r "
    "usblp), CUPS's USB backend printing to a queue of this printer (cancel its jobs or stop "
    "cups) or ipp-usb (sudo systemctl stop ipp-usb)";
#endif

}  // namespace

UsbError usb_error(std::string_view doing, int code) {
  std::string text = std::string(doing) + ": " + libusb_strerror(code);
#ifdef __linux__
  if (code == LIBUSB_ERROR_ACCESS) text += kAccessHint;
  if (code == LIBUSB_ERROR_BUSY) text += kBusyHint;
#endif
  return UsbError(text, code);
}

}  // namespace tagpush::usb
