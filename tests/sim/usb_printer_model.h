#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "usb_printer.h"

namespace sim {

/// What one simulated printer does with the requests that reach it, apart from how they travel:
/// the descriptors it gives, the bytes it takes, the replies it schedules, and the record of it
/// all. Not thread-safe: the caller serialises the calls.
class UsbPrinterModel {
 public:
  using Clock = std::chrono::steady_clock;

  /// What an IN transfer gets.
  struct InResult {
    enum class Kind {
      kPending,  ///< nothing is due yet: the transfer stays pending
      kData,     ///< the transfer completes with `data` (empty: a zero-length packet)
      kError,    ///< the transfer fails with an I/O error
    };
    Kind kind = Kind::kPending;
    std::string data;
  };

  explicit UsbPrinterModel(UsbPrinterSpec printer_spec);

  const UsbPrinterSpec& printer_spec() const { return spec_; }
  const UsbPrinterRecord& record() const { return record_; }

  /// Adds a request text to the record, for requests that the printer merely acknowledges.
  void note(std::string request);

  /// A SET_CONFIGURATION request; false when the printer refuses it.
  bool set_configuration(int value);

  /// A GET_DESCRIPTOR request for the string at `index`: the descriptor, or no value when the
  /// request stalls. Any language is accepted.
  std::optional<std::string> get_string(uint8_t index);

  /// An OUT transfer of `bytes` to `endpoint`; false when the endpoint stalls. A command that
  /// completes a reply rule schedules that reply from `now` on.
  bool write(uint8_t endpoint, std::string_view bytes, Clock::time_point now);

  /// An IN transfer to `endpoint` is submitted (recorded once per transfer).
  void start_read(uint8_t endpoint);

  /// Counts a transfer that came as an interrupt transfer.
  void count_interrupt_transfer() { ++record_.interrupt_transfers; }

  /// What a pending IN transfer with room for `capacity` bytes gets at `now`. Called again and
  /// again while the transfer waits; a step is used up only when it is delivered.
  InResult poll_read(size_t capacity, Clock::time_point now);

  /// Whether reply data is still waiting to be read.
  bool reply_pending() const { return !queue_.empty(); }

 private:
  /// One deliverable piece of a scheduled reply.
  struct Item {
    InResult::Kind kind = InResult::Kind::kData;
    std::string data;
    std::chrono::milliseconds delay{0};  ///< silence before it, counted from the previous piece
  };

  void schedule(const ReplyRule& rule, Clock::time_point now);

  UsbPrinterSpec spec_;
  UsbPrinterRecord record_;
  std::string command_;  ///< bytes received since the last answer
  std::deque<Item> queue_;
  Clock::time_point head_due_{};  ///< when the first item of `queue_` may be delivered
};

/// "0x01": an endpoint address as the request texts show it.
std::string endpoint_text(uint8_t endpoint);

}  // namespace sim
