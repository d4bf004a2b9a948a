/*
 * Runs tagpush with -wifi autoconnect against one simulated USB printer and checks that the
 * network name and password in the script come from the host's own tools. A test fills a ToolDir
 * with scripted answers, run_tagpush makes that directory the whole search path, and the result
 * holds the exit status, both output streams and the bytes the printer received. The tools added
 * decide the route: networksetup followed by security, or nmcli for both lookups. The lookups come
 * before the send, so when one fails the printer must have received nothing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/host_tool_calls.h"
#include "wifi_test_support.h"

namespace {

using namespace wifi_e2e;

// Reports the write alone, so it also comes before the message of a connection that then fails.
// The serial is the default of wifi_printer().
constexpr const char* kSent = "Sent to printer: Label Printer, Serial=K1234W\n";
// A prefix: the reason follows on the same line.
constexpr const char* kFailed = "Failed to send to Label Printer: ";
// Blanks at both ends, a blank inside and a colon: trimming may take the outer blanks only, and
// the colon must not split the value.
const std::string kPassword = " hunter2 pa:ss ";
const std::string kTrimmedPassword = "hunter2 pa:ss";

using namespace tools::calls;

// A listing as networksetup prints it, with Wi-Fi on two ports; the later one is asked.
const std::string kPorts =
    "\nHardware Port: Ethernet\nDevice: en0\nEthernet Address: 00:11:22:33:44:55\n\n"
    "Hardware Port: Wi-Fi\nDevice: en1\nEthernet Address: 00:11:22:33:44:66\n\n"
    "Hardware Port: Wi-Fi\nDevice: en2\nEthernet Address: 00:11:22:33:44:77\n\n"
    "Hardware Port: Wi-Fi Dongle\nEthernet Address: 00:11:22:33:44:88\n\n"
    "VLAN Configurations\n===================\n";

sim::UsbPrinterSpec joining_printer() {
  return wifi_printer("WIFI CONNECTION", "+OK\r\n+OK=192.168.7.20\r\nWIRESET");
}

// networksetup also writes to standard error here while ending with status 0; that text must not
// turn up on tagpush's own standard error.
TEST(WifiAutoconnect, JoinsTheHostNetworkThroughTheMacosTools) {
  tools::ToolDir tools;
  tools.add("networksetup", {{kListPorts, kPorts, 0, "ignored noise\n"},
                             {airport("en2"), "Current Wi-Fi Network: Home Net\n"}});
  tools.add("security", {{keychain("Home Net"), kPassword + "\n"}});
  // On the search path but without answers: when both tools are there networksetup is preferred,
  // and nmcli must not be started at all.
  tools.add("nmcli", {});

  sim::RunResult result = run_tagpush({joining_printer()}, {"-wifi", "autoconnect"}, tools);

  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.out, std::string(kSent) + "Connected to +OK\r\n192.168.7.20\r\n\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.printers[0].received, script_for("Home Net", kTrimmedPassword));
  // Compares arguments and order: the ports are listed first, then en2 is asked. A question to
  // en1, the earlier Wi-Fi port, would add a call and fail here.
  EXPECT_EQ(tools.calls("networksetup"), (std::vector<Args>{kListPorts, airport("en2")}));
  EXPECT_EQ(tools.calls("security"), (std::vector<Args>{keychain("Home Net")}));
  EXPECT_TRUE(tools.calls("nmcli").empty());
  // The trimmed form is part of the untrimmed one, so this search catches both.
  EXPECT_FALSE(printed(result, kTrimmedPassword));
}

// Of "Current Wi-Fi Network: Guest:5G" the name used is what stands between the first and the
// second colon, "Guest". The keychain answer is scripted for that name, and the script sent must
// carry it too.
TEST(WifiAutoconnect, AnetworkNameWithAColonIsCutThere) {
  tools::ToolDir tools;
  tools.add("networksetup",
            {{kListPorts, kPorts}, {airport("en2"), "Current Wi-Fi Network: Guest:5G\n"}});
  tools.add("security", {{keychain("Guest"), "pw-guest-1\n"}});
  sim::RunResult result = run_tagpush({joining_printer()}, {"-wifi", "autoconnect"}, tools);
  EXPECT_EQ(result.exit_status, 0) << result.out << result.err;
  EXPECT_EQ(result.printers[0].received, script_for("Guest", "pw-guest-1"));
}

// Without networksetup on the path the lookup goes to nmcli. The row marked "*" is the joined
// network, and its "\:" stands for a plain colon, so the name is "Guest:5G", uncut. That name is
// then matched against the SSID of the saved wireless profiles: w-1 is "Cafe", w-2 fits and gives
// the password.
TEST(WifiAutoconnect, JoinsTheHostNetworkThroughNmcli) {
  tools::ToolDir tools;
  tools.add("nmcli", {{kWifiList, " :Neighbour\n*:Guest\\:5G\n :Cafe\n"},
                      {kProfiles, "e-1:802-3-ethernet\nw-1:802-11-wireless\nw-2:802-11-wireless\n"},
                      {profile_ssid("w-1"), "Cafe\n"},
                      {profile_ssid("w-2"), "Guest:5G\n"},
                      {profile_psk("w-2"), kPassword + "\n"}});

  sim::RunResult result = run_tagpush({joining_printer()}, {"-wifi", "autoconnect"}, tools);

  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.out, std::string(kSent) + "Connected to +OK\r\n192.168.7.20\r\n\n");
  EXPECT_EQ(result.printers[0].received, script_for("Guest:5G", kTrimmedPassword));
  // The network list, the profile list, the SSIDs of w-1 and w-2, and the password of w-2. Asking
  // the Ethernet profile e-1 for an SSID would make it six.
  EXPECT_EQ(tools.calls("nmcli").size(), 5u);
  EXPECT_FALSE(printed(result, kTrimmedPassword));
}

// Whenever the host gives no network or no password, the printer is left alone and the failure
// line tells why.
TEST(WifiAutoconnect, LookupFailuresSendNothing) {
  // An empty answer list means that the tool is missing from the search path, not that it answers
  // nothing. in_failure is a part of the failure line; on_stderr is the whole of standard error.
  struct Case {
    const char* what;
    std::vector<tools::Answer> networksetup;
    std::vector<tools::Answer> security;
    std::vector<tools::Answer> nmcli;
    std::string in_failure;
    std::string on_stderr;
  };
  const std::string no_item =
      "security: SecKeychainSearchCopyNext: The specified item could not be found in the "
      "keychain.\n";
  // A failing networksetup or nmcli is reported as "not joined" and its error text is dropped,
  // whereas the error text of security passes through to tagpush's standard error. A Device line
  // with a colon but no value counts as no port; one without a colon gets a reason of its own.
  const Case cases[] = {
      {"macOS, joined to no network",
       {{kListPorts, kPorts},
        {airport("en2"), "You are not associated with an AirPort network.\n"}},
       {},
       {},
       "not joined",
       ""},
      {"macOS, no Wi-Fi port",
       {{kListPorts, "Hardware Port: Ethernet\nDevice: en0\n"}},
       {},
       {},
       "not joined",
       ""},
      {"macOS, a Device line without a value",
       {{kListPorts, "Hardware Port: Wi-Fi\nDevice:\n"}},
       {},
       {},
       "not joined",
       ""},
      {"macOS, networksetup fails",
       {{kListPorts, "", 1, "** Error: something\n"}},
       {},
       {},
       "not joined",
       ""},
      {"macOS, a Device line without a colon",
       {{kListPorts, "Hardware Port: Wi-Fi\nDevice en1\n"}},
       {},
       {},
       "Device line",
       ""},
      {"macOS, no stored password",
       {{kListPorts, kPorts}, {airport("en2"), "Current Wi-Fi Network: Home\n"}},
       {{keychain("Home"), "", 44, no_item}},
       {},
       "security find-generic-password ended with exit status 44",
       no_item},
      {"macOS, security missing",
       {{kListPorts, kPorts}, {airport("en2"), "Current Wi-Fi Network: Home\n"}},
       {},
       {},
       "Cannot start security",
       ""},
      {"nmcli, no Wi-Fi device",
       {},
       {},
       {{kWifiList, "", 10, "Error: No Wi-Fi device found.\n"}},
       "not joined",
       ""},
      {"nmcli, joined to no network", {}, {}, {{kWifiList, " :Neighbour\n"}}, "not joined", ""},
      {"nmcli, no stored password",
       {},
       {},
       {{kWifiList, "*:Home\n"},
        {kProfiles, "w-1:802-11-wireless\n"},
        {profile_ssid("w-1"), "Home\n"},
        {profile_psk("w-1"), "\n"}},
       "no password",
       ""},
      {"nmcli, no profile for the network",
       {},
       {},
       {{kWifiList, "*:Home\n"}, {kProfiles, "e-1:802-3-ethernet\n"}},
       "no saved connection",
       ""},
  };
  // A fresh ToolDir for each case keeps the tools of one case off the search path of the next.
  for (const Case& c : cases) {
    tools::ToolDir tools;
    if (!c.networksetup.empty()) tools.add("networksetup", c.networksetup);
    if (!c.security.empty()) tools.add("security", c.security);
    if (!c.nmcli.empty()) tools.add("nmcli", c.nmcli);

    sim::RunResult result = run_tagpush({joining_printer()}, {"-wifi", "autoconnect"}, tools);

    EXPECT_EQ(result.exit_status, 1) << c.what;
    // rfind with position 0 matches at the start only, so this is a prefix test; a "Sent to
    // printer" line before the failure would break it.
    EXPECT_EQ(result.out.rfind(kFailed, 0), 0u) << c.what << ": " << result.out;
    EXPECT_NE(result.out.find(c.in_failure), std::string::npos) << c.what << ": " << result.out;
    EXPECT_EQ(result.err, c.on_stderr) << c.what;
    EXPECT_EQ(result.printers[0].received, "") << c.what;
  }
}

TEST(WifiAutoconnect, WithoutHostToolsTheLookupFails) {
  // Left empty, so the search path holds neither tool, whatever the machine running the test has
  // installed.
  tools::ToolDir tools;
  sim::RunResult result = run_tagpush({joining_printer()}, {"-wifi", "autoconnect"}, tools);
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.out, std::string(kFailed) +
                            "Cannot look up the host's Wi-Fi network: neither networksetup "
                            "(macOS) nor nmcli (NetworkManager) is on the search path\n");
  EXPECT_EQ(result.printers[0].received, "");
}

// A name that cannot be quoted in the script is refused after both lookups, before sending,
// and the password looked up stays secret.
TEST(WifiAutoconnect, ARefusedHostNetworkNameKeepsThePasswordSecret) {
  tools::ToolDir tools;
  tools.add("networksetup",
            {{kListPorts, kPorts}, {airport("en2"), "Current Wi-Fi Network: Bob's \"Net\"\n"}});
  tools.add("security", {{keychain("Bob's \"Net\""), "pw-bobs-secret\n"}});
  sim::RunResult result = run_tagpush({joining_printer()}, {"-wifi", "autoconnect"}, tools);
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.out.rfind(kFailed, 0), 0u) << result.out;
  // One call shows that the password had been fetched by the time the name was refused; without it
  // the secrecy check below would prove nothing.
  EXPECT_EQ(tools.calls("security").size(), 1u);
  EXPECT_EQ(result.printers[0].received, "");
  EXPECT_FALSE(printed(result, "pw-bobs-secret"));
}

TEST(WifiAutoconnect, NoAddressAfterJoiningIsAFailedConnection) {
  tools::ToolDir tools;
  tools.add("nmcli", {{kWifiList, "*:Home\n"},
                      {kProfiles, "w-1:802-11-wireless\n"},
                      {profile_ssid("w-1"), "Home\n"},
                      {profile_psk("w-1"), "pw-home-77\n"}});
  sim::RunResult result = run_tagpush({wifi_printer("WIFI CONNECTION", "+OK=0.0.0.0\r\nWIRESET")},
                                      {"-wifi", "autoconnect", "ignored"}, tools);
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.out, std::string(kSent) + "Failed to connect to Label Printer\n");
  EXPECT_EQ(result.printers[0].received, script_for("Home", "pw-home-77"));
  EXPECT_FALSE(printed(result, "pw-home-77"));
}

}  // namespace
