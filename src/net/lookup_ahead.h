#pragma once

#include <netinet/in.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/wake_pipe.h"

// Looking the addresses of a list of names up in order, ahead of their use, without holding up
// the work on the names before.
namespace tagpush::net {

/// What looking up one name gave.
struct Lookup {
  std::optional<sockaddr_in> address;  ///< none when it did not resolve
  std::string failure;                 ///< why it did not
};

/// Looks the names of a list up in order, one at a time, on a thread of its own, and no further
/// than it is allowed: the resolver may wait long (seconds, for one that does not answer), and
/// that holds back only the names after the one it waits on, never the work on those before.
class LookupAhead {
 public:
  /// Starts the thread; nothing is looked up before `allow`. After each lookup `wake` is woken.
  LookupAhead(std::vector<std::string> names, int port, std::shared_ptr<const WakePipe> wake);
  /// Stops the lookups. A lookup still waiting on the resolver is not waited for: its thread
  /// ends on its own and its answer is dropped.
  ~LookupAhead();
  LookupAhead(const LookupAhead&) = delete;
  LookupAhead& operator=(const LookupAhead&) = delete;

  /// Lets the names before index `end` be looked up (a smaller `end` than before changes nothing).
  void allow(size_t end);

  /// How many names, from the first, have been looked up.
  size_t done() const;

  /// The lookup of name `index`, which must be below done(); taken once.
  Lookup take(size_t index);

 private:
  struct Shared;
  /// The thread's work, on the state it shares with this object.
  static void run(std::shared_ptr<Shared> keep);

  std::shared_ptr<Shared> shared_;
};

}  // namespace tagpush::net
