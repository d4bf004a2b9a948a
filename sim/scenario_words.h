#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The words of one scenario line, and reading values from them.
namespace sim::scenario {

/// A mistake in a scenario, with the place it was found once known ("file:12: ...").
class ScenarioError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// One word of a line: a bare word, or a double-quoted text with its escapes resolved.
struct Word {
  std::string text;
  bool quoted = false;
};

/// Splits a line into words. A '#' outside quotes starts a comment. In quotes, \n \r \t \0 \\ \"
/// and \xHH stand for the bytes they name. Throws ScenarioError on an unterminated quote or an
/// unknown escape.
std::vector<Word> split_words(std::string_view line);

/// A number in decimal or, with 0x, in hexadecimal, within [min, max]. `what` names it in errors.
long number(const Word& word, long min, long max, std::string_view what);

/// Tells whether `word` is the bare (unquoted) keyword `keyword`.
bool is_keyword(const Word& word, std::string_view keyword);

}  // namespace sim::scenario
