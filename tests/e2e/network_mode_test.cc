// The network mode through the built program, against simulated network printers on loopback
// addresses (and no USB printer).
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "net_e2e_support.h"
#include "net_printer.h"
#include "usb_e2e_support.h"

namespace e2e {
namespace {

using net_steps::data;
using net_steps::gap;
using net_steps::reset;
using net_steps::take;
using sim::NetAnswer;
using sim::NetPort;
using sim::NetPrinter;
using sim::NetPrinterSpec;

TEST(NetworkMode, PrinterIdentifiedBySerialGetsTheLabelByteForByte) {
  struct Case {
    NetAnswer serial;
    std::string model;
    std::string serial_number;
  };
  const Case cases[] = {
      {sim::answer_and_close("SERIAL = 4817R0012W\r\n"), "4817R", "4817R0012W"},
      // Left open after the answer: the quiet period ends the read instead of the close.
      {sim::answer_and_wait("SERIAL = 4817R0012W\r\n"), "4817R", "4817R0012W"},
      {sim::answer_and_close("=  X4817G4817T1P = 99"), "4817T", "X4817G4817T1P"},
      {sim::answer_and_close("SERIAL = 77E"), "Unknown", "77E"},
  };
  const std::string label = "^XA\r\n^FO50,50^FDHi^FS\r\n^XZ\r\n";  // CR LF kept as it is
  TempFile file(label);
  for (const Case& c : cases) {
    until_steady([&] {
      NetPrinter printer({.serial = c.serial});
      sim::RunResult run = run_ip({printer.address()}, file.path());
      if (!answered_steadily({&printer})) return false;
      EXPECT_EQ(run.out, sent(label.size(), c.model, c.serial_number));
      EXPECT_EQ(run.err, "");
      EXPECT_EQ(run.exit_status, 0);
      EXPECT_EQ(received(printer), (std::vector<std::string>{kSerialLine, label}));
      return true;
    });
  }
}

TEST(NetworkMode, LabelWithoutFinalLineFeedGetsOneAndBinaryBytesPassUnchanged) {
  std::string big;
  for (int i = 0; i < (1 << 20); ++i) big += static_cast<char>(i * 7 % 256);
  big.back() = 'x';
  const std::pair<std::string, std::string> cases[] = {
      {"", "\n"},
      {"^XA^XZ", "^XA^XZ\n"},
      {"^XA^XZ\n", "^XA^XZ\n"},
      {big, big + "\n"},
  };
  for (const auto& [content, payload] : cases) {
    TempFile file(content);
    until_steady([&] {
      NetPrinter printer({.serial = sim::answer_and_close("SERIAL = 1W\r\n")});
      sim::RunResult run = run_ip({printer.address()}, file.path());
      if (!answered_steadily({&printer})) return false;
      EXPECT_EQ(run.out, sent(payload.size(), "Unknown", "1W"));
      EXPECT_EQ(run.exit_status, 0);
      std::vector<std::string> connections = received(printer);
      EXPECT_EQ(connections.size(), 2u);
      EXPECT_TRUE(connections.size() == 2 && connections[1] == payload)
          << "payload of " << content.size() << " bytes differs";
      return true;
    });
  }
}

TEST(NetworkMode, FallbackIdentifiesByConfigurationDump) {
  struct Case {
    std::string serial_answer;
    std::string dump;
    std::string model;
  };
  const Case cases[] = {
      // Not a network serial, but its model code counts when the dump names none.
      {"SERIAL = 4817R0012X\r\n", "Kestova label printer\r\n", "4817R"},
      {"SERIAL = 4817R0012w\r\n", "made by kestova\r\n", "4817R"},
      // The dump's own code wins, tried 4817G before 4817T.
      {"SERIAL = 4817R0012X\r\n", "KESTOVA 4817T 4817G", "4817G"},
      // No "=" or only white space after it: the model is still unknown when the fallback begins.
      {"4817R0012W\r\n", "KeStOvA", "Unknown"},
      {"SERIAL =   \r\n", "Kestova 6392m", "6392M"},
  };
  TempFile file("^XA^XZ\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.serial_answer + " / " + c.dump);
    until_steady([&] {
      NetPrinter printer({.serial = sim::answer_and_close(c.serial_answer),
                          .config = sim::answer_and_close(c.dump)});
      sim::RunResult run = run_ip({printer.address()}, file.path());
      if (!answered_steadily({&printer})) return false;
      EXPECT_EQ(run.out, sent(7, c.model, "00000000000011"));
      EXPECT_EQ(run.exit_status, 0);
      EXPECT_EQ(received(printer),
                (std::vector<std::string>{kSerialLine, kConfigLine, "^XA^XZ\n"}));
      return true;
    });
  }
}

TEST(NetworkMode, PrinterWithoutTheMakersWordIsTurnedAway) {
  TempFile file("^XA^XZ\n");
  for (const NetAnswer& dump :
       {sim::answer_and_close(""), sim::silence(), sim::answer_and_close("ACME 4817G\r\n")}) {
    until_steady([&] {
      NetPrinter printer({.serial = sim::answer_and_close("SERIAL = 4817R1X\r\n"), .config = dump});
      sim::RunResult run = run_ip({printer.address()}, file.path());
      if (!answered_steadily({&printer})) return false;
      EXPECT_EQ(run.out, kTurnedAway);
      EXPECT_EQ(run.err, "");
      EXPECT_EQ(run.exit_status, 1);
      EXPECT_EQ(received(printer), (std::vector<std::string>{kSerialLine, kConfigLine}));
      return true;
    });
  }
}

TEST(NetworkMode, SilentOrLatePrinterIsNotReachedWithoutAFailureLine) {
  TempFile file("^XA^XZ\n");
  const NetAnswer answers[] = {
      sim::silence(),
      sim::answer_and_close(""),                              // closes at once, says nothing
      NetAnswer{{gap(400), data("SERIAL = 1W\r\n")}, false},  // begins after the quiet period
  };
  for (const NetAnswer& answer : answers) {
    NetPrinter printer({.serial = answer});
    sim::RunResult run = run_ip({printer.address()}, file.path());
    EXPECT_EQ(run.out, kNotReached);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(received(printer), std::vector<std::string>{kSerialLine});
  }
}

TEST(NetworkMode, AnswerInPiecesIsJoinedBeforeDecoding) {
  // "é" is split across two pieces, and invalid bytes are dropped without a stand-in. The
  // answer as a whole takes longer than the quiet period; each gap is shorter.
  const NetAnswer answer{{data("SERIAL = \xC3"), gap(30), data("\xA9-4"), gap(30), data("8\xFF"),
                          gap(30), data("17"), gap(30), data("G"), gap(30), data("\x80W\r\n")},
                         false};
  TempFile file("^XA^XZ\n");
  until_steady([&] {
    NetPrinter printer({.serial = answer});
    sim::RunResult run = run_ip({printer.address()}, file.path());
    if (!answered_steadily({&printer})) return false;
    EXPECT_EQ(run.out, sent(7, "4817G", "\xC3\xA9-4817GW"));
    EXPECT_EQ(run.exit_status, 0);
    return true;
  });
}

TEST(NetworkMode, FailedExchangesPrintTheSystemsTextThenNotReached) {
  TempFile file("^XA^XZ\n");
  struct Case {
    std::string name;
    NetPrinterSpec printer_spec;
    std::string out;
    size_t connections;
    // Also right: on a busy machine 16 MiB through loopback can outlast the exchange's 10 s (the
    // exact bound is shown on the answer reader itself).
    std::string or_out = "";
  };
  const std::string big(size_t{16} << 20, 'K');
  const Case cases[] = {
      {"nothing listens", {.port = NetPort::kClosed}, failed(ECONNREFUSED) + kNotReached, 0},
      {"reset mid-answer",
       {.serial = NetAnswer{{data("SERIAL = 4817"), gap(30), reset()}, false}},
       failed(ECONNRESET) + kNotReached,
       1},
      {"reset in the dump",
       {.serial = sim::answer_and_close("SERIAL = 1X"),
        .config = NetAnswer{{data("KESTOVA"), gap(30), reset()}, false}},
       failed(ECONNRESET) + kNotReached,
       2},
      {"dump query refused",
       {.serial = sim::answer_and_close("SERIAL = 1X"), .accept_limit = 1},
       failed(ECONNREFUSED) + kNotReached,
       1},
      {"answer past 16 MiB",
       {.serial = sim::answer_and_close(big + "=1W")},
       "Failed to connect: the answer is larger than 16 MiB\n" + kNotReached,
       1,
       "Failed to connect: the printer's answer did not end within 10 s\n" + kNotReached},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    until_steady([&] {
      NetPrinter printer(c.printer_spec);
      sim::RunResult run = run_ip({printer.address()}, file.path());
      if (!answered_steadily({&printer})) return false;
      if (c.or_out.empty() || run.out != c.or_out) {
        EXPECT_EQ(run.out, c.out);
      }
      EXPECT_EQ(run.err, "");
      EXPECT_EQ(run.exit_status, 1);
      EXPECT_EQ(printer.connections().size(), c.connections);
      return true;
    });
  }
}

TEST(NetworkMode, AnswerThatNeverPausesFailsAtTheExchangeDeadline) {
  // A byte every 10 ms never leaves the quiet period (more than 0.1 s), so only the 10 s
  // deadline ends the exchange; had the answer ended, its serial would have identified the
  // printer. The printer drips at a real-time priority where the system allows it, so that a
  // busy machine keeps its pace (at a load of 12, a printer at the usual priority paused for
  // 0.1 to 0.5 s in each of five runs). The premise is judged by the quiet period itself: the
  // printer's record over-counts every silence, so one below 95 ms was shorter than tagpush's
  // quiet period.
  constexpr auto kBelowTheQuietPeriod = std::chrono::milliseconds(95);
  NetAnswer drip;
  for (char c : "SERIAL = 4817R0012W" + std::string(1500, ' ')) {
    drip.steps.push_back(data(std::string(1, c)));
    drip.steps.push_back(gap(10));
  }
  TempFile file("^XA^XZ\n");
  until_steady(
      [&] {
        NetPrinter printer({.serial = drip, .realtime = true});
        auto start = std::chrono::steady_clock::now();
        sim::RunResult run = run_ip({printer.address()}, file.path());
        std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (!answered_steadily({&printer}, kBelowTheQuietPeriod)) return false;
        EXPECT_EQ(run.out, "Failed to connect: the printer's answer did not end within 10 s\n" +
                               kNotReached);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.exit_status, 1);
        EXPECT_GE(took.count(), 10.0);
        EXPECT_EQ(received(printer), std::vector<std::string>{kSerialLine});
        return true;
      },
      5);
}

TEST(NetworkMode, ConnectToAnUnansweringHostTimesOutAfterTheLimit) {
  NetPrinter printer({.port = NetPort::kFullQueue});
  TempFile file("^XA^XZ\n");
  auto start = std::chrono::steady_clock::now();
  sim::RunResult run = run_ip({printer.address()}, file.path());
  std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(run.out, failed(ETIMEDOUT) + kNotReached);
  EXPECT_EQ(run.exit_status, 1);
  // The query's limit is a quarter of a second; the kernel alone would keep trying for minutes.
  EXPECT_GE(took.count(), 0.25);
  EXPECT_LT(took.count(), 10.0);
}

TEST(NetworkMode, EveryAddressIsServedInOrderAndTheStatusSaysWhetherAllWerePrinted) {
  TempFile file("^XA^XZ\n");
  until_steady([&] {
    NetPrinter closed({.port = NetPort::kClosed});
    NetPrinter good({.serial = sim::answer_and_close("SERIAL = 4817R5W\r\n")});
    NetPrinter other({.serial = sim::answer_and_close("SERIAL = 4817G6P\r\n")});
    sim::RunResult first_fails = run_ip({closed.address(), good.address()}, file.path());
    sim::RunResult all_printed =
        run_ip({good.address(), other.address(), good.address()}, file.path());
    const std::vector<std::string> good_received = received(good);
    // --serial selects nothing in this mode and leaves the status alone.
    sim::RunResult with_serial =
        tagpush({}, {"-f", file.path(), "--serial", "nothing", "--ip", other.address()});
    if (!answered_steadily({&good, &other})) return false;

    EXPECT_EQ(first_fails.out, failed(ECONNREFUSED) + kNotReached + sent(7, "4817R", "4817R5W"));
    EXPECT_EQ(first_fails.exit_status, 1);
    EXPECT_EQ(all_printed.out, sent(7, "4817R", "4817R5W") + sent(7, "4817G", "4817G6P") +
                                   sent(7, "4817R", "4817R5W"));
    EXPECT_EQ(all_printed.exit_status, 0);
    // The address given twice was served twice, after its first run's job.
    EXPECT_EQ(good_received, (std::vector<std::string>{kSerialLine, "^XA^XZ\n", kSerialLine,
                                                       "^XA^XZ\n", kSerialLine, "^XA^XZ\n"}));
    EXPECT_EQ(with_serial.out, sent(7, "4817G", "4817G6P"));
    EXPECT_EQ(with_serial.exit_status, 0);
    return true;
  });
}

TEST(NetworkMode, UnreadableFileEndsTheRunAtTheFirstIdentifiedPrinter) {
  TempFile file("^XA^XZ\n");
  until_steady([&] {
    NetPrinter closed({.port = NetPort::kClosed});
    NetPrinter first({.serial = sim::answer_and_close("SERIAL = 1W\r\n")});
    NetPrinter second({.serial = sim::answer_and_close("SERIAL = 2W\r\n")});
    sim::RunResult run =
        run_ip({closed.address(), first.address(), second.address()}, file.missing());
    if (!answered_steadily({&first})) return false;
    EXPECT_EQ(run.out, failed(ECONNREFUSED) + kNotReached);
    EXPECT_TRUE(run.err.starts_with("tagpush: ")) << run.err;
    EXPECT_NE(run.err.find(file.missing()), std::string::npos) << run.err;
    EXPECT_EQ(run.exit_status, 3);
    EXPECT_EQ(received(first), std::vector<std::string>{kSerialLine});
    EXPECT_TRUE(only_queried(second)) << "no address is printed to after the failure";
    return true;
  });
}

TEST(NetworkMode, FailingPrintConnectionEndsTheRunAfterTheReportLine) {
  TempFile file("^XA^XZ\n");
  // Larger than the kernel's socket buffers on both ends can hold, so the send is still going
  // when the reset comes; its first line arrives at once.
  std::string big = "^XA\n" + std::string(size_t{32} << 20, 'Z');
  TempFile big_file(big);
  struct Case {
    std::string name;
    NetPrinterSpec printer_spec;
    const TempFile& label;
    std::string out;
  };
  const Case cases[] = {
      {"refused",
       {.serial = sim::answer_and_close("SERIAL = 1W\r\n"), .accept_limit = 1},
       file,
       sent(7, "Unknown", "1W")},
      // The printer resets the print connection while a large label is still going out: the
      // write fails as an error, not as a deadly SIGPIPE.
      {"reset while sending",
       {.serial = sim::answer_and_close("SERIAL = 1W\r\n"), .print = NetAnswer{{reset()}, false}},
       big_file,
       sent(big.size() + 1, "Unknown", "1W")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    until_steady([&] {
      NetPrinter printer(c.printer_spec);
      NetPrinter next({.serial = sim::answer_and_close("SERIAL = 2W\r\n")});
      sim::RunResult run = run_ip({printer.address(), next.address()}, c.label.path());
      if (!answered_steadily({&printer})) return false;
      EXPECT_EQ(run.out, c.out);
      EXPECT_TRUE(run.err.starts_with("tagpush: ")) << run.err;
      EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
      EXPECT_EQ(run.exit_status, 3);
      EXPECT_TRUE(only_queried(next)) << "no address is printed to after the failure";
      return true;
    });
  }
}

TEST(NetworkMode, PrinterThatLeavesBeforeTakingTheWholeLabelFailsThePrint) {
  // 1000001 bytes go into the kernel's buffers at once, far more than the printer's window; the
  // printer takes 4 KiB after the first line and leaves 200 ms later, long after the last send.
  // Only the wait for its acknowledgement can tell that the label never arrived.
  const std::string label = "^XA\n" + std::string(1000000 - 4, 'Z');
  TempFile file(label);
  struct Case {
    std::string name;
    NetAnswer print;
  };
  const Case cases[] = {
      {"close", NetAnswer{{take(4096), gap(200)}, true}},
      {"reset", NetAnswer{{take(4096), gap(200), reset()}, false}},
      // Its end of stream first is no sign that it took the label.
      {"half-close, then reset",
       NetAnswer{{{sim::NetStep::Kind::kHalfClose, ""}, take(4096), gap(200), reset()}, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    until_steady([&] {
      NetPrinter printer({.serial = sim::answer_and_close("SERIAL = 1W\r\n"),
                          .print = c.print,
                          .receive_buffer = 64 << 10});
      NetPrinter next({.serial = sim::answer_and_close("SERIAL = 2W\r\n")});
      sim::RunResult run = run_ip({printer.address(), next.address()}, file.path());
      if (!answered_steadily({&printer})) return false;
      EXPECT_EQ(run.out, sent(1000001, "Unknown", "1W"));
      EXPECT_TRUE(
          run.err.starts_with("tagpush: Could not print to " + printer.address() + " port 9100: "))
          << run.err;
      // Its leaving is what fails the print, seen when it comes, not the stall after it.
      EXPECT_EQ(run.err.find(std::strerror(ETIMEDOUT)), std::string::npos) << run.err;
      EXPECT_EQ(run.exit_status, 3);
      std::vector<std::string> connections = received(printer);
      EXPECT_EQ(connections.size(), 2u);
      if (connections.size() == 2) {
        EXPECT_EQ(connections[1].size(), 4u + 4096u);
      }
      EXPECT_TRUE(only_queried(next)) << "no address is printed to after the failure";
      return true;
    });
  }
}

TEST(NetworkMode, SlowPrinterGetsTheWholeLabelWhenNoStallLastsTheLimit) {
  // 28 MiB taken at 4 MiB/s, in small pieces: 7 s in all, never 5 s without progress. Even
  // with the last 4.5 MiB waiting in the kernels' buffers (the sender's grows up to 4 MiB, the
  // printer's is kept small), taking the label lasts longer than the print connection's 5 s.
  const std::string label = "^XA\n" + std::string(size_t{28} << 20, 'Z') + "\n";
  TempFile file(label);
  until_steady([&] {
    NetPrinter printer({.serial = sim::answer_and_close("SERIAL = 1W\r\n"),
                        .print = NetAnswer{{take(label.size() - 4, 7000)}, false},
                        .receive_buffer = 256 << 10});
    sim::RunResult run = run_ip({printer.address()}, file.path());
    if (!answered_steadily({&printer})) return false;
    EXPECT_EQ(run.out, sent(label.size(), "Unknown", "1W"));
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exit_status, 0);
    std::vector<std::string> connections = received(printer);
    EXPECT_EQ(connections.size(), 2u);
    if (connections.size() == 2) {
      EXPECT_EQ(connections[1].size(), label.size());
      EXPECT_TRUE(connections[1] == label) << "the label arrived changed";
    }
    return true;
  });
}

TEST(NetworkMode, AttachedUsbPrintersAreOnlyEnumerated) {
  TempFile file("^XA^XZ\n");
  until_steady([&] {
    NetPrinter network({.serial = sim::answer_and_close("SERIAL = 4817R5W\r\n")});
    sim::RunResult run =
        tagpush({printer("K1W"), printer("K2")}, {"-f", file.path(), "--ip", network.address()});
    if (!answered_steadily({&network})) return false;
    EXPECT_EQ(run.out, sent(7, "4817R", "4817R5W"));
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.printers.size(), 2u);
    for (const sim::UsbPrinterRecord& record : run.printers) {
      EXPECT_FALSE(touched_beyond_discovery(record));
      EXPECT_EQ(record.received, "");
    }
    return true;
  });
}

TEST(NetworkMode, WithoutAFilePathNothingIsAsked) {
  NetPrinter printer({.serial = sim::answer_and_close("SERIAL = 1W\r\n")});
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--ip", printer.address()},
        std::vector<std::string>{"-f", "", "--ip", printer.address()},
        std::vector<std::string>{"-i", printer.address(), printer.address(), "-f", ""}}) {
    sim::RunResult run = tagpush({}, args);
    EXPECT_EQ(run.out, "Please add a file path with -f\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exit_status, 1);
  }
  EXPECT_TRUE(printer.connections().empty());
}

}  // namespace
}  // namespace e2e
