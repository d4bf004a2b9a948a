// A printer (or a device posing as one) that echoes the connection script back: the password in
// its reply is hidden before the reply is printed.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "tools/host_tool_calls.h"
#include "wifi_test_support.h"

namespace {

using namespace wifi_e2e;
using namespace tools::calls;

constexpr const char* kSent = "Sent to printer: Label Printer, Serial=K1234W\n";

// Answers the script with the script itself, then an address.
sim::UsbPrinterSpec echoing_printer(const std::string& ssid, const std::string& password) {
  return wifi_printer("WIFI CONNECTION", script_for(ssid, password) + "+OK=10.0.0.9\r\n");
}

// What the echo shows once the password is hidden and the markers are removed (the reply is
// trimmed as it is read).
std::string hidden_echo(const std::string& ssid) {
  return "Connected to WIFI CONNECTION \"" + ssid +
         "\", \"********\"\nWIFI RESET\nWIFI GETIP\nOUT \"\"\nEND\n10.0.0.9\n";
}

TEST(WifiPasswordEcho, ConnectHidesThePasswordInTheReply) {
  // The second password holds a marker that the report removes: hidden all the same.
  for (const std::string password : {"S3cretPass!", "pa+OK=ss"}) {
    SCOPED_TRACE(password);
    tools::ToolDir tools;
    sim::RunResult result = run_tagpush({echoing_printer("HomeNet", password)},
                                        {"-wifi", "connect", "HomeNet", password}, tools);
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.out, std::string(kSent) + hidden_echo("HomeNet"));
    EXPECT_FALSE(printed(result, password));
    EXPECT_EQ(result.printers[0].received, script_for("HomeNet", password));
  }
}

// The password is hidden in the reply's bytes as they came, before they are decoded (a byte that
// is not UTF-8 would turn into U+FFFD and no longer match) or trimmed (a password's own trailing
// space at the end of the reply would go), and the outcome is decided on the reply as the printer
// sent it (a password of "0" must not hide the "0.0.0.0" of a printer that got no address).
TEST(WifiPasswordEcho, ConnectDecidesOnTheReplyAsSentAndHidesThePasswordInItsBytes) {
  struct Case {
    std::string password;
    std::string reply;
    std::string shown;  // what follows the report line of the send
    int status;
  };
  const std::string not_utf8 = "p\xe9sswort-geheim1";
  const Case cases[] = {
      {"0", "+OK=0.0.0.0\r\n", "Failed to connect to Label Printer\n", 1},
      {"0.0", "+OK=0.0.0.0\r\nWIRESET\r\n", "Failed to connect to Label Printer\n", 1},
      {not_utf8, script_for("HomeNet", not_utf8) + "+OK=10.0.0.9\r\n", hidden_echo("HomeNet"), 0},
      {"correct horse ", "+OK=10.0.0.9\r\ncorrect horse ", "Connected to 10.0.0.9\r\n********\n",
       0},
      {" correct horse", " correct horse\r\n+OK=10.0.0.9", "Connected to ********\r\n10.0.0.9\n",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.password);
    tools::ToolDir tools;
    sim::RunResult result = run_tagpush({wifi_printer("WIFI CONNECTION", c.reply)},
                                        {"-wifi", "connect", "HomeNet", c.password}, tools);
    EXPECT_EQ(result.exit_status, c.status) << result.err;
    EXPECT_EQ(result.out, std::string(kSent) + c.shown);
    EXPECT_EQ(result.printers[0].received, script_for("HomeNet", c.password));
  }
}

// UTF-16 of ASCII or ISO-8859-1 text (a character to a byte), in either byte order.
std::string utf16(const std::string& latin1, bool big_endian) {
  std::string out;
  for (char c : latin1) out += big_endian ? std::string{'\0', c} : std::string{c, '\0'};
  return out;
}

// What a terminal shows of the output: NUL bytes show as nothing.
std::string as_seen(std::string out) {
  std::erase(out, '\0');
  return out;
}

// A printer that echoes the script in another encoding than the UTF-8 it was sent in: ISO-8859-1,
// which would show as "p\ufffdsswort-geheim1", or UTF-16 in either byte order, which a terminal
// shows as the password itself. The echo gives way to the stand-in in its own encoding and the
// text around it stays as the printer sent it.
TEST(WifiPasswordEcho, ConnectHidesThePasswordInEachEncodingOfTheEcho) {
  const std::string password = "p\xc3\xa4sswort-geheim1";  // pässwort-geheim1
  const std::string latin1 = "p\xe4sswort-geheim1";
  const std::string echo_head = "WIFI CONNECTION \"HomeNet\", \"";
  const std::string stars = "********";
  struct Case {
    const char* what;
    std::string reply;
    std::string shown;  // the report, after the report line of the send
  };
  const Case cases[] = {
      {"ISO-8859-1", echo_head + latin1 + "\"\r\n+OK=10.0.0.9",
       "Connected to " + echo_head + stars + "\"\r\n10.0.0.9\n"},
      {"UTF-16LE", utf16(echo_head + latin1 + "\"", false) + "\r\n+OK=10.0.0.9",
       "Connected to " + utf16(echo_head, false) + utf16(stars, false) + utf16("\"", false) +
           "\r\n10.0.0.9\n"},
      {"UTF-16BE", utf16(echo_head + latin1 + "\"", true) + "\r\n+OK=10.0.0.9",
       "Connected to " + utf16(echo_head, true) + utf16(stars, true) + utf16("\"", true) +
           "\r\n10.0.0.9\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tools::ToolDir tools;
    sim::RunResult result = run_tagpush({wifi_printer("WIFI CONNECTION", c.reply)},
                                        {"-wifi", "connect", "HomeNet", password}, tools);
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.out, std::string(kSent) + c.shown);
    const std::string seen = as_seen(result.out);
    for (const std::string& shown_password :
         {password, std::string("p\xef\xbf\xbdsswort-geheim1")}) {
      EXPECT_EQ(seen.find(shown_password), std::string::npos) << "a terminal shows: " << seen;
    }
    EXPECT_NE(seen.find(echo_head + stars + "\""), std::string::npos) << seen;
    EXPECT_EQ(result.printers[0].received, script_for("HomeNet", password));
  }
}

// Each byte of `text` followed by `gap` NUL bytes: UTF-32LE of ISO-8859-1 text for 3.
std::string spaced(const std::string& text, size_t gap) {
  std::string out;
  for (char c : text) out += c + std::string(gap, '\0');
  return out;
}

std::string lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Forms that no list of encodings holds, which a terminal shows as the password all the same: the
// echo is found with NUL bytes left out and letter case ignored, and the outcome is still the
// printer's own.
TEST(WifiPasswordEcho, ConnectHidesAnEchoWithNulsOrInAnotherCase) {
  const std::string umlaut = "p\xc3\xa4sswort-geheim1";  // pässwort-geheim1
  const std::string ascii = "S3cretPass!";
  const std::string echo_head = "WIFI CONNECTION \"HomeNet\", \"";
  struct Case {
    const char* what;
    std::string password;
    std::string echo;
  };
  const Case cases[] = {
      {"UTF-32LE", umlaut, spaced(echo_head + "p\xe4sswort-geheim1\"", 3)},
      {"NUL bytes between the bytes of UTF-8", umlaut, echo_head + spaced(umlaut, 1) + "\""},
      {"upper case", ascii, echo_head + "S3CRETPASS!\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tools::ToolDir tools;
    sim::RunResult result =
        run_tagpush({wifi_printer("WIFI CONNECTION", c.echo + "\r\n+OK=10.0.0.9")},
                    {"-wifi", "connect", "HomeNet", c.password}, tools);
    EXPECT_EQ(result.exit_status, 0) << result.err;
    const std::string seen = lowered(as_seen(result.out));
    for (const std::string& shown_password :
         {c.password, std::string("p\xef\xbf\xbdsswort-geheim1")}) {
      EXPECT_EQ(seen.find(lowered(shown_password)), std::string::npos)
          << "a terminal shows: " << seen;
    }
    EXPECT_NE(seen.find(lowered(echo_head) + "********\""), std::string::npos) << seen;
    EXPECT_NE(seen.find("10.0.0.9"), std::string::npos) << seen;
    EXPECT_EQ(result.printers[0].received, script_for("HomeNet", c.password));
  }
}

TEST(WifiPasswordEcho, AutoconnectHidesTheStoredPasswordInTheReply) {
  const std::string password = "S3cretPass!";
  tools::ToolDir tools;
  tools.add("networksetup", {{kListPorts, "Hardware Port: Wi-Fi\nDevice: en1\n"},
                             {airport("en1"), "Current Wi-Fi Network: HomeNet\n"}});
  tools.add("security", {{keychain("HomeNet"), password + "\n"}});

  sim::RunResult result =
      run_tagpush({echoing_printer("HomeNet", password)}, {"-wifi", "autoconnect"}, tools);

  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.out, std::string(kSent) + hidden_echo("HomeNet"));
  EXPECT_FALSE(printed(result, password));
}

}  // namespace
