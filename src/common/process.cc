#include "common/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <utility>

#include "common/cloexec_pipe.h"
#include "common/error.h"
#include "common/spawn_handles.h"
#include "common/stop_signals.h"
#include "common/system_text.h"
#include "common/unique_fd.h"

extern char** environ;

namespace tagpush::process {
namespace {

bool is_executable_file(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

// The search path, as the shell and posix_spawnp see it.
std::string search_path() {
  if (const char* path = std::getenv("PATH")) return path;
  size_t size = ::confstr(_CS_PATH, nullptr, 0);
  if (size == 0) return "/bin:/usr/bin";
  std::string path(size, '\0');
  ::confstr(_CS_PATH, path.data(), size);
  path.resize(size - 1);
  return path;
}

Error start_failure(std::string_view name, std::string_view why) {
  return Error("Cannot start " + std::string(name) + ": " + std::string(why));
}

void check(int error, std::string_view name) {
  if (error) throw start_failure(name, system_text(error));
}

int status_of(int status) {
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

// A started program, leader of a process group of its own, and the read end of its output pipe.
// Unless finish() ran, going away closes the pipe, kills the program's whole group (the programs
// it started too) and reaps it: a program blocked on a full pipe is never waited for while the
// pipe is still held, and none is left behind as a zombie. A stop signal that comes while the
// program runs ends it the same way before this program ends by that signal, so that none is left
// running either.
class RunningProgram {
 public:
  RunningProgram(pid_t pid, UniqueFd output, StopSignals& stop)
      : pid_(pid), output_(std::move(output)), stop_(stop) {}
  ~RunningProgram() { end(); }
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  /// Waits until the output pipe can be read, a signal comes (the program's end among them) or
  /// `timeout` (none when null) has passed; tells whether the pipe can be read.
  bool wait_for_output(const timespec* timeout) {
    stop_if_asked();
    return stop_.wait(output_.get(), timeout);
  }

  /// Whether the program has ended. It is left unreaped (finish() reaps it), so that its process
  /// id, and its group's, cannot be used again while end() may still signal them.
  bool has_ended() const {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == pid_;
  }

  int output() const { return output_.get(); }

  /// Closes the pipe, then waits for the program to end; gives its status.
  int finish() {
    output_.reset();
    for (;;) {
      stop_if_asked();
      int status = 0;
      pid_t done = ::waitpid(pid_, &status, WNOHANG);
      if (done == pid_) {
        pid_ = -1;
        return status_of(status);
      }
      if (done < 0 && errno != EINTR) {
        throw Error("Cannot wait for a program: " + system_text(errno));
      }
      // Its end comes as SIGCHLD, which wakes the wait.
      if (done == 0) stop_.wait(-1);
    }
  }

 private:
  void end() {
    if (pid_ < 0) return;
    output_.reset();
    // The group first, while its unreaped leader keeps its id from being used again; then the
    // leader itself, should it have moved to another group.
    ::kill(-pid_, SIGKILL);
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  }

  void stop_if_asked() {
    if (stop_.received() == 0) return;
    end();
    stop_.end_by_received_signal();
  }

  pid_t pid_;
  UniqueFd output_;
  StopSignals& stop_;
};

timespec now() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return t;
}

// `later` less `earlier`, never below zero.
timespec remaining(const timespec& later, const timespec& earlier) {
  timespec left{later.tv_sec - earlier.tv_sec, later.tv_nsec - earlier.tv_nsec};
  if (left.tv_nsec < 0) {
    --left.tv_sec;
    left.tv_nsec += 1'000'000'000;
  }
  if (left.tv_sec < 0) return {};
  return left;
}

// Reads a program's output to its end, or until the grace after the program's own end has passed;
// throws past kLargestOutput or on a failed read.
std::string read_to_end(RunningProgram& program, std::string_view name) {
  std::string output;
  char buffer[1 << 14];
  std::optional<timespec> grace_end;
  for (;;) {
    std::optional<timespec> left;
    if (!grace_end && program.has_ended()) {
      grace_end = now();
      grace_end->tv_sec += kOutputGraceMilliseconds / 1000;
      grace_end->tv_nsec += (kOutputGraceMilliseconds % 1000) * 1'000'000L;
      if (grace_end->tv_nsec >= 1'000'000'000) {
        ++grace_end->tv_sec;
        grace_end->tv_nsec -= 1'000'000'000;
      }
    }
    if (grace_end) left = remaining(*grace_end, now());
    if (!program.wait_for_output(left ? &*left : nullptr)) {
      // Past the grace, what is in the pipe is still taken (a busy machine may have held this
      // program back), but nothing more is waited for.
      if (left && left->tv_sec == 0 && left->tv_nsec == 0) return output;
      continue;
    }
    ssize_t n = ::read(program.output(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw Error("Cannot read the output of " + std::string(name) + ": " + system_text(errno));
    }
    if (n == 0) return output;
    if (output.size() + static_cast<size_t>(n) > kLargestOutput) {
      throw Error("The output of " + std::string(name) + " is larger than " +
                  std::to_string(kLargestOutput >> 20) + " MiB");
    }
    output.append(buffer, static_cast<size_t>(n));
  }
}

}  // namespace

std::optional<std::string> find_program(std::string_view name) {
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string_view::npos) {
    std::string path(name);
    if (is_executable_file(path)) return path;
    return std::nullopt;
  }
  std::string directories = search_path();
  size_t start = 0;
  for (;;) {
    size_t end = directories.find(':', start);
    std::string directory = directories.substr(start, end - start);
    // An empty entry stands for the current directory.
    std::string candidate = (directory.empty() ? "." : directory) + "/" + std::string(name);
    if (is_executable_file(candidate)) return candidate;
    if (end == std::string::npos) return std::nullopt;
    start = end + 1;
  }
}

Outcome run(std::string_view name, const std::vector<std::string>& arguments,
            StandardError standard_error) {
  // posix_spawnp reports a program it cannot execute either as an error or as a child ending
  // with status 127, depending on the C library; finding the file first makes the answer the
  // same everywhere, and a status of 127 stays the program's own.
  std::optional<std::string> path = find_program(name);
  if (!path) throw start_failure(name, "no such program on the search path");

  int pipe_ends[2];
  if (open_cloexec_pipe(pipe_ends) != 0) check(errno, name);
  UniqueFd read_end(pipe_ends[0]);
  UniqueFd write_end(pipe_ends[1]);

  SpawnFileActions actions;
  check(::posix_spawn_file_actions_adddup2(actions.get(), write_end.get(), STDOUT_FILENO), name);
  if (standard_error == StandardError::kDiscard) {
    check(
        ::posix_spawn_file_actions_addopen(actions.get(), STDERR_FILENO, "/dev/null", O_WRONLY, 0),
        name);
  }

  std::string program(name);
  std::vector<std::string> words;
  words.reserve(arguments.size() + 1);
  words.push_back(program);
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  // Held off from here until the program is reaped (see StopSignals).
  StopSignals stop;

  // This program ignores SIGPIPE (its own standard output reports a closed pipe as a failed
  // write); the programs it starts get the default disposition back, and the signal mask that
  // was in force before the stop signals were held off.
  SpawnAttributes attributes;
  sigset_t default_signals;
  sigemptyset(&default_signals);
  sigaddset(&default_signals, SIGPIPE);
  check(::posix_spawnattr_setsigdefault(attributes.get(), &default_signals), name);
  // The program leads a process group of its own, so that ending the group ends what it started
  // too. Outside the terminal's foreground group, a read of the terminal would stop it (SIGTTIN)
  // and leave this program waiting; blocked, the read fails instead, and a write to the terminal
  // goes through as before (SIGTTOU, with the terminal's tostop).
  sigset_t mask = stop.original_mask();
  sigaddset(&mask, SIGTTIN);
  sigaddset(&mask, SIGTTOU);
  check(::posix_spawnattr_setsigmask(attributes.get(), &mask), name);
  check(::posix_spawnattr_setpgroup(attributes.get(), 0), name);
  check(
      ::posix_spawnattr_setflags(
          attributes.get(), POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP),
      name);

  pid_t pid = 0;
  check(::posix_spawn(&pid, path->c_str(), actions.get(), attributes.get(), argv.data(), environ),
        name);
  // Our copy of the write end must go, or the read below never sees the end of the output.
  write_end.reset();

  RunningProgram program_run(pid, std::move(read_end), stop);
  Outcome outcome;
  outcome.output = read_to_end(program_run, name);
  outcome.status = program_run.finish();
  return outcome;
}

}  // namespace tagpush::process
