// The network print connection through the built program: a print is done as soon as the
// printer's TCP has acknowledged every byte, whatever the printer does after that (it resets,
// closes, or keeps its side open), and the next address is served. A printer that takes only
// part of a label larger than its window and then leaves still fails the print: see
// NetworkMode.PrinterThatLeavesBeforeTakingTheWholeLabelFailsThePrint. A print that fails (a
// stall, a stop signal) ends with a reset, so that the printer never gets the rest of the label
// nor an end of stream; a printer that answers on the connection is read until its end.
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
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

NetStep await_collection() {
  return {NetStep::Kind::kAwaitCollection, ""};
}
NetStep answer(std::string bytes) {
  return {NetStep::Kind::kData, std::move(bytes)};
}
NetStep take(size_t bytes) {
  return {NetStep::Kind::kTake, "", 0, bytes};
}

// Sends `signal` to every process whose parent is this one: the program under test, the only
// child while a run goes on (its printers are threads of this process).
void signal_children(int signal) {
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) {
    ADD_FAILURE() << "cannot list /proc";
    return;
  }
  while (const dirent* entry = ::readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    if (pid <= 0 || *end != '\0') continue;
    std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
    std::string line;
    std::getline(stat, line);
    // pid (name) state ppid ...: the name may hold spaces and parentheses, so from its end.
    const size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    long parent = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %ld", &state, &parent) == 2 &&
        parent == ::getpid()) {
      ::kill(static_cast<pid_t>(pid), signal);
    }
  }
  ::closedir(proc);
}

// A label of `size` bytes, ending in a line feed so that none is added.
std::string label_of(size_t size) {
  std::string label = "^XA\n";
  for (size_t i = 0; label.size() < size - 4; ++i) label += static_cast<char>('A' + i % 26);
  return label + "^XZ\n";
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

TEST(PrintConnection, FailedPrintEndsWithAResetAndNothingMoreReachesThePrinter) {
  // A 4 MiB label into a printer with a small window, which takes 64 KiB, then stops reading
  // until the run is over. tagpush fails there (its stall limit, or a stop signal sent then); the
  // printer then reads what its own kernel holds, and must meet a reset: never the rest of the
  // label, which the system would otherwise go on delivering, nor an end of stream after it.
  const std::string label = label_of(std::size_t{4} << 20);
  constexpr size_t kTaken = 64 << 10;
  struct Case {
    std::string name;
    int signal;  // sent to tagpush once the printer has taken kTaken bytes; 0: none, it stalls
  };
  const Case cases[] = {
      {"the printer stalls past the limit", 0},
      {"SIGTERM", SIGTERM},
      {"SIGINT", SIGINT},
      {"SIGHUP", SIGHUP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFile file(label);
    std::vector<NetStep> steps{take(kTaken)};
    if (c.signal != 0) {
      steps.push_back({NetStep::Kind::kCall, "", 0, 0, [&] { signal_children(c.signal); }});
    }
    steps.push_back(await_collection());
    NetFleetRun net = run_with_steady_printers(
        {{.serial = sim::answer_and_close("SERIAL = 1W\r\n"),
          .print = NetAnswer{steps, false},
          .receive_buffer = 64 << 10}},
        {TAGPUSH_BINARY, "-f", file.path(), "--ip", "{ip1}"});
    if (c.signal == 0) {
      EXPECT_EQ(net.run.exit_status, 3);
      EXPECT_EQ(net.run.err, "tagpush: Could not print to " + net.addresses[0] +
                                 " port 9100: " + std::strerror(ETIMEDOUT) + "\n");
    } else {
      EXPECT_EQ(net.run.signal, c.signal) << "status " << net.run.exit_status << ": " << net.run.err;
    }
    ASSERT_EQ(net.connections[0].size(), 2u);
    const sim::NetConnection& print = net.connections[0][1];
    EXPECT_STREQ(sim::ending_word(print.ending), sim::ending_word(sim::NetEnding::kReset));
    // Its first line, what it had taken, and what its kernel held when tagpush had gone: not one
    // byte more came.
    EXPECT_EQ(print.received_count, label.find('\n') + 1 + kTaken + print.held_when_collected);
    EXPECT_LT(print.received_count, label.size());
    EXPECT_TRUE(label.starts_with(print.received)) << "the printer got other bytes";
  }
}

TEST(PrintConnection, PrinterThatAnswersOnTheConnectionIsReadSoItsAnswerMeetsNoReset) {
  // A status request early in a 1 MiB label: the printer answers it as it reads it, before it
  // can have acknowledged the rest (its window is small), then reads to the end of the stream and
  // says more (its answer's last line). tagpush reads what it sends until its end or a short
  // silence, so that the answer is taken and the printer sees an ordinary end: no reset, which
  // some printers take for the end of the job. A printer that has sent nothing by then is not
  // waited for: one that keeps its side open until the run is over sees an ordinary end, and one
  // that answers only 0.3 s after the end of the stream finds tagpush gone (its answer meets a
  // reset, whichever came first on a busy machine: tagpush's close, or the unread answer).
  std::string label = "^XA\n~HS\n";
  label += label_of(std::size_t{1} << 20);
  struct Case {
    std::string name;
    NetAnswer print;
    sim::NetEnding ending;  // as the printer saw it
  };
  const Case cases[] = {
      {"answers the status request",
       NetAnswer{{take_through("~HS"), answer("\x02" "030,0,0,1245,000,0,0,0,000,0,0,0\x03\r\n"),
                  take_to_end(), answer("\x02" "1234,0\x03\r\n"), await_collection()},
                 true},
       sim::NetEnding::kEndOfStream},
      {"sends nothing and keeps its side open", NetAnswer{{take_to_end(), await_collection()}, true},
       sim::NetEnding::kEndOfStream},
      {"says nothing until 0.3 s after the end of the stream",
       NetAnswer{{take_to_end(), hold(300), answer("late\r\n"), await_collection()}, true},
       sim::NetEnding::kEndOfStreamThenReset},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFile file(label);
    NetFleetRun net = run_with_steady_printers(
        {{.serial = sim::answer_and_close("SERIAL = 1W\r\n"),
          .print = c.print,
          .receive_buffer = 64 << 10}},
        {TAGPUSH_BINARY, "-f", file.path(), "--ip", "{ip1}"});
    EXPECT_EQ(net.run.out, sent(label.size(), "Unknown", "1W"));
    EXPECT_EQ(net.run.err, "");
    EXPECT_EQ(net.run.exit_status, 0);
    ASSERT_EQ(net.connections[0].size(), 2u);
    const sim::NetConnection& print = net.connections[0][1];
    EXPECT_TRUE(print.received == label) << "the printer's label";
    EXPECT_STREQ(sim::ending_word(print.ending), sim::ending_word(c.ending));
  }
}

}  // namespace
}  // namespace e2e
