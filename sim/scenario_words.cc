/*
 * Cuts one scenario line into words and reads numbers and keywords from them. split_words walks
 * the line once and hands its position to quoted_text, which moves it past the closing quote. Each
 * word remembers whether it was quoted; number and is_keyword refuse quoted ones, so a quoted text
 * is not taken for a value or a keyword.
 */
#include "scenario_words.h"

#include <cctype>
#include <cstdlib>

namespace sim::scenario {
namespace {

/// The value of a hexadecimal digit, or -1.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

/// Reads a quoted text starting after its opening quote; `at` ends after the closing quote.
std::string quoted_text(std::string_view line, size_t& at) {
  std::string text;
  while (at < line.size()) {
    char c = line[at++];
    if (c == '"') return text;
    if (c != '\\') {
      text.push_back(c);
      continue;
    }
    if (at >= line.size()) break;
    char e = line[at++];
    switch (e) {
      case 'n':
        text.push_back('\n');
        break;
      case 'r':
        text.push_back('\r');
        break;
      case 't':
        text.push_back('\t');
        break;
      case '0':
        text.push_back('\0');
        break;
      case '\\':
        text.push_back('\\');
        break;
      case '"':
        text.push_back('"');
        break;
      case 'x': {
        int high = at < line.size() ? hex_digit(line[at]) : -1;
        int low = at + 1 < line.size() ? hex_digit(line[at + 1]) : -1;
        // Both digits are required and a missing one counts as -1, so a line that ends early lands
        // here too. For \x41 the byte is 4 * 16 + 1 = 65, an 'A'.
        if (high < 0 || low < 0) throw ScenarioError("\\x needs two hexadecimal digits");
        text.push_back(static_cast<char>(high * 16 + low));
        at += 2;
        break;
      }
      default:
        throw ScenarioError(std::string("unknown escape \\") + e);
    }
  }
  // Also reached when the line ends right after a backslash.
  throw ScenarioError("unterminated quoted text");
}

}  // namespace

std::vector<Word> split_words(std::string_view line) {
  std::vector<Word> words;
  size_t at = 0;
  while (at < line.size()) {
    char c = line[at];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++at;
    } else if (c == '#') {
      break;
    } else if (c == '"') {
      ++at;
      words.push_back({quoted_text(line, at), true});
    } else {
      // A quote ends a bare word but a '#' inside it does not: ab"c d" gives two words, a#b one.
      size_t end = at;
      while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end])) &&
             line[end] != '"') {
        ++end;
      }
      words.push_back({std::string(line.substr(at, end - at)), false});
      at = end;
    }
  }
  return words;
}

long number(const Word& word, long min, long max, std::string_view what) {
  const std::string& text = word.text;
  // Without the 0x prefix the base is 10, so 010 is ten, not octal eight.
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  char* end = nullptr;
  long value = text.empty() ? 0 : std::strtol(text.c_str(), &end, hex ? 16 : 10);
  // The empty text is tested before *end because end is still null then. Trailing characters, as
  // in 12x, are refused.
  if (word.quoted || text.empty() || *end != '\0' || value < min || value > max) {
    throw ScenarioError(std::string(what) + " must be a number from " + std::to_string(min) +
                        " to " + std::to_string(max) + ", not '" + text + "'");
  }
  return value;
}

bool is_keyword(const Word& word, std::string_view keyword) {
  return !word.quoted && word.text == keyword;
}

}  // namespace sim::scenario
