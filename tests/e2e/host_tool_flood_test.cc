// A host tool that writes without end: tagpush stops reading at its cap, ends the tool and
// fails the lookup with a text that names the tool, instead of growing until memory runs out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/host_tool_calls.h"
#include "wifi_test_support.h"

namespace {

using namespace wifi_e2e;
using namespace tools::calls;

// Writes for ever, even after its reader has gone: only a kill ends it.
const std::string kFlood =
    "trap '' PIPE\n"
    "while :; do /usr/bin/yes 'flood flood flood flood flood flood flood'; done\n";

const std::string kPorts = "Hardware Port: Wi-Fi\nDevice: en1\n";

TEST(HostToolFlood, AFloodingToolFailsTheLookupAndIsEnded) {
  struct Case {
    const char* tool;
    bool macos;
  };
  const Case cases[] = {{"networksetup", true}, {"security", true}, {"nmcli", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool);
    tools::ToolDir tools;
    if (c.macos && std::string(c.tool) != "networksetup") {
      tools.add("networksetup",
                {{kListPorts, kPorts}, {airport("en1"), "Current Wi-Fi Network: Home\n"}});
    }
    tools.add_script(c.tool, kFlood);

    sim::RunOptions options;
    options.time_limit = std::chrono::seconds(60);
    std::vector<std::string> argv{TAGPUSH_BINARY, "-wifi", "autoconnect"};
    sim::RunResult result =
        sim::run({wifi_printer("WIFI", "+OK=10.0.0.9")}, argv, {{"PATH", tools.path()}}, options);

    EXPECT_EQ(result.exit_status, 1) << result.err;
    EXPECT_EQ(result.out, "Failed to send to Label Printer: The output of " + std::string(c.tool) +
                              " is larger than 1 MiB\n");
    EXPECT_EQ(result.printers[0].received, "");
    // Far below what an unbounded capture reaches in the same time (hundreds of MiB).
    EXPECT_LT(result.max_rss_kib, 128 * 1024);
  }
}

}  // namespace
