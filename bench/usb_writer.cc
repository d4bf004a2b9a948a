// The plainest program that prints a file on a USB label printer: it opens the first printer with
// the printers' ids, claims interface 0 and writes the file to OUT endpoint 0x01 in 64 KiB
// transfers. The bench runs it as tagpush's peer; it has no report, no checks beyond failure.

#include <libusb.h>

#include <cstdio>
#include <vector>

namespace {

constexpr uint16_t kVendorId = 0x3A71;
constexpr uint16_t kProductId = 0x6102;
constexpr unsigned char kOutEndpoint = 0x01;
constexpr size_t kTransferSize = size_t{64} << 10;
constexpr unsigned int kTimeoutMs = 5000;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: tagpush-bench-usb-writer FILE\n", stderr);
    return 2;
  }
  std::FILE* file = std::fopen(argv[1], "rb");
  if (file == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  libusb_context* context = nullptr;
  if (libusb_init(&context) != 0) return 1;
  libusb_device_handle* handle = libusb_open_device_with_vid_pid(context, kVendorId, kProductId);
  if (handle == nullptr) {
    std::fputs("no printer\n", stderr);
    return 1;
  }
  libusb_set_auto_detach_kernel_driver(handle, 1);
  if (libusb_claim_interface(handle, 0) != 0) return 1;
  std::vector<unsigned char> buffer(kTransferSize);
  int status = 0;
  for (;;) {
    size_t got = std::fread(buffer.data(), 1, buffer.size(), file);
    if (got == 0) break;
    int sent = 0;
    int rc = libusb_bulk_transfer(handle, kOutEndpoint, buffer.data(), static_cast<int>(got), &sent,
                                  kTimeoutMs);
    if (rc != 0 || static_cast<size_t>(sent) != got) {
      std::fprintf(stderr, "write: %s\n", libusb_error_name(rc));
      status = 1;
      break;
    }
  }
  libusb_release_interface(handle, 0);
  libusb_close(handle);
  libusb_exit(context);
  std::fclose(file);
  return status;
}
