#include "common/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "../e2e/tools/host_tools.h"
#include "common/error.h"
#include "common/unique_fd.h"
#include "file_support.h"

namespace tagpush::process {
namespace {

// Sets PATH for one test and puts the old value back afterwards.
class ScopedPath {
 public:
  explicit ScopedPath(const std::optional<std::string>& path) {
    if (const char* old = std::getenv("PATH")) old_ = old;
    if (path) {
      ::setenv("PATH", path->c_str(), 1);
    } else {
      ::unsetenv("PATH");
    }
  }
  ~ScopedPath() {
    if (old_) {
      ::setenv("PATH", old_->c_str(), 1);
    } else {
      ::unsetenv("PATH");
    }
  }

 private:
  std::optional<std::string> old_;
};

// Sends this process's standard error to a file while it lives, and gives what was written.
class CapturedStderr {
 public:
  CapturedStderr() : saved_(::dup(STDERR_FILENO)) {
    char name[] = "/tmp/tagpush-stderr-XXXXXX";
    UniqueFd file(::mkstemp(name));
    path_ = name;
    ::dup2(file.get(), STDERR_FILENO);
  }
  ~CapturedStderr() {
    restore();
    ::unlink(path_.c_str());
  }
  std::string text() {
    restore();
    return read_file(path_);
  }

 private:
  void restore() {
    if (saved_) ::dup2(saved_.get(), STDERR_FILENO);
    saved_.reset();
  }
  UniqueFd saved_;
  std::string path_;
};

TEST(Process, CapturesOutputBytesAndPassesArgumentsWithoutAShell) {
  tools::ToolDir dir;
  std::vector<std::string> arguments = {"two words", "", "$HOME", "*", "\"quoted\"", "a;b|c"};
  dir.add("tool", {{arguments, std::string("out\0put\n\xff", 9), 0, ""}});
  ScopedPath path(dir.path());

  Outcome outcome = run("tool", arguments, StandardError::kDiscard);

  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.output, std::string("out\0put\n\xff", 9));
  ASSERT_EQ(dir.calls("tool").size(), 1u);
  EXPECT_EQ(dir.calls("tool")[0], arguments);
}

TEST(Process, ReportsTheExitStatusOfTheProgram) {
  for (int status : {0, 1, 3, 44, 127, 255}) {
    tools::ToolDir dir;
    dir.add("tool", {{{}, "text", status, ""}});
    ScopedPath path(dir.path());
    Outcome outcome = run("tool", {}, StandardError::kDiscard);
    EXPECT_EQ(outcome.status, status);
    EXPECT_EQ(outcome.output, "text");
  }
}

TEST(Process, ReportsAProgramEndedByASignalAbove128) {
  Outcome outcome = run("sh", {"-c", "kill -9 $$"}, StandardError::kDiscard);
  EXPECT_EQ(outcome.status, 128 + 9);
}

TEST(Process, ReadsOutputLargerThanAPipeHolds) {
  Outcome outcome =
      run("sh", {"-c", "head -c 1048576 /dev/zero; echo done >&2"}, StandardError::kDiscard);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.output, std::string(1048576, '\0'));
}

TEST(Process, AProgramNotOnTheSearchPathCannotBeStarted) {
  tools::ToolDir dir;
  dir.add_plain_file("notexec");
  ScopedPath path(dir.path());
  for (const std::string& name : std::vector<std::string>{
           "no-such-tool", "notexec", dir.path() + "/notexec", dir.path(), ""}) {
    try {
      run(name, {}, StandardError::kDiscard);
      ADD_FAILURE() << "started " << name;
    } catch (const Error& error) {
      EXPECT_NE(std::string(error.what()).find("Cannot start " + name), std::string::npos)
          << error.what();
    }
  }
}

TEST(Process, FindsTheFirstExecutableOnTheSearchPath) {
  tools::ToolDir first, second;
  first.add_plain_file("tool");
  second.add("tool", {{{}, "second", 0, ""}});
  ScopedPath path(first.path() + ":" + second.path());
  EXPECT_EQ(find_program("tool"), second.path() + "/tool");
  EXPECT_EQ(run("tool", {}, StandardError::kDiscard).output, "second");
}

TEST(Process, FindsProgramsOnTheDefaultPathWhenPathIsUnset) {
  ScopedPath path(std::nullopt);
  EXPECT_TRUE(find_program("sh").has_value());
  EXPECT_FALSE(find_program("tagpush-no-such-tool").has_value());
}

TEST(Process, DiscardsOrPassesOnStandardError) {
  tools::ToolDir dir;
  dir.add("tool", {{{}, "out", 5, "message from the tool\n"}});
  ScopedPath path(dir.path());
  {
    CapturedStderr captured;
    Outcome outcome = run("tool", {}, StandardError::kDiscard);
    EXPECT_EQ(outcome.status, 5);
    EXPECT_EQ(captured.text(), "");
  }
  {
    CapturedStderr captured;
    Outcome outcome = run("tool", {}, StandardError::kInherit);
    EXPECT_EQ(outcome.status, 5);
    EXPECT_EQ(outcome.output, "out");
    EXPECT_EQ(captured.text(), "message from the tool\n");
  }
}

TEST(Process, LeavesNoDescriptorOpen) {
  auto open_descriptors = [] {
    int count = 0;
    for (int fd = 0; fd < 1024; ++fd) count += ::fcntl(fd, F_GETFD) != -1;
    return count;
  };
  int before = open_descriptors();
  run("sh", {"-c", "echo hi"}, StandardError::kDiscard);
  EXPECT_THROW(run("tagpush-no-such-tool", {}, StandardError::kDiscard), Error);
  EXPECT_EQ(open_descriptors(), before);
}

// A program that writes without end, and goes on after its reader has gone: the capture stops
// at its cap, the failure names the program, and the program is killed and reaped.
TEST(Process, AFloodingProgramIsCutOffKilledAndReaped) {
  rusage before{};
  ASSERT_EQ(::getrusage(RUSAGE_SELF, &before), 0);
  for (const std::string script : {"exec yes flood", "trap '' PIPE; while :; do yes flood; done"}) {
    SCOPED_TRACE(script);
    try {
      run("sh", {"-c", script}, StandardError::kDiscard);
      ADD_FAILURE() << "no failure";
    } catch (const Error& error) {
      EXPECT_STREQ(error.what(), "The output of sh is larger than 1 MiB");
    }
    // No child is left, not even a zombie.
    errno = 0;
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
  }
  rusage after{};
  ASSERT_EQ(::getrusage(RUSAGE_SELF, &after), 0);
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 16 * 1024) << "kilobytes";
}

// This program ignores SIGPIPE for its own output; the programs it runs must not inherit that.
TEST(Process, AProgramStartsWithSigpipeAtItsDefault) {
  struct sigaction ignore {
  }, saved{};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGPIPE, &ignore, &saved), 0);
  Outcome outcome = run("grep", {"^SigIgn:", "/proc/self/status"}, StandardError::kDiscard);
  ::sigaction(SIGPIPE, &saved, nullptr);
  ASSERT_EQ(outcome.output.rfind("SigIgn:", 0), 0u) << outcome.output;
  unsigned long long ignored = std::stoull(outcome.output.substr(7), nullptr, 16);
  EXPECT_EQ(ignored & (1ULL << (SIGPIPE - 1)), 0u) << outcome.output;
}

// A program leads a process group of its own, so that ending the group ends what it started; and
// it has SIGTTIN and SIGTTOU blocked, so that outside the terminal's foreground group a read of
// the terminal fails instead of stopping it. The signal mask is otherwise the one before.
TEST(Process, AProgramLeadsAProcessGroupOfItsOwn) {
  Outcome stat = run("cat", {"/proc/self/stat"}, StandardError::kDiscard);
  long pid = 0, group = 0;
  ASSERT_EQ(std::sscanf(stat.output.c_str(), "%ld (cat) %*c %*d %ld", &pid, &group), 2)
      << stat.output;
  EXPECT_EQ(group, pid);
  EXPECT_NE(group, static_cast<long>(::getpgrp()));

  Outcome status = run("grep", {"^SigBlk:", "/proc/self/status"}, StandardError::kDiscard);
  ASSERT_EQ(status.output.rfind("SigBlk:", 0), 0u) << status.output;
  const unsigned long long blocked = std::stoull(status.output.substr(7), nullptr, 16);
  sigset_t own;
  ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, nullptr, &own), 0);
  for (int signal = 1; signal < 32; ++signal) {
    const bool expected = signal == SIGTTIN || signal == SIGTTOU || sigismember(&own, signal) == 1;
    EXPECT_EQ((blocked >> (signal - 1)) & 1, expected ? 1u : 0u) << "signal " << signal;
  }
}

}  // namespace
}  // namespace tagpush::process
