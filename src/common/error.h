#pragma once

#include <stdexcept>

namespace tagpush {

/// A failure that carries its text up to the place that reports it.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace tagpush
