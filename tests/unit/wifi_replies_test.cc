#include "wifi/wifi_replies.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>

namespace tagpush::wifi {
namespace {

using namespace std::string_literals;

TEST(WifiReplies, ConnectionReport) {
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"+OK=192.168.1.50\r\nWIRESET", "Connected to 192.168.1.50\r\n"},
      {"+OK=0.0.0.0\r\nWIRESET", std::nullopt},
      {"+OK\r\n+OK=10.0.0.0.0.1", std::nullopt},
      {"", "Connected to "},
      {"WIRE+OK=SET", "Connected to WIRESET"},
      {"+OK+OK==10.1.1.1", "Connected to +OK=10.1.1.1"},
      {"+OK=WIRESET10.2.2.2", "Connected to 10.2.2.2"},
      // The reply comes as bytes: decoded (U+FFFD for what is not UTF-8) and trimmed here.
      {" \r\n+OK=10.3.3.3\r\n\x01 ", "Connected to 10.3.3.3\r\n\x01"},
      {"+OK=\xe9\r\nWIRESET\r\n", "Connected to \xef\xbf\xbd\r\n"},
  };
  for (const auto& [reply, report] : cases)
    EXPECT_EQ(connection_report(reply, ""), report) << reply;
}

// An echoed password is hidden wherever it shows: in the bytes as they came (before decoding and
// trimming), and where the marker removals would cut it apart or join it from pieces. Whether
// the printer got an address is decided on the reply as sent, whatever the password.
TEST(WifiReplies, ConnectionReportHidesThePassword) {
  const std::string stars_le = "*\0*\0*\0*\0*\0*\0*\0*\0"s;
  const std::string stars_be = "\0*\0*\0*\0*\0*\0*\0*\0*"s;
  const std::tuple<std::string, std::string, std::optional<std::string>> cases[] = {
      {"pw1", "WIFI \"pw1\", pw1+OK=10.0.0.9", "Connected to WIFI \"********\", ********10.0.0.9"},
      {"ab+OK=cd", "echo ab+OK=cd +OK=10.0.0.9", "Connected to echo ******** 10.0.0.9"},
      {"abWIRESETcd", "abWIRESETcd", "Connected to ********"},
      {"S3cret", "S3c+OK=ret 10.0.0.9", "Connected to ******** 10.0.0.9"},
      {"aa", "aaa", "Connected to ********a"},
      {"", "+OK=10.0.0.9", "Connected to 10.0.0.9"},  // an empty password hides nothing
      // Not valid UTF-8: hidden before the decoder turns the byte into U+FFFD.
      {"p\xe9ss", "+OK=p\xe9ss 10.0.0.9", "Connected to ******** 10.0.0.9"},
      {"p\xe9ss", "+OK=p\xe9s+OK=s 10.0.0.9", "Connected to ******** 10.0.0.9"},
      // White space of the password's own, at either end of the reply: hidden before trimming.
      {"horse ", "10.0.0.9 horse ", "Connected to 10.0.0.9 ********"},
      {" horse", " horse 10.0.0.9", "Connected to ******** 10.0.0.9"},
      {"\thorse\n", "\thorse\n", "Connected to ********"},
      // The printer's "0.0.0.0" is its answer, even where the password's text makes it up.
      {"0", "+OK=0.0.0.0", std::nullopt},
      {"0.0", "+OK=0.0.0.0\r\nWIRESET", std::nullopt},
      {"x", "+OK=0.0.0.0 x", std::nullopt},
      {"10.0.0.0.0", "+OK=10.0.0.0.0", std::nullopt},
      {"0", "+OK=10.0.0.9", "Connected to 1********.********.********.9"},
      // Echoed in another encoding: ISO-8859-1 (hidden before its byte turns into U+FFFD, and
      // before trimming), UTF-16 (given the stand-in in UTF-16), or UTF-16 that a marker splits.
      {"p\xc3\xa4sswort-geheim1", "+OK=p\xe4sswort-geheim1 10.0.0.9",
       "Connected to ******** 10.0.0.9"},
      {"p\xc3\xa4ss ", "10.0.0.9 p\xe4ss ", "Connected to 10.0.0.9 ********"},
      {"pw", "10.0.0.9 p\0w\0"s, "Connected to 10.0.0.9 " + stars_le},
      {"pw", "\0p\0w 10.0.0.9"s, "Connected to " + stars_be + " 10.0.0.9"},
      {"pw", "p\0+OK=w\0 10.0.0.9"s, "Connected to " + stars_le + " 10.0.0.9"},
      {"0", "+OK=0.0.0.0\0"s, std::nullopt},
      // A UTF-16 stand-in's last NUL and the text after it would show the other byte order's
      // echo once decoded ("\0a\0" and U+FFFD): the plain stand-in takes the echo's place. What
      // follows it, "a" and U+FFFD, is the ISO-8859-1 echo as the decoder shows it, a NUL byte
      // between them: hidden too.
      {"a\xc3\xa9", "a\0\xe9\0a\0\xb8"s, "Connected to ****************"},
      // Echoes with NUL bytes between their characters or in another case.
      {"pw", "+OK=P\0\0\0W\0\0\0 10.0.0.9"s,
       "Connected to *\0\0\0*\0\0\0*\0\0\0*\0\0\0*\0\0\0*\0\0\0*\0\0\0*\0\0\0 10.0.0.9"s},
      {"S3cret", "S3CRET 10.0.0.9", "Connected to ******** 10.0.0.9"},
  };
  for (const auto& [password, reply, report] : cases) {
    EXPECT_EQ(connection_report(reply, password), report) << reply;
  }
}

TEST(WifiReplies, ScanReportRemovesScanMarkersThenAcknowledgements) {
  const std::pair<std::string, std::string> cases[] = {
      {"+IND=SCAN:Home,-40\r\n+IND=SCAN:Cafe,-70\r\n+OK", ":Home,-40\r\n:Cafe,-70\r\n"},
      {"+OK=Home", "=Home"},
      {"+IND=+OKSCAN", "+IND=SCAN"},
      {"", ""},
  };
  for (const auto& [reply, report] : cases) EXPECT_EQ(scan_report(reply), report) << reply;
}

TEST(WifiReplies, AddressReportRemovesValueMarkers) {
  const std::pair<std::string, std::string> cases[] = {
      {"+OK=192.168.1.50", "192.168.1.50"},
      {"+OK=+OK=1.2.3.4 +OK", "1.2.3.4 +OK"},
      {"+O+OK=K=x", "+OK=x"},
      {"", ""},
  };
  for (const auto& [reply, report] : cases) EXPECT_EQ(address_report(reply), report) << reply;
}

}  // namespace
}  // namespace tagpush::wifi
