/*
 * Checks two parsers of macOS tool output on fixed strings, without running a tool. One walks the
 * blocks of a hardware port listing to find the Wi-Fi device, the other cuts the network name out
 * of a one-line status. Both keep "nothing found" (nullopt) apart from "found but empty" (an empty
 * string), and the tables cover both outcomes.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "common/error.h"
#include "wifi/macos_tools.h"

namespace tagpush::wifi::macos {
namespace {

struct PortsCase {
  const char* what;
  std::string listing;
  // nullopt means no counting block had a Device line; an empty string means one had it with no
  // value.
  std::optional<std::string> device;
};

TEST(MacosPorts, PicksTheDeviceOfTheLastWifiBlockWithADeviceLine) {
  // Each counting block with a Device line replaces the earlier result, so the last one wins. With
  // a single line feed between them, the Ethernet and Wi-Fi entries form one block: it counts
  // because it mentions Wi-Fi, yet its first Device line gives en0.
  const PortsCase cases[] = {
      {"one Wi-Fi block",
       "Hardware Port: Ethernet\nDevice: en0\nEthernet Address: aa\n\n"
       "Hardware Port: Wi-Fi\nDevice: en1\nEthernet Address: bb\n",
       "en1"},
      {"the later of two Wi-Fi blocks",
       "Hardware Port: Wi-Fi\nDevice: en1\n\nHardware Port: Wi-Fi\nDevice: en2\n", "en2"},
      {"an AirPort block counts",
       "Hardware Port: AirPort\nDevice: en1\n\nHardware Port: Ethernet\nDevice: en0\n", "en1"},
      {"a later Wi-Fi block without Device changes nothing",
       "Hardware Port: Wi-Fi\nDevice: en1\n\nHardware Port: Wi-Fi\nEthernet Address: cc\n", "en1"},
      {"the first Device line of a block, the rest unread",
       "Hardware Port: Wi-Fi\nDevice: en3\nDevice: nope\nOther Device line without colon\n", "en3"},
      {"text after a second colon is dropped and white space trimmed",
       "Hardware Port: Wi-Fi\nDevice:  en4 \t: extra\n", "en4"},
      {"an empty value gives an empty name", "Hardware Port: Wi-Fi\nDevice:\n", ""},
      {"case counts in the block test", "Hardware Port: wi-fi\nDevice: en1\n", std::nullopt},
      {"a Device line outside counting blocks", "Hardware Port: Ethernet\nDevice: en0\n",
       std::nullopt},
      {"blocks are parted by two line feeds only",
       "Hardware Port: Ethernet\nDevice: en0\nHardware Port: Wi-Fi\nDevice: en1\n", "en0"},
      {"three line feeds leave a leading line feed in the next block",
       "Hardware Port: Ethernet\nDevice: en0\n\n\nHardware Port: Wi-Fi\nDevice: en5\n", "en5"},
      {"no output", "", std::nullopt},
  };
  for (const PortsCase& c : cases) {
    EXPECT_EQ(wifi_device_from_ports(c.listing), c.device) << c.what;
  }
}

TEST(MacosPorts, ADeviceLineWithoutColonInACountingBlockFails) {
  // A counting block whose Device line cannot be split is an error, not a missing device, so the
  // caller does not get nullopt here.
  EXPECT_THROW(wifi_device_from_ports("Hardware Port: Wi-Fi\nDevice en1\n"), Error);
  // Outside a counting block the same line is never looked at.
  EXPECT_EQ(wifi_device_from_ports("Hardware Port: Ethernet\nDevice en0\n"), std::nullopt);
}

TEST(MacosAirport, TakesTheNameBetweenTheFirstTwoColons) {
  // The label's text decides whether there is a name: the lower-case line has a colon and still
  // gives nullopt. The label may stand anywhere, but the name is always the second colon-separated
  // field, so "Note: Current Wi-Fi Network: Home" gives the label itself. The last case ends in
  // U+2003, which shows that trimming covers white space beyond ASCII.
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"Current Wi-Fi Network: Home\n", "Home"},
      {"Current Wi-Fi Network:   Cafe Wi-Fi  \n", "Cafe Wi-Fi"},
      {"Current Wi-Fi Network: Guest:5G\n", "Guest"},
      {"Current Wi-Fi Network: \n", ""},
      {"You are not associated with an AirPort network.\n", std::nullopt},
      {"current wi-fi network: Home\n", std::nullopt},
      {"Note: Current Wi-Fi Network: Home\n", "Current Wi-Fi Network"},
      {"Current Wi-Fi Network: Caf\xc3\xa9\xe2\x80\x83\n", "Caf\xc3\xa9"},
  };
  for (const auto& [output, name] : cases) {
    EXPECT_EQ(network_from_airport(output), name) << output;
  }
}

}  // namespace
}  // namespace tagpush::wifi::macos
