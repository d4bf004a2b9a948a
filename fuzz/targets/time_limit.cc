// The raw command's time limit: accepted exactly when the text, without white space around it,
// is an optional "+" and decimal digits worth 1 to INT_MAX milliseconds; refused otherwise with
// the fixed text that fits the reason.
#include "cli/time_limit.h"

#include <climits>
#include <string>
#include <string_view>

#include "common/error.h"
#include "support/fuzz_support.h"

namespace {

using tagpush::fuzz::require;

enum class Reading { kNotNumber, kTooSmall, kTooLarge, kFine };

// How the text should read, worked out apart from the parser.
Reading expected(std::string_view text, long long& value) {
  std::string_view core = tagpush::fuzz::strip_space(text);
  bool negative = false;
  if (!core.empty() && (core[0] == '+' || core[0] == '-')) {
    negative = core[0] == '-';
    core.remove_prefix(1);
  }
  if (core.empty()) return Reading::kNotNumber;
  for (char c : core) {
    if (c < '0' || c > '9') return Reading::kNotNumber;
  }
  size_t first = core.find_first_not_of('0');
  std::string_view significant = first == std::string_view::npos ? "" : core.substr(first);
  if (negative || significant.empty()) return Reading::kTooSmall;
  if (significant.size() > 10) return Reading::kTooLarge;
  value = std::stoll(std::string(significant));
  return value > INT_MAX ? Reading::kTooLarge : Reading::kFine;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text = tagpush::fuzz::bytes_of(data, size);
  // The limit is a command-line word, which never holds a NUL byte.
  if (text.find('\0') != std::string_view::npos) return 0;
  long long value = 0;
  Reading reading = expected(text, value);
  try {
    int limit = tagpush::cli::parse_time_limit(text);
    require(reading == Reading::kFine, "only a number from 1 to INT_MAX is accepted");
    require(limit == value, "the limit is the number written");
  } catch (const tagpush::Error& error) {
    std::string message = error.what();
    std::string head = "invalid time limit '" + std::string(text) + "': ";
    require(message.starts_with(head), "a refusal quotes the text whole");
    std::string_view reason = std::string_view(message).substr(head.size());
    switch (reading) {
      case Reading::kNotNumber:
        require(reason == "not a whole number of milliseconds", "a text that is no number");
        break;
      case Reading::kTooSmall:
        require(reason == "must be at least 1 millisecond", "a limit below 1 ms");
        break;
      case Reading::kTooLarge:
        require(reason == "must be at most 2147483647 milliseconds", "a limit above INT_MAX");
        break;
      case Reading::kFine:
        require(false, "a number from 1 to INT_MAX is accepted");
    }
  }
  return 0;
}
