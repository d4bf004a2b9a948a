/*
 * The parent opens a pipe, forks and waits for one UsbCost; the child runs the launcher and
 * command through the simulator, fills that struct and writes its raw bytes back. No encoding is
 * needed because both processes are the same program, but UsbCost must stay trivially copyable.
 * The parent reads first and reaps the child afterwards, whatever the read gave.
 */
#include "usb_run.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <stdexcept>

#include "common/unique_fd.h"
#include "runner.h"

namespace bench {
namespace {

using Fd = tagpush::UniqueFd;

// Measures in this (forked) process and writes the result to `out`.
[[noreturn]] void measure_and_report(const std::string& launcher,
                                     const std::vector<std::string>& argv, int printers, int out) {
  UsbCost result;
  try {
    std::vector<sim::UsbPrinterSpec> specs(static_cast<size_t>(printers));
    std::vector<std::string> command = argv;
    command.insert(command.begin(), launcher);
    sim::RunResult run = sim::run(specs, command);
    result.cost = parse_report(run.out);
    if (!run.printers.empty()) result.received = run.printers[0].received.size();
  } catch (const std::exception& error) {
    (void)!::write(STDERR_FILENO, error.what(), std::strlen(error.what()));
    // A failed run still sends a full record, so the caller gets exit_status -1 with received at
    // 0, not an exception.
    result.cost.exit_status = -1;
  }
  (void)!::write(out, &result, sizeof result);
  ::_exit(0);
}

}  // namespace

UsbCost run_under_simulator(const std::string& launcher, const std::vector<std::string>& argv,
                            int printers) {
  int fds[2];
  if (::pipe(fds) != 0) throw std::runtime_error("pipe: " + std::string(std::strerror(errno)));
  Fd read_end(fds[0]);
  Fd write_end(fds[1]);
  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork: " + std::string(std::strerror(errno)));
  if (pid == 0) {
    read_end.reset();
    measure_and_report(launcher, argv, printers, write_end.get());
  }
  // While the parent holds this end, a child that dies without writing would leave the read below
  // waiting forever.
  write_end.reset();
  UsbCost result;
  ssize_t got = ::read(read_end.get(), &result, sizeof result);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (got != static_cast<ssize_t>(sizeof result))
    throw std::runtime_error("the measuring child failed");
  return result;
}

}  // namespace bench
