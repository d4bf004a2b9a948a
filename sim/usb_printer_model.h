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

  /// How an OUT transfer ended.
  enum class OutEnd {
    kWhole,      ///< every byte was taken
    kDiscarded,  ///< the host gave up on it at its time limit
    kUnplugged,  ///< the printer was unplugged during it
  };

  /// How much of a waiting OUT transfer the printer has taken.
  struct OutProgress {
    size_t taken = 0;
    bool unplugs = false;  ///< the printer goes after `taken` bytes, before the transfer is done
  };

  /// An OUT transfer of `size` bytes to `endpoint` is submitted; false when the endpoint stalls
  /// (noted then).
  bool accept_write(uint8_t endpoint, size_t size);

  /// What the printer has taken of an OUT transfer of `size` bytes that has waited `waited`: all
  /// of it at once, unless the printer is slow (`out_rate`, whole packets), stops taking data
  /// (`out_limit`) or is unplugged on the way (`unplug_after`). A slow printer's rate accrues over
  /// the time every transfer waited, this one and the earlier ones together: in all it has taken
  /// at most `out_rate` bytes for each second of it, so that a rate below a packet per transfer
  /// still takes a packet now and then.
  OutProgress out_progress(size_t size, Clock::duration waited) const;

  /// An OUT transfer of `size` bytes to `endpoint` ends having brought `bytes` after waiting
  /// `waited` from its submission, for the reason `end`. A command that completes a reply rule
  /// schedules that reply from `now` on.
  void end_write(uint8_t endpoint, size_t size, std::string_view bytes, OutEnd end,
                 Clock::time_point now, Clock::duration waited);

  /// An OUT transfer of `bytes` to `endpoint`, taken whole at once; false when the endpoint
  /// stalls.
  bool write(uint8_t endpoint, std::string_view bytes, Clock::time_point now);

  /// Whether the printer has been unplugged: every request fails from then on.
  bool unplugged() const { return unplugged_; }

  /// A request to claim `interface`; false when the printer refuses it (another program holds it).
  bool claim(unsigned interface);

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
  Clock::duration waited_{};      ///< how long the OUT transfers that ended waited, in all
  bool unplugged_ = false;
  bool called_ = false;  ///< the step's call has run
};

/// "0x01": an endpoint address as the request texts show it.
std::string endpoint_text(uint8_t endpoint);

}  // namespace sim
