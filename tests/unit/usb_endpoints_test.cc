// Choosing the endpoints of interface 0 from a configuration descriptor.
#include <gtest/gtest.h>

#include <vector>

#include "usb/endpoints.h"

namespace tagpush::usb {
namespace {

// The braces zero the fields not set here, so the descriptor carries no stray lengths or pointers.
libusb_endpoint_descriptor endpoint(uint8_t address, uint8_t attributes, uint16_t packet) {
  libusb_endpoint_descriptor e{};
  e.bEndpointAddress = address;
  e.bmAttributes = attributes;
  e.wMaxPacketSize = packet;
  return e;
}

// A configuration built by hand: each setting is (interface number, alternate setting, endpoints).
struct Setting {
  uint8_t number;
  uint8_t alternate;
  std::vector<libusb_endpoint_descriptor> endpoints;
};

// Owns the storage behind a libusb configuration, whose levels are linked by raw pointers:
// configuration to interfaces, interface to setting, setting to endpoints. A copied object would
// still point into the vectors of its source, which is why copying is deleted.
class Configuration {
 public:
  Configuration(const Configuration&) = delete;
  Configuration& operator=(const Configuration&) = delete;
  explicit Configuration(std::vector<Setting> settings) : settings_(std::move(settings)) {
    // The loop has to go by reference: the endpoint pointer must lead into settings_ itself, not
    // into a copy that ends with the iteration.
    for (Setting& s : settings_) {
      libusb_interface_descriptor d{};
      d.bInterfaceNumber = s.number;
      d.bAlternateSetting = s.alternate;
      d.bNumEndpoints = static_cast<uint8_t>(s.endpoints.size());
      d.endpoint = s.endpoints.data();
      descriptors_.push_back(d);
    }
    // This waits until descriptors_ is full, because a push_back that reallocates would leave the
    // addresses taken here dangling. Each setting becomes an interface entry of its own with one
    // alternate setting, even where two share an interface number.
    for (libusb_interface_descriptor& d : descriptors_) interfaces_.push_back({&d, 1});
    config_.bNumInterfaces = static_cast<uint8_t>(interfaces_.size());
    config_.interface = interfaces_.data();
  }
  const libusb_config_descriptor& get() const { return config_; }

 private:
  std::vector<Setting> settings_;
  std::vector<libusb_interface_descriptor> descriptors_;
  std::vector<libusb_interface> interfaces_;
  libusb_config_descriptor config_{};
};

constexpr uint8_t kBulk = LIBUSB_TRANSFER_TYPE_BULK;
constexpr uint8_t kInterrupt = LIBUSB_TRANSFER_TYPE_INTERRUPT;

TEST(UsbEndpoints, FirstOfEachDirectionInDescriptorOrder) {
  Configuration config({{0,
                         0,
                         {endpoint(0x82, kBulk, 64), endpoint(0x03, kBulk, 512),
                          endpoint(0x81, kBulk, 64), endpoint(0x01, kBulk, 64)}}});
  // Bit 7 of the address marks an IN endpoint, so the list reads IN 0x82, OUT 0x03, IN 0x81, OUT
  // 0x01. The first match wins, not the lowest address.
  auto out = find_endpoint(config.get(), Direction::kOut);
  auto in = find_endpoint(config.get(), Direction::kIn);
  ASSERT_TRUE(out && in);
  EXPECT_EQ(out->address, 0x03);
  EXPECT_EQ(out->max_packet_size, 512);
  EXPECT_EQ(in->address, 0x82);
}

// Interface 0 with alternate setting 0 is listed last, so it has to be found by its numbers and
// not by its position. The bulk endpoints before it must not fill in for the OUT endpoint it
// lacks.
TEST(UsbEndpoints, OnlyInterfaceZeroAlternateSettingZeroCounts) {
  Configuration config({{1, 0, {endpoint(0x01, kBulk, 64), endpoint(0x81, kBulk, 64)}},
                        {0, 1, {endpoint(0x02, kBulk, 64)}},
                        {0, 0, {endpoint(0x83, kInterrupt, 8)}}});
  EXPECT_FALSE(find_endpoint(config.get(), Direction::kOut));
  auto in = find_endpoint(config.get(), Direction::kIn);
  ASSERT_TRUE(in);
  EXPECT_EQ(in->address, 0x83);
  EXPECT_TRUE(in->is_interrupt());
}

TEST(UsbEndpoints, MissingInterfaceOrEndpointsGiveNone) {
  Configuration empty({});
  EXPECT_FALSE(find_endpoint(empty.get(), Direction::kOut));
  Configuration bare({{0, 0, {}}});
  EXPECT_FALSE(find_endpoint(bare.get(), Direction::kIn));
}

// 0x1400 has bits 12 and 10 set. Bit 12 belongs to the transaction count, and the low 11 bits
// leave 0x400, or 1024 bytes.
TEST(UsbEndpoints, PacketSizeDropsTheTransactionBits) {
  // High-bandwidth endpoints keep extra transactions per microframe in bits 11-12.
  Configuration config({{0, 0, {endpoint(0x01, kInterrupt, 0x1400)}}});
  auto out = find_endpoint(config.get(), Direction::kOut);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->max_packet_size, 0x400);
  EXPECT_TRUE(out->is_interrupt());
}

// A piece is the largest multiple of the packet size within 65536: 65 packets of 1000 give 65000,
// and 21845 packets of 3 give 65535. A packet size of 0 has no multiples to count and gets the
// full 65536.
TEST(UsbEndpoints, WritePiecesAreWholePacketsUpTo64KiB) {
  const std::pair<uint16_t, std::size_t> cases[] = {
      {64, 65536}, {512, 65536}, {1024, 65536}, {8, 65536}, {1000, 65000}, {0, 65536}, {3, 65535},
  };
  for (const auto& [packet, piece] : cases) {
    SCOPED_TRACE(packet);
    EXPECT_EQ(write_piece_size(packet), piece);
  }
}

}  // namespace
}  // namespace tagpush::usb
