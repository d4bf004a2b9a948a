// The tagpush-sim command: pass-through output, the report, and its own exit statuses.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>

#include "child_process.h"
#include "report.h"
#include "tools/host_tools.h"
#include "usb_e2e_support.h"

namespace {

// The most bytes a simulator setting takes: 1 TiB, or the largest long where that is smaller (a
// 32-bit machine).
const std::string kMostBytes =
    std::to_string(std::min<long long>(1LL << 40, std::numeric_limits<long>::max()));

const std::string kSource = TAGPUSH_SOURCE_DIR;
const std::string kTagpush = TAGPUSH_BINARY;

/// The tagpush-sim built with the tests.
std::string sim_binary() {
  return TAGPUSH_SIM_BINARY;
}

sim::ChildResult tagpush_sim(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {sim_binary()};
  argv.insert(argv.end(), args.begin(), args.end());
  return sim::run_child(argv, sim::environment_with({}), {});
}

class SimCli : public testing::Test {};

TEST_F(SimCli, TheDemoPrintsWhatTheCommandPrintsThenReports) {
  sim::ChildResult run = tagpush_sim({kSource + "/examples/demo-usb.scenario", "--", kTagpush, "-f",
                                      kSource + "/examples/sample-label.zpl"});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.out, "Sent 94 bytes to printer: KV-4817R Label Printer, Serial=K4817R000123W\n");
  EXPECT_NE(run.err.find("--- tagpush-sim: the command exited with status 0\n"
                         "USB printer 1: \"KV-4817R Label Printer\", serial \"K4817R000123W\", "
                         "USB id 3a71:6102\n"
                         "  received 94 bytes in 1 transfer of 94 bytes:\n"
                         "    ^XA\\n\n"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("  requests that reached it, in order:\n"
                         "    read the list of languages (string 0)\n"
                         "    read the serial number (string 3)\n"
                         "    set configuration 1\n"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("    claimed interface 0\n"
                         "    wrote 94 bytes to endpoint 0x01\n"),
            std::string::npos)
      << run.err;
}

TEST_F(SimCli, TheDemoPrinterAnswersTheRawCommandOfTheReadme) {
  // The reply ends with a zero-length packet, so a long wait per read costs nothing and a busy
  // machine cannot cut the reply short.
  sim::ChildResult run = tagpush_sim(
      {kSource + "/examples/demo-usb.scenario", "--", kTagpush, "-command", "~HS", "1000"});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.out,
            "Sent to printer: KV-4817R Label Printer, Serial=K4817R000123W\n"
            "030,0,0,1245,000,0,0,0,000,0,0,0\r\n"
            "000,0,0,0,0,2,4,0,00000000,1,000\r\n"
            "1234,0\n");
}

TEST_F(SimCli, ExitsWithTheCommandsStatusOrItsOwn) {
  const e2e::TempFile empty_file("# no printer at all\n", "empty.scenario");
  const e2e::TempFile broken_file("usb-printer\n  max-packet none\n", "broken.scenario");
  const std::string& empty = empty_file.path();
  const std::string& broken = broken_file.path();
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err_start;
  } cases[] = {
      {{empty, "--", kTagpush, "-f", kSource + "/examples/sample-label.zpl"}, 1, ""},
      {{broken, "--", kTagpush}, 125, "tagpush-sim: " + broken + ": line 2: max-packet must be"},
      {{empty, "--", "no-such-command-here"}, 127, "tagpush-sim: cannot start"},
      {{empty, kTagpush}, 125, "usage: tagpush-sim SCENARIO -- COMMAND"},
  };
  for (const auto& c : cases) {
    sim::ChildResult run = tagpush_sim(c.args);
    EXPECT_EQ(run.exit_status, c.status) << run.err;
    EXPECT_EQ(run.err.rfind(c.err_start, 0), 0u) << run.err;
  }
}

TEST_F(SimCli, ABadScenarioNamesFileLineAndMistakeAndRunsNothing) {
  char pattern[] = "/tmp/tagpush-sim-cli-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::string dir = pattern, scenario = dir + "/bad.scenario", ran = dir + "/ran";
  const struct {
    std::string line;
    std::string mistake;
  } cases[] = {
      {"  out-rate fast", "out-rate must be a number from 1 to " + kMostBytes + ", not 'fast'"},
      {"  out-limit 10 20", "'out-limit' takes a number of bytes (quote a text that holds spaces)"},
      {"  unplug-after -1", "unplug-after must be a number from 0 to " + kMostBytes + ", not '-1'"},
      {"  refuse release", "'refuse' takes set-configuration, claim, write or open, not 'release'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    std::ofstream(scenario) << "usb-printer\n  serial \"K1\"\n" << c.line << "\n";
    sim::ChildResult run = tagpush_sim({scenario, "--", "touch", ran});
    EXPECT_EQ(run.exit_status, 125);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "tagpush-sim: " + scenario + ": line 3: " + c.mistake + "\n");
    EXPECT_NE(::access(ran.c_str(), F_OK), 0) << "the command ran";
  }
  std::remove(scenario.c_str());
  std::remove(ran.c_str());
  ::rmdir(dir.c_str());
}

// A scenario is read only when it is a regular file of at most 1 MiB: a device that never ends
// (/dev/zero), a FIFO without a writer or a directory is refused with what it is, before anything
// runs, and a file past the bound with its size. A file of exactly 1 MiB, or a link to it, runs.
TEST_F(SimCli, AScenarioIsARegularFileOfAtMost1MiB) {
  tools::ToolDir dir;
  const std::string ran = dir.path() + "/ran";
  const std::string folder = dir.path() + "/folder", fifo = dir.path() + "/fifo";
  const std::string largest = dir.path() + "/largest.scenario", link = dir.path() + "/link";
  const std::string larger = dir.path() + "/larger.scenario";
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // 1 MiB of comment lines and one printer.
  std::string text = "usb-printer\n";
  while (text.size() < (1u << 20)) text += std::string(63, '#') + "\n";
  text.resize(1u << 20);
  text.back() = '\n';
  std::ofstream(largest, std::ios::binary) << text;
  std::ofstream(larger, std::ios::binary) << text << "\n";
  ASSERT_EQ(::symlink(largest.c_str(), link.c_str()), 0);

  const std::string not_regular = ", not a regular file; a scenario is a text file";
  const struct {
    std::string scenario;
    int status;
    std::string err;  // after "tagpush-sim: " and the path
  } cases[] = {
      {"/dev/zero", 125, ": is a character device" + not_regular},
      {"/dev/urandom", 125, ": is a character device" + not_regular},
      {folder, 125, ": is a directory" + not_regular},
      {fifo, 125, ": is a FIFO" + not_regular},
      {larger, 125, ": is larger than 1 MiB, the most a scenario may be"},
      {dir.path() + "/missing", 125, ": cannot be read: No such file or directory"},
      {largest, 0, ""},
      {link, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scenario);
    std::remove(ran.c_str());
    sim::ChildResult run = tagpush_sim({c.scenario, "--", "touch", ran});
    EXPECT_EQ(run.exit_status, c.status);
    EXPECT_EQ(run.out, "");
    if (c.status == 125) {
      EXPECT_EQ(run.err, "tagpush-sim: " + c.scenario + c.err + "\n");
      EXPECT_NE(::access(ran.c_str(), F_OK), 0) << "the command ran";
    } else {
      EXPECT_NE(run.err.find("--- tagpush-sim: the command exited with status 0\n"),
                std::string::npos)
          << run.err;
      EXPECT_EQ(::access(ran.c_str(), F_OK), 0) << "the command did not run";
    }
  }
}

// A reply longer than a scenario file may be is written as a repeated packet, and reaches the
// command whole: 2 MiB from a line of a few dozen bytes.
TEST_F(SimCli, AReplyLongerThanAScenarioFileIsARepeatedPacket) {
  tools::ToolDir dir;
  const std::string scenario = dir.path() + "/long-reply.scenario";
  std::ofstream(scenario, std::ios::binary) << "usb-printer\n"
                                               "  product \"Flood\"\n"
                                               "  max-packet 1024\n"
                                               "  reply \"~HS\"\n"
                                               "    packet \"0123456789ABCDEF\" *131072\n"
                                               "    zero-length\n";
  std::string reply;
  for (int i = 0; i < 131072; ++i) reply += "0123456789ABCDEF";
  sim::ChildResult run = tagpush_sim({scenario, "--", kTagpush, "-command", "~HS", "2000"});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_TRUE(run.out == "Sent to printer: Flood, Serial=K000001\n" + reply + "\n")
      << "the reply differs; " << run.out.size()
      << " bytes printed, the first: " << run.out.substr(0, 80);
  // 2 MiB in packets of 1024 bytes, then the zero-length packet.
  EXPECT_NE(run.err.find("    read from endpoint 0x81 (2049 times)\n"), std::string::npos)
      << run.err;
}

// Not in a sanitizer build: its runtime reads its options and runs its leak check through /proc,
// so there the simulator cannot end as it would.
#ifndef TAGPUSH_SANITIZED
// Without /proc the USB emulation cannot show the command its printers: the simulator says so
// and runs nothing, rather than let the command find no printer. Run in a mount namespace of a
// user namespace of its own, where an empty file system covers /proc.
TEST_F(SimCli, WithoutProcItSaysSoAndRunsNothing) {
  const std::string hide_proc = "mount -t tmpfs none /proc && exec \"$@\"";
  sim::ChildResult premise = sim::run_child(
      {"unshare", "-rm", "sh", "-c", hide_proc, "sh", "sh", "-c", "! test -e /proc/self"},
      sim::environment_with({}), {});
  if (premise.exit_status != 0) {
    GTEST_SKIP() << "no user and mount namespace with /proc covered here: " << premise.err;
  }
  tools::ToolDir dir;
  const std::string ran = dir.path() + "/ran";
  sim::ChildResult run =
      sim::run_child({"unshare", "-rm", "sh", "-c", hide_proc, "sh", sim_binary(),
                      kSource + "/examples/demo-usb.scenario", "--", "touch", ran},
                     sim::environment_with({}), {});
  const std::string message =
      "tagpush-sim: no /proc here: the USB emulation (umockdev) needs it to show the command "
      "its printers; mount it first (as root: mount -t proc proc /proc)\n";
  EXPECT_EQ(run.exit_status, 127);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, message);
  EXPECT_NE(::access(ran.c_str(), F_OK), 0) << "the command ran";
}
#endif

// The help goes to standard output; when it cannot be written there (a full disk), the simulator
// says so and fails rather than exit 0 as if it had been read.
TEST_F(SimCli, TheHelpIsWrittenOrItsFailureReported) {
  for (const std::string option : {"-h", "--help"}) {
    SCOPED_TRACE(option);
    sim::ChildResult shown = tagpush_sim({option});
    EXPECT_EQ(shown.exit_status, 0);
    EXPECT_EQ(shown.out.rfind("usage: tagpush-sim SCENARIO -- COMMAND [ARGS...]\n", 0), 0u);
    EXPECT_EQ(shown.err, "");

    sim::ChildOptions full;
    full.standard_output = sim::StandardOutput::kFull;
    sim::ChildResult lost = sim::run_child({sim_binary(), option}, sim::environment_with({}), full);
    EXPECT_EQ(lost.exit_status, 125);
    EXPECT_EQ(lost.err, "tagpush-sim: cannot write the help: No space left on device\n");
  }
}

TEST(SimReport, EscapesEveryByteThatIsNotPrintableAscii) {
  EXPECT_EQ(sim::report::escape(std::string("A \\\n\r\t\0\x7f\xc3\xbc~", 11)),
            "A \\\\\\n\\r\\t\\x00\\x7f\\xc3\\xbc~");
}

}  // namespace
