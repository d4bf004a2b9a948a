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
