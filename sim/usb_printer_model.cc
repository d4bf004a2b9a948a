/*
 * Plays one printer from its spec: OUT bytes gather in the record and in `command_`, and a command
 * that fits a rule is cut into pieces on `queue_`, which `poll_read` hands out as they fall due. A
 * transfer that may wait goes through `accept_write`, then `out_progress` as often as needed, then
 * `end_write` once. `out_progress` changes nothing and builds on the totals that `end_write`
 * keeps.
 */
#include "usb_printer_model.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "usb_descriptors.h"

namespace sim {

UsbPrinterModel::UsbPrinterModel(UsbPrinterSpec printer_spec) : spec_(std::move(printer_spec)) {}

void UsbPrinterModel::note(std::string request) {
  record_.requests.push_back(std::move(request));
}

bool UsbPrinterModel::set_configuration(int value) {
  note("SET_CONFIGURATION " + std::to_string(value));
  return !spec_.refuse_set_configuration;
}

std::optional<std::string> UsbPrinterModel::get_string(uint8_t index) {
  note("GET_STRING " + std::to_string(index));
  return descriptors::string_descriptor(spec_, index);
}

bool UsbPrinterModel::accept_write(uint8_t endpoint, size_t size) {
  if (!spec_.refuse_write) return true;
  // Only a stalled transfer is noted here; an accepted one is noted by `end_write`, so each leaves
  // one entry.
  note("OUT " + endpoint_text(endpoint) + " " + std::to_string(size) + " stalled");
  return false;
}

UsbPrinterModel::OutProgress UsbPrinterModel::out_progress(size_t size,
                                                           Clock::duration waited) const {
  uint64_t taken = size;
  const uint64_t before = record_.received.size();
  if (spec_.out_rate != 0) {
    // What the rate allows over all the time transfers waited, less what was taken already.
    const double earned = static_cast<double>(spec_.out_rate) *
                          std::chrono::duration<double>(waited_ + waited).count();
    const double due = std::max(earned - static_cast<double>(before), 0.0);
    if (due < static_cast<double>(taken)) {
      // Rounds down to whole packets: at 100 bytes per second with packets of 64, one second earns
      // 100 and 64 are taken; after two seconds 200 - 64 = 136 are due and 128 are taken.
      const auto whole = static_cast<uint64_t>(due);
      const uint64_t packet = std::max<uint64_t>(spec_.max_packet_size, 1);
      taken = whole - whole % packet;
    }
  }
  // The inner min stops the unsigned subtraction from wrapping once `before` has passed the limit.
  if (spec_.out_limit)
    taken = std::min(taken, *spec_.out_limit - std::min(before, *spec_.out_limit));
  // Tested after rate and limit, so only bytes really taken count. With a mark of 100, 60 bytes
  // before and 64 now, the transfer ends after 40.
  if (spec_.unplug_after && before + taken >= *spec_.unplug_after) {
    return {static_cast<size_t>(*spec_.unplug_after - std::min(before, *spec_.unplug_after)), true};
  }
  return {static_cast<size_t>(taken), false};
}

void UsbPrinterModel::end_write(uint8_t endpoint, size_t size, std::string_view bytes, OutEnd end,
                                Clock::time_point now, Clock::duration waited) {
  // Added only at the end, because `out_progress` adds the running transfer's own wait itself.
  waited_ += waited;
  std::string request = "OUT " + endpoint_text(endpoint) + " " + std::to_string(size);
  if (end == OutEnd::kDiscarded) request += " discarded after " + std::to_string(bytes.size());
  if (end == OutEnd::kUnplugged) request += " unplugged after " + std::to_string(bytes.size());
  note(std::move(request));
  record_.received.append(bytes);
  record_.out_transfers.push_back(bytes.size());
  if (!bytes.empty()) record_.last_taken = now;
  if (spec_.call && !called_ && record_.received.size() >= spec_.call_after) {
    // Set before the call, so that it cannot run a second time even if it throws.
    called_ = true;
    spec_.call();
  }
  if (end == OutEnd::kUnplugged) {
    unplugged_ = true;
    return;
  }
  command_.append(bytes);
  // The line feed must be the last byte so far. If no rule fits, the bytes are kept, so a trigger
  // may span several transfers.
  if (command_.empty() || command_.back() != '\n') return;
  for (const ReplyRule& rule : spec_.replies) {
    if (rule.trigger.empty() || command_.find(rule.trigger) != std::string::npos) {
      schedule(rule, now);
      command_.clear();
      break;
    }
  }
}

bool UsbPrinterModel::write(uint8_t endpoint, std::string_view bytes, Clock::time_point now) {
  if (!accept_write(endpoint, bytes.size())) return false;
  end_write(endpoint, bytes.size(), bytes, OutEnd::kWhole, now, Clock::duration::zero());
  return true;
}

bool UsbPrinterModel::claim(unsigned interface) {
  note("CLAIM " + std::to_string(interface));
  return !spec_.refuse_claim;
}

void UsbPrinterModel::start_read(uint8_t endpoint) {
  note("IN " + endpoint_text(endpoint));
}

void UsbPrinterModel::schedule(const ReplyRule& rule, Clock::time_point now) {
  // Must be read before anything is queued: if older pieces still wait, `head_due_` belongs to
  // them and must not be moved.
  const bool was_idle = queue_.empty();
  std::chrono::milliseconds delay{0};
  auto add = [&](InResult::Kind kind, std::string data) {
    queue_.push_back({kind, std::move(data), delay});
    // A gap delays only the next piece; the packets after it follow without delay. Gaps in a row
    // add up.
    delay = std::chrono::milliseconds{0};
  };
  const size_t packet = std::max<size_t>(spec_.max_packet_size, 1);
  for (const ReplyStep& step : rule.steps) {
    switch (step.kind) {
      case ReplyStep::Kind::kGap:
        delay += std::chrono::milliseconds{step.ms};
        break;
      case ReplyStep::Kind::kZeroLength:
        add(InResult::Kind::kData, "");
        break;
      case ReplyStep::Kind::kReadError:
        add(InResult::Kind::kError, "");
        break;
      case ReplyStep::Kind::kPacket:
        // The loop below does nothing for empty data, so the zero-length packet is queued here.
        if (step.data.empty()) add(InResult::Kind::kData, "");
        for (size_t at = 0; at < step.data.size(); at += packet) {
          add(InResult::Kind::kData, step.data.substr(at, packet));
        }
        break;
    }
  }
  if (was_idle && !queue_.empty()) head_due_ = now + queue_.front().delay;
}

UsbPrinterModel::InResult UsbPrinterModel::poll_read(size_t capacity, Clock::time_point now) {
  if (queue_.empty() || now < head_due_) return {};
  Item& head = queue_.front();
  InResult result{head.kind, {}};
  if (head.kind == InResult::Kind::kData && head.data.size() > capacity) {
    // The rest stays at the head, due at once: the next read gets it.
    result.data = head.data.substr(0, capacity);
    head.data.erase(0, capacity);
    return result;
  }
  result.data = std::move(head.data);
  queue_.pop_front();
  // The next gap starts at the actual delivery, so a late read pushes back everything behind it.
  if (!queue_.empty()) head_due_ = now + queue_.front().delay;
  return result;
}

std::string endpoint_text(uint8_t endpoint) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02x", endpoint);
  return text;
}

}  // namespace sim
