/*
 * Composes the Wi-Fi script for a printer and interprets serial numbers by plain text matching.
 */
#include "printer/commands.h"

#include "common/error.h"
#include "common/text.h"

namespace tagpush::printer {
namespace {

void refuse_unquotable(std::string_view what, std::string_view value) {
  if (value.find_first_of("\"\r\n") != std::string_view::npos) {
    throw Error(std::string(what) +
                " must not hold a double quote, a carriage return or a line feed");
  }
}

}  // namespace

std::string connection_script(std::string_view ssid, std::string_view password) {
  // Both values go between quotes unescaped, so they are checked before any of the script is
  // built.
  refuse_unquotable("The network name", ssid);
  refuse_unquotable("The password", password);
  std::string script = "WIFI CONNECTION \"";
  script.append(ssid);
  script += "\", \"";
  script.append(password);
  script += "\"\nWIFI RESET\nWIFI GETIP\nOUT \"WIRESET\"\nEND\n";
  return script;
}

std::string serial_from_answer(std::string_view answer, bool& found) {
  size_t first = answer.find('=');
  found = first != std::string_view::npos;
  if (!found) return {};
  std::string_view rest = answer.substr(first + 1);
  // "SERIAL = 12W=x" leaves " 12W=x" after the first "=", is cut to " 12W" and trimmed to "12W".
  // Without a second "=", find gives npos and substr keeps the whole rest.
  return text::trim(rest.substr(0, rest.find('=')));
}

bool is_network_serial(std::string_view serial) {
  if (serial.empty()) return false;
  char last = serial.back();
  return last == 'W' || last == 'P' || last == 'E';
}

bool has_wifi(std::string_view usb_serial) {
  // The "W" may stand anywhere: "aw1" passes here but fails is_network_serial, which looks at the
  // last character only.
  return text::contains(text::to_upper(usb_serial), "W");
}

}  // namespace tagpush::printer
