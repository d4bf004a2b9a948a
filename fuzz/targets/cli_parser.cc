// The command-line parser: words parted by NUL bytes, as they would stand in argv. A parse either
// refuses with one of the fixed message forms, or asks for help when a help option was given,
// or fills fields made of the input's words.
#include <array>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "cli/parser.h"
#include "support/fuzz_support.h"

namespace {

using tagpush::fuzz::require;
using Words = std::vector<std::string>;

// Both spellings of an option count as names here, because an ambiguity message is checked name by
// name against this list.
constexpr std::array<std::string_view, 10> kOptionNames = {
    "-h", "--help", "-file", "-f", "--serial", "-s", "--ip", "-i", "-wifi", "-command"};

constexpr std::array<std::string_view, 5> kMissingValues = {
    "argument -file/-f: expected one argument",
    "argument --serial/-s: expected at least one argument",
    "argument --ip/-i: expected at least one argument",
    "argument -wifi: expected at least one argument",
    "argument -command: expected 2 arguments",
};

bool is_option_name(std::string_view name) {
  for (std::string_view known : kOptionNames) {
    if (known == name) return true;
  }
  return false;
}

// A value is a whole word, or the part of an option word behind "=" or behind a one-letter name.
bool is_value_from(std::string_view value, const Words& words) {
  for (std::string_view word : words) {
    if (word == value) return true;
    // Skipping words no longer than the value also rules out empty words, so word[0] and
    // word[start - 1] stay in range. For "foo", "-ffoo" fits with start 2, and "--file=foo" fits
    // because '=' stands just before start.
    if (word.size() <= value.size() || word[0] != '-' || !word.ends_with(value)) continue;
    size_t start = word.size() - value.size();
    if (start == 2 || word[start - 1] == '=') return true;
  }
  return false;
}

// Whether message[at..] is " w1 w2 ..." for words taken in order from words[from..].
bool is_word_list(std::string_view message, size_t at, const Words& words, size_t from,
                  std::map<std::pair<size_t, size_t>, bool>& seen) {
  // Reaching the end means that every part of the message was matched. The caller passes a message
  // longer than its heading, so at least one word has been used by then.
  if (at == message.size()) return true;
  // Words may hold spaces themselves, so " a b" can be the words "a" and "b" or the single word "a
  // b". Each choice is tried, and remembering the result for a position and first usable word
  // keeps the search from repeating the same work exponentially.
  auto key = std::make_pair(at, from);
  if (auto found = seen.find(key); found != seen.end()) return found->second;
  bool result = false;
  for (size_t i = from; i < words.size() && !result; ++i) {
    std::string_view rest = message.substr(at);
    if (rest.size() > words[i].size() && rest[0] == ' ' && rest.substr(1).starts_with(words[i])) {
      // Going on from i + 1 keeps the order and uses each word at most once, while words before i
      // may be left out.
      result = is_word_list(message, at + 1 + words[i].size(), words, i + 1, seen);
    }
  }
  seen[key] = result;
  return result;
}

bool is_ambiguity(std::string_view message, const Words& words) {
  constexpr std::string_view kHead = "ambiguous option: ";
  constexpr std::string_view kMiddle = " could match ";
  if (!message.starts_with(kHead)) return false;
  std::string_view rest = message.substr(kHead.size());
  // The message does not mark where the word ends, and a word may itself hold the middle text, so
  // each word is tried as the ambiguous one.
  for (std::string_view word : words) {
    if (!rest.starts_with(word) || !rest.substr(word.size()).starts_with(kMiddle)) continue;
    std::string_view names = rest.substr(word.size() + kMiddle.size());
    size_t count = 0;
    bool all_known = true;
    for (size_t at = 0;;) {
      size_t comma = names.find(", ", at);
      // For the last name comma is npos, and the huge count that npos - at gives makes substr run
      // to the end.
      all_known = all_known && is_option_name(names.substr(at, comma - at));
      ++count;
      if (comma == std::string_view::npos) break;
      at = comma + 2;
    }
    if (all_known && count >= 2) return true;
  }
  return false;
}

bool is_refusal_form(std::string_view message, const Words& words) {
  for (std::string_view fixed : kMissingValues) {
    if (message == fixed) return true;
  }
  constexpr std::string_view kUnrecognized = "unrecognized arguments:";
  if (message.starts_with(kUnrecognized) && message.size() > kUnrecognized.size()) {
    std::map<std::pair<size_t, size_t>, bool> seen;
    if (is_word_list(message, kUnrecognized.size(), words, 0, seen)) return true;
  }
  constexpr std::string_view kIgnored = "argument -h/--help: ignored explicit argument '";
  // The heading itself ends in a quote, so the length check makes sure that the closing quote is a
  // second one and that there is a character to remove below.
  if (message.starts_with(kIgnored) && message.ends_with("'") && message.size() > kIgnored.size()) {
    std::string_view value = message.substr(kIgnored.size());
    value.remove_suffix(1);
    if (is_value_from(value, words)) return true;
  }
  return is_ambiguity(message, words);
}

bool names_help(const Words& words) {
  for (std::string_view word : words) {
    // Words behind "--" are no longer options, so a help name found there does not count.
    if (word == "--") return false;
    // Shortened long names count from "--h" on, while the short name must be the whole word.
    if (word == "-h" || (word.size() >= 3 && std::string_view("--help").starts_with(word))) {
      return true;
    }
  }
  return false;
}

void check_args(const tagpush::cli::Args& args, const Words& words) {
  // An absent list is fine, but one that is present must hold a value, and each value must trace
  // back to the input.
  auto check_list = [&](const std::optional<Words>& values) {
    if (!values) return;
    require(!values->empty(), "an option of one or more values has at least one");
    for (const std::string& value : *values) {
      require(is_value_from(value, words), "every value comes from the words");
    }
  };
  if (args.file) require(is_value_from(*args.file, words), "the file comes from the words");
  check_list(args.serial);
  check_list(args.ip);
  check_list(args.wifi);
  if (args.command) {
    for (const std::string& value : *args.command) {
      require(is_value_from(value, words), "the command's values come from the words");
    }
  }
  bool nothing = !args.file && !args.serial && !args.ip && !args.wifi && !args.command;
  if (nothing) {
    // Any other word should have filled a field or led to a refusal or help, so an empty result
    // here would mean that the parser dropped input silently.
    require(words.empty() || (words.size() == 1 && words[0] == "--"),
            "a command line that fills nothing holds no word but \"--\"");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Empty input gives no words at all, while a lone NUL gives two empty ones, so both cases reach
  // the parser.
  Words words = tagpush::fuzz::split_at(tagpush::fuzz::bytes_of(data, size), '\0');
  tagpush::cli::ParseResult result = tagpush::cli::parse(words);
  if (auto* refusal = std::get_if<tagpush::cli::Refusal>(&result)) {
    // The three outcomes exclude each other, and each is checked against the same words that the
    // parser was given.
    require(is_refusal_form(refusal->message, words), "a refusal has one of the fixed forms");
  } else if (std::holds_alternative<tagpush::cli::HelpRequested>(result)) {
    require(names_help(words), "help is shown only when a word names a help option");
  } else {
    check_args(std::get<tagpush::cli::Args>(result), words);
  }
  return 0;
}
