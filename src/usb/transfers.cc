#include "usb/transfers.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "common/label_source.h"
#include "common/output.h"
#include "common/text.h"
#include "usb/device_strings.h"
#include "usb/endpoints.h"
#include "usb/reply_loop.h"
#include "usb/usb_error.h"

namespace tagpush::usb {
namespace {

// A write fails once the printer has taken nothing for this long. A busy printer with a full
// buffer takes a label slowly; it is waited for as long as it keeps taking bytes.
constexpr auto kWriteStallLimit = std::chrono::seconds(5);
// Each transfer of a write is limited to this much, so that a stall is told from about the last
// byte the printer took rather than from the start of a long transfer.
constexpr unsigned int kWriteTransferMs = 500;
// Used when an endpoint reports a packet size of 0, which no working device does.
constexpr std::size_t kFallbackPacketSize = 64;

// The failure of a write that the printer stopped taking, with the limit it waited.
std::string stall_text() {
  return "cannot write to the printer: it took no byte for " +
         std::to_string(kWriteStallLimit.count()) + " s";
}

struct ConfigDescriptorDeleter {
  void operator()(libusb_config_descriptor* config) const { libusb_free_config_descriptor(config); }
};
using ConfigDescriptor = std::unique_ptr<libusb_config_descriptor, ConfigDescriptorDeleter>;

// Makes the first configuration the active one, even when it is active already.
void set_configuration(Device& device) {
  libusb_config_descriptor* raw = nullptr;
  int rc = libusb_get_config_descriptor(device.device(), 0, &raw);
  if (rc != LIBUSB_SUCCESS) throw usb_error("cannot read the first configuration", rc);
  ConfigDescriptor first(raw);
  libusb_device_handle* handle = device.handle();
  // The configuration cannot change while an interface is claimed, by us or by a printer
  // driver of the operating system; such a driver is detached and the request tried again.
  device.release_interface();
  rc = libusb_set_configuration(handle, first->bConfigurationValue);
  if (rc == LIBUSB_ERROR_BUSY && libusb_detach_kernel_driver(handle, 0) == LIBUSB_SUCCESS) {
    rc = libusb_set_configuration(handle, first->bConfigurationValue);
  }
  if (rc != LIBUSB_SUCCESS) throw usb_error("cannot set the configuration", rc);
}

// Looks the endpoint up in the configuration active now.
std::optional<Endpoint> active_endpoint(Device& device, Direction direction) {
  libusb_config_descriptor* raw = nullptr;
  int rc = libusb_get_active_config_descriptor(device.device(), &raw);
  if (rc != LIBUSB_SUCCESS) throw usb_error("cannot read the active configuration", rc);
  ConfigDescriptor active(raw);
  return find_endpoint(*active, direction);
}

// One transfer of the endpoint's own type.
int transfer(Device& device, const Endpoint& endpoint, unsigned char* data, std::size_t length,
             int& transferred, unsigned int timeout_ms) {
  auto size = static_cast<int>(length);
  return endpoint.is_interrupt() ? libusb_interrupt_transfer(device.handle(), endpoint.address,
                                                             data, size, &transferred, timeout_ms)
                                 : libusb_bulk_transfer(device.handle(), endpoint.address, data,
                                                        size, &transferred, timeout_ms);
}

// The OUT endpoint of the active configuration, with interface 0 claimed for the write.
Endpoint claimed_out_endpoint(Device& device) {
  std::optional<Endpoint> endpoint = active_endpoint(device, Direction::kOut);
  if (!endpoint) throw Error("No OUT endpoint found");
  device.claim_interface();
  return *endpoint;
}

// Writes one piece. libusb reports the bytes a timed-out transfer got out: they count, and the
// rest of the piece is written again, until the printer has taken nothing for kWriteStallLimit.
void write_piece(Device& device, const Endpoint& endpoint, unsigned char* bytes,
                 std::size_t length) {
  using Clock = std::chrono::steady_clock;
  Clock::time_point last_taken = Clock::now();
  while (length > 0) {
    int transferred = 0;
    int rc = transfer(device, endpoint, bytes, length, transferred, kWriteTransferMs);
    if (rc != LIBUSB_SUCCESS && rc != LIBUSB_ERROR_TIMEOUT) {
      throw usb_error("cannot write to the printer", rc);
    }
    const std::size_t taken = std::min(static_cast<std::size_t>(std::max(transferred, 0)), length);
    bytes += taken;
    length -= taken;
    if (taken > 0) {
      last_taken = Clock::now();
    } else if (Clock::now() - last_taken >= kWriteStallLimit) {
      throw Error(stall_text());
    }
  }
}

// Writes all of `data` to the OUT endpoint, in order, as consecutive pieces.
void write_all(Device& device, std::string& data) {
  const Endpoint endpoint = claimed_out_endpoint(device);
  const std::size_t piece = write_piece_size(endpoint.max_packet_size);
  auto* bytes = reinterpret_cast<unsigned char*>(data.data());
  for (std::size_t offset = 0; offset < data.size(); offset += piece) {
    write_piece(device, endpoint, bytes + offset, std::min(piece, data.size() - offset));
  }
}

// Takes a label in the pieces the OUT endpoint is written in, gathered in one buffer that
// serves them all: a piece goes out when it is full, the last one at the finish. A label of any
// size takes no more memory than one piece.
class OutEndpointSink : public LabelSink {
 public:
  explicit OutEndpointSink(Device& device)
      : device_(device),
        endpoint_(claimed_out_endpoint(device)),
        buffer_(write_piece_size(endpoint_.max_packet_size)) {}

  void write(std::string_view bytes) override {
    while (!bytes.empty()) {
      std::size_t n = std::min(bytes.size(), buffer_.size() - filled_);
      std::memcpy(buffer_.data() + filled_, bytes.data(), n);
      filled_ += n;
      bytes.remove_prefix(n);
      if (filled_ == buffer_.size()) flush();
    }
  }
  void finish() override {
    if (filled_ > 0) flush();
  }

 private:
  void flush() {
    write_piece(device_, endpoint_, buffer_.data(), filled_);
    filled_ = 0;
  }

  Device& device_;
  const Endpoint endpoint_;
  std::vector<unsigned char> buffer_;
  std::size_t filled_ = 0;
};

void end_with_line_feed(std::string& data) {
  if (data.empty() || data.back() != '\n') data.push_back('\n');
}

// The part of the report lines that names the printer; both strings are read after the write.
std::string printer_label(Device& device) {
  std::string product = read_product_name(device);
  std::string serial = read_serial_string(device);
  return text::escape_controls(product) + ", Serial=" + text::escape_controls(serial);
}

}  // namespace

void send_file_to_printer(Device& device, LabelSource& source) {
  set_configuration(device);
  Label label = source.open();
  OutEndpointSink sink(device);
  label.send(sink);
  report("Sent " + std::to_string(label.count()) + " bytes to printer: " + printer_label(device));
}

void send_command(Device& device, std::string_view command) {
  set_configuration(device);
  std::string data(command);
  end_with_line_feed(data);
  write_all(device, data);
  report("Sent to printer: " + printer_label(device));
}

std::string read_reply_bytes(Device& device, int timeout_ms) {
  // libusb reads a limit of 0 as none at all, under which a silent printer is waited for forever.
  if (timeout_ms <= 0) throw Error("the time limit of a read must be at least 1 ms");
  std::optional<Endpoint> endpoint = active_endpoint(device, Direction::kIn);
  if (!endpoint) throw Error("No IN endpoint found");
  device.claim_interface();
  const std::size_t packet =
      endpoint->max_packet_size != 0 ? endpoint->max_packet_size : kFallbackPacketSize;
  std::vector<unsigned char> buffer(packet);
  return collect_reply([&] {
    int received = 0;
    int code = transfer(device, *endpoint, buffer.data(), packet, received,
                        static_cast<unsigned int>(timeout_ms));
    return ReadOutcome{code, std::string(reinterpret_cast<const char*>(buffer.data()),
                                         static_cast<std::size_t>(received))};
  });
}

std::string read_response(Device& device, int timeout_ms) {
  return text::reply_text(read_reply_bytes(device, timeout_ms));
}

}  // namespace tagpush::usb
