// A stop signal (SIGTERM, SIGINT, SIGQUIT) that reaches tagpush while a host tool runs: the tool
// is ended and reaped first, then tagpush ends by that signal, so no tool is left running on its
// own; nor is any program the tool started, since the tool leads a process group of its own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "usb_e2e_support.h"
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
      // A terminal's quit key reaches tagpush's process group, not the tool's.
      {SIGQUIT, "QUIT", false},
  };
  // SIGQUIT ends tagpush with a core dump, which must not land anywhere.
  rlimit no_core{};
  ASSERT_EQ(::getrlimit(RLIMIT_CORE, &no_core), 0);
  no_core.rlim_cur = 0;
  ASSERT_EQ(::setrlimit(RLIMIT_CORE, &no_core), 0);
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

// While it lives, this process takes in the orphans of its descendants (a program whose parent
// ended), so that a test can wait for a program that a run left behind and learn how it ended.
class OrphanReaper {
 public:
  OrphanReaper() { ok_ = ::prctl(PR_SET_CHILD_SUBREAPER, 1) == 0; }
  ~OrphanReaper() { ::prctl(PR_SET_CHILD_SUBREAPER, 0); }
  OrphanReaper(const OrphanReaper&) = delete;
  OrphanReaper& operator=(const OrphanReaper&) = delete;
  bool ok() const { return ok_; }

  /// How a program whose parent has ended fared.
  struct End {
    bool ended = false;              ///< false: it still ran after the limit (then killed)
    std::optional<int> wait_status;  ///< when this process reaped it
  };

  /// Waits for `pid`, a program whose parent has ended, to end, for up to `limit` (a generous
  /// bound: it is ended, or never is). Alive, it is this process's child; so when it is not, it
  /// has ended already and its parent reaped it before ending itself. One still running after
  /// the limit is killed and reaped.
  static End wait_for_end(pid_t pid, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      int status = 0;
      const pid_t done = ::waitpid(pid, &status, WNOHANG);
      if (done == pid) return {true, status};
      if (done < 0 && errno == ECHILD) {
        // Were it alive all the same, this process would not take in orphans after all.
        const bool gone = ::kill(pid, 0) != 0 && errno == ESRCH;
        EXPECT_TRUE(gone) << "process " << pid << " runs, but not as a child of the test";
        return {gone, std::nullopt};
      }
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(pid, SIGKILL);  // leave nothing behind, even when the test fails
        ::waitpid(pid, &status, 0);
        return {false, std::nullopt};
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

 private:
  bool ok_ = false;
};

// A tool that started a program of its own (a helper that outlives a step, say): when tagpush
// ends the tool, on a stop signal or at the cap on its output, the tool's whole process group
// goes with it.
TEST(HostToolSignal, TheProgramsAToolStartedEndWithIt) {
  struct Case {
    const char* what;
    std::string then;  // what the tool does after starting its own program
    int signal;        // that ends tagpush, or 0
    std::string out;
  };
  const Case cases[] = {
      {"stop signal", "kill -TERM $PPID\nexec /bin/sleep 30 2>/dev/null\n", SIGTERM, ""},
      {"output cap", "trap '' PIPE\nwhile :; do /usr/bin/yes flood; done\n", 0,
       "Failed to send to Label Printer: The output of nmcli is larger than 1 MiB\n"},
  };
  OrphanReaper reaper;
  ASSERT_TRUE(reaper.ok()) << "PR_SET_CHILD_SUBREAPER: " << std::strerror(errno);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tools::ToolDir tools;
    const std::string pid_file = tools.path() + "/helper.pid";
    // The helper holds none of the run's descriptors, so that left behind it cannot hold the
    // run's output open; its process id is written before the tool goes on.
    tools.add_script("nmcli", "/bin/sleep 120 </dev/null >/dev/null 2>&1 &\necho $! > '" +
                                  pid_file + "'\n" + c.then);

    sim::RunOptions options;
    options.time_limit = std::chrono::seconds(60);
    sim::RunResult result =
        sim::run({wifi_printer("WIFI", "+OK=10.0.0.9")}, {TAGPUSH_BINARY, "-wifi", "autoconnect"},
                 {{"PATH", tools.path()}}, options);
    EXPECT_EQ(result.signal, c.signal) << "status " << result.exit_status << ": " << result.err;
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.printers[0].received, "");

    pid_t helper = 0;
    std::ifstream(pid_file) >> helper;
    if (helper <= 0) {
      ADD_FAILURE() << "the stand-in did not run: " << result.err;
      continue;
    }
    // The helper's parent, the tool, is gone: the helper is this process's child by now, or, had
    // it ended first, the tool reaped it as the two were killed.
    const OrphanReaper::End end = OrphanReaper::wait_for_end(helper, std::chrono::seconds(30));
    EXPECT_TRUE(end.ended) << "the tool's own program outlived it";
    if (end.wait_status) {
      EXPECT_TRUE(WIFSIGNALED(*end.wait_status) && WTERMSIG(*end.wait_status) == SIGKILL)
          << "wait status " << *end.wait_status;
    }
  }
}

// The tool runs outside the terminal's foreground process group. A tool that reads the terminal
// must not be stopped there (SIGTTIN) with tagpush waiting for it for ever: its read fails, and
// the run goes on as with any tool that gives no answer.
TEST(HostToolSignal, AToolThatReadsTheTerminalIsNotStoppedByIt) {
  const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  ASSERT_EQ(::grantpt(terminal), 0);
  ASSERT_EQ(::unlockpt(terminal), 0);
  const std::string device = ::ptsname(terminal);

  tools::ToolDir tools;
  const std::string read_file = tools.path() + "/read";
  tools.add_script("nmcli", "if read -r line; then echo read > '" + read_file +
                                "'; else echo failed > '" + read_file + "'; fi\nexit 1\n");
  // tagpush in a session of its own, whose controlling terminal is the pseudo-terminal, in the
  // terminal's foreground process group, as when it is run from an interactive shell.
  std::vector<std::string> argv = {"/bin/sh", "-c", "exec /usr/bin/setsid -w -c \"$@\" < \"$0\"",
                                   device};
  for (const std::string& word : e2e::tagpush_command()) argv.push_back(word);
  argv.insert(argv.end(), {"-wifi", "autoconnect"});
  sim::RunOptions options;
  options.time_limit = std::chrono::seconds(30);
  sim::RunResult result =
      sim::run({wifi_printer("WIFI", "+OK=10.0.0.9")}, argv, {{"PATH", tools.path()}}, options);
  ::close(terminal);

  std::string read;
  std::ifstream(read_file) >> read;
  EXPECT_EQ(read, "failed") << "the tool's read of the terminal";
  EXPECT_EQ(result.signal, 0) << "tagpush was held until it was killed: " << result.err;
  EXPECT_EQ(result.exit_status, 1) << result.err;
  EXPECT_EQ(result.out.rfind("Failed to send to Label Printer: ", 0), 0u) << result.out;
  EXPECT_EQ(result.printers[0].received, "");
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
    for (int signal : {SIGCHLD, SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
      EXPECT_TRUE(mask & (1ULL << (signal - 1)))
          << "a thread takes signal " << signal << " (blocked mask " << std::hex << mask << ")";
    }
  }
}

}  // namespace
