#pragma once

#include <spawn.h>

#include <string>

#include "common/error.h"
#include "common/system_text.h"

// Owners of the two objects that describe one posix_spawn, destroyed when they go. Header-only, so
// that the printer simulator and the benchmarks start their programs with the same pieces.
namespace tagpush {

/// Owns a posix_spawn_file_actions_t: what the started program's descriptors become.
class SpawnFileActions {
 public:
  SpawnFileActions() {
    if (int error = ::posix_spawn_file_actions_init(&actions_)) {
      throw Error("Cannot prepare a program start: " + system_text(error));
    }
  }
  ~SpawnFileActions() { ::posix_spawn_file_actions_destroy(&actions_); }
  SpawnFileActions(const SpawnFileActions&) = delete;
  SpawnFileActions& operator=(const SpawnFileActions&) = delete;

  /// The object, for the posix_spawn_file_actions_* calls and posix_spawn.
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_{};
};

/// Owns a posix_spawnattr_t: the started program's signal dispositions, priority and the like.
class SpawnAttributes {
 public:
  SpawnAttributes() {
    if (int error = ::posix_spawnattr_init(&attributes_)) {
      throw Error("Cannot prepare a program start: " + system_text(error));
    }
  }
  ~SpawnAttributes() { ::posix_spawnattr_destroy(&attributes_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;

  /// The object, for the posix_spawnattr_* calls and posix_spawn.
  posix_spawnattr_t* get() { return &attributes_; }

 private:
  posix_spawnattr_t attributes_{};
};

}  // namespace tagpush
