#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "net/answer_read.h"
#include "net/identify_job.h"
#include "net/lookup_ahead.h"
#include "net/wake_pipe.h"

// Identifying the printers at many addresses at once, ahead of the prints, which go in order.
namespace tagpush::net {

/// How many addresses may be under way at once, counted from the first not yet done with: the
/// one being printed to (identified already) and up to this many less one past it. Also the
/// most query connections open at once, fewer when the descriptors free do not allow as many.
inline constexpr size_t kIdentifiedAhead = 32;

/// What the answers under way may hold together before any but the first in line stops reading
/// for a while. The first reads on to its own limit (kLargestAnswer), so that one printer's
/// large answer never fails for the others'.
inline constexpr size_t kAnswersHeldBeside = kLargestAnswer / 4;

/// Identifies the printers at a list of addresses on a thread of its own: one poll loop over
/// every exchange under way. It hands each address's outcome over in the order given. The
/// same printer is never asked twice at once: an address that occurs again (also as another
/// name for it) is asked only once every earlier occurrence is done with, its print included.
class IdentifyAhead {
 public:
  /// Starts identifying, at most `ahead` addresses from the first not yet done with (fewer when
  /// the descriptors free are fewer). Each name is looked up as it comes within reach, in order,
  /// on a thread of its own, so a slow lookup holds back only the addresses after it.
  explicit IdentifyAhead(const std::vector<std::string>& ips, size_t ahead = kIdentifiedAhead);
  /// Stops the identifying and closes every connection it has open.
  ~IdentifyAhead();
  IdentifyAhead(const IdentifyAhead&) = delete;
  IdentifyAhead& operator=(const IdentifyAhead&) = delete;

  /// Waits until the next address in order has been identified and hands its outcome over.
  /// Rethrows a failure that ended the identifying, other than a failed exchange.
  Identification next();

  /// Says that the address handed over last is done with, its print included: its printer may
  /// be asked again, and one more address may be identified ahead.
  void done_with();

 private:
  /// The identifying thread.
  void run();
  void publish(size_t index, Identification outcome);

  size_t count_;
  size_t ahead_;
  // A byte here wakes the thread's poll: a lookup has ended, more may start, or it must stop.
  std::shared_ptr<const WakePipe> wake_;
  LookupAhead lookups_;
  size_t handed_ = 0;  // the outcomes handed over (written by the caller's thread only)

  std::mutex mutex_;
  std::condition_variable identified_;
  std::vector<std::optional<Identification>> outcomes_;
  size_t settled_ = 0;  // the addresses done with
  bool stop_ = false;
  std::exception_ptr failure_;

  std::thread thread_;  // last: it starts once everything above is in place
};

}  // namespace tagpush::net
