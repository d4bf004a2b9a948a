#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "../e2e/tools/host_tool_calls.h"
#include "../e2e/tools/host_tools.h"
#include "common/error.h"
#include "wifi/host_lookup.h"

namespace tagpush::wifi {
namespace {

using namespace tools::calls;

// Two Wi-Fi ports with another port between them, so that taking the last one (en2) differs from
// taking the first (en1).
const std::string kTwoWifiPorts =
    "\nHardware Port: Wi-Fi\nDevice: en1\nEthernet Address: aa\n\n"
    "Hardware Port: Thunderbolt Bridge\nDevice: bridge0\n\n"
    "Hardware Port: Wi-Fi\nDevice: en2\nEthernet Address: bb\n\n"
    "VLAN Configurations\n===================\n";

// Runs each test with only the stand-in tools of `tools` on the search path.
class HostLookup : public ::testing::Test {
 protected:
  void SetUp() override {
    // The value is copied into a string because the setenv that follows may invalidate the pointer
    // from getenv.
    if (const char* old = std::getenv("PATH")) old_path_ = old;
    ::setenv("PATH", tools.path().c_str(), 1);
  }
  // Also puts PATH back after tests that pointed it at a ToolDir of their own, which is gone by
  // then.
  void TearDown() override { ::setenv("PATH", old_path_.c_str(), 1); }

  // Turns the failure into text to search. If nothing is thrown, the placeholder contains none of
  // the expected fragments, so the test fails on it.
  std::string error_of_ssid() {
    try {
      get_ssid();
    } catch (const Error& error) {
      return error.what();
    }
    return "(no error)";
  }
  std::string error_of_password(const std::optional<std::string>& ssid) {
    try {
      get_wifi_password(ssid);
    } catch (const Error& error) {
      return error.what();
    }
    return "(no error)";
  }

  // GoogleTest builds a new fixture for each test, so the answers and recorded calls start out
  // empty.
  tools::ToolDir tools;

 private:
  std::string old_path_;
};

TEST_F(HostLookup, MacosAsksTheLastWifiDeviceForItsNetwork) {
  tools.add("networksetup", {{kListPorts, kTwoWifiPorts},
                             {airport("en2"), "Current Wi-Fi Network:  Home: 5 GHz \n"}});
  EXPECT_EQ(get_ssid(), "Home");
  // The order matters: the ports are listed first, and only the device found there is asked for
  // its network.
  EXPECT_EQ(tools.calls("networksetup"), (std::vector<Args>{kListPorts, airport("en2")}));
}

TEST_F(HostLookup, MacosGivesNoNameWhereTheToolsFindNone) {
  struct Case {
    const char* what;
    std::vector<tools::Answer> answers;
    size_t runs;
  };
  // A count of 1 means that the lookup gave up after the listing, without asking a device. In the
  // first and last cases the output is good but the exit status is not, so the status decides.
  const Case cases[] = {
      {"listing fails", {{kListPorts, kTwoWifiPorts, 1}}, 1},
      {"no Wi-Fi port", {{kListPorts, "Hardware Port: Ethernet\nDevice: en0\n"}}, 1},
      {"empty device", {{kListPorts, "Hardware Port: Wi-Fi\nDevice:   \n"}}, 1},
      {"not joined",
       {{kListPorts, kTwoWifiPorts},
        {airport("en2"), "You are not associated with an AirPort network.\n"}},
       2},
      {"network query fails",
       {{kListPorts, kTwoWifiPorts}, {airport("en2"), "Current Wi-Fi Network: Home\n", 4}},
       2},
  };
  for (const Case& c : cases) {
    // Each case gets its own directory, so its calls are counted from zero and no answers carry
    // over.
    tools::ToolDir dir;
    dir.add("networksetup", c.answers);
    ::setenv("PATH", dir.path().c_str(), 1);
    EXPECT_EQ(get_ssid(), std::nullopt) << c.what;
    EXPECT_EQ(dir.calls("networksetup").size(), c.runs) << c.what;
  }
}

TEST_F(HostLookup, MacosFailsOnOutputItCannotRead) {
  // The Device line lacks its colon. Output of an unexpected shape is an error, unlike the cases
  // above, where the tools simply have no name to give.
  tools.add("networksetup", {{kListPorts, "Hardware Port: Wi-Fi\nDevice en1\n"}});
  EXPECT_NE(error_of_ssid().find("Device line"), std::string::npos);

  tools::ToolDir bad;
  bad.add("networksetup",
          {{kListPorts, kTwoWifiPorts}, {airport("en2"), "Current Wi-Fi Network: Caf\xe9\n"}});
  ::setenv("PATH", bad.path().c_str(), 1);
  EXPECT_NE(error_of_ssid().find("not valid UTF-8"), std::string::npos);
}

TEST_F(HostLookup, MacosReadsTheKeychainPasswordTrimmed) {
  // Without any answers, networksetup serves only to select the macOS route; the password itself
  // comes from security.
  tools.add("networksetup", {});
  tools.add("security", {{keychain("Home Net"), "  pa ss:word \n"}});
  // Trimming touches the ends only; the space and the colon inside the password stay.
  EXPECT_EQ(get_wifi_password("Home Net"), "pa ss:word");
  EXPECT_EQ(tools.calls("security"), (std::vector<Args>{keychain("Home Net")}));
}

TEST_F(HostLookup, MacosPasswordFailureNamesTheCommandAndStatus) {
  tools.add("networksetup", {});
  tools.add("security", {{keychain("Home"), "", 44,
                          "security: The specified item could not be found in the keychain.\n"}});
  std::string error = error_of_password("Home");
  EXPECT_NE(error.find("security find-generic-password"), std::string::npos) << error;
  EXPECT_NE(error.find("44"), std::string::npos) << error;
}

// The lookup has to fail before it runs security or nmcli, whichever route it would take.
TEST_F(HostLookup, NoNameMeansNoPasswordAndNothingLookedUp) {
  tools.add("networksetup", {});
  tools.add("security", {});
  tools.add("nmcli", {});
  EXPECT_NE(error_of_password(std::nullopt), "(no error)");
  EXPECT_TRUE(tools.calls("security").empty());
  EXPECT_TRUE(tools.calls("nmcli").empty());
}

TEST_F(HostLookup, MacosToolsWinOverNmcliWhenBothAreThere) {
  tools.add("networksetup",
            {{kListPorts, kTwoWifiPorts}, {airport("en2"), "Current Wi-Fi Network: Mac\n"}});
  tools.add("nmcli", {{kWifiList, "*:Linux\n"}});
  EXPECT_EQ(get_ssid(), "Mac");
  EXPECT_TRUE(tools.calls("nmcli").empty());
}

TEST_F(HostLookup, WithoutEitherToolBothLookupsFail) {
  // security on its own does not select the macOS route, even with a fitting answer ready.
  tools.add("security", {{keychain("Home"), "secret"}});
  EXPECT_NE(error_of_ssid().find("neither networksetup"), std::string::npos);
  EXPECT_NE(error_of_password("Home").find("neither networksetup"), std::string::npos);
}

TEST_F(HostLookup, NmcliGivesTheNetworkInUse) {
  // The network in use is marked with an asterisk. nmcli escapes colons and backslashes in this
  // listing, so the name arrives as Guest\:5G\\x and has to be unescaped to Guest:5G\x.
  tools.add("nmcli", {{kWifiList, " :Neighbour\n*:Guest\\:5G\\\\x\n :Other\n"}});
  EXPECT_EQ(get_ssid(), "Guest:5G\\x");
}

TEST_F(HostLookup, NmcliGivesNoNameWithoutDeviceOrNetwork) {
  tools.add("nmcli", {{kWifiList, " :Neighbour\n :Other\n"}});
  EXPECT_EQ(get_ssid(), std::nullopt);
  tools::ToolDir no_device;
  // Exit status 10 with no device counts as having no name, the same result as a list without an
  // asterisk.
  no_device.add("nmcli", {{kWifiList, "", 10, "Error: No Wi-Fi device found.\n"}});
  ::setenv("PATH", no_device.path().c_str(), 1);
  EXPECT_EQ(get_ssid(), std::nullopt);
}

TEST_F(HostLookup, NmcliReadsThePasswordOfTheProfileForTheNetwork) {
  // The Ethernet profile e-1 is passed over by its type. w-1 is asked for its network name and
  // does not match, so the password is requested from w-2 alone.
  tools.add("nmcli", {{kProfiles, "e-1:802-3-ethernet\nw-1:802-11-wireless\nw-2:802-11-wireless\n"},
                      {profile_ssid("w-1"), "Other\n"},
                      {profile_ssid("w-2"), "Guest:5G\n"},
                      {profile_psk("w-2"), "s3cr:et\\\n"}});
  // Values asked for singly come unescaped: the colon in the name and the final backslash of the
  // password are taken literally, and only the line end is dropped.
  EXPECT_EQ(get_wifi_password("Guest:5G"), "s3cr:et\\");
  EXPECT_EQ(tools.calls("nmcli"), (std::vector<Args>{kProfiles, profile_ssid("w-1"),
                                                     profile_ssid("w-2"), profile_psk("w-2")}));
}

TEST_F(HostLookup, NmcliPasswordFailures) {
  struct Case {
    const char* what;
    std::vector<tools::Answer> answers;
    const char* expected;
  };
  // The cases stop one step further each time, from no matching profile to an empty secret to a
  // refused read; the last fails at the first command. A failing command is an error here, and the
  // message must carry its exit status.
  const Case cases[] = {
      {"no profile for the network",
       {{kProfiles, "w-1:802-11-wireless\n"}, {profile_ssid("w-1"), "Other\n"}},
       "no saved connection"},
      {"no stored secret",
       {{kProfiles, "w-1:802-11-wireless\n"},
        {profile_ssid("w-1"), "Home\n"},
        {profile_psk("w-1"), "\n"}},
       "no password"},
      {"reading refused",
       {{kProfiles, "w-1:802-11-wireless\n"},
        {profile_ssid("w-1"), "Home\n"},
        {profile_psk("w-1"), "", 1, "Error: not authorized.\n"}},
       "exit status 1"},
      {"NetworkManager not running", {{kProfiles, "", 8}}, "exit status 8"},
  };
  for (const Case& c : cases) {
    tools::ToolDir dir;
    dir.add("nmcli", c.answers);
    ::setenv("PATH", dir.path().c_str(), 1);
    std::string error = error_of_password("Home");
    EXPECT_NE(error.find(c.expected), std::string::npos) << c.what << ": " << error;
  }
}

}  // namespace
}  // namespace tagpush::wifi
