// The network print connection through the built program: a print is done as soon as the
// printer's TCP has acknowledged every byte, whatever the printer does after that (it resets,
// closes, or keeps its side open), and the next address is served. A printer that takes only
// part of a label larger than its window and then leaves still fails the print: see
// NetworkMode.PrinterThatLeavesBeforeTakingTheWholeLabelFailsThePrint.
#include <string>
#include <vector>

#include "net_e2e_support.h"
#include "net_printer.h"
#include "steady_net_run.h"
#include "usb_e2e_support.h"

namespace e2e {
namespace {

using sim::NetAnswer;
using sim::NetStep;

NetStep take_through(std::string marker) {
  return {NetStep::Kind::kTakeThrough, std::move(marker)};
}
NetStep take_to_end() {
  return {NetStep::Kind::kTakeToEnd, ""};
}
NetStep await_data() {
  return {NetStep::Kind::kAwaitData, ""};
}
NetStep acknowledge() {
  return {NetStep::Kind::kAcknowledge, ""};
}
NetStep half_close() {
  return {NetStep::Kind::kHalfClose, ""};
}
NetStep hold(int ms) {
  return {NetStep::Kind::kGap, "", ms};
}
NetStep reset() {
  return {NetStep::Kind::kReset, ""};
}

const sim::NetPrinterSpec kNextPrinter{.serial = sim::answer_and_close("SERIAL = 2W\r\n")};

TEST(PrintConnection, PrinterThatAcknowledgedEveryByteHasTheLabelWhateverItDoesThen) {
  // Small, with no final line feed: tagpush appends one, which goes out after the rest.
  const std::string small = "^XA\n^FO20,20^FDtagpush^FS\n^XZ";
  std::string large = "^XA\n";
  for (std::size_t i = 0; large.size() < (std::size_t{1} << 20); ++i) {
    large += static_cast<char>('A' + i % 26);
  }
  large += "^XZ";
  struct Case {
    std::string name;
    const std::string& label;
    NetAnswer print;
    std::string taken;  // what the printer's program read
  };
  const Case cases[] = {
      // Its kernel answers the close with a reset, for the line feed it left unread.
      {"reads through ^XZ and closes with the line feed unread", small,
       NetAnswer{{take_through("^XZ"), await_data()}, true}, small},
      {"reads everything, then closes abortively (a reset)", large,
       NetAnswer{{take_to_end(), acknowledge(), reset()}, false}, large + "\n"},
      {"half-closes first, reads everything, then resets", large,
       NetAnswer{{half_close(), take_to_end(), acknowledge(), reset()}, false}, large + "\n"},
      {"reads everything and closes", large, NetAnswer{{take_to_end()}, true}, large + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFile file(c.label);
    NetFleetRun net = run_with_steady_printers(
        {{.serial = sim::answer_and_close("SERIAL = 1W\r\n"), .print = c.print}, kNextPrinter},
        {TAGPUSH_BINARY, "-f", file.path(), "--ip", "{ip1}", "{ip2}"});
    EXPECT_EQ(net.run.out, sent(c.label.size() + 1, "Unknown", "1W") +
                               sent(c.label.size() + 1, "Unknown", "2W"));
    EXPECT_EQ(net.run.err, "");
    EXPECT_EQ(net.run.exit_status, 0);
    // The serial query, then the label.
    const std::vector<sim::NetConnection>& printer = net.connections[0];
    const std::vector<sim::NetConnection>& next = net.connections[1];
    EXPECT_TRUE(printer.size() == 2 && printer[1].received == c.taken) << "the printer's label";
    EXPECT_TRUE(next.size() == 2 && next[1].received == c.label + "\n") << "the next address";
  }
}

TEST(PrintConnection, PrinterThatKeepsItsSideOpenDoesNotHoldTheRun) {
  // Each printer reads the label to its end and then keeps its side open for 4 s. tagpush is
  // done with each one at its acknowledgement and goes on at once: the run ends while the
  // printers still hold their connections. Waiting for their close, or 2 s at each, would take
  // 12 s or more; the bound is half of that, which leaves a busy machine room.
  constexpr int kPrinters = 6;
  const std::string label = "^XA\n^FO20,20^FDtagpush^FS\n^XZ\n";
  TempFile file(label);
  std::vector<sim::NetPrinterSpec> printers;
  std::vector<std::string> argv{TAGPUSH_BINARY, "-f", file.path(), "--ip"};
  for (int i = 1; i <= kPrinters; ++i) {
    printers.push_back({.serial = sim::answer_and_close("SERIAL = " + std::to_string(i) + "W\r\n"),
                        .print = NetAnswer{{take_to_end(), hold(4000)}, true}});
    argv.push_back("{ip" + std::to_string(i) + "}");
  }
  NetFleetRun net = run_with_steady_printers(printers, argv);
  std::string out;
  for (int i = 1; i <= kPrinters; ++i) {
    out += sent(label.size(), "Unknown", std::to_string(i) + "W");
  }
  EXPECT_EQ(net.run.out, out);
  EXPECT_EQ(net.run.err, "");
  EXPECT_EQ(net.run.exit_status, 0);
  for (const std::vector<sim::NetConnection>& connections : net.connections) {
    ASSERT_EQ(connections.size(), 2u);
    EXPECT_EQ(connections[1].received, label);
  }
  EXPECT_LT(net.took.count(), kPrinters * 2.0 / 2) << "waited for the printers' close";
  EXPECT_GT(net.connections.back()[1].ended, net.ended) << "the last printer had closed first";
}

}  // namespace
}  // namespace e2e
