// Many network addresses within the means of one printer: the descriptors the process may open,
// and the memory that the printers' answers take.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "net_e2e_support.h"
#include "net_printer.h"
#include "usb_e2e_support.h"

namespace e2e {
namespace {

using net_steps::data;
using net_steps::flood;
using sim::NetAnswer;
using sim::NetPort;
using sim::NetPrinter;

const std::string kLabel = "^XA^XZ\n";

// The printers of a fleet, each made from its own setup.
std::vector<std::unique_ptr<NetPrinter>> fleet(const std::vector<sim::NetPrinterSpec>& setups) {
  std::vector<std::unique_ptr<NetPrinter>> printers;
  for (const sim::NetPrinterSpec& setup : setups) {
    printers.push_back(std::make_unique<NetPrinter>(setup));
  }
  return printers;
}

// Whether every printer kept the pace of its answer: a machine busy enough to hold a simulated
// printer back for longer than the quiet period (0.1 s) makes tagpush rightly take the pause for
// the answer's end, and such a run shows nothing about what a test checks; it is made again.
bool steady(const std::vector<std::unique_ptr<NetPrinter>>& printers) {
  return std::all_of(printers.begin(), printers.end(), [](const std::unique_ptr<NetPrinter>& p) {
    return answered_steadily(p->connections(), p->address());
  });
}
constexpr int kAttempts = 4;

// Runs the built program with `-f file --ip` and the printers' addresses, its limit of open
// descriptors set to `descriptors` (soft and hard) by the shell that starts it.
sim::RunResult run_with_descriptors(int descriptors, const std::string& file,
                                    const std::vector<std::unique_ptr<NetPrinter>>& printers) {
  std::vector<std::string> argv{
      "/bin/sh", "-c", "ulimit -n " + std::to_string(descriptors) + " && exec \"$@\"", "sh"};
  for (const std::string& word : tagpush_command()) argv.push_back(word);
  argv.insert(argv.end(), {"-f", file, "--ip"});
  for (const auto& printer : printers) argv.push_back(printer->address());
  sim::RunOptions options;
  // A guard against a hang: a run that waited for descriptors at every address would take
  // 10 s for each of them.
  options.time_limit = std::chrono::seconds(100);
  return sim::run({}, argv, {}, options);
}

TEST(NetworkLimits, AFleetLivesWithinTheDescriptorsItIsGiven) {
  // More printers than any of these limits allows connections at once (the queries of a window
  // start together); one refuses, and must still say so. A process that runs out of descriptors
  // would fail a printer ("Too many open files"), or the label file's open or a print would end
  // the run.
  constexpr int kPrinters = 40;
  constexpr int kRefusing = 5;
  std::vector<sim::NetPrinterSpec> setups;
  std::string expected;
  for (int i = 0; i < kPrinters; ++i) {
    if (i == kRefusing) {
      setups.push_back({.port = NetPort::kClosed});
      expected += failed(ECONNREFUSED) + kNotReached;
      continue;
    }
    const std::string serial = std::to_string(i) + "W";
    setups.push_back({.serial = sim::answer_and_close("SERIAL = " + serial + "\r\n")});
    expected += sent(kLabel.size(), "Unknown", serial);
  }
  TempFile file(kLabel);
  for (int descriptors : {16, 24, 40}) {
    SCOPED_TRACE("descriptors: " + std::to_string(descriptors));
    until_steady(
        [&] {
          std::vector<std::unique_ptr<NetPrinter>> printers = fleet(setups);
          sim::RunResult run = run_with_descriptors(descriptors, file.path(), printers);
          if (!steady(printers)) return false;
          EXPECT_EQ(run.out, expected);
          EXPECT_EQ(run.err, "");
          EXPECT_EQ(run.exit_status, 1);
          for (int i = 0; i < kPrinters; ++i) {
            if (i == kRefusing) continue;
            EXPECT_EQ(received(*printers[i]), (std::vector<std::string>{kSerialLine, kLabel})) << i;
          }
          return true;
        },
        kAttempts);
  }
}

// With the fewest descriptors that serve one address, many are served; with one fewer, none of
// them can be asked, and each fails at once with the reason instead of waiting for a descriptor
// that nothing of tagpush's own would close. A print never needs a descriptor more than its
// query did: at no limit does a query succeed and its print fail.
TEST(NetworkLimits, TooFewDescriptorsNeverFailAPrintAndNeverWaitInVain) {
  constexpr int kPrinters = 40;
  std::vector<sim::NetPrinterSpec> setups;
  std::string served;
  for (int i = 0; i < kPrinters; ++i) {
    const std::string serial = std::to_string(i) + "W";
    setups.push_back({.serial = sim::answer_and_close("SERIAL = " + serial + "\r\n")});
    served += sent(kLabel.size(), "Unknown", serial);
  }
  const std::vector<sim::NetPrinterSpec> one(setups.begin(), setups.begin() + 1);
  TempFile file(kLabel);
  // The limit that serves one address, found from below (what tagpush, libusb and the test's
  // preloads hold at the start differs from system to system). A run below it fails; one that
  // failed by chance at or above it (a machine busy enough to hold the printer back past the
  // quiet period) would put the limit too high, so the one below is tried again.
  auto serves_one = [&](int descriptors, int attempts) {
    SCOPED_TRACE("descriptors: " + std::to_string(descriptors));
    for (int attempt = 0; attempt < attempts; ++attempt) {
      std::vector<std::unique_ptr<NetPrinter>> printers = fleet(one);
      sim::RunResult run = run_with_descriptors(descriptors, file.path(), printers);
      if (run.exit_status == 0) return true;
      EXPECT_EQ(run.out.find("Sent "), std::string::npos)
          << "the query succeeded, then the print found no descriptor: " << run.out << run.err;
      EXPECT_NE(run.signal, SIGKILL) << "the run waited for a descriptor in vain";
    }
    return false;
  };
  int serving = 0;
  for (int descriptors = 4; descriptors <= 64 && serving == 0; ++descriptors) {
    if (serves_one(descriptors, 1)) serving = descriptors;
  }
  while (serving > 4 && serves_one(serving - 1, kAttempts)) --serving;
  ASSERT_GT(serving, 0) << "no limit up to 64 descriptors served one address";

  {
    SCOPED_TRACE("one descriptor fewer: " + std::to_string(serving - 1));
    std::vector<std::unique_ptr<NetPrinter>> printers = fleet(setups);
    sim::RunResult run = run_with_descriptors(serving - 1, file.path(), printers);
    std::string refused;
    for (int i = 0; i < kPrinters; ++i) refused += failed(EMFILE) + kNotReached;
    EXPECT_EQ(run.out, refused);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exit_status, 1);
  }
  {
    SCOPED_TRACE("the fewest that serve one: " + std::to_string(serving));
    std::vector<std::unique_ptr<NetPrinter>> printers;
    sim::RunResult run;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      printers = fleet(setups);
      run = run_with_descriptors(serving, file.path(), printers);
      if (steady(printers)) break;
    }
    EXPECT_EQ(run.out, served);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exit_status, 0);
  }
}

// A printer that answers a query with more than the largest answer (16 MiB), in pieces with
// short pauses: a reader that waits for more between them holds the answers of all such
// printers at once.
sim::NetPrinterSpec flooding_printer() {
  std::vector<sim::NetStep> steps;
  for (int mib = 0; mib < 17; ++mib) {
    steps.push_back(flood(size_t{1} << 20));
    steps.push_back(net_steps::gap(2));
  }
  return {.serial = NetAnswer{steps, true}};
}

TEST(NetworkLimits, ManyLargeAnswersTakeTheMemoryOfOne) {
  // The same run with one flooding printer and with many, each with a printer between them
  // whose configuration dump is large but within the limit of one answer: it must still be
  // read whole and printed to, however long it waits for the others' turns.
  constexpr int kMany = 12;
  const std::string large_dump_answer = sent(kLabel.size(), "6392M", "00000000000011");
  const std::string flooded = "Failed to connect: the answer is larger than 16 MiB\n" + kNotReached;
  TempFile file(kLabel);
  // In a sanitizer build, freed memory waits in a quarantine of up to 256 MiB before it is used
  // again, so the peak would count every answer ever read: tagpush reuses it at once here, as it
  // does in a plain build. The option means nothing to a program without the sanitizer.
  const char* sanitizer_options = std::getenv("ASAN_OPTIONS");
  const std::string reused = std::string(sanitizer_options ? sanitizer_options : "") +
                             (sanitizer_options && *sanitizer_options ? ":" : "") +
                             "quarantine_size_mb=0";
  ::setenv("ASAN_OPTIONS", reused.c_str(), 1);
  long one_peak_kib = 0;
  for (int flooding : {1, kMany}) {
    SCOPED_TRACE("flooding printers: " + std::to_string(flooding));
    std::vector<sim::NetPrinterSpec> setups;
    std::string expected;
    for (int i = 0; i < flooding; ++i) {
      if (i == flooding / 2) {
        setups.push_back(
            {.serial = sim::answer_and_close("SERIAL = X\r\n"),
             .config = NetAnswer{{data("KESTOVA 6392M\r\n"), flood(size_t{12} << 20)}, true}});
        expected += large_dump_answer;
      }
      setups.push_back(flooding_printer());
      expected += flooded;
    }
    until_steady(
        [&] {
          std::vector<std::unique_ptr<NetPrinter>> printers = fleet(setups);
          std::vector<std::string> argv{"-f", file.path(), "--ip"};
          for (const auto& printer : printers) argv.push_back(printer->address());
          sim::RunResult run = tagpush({}, argv);
          if (!steady(printers)) return false;
          // A machine so slow that 16 MiB outlasts an answer's 10 s fails a flooding printer by
          // its deadline instead: a failure all the same.
          const std::string slow = "the printer's answer did not end within 10 s";
          for (size_t at; (at = run.out.find(slow)) != std::string::npos;) {
            run.out.replace(at, slow.size(), "the answer is larger than 16 MiB");
          }
          EXPECT_EQ(run.out, expected);
          EXPECT_EQ(run.err, "");
          EXPECT_EQ(run.exit_status, 1);
          EXPECT_EQ(received(*printers[static_cast<size_t>(flooding / 2)]),
                    (std::vector<std::string>{kSerialLine, kConfigLine, kLabel}));
          std::printf("peak with %d flooding printers: %ld KiB\n", flooding, run.max_rss_kib);
          if (flooding == 1) {
            one_peak_kib = run.max_rss_kib;
          } else if (one_peak_kib > 0) {  // the case of one was steady
            // Held all at once, the answers would take 16 MiB each; the reading in turns lets
            // the others hold a quarter of that together while the first in line reads.
            EXPECT_LT(run.max_rss_kib, one_peak_kib + 48 * 1024) << "the answers were held at once";
          }
          return true;
        },
        kAttempts);
  }
}

}  // namespace
}  // namespace e2e
