#include "usb_testbed.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <stdexcept>

#include "usb_descriptors.h"

namespace sim {
namespace {

/// Bytes as a continuous upper-case hex string, as umockdev records hold binary attributes.
std::string hex_string(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char b : bytes) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 0x0F]);
  }
  return out;
}

/// The device node of device `devnum` on bus 1, without "/dev/".
std::string device_node(int devnum) {
  char text[32];
  std::snprintf(text, sizeof text, "bus/usb/001/%03d", devnum);
  return text;
}

/// One device in umockdev's record format.
std::string record(const std::string& sysfs_path, int devnum, const std::string& descriptors) {
  const std::string node = device_node(devnum);
  const std::string n = std::to_string(devnum);
  return "P: /devices/" + sysfs_path + "\nN: " + node +
         "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device" + "\nE: DEVNAME=/dev/" + node +
         "\nE: BUSNUM=001\nE: DEVNUM=" + node.substr(node.size() - 3) +
         "\nA: busnum=1\nA: devnum=" + n + "\nA: bConfigurationValue=1\nA: speed=480" +
         "\nH: descriptors=" + hex_string(descriptors) + "\n\n";
}

/// Adds devices given in umockdev's record format; throws on failure.
void add(UMockdevTestbed* testbed, const std::string& text) {
  GError* error = nullptr;
  if (!umockdev_testbed_add_from_string(testbed, text.c_str(), &error)) {
    std::string message = error != nullptr ? error->message : "unknown error";
    if (error != nullptr) g_error_free(error);
    throw std::runtime_error("cannot add an emulated USB device: " + message);
  }
}

/// Puts the testbed in /dev/shm unless TMPDIR names a place: removing devices from a
/// disk-backed /tmp takes tens of milliseconds, from memory one or two. GLib reads TMPDIR once,
/// so the variable is set just for that first read and this process's environment (which the
/// commands run inherit) stays as it was.
void prefer_memory_backed_tmp() {
  if (std::getenv("TMPDIR") != nullptr || ::access("/dev/shm", W_OK | X_OK) != 0) return;
  ::setenv("TMPDIR", "/dev/shm", 0);
  g_get_tmp_dir();
  ::unsetenv("TMPDIR");
}

UMockdevTestbed* process_testbed = nullptr;
std::mutex process_testbed_mutex;
bool process_testbed_busy = false;

/// Removes the testbed directory at exit.
void remove_process_testbed() {
  if (process_testbed != nullptr) g_object_unref(process_testbed);
  process_testbed = nullptr;
}

/// The one testbed of this process, made on first use and removed at exit. umockdev 0.17
/// leaves a few descriptors (its worker's main context and listening sockets) behind with every
/// testbed it removes, so runs share one testbed and empty it in between instead.
UMockdevTestbed* take_process_testbed() {
  std::lock_guard lock(process_testbed_mutex);
  if (process_testbed_busy) {
    throw std::runtime_error("another simulated run is going on in this process");
  }
  if (process_testbed == nullptr) {
    prefer_memory_backed_tmp();
    process_testbed = umockdev_testbed_new();
    std::atexit(&remove_process_testbed);
  }
  process_testbed_busy = true;
  return process_testbed;
}

/// Lets the next run have the testbed.
void give_back_process_testbed() {
  std::lock_guard lock(process_testbed_mutex);
  process_testbed_busy = false;
}

}  // namespace

std::vector<std::string> port_names(size_t count) {
  std::vector<std::string> sorted;
  for (size_t port = 1; port <= count; ++port) sorted.push_back("1-" + std::to_string(port));
  std::sort(sorted.begin(), sorted.end());
  return {sorted.rbegin(), sorted.rend()};
}

UsbTestbed::UsbTestbed(const std::vector<UsbPrinterSpec>& printers) {
  // umockdev's preload finds the folder behind a descriptor (libusb and libudev open sysfs by
  // folder descriptors) through /proc/self/fd; without /proc it cannot lead the command into the
  // testbed, and the command would find no printer without a word why.
  if (!printers.empty() && ::access("/proc/self/fd", F_OK) != 0) {
    throw std::runtime_error(
        "no /proc here: the USB emulation (umockdev) needs it to show the command its printers; "
        "mount it first (as root: mount -t proc proc /proc)");
  }
  testbed_ = take_process_testbed();
  gchar* root = umockdev_testbed_get_root_dir(testbed_);
  root_dir_ = root;
  g_free(root);
  try {
    // The root hub keeps /dev/bus/usb and the sysfs bus directory in place with no printer too.
    add(testbed_, record("usb1", 1, descriptors::root_hub()));
    const std::vector<std::string> ports = port_names(printers.size());
    for (size_t i = 0; i < printers.size(); ++i) {
      const int devnum = static_cast<int>(i) + 2;
      const std::string node = "/dev/" + device_node(devnum);
      handlers_.push_back(std::make_unique<UsbfsHandler>(printers[i]));
      // The handler goes on before the device: attaching after adding races with umockdev.
      GError* error = nullptr;
      if (!umockdev_testbed_attach_ioctl(testbed_, node.c_str(), handlers_.back()->base(),
                                         &error)) {
        std::string message = error != nullptr ? error->message : "unknown error";
        if (error != nullptr) g_error_free(error);
        throw std::runtime_error("cannot attach the USB handler: " + message);
      }
      device_nodes_.push_back(node);
      add(testbed_,
          record("usb1/" + ports[i], devnum, descriptors::device_and_configuration(printers[i])));
      if (printers[i].refuse_open && ::chmod((root_dir_ + node).c_str(), 0444) != 0) {
        throw std::runtime_error("cannot make " + node + " read-only");
      }
    }
  } catch (...) {
    teardown();
    throw;
  }
}

UsbTestbed::~UsbTestbed() {
  teardown();
}

void UsbTestbed::teardown() {
  if (testbed_ == nullptr) return;
  for (const std::string& node : device_nodes_) {
    umockdev_testbed_detach_ioctl(testbed_, node.c_str(), nullptr);
  }
  device_nodes_.clear();
  umockdev_testbed_clear(testbed_);
  testbed_ = nullptr;
  handlers_.clear();
  give_back_process_testbed();
}

std::vector<UsbPrinterRecord> UsbTestbed::records() const {
  std::vector<UsbPrinterRecord> out;
  for (const auto& handler : handlers_) out.push_back(handler->record());
  return out;
}

}  // namespace sim
