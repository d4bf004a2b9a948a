#pragma once

#include <libusb.h>

#include <cstddef>
#include <cstdint>
#include <optional>

// Choosing the endpoints of interface 0 that data goes out on and replies come in on.
namespace tagpush::usb {

/// Which way an endpoint carries data, as seen from the host.
enum class Direction { kIn, kOut };

/// The parts of an endpoint descriptor that a transfer needs.
struct Endpoint {
  uint8_t address = 0;
  uint8_t attributes = 0;
  /// The packet size in bytes (the size bits of wMaxPacketSize).
  uint16_t max_packet_size = 0;

  /// Tells whether transfers on this endpoint are interrupt transfers rather than bulk ones.
  bool is_interrupt() const {
    return (attributes & LIBUSB_TRANSFER_TYPE_MASK) == LIBUSB_TRANSFER_TYPE_INTERRUPT;
  }
};

/// The first endpoint of interface 0, alternate setting 0, in descriptor order, whose direction
/// is `direction`; only bit 7 of bEndpointAddress counts. No value when there is none.
std::optional<Endpoint> find_endpoint(const libusb_config_descriptor& config, Direction direction);

/// The size of each piece a write is cut into: the largest multiple of the packet size that is
/// not above 64 KiB, so every piece but the last fills whole packets.
std::size_t write_piece_size(uint16_t max_packet_size);

}  // namespace tagpush::usb
