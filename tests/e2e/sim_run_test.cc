// sim::run itself: the testbed the command sees, the order of the printers, time-outs, output
// capture, the time limit and cleaning up.

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "runner.h"

namespace {

// Calls sim::run with real commands and checks what it returns: exit status, both output streams
// and one record per simulated printer. Some tests start tagpush against printers made by
// printer(), often with this sample label, whose 94 bytes reappear in the expected output and
// transfers. Others run ordinary system tools, which makes output capture, environment and time
// limit testable without a printer. The last test repeats whole runs in this one process and
// compares descriptor and thread counts before and after.
const std::string kLabel = std::string(TAGPUSH_SOURCE_DIR) + "/examples/sample-label.zpl";

sim::UsbPrinterSpec printer(const std::string& product, const std::string& serial) {
  sim::UsbPrinterSpec printer_spec;
  printer_spec.product = product;
  printer_spec.serial = serial;
  return printer_spec;
}

// The count includes "." and "..", and for /proc/self/fd also the descriptor opendir itself holds.
// That does no harm where two counts are compared, as both carry the same surplus. A folder that
// can't be opened counts as 0.
int count_entries(const char* dir) {
  int count = 0;
  if (DIR* d = opendir(dir)) {
    while (readdir(d) != nullptr) ++count;
    closedir(d);
  }
  return count;
}

int thread_count() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    // "Threads:" is 8 characters long, so substr(8) leaves the blank and the number, and stoi
    // skips the blank.
    if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
  }
  return -1;
}

TEST(SimRun, WithNoPrinterLibusbStartsAndFindsNone) {
  sim::RunResult run = sim::run({}, {TAGPUSH_BINARY, "-f", kLabel});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.out, "No matching printer found.\n");
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(run.printers.empty());
}

TEST(SimRun, PrintersAreListedInTheOrderGiven) {
  // Eleven printers put "1-10" and "1-11" among the ports, which sort before "1-2".
  for (int count : {3, 11}) {
    std::vector<sim::UsbPrinterSpec> printers;
    std::string expected;
    for (int i = 0; i < count; ++i) {
      printers.push_back(printer("P" + std::to_string(i), "S" + std::to_string(i)));
      expected += "Sent 94 bytes to printer: P" + std::to_string(i) + ", Serial=S" +
                  std::to_string(i) + "\n";
    }
    sim::RunResult run = sim::run(printers, {TAGPUSH_BINARY, "-f", kLabel});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.out, expected) << count << " printers";
    ASSERT_EQ(run.printers.size(), static_cast<size_t>(count));
    for (const sim::UsbPrinterRecord& record : run.printers) {
      // The braces make a list with the single element 94, not 94 zeros: each printer got the
      // whole label in one transfer.
      EXPECT_EQ(record.out_transfers, std::vector<size_t>{94});
    }
  }
}

TEST(SimRun, AReadThatGetsNothingTimesOut) {
  // No reply: libusb discards the pending read at its time limit and reports a time-out, which
  // ends the reply; the run then goes on normally.
  auto start = std::chrono::steady_clock::now();
  sim::RunResult run = sim::run({printer("P", "S")}, {TAGPUSH_BINARY, "-command", "~HS", "50"});
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.out, "Sent to printer: P, Serial=S\n\n");
  EXPECT_LT(took, std::chrono::seconds(10));
  const std::vector<std::string>& requests = run.printers.at(0).requests;
  // One read and no more: after the time-out tagpush does not try again. The 10 seconds above are
  // a loose bound that tells a hang from a slow machine.
  EXPECT_EQ(std::count(requests.begin(), requests.end(), "IN 0x81"), 1);
  EXPECT_EQ(run.printers[0].received, "~HS\n");
}

// The limit of 300 lies between the two gaps. The gap of 40 is bridged, so "second" still belongs
// to the reply; the gap of 1000 ends it, and "too late" must not show up in the output.
TEST(SimRun, RepliesArriveAcrossGapsShorterThanTheTimeLimit) {
  sim::UsbPrinterSpec printer_spec = printer("P", "S");
  printer_spec.replies = {{"~HS",
                           {{sim::ReplyStep::Kind::kPacket, "first ", 0},
                            {sim::ReplyStep::Kind::kGap, "", 40},
                            {sim::ReplyStep::Kind::kPacket, "second", 0},
                            {sim::ReplyStep::Kind::kGap, "", 1000},
                            {sim::ReplyStep::Kind::kPacket, "too late", 0}}}};
  sim::RunResult run = sim::run({printer_spec}, {TAGPUSH_BINARY, "-command", "~HS", "300"});
  EXPECT_EQ(run.out, "Sent to printer: P, Serial=S\nfirst second\n");
}

// About 3 MB per stream is far more than a pipe holds by default. If output were read only after
// the command had ended, or one stream to its end before the other, the command would block on a
// full pipe and never finish.
TEST(SimRun, LargeOutputOnEitherStreamIsCapturedWhole) {
  sim::RunResult err =
      sim::run({}, {"dd", "if=/dev/zero", "of=/dev/stderr", "bs=65536", "count=48", "status=none"});
  EXPECT_EQ(err.exit_status, 0);
  EXPECT_EQ(err.err.size(), 48u * 65536u);
  sim::RunResult out = sim::run({}, {"head", "-c", "3000000", "/dev/zero"});
  EXPECT_EQ(out.exit_status, 0);
  EXPECT_EQ(out.out.size(), 3000000u);
}

TEST(SimRun, TheCommandRunsInTheTestbedWhichIsEmptiedAfterwards) {
  sim::RunResult run =
      sim::run({printer("P", "S")}, {"printenv", "LD_PRELOAD", "UMOCKDEV_DIR", "SIM_PROBE"},
               {{"LD_PRELOAD", "libm.so.6"}, {"SIM_PROBE", "given"}});
  // printenv fails when a variable is unset, so status 0 means that all three exist; their values
  // come one per line in the order asked, which the indexes below rely on.
  ASSERT_EQ(run.exit_status, 0) << run.err;
  std::vector<std::string> lines;
  for (size_t at = 0, end; (end = run.out.find('\n', at)) != std::string::npos; at = end + 1) {
    lines.push_back(run.out.substr(at, end - at));
  }
  ASSERT_EQ(lines.size(), 3u) << run.out;
  EXPECT_EQ(lines[0], "libm.so.6:libumockdev-preload.so.0");  // given preloads come first
  EXPECT_EQ(lines[2], "given");
  // The testbed stays for the next run, but without this run's devices.
  struct stat info;
  EXPECT_EQ(stat(lines[1].c_str(), &info), 0);
  const std::string devices = lines[1] + "/sys/bus/usb/devices";
  EXPECT_NE(stat(devices.c_str(), &info), 0) << devices << " is still there";
}

// The command is looked up in the PATH given for the run, not in this process's own. A failed
// start is an exception, so it can't be taken for an exit status of the command.
TEST(SimRun, ACommandMissingFromTheGivenPathIsNotStarted) {
  EXPECT_THROW(sim::run({}, {"printenv"}, {{"PATH", "/nonexistent"}}), std::runtime_error);
}

TEST(SimRun, AHungCommandIsKilledAtTheTimeLimit) {
  sim::RunOptions options;
  options.time_limit = std::chrono::milliseconds(200);
  auto start = std::chrono::steady_clock::now();
  sim::RunResult run = sim::run({}, {"sleep", "30"}, {}, options);
  // Death by a signal is reported the way a shell does it, as 128 plus the signal number; SIGKILL
  // is 9, which gives 137.
  EXPECT_EQ(run.exit_status, 128 + 9);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST(SimRun, RunAfterRunLeavesNoDescriptorOrThreadBehind) {
  const std::vector<sim::UsbPrinterSpec> printers = {printer("A", "1"), printer("B", "2")};
  sim::run(printers, {TAGPUSH_BINARY, "-f", kLabel});  // one-time set-up happens here
  // The counts are taken after the first run, or its one-time set-up would look like a leak. Even
  // one descriptor lost per run would add 20 and exceed the allowance of 2.
  const int fds = count_entries("/proc/self/fd");
  const int threads = thread_count();
  for (int i = 0; i < 20; ++i) {
    sim::RunResult run = sim::run(printers, {TAGPUSH_BINARY, "-f", kLabel});
    ASSERT_EQ(run.exit_status, 0);
  }
  // umockdev's worker may hold a descriptor or a thread of its own for a moment; a leak would
  // grow with every run (dozens here).
  EXPECT_LE(count_entries("/proc/self/fd"), fds + 2);
  EXPECT_LE(thread_count(), threads + 1);
}

}  // namespace
