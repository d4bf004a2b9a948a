// The network print connection through the built program: a print counts as done when the
// printer has acknowledged every byte and closed its side; a printer that drops the label
// (closes with bytes unread, which its kernel answers with a reset) fails the print, whatever
// the label's size.
#include <chrono>
#include <string>
#include <vector>

#include "net_printer.h"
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
    sim::NetPrinter printer({.serial = sim::answer_and_close("SERIAL = 1W\r\n"),
                             .print = NetAnswer{{take(4096), gap(pause_ms)}, true}});
    sim::RunResult run = tagpush({}, {"-f", file.path(), "--ip", printer.address()});
    EXPECT_EQ(run.out, sent(label.size() + 1));
    EXPECT_TRUE(
        run.err.starts_with("tagpush: Could not print to " + printer.address() + " port 9100: "))
        << run.err;
    EXPECT_EQ(run.exit_status, 3);
    std::vector<sim::NetConnection> connections = printer.connections();
    ASSERT_EQ(connections.size(), 2u);
    EXPECT_EQ(connections[1].received.size(), 4u + 4096u);
  }
}

TEST(PrintConnection, PrinterThatKeepsItsSideOpenIsDoneTwoSecondsAfterTheLastAcknowledgement) {
  // The printer takes every byte, then waits 6 s before it closes: the print ends after the 2 s
  // grace, not at the printer's close.
  const std::string label = "^XA\n^XZ\n";
  TempFile file(label);
  sim::NetPrinter printer({.serial = sim::answer_and_close("SERIAL = 1W\r\n"),
                           .print = NetAnswer{{take(4), gap(6000)}, true}});
  auto start = std::chrono::steady_clock::now();
  sim::RunResult run = tagpush({}, {"-f", file.path(), "--ip", printer.address()});
  std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(run.out, sent(label.size()));
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_GE(took.count(), 2.0);
  EXPECT_LT(took.count(), 5.5) << "waited for the printer's close";
}

}  // namespace
}  // namespace e2e
