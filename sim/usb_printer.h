#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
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
  /// SET_CONFIGURATION fails with EBUSY (libusb: "Resource busy"), as when another program holds
  /// the printer.
  bool refuse_set_configuration = false;
  /// Claiming interface 0 fails with EBUSY, as when another program has claimed it.
  bool refuse_claim = false;
  /// Every OUT transfer fails: the OUT endpoint stalls and the bytes are not taken.
  bool refuse_write = false;
  /// The device node may only be read, so opening it for libusb fails with EACCES (as without
  /// the udev rule), for any user without CAP_DAC_OVERRIDE.
  bool refuse_open = false;
  /// A slow printer: the OUT endpoint takes this many bytes per second, in whole packets, while a
  /// transfer waits (0: every transfer is taken at once). A transfer that the host discards at its
  /// time limit reports the bytes taken until then.
  uint64_t out_rate = 0;
  /// A printer that stops taking data: after this many bytes in all, the OUT endpoint takes
  /// nothing more, and every later transfer waits until the host gives up on it.
  std::optional<uint64_t> out_limit;
  /// The printer is unplugged once it has taken this many bytes, in the middle of the transfer
  /// that brings them: that transfer ends with what it took (libusb: "No such device"), and every
  /// later request fails the same way.
  std::optional<uint64_t> unplug_after;
  /// A test's own step at a known point of the data, such as changing the label file while it
  /// goes out: `call` runs once, in the simulator's process, when the printer has taken
  /// `call_after` bytes in all, before the transfer that brought them completes (so the program
  /// under test sees that transfer done only after the call). Not a scenario setting.
  uint64_t call_after = 0;
  std::function<void()> call = {};
};

/// What one simulated USB printer saw during a run.
struct UsbPrinterRecord {
  /// Every byte received on its OUT endpoint, in order.
  std::string received;
  /// When the last OUT transfer that brought bytes ended, on the steady clock of the process that
  /// simulates the printer; none before any did.
  std::optional<std::chrono::steady_clock::time_point> last_taken;
  /// The bytes each OUT transfer brought, in order: its size, or less when the host discarded it
  /// at its time limit or the printer was unplugged during it. A stalled transfer brings none
  /// and is not listed.
  std::vector<size_t> out_transfers;
  /// The requests that reached it, in order, one short text each:
  ///   "GET_STRING <index>"         a string descriptor request (any language; it may stall)
  ///   "SET_CONFIGURATION <value>"  (noted also when refused)
  ///   "CLAIM <interface>"          claiming, with or without detaching a kernel driver (noted
  ///                                also when refused)
  ///   "RELEASE <interface>", "SET_INTERFACE <interface> <alt>", "CLEAR_HALT 0x81", "RESET"
  ///   "DETACH <interface>"         an explicit kernel-driver detach (there is never a driver)
  ///   "OUT 0x01 <n>"               an OUT transfer of n bytes; "OUT 0x01 <n> stalled" if refused;
  ///                                "OUT 0x01 <n> discarded after <m>" if the host gave up on it
  ///                                when m bytes were taken; "OUT 0x01 <n> unplugged after <m>"
  ///                                if the printer was unplugged during it (nothing is noted
  ///                                after that: the printer is gone)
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
