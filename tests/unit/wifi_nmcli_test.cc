/*
 * Checks the parsers for nmcli's terse output, where colons part the fields and a backslash
 * escapes a colon or backslash inside one. Line splitting is tested first, then the lookups that
 * read whole listings, and last the reading of a lone value.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "wifi/nmcli_tools.h"

namespace tagpush::wifi::nmcli {
namespace {

TEST(NmcliTerse, SplitsAtUnescapedColonsAndUnescapes) {
  // Escapes are read left to right: the text a\\:b is an escaped backslash and then a real
  // separator, giving "a\" and "b". A backslash with nothing after it is kept.
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"*:Home", {"*", "Home"}},
      {":Home", {"", "Home"}},
      {"*:Guest\\:5G", {"*", "Guest:5G"}},
      {"*:back\\\\slash", {"*", "back\\slash"}},
      {"*:ends in backslash\\\\", {"*", "ends in backslash\\"}},
      {"a\\\\:b", {"a\\", "b"}},
      {"a:b:c", {"a", "b", "c"}},
      {"", {""}},
      {"lone\\", {"lone\\"}},
  };
  for (const auto& [line, fields] : cases) EXPECT_EQ(split_terse_line(line), fields) << line;
}

TEST(NmcliWifiList, GivesTheNetworkMarkedInUse) {
  // A marked row with an empty name gives "", not nullopt.
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {" :Neighbour\n*:Home\n :Other\n", "Home"},
      {"*:Caf\\:e  \n", "Caf:e"},
      {" :Neighbour\n :Other\n", std::nullopt},
      {"", std::nullopt},
      {"*:\n", ""},
  };
  for (const auto& [listing, name] : cases) EXPECT_EQ(network_in_use(listing), name) << listing;
}

TEST(NmcliConnections, ListsTheWifiProfilesInOrder) {
  EXPECT_EQ(wifi_profiles("u-1:802-3-ethernet\nu-2:802-11-wireless\nu-3:vpn\n"
                          "u-4:802-11-wireless\n"),
            (std::vector<std::string>{"u-2", "u-4"}));
  EXPECT_TRUE(wifi_profiles("").empty());
}

TEST(NmcliValues, TakesTheValueWithoutItsLineFeedTrimmed) {
  // Unlike the listing fields, a single value is not unescaped: its backslash stays.
  EXPECT_EQ(single_value("secret:with\\colon\n"), "secret:with\\colon");
  EXPECT_EQ(single_value("  padded \n"), "padded");
  EXPECT_EQ(single_value("\n"), "");
  EXPECT_EQ(single_value(""), "");
}

}  // namespace
}  // namespace tagpush::wifi::nmcli
