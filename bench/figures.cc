/*
 * Turns the raw figures of repeated runs into lines of a fixed-width table on standard output.
 * Each row reduces a vector of samples to its median, so a single slow run hardly moves the
 * figure. The heading and both kinds of row spell out the same column widths separately, so a
 * changed width has to be changed in all of them.
 */
#include "figures.h"

#include <algorithm>
#include <cstdio>

namespace bench {
namespace {

std::string format_seconds(double seconds) {
  char text[32];
  // Below a tenth of a second the text is in milliseconds: 0.0534 becomes "53.40 ms", while 0.25
  // becomes "0.250 s".
  if (seconds < 0.1) {
    std::snprintf(text, sizeof text, "%.2f ms", seconds * 1e3);
  } else {
    std::snprintf(text, sizeof text, "%.3f s", seconds);
  }
  return text;
}

std::string format_kib(double kib) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MiB", kib / 1024.0);
  return text;
}

}  // namespace

void Series::add(const Cost& cost, bool ok) {
  seconds.push_back(cost.seconds);
  peak_kib.push_back(static_cast<double>(cost.peak_kib));
  if (!ok) ++failures;
}

// Works on its own copy, so sorting leaves the caller's samples in run order.
double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  // For 4, 1, 3, 2 the sorted middle index is 2, and the result is (2 + 3) / 2 = 2.5.
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void print_heading() {
  std::printf("%-34s %11s %11s %7s %10s %10s %4s  %s\n", "job", "tagpush", "peer", "ratio", "peak",
              "peer peak", "runs", "peer");
}

void print_row(const std::string& job, const Series& subject, const std::string& peer_name,
               const Series& peer, bool with_memory) {
  const double mine = median(subject.seconds);
  const double theirs = median(peer.seconds);
  std::string note;
  if (subject.failures > 0) note += "  [tagpush failed " + std::to_string(subject.failures) + "x]";
  if (peer.failures > 0) note += "  [peer failed " + std::to_string(peer.failures) + "x]";
  // The temporary strings behind c_str() live until the whole call ends. A peer median of 0, as
  // with no runs, gives a ratio of 0.00 instead of a division by zero.
  std::printf("%-34s %11s %11s %7.2f %10s %10s %4zu  %s%s\n", job.c_str(),
              format_seconds(mine).c_str(), format_seconds(theirs).c_str(),
              theirs > 0 ? mine / theirs : 0.0,
              with_memory ? format_kib(median(subject.peak_kib)).c_str() : "-",
              with_memory ? format_kib(median(peer.peak_kib)).c_str() : "-", subject.seconds.size(),
              peer_name.c_str(), note.c_str());
  std::fflush(stdout);
}

void print_target_row(const std::string& job, const std::vector<double>& seconds,
                      const std::string& target) {
  // max_element returns end() for an empty vector, which must not be dereferenced.
  const double largest = seconds.empty() ? 0 : *std::max_element(seconds.begin(), seconds.end());
  std::printf("%-34s %11s %11s %7s %10s %10s %4zu  %s\n", job.c_str(),
              format_seconds(median(seconds)).c_str(), ("max " + format_seconds(largest)).c_str(),
              "-", "-", "-", seconds.size(), target.c_str());
  std::fflush(stdout);
}

}  // namespace bench
