#pragma once

#include <netinet/in.h>

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/unique_fd.h"
#include "net/identify_job.h"

// Identifying the printers at many addresses at once, ahead of the prints, which go in order.
namespace tagpush::net {

/// How many addresses may be identified ahead of the one being printed to: also the most query
/// connections open at once.
inline constexpr size_t kIdentifiedAhead = 32;

/// Identifies the printers at a list of addresses on a thread of its own: one poll loop over
/// every exchange under way. It hands each address's outcome over in the order given. The
/// same printer is never asked twice at once: an address that occurs again (also as another
/// name for it) is asked only once every earlier occurrence is done with, its print included.
class IdentifyAhead {
 public:
  /// Resolves every address of `ips` up front, in order (each lookup waits for the resolver),
  /// then starts identifying, at most `ahead` addresses past the last one done with.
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
  /// One address of the list.
  struct Target {
    std::optional<sockaddr_in> address;  ///< none when it did not resolve
    std::string failure;                 ///< why it did not resolve
    size_t earlier = kNone;              ///< the last earlier occurrence of the same address
  };
  static constexpr size_t kNone = static_cast<size_t>(-1);

  /// The identifying thread.
  void run();
  void publish(size_t index, Identification outcome);

  std::vector<Target> targets_;
  size_t ahead_;
  UniqueFd wake_read_;  // a byte here wakes the thread's poll: more may start, or it must stop
  UniqueFd wake_write_;
  size_t handed_ = 0;  // the outcomes handed over (the caller's thread only)

  std::mutex mutex_;
  std::condition_variable identified_;
  std::vector<std::optional<Identification>> outcomes_;
  size_t settled_ = 0;  // the addresses done with
  bool stop_ = false;
  std::exception_ptr failure_;

  std::thread thread_;  // last: it starts once everything above is in place
};

}  // namespace tagpush::net
