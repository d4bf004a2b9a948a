// A stop signal (SIGTERM, SIGINT) that reaches tagpush while a host tool runs: the tool is ended
// and reaped first, then tagpush ends by that signal, so no tool is left running on its own.
#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <string>
#include <vector>

#include "wifi_test_support.h"

namespace {

using namespace wifi_e2e;

// Whether a process with this id still exists (a zombie counts: it is not reaped yet).
bool exists(pid_t pid) {
  return ::kill(pid, 0) == 0 || errno != ESRCH;
}

TEST(HostToolSignal, AStopSignalEndsTheRunningToolBeforeTagpush) {
  struct Case {
    int signal;
    const char* name;
    bool closes_output;  // the tool closes its standard output first, so tagpush waits for its end
  };
  const Case cases[] = {
      {SIGTERM, "TERM", false},
      {SIGINT, "INT", false},
      {SIGTERM, "TERM", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.closes_output ? ", output closed" : ""));
    tools::ToolDir tools;
    const std::string pid_file = tools.path() + "/tool.pid";
    // The stand-in for nmcli writes its process id, sends the signal to tagpush (its parent) and
    // sleeps on under the same process id; its standard error goes elsewhere, so that a tool left
    // behind cannot hold the run's output open.
    tools.add_script("nmcli", "echo $$ > '" + pid_file + "'\n" + "kill -" + c.name +
                                  " $PPID\n"
                                  "exec /bin/sleep 30 2>/dev/null" +
                                  (c.closes_output ? " >&-" : "") + "\n");

    sim::RunOptions options;
    options.time_limit = std::chrono::seconds(25);
    sim::RunResult result =
        sim::run({wifi_printer("WIFI", "+OK=10.0.0.9")}, {TAGPUSH_BINARY, "-wifi", "autoconnect"},
                 {{"PATH", tools.path()}}, options);

    pid_t tool = 0;
    std::ifstream(pid_file) >> tool;
    ASSERT_GT(tool, 0) << "the stand-in did not run: " << result.err;
    const bool left_running = exists(tool);
    if (left_running) ::kill(tool, SIGKILL);  // leave nothing behind, even when the test fails

    EXPECT_FALSE(left_running) << "the host tool outlived tagpush";
    EXPECT_EQ(result.signal, c.signal) << "status " << result.exit_status << ": " << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.printers[0].received, "");
  }
}

// A signal sent to tagpush goes to any of its threads that does not block it. Only the main
// thread waits for the host tool, so libusb's event thread must block SIGCHLD and the stop
// signals: taken there, a signal would run its handler without waking the wait, and tagpush
// would wait on for a tool that has ended, or run on after it was asked to stop.
TEST(HostToolSignal, NoThreadButTheWaitingOneTakesTheSignals) {
  tools::ToolDir tools;
  const std::string masks_file = tools.path() + "/masks";
  // The stand-in for nmcli writes the blocked-signal mask of each thread of tagpush (its
  // parent) but the main one, with the shell's own commands alone (the search path holds only
  // the stand-ins), then ends with no output.
  tools.add_script("nmcli",
                   "for t in /proc/$PPID/task/*; do\n"
                   "  [ \"${t##*/}\" = \"$PPID\" ] && continue\n"
                   "  while read -r key value; do\n"
                   "    [ \"$key\" = SigBlk: ] && echo \"$value\" >> '" +
                       masks_file +
                       "'\n"
                       "  done < \"$t/status\"\n"
                       "done\n");

  sim::RunResult result =
      sim::run({wifi_printer("WIFI", "+OK=10.0.0.9")}, {TAGPUSH_BINARY, "-wifi", "autoconnect"},
               {{"PATH", tools.path()}});

  std::ifstream masks(masks_file);
  std::vector<unsigned long long> blocked;
  for (std::string line; std::getline(masks, line);)
    blocked.push_back(std::stoull(line, nullptr, 16));
  ASSERT_FALSE(blocked.empty())
      << "no thread but the main one (libusb's event thread was expected): " << result.err;
  for (unsigned long long mask : blocked) {
    for (int signal : {SIGCHLD, SIGTERM, SIGINT, SIGHUP}) {
      EXPECT_TRUE(mask & (1ULL << (signal - 1)))
          << "a thread takes signal " << signal << " (blocked mask " << std::hex << mask << ")";
    }
  }
}

}  // namespace
