// The network print connection through the built program: a print counts as done when the
// printer has acknowledged every byte and closed its side; a printer that drops the label
// (closes with bytes unread, which its kernel answers with a reset) fails the print, whatever
// the label's size.
#include <chrono>
#include <string>
#include <vector>

#include "net_printer.h"
#include "steady_net_run.h"
#include "usb_e2e_support.h"

namespace e2e {
namespace {

using sim::NetAnswer;
using sim::NetStep;

NetStep take(std::size_t bytes) {
  return {NetStep::Kind::kTake, "", 0, bytes};
}
NetStep gap(int ms) {
  return {NetStep::Kind::kGap, "", ms};
}

std::string sent(std::size_t count) {
  return "Sent " + std::to_string(count) + " bytes to printer: Unknown, Serial=1W\n";
}

TEST(PrintConnection, PrinterThatDropsASmallLabelFailsThePrint) {
  // 100 KiB fit in the printer's receive window: every byte may be acknowledged before it
  // reads 4 KiB and closes, at once or a little later.
  const std::string label = "^XA\n" + std::string((100 << 10) - 4, 'Z');
  TempFile file(label);
  for (int pause_ms : {0, 200}) {
    SCOPED_TRACE(pause_ms);
    NetRun net = run_with_steady_printer({.serial = sim::answer_and_close("SERIAL = 1W\r\n"),
                                          .print = NetAnswer{{take(4096), gap(pause_ms)}, true}},
                                         {TAGPUSH_BINARY, "-f", file.path(), "--ip", "{ip}"});
    EXPECT_EQ(net.run.out, sent(label.size() + 1));
    EXPECT_TRUE(
        net.run.err.starts_with("tagpush: Could not print to " + net.address + " port 9100: "))
        << net.run.err;
    EXPECT_EQ(net.run.exit_status, 3);
    ASSERT_EQ(net.connections.size(), 2u);
    EXPECT_EQ(net.connections[1].received.size(), 4u + 4096u);
  }
}

TEST(PrintConnection, PrinterThatKeepsItsSideOpenIsDoneTwoSecondsAfterTheLastAcknowledgement) {
  // The printer takes every byte, then waits 12 s before it closes: the print ends after
  // the 2 s grace, not at the printer's close.
  const std::string label = "^XA\n^XZ\n";
  TempFile file(label);
  NetRun net = run_with_steady_printer({.serial = sim::answer_and_close("SERIAL = 1W\r\n"),
                                        .print = NetAnswer{{take(4), gap(12000)}, true}},
                                       {TAGPUSH_BINARY, "-f", file.path(), "--ip", "{ip}"});
  EXPECT_EQ(net.run.out, sent(label.size()));
  EXPECT_EQ(net.run.err, "");
  EXPECT_EQ(net.run.exit_status, 0);
  EXPECT_GE(net.took.count(), 2.0);
  EXPECT_LT(net.took.count(), 10.0) << "waited for the printer's close";
}

}  // namespace
}  // namespace e2e
