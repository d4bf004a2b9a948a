#include "net/identify_ahead.h"

#include <algorithm>

#include "net/descriptor_room.h"
#include "net/print_job.h"

namespace tagpush::net {
namespace {

// One address being identified.
struct Running {
  size_t index;
  IdentifyJob job;
};

// One address of the list, as the identifying thread knows it once its name is looked up.
struct Target {
  std::optional<sockaddr_in> address;        // none when it did not resolve
  std::string failure;                       // why it did not resolve
  size_t earlier = static_cast<size_t>(-1);  // the last earlier occurrence of the same address
};
constexpr size_t kNoEarlier = static_cast<size_t>(-1);

// Lets the answers under way take turns: the first in line always reads (to its own limit),
// the others only while all of them together hold less than kAnswersHeldBeside. A reader told
// to stop leaves the printer's bytes in the connection, which slows the printer down.
void share_reading(const std::vector<std::unique_ptr<Running>>& running) {
  size_t held = 0;
  for (const auto& one : running) held += one->job.exchange().held();
  bool first = true;
  for (const auto& one : running) {
    one->job.exchange().allow(first || held < kAnswersHeldBeside ? kReadTurn : 0);
    first = false;
  }
}

// A query that found no descriptor free waits only for one that this process will close: an
// exchange's connection, the print under way, or a lookup's files. With none of them, waiting
// would only delay the failure (by up to the exchange's deadline, at every address), so each
// query that waits tries once more and then fails, with the reason; the first that finds one
// holds a connection, which frees one for the rest when it ends.
void end_hopeless_waits(const std::vector<std::unique_ptr<Running>>& running, bool others_open) {
  if (others_open) return;
  for (const auto& one : running) {
    if (one->job.exchange().holds_connection()) return;
  }
  for (const auto& one : running) {
    Exchange& exchange = one->job.exchange();
    if (!exchange.awaiting_descriptor()) continue;
    exchange.step();
    if (exchange.holds_connection()) return;
    exchange.stop_awaiting_descriptor();
  }
}

}  // namespace

IdentifyAhead::IdentifyAhead(const std::vector<std::string>& ips, size_t ahead)
    : count_(ips.size()),
      // Sized before any query opens a connection: the descriptors free now, less what a print
      // and a lookup need, bound how many connections the queries may hold.
      ahead_(query_window(ahead)),
      wake_(std::make_shared<const WakePipe>()),
      lookups_(ips, kPrinterPort, wake_),
      outcomes_(ips.size()) {
  thread_ = std::thread([this] { run(); });
}

IdentifyAhead::~IdentifyAhead() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_->wake();
  thread_.join();
}

Identification IdentifyAhead::next() {
  std::unique_lock lock(mutex_);
  identified_.wait(lock, [this] { return outcomes_[handed_].has_value() || failure_; });
  if (!outcomes_[handed_]) std::rethrow_exception(failure_);
  Identification outcome = std::move(*outcomes_[handed_]);
  outcomes_[handed_].reset();
  ++handed_;
  return outcome;
}

void IdentifyAhead::done_with() {
  {
    std::lock_guard lock(mutex_);
    settled_ = handed_;
  }
  wake_->wake();
}

void IdentifyAhead::publish(size_t index, Identification outcome) {
  std::lock_guard lock(mutex_);
  outcomes_[index] = std::move(outcome);
  identified_.notify_all();
}

void IdentifyAhead::run() {
  try {
    std::vector<Target> targets(count_);
    size_t looked_up = 0;  // the names whose lookups have been taken, from the first
    std::vector<bool> started(count_, false);
    size_t first_waiting = 0;  // every address before it has been started
    // Held by pointer: the poll loop keeps pointers to the exchanges.
    std::vector<std::unique_ptr<Running>> running;
    std::vector<Exchange*> exchanges;
    for (;;) {
      size_t settled;
      bool printing;
      {
        std::lock_guard lock(mutex_);
        if (stop_) return;
        settled = settled_;
        // An outcome handed over and not yet done with: its print may hold descriptors.
        printing = handed_ > settled_;
      }
      // Names are looked up only as their addresses come within reach, so the first print never
      // waits for a later name.
      const size_t end = std::min(count_, settled + ahead_);
      lookups_.allow(end);
      for (const size_t done = lookups_.done(); looked_up < done; ++looked_up) {
        Target& target = targets[looked_up];
        Lookup found = lookups_.take(looked_up);
        target.address = found.address;
        target.failure = std::move(found.failure);
        if (!target.address) continue;
        // The addresses compared are those the queries and the print go to, whatever the names.
        for (size_t j = looked_up; j-- > 0;) {
          if (targets[j].address &&
              targets[j].address->sin_addr.s_addr == target.address->sin_addr.s_addr) {
            target.earlier = j;
            break;
          }
        }
      }
      // In order, as far as the window and the lookups reach; an address whose printer is still
      // busy with an earlier occurrence waits, and the ones after it go ahead.
      for (size_t i = first_waiting; i < std::min(end, looked_up); ++i) {
        const Target& target = targets[i];
        if (started[i] || (target.earlier != kNoEarlier && target.earlier >= settled)) continue;
        started[i] = true;
        if (!target.address) {
          publish(i, not_reached(target.failure));
          continue;
        }
        auto job = std::make_unique<Running>(Running{i, IdentifyJob(*target.address)});
        if (job->job.advance()) {
          publish(i, std::move(job->job.outcome()));
        } else {
          running.push_back(std::move(job));
        }
      }
      while (first_waiting < count_ && started[first_waiting]) ++first_waiting;
      if (first_waiting == count_ && running.empty()) return;

      share_reading(running);
      exchanges.clear();
      for (const auto& one : running) exchanges.push_back(&one->job.exchange());
      if (step_when_ready(exchanges, wake_->read_end())) wake_->drain();
      end_hopeless_waits(running, printing || lookups_.done() < end);
      std::erase_if(running, [this](const std::unique_ptr<Running>& one) {
        if (!one->job.advance()) return false;
        publish(one->index, std::move(one->job.outcome()));
        return true;
      });
    }
  } catch (...) {
    std::lock_guard lock(mutex_);
    failure_ = std::current_exception();
    identified_.notify_all();
  }
}

}  // namespace tagpush::net
