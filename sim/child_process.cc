#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "common/system_text.h"
#include "common/unique_fd.h"
#include "program_start.h"
#include "target_emulator.h"

extern char** environ;

namespace sim {
namespace {

using Fd = tagpush::UniqueFd;

// How much lower than this process the command runs.
constexpr int kChildNiceness = 10;

/// Opens a pipe whose ends close on exec (the child gets copies through dup2 only).
void make_pipe(Fd& read_end, Fd& write_end) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe: " + tagpush::system_text(errno));
  }
  read_end.reset(fds[0]);
  write_end.reset(fds[1]);
}

/// Reads both pipes until both reach their end; kills `pid` once `deadline` passes. Returns
/// whether it had to kill.
bool drain(pid_t pid, Fd& out_fd, Fd& err_fd, std::string& out, std::string& err,
           std::chrono::steady_clock::time_point deadline) {
  bool killed = false;
  char buffer[65536];
  while (out_fd.get() >= 0 || err_fd.get() >= 0) {
    pollfd fds[2];
    nfds_t count = 0;
    Fd* owners[2];
    std::string* sinks[2];
    if (out_fd.get() >= 0) {
      fds[count] = {out_fd.get(), POLLIN, 0};
      owners[count] = &out_fd;
      sinks[count++] = &out;
    }
    if (err_fd.get() >= 0) {
      fds[count] = {err_fd.get(), POLLIN, 0};
      owners[count] = &err_fd;
      sinks[count++] = &err;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    int ready =
        ::poll(fds, count, killed ? 2000 : static_cast<int>(std::max<long>(left.count(), 0)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      if (killed) break;  // something else holds the pipes open: stop waiting for it
      ::kill(pid, SIGKILL);
      killed = true;
      continue;
    }
    for (nfds_t i = 0; i < count; ++i) {
      if (fds[i].revents == 0) continue;
      ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        owners[i]->reset();
      }
    }
  }
  return killed;
}

/// Waits for `pid` to end, killing it once `deadline` passes; its exit status as RunResult has it.
/// `usage` receives the child's resource use, `signal` the signal that ended it (0 for none).
int wait_for(pid_t pid, std::chrono::steady_clock::time_point deadline, bool& killed, rusage& usage,
             int& signal) {
  int status = 0;
  while (true) {
    pid_t done = ::wait4(pid, &status, killed ? 0 : WNOHANG, &usage);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) throw std::runtime_error("waitpid failed");
    if (done == 0) {
      if (std::chrono::steady_clock::now() >= deadline) {
        ::kill(pid, SIGKILL);
        killed = true;
      } else {
        ::usleep(1000);
      }
    }
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) {
    signal = WTERMSIG(status);
    return 128 + signal;
  }
  return -1;
}

}  // namespace

std::map<std::string, std::string> environment_with(
    const std::map<std::string, std::string>& overrides) {
  std::map<std::string, std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string text = *entry;
    size_t eq = text.find('=');
    if (eq == std::string::npos) continue;
    env.emplace(text.substr(0, eq), text.substr(eq + 1));
  }
  for (const auto& [name, value] : overrides) env[name] = value;
  return env;
}

ChildResult run_child(const std::vector<std::string>& argv,
                      const std::map<std::string, std::string>& env, const ChildOptions& options) {
  if (argv.empty()) throw std::runtime_error("no command to run");
  // The child's PATH, not this process's, tells where a bare name is.
  std::string program = argv[0];
  if (program.find('/') == std::string::npos) {
    std::string found;
    auto path = env.find("PATH");
    std::string dirs = path != env.end() ? path->second : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
      size_t end = dirs.find(':', start);
      if (end == std::string::npos) end = dirs.size();
      std::string dir = dirs.substr(start, end - start);
      std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + program;
      if (::access(candidate.c_str(), X_OK) == 0) {
        found = candidate;
        break;
      }
      start = end + 1;
    }
    if (found.empty()) throw std::runtime_error("cannot start " + program + ": not found in PATH");
    program = found;
  }

  std::vector<std::string> args = argv;
  std::map<std::string, std::string> child_env = env;
  program = emulate_if_needed(program, args, child_env);
  const bool emulated = args.size() != argv.size();
  std::vector<std::string> env_texts;
  for (const auto& [name, value] : child_env) env_texts.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (std::string& text : env_texts) envp.push_back(text.data());
  envp.push_back(nullptr);
  std::vector<char*> argp;
  for (std::string& arg : args) argp.push_back(arg.data());
  argp.push_back(nullptr);

  Fd out_read, out_write, err_read, err_write;
  StartPlan plan;
  plan.sigpipe_ignored = options.sigpipe_ignored;
  if (options.capture) {
    if (options.standard_output == StandardOutput::kUsual) make_pipe(out_read, out_write);
    make_pipe(err_read, err_write);
    plan.stdout_fd = out_write.get();
    plan.stderr_fd = err_write.get();
  }
  switch (options.standard_output) {
    case StandardOutput::kUsual:
      break;
    case StandardOutput::kFull:
      plan.stdout_full = true;
      break;
    case StandardOutput::kClosed:
      plan.stdout_closed = true;
      break;
    case StandardOutput::kBrokenPipe: {
      Fd reader;
      make_pipe(reader, out_write);
      plan.stdout_fd = out_write.get();
      break;  // `reader` closes here: the child's writes find no reader
    }
  }
  const Started started = start_program(program, argp.data(), envp.data(), plan);
  if (started.error != 0) {
    std::string text = "cannot start " + argv[0];
    // Through an emulator, the program that could not be started may be the emulator itself.
    if (emulated) text += " through the emulator " + program + " (" + kEmulatorVariable + ")";
    throw std::runtime_error(text + ": " + tagpush::system_text(started.error));
  }
  const pid_t pid = started.pid;
  // A libusb waiting on an emulated device spins the CPU. Running the command at a lower priority
  // keeps the simulated printers (threads of this process) answering in time while several
  // commands run at once on a small machine.
  if (options.lowered_priority) ::setpriority(PRIO_PROCESS, static_cast<id_t>(pid), kChildNiceness);
  out_write.reset();
  err_write.reset();

  ChildResult result;
  const auto deadline = std::chrono::steady_clock::now() + options.time_limit;
  bool killed = false;
  if (options.capture) killed = drain(pid, out_read, err_read, result.out, result.err, deadline);
  rusage usage{};
  result.exit_status = wait_for(pid, deadline, killed, usage, result.signal);
  result.max_rss_kib = usage.ru_maxrss;
  result.killed_for_time = killed;
  return result;
}

}  // namespace sim
