/*
 * Picks the endpoint for a transfer direction and the size of the pieces a write is cut into. The
 * search looks at a single interface setting, and the packet size found there decides the piece
 * size.
 */
#include "usb/endpoints.h"

namespace tagpush::usb {
namespace {

constexpr std::size_t kLargestPiece = std::size_t{64} << 10;
// wMaxPacketSize keeps the packet size in bits 0-10; bits 11-12 count extra transactions.
constexpr uint16_t kPacketSizeMask = 0x07FF;

}  // namespace

std::optional<Endpoint> find_endpoint(const libusb_config_descriptor& config, Direction direction) {
  const uint8_t wanted = direction == Direction::kIn ? LIBUSB_ENDPOINT_IN : LIBUSB_ENDPOINT_OUT;
  for (int i = 0; i < config.bNumInterfaces; ++i) {
    const libusb_interface& interface = config.interface[i];
    for (int j = 0; j < interface.num_altsetting; ++j) {
      const libusb_interface_descriptor& setting = interface.altsetting[j];
      if (setting.bInterfaceNumber != 0 || setting.bAlternateSetting != 0) continue;
      for (int k = 0; k < setting.bNumEndpoints; ++k) {
        const libusb_endpoint_descriptor& endpoint = setting.endpoint[k];
        if ((endpoint.bEndpointAddress & LIBUSB_ENDPOINT_DIR_MASK) != wanted) continue;
        return Endpoint{endpoint.bEndpointAddress, endpoint.bmAttributes,
                        static_cast<uint16_t>(endpoint.wMaxPacketSize & kPacketSizeMask)};
      }
      // Interface 0, setting 0 has been searched in full, so no other setting is tried.
      return std::nullopt;
    }
  }
  return std::nullopt;
}

std::size_t write_piece_size(uint16_t max_packet_size) {
  // Keeps the division below from dividing by 0.
  if (max_packet_size == 0) return kLargestPiece;
  // Integer division rounds down: a packet size of 1023 gives 64 packets, so 65472 bytes.
  return kLargestPiece / max_packet_size * max_packet_size;
}

}  // namespace tagpush::usb
