#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A simulated USB label printer: what it looks like on the bus, how it answers, and what it saw.
namespace sim {

/// The string descriptor indexes of a simulated printer, as the request texts of its record show
/// them ("GET_STRING 3"). Index 0 is the LANGID list (UsbPrinterSpec::languages).
inline constexpr uint8_t kManufacturerIndex = 1;
inline constexpr uint8_t kProductIndex = 2;
/// iSerialNumber when the printer names a serial string (0 otherwise).
inline constexpr uint8_t kSerialIndex = 3;

/// One step of a printer's answer to a command. An IN read waits until a packet, a zero-length
/// packet or an error is due (or its own time limit ends it).
struct ReplyStep {
  enum class Kind {
    kPacket,      ///< IN data: one packet, or several of wMaxPacketSize if longer; a read
                  ///< asking for fewer bytes gets the first part and the next read the rest
    kGap,         ///< wait `ms` milliseconds before the next step
    kZeroLength,  ///< a zero-length IN packet
    kReadError,   ///< the pending IN read fails with an I/O error
  };
  Kind kind = Kind::kPacket;
  std::string data;
  int ms = 0;
};

/// An answer the printer gives once the bytes it received since its last answer hold `trigger`
/// and end in a line feed; an empty trigger answers any command. The first rule that fits
/// answers; with none, the bytes wait for more. After the last step the printer stays silent
/// until the next command. A gap counts from the moment the piece before it was read (or, for a
/// leading gap, from the command's arrival).
struct ReplyRule {
  std::string trigger;
  std::vector<ReplyStep> steps;
};

/// The endpoint layout of interface 0.
enum class EndpointLayout {
  kOutThenIn,  ///< bulk OUT 0x01, then bulk IN 0x81
  kInThenOut,  ///< bulk IN 0x81 listed before bulk OUT 0x01
  kNoIn,       ///< bulk OUT only
  kNoOut,      ///< bulk IN only
  kInterrupt,  ///< interrupt OUT then interrupt IN
};

/// How one simulated USB printer looks and behaves.
struct UsbPrinterSpec {
  uint16_t vendor_id = 0x3A71;
  uint16_t product_id = 0x6102;
  std::string product = "Label Printer";
  /// The serial string; no value means the device descriptor names none (iSerialNumber 0).
  std::optional<std::string> serial = "K000001";
  /// The serial string's descriptor request fails (a stall).
  bool serial_unreadable = false;
  /// Raw bString bytes of the serial string descriptor (what follows bLength and bDescriptorType),
  /// sent as they are in place of the UTF-16LE encoding of `serial`; lets a test give a malformed
  /// descriptor (odd length, unpaired surrogate). With a value the device names a serial string
  /// even when `serial` has none.
  std::optional<std::string> serial_descriptor;
  /// The product string's descriptor request fails (a stall), every time.
  bool product_unreadable = false;
  /// The languages that string 0 lists, in order; empty: an empty LANGID list. Strings are
  /// given in any language asked for.
  std::vector<uint16_t> languages = {0x0409};
  /// The manufacturer string (iManufacturer).
  std::string manufacturer = "Kestova";
  EndpointLayout layout = EndpointLayout::kOutThenIn;
  uint16_t max_packet_size = 64;
  std::vector<ReplyRule> replies;
  /// SET_CONFIGURATION fails.
  bool refuse_set_configuration = false;
  /// Every OUT transfer fails: the OUT endpoint stalls and the bytes are not taken.
  bool refuse_write = false;
  /// The device node may only be read, so opening it for libusb fails with EACCES (as without
  /// the udev rule), for any user without CAP_DAC_OVERRIDE.
  bool refuse_open = false;
};

/// What one simulated USB printer saw during a run.
struct UsbPrinterRecord {
  /// Every byte received on its OUT endpoint, in order.
  std::string received;
  /// The size of each OUT transfer, in order.
  std::vector<size_t> out_transfers;
  /// The requests that reached it, in order, one short text each:
  ///   "GET_STRING <index>"         a string descriptor request (any language; it may stall)
  ///   "SET_CONFIGURATION <value>"  (noted also when refused)
  ///   "CLAIM <interface>"          claiming, with or without detaching a kernel driver
  ///   "RELEASE <interface>", "SET_INTERFACE <interface> <alt>", "CLEAR_HALT 0x81", "RESET"
  ///   "DETACH <interface>"         an explicit kernel-driver detach (there is never a driver)
  ///   "OUT 0x01 <n>"               an OUT transfer of n bytes; "OUT 0x01 <n> stalled" if refused
  ///   "IN 0x81"                    an IN transfer submitted (one per read, however it ends)
  ///   "SUBMIT 0x02 rejected"       a transfer to an endpoint the device does not have
  ///   "CONTROL <type> <request> <value> <index> <length>" (hex) any other control request; stalls
  ///   "IOCTL 0x<code>"             a usbfs request the simulator does not know (ENOTTY)
  /// Opening a device, listing it and reading its descriptors from sysfs leave no trace.
  std::vector<std::string> requests;
  /// How many of the OUT and IN transfers came as interrupt transfers; the others were bulk
  /// transfers (which an interrupt endpoint takes too, as with the kernel's usbfs).
  size_t interrupt_transfers = 0;
};

}  // namespace sim
