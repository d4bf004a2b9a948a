#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace tagpush::usb {

/// What one read of the IN endpoint brought: libusb's return code and the bytes received.
struct ReadOutcome {
  int code = 0;
  std::string bytes;
};

/// The largest reply kept; a printer that never stops answering would otherwise fill the memory.
inline constexpr std::size_t kReplyLimit = std::size_t{16} << 20;

/// Reads pieces with `read_once` until a read brings zero bytes or times out, and returns them
/// joined; a short packet does not end the reply. Throws Error with libusb's description on any
/// other read failure (the pieces are dropped) and when the reply grows past `limit` bytes.
std::string collect_reply(const std::function<ReadOutcome()>& read_once,
                          std::size_t limit = kReplyLimit);

}  // namespace tagpush::usb
