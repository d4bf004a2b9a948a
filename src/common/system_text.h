#pragma once

#include <string.h>  // strerror_r, in both its forms

#include <string>

// The system's description of an error number, safe to ask from any thread: std::strerror may
// hand every thread the same buffer. Header-only, so that the printer simulator uses it too.
namespace tagpush {

namespace system_text_detail {

/// The GNU form (glibc with _GNU_SOURCE, which g++ sets): the text comes back, in the buffer or
/// in static storage.
inline std::string from_result(const char* text, const char* /*buffer*/, int /*error*/) {
  return text;
}

/// The XSI form (POSIX, the other C libraries): 0 with the text in the buffer, or a failure.
inline std::string from_result(int result, const char* buffer, int error) {
  if (result == 0) return buffer;
  return "Unknown error " + std::to_string(error);
}

}  // namespace system_text_detail

/// The system's description of the error number `error` ("Connection reset by peer").
inline std::string system_text(int error) {
  char buffer[256] = {};
  // Whichever form this C library declares picks its overload above.
  return system_text_detail::from_result(::strerror_r(error, buffer, sizeof buffer), buffer, error);
}

}  // namespace tagpush
