#pragma once

#include <string>
#include <string_view>

#include "common/label_source.h"
#include "usb/device.h"

namespace tagpush::usb {

/// Sends the label of `source` to the printer, a line feed appended unless it ends in one, then
/// prints "Sent {count} bytes to printer: {product}, Serial={serial}". The label is opened after
/// the configuration is set and goes out in pieces, never held whole. Throws Error.
void send_file_to_printer(Device& device, LabelSource& source);

/// Sends the bytes of `command`, a line feed appended unless it ends in one, then prints
/// "Sent to printer: {product}, Serial={serial}". Throws Error.
void send_command(Device& device, std::string_view command);

/// Collects the printer's reply, one read of at most wMaxPacketSize bytes at a time, each read
/// limited to `timeout_ms`; ends at a zero-length packet or a time-out. Returns the bytes as the
/// printer sent them. Throws Error on any other read failure or when the reply passes its size
/// bound.
std::string read_reply_bytes(Device& device, int timeout_ms);

/// The reply that read_reply_bytes collects, decoded as UTF-8 (U+FFFD for invalid bytes) and
/// trimmed (text::reply_text). Throws Error as read_reply_bytes does.
std::string read_response(Device& device, int timeout_ms = 100);

}  // namespace tagpush::usb
