#include "usbfs_handler.h"

#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "usb_descriptors.h"

namespace sim {
namespace {

/// Capabilities that make libusb send every transfer as one URB, whatever its size.
constexpr uint32_t kCapabilities =
    USBDEVFS_CAP_ZERO_PACKET | USBDEVFS_CAP_BULK_CONTINUATION | USBDEVFS_CAP_NO_PACKET_SIZE_LIM |
    USBDEVFS_CAP_BULK_SCATTER_GATHER | USBDEVFS_CAP_REAP_AFTER_DISCONNECT;

constexpr size_t kSetupSize = 8;

/// Resolves the client memory that `parent` points to at `offset`; null on failure.
UMockdevIoctlData* resolve(UMockdevIoctlData* parent, size_t offset, size_t length) {
  GError* error = nullptr;
  UMockdevIoctlData* data = umockdev_ioctl_data_resolve(parent, offset, length, &error);
  if (error != nullptr) {
    g_error_free(error);
    return nullptr;
  }
  return data;
}

/// Resolves the ioctl's argument as a pointer to `length` bytes.
UMockdevIoctlData* resolve_arg(UMockdevIoctlClient* client, size_t length) {
  return resolve(umockdev_ioctl_client_get_arg(client), 0, length);
}

/// Writes `length` bytes into resolved client memory, marking them to be copied back.
void store(UMockdevIoctlData* data, size_t offset, const void* value, size_t length) {
  std::string copy(static_cast<const char*>(value), length);
  umockdev_ioctl_data_update(data, offset, reinterpret_cast<guint8*>(copy.data()),
                             static_cast<gint>(length));
}

/// The ioctl's argument read as a T (zero when it cannot be read).
template <typename T>
T read_arg(UMockdevIoctlClient* client) {
  T value{};
  UMockdevIoctlData* data = resolve_arg(client, sizeof(T));
  if (data != nullptr) {
    std::memcpy(&value, data->data, sizeof(T));
    umockdev_ioctl_data_unref(data);
  }
  return value;
}

/// The URB held in resolved client memory.
usbdevfs_urb& urb_of(UMockdevIoctlData* data) {
  return *reinterpret_cast<usbdevfs_urb*>(data->data);
}

/// "0x1f": a request code as the record shows it.
std::string hex(unsigned long value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%lx", value);
  return text;
}

}  // namespace

UsbfsHandler::UsbfsHandler(UsbPrinterSpec printer_spec)
    : model_(std::move(printer_spec)), base_(umockdev_ioctl_base_new()) {
  signal_ = g_signal_connect(base_, "handle-ioctl", G_CALLBACK(&UsbfsHandler::on_ioctl), this);
}

UsbfsHandler::~UsbfsHandler() {
  g_signal_handler_disconnect(base_, signal_);
  std::lock_guard lock(mutex_);
  for (Urb& urb : pending_reads_) release(urb);
  for (Urb& urb : pending_writes_) release(urb);
  for (Urb& urb : completed_) release(urb);
  g_object_unref(base_);
}

UsbPrinterRecord UsbfsHandler::record() const {
  std::lock_guard lock(mutex_);
  return model_.record();
}

gboolean UsbfsHandler::on_ioctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self) {
  static_cast<UsbfsHandler*>(self)->handle(client);
  return TRUE;
}

void UsbfsHandler::handle(UMockdevIoctlClient* client) {
  std::lock_guard lock(mutex_);
  const unsigned long request = umockdev_ioctl_client_get_request(client);
  long result = 0;
  int error = 0;
  const bool reaping = request == USBDEVFS_REAPURBNDELAY || request == USBDEVFS_REAPURB ||
                       request == USBDEVFS_DISCARDURB;
  if (model_.unplugged() && !reaping) {
    umockdev_ioctl_client_complete(client, -1, ENODEV);
    return;
  }
  switch (request) {
    case USBDEVFS_SUBMITURB:
      submit(client);
      return;
    case USBDEVFS_REAPURBNDELAY:
    case USBDEVFS_REAPURB:  // never blocks here: libusb only reaps without delay
      reap(client);
      return;
    case USBDEVFS_DISCARDURB:
      discard(client);
      return;
    case USBDEVFS_GET_CAPABILITIES: {
      UMockdevIoctlData* data = resolve_arg(client, sizeof(uint32_t));
      if (data != nullptr) {
        store(data, 0, &kCapabilities, sizeof kCapabilities);
        umockdev_ioctl_data_unref(data);
      }
      break;
    }
    case USBDEVFS_SETCONFIGURATION:
      if (!model_.set_configuration(read_arg<int>(client))) {
        result = -1;
        error = EBUSY;
      }
      break;
    case USBDEVFS_CLAIMINTERFACE:
    case USBDEVFS_DISCONNECT_CLAIM: {
      const unsigned interface = request == USBDEVFS_CLAIMINTERFACE
                                     ? read_arg<unsigned>(client)
                                     : read_arg<usbdevfs_disconnect_claim>(client).interface;
      if (!model_.claim(interface)) {
        result = -1;
        error = EBUSY;
      }
      break;
    }
    case USBDEVFS_RELEASEINTERFACE:
      model_.note("RELEASE " + std::to_string(read_arg<unsigned>(client)));
      break;
    case USBDEVFS_SETINTERFACE: {
      auto setting = read_arg<usbdevfs_setinterface>(client);
      model_.note("SET_INTERFACE " + std::to_string(setting.interface) + " " +
                  std::to_string(setting.altsetting));
      break;
    }
    case USBDEVFS_CLEAR_HALT:
      model_.note("CLEAR_HALT " + endpoint_text(static_cast<uint8_t>(read_arg<unsigned>(client))));
      break;
    case USBDEVFS_RESET:
      model_.note("RESET");
      break;
    case USBDEVFS_GETDRIVER:
      // No kernel driver is bound to any interface.
      result = -1;
      error = ENODATA;
      break;
    case USBDEVFS_IOCTL: {
      auto command = read_arg<usbdevfs_ioctl>(client);
      if (command.ioctl_code == static_cast<int>(USBDEVFS_DISCONNECT)) {
        model_.note("DETACH " + std::to_string(command.ifno));
        result = -1;
        error = ENODATA;  // nothing to detach
      }
      // USBDEVFS_CONNECT after a release: no driver to re-bind, nothing to note.
      break;
    }
    default:
      model_.note("IOCTL " + hex(request));
      result = -1;
      error = ENOTTY;
      break;
  }
  umockdev_ioctl_client_complete(client, result, error);
}

void UsbfsHandler::submit(UMockdevIoctlClient* client) {
  Urb urb{client, resolve_arg(client, sizeof(usbdevfs_urb)), nullptr};
  if (urb.urb == nullptr) {
    umockdev_ioctl_client_complete(client, -1, EFAULT);
    return;
  }
  const usbdevfs_urb& u = urb_of(urb.urb);
  if (u.buffer_length > 0) {
    urb.buffer = resolve(urb.urb, offsetof(usbdevfs_urb, buffer), u.buffer_length);
  }
  if (u.type == USBDEVFS_URB_TYPE_CONTROL) {
    submit_control(urb);
    return;
  }
  const auto endpoint = static_cast<uint8_t>(u.endpoint);
  const std::optional<uint8_t> type = descriptors::endpoint_type(model_.printer_spec(), endpoint);
  // As the kernel does: a bulk URB may go to an interrupt endpoint, not the other way round.
  const bool bulk = u.type == USBDEVFS_URB_TYPE_BULK;
  const bool interrupt = u.type == USBDEVFS_URB_TYPE_INTERRUPT;
  if (!type || !(bulk || (interrupt && *type == 0x03))) {
    model_.note("SUBMIT " + endpoint_text(endpoint) + " rejected");
    release(urb);
    umockdev_ioctl_client_complete(client, -1, type ? EINVAL : ENOENT);
    return;
  }
  if (interrupt) model_.count_interrupt_transfer();
  if ((endpoint & 0x80) != 0) {
    model_.start_read(endpoint);
    pending_reads_.push_back(urb);
  } else if (model_.accept_write(endpoint, static_cast<size_t>(u.buffer_length))) {
    urb.submitted = UsbPrinterModel::Clock::now();
    pending_writes_.push_back(urb);
  } else {
    finish(urb, -EPIPE, 0);
  }
  umockdev_ioctl_client_complete(client, 0, 0);
}

void UsbfsHandler::submit_control(Urb urb) {
  const usbdevfs_urb& u = urb_of(urb.urb);
  if (urb.buffer == nullptr || static_cast<size_t>(u.buffer_length) < kSetupSize) {
    release(urb);
    umockdev_ioctl_client_complete(urb.client, -1, EINVAL);
    return;
  }
  const guint8* setup = urb.buffer->data;
  const uint8_t request_type = setup[0];
  const uint8_t request = setup[1];
  const unsigned value = setup[2] | (setup[3] << 8);
  const unsigned index = setup[4] | (setup[5] << 8);
  const unsigned length = setup[6] | (setup[7] << 8);
  int status = -EPIPE;  // requests the printer does not know stall
  int actual = 0;
  if (request_type == 0x80 && request == 0x06 && (value >> 8) == 0x03) {
    if (std::optional<std::string> descriptor = model_.get_string(value & 0xFF)) {
      const size_t room = std::min<size_t>(length, u.buffer_length - kSetupSize);
      actual = static_cast<int>(std::min(room, descriptor->size()));
      store(urb.buffer, kSetupSize, descriptor->data(), actual);
      status = 0;
    }
  } else {
    char text[64];
    std::snprintf(text, sizeof text, "CONTROL %02x %02x %04x %04x %u", request_type, request, value,
                  index, length);
    model_.note(text);
  }
  finish(urb, status, actual);
  umockdev_ioctl_client_complete(urb.client, 0, 0);
}

void UsbfsHandler::finish(Urb urb, int status, int actual_length) {
  store(urb.urb, offsetof(usbdevfs_urb, status), &status, sizeof status);
  store(urb.urb, offsetof(usbdevfs_urb, actual_length), &actual_length, sizeof actual_length);
  completed_.push_back(urb);
}

void UsbfsHandler::poll_pending_reads(UMockdevIoctlClient* client) {
  const auto now = UsbPrinterModel::Clock::now();
  for (auto it = pending_reads_.begin(); it != pending_reads_.end();) {
    if (it->client != client) {
      ++it;
      continue;
    }
    const usbdevfs_urb& u = urb_of(it->urb);
    UsbPrinterModel::InResult in = model_.poll_read(static_cast<size_t>(u.buffer_length), now);
    if (in.kind == UsbPrinterModel::InResult::Kind::kPending) return;  // later URBs wait too
    if (in.kind == UsbPrinterModel::InResult::Kind::kError) {
      finish(*it, -EPROTO, 0);
    } else {
      if (!in.data.empty()) store(it->buffer, 0, in.data.data(), in.data.size());
      finish(*it, 0, static_cast<int>(in.data.size()));
    }
    it = pending_reads_.erase(it);
  }
}

void UsbfsHandler::poll_pending_writes(UMockdevIoctlClient* client) {
  // The OUT URBs of a client are taken in order: each waits behind the one before.
  for (;;) {
    auto it = std::find_if(pending_writes_.begin(), pending_writes_.end(),
                           [&](const Urb& urb) { return urb.client == client; });
    if (it == pending_writes_.end() || !settle_write(it, false)) return;
  }
}

bool UsbfsHandler::settle_write(std::vector<Urb>::iterator it, bool discarding) {
  using End = UsbPrinterModel::OutEnd;
  const usbdevfs_urb& u = urb_of(it->urb);
  const auto size = static_cast<size_t>(u.buffer_length);
  const auto now = UsbPrinterModel::Clock::now();
  const auto waited = now - it->submitted;
  const UsbPrinterModel::OutProgress progress = model_.out_progress(size, waited);
  End end = End::kWhole;
  int status = 0;
  if (progress.unplugs) {
    end = End::kUnplugged;
    status = -ESHUTDOWN;
  } else if (progress.taken < size) {
    if (!discarding) return false;
    // As the kernel does, the discarded URB reports the bytes that went out; libusb adds them
    // to the transfer's count.
    end = End::kDiscarded;
    status = -ENOENT;
  }
  std::string_view bytes;
  if (it->buffer != nullptr) {
    bytes = {reinterpret_cast<const char*>(it->buffer->data), progress.taken};
  }
  model_.end_write(static_cast<uint8_t>(u.endpoint), size, bytes, end, now, waited);
  finish(*it, status, static_cast<int>(progress.taken));
  pending_writes_.erase(it);
  if (end == End::kUnplugged) unplug();
  return true;
}

void UsbfsHandler::unplug() {
  for (Urb& urb : pending_reads_) finish(urb, -ESHUTDOWN, 0);
  for (Urb& urb : pending_writes_) finish(urb, -ESHUTDOWN, 0);
  pending_reads_.clear();
  pending_writes_.clear();
}

void UsbfsHandler::reap(UMockdevIoctlClient* client) {
  poll_pending_writes(client);
  poll_pending_reads(client);
  for (auto it = completed_.begin(); it != completed_.end(); ++it) {
    if (it->client != client) continue;
    UMockdevIoctlData* target = resolve_arg(client, sizeof(void*));
    if (target == nullptr) {
      umockdev_ioctl_client_complete(client, -1, EFAULT);
      return;
    }
    umockdev_ioctl_data_set_ptr(target, 0, it->urb);
    umockdev_ioctl_data_unref(target);
    release(*it);
    completed_.erase(it);
    umockdev_ioctl_client_complete(client, 0, 0);
    return;
  }
  umockdev_ioctl_client_complete(client, -1, model_.unplugged() ? ENODEV : EAGAIN);
}

void UsbfsHandler::discard(UMockdevIoctlClient* client) {
  const gulong address =
      *reinterpret_cast<const gulong*>(umockdev_ioctl_client_get_arg(client)->data);
  // A kernel completes a read as soon as its data is there, however late the program comes to
  // reap it: reply data due by now completes its transfer before the discard can take it away
  // (the discard then fails, as for any completed transfer). A slow program, under an emulator
  // say, that handles its time limit before the completion then still gets the data.
  poll_pending_reads(client);
  for (auto it = pending_reads_.begin(); it != pending_reads_.end(); ++it) {
    if (it->client == client && it->urb->client_addr == address) {
      finish(*it, -ENOENT, 0);
      pending_reads_.erase(it);
      umockdev_ioctl_client_complete(client, 0, 0);
      return;
    }
  }
  for (auto it = pending_writes_.begin(); it != pending_writes_.end(); ++it) {
    if (it->client == client && it->urb->client_addr == address) {
      settle_write(it, true);
      umockdev_ioctl_client_complete(client, 0, 0);
      return;
    }
  }
  umockdev_ioctl_client_complete(client, -1, EINVAL);  // completed already
}

void UsbfsHandler::release(Urb& urb) {
  if (urb.buffer != nullptr) umockdev_ioctl_data_unref(urb.buffer);
  if (urb.urb != nullptr) umockdev_ioctl_data_unref(urb.urb);
  urb.buffer = nullptr;
  urb.urb = nullptr;
}

}  // namespace sim
