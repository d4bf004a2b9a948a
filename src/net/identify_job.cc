/*
 * Identifies one printer in at most two exchanges, moved on by repeated calls to advance. A serial
 * answer either settles the printer or leads to the dump, whose text then decides. The result
 * gathers in outcome_, complete once advance returns true; a further call could add a line twice.
 */
#include "net/identify_job.h"

#include "common/text.h"
#include "net/query.h"

namespace tagpush::net {
namespace {

std::string failure_line(std::string_view failure) {
  return "Failed to connect: " + text::escape_controls(failure);
}

}  // namespace

Identification not_reached(std::string_view failure) {
  return Identification{{failure_line(failure), std::string(kNotReached)}, std::nullopt, {}};
}

IdentifyJob::IdentifyJob(const sockaddr_in& address)
    : address_(address), exchange_(IPGetSerial(address)) {
  outcome_.address = address;
}

bool IdentifyJob::advance() {
  if (!exchange_.done()) return false;
  const std::optional<std::string>& answer = exchange_.answer();
  if (!asked_dump_) {
    // A printer that answers nothing is not reached either.
    if (!answer || answer->empty()) {
      end_not_reached();
      return true;
    }
    SerialCheck check = check_serial_answer(*answer);
    if (check.identity) {
      outcome_.printer = std::move(check.identity);
      return true;
    }
    model_so_far_ = std::move(check.model);
    // Set before the call below, which therefore takes the dump branch: the recursion goes one
    // level deep at most.
    asked_dump_ = true;
    exchange_ = IPGetAllconfig(address_);
    // The dump's connect may have failed at once.
    return advance();
  }
  // Unlike an empty serial answer, an empty dump passes here and ends as turned away.
  if (!answer) {
    end_not_reached();
    return true;
  }
  outcome_.printer = identify_by_config(*answer, model_so_far_);
  if (!outcome_.printer) outcome_.lines.emplace_back(kTurnedAway);
  return true;
}

void IdentifyJob::end_not_reached() {
  // An empty answer is no failed exchange, so it gives one line, not two.
  if (!exchange_.answer()) outcome_.lines.push_back(failure_line(exchange_.failure()));
  outcome_.lines.emplace_back(kNotReached);
}

}  // namespace tagpush::net
