// tagpush-sim: runs a command under the simulated printers that a scenario file describes, then
// reports what each printer saw.

#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "net_printer.h"
#include "net_report.h"
#include "report.h"
#include "runner.h"
#include "scenario.h"

namespace {

// The simulator's own failures: a refused command line or scenario, a help it could not write.
constexpr int kOwnError = 125;
constexpr int kCannotRun = 127;

constexpr const char* kUsage =
    "usage: tagpush-sim SCENARIO -- COMMAND [ARGS...]\n"
    "\n"
    "Attaches the simulated printers that the SCENARIO file describes, runs COMMAND with its\n"
    "output passed through, then reports on standard error what each printer received and\n"
    "which requests reached it. Exits with the command's status (125: usage or scenario\n"
    "error, 127: the command could not be started). The scenario format: man tagpush-sim.\n";

/// Lets an interrupt from the terminal end the command but not the report: the command gets the
/// signal too (a caught signal goes back to its default in the command).
void survive_interrupts() {
  struct sigaction action {};
  action.sa_handler = [](int) {};
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGQUIT, &action, nullptr);
}

/// The scenario's network printers, serving from now until they go.
using NetworkPrinters = std::vector<std::unique_ptr<sim::NetPrinter>>;

void print_report(const sim::scenario::Scenario& scenario, const sim::RunResult& result,
                  const NetworkPrinters& network) {
  std::string text = "\n--- tagpush-sim: the command exited with status " +
                     std::to_string(result.exit_status) + "\n";
  if (scenario.usb_printers.empty()) text += "no USB printer was attached\n";
  for (size_t i = 0; i < scenario.usb_printers.size(); ++i) {
    text += sim::report::usb_printer(static_cast<int>(i) + 1, scenario.usb_printers[i],
                                     result.printers[i]);
  }
  for (size_t i = 0; i < network.size(); ++i) {
    text += sim::report::network_printer(static_cast<int>(i) + 1, scenario.network_printers[i],
                                         network[i]->address(), network[i]->connections());
  }
  std::fputs(text.c_str(), stderr);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && (args[0] == "-h" || args[0] == "--help")) {
    // A help that did not reach its reader (a full disk, a closed pipe) is a failure.
    if (std::fputs(kUsage, stdout) == EOF || std::fflush(stdout) != 0) {
      std::fprintf(stderr, "tagpush-sim: cannot write the help: %s\n", std::strerror(errno));
      return kOwnError;
    }
    return 0;
  }
  if (args.size() < 3 || args[1] != "--") {
    std::fputs(kUsage, stderr);
    return kOwnError;
  }
  sim::scenario::Scenario scenario;
  try {
    scenario = sim::scenario::load(args[0]);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "tagpush-sim: %s\n", error.what());
    return kOwnError;
  }
  NetworkPrinters network;
  try {
    for (const sim::NetPrinterSpec& printer_spec : scenario.network_printers) {
      network.push_back(std::make_unique<sim::NetPrinter>(printer_spec));
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "tagpush-sim: %s\n", error.what());
    return kOwnError;
  }
  const std::vector<std::string> command(args.begin() + 2, args.end());
  sim::RunOptions options;
  options.pass_output = true;
  sim::RunResult result;
  survive_interrupts();
  try {
    std::fflush(stdout);
    result = sim::run(scenario.usb_printers, command, {}, options);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "tagpush-sim: %s\n", error.what());
    return kCannotRun;
  }
  print_report(scenario, result, network);
  return result.exit_status;
}
