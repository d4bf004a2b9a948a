/*
 * Turns the argument words into filled Args, a help request or a refusal, in two passes. The first
 * labels each word as a value, a known option, an unknown option or the "--" marker. The second
 * walks the labelled words with one index that moves past each option together with its values.
 * Either pass ends early by throwing Refused, which parse returns as a Refusal; as the first pass
 * completes before the second starts, an ambiguous word is refused even when -h comes before it.
 */
#include "cli/parser.h"

#include <optional>
#include <string_view>

#include "cli/options.h"

namespace tagpush::cli {
namespace {

// What one word turned out to be when the words were first read.
struct Token {
  enum class Kind { kValue, kOption, kUnknownOption, kEndOfOptions };
  Kind kind = Kind::kValue;
  std::string word;
  // Points into option_table(), so the table must outlive the token; set for kOption only, null
  // for the other kinds.
  const Option* option = nullptr;
  // An empty string differs from none: "-f=" attaches an empty value, which counts as given, while
  // "-f" takes the words that follow.
  std::optional<std::string> attached;
};

// A failure that ends parsing with a refusal.
struct Refused {
  std::string message;
};

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// "-5", "-0.5" and "-.5" are values, not options.
bool is_negative_number(std::string_view word) {
  if (word.size() < 2 || word[0] != '-') return false;
  std::string_view rest = word.substr(1);
  std::size_t dot = rest.find('.');
  // Without a dot, this takes everything after the dash. For "-.5" the part is empty and passes
  // the loop, while "-5." fails below on its empty fraction and "-1.2.3" on its second dot.
  std::string_view whole = rest.substr(0, dot);
  for (char c : whole) {
    if (!is_digit(c)) return false;
  }
  if (dot == std::string_view::npos) return true;
  std::string_view fraction = rest.substr(dot + 1);
  if (fraction.empty()) return false;
  for (char c : fraction) {
    if (!is_digit(c)) return false;
  }
  return true;
}

const Option* exact_option(std::string_view name) {
  for (const Option& option : option_table()) {
    for (std::string_view candidate : option.names) {
      if (candidate == name) return &option;
    }
  }
  return nullptr;
}

struct Candidate {
  const Option* option;
  std::string_view name;
  std::optional<std::string> attached;
};

// Every reading of a word that is no option name as it stands, in declaration order.
std::vector<Candidate> readings(std::string_view word) {
  // Cuts at the first "=", so "--fi=a=b" gives the prefix "--fi" and the value "a=b"; without "="
  // the whole word is the prefix.
  std::size_t equals = word.find('=');
  std::string_view prefix = word.substr(0, equals);
  std::optional<std::string> after_equals;
  if (equals != std::string_view::npos) after_equals = std::string(word.substr(equals + 1));
  // A prefix made of dashes alone would fit every option.
  bool usable_prefix = prefix.find_first_not_of('-') != std::string_view::npos;
  bool single_dash = word.size() > 2 && word[1] != '-';

  std::vector<Candidate> found;
  for (const Option& option : option_table()) {
    for (std::string_view name : option.names) {
      if (usable_prefix && name.starts_with(prefix)) {
        // Each fitting name is a reading of its own, so a word that fits two names of one option
        // is ambiguous as well.
        found.push_back({&option, name, after_equals});
      } else if (single_dash && name.size() == 2 && name[1] != '-' && word.starts_with(name)) {
        found.push_back({&option, name, std::string(word.substr(2))});
      }
    }
  }
  return found;
}

Token classify(const std::string& word) {
  if (word.size() < 2 || word[0] != '-' || is_negative_number(word)) {
    return {Token::Kind::kValue, word, nullptr, std::nullopt};
  }
  if (word == "--") return {Token::Kind::kEndOfOptions, word, nullptr, std::nullopt};
  // Exact names go first: "-f" would otherwise also fit a longer name such as "-file" and be
  // ambiguous.
  if (const Option* option = exact_option(word)) {
    return {Token::Kind::kOption, word, option, std::nullopt};
  }
  std::size_t equals = word.find('=');
  if (equals != std::string::npos) {
    if (const Option* option = exact_option(std::string_view(word).substr(0, equals))) {
      return {Token::Kind::kOption, word, option, word.substr(equals + 1)};
    }
  }
  std::vector<Candidate> found = readings(word);
  if (found.size() > 1) {
    std::string names;
    for (const Candidate& candidate : found) {
      if (!names.empty()) names += ", ";
      names += candidate.name;
    }
    throw Refused{"ambiguous option: " + word + " could match " + names};
  }
  if (found.size() == 1) {
    return {Token::Kind::kOption, word, found[0].option, found[0].attached};
  }
  // Not refused yet: the second pass sets it aside, so a later -h can still win, and it ends the
  // value list of an option before it.
  return {Token::Kind::kUnknownOption, word, nullptr, std::nullopt};
}

std::vector<Token> classify_all(const std::vector<std::string>& words) {
  std::vector<Token> tokens;
  bool options_ended = false;
  for (const std::string& word : words) {
    if (options_ended) {
      tokens.push_back({Token::Kind::kValue, word, nullptr, std::nullopt});
      continue;
    }
    tokens.push_back(classify(word));
    options_ended = tokens.back().kind == Token::Kind::kEndOfOptions;
  }
  return tokens;
}

std::string missing_values_message(const Option& option) {
  std::string name = "argument " + display_name(option) + ": ";
  switch (option.arity) {
    case Arity::kOne:
      return name + "expected one argument";
    case Arity::kTwo:
      return name + "expected 2 arguments";
    default:
      return name + "expected at least one argument";
  }
}

// Takes the values of the option at tokens[index] and moves `index` past them.
std::vector<std::string> take_values(const std::vector<Token>& tokens, std::size_t& index) {
  const Token& token = tokens[index++];
  const Option& option = *token.option;
  if (token.attached) {
    // One attached value cannot fill two places, and the words behind it are not looked at.
    if (option.arity == Arity::kTwo) throw Refused{missing_values_message(option)};
    return {*token.attached};
  }
  std::size_t wanted = option.arity == Arity::kOne ? 1 : option.arity == Arity::kTwo ? 2 : SIZE_MAX;
  std::vector<std::string> values;
  while (index < tokens.size() && values.size() < wanted) {
    const Token& next = tokens[index];
    if (next.kind == Token::Kind::kEndOfOptions) {
      // The marker is skipped without counting as a value: "-s A -- -B" gives A and -B.
      ++index;
    } else if (next.kind == Token::Kind::kValue) {
      values.push_back(next.word);
      ++index;
    } else {
      break;
    }
  }
  if (values.empty() || (wanted != SIZE_MAX && values.size() < wanted)) {
    throw Refused{missing_values_message(option)};
  }
  return values;
}

// Reads values[0] and values[1] unchecked, relying on take_values to have refused a short list.
// Assigning replaces what an earlier use stored, so a repeated option keeps only its last values.
void store(Args& args, Field field, std::vector<std::string> values) {
  switch (field) {
    case Field::kFile:
      args.file = std::move(values[0]);
      break;
    case Field::kSerial:
      args.serial = std::move(values);
      break;
    case Field::kIp:
      args.ip = std::move(values);
      break;
    case Field::kWifi:
      args.wifi = std::move(values);
      break;
    case Field::kCommand:
      args.command = {std::move(values[0]), std::move(values[1])};
      break;
    case Field::kHelp:
      break;
  }
}

ParseResult parse_tokens(const std::vector<Token>& tokens) {
  Args args;
  std::vector<std::string> stray;
  // The loop has no step of its own, so each case must move the index or leave, or parsing would
  // never end.
  for (std::size_t index = 0; index < tokens.size();) {
    // take_values moves `index` past the values it takes, never beyond the end.
    // cppcheck-suppress containerOutOfBounds
    const Token& token = tokens[index];
    switch (token.kind) {
      case Token::Kind::kEndOfOptions:
        ++index;
        break;
      case Token::Kind::kValue:
      case Token::Kind::kUnknownOption:
        stray.push_back(token.word);
        ++index;
        break;
      case Token::Kind::kOption:
        if (token.option->field == Field::kHelp) {
          if (token.attached) {
            throw Refused{"argument " + display_name(*token.option) +
                          ": ignored explicit argument '" + *token.attached + "'"};
          }
          // Leaves at once: values stored so far are dropped, and later words, even an option
          // without its value, no longer matter.
          return HelpRequested{};
        }
        store(args, token.option->field, take_values(tokens, index));
        break;
    }
  }
  if (!stray.empty()) {
    std::string message = "unrecognized arguments:";
    for (const std::string& word : stray) message += " " + word;
    throw Refused{message};
  }
  return args;
}

}  // namespace

ParseResult parse(const std::vector<std::string>& words) {
  try {
    return parse_tokens(classify_all(words));
  } catch (const Refused& refused) {
    return Refusal{refused.message};
  }
}

}  // namespace tagpush::cli
