#pragma once

#include <umockdev.h>

#include <mutex>
#include <vector>

#include "usb_printer.h"
#include "usb_printer_model.h"

namespace sim {

/// Answers the usbfs ioctls that libusb sends to one emulated device node, on umockdev's worker
/// thread, and hands the printer's part of each to a UsbPrinterModel. URBs are kept (resolved)
/// from submit to reap; IN URBs stay pending until the model has something due for them, OUT URBs
/// until the model has taken them whole. Once the printer is unplugged every request fails with
/// ENODEV, as usbfs does, after the URBs it ended have been reaped.
class UsbfsHandler {
 public:
  explicit UsbfsHandler(UsbPrinterSpec printer_spec);
  ~UsbfsHandler();
  UsbfsHandler(const UsbfsHandler&) = delete;
  UsbfsHandler& operator=(const UsbfsHandler&) = delete;

  /// The umockdev handler object to attach to the device node.
  UMockdevIoctlBase* base() const { return base_; }

  /// A copy of what the printer saw so far.
  UsbPrinterRecord record() const;

 private:
  /// One submitted URB, with the client's memory it refers to.
  struct Urb {
    UMockdevIoctlClient* client = nullptr;           ///< identifies the open file it came through
    UMockdevIoctlData* urb = nullptr;                ///< the usbdevfs_urb itself (owned reference)
    UMockdevIoctlData* buffer = nullptr;             ///< its buffer (owned reference), or null
    UsbPrinterModel::Clock::time_point submitted{};  ///< when it came (OUT data is taken from then)
  };

  static gboolean on_ioctl(UMockdevIoctlBase* base, UMockdevIoctlClient* client, gpointer self);
  void handle(UMockdevIoctlClient* client);
  void submit(UMockdevIoctlClient* client);
  void submit_control(Urb urb);
  void reap(UMockdevIoctlClient* client);
  void discard(UMockdevIoctlClient* client);
  /// Moves every pending IN URB that has its data due now to the completed list.
  void poll_pending_reads(UMockdevIoctlClient* client);
  /// Moves every pending OUT URB that the printer has taken whole to the completed list, and
  /// ends them all when the printer is unplugged on the way.
  void poll_pending_writes(UMockdevIoctlClient* client);
  /// Ends the pending OUT URB `it` when the printer has taken it whole or was unplugged during it,
  /// or, when `discarding`, with the bytes taken so far; returns whether it ended.
  bool settle_write(std::vector<Urb>::iterator it, bool discarding);
  /// Fails every URB still pending, as a disconnect does.
  void unplug();
  void finish(Urb urb, int status, int actual_length);
  static void release(Urb& urb);

  mutable std::mutex mutex_;
  UsbPrinterModel model_;
  std::vector<Urb> pending_reads_;
  std::vector<Urb> pending_writes_;
  std::vector<Urb> completed_;
  UMockdevIoctlBase* base_ = nullptr;
  gulong signal_ = 0;
};

}  // namespace sim
