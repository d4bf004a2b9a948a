/*
 * Holds the command-line options as data: spellings, target field, number of values, value names
 * and help text. The help screen walks this table from top to bottom, so the order of entries is
 * the order users see. display_name joins the spellings of one entry into a single label.
 */
#include "cli/options.h"

namespace tagpush::cli {

// The table is built on the first call and lives until the program exits, so callers may keep
// references to its entries.
const std::vector<Option>& option_table() {
  static const std::vector<Option> table = {
      {{"-h", "--help"}, Field::kHelp, Arity::kNone, {}, "Displays usage information"},
      {{"-file", "-f"},
       Field::kFile,
       Arity::kOne,
       {"FILE"},
       "Path to the zpl file you want to print"},
      {{"--serial", "-s"},
       Field::kSerial,
       Arity::kOneOrMore,
       {"SERIAL"},
       "Printer serial number(s) (optional, only works for USB printers. If argument is not used, "
       "then the ZPL file will be sent to all Kestova printers connected by USB)\n"
       "Example Usage:\n"
       "    tagpush [file path] --serial SERIAL1 SERIAL2\n"},
      {{"--ip", "-i"},
       Field::kIp,
       Arity::kOneOrMore,
       {"IP"},
       "Printer ip(s) (optional, only works for network printers)\n"
       "Example Usage:\n"
       "   tagpush [file path] --ip IP1 IP2\n"},
      {{"-wifi"},
       Field::kWifi,
       Arity::kOneOrMore,
       {"ACTION [SSID PASSWORD]"},
       "Wi-Fi command\n"
       "Usage:\n"
       "  tagpush -wifi autoconnect\n"
       "  tagpush -wifi scan\n"
       "  tagpush -wifi connect \"SSID\" \"PASSWORD\""},
      {{"-command"},
       Field::kCommand,
       Arity::kTwo,
       {"COMMAND", "TIMEOUT"},
       "Send a raw command with a timeout"},
  };
  return table;
}

// Joins the spellings in table order: the file option gives "-file/-f", and an option with one
// spelling gets no slash.
std::string display_name(const Option& option) {
  std::string name;
  for (std::string_view part : option.names) {
    if (!name.empty()) name += '/';
    name += part;
  }
  return name;
}

}  // namespace tagpush::cli
