/*
 * Checks that resolve_ipv4 turns dotted text and a host name into an IPv4 socket address,
 * comparing each result in its full dotted form.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "net/resolve.h"

namespace tagpush::net {
namespace {

std::string dotted(const sockaddr_in& address) {
  // Zeroed, so the result is an empty string if inet_ntop fails and writes nothing.
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
  return text;
}

TEST(NetResolve, DottedAddressesNeedNoLookup) {
  // In a two-part address the last number fills the remaining three bytes, hence 127.1 gives
  // 127.0.0.1.
  const std::pair<std::string, std::string> cases[] = {
      {"127.0.0.1", "127.0.0.1"},
      {"127.12.34.56", "127.12.34.56"},
      {"127.1", "127.0.0.1"},  // the classic short form
  };
  for (const auto& [typed, expected] : cases) {
    sockaddr_in address = resolve_ipv4(typed, 9100);
    EXPECT_EQ(address.sin_family, AF_INET);
    // The port is stored in network byte order, so it is converted back before comparing.
    EXPECT_EQ(ntohs(address.sin_port), 9100);
    EXPECT_EQ(dotted(address), expected) << typed;
  }
}

TEST(NetResolve, HostNameFromTheHostsFile) {
  // Only where the hosts file names localhost, so that no query leaves the machine.
  std::ifstream hosts("/etc/hosts");
  std::string line;
  bool listed = false;
  while (std::getline(hosts, line)) {
    std::istringstream words(line);
    std::string address, name;
    words >> address;
    while (words >> name) listed = listed || (address == "127.0.0.1" && name == "localhost");
  }
  if (!listed) GTEST_SKIP() << "/etc/hosts does not map localhost to 127.0.0.1";
  EXPECT_EQ(dotted(resolve_ipv4("localhost", 9100)), "127.0.0.1");
}

}  // namespace
}  // namespace tagpush::net
