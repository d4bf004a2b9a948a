// A host tool that has ended cannot hold tagpush: a program it started that keeps the tool's
// standard output open (one that left the tool's process group and session with setsid, which
// ending the group does not reach) is waited for only a short grace after the tool's own end.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <vector>

#include "tools/host_tool_calls.h"
#include "wifi_test_support.h"

namespace {

using namespace wifi_e2e;
using namespace tools::calls;

const std::string kPassword = "S3cretPass!";

// The nmcli answers of a host joined to "Home" with kPassword stored; the wifi list is
// `wifi_list`.
void add_nmcli(const tools::ToolDir& tools, const std::string& name, const std::string& wifi_list) {
  tools.add(name, {{kWifiList, wifi_list},
                   {kProfiles, "w-1:802-11-wireless\n"},
                   {profile_ssid("w-1"), "Home\n"},
                   {profile_psk("w-1"), kPassword + "\n"}});
}

// Ends the process whose id the file holds, if the file holds one: what a test started must not
// outlive it.
void kill_recorded(const std::string& pid_file) {
  pid_t pid = 0;
  std::ifstream(pid_file) >> pid;
  if (pid > 0) ::kill(pid, SIGKILL);
}

// nmcli answers as usual, but on its first call it first starts a program in a session of its
// own that keeps nmcli's standard output open, running `escaped` (its process id in `pid_file`).
void add_escaping_nmcli(const tools::ToolDir& tools, const std::string& pid_file,
                        const std::string& escaped) {
  add_nmcli(tools, "nmcli-answers", "*:Home\n");
  tools.add_script("nmcli",
                   "case \"$*\" in *'wifi list'*)\n"
                   "  /usr/bin/setsid /bin/sh -c '" +
                       escaped +
                       "' escaped \"$$\" \"$PPID\" </dev/null 2>/dev/null &\n"
                       "  echo $! > '" +
                       pid_file +
                       "' ;;\n"
                       "esac\n"
                       "exec '" +
                       tools.path() + "/nmcli-answers' \"$@\"\n");
}

TEST(HostToolGrace, AnEndedToolsEscapedProgramDoesNotHoldTheRun) {
  tools::ToolDir tools;
  const std::string pid_file = tools.path() + "/escaped.pid";
  add_escaping_nmcli(tools, pid_file, "exec /bin/sleep 120");

  sim::RunOptions options;
  options.time_limit = std::chrono::seconds(60);  // a guard; the held run would take 120 s
  sim::RunResult result =
      sim::run({wifi_printer("WIFI CONNECTION", "+OK=10.0.0.9")},
               {TAGPUSH_BINARY, "-wifi", "autoconnect"}, {{"PATH", tools.path()}}, options);
  kill_recorded(pid_file);

  EXPECT_EQ(result.exit_status, 0) << result.err;
  // The tool's own output, all of it, was read: the network and password came through.
  EXPECT_EQ(result.out, "Sent to printer: Label Printer, Serial=K1234W\nConnected to 10.0.0.9\n");
  EXPECT_EQ(result.printers[0].received, script_for("Home", kPassword));
}

// A stop signal that comes while tagpush waits out the grace ends it by that signal.
TEST(HostToolGrace, AStopSignalEndsTheGraceWait) {
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    tools::ToolDir tools;
    const std::string pid_file = tools.path() + "/escaped.pid";
    // The escaped program waits for the tool ($1) to have ended (a zombie, as tagpush has not
    // reaped it yet), then signals tagpush ($2) and holds the output on.
    add_escaping_nmcli(tools, pid_file,
                       "while [ \"$(/usr/bin/cut -d\" \" -f3 /proc/$1/stat)\" != Z ]; do "
                       "/bin/sleep 0.01; done; kill -" +
                           std::to_string(signal) + " $2; exec /bin/sleep 120");

    sim::RunOptions options;
    options.time_limit = std::chrono::seconds(60);
    sim::RunResult result =
        sim::run({wifi_printer("WIFI CONNECTION", "+OK=10.0.0.9")},
                 {TAGPUSH_BINARY, "-wifi", "autoconnect"}, {{"PATH", tools.path()}}, options);
    kill_recorded(pid_file);

    EXPECT_EQ(result.signal, signal) << "status " << result.exit_status << ": " << result.err;
  }
}

// The neighbour: a tool whose output comes in pieces, the last one written just before it ends
// (larger than one read, so it is still in the pipe then), has all of it read.
TEST(HostToolGrace, OutputInPiecesUntilTheToolEndsIsAllRead) {
  tools::ToolDir tools;
  std::string neighbours;
  for (int i = 0; i < 2000; ++i) neighbours += " :Neighbour" + std::to_string(i) + "\n";
  std::ofstream(tools.path() + "/last-piece") << neighbours << "*:Home\n";
  add_nmcli(tools, "nmcli-answers", "");
  tools.add_script("nmcli",
                   "case \"$*\" in *'wifi list'*)\n"
                   "  echo ' :First'; /bin/sleep 0.3; echo ' :Second'; /bin/sleep 0.3\n"
                   "  exec /bin/cat '" +
                       tools.path() +
                       "/last-piece' ;;\n"
                       "esac\n"
                       "exec '" +
                       tools.path() + "/nmcli-answers' \"$@\"\n");

  sim::RunResult result = run_tagpush({wifi_printer("WIFI CONNECTION", "+OK=10.0.0.9")},
                                      {"-wifi", "autoconnect"}, tools);

  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.printers[0].received, script_for("Home", kPassword));
}

}  // namespace
