#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Label files of given sizes in a scratch folder that goes with the object.
namespace bench {

/// A scratch folder (in /dev/shm when there is one, so large labels cost no disk writes).
class Scratch {
 public:
  Scratch();
  ~Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  /// Writes a label of exactly `size` bytes (ZPL-like lines, ending in a line feed, so that
  /// tagpush adds nothing) and returns its path.
  std::string label(size_t size);

 private:
  std::string dir_;
  std::vector<std::string> written_;
};

}  // namespace bench
