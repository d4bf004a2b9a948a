#pragma once

#include <stdexcept>
#include <string_view>

namespace tagpush {

/// A write to standard output that failed. Not a tagpush::Error on purpose: the modes catch
/// those for each printer and would go on printing, while this one must end the run.
class OutputFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Writes `text` to standard output and flushes it at once; throws OutputFailure, naming the
/// system's reason, when the write or the flush fails.
void write_output(std::string_view text);

/// Writes one report line to standard output and flushes it at once, so that a reader on a
/// pipe sees each report as it happens; throws OutputFailure as write_output does.
void report(std::string_view line);

/// Writes `text` to standard error and flushes it. A failure there has nowhere left to be
/// reported, so it is not checked.
void write_error(std::string_view text);

/// Records that standard output was closed when the program started (descriptor 1 now stands
/// in on /dev/null): every later write fails as a write to a closed descriptor does.
void note_standard_output_closed();

}  // namespace tagpush
