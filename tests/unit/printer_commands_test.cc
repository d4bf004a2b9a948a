/*
 * Pins the exact texts sent to a printer and the string rules applied to serials, using literals
 * only and no device. An answer is cut down to its serial, and two separate checks then classify
 * serials: one by the last letter, the other by a letter anywhere. The connection script is
 * compared whole, and the values it cannot carry must throw. The tests share no state and can run
 * in any order.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/error.h"
#include "printer/commands.h"

namespace tagpush::printer {
namespace {

TEST(PrinterCommands, NetworkQueriesHaveTheirFixedTexts) {
  EXPECT_EQ(kSerialQuery, "OUT \"SERIAL = \";GETSETTING$(\"SYSTEM\",\"INFORMATION\",\"SERIAL\")");
  EXPECT_EQ(kConfigDump, "ALLCONFIG");
  EXPECT_EQ(kNetworkLineEnd, "\r\n");
}

// The flag and the text are separate results: "SERIAL =" is found with an empty serial, while an
// answer without "=" is not found and gives an empty serial too.
struct SerialCase {
  std::string answer;
  bool found;
  std::string serial;
};

TEST(PrinterCommands, SerialIsTakenFromTheAnswer) {
  const SerialCase cases[] = {
      {"SERIAL = 12345W\r\n", true, "12345W"},
      {"=ABC", true, "ABC"},
      // Up to a second "=", which ends the serial.
      {"SERIAL = 111W = 222P\r\n", true, "111W"},
      {"a=b=c=d", true, "b"},
      // White space on both ends goes, inner white space stays.
      {"= \t 12 34E \r\n\r\n", true, "12 34E"},
      {"=\xC2\xA0"
       "5P\xE2\x80\x83",
       true, "5P"},  // NBSP and EM SPACE are white space too
      // An "=" with nothing or only white space after it: found, but empty.
      {"SERIAL =", true, ""},
      {"SERIAL =  \r\n", true, ""},
      {"==", true, ""},
      // No "=" at all.
      {"SERIAL 12345W", false, ""},
      {"", false, ""},
  };
  for (const SerialCase& c : cases) {
    // Starts at the opposite of the expected value, so a call that never sets the flag fails the
    // check.
    bool found = !c.found;
    EXPECT_EQ(serial_from_answer(c.answer, found), c.serial) << c.answer;
    EXPECT_EQ(found, c.found) << c.answer;
  }
}

// Only the very last character counts, so a trailing space already makes the answer false;
// serial_from_answer trims such space.
TEST(PrinterCommands, NetworkSerialsEndInUpperCaseWPOrE) {
  const std::pair<std::string, bool> cases[] = {
      {"12345W", true},  {"12345P", true},  {"12345E", true},   {"W", true},
      {"12345w", false}, {"12345p", false}, {"12345e", false},  {"12345X", false},
      {"W12345", false}, {"", false},       {"12345W ", false},
  };
  for (const auto& [serial, network] : cases) {
    EXPECT_EQ(is_network_serial(serial), network) << '"' << serial << '"';
  }
}

// Unlike is_network_serial, position and case do not matter: "K12W34" passes here although it ends
// in 4.
TEST(PrinterCommands, WifiIsAWInTheUsbSerialInAnyCase) {
  EXPECT_TRUE(has_wifi("K12W34"));
  EXPECT_TRUE(has_wifi("k12w34"));
  EXPECT_FALSE(has_wifi("K1234"));
  EXPECT_FALSE(has_wifi(""));
}

TEST(PrinterCommands, ConnectionScriptHasFiveLinesWithValuesUnchanged) {
  EXPECT_EQ(connection_script("Home Net", "p\\a ss'=;"),
            "WIFI CONNECTION \"Home Net\", \"p\\a ss'=;\"\n"
            "WIFI RESET\n"
            "WIFI GETIP\n"
            "OUT \"WIRESET\"\n"
            "END\n");
  EXPECT_EQ(connection_script("", ""),
            "WIFI CONNECTION \"\", \"\"\nWIFI RESET\nWIFI GETIP\n"
            "OUT \"WIRESET\"\nEND\n");
}

// Values stand unescaped between double quotes on one line, so a quote would end the value early
// and a line break would split the command.
TEST(PrinterCommands, ConnectionScriptRefusesQuotesAndLineBreaks) {
  const std::pair<std::string, std::string> refused[] = {
      {"a\"b", "pw"},  {"a\rb", "pw"},  {"a\nb", "pw"},
      {"net", "p\"w"}, {"net", "p\rw"}, {"net", "p\nw"},
  };
  for (const auto& [ssid, password] : refused) {
    EXPECT_THROW(connection_script(ssid, password), Error) << ssid << " / " << password;
  }
}

}  // namespace
}  // namespace tagpush::printer
