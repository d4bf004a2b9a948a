/*
 * Starts the launcher with the command as its arguments, reads its one-line report through a pipe
 * and parses that into a cost. The report alone decides the result; the launcher's own exit status
 * is collected but not looked at.
 */
#include "measure.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "common/spawn_handles.h"
#include "common/unique_fd.h"

extern char** environ;

namespace bench {

double now_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

Cost parse_report(std::string_view text) {
  Cost cost;
  std::string line(text);
  if (std::sscanf(line.c_str(), "%lf %ld %d", &cost.seconds, &cost.peak_kib, &cost.exit_status) !=
      3) {
    // Resets fields already filled: "0.25 18" would otherwise leave a time and a memory figure
    // beside status -1.
    cost = Cost{};
  }
  return cost;
}

Cost run_measured(const std::string& launcher, const std::vector<std::string>& argv,
                  const std::string& input) {
  std::vector<std::string> args = argv;
  args.insert(args.begin(), launcher);
  std::vector<char*> argp;
  // These pointers lead into the strings of args, which must stay unchanged until the spawn.
  for (std::string& arg : args) argp.push_back(arg.data());
  argp.push_back(nullptr);
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe: " + std::string(std::strerror(errno)));
  tagpush::UniqueFd read_end(fds[0]);
  tagpush::UniqueFd write_end(fds[1]);
  tagpush::SpawnFileActions files;
  const char* in = input.empty() ? "/dev/null" : input.c_str();
  posix_spawn_file_actions_addopen(files.get(), STDIN_FILENO, in, O_RDONLY, 0);
  // The copy on standard output loses the close-on-exec flag, so it is the only pipe end the
  // launcher keeps.
  posix_spawn_file_actions_adddup2(files.get(), write_end.get(), STDOUT_FILENO);

  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, launcher.c_str(), files.get(), nullptr, argp.data(), environ);
  if (rc != 0) throw std::runtime_error("cannot start " + launcher + ": " + std::strerror(rc));
  // While this process held a write end, the read loop below would never see the end of the
  // stream.
  write_end.reset();
  std::string report;
  char buffer[256];
  for (;;) {
    ssize_t got = ::read(read_end.get(), buffer, sizeof buffer);
    if (got > 0) {
      report.append(buffer, static_cast<size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      break;
    }
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return parse_report(report);
}

}  // namespace bench
