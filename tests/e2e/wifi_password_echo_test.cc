// A printer (or a device posing as one) that echoes the connection script back: the password in
// its reply is hidden before the reply is printed.
#include <gtest/gtest.h>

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
