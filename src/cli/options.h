#pragma once

#include <string>
#include <string_view>
#include <vector>

// The command line's options, in declaration order: the parser and the help screen both read
// this one table.
namespace tagpush::cli {

/// How many values an option takes.
enum class Arity { kNone, kOne, kTwo, kOneOrMore };

/// Which field of Args an option fills; help fills none.
enum class Field { kHelp, kFile, kSerial, kIp, kWifi, kCommand };

/// One option: its names, the values it takes and the text the help screen shows for it.
struct Option {
  std::vector<std::string_view> names;
  Field field;
  Arity arity;
  /// One name per value for a fixed count, one label for one-or-more, none for no values.
  std::vector<std::string_view> value_names;
  /// Lines separated by LF; a final LF adds no line.
  std::string_view help;
};

/// The program's name in the help screen and in every refusal, whatever it was started as.
inline constexpr std::string_view kProgramName = "tagpush";

/// The options in declaration order.
const std::vector<Option>& option_table();

/// The option's names joined by "/", as refusals name it ("-file/-f").
std::string display_name(const Option& option);

}  // namespace tagpush::cli
