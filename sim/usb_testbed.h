#pragma once

#include <umockdev.h>

#include <memory>
#include <string>
#include <vector>

#include "usb_printer.h"
#include "usbfs_handler.h"

namespace sim {

/// A root hub and one emulated device per printer, each answered by its own UsbfsHandler, in the
/// umockdev testbed of this process. The testbed (a temporary directory) is made on first use,
/// emptied when a UsbTestbed goes and removed at exit; one UsbTestbed may exist at a time.
///
/// libusb lists the devices that udev enumerates in the reverse of their sysfs path order, so the
/// printers get ports whose paths sort in the reverse of the order given: libusb then lists them
/// in the order given.
class UsbTestbed {
 public:
  explicit UsbTestbed(const std::vector<UsbPrinterSpec>& printers);
  ~UsbTestbed();
  UsbTestbed(const UsbTestbed&) = delete;
  UsbTestbed& operator=(const UsbTestbed&) = delete;

  /// The testbed's root: the value of UMOCKDEV_DIR for programs that are to see it.
  const std::string& root_dir() const { return root_dir_; }

  /// What each printer saw so far, in the order given.
  std::vector<UsbPrinterRecord> records() const;

 private:
  void teardown();

  UMockdevTestbed* testbed_ = nullptr;
  std::string root_dir_;
  std::vector<std::string> device_nodes_;
  std::vector<std::unique_ptr<UsbfsHandler>> handlers_;
};

/// The port names ("1-1", "1-2", ...) of `count` printers on bus 1, in the order of the printers,
/// chosen so that libusb lists them in that order.
std::vector<std::string> port_names(size_t count);

}  // namespace sim
