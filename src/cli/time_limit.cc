/*
 * Converts a typed limit by trimming it, taking off one sign, demanding digits alone and then
 * checking the sum against the range 1 to INT_MAX.
 */
#include "cli/time_limit.h"

#include <climits>
#include <string>

#include "common/error.h"
#include "common/text.h"

namespace tagpush::cli {

int parse_time_limit(std::string_view text) {
  const std::string quoted = "'" + std::string(text) + "'";
  std::string number = text::trim(text);
  std::string_view digits = number;
  bool negative = false;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
    negative = digits[0] == '-';
    digits.remove_prefix(1);
  }
  // A lone "-" leaves nothing here, and "+-5" fails on its second sign.
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
    throw Error("invalid time limit " + quoted + ": not a whole number of milliseconds");
  }
  // Any value above INT_MAX is refused below, so the digits beyond that need not be added up.
  long long value = 0;
  for (char digit : digits) {
    value = value * 10 + (digit - '0');
    // Stopping here also prevents overflow: value was at most INT_MAX before this digit, so ten
    // times that still fits.
    if (value > INT_MAX) break;
  }
  if (negative || value == 0) {
    throw Error("invalid time limit " + quoted + ": must be at least 1 millisecond");
  }
  if (value > INT_MAX) {
    throw Error("invalid time limit " + quoted + ": must be at most " + std::to_string(INT_MAX) +
                " milliseconds");
  }
  return static_cast<int>(value);
}

}  // namespace tagpush::cli
