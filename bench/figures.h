#pragma once

#include <string>
#include <vector>

#include "measure.h"

// Collecting repeated measurements and printing them as a table of medians and ratios.
namespace bench {

/// The runs of one command in one job.
struct Series {
  std::vector<double> seconds;
  std::vector<double> peak_kib;
  /// Runs that did not end as they should (exit status, bytes delivered); their figures are
  /// still counted, and the table marks the row.
  int failures = 0;

  /// Adds one run; `ok` says whether it did its job.
  void add(const Cost& cost, bool ok);
};

/// The median of `values` (0 when there are none).
double median(std::vector<double> values);

/// Prints the table's heading.
void print_heading();

/// Prints one job: `subject` (tagpush) against `peer`, by their medians, with the ratio of wall
/// times. Peak memory is printed when `with_memory`.
void print_row(const std::string& job, const Series& subject, const std::string& peer_name,
               const Series& peer, bool with_memory);

/// Prints one job that has a target instead of a peer: median and largest, in milliseconds.
void print_target_row(const std::string& job, const std::vector<double>& seconds,
                      const std::string& target);

}  // namespace bench
