#include "net/identify_ahead.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "common/cloexec_pipe.h"
#include "net/print_job.h"
#include "net/resolve.h"
#include "net/socket_error.h"

namespace tagpush::net {
namespace {

// One address being identified.
struct Running {
  size_t index;
  IdentifyJob job;
};

}  // namespace

IdentifyAhead::IdentifyAhead(const std::vector<std::string>& ips, size_t ahead)
    : targets_(ips.size()), ahead_(std::max<size_t>(ahead, 1)), outcomes_(ips.size()) {
  for (size_t i = 0; i < ips.size(); ++i) {
    try {
      targets_[i].address = resolve_ipv4(ips[i], kPrinterPort);
    } catch (const SocketError& failure) {
      targets_[i].failure = failure.what();
      continue;
    }
    for (size_t j = i; j-- > 0;) {
      if (targets_[j].address &&
          targets_[j].address->sin_addr.s_addr == targets_[i].address->sin_addr.s_addr) {
        targets_[i].earlier = j;
        break;
      }
    }
  }
  int ends[2];
  if (open_cloexec_pipe(ends) != 0) throw socket_error(errno);
  wake_read_ = UniqueFd(ends[0]);
  wake_write_ = UniqueFd(ends[1]);
  for (int fd : ends) {
    // Neither side ever waits on the pipe itself: a full pipe already holds a wake-up.
    int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) throw socket_error(errno);
  }
  thread_ = std::thread([this] { run(); });
}

IdentifyAhead::~IdentifyAhead() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  const char wake = 1;
  (void)!::write(wake_write_.get(), &wake, 1);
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
  const char wake = 1;
  (void)!::write(wake_write_.get(), &wake, 1);
}

void IdentifyAhead::publish(size_t index, Identification outcome) {
  std::lock_guard lock(mutex_);
  outcomes_[index] = std::move(outcome);
  identified_.notify_all();
}

void IdentifyAhead::run() {
  try {
    const size_t count = targets_.size();
    std::vector<bool> started(count, false);
    size_t first_waiting = 0;  // every address before it has been started
    // Held by pointer: the poll loop keeps pointers to the exchanges.
    std::vector<std::unique_ptr<Running>> running;
    std::vector<Exchange*> exchanges;
    for (;;) {
      size_t settled;
      {
        std::lock_guard lock(mutex_);
        if (stop_) return;
        settled = settled_;
      }
      // In order, as far as the window reaches; an address whose printer is still busy with
      // an earlier occurrence waits, and the ones after it go ahead.
      const size_t end = std::min(count, settled + ahead_);
      for (size_t i = first_waiting; i < end; ++i) {
        const Target& target = targets_[i];
        if (started[i] || (target.earlier != kNone && target.earlier >= settled)) continue;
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
      while (first_waiting < count && started[first_waiting]) ++first_waiting;
      if (first_waiting == count && running.empty()) return;

      exchanges.clear();
      for (const auto& one : running) exchanges.push_back(&one->job.exchange());
      if (step_when_ready(exchanges, wake_read_.get())) {
        char drained[64];
        while (::read(wake_read_.get(), drained, sizeof drained) > 0) {
        }
      }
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
