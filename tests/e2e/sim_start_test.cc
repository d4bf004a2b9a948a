// How tagpush-sim starts its command: directly, unless its environment names an emulator for the
// programs of its own machine; and a command that cannot be started is named with the reason.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "child_process.h"
#include "target_emulator.h"
#include "tools/host_tools.h"

namespace {

const std::string kTagpush = TAGPUSH_BINARY;

/// Runs the built tagpush-sim with `command`, with TAGPUSH_SIM_EMULATOR set to `emulator` (unset
/// when empty), under a scenario without printers written into `dir`.
sim::ChildResult tagpush_sim(const tools::ToolDir& dir, const std::vector<std::string>& command,
                             const std::string& emulator = {}) {
  const std::string scenario = dir.path() + "/none.scenario";
  std::ofstream(scenario) << "# no printer\n";
  std::vector<std::string> argv = {TAGPUSH_SIM_BINARY, scenario, "--"};
  argv.insert(argv.end(), command.begin(), command.end());
  std::map<std::string, std::string> env = sim::environment_with({});
  env.erase(sim::kEmulatorVariable);
  if (!emulator.empty()) env[sim::kEmulatorVariable] = emulator;
  return sim::run_child(argv, env, {});
}

void write_file(const std::string& path, const std::string& content, mode_t mode) {
  std::ofstream(path, std::ios::binary) << content;
  ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

TEST(SimStart, ACommandThatCannotStartIsNamedWithTheReason) {
  tools::ToolDir dir;
  const std::string d = dir.path();
  write_file(d + "/plain", "#!/bin/sh\nexit 0\n", 0644);
  write_file(d + "/no-interpreter", "#!" + d + "/missing-shell\nexit 0\n", 0755);
  write_file(d + "/not-a-program", "\x7f" "ELF, but not really\n", 0755);
  write_file(d + "/runs", "#!/bin/sh\necho ran \"$@\"\nexit 4\n", 0755);
  ASSERT_EQ(::mkdir((d + "/folder").c_str(), 0755), 0);
  const struct {
    std::string program;
    std::string reason;
  } cases[] = {
      {d + "/missing", "No such file or directory"},
      {d + "/plain", "Permission denied"},
      {d + "/folder", "Permission denied"},
      {d + "/no-interpreter", "No such file or directory"},
      {d + "/not-a-program", "Exec format error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    sim::ChildResult run = tagpush_sim(dir, {c.program, "an argument"});
    EXPECT_EQ(run.exit_status, 127);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "tagpush-sim: cannot start " + c.program + ": " + c.reason + "\n");
  }
  // The neighbour that starts: its own status, its output, and the report.
  sim::ChildResult run = tagpush_sim(dir, {d + "/runs", "an argument"});
  EXPECT_EQ(run.exit_status, 4) << run.err;
  EXPECT_EQ(run.out, "ran an argument\n");
  EXPECT_EQ(run.err.rfind("\n--- tagpush-sim: the command exited with status 4\n", 0), 0u)
      << run.err;
}

// A stand-in emulator records how it was called. A program of the simulator's machine goes
// through it, with the emulator's options, the preload handed to the emulated program only and
// the program's own argv[0]; any other program, and every program when the variable is unset or
// empty, starts directly.
TEST(SimStart, OnlyTheEmulatorTheEnvironmentNamesComesBetween) {
  tools::ToolDir dir;
  const std::string log = dir.path() + "/emulator.log";
  dir.add_script("emulator", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + log +
                                 "'\nexit 7\n");
  dir.add_script("script", "echo script \"$@\"\n");
  const std::string emulator = dir.path() + "/emulator";

  sim::ChildResult run = tagpush_sim(dir, {kTagpush, "-h"}, emulator + "|--an-option|two words");
  EXPECT_EQ(run.exit_status, 7) << run.err;
  std::ifstream in(log);
  std::vector<std::string> words;
  for (std::string word; std::getline(in, word);) words.push_back(word);
  ASSERT_EQ(words.size(), 8u);
  EXPECT_EQ(words[0], "--an-option");
  EXPECT_EQ(words[1], "two words");
  EXPECT_EQ(words[2], "-E");
  EXPECT_EQ(words[3].rfind("LD_PRELOAD=", 0), 0u) << words[3];
  EXPECT_NE(words[3].find("libumockdev-preload.so.0"), std::string::npos) << words[3];
  const std::vector<std::string> rest(words.begin() + 4, words.end());
  EXPECT_EQ(rest, (std::vector<std::string>{"-0", kTagpush, kTagpush, "-h"}));

  std::remove(log.c_str());
  run = tagpush_sim(dir, {dir.path() + "/script", "x"}, emulator);
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.out, "script x\n");
  EXPECT_NE(::access(log.c_str(), F_OK), 0) << "a script went through the emulator";

  // Unset, then empty.
  run = tagpush_sim(dir, {kTagpush, "-h"});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.out.rfind("usage: tagpush", 0), 0u) << run.out;
  const std::string scenario = dir.path() + "/none.scenario";
  run = sim::run_child({TAGPUSH_SIM_BINARY, scenario, "--", kTagpush, "-h"},
                       sim::environment_with({{sim::kEmulatorVariable, ""}}), {});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.out.rfind("usage: tagpush", 0), 0u) << run.out;
  EXPECT_NE(::access(log.c_str(), F_OK), 0) << "the emulator ran without a setting";

  // An emulator that cannot be started is named as the one that failed.
  run = tagpush_sim(dir, {kTagpush, "-h"}, dir.path() + "/no-emulator|-x");
  EXPECT_EQ(run.exit_status, 127);
  EXPECT_EQ(run.err, "tagpush-sim: cannot start " + kTagpush + " through the emulator " +
                         dir.path() + "/no-emulator (TAGPUSH_SIM_EMULATOR): No such file or "
                         "directory\n");
}

}  // namespace
