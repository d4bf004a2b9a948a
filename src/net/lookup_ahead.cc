#include "net/lookup_ahead.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "net/resolve.h"
#include "net/socket_error.h"

namespace tagpush::net {

// Held by the thread as well as by its owner, so that a thread left waiting on the resolver
// outlives its owner safely.
struct LookupAhead::Shared {
  std::vector<std::string> names;
  int port = 0;
  std::shared_ptr<const WakePipe> wake;

  mutable std::mutex mutex;
  std::condition_variable allowed_more;
  std::vector<Lookup> found;
  size_t done = 0;     // the names looked up
  size_t allowed = 0;  // the names that may be
  bool busy = false;   // a lookup is under way
  bool stop = false;
  std::thread thread;
};

LookupAhead::LookupAhead(std::vector<std::string> names, int port,
                         std::shared_ptr<const WakePipe> wake)
    : shared_(std::make_shared<Shared>()) {
  shared_->found.resize(names.size());
  shared_->names = std::move(names);
  shared_->port = port;
  shared_->wake = std::move(wake);
  shared_->thread = std::thread(&LookupAhead::run, shared_);
}

LookupAhead::~LookupAhead() {
  bool busy;
  {
    std::lock_guard lock(shared_->mutex);
    shared_->stop = true;
    busy = shared_->busy;
  }
  shared_->allowed_more.notify_all();
  // A resolver that does not answer may hold a lookup for many seconds, and a run that ends
  // early (a failed print) should not wait for an answer that nobody needs any more.
  if (busy) {
    shared_->thread.detach();
  } else {
    shared_->thread.join();
  }
}

void LookupAhead::allow(size_t end) {
  {
    std::lock_guard lock(shared_->mutex);
    if (end <= shared_->allowed) return;
    shared_->allowed = std::min(end, shared_->names.size());
  }
  shared_->allowed_more.notify_all();
}

size_t LookupAhead::done() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->done;
}

Lookup LookupAhead::take(size_t index) {
  std::lock_guard lock(shared_->mutex);
  return std::move(shared_->found[index]);
}

void LookupAhead::run(std::shared_ptr<Shared> keep) {
  // The thread's own reference (`keep`): its owner may go while a lookup waits.
  std::unique_lock lock(keep->mutex);
  for (;;) {
    keep->allowed_more.wait(lock, [&] { return keep->stop || keep->done < keep->allowed; });
    if (keep->stop) return;
    const size_t index = keep->done;
    keep->busy = true;
    lock.unlock();
    Lookup found;
    try {
      found.address = resolve_ipv4(keep->names[index], keep->port);
    } catch (const std::exception& failure) {
      found.failure = failure.what();
    }
    lock.lock();
    keep->busy = false;
    // Left behind by its owner: the answer goes nowhere.
    if (keep->stop) return;
    keep->found[index] = std::move(found);
    ++keep->done;
    keep->wake->wake();
  }
}

}  // namespace tagpush::net
