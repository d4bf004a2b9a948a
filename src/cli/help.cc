/*
 * Builds the usage line and the help screen from the option table, so an entry added there appears
 * here without further work. Each option goes through value_pattern for its values, entry for its
 * names, and append_option, which lays both out beside the help text and appends them to the
 * shared screen string. Options appear in table order.
 */
#include "cli/help.h"

#include "cli/options.h"

namespace tagpush::cli {
namespace {

// Help texts start in this column (counting from 0); entries that reach into it go on a line
// of their own.
constexpr std::size_t kHelpColumn = 24;
constexpr std::size_t kIndent = 2;
constexpr std::size_t kGap = 2;

std::string value_pattern(const Option& option) {
  switch (option.arity) {
    case Arity::kNone:
      return "";
    case Arity::kOne:
      return std::string(option.value_names[0]);
    case Arity::kTwo:
      return std::string(option.value_names[0]) + " " + std::string(option.value_names[1]);
    case Arity::kOneOrMore: {
      std::string name(option.value_names[0]);
      return name + " [" + name + " ...]";
    }
  }
  return "";
}

std::string entry(const Option& option) {
  std::string pattern = value_pattern(option);
  std::string text;
  for (std::string_view name : option.names) {
    if (!text.empty()) text += ", ";
    text += name;
    if (!pattern.empty()) text += " " + pattern;
  }
  return text;
}

void append_option(std::string& screen, const Option& option) {
  std::string names = std::string(kIndent, ' ') + entry(option);
  std::string_view help = option.help;
  // Without this, a help text ending in a line feed would yield one more line holding only the
  // indent.
  if (help.ends_with('\n')) help.remove_suffix(1);
  bool first = true;
  for (std::size_t start = 0;;) {
    std::size_t end = help.find('\n', start);
    std::string_view line = help.substr(start, end == std::string_view::npos ? end : end - start);
    // "-file FILE, -f FILE" has 19 characters; with indent and gap that makes 23, so its help
    // starts on the same line. Longer entries get their own line.
    if (first && names.size() + kGap <= kHelpColumn) {
      names.resize(kHelpColumn, ' ');
      screen += names;
    } else {
      if (first) screen += names + "\n";
      screen += std::string(kHelpColumn, ' ');
    }
    screen += line;
    screen += '\n';
    first = false;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
}

}  // namespace

std::string usage_line() {
  return "usage: " + std::string(kProgramName) + " [file path] [options]";
}

std::string help_screen() {
  std::string screen = usage_line() + "\n\nSend(s) ZPL file(s) to Kestova printer(s)\n\noptions:\n";
  for (const Option& option : option_table()) append_option(screen, option);
  return screen;
}

}  // namespace tagpush::cli
