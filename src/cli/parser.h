#pragma once

#include <string>
#include <variant>
#include <vector>

#include "cli/args.h"

namespace tagpush::cli {

/// The parser met -h or --help: the help screen is shown and nothing else runs.
struct HelpRequested {};

/// The command line was refused; `message` is the text behind "tagpush: error: ".
struct Refusal {
  std::string message;
};

/// What parsing a command line gives.
using ParseResult = std::variant<Args, HelpRequested, Refusal>;

/// Parses the argument words (those after the program's name). Touches nothing outside.
///
/// Conventions: a word that begins with "-" names an option unless it reads as a negative number
/// (-5, -0.5, -.5), is "-" alone, or follows "--" (which makes every later word a value and is
/// dropped itself). Option names may be shortened to any prefix that fits one reading only. A
/// value may be attached as "name=value" (names and prefixes alike) or, for the one-letter
/// options -f, -s and -i, directly ("-fpath"); an attached value is the option's only value.
/// Ambiguous prefixes are refused as soon as the words are read, a missing value when its option
/// is reached, and stray words only once everything else has been read, so "stray -h" shows help.
ParseResult parse(const std::vector<std::string>& words);

}  // namespace tagpush::cli
