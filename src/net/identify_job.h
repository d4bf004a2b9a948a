#pragma once

#include <netinet/in.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/exchange.h"
#include "net/identify.h"

// Identifying the printer at one address by asking it, in steps that never wait.
namespace tagpush::net {

/// The line for an address where nobody answered.
inline constexpr std::string_view kNotReached = "Could not connect to IP";
/// The line for a device that is not one of the maker's network printers.
inline constexpr std::string_view kTurnedAway = "Your printer is not network supported";

/// What identifying one address came to.
struct Identification {
  /// The report lines for the address, in order (none for a printer to print to).
  std::vector<std::string> lines;
  /// The printer, when it is one to print to.
  std::optional<Identity> printer;
  /// The address it was asked at, with the printer port: its label goes there, not to what
  /// the name stands for by the time of the print.
  sockaddr_in address{};
};

/// The outcome for an address whose exchange failed with `failure` before it began, such as a
/// name that does not resolve: "Failed to connect: {failure}", then "Could not connect to IP".
Identification not_reached(std::string_view failure);

/// Identifies the printer at one address: its serial number first, its configuration dump only
/// when the serial does not show a network printer. One exchange at a time, so the printer
/// never sees two of these connections at once.
class IdentifyJob {
 public:
  /// Starts the serial query to `address`.
  explicit IdentifyJob(const sockaddr_in& address);

  /// The exchange under way, to poll and step.
  Exchange& exchange() { return exchange_; }

  /// Moves on once the exchange is done: starts the dump query or ends the job. True when the
  /// job has ended, its outcome then in `outcome()`.
  bool advance();

  /// The outcome, once advance has returned true.
  Identification& outcome() { return outcome_; }

 private:
  /// Ends the job with "Could not connect to IP", after the failure line when the exchange
  /// failed.
  void end_not_reached();

  sockaddr_in address_;
  Exchange exchange_;
  bool asked_dump_ = false;
  std::string model_so_far_;
  Identification outcome_;
};

}  // namespace tagpush::net
