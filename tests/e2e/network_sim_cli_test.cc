// tagpush-sim with a network printer in its scenario.

#include <gtest/gtest.h>

#include <string>

#include "child_process.h"
#include "net_e2e_support.h"
#include "net_printer.h"
#include "usb_e2e_support.h"

namespace {

TEST(NetworkSimCli, ServesTheNetworkPrinterAndReportsIt) {
  // A machine busy enough to hold the simulator back past tagpush's quiet period makes tagpush
  // rightly find no answer; the report notes such a pause, and the run is made again.
  e2e::until_steady([&] {
    std::string address;
    {
      sim::NetPrinter probe({});  // a free address of this process's own, given up at once
      address = probe.address();
    }
    const e2e::TempFile scenario("network-printer " + address +
                                     "\n"
                                     "  answer serial\n"
                                     "    data \"SERIAL = 4817G77W\\r\\n\"\n"
                                     "    close\n",
                                 "network.scenario");
    const e2e::TempFile label("^XA^XZ\r\n");
    sim::ChildResult run = sim::run_child({TAGPUSH_SIM_BINARY, scenario.path(), "--",
                                           TAGPUSH_BINARY, "-f", label.path(), "--ip", address},
                                          sim::environment_with({}), {});
    if (const size_t paused = run.err.find(", its answer paused up to ");
        paused != std::string::npos) {
      const size_t line = run.err.rfind('\n', paused) + 1;  // npos + 1: the first line
      e2e::unsteady_note() =
          "tagpush-sim reported: " + run.err.substr(line, run.err.find('\n', paused) - line);
      return false;
    }
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.out, "Sent 8 bytes to printer: 4817G, Serial=4817G77W\n");
    EXPECT_NE(
        run.err.find("network printer 1: " + address +
                     " port 9100 (listening)\n"
                     "  2 connections made to it:\n"
                     "  connection 1: received 62 bytes:\n"
                     "    OUT \"SERIAL = \";GETSETTING$(\"SYSTEM\",\"INFORMATION\",\"SERIAL\")"
                     "\\r\\n\n"
                     "  connection 2: received 8 bytes:\n"
                     "    ^XA^XZ\\r\\n\n"),
        std::string::npos)
        << run.err;
    return true;
  });
}

}  // namespace
