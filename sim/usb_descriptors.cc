/*
 * Builds the descriptor bytes that the simulated printers and the root hub present to a USB host.
 * Small helpers append fields in wire order, and the public functions join them: the device
 * descriptor comes first, directly followed by the configuration with its interface and endpoints.
 * endpoints() is the one source for a layout, read both for the descriptors and by endpoint_type,
 * so the two agree. In the same way names_serial decides both whether the device descriptor names
 * a serial string and whether string_descriptor may return one.
 */
#include "usb_descriptors.h"

#include <vector>

namespace sim::descriptors {
namespace {

// Transfer types as they stand in the low two bits of an endpoint's bmAttributes.
constexpr uint8_t kBulk = 0x02;
constexpr uint8_t kInterrupt = 0x03;

struct Endpoint {
  uint8_t address;
  uint8_t type;
};

/// Interface 0's endpoints, in the order its descriptors list them.
std::vector<Endpoint> endpoints(const UsbPrinterSpec& printer_spec) {
  switch (printer_spec.layout) {
    case EndpointLayout::kOutThenIn:
      return {{kOutEndpoint, kBulk}, {kInEndpoint, kBulk}};
    case EndpointLayout::kInThenOut:
      return {{kInEndpoint, kBulk}, {kOutEndpoint, kBulk}};
    case EndpointLayout::kNoIn:
      return {{kOutEndpoint, kBulk}};
    case EndpointLayout::kNoOut:
      return {{kInEndpoint, kBulk}};
    case EndpointLayout::kInterrupt:
      return {{kOutEndpoint, kInterrupt}, {kInEndpoint, kInterrupt}};
  }
  // Reached only for a layout without a case above, which gets no endpoints.
  return {};
}

/// Appends a 16-bit value, little-endian as USB has it.
void put16(std::string& out, uint16_t value) {
  // Low byte first: 0x1D6B goes out as 6B 1D.
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>(value >> 8));
}

/// Appends one byte.
void put8(std::string& out, unsigned value) {
  out.push_back(static_cast<char>(value & 0xFF));
}

/// The 18-byte device descriptor.
std::string device_descriptor(uint8_t device_class, uint16_t vendor, uint16_t product,
                              uint16_t release, uint8_t manufacturer, uint8_t product_index,
                              uint8_t serial) {
  std::string d;
  put8(d, 18);
  put8(d, 0x01);  // DEVICE
  // bcdUSB in binary-coded decimal: USB 2.00.
  put16(d, 0x0200);
  put8(d, device_class);
  put8(d, 0);
  put8(d, device_class == 0x09 ? 1 : 0);  // a hub's protocol: single TT
  put8(d, 64);                            // bMaxPacketSize0
  put16(d, vendor);
  put16(d, product);
  put16(d, release);
  put8(d, manufacturer);
  put8(d, product_index);
  put8(d, serial);
  put8(d, 1);  // bNumConfigurations
  return d;
}

/// Configuration 1 (one interface) followed by `body`.
std::string configuration(uint8_t attributes, uint8_t max_power, const std::string& body) {
  std::string c;
  put8(c, 9);
  put8(c, 0x02);  // CONFIGURATION
  // wTotalLength tells the host how much to read, so it has to cover this header and all of the
  // body. With two endpoints that is 9 + 9 + 7 + 7 = 32.
  put16(c, static_cast<uint16_t>(9 + body.size()));
  put8(c, 1);  // bNumInterfaces
  put8(c, 1);  // bConfigurationValue
  put8(c, 0);  // iConfiguration
  // Bit 7 is set in every configuration, bit 6 means self-powered and bit 5 remote wakeup; the
  // printer's 0xC0 lacks the last, the hub's 0xE0 has it.
  put8(c, attributes);
  // Counted in units of 2 mA, so the printer's 50 means 100 mA.
  put8(c, max_power);
  return c + body;
}

/// Interface 0, alternate setting 0.
std::string interface(uint8_t endpoint_count, uint8_t cls, uint8_t subclass, uint8_t protocol) {
  std::string i;
  put8(i, 9);
  put8(i, 0x04);  // INTERFACE
  put8(i, 0);     // bInterfaceNumber
  put8(i, 0);     // bAlternateSetting
  put8(i, endpoint_count);
  put8(i, cls);
  put8(i, subclass);
  put8(i, protocol);
  put8(i, 0);  // iInterface
  return i;
}

/// One endpoint descriptor.
std::string endpoint(uint8_t address, uint8_t type, uint16_t max_packet, uint8_t interval) {
  std::string e;
  put8(e, 7);
  put8(e, 0x05);  // ENDPOINT
  put8(e, address);
  put8(e, type);
  put16(e, max_packet);
  put8(e, interval);
  return e;
}

/// A string descriptor around `bstring`.
std::string string_of(std::string_view bstring) {
  std::string s;
  // The length counts itself and the type byte: a list of one language id gives 2 + 2 = 4.
  put8(s, bstring.size() + 2);
  put8(s, 0x03);  // STRING
  s.append(bstring);
  return s;
}

/// Whether the device descriptor names a serial string.
bool names_serial(const UsbPrinterSpec& printer_spec) {
  // serial_unreadable is left out here, so such a printer still names a serial string although
  // string_descriptor returns none for it.
  return printer_spec.serial.has_value() || printer_spec.serial_descriptor.has_value();
}

}  // namespace

std::string device_and_configuration(const UsbPrinterSpec& printer_spec) {
  std::vector<Endpoint> eps = endpoints(printer_spec);
  bool has_in = false;
  // Bit 7 of an endpoint address marks the IN direction, from the device to the host.
  for (const Endpoint& e : eps) has_in = has_in || (e.address & 0x80) != 0;
  // Printer class, printer subclass; protocol 2 is bidirectional, 1 unidirectional.
  std::string body = interface(static_cast<uint8_t>(eps.size()), 0x07, 0x01, has_in ? 2 : 1);
  for (const Endpoint& e : eps) {
    // An interrupt endpoint needs a polling interval of at least 1; the bulk ones get 0.
    body += endpoint(e.address, e.type, printer_spec.max_packet_size, e.type == kInterrupt ? 1 : 0);
  }
  // Device class 0 leaves the class to the interface, and a string index of 0 means that there is
  // no such string.
  return device_descriptor(0x00, printer_spec.vendor_id, printer_spec.product_id, 0x0100,
                           kManufacturerIndex, kProductIndex,
                           names_serial(printer_spec) ? kSerialIndex : 0) +
         configuration(0xC0, 50, body);
}

std::string root_hub() {
  // A hub has one interrupt IN endpoint, here number 1 (0x81), on which it reports status changes.
  std::string body = interface(1, 0x09, 0x00, 0x00) + endpoint(0x81, kInterrupt, 4, 12);
  return device_descriptor(0x09, 0x1D6B, 0x0002, 0x0601, 0, 0, 0) + configuration(0xE0, 0, body);
}

std::optional<std::string> string_descriptor(const UsbPrinterSpec& printer_spec, uint8_t index) {
  switch (index) {
    // Index 0 holds no text but the list of language ids that the strings come in.
    case 0: {
      std::string ids;
      for (uint16_t language : printer_spec.languages) put16(ids, language);
      return string_of(ids);
    }
    case kManufacturerIndex:
      return string_of(utf16le(printer_spec.manufacturer));
    case kProductIndex:
      if (printer_spec.product_unreadable) return std::nullopt;
      return string_of(utf16le(printer_spec.product));
    case kSerialIndex:
      if (!names_serial(printer_spec) || printer_spec.serial_unreadable) return std::nullopt;
      // The raw bytes win over serial and skip the UTF-16 conversion; string_of still adds the
      // length and type. Past this line serial must have a value, since names_serial was true.
      if (printer_spec.serial_descriptor) return string_of(*printer_spec.serial_descriptor);
      return string_of(utf16le(*printer_spec.serial));
    default:
      return std::nullopt;
  }
}

std::string utf16le(std::string_view utf8) {
  std::string out;
  auto unit = [&out](uint32_t u) { put16(out, static_cast<uint16_t>(u)); };
  size_t i = 0;
  while (i < utf8.size()) {
    auto b = static_cast<unsigned char>(utf8[i]);
    // These defaults stand for a malformed byte: it becomes U+FFFD and only that one byte is
    // skipped, so decoding resumes at the next. C3 41 gives U+FFFD, then 'A'.
    uint32_t cp = 0xFFFD;
    size_t len = 1;
    if (b < 0x80) {
      cp = b;
    } else if ((b & 0xE0) == 0xC0 || (b & 0xF0) == 0xE0 || (b & 0xF8) == 0xF0) {
      size_t need = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : 4;
      // The shift leaves the lead byte's payload bits: mask 0x1F for two bytes, 0x0F for three,
      // 0x07 for four.
      uint32_t value = b & (0x7F >> need);
      size_t k = 1;
      for (; k < need && i + k < utf8.size(); ++k) {
        auto c = static_cast<unsigned char>(utf8[i + k]);
        if ((c & 0xC0) != 0x80) break;
        value = (value << 6) | (c & 0x3F);
      }
      // A sequence cut short by the end of the text or by a byte that does not continue it keeps
      // the defaults. A full one such as E2 82 AC gives 0x20AC.
      if (k == need) {
        cp = value;
        len = need;
      }
    }
    if (cp >= 0x10000 && cp <= 0x10FFFF) {
      // Splits the code point into a surrogate pair: U+1F600 becomes 0xF600, whose upper bits 0x3D
      // give D83D and whose lower ten bits 0x200 give DE00.
      cp -= 0x10000;
      unit(0xD800 + (cp >> 10));
      unit(0xDC00 + (cp & 0x3FF));
    } else {
      // Four bytes can encode values above 0x10FFFF, which UTF-16 cannot express; they become
      // U+FFFD as well.
      unit(cp > 0x10FFFF ? 0xFFFD : cp);
    }
    i += len;
  }
  return out;
}

std::optional<uint8_t> endpoint_type(const UsbPrinterSpec& printer_spec, uint8_t address) {
  for (const Endpoint& e : endpoints(printer_spec)) {
    if (e.address == address) return e.type;
  }
  // The layout has no such endpoint, for example kOutEndpoint under kNoOut.
  return std::nullopt;
}

}  // namespace sim::descriptors
