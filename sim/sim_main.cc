// tagpush-sim: runs a command under the simulated printers that a scenario file describes, then
// reports what each printer saw (and, when asked, draws the labels they received); or draws a
// label file straight away (`tagpush-sim render`).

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
#include "picture_report.h"
#include "render_command.h"
#include "report.h"
#include "runner.h"
#include "scenario.h"

namespace {

// The simulator's own failures: a refused command line or scenario, a help it could not write.
constexpr int kOwnError = 125;
constexpr int kCannotRun = 127;

constexpr const char* kUsage =
    "usage: tagpush-sim SCENARIO -- COMMAND [ARGS...]\n"
    "       tagpush-sim --pictures FOLDER SCENARIO -- COMMAND [ARGS...]\n"
    "       tagpush-sim render FILE -o OUT.png [--dpi N] [--label-width DOTS]\n"
    "                   [--label-length DOTS]\n"
    "\n"
    "Attaches the simulated printers that the SCENARIO file describes, runs COMMAND with its\n"
    "output passed through, then reports on standard error what each printer received and\n"
    "which requests reached it. With --pictures (or a 'pictures' block in the scenario), each\n"
    "label the printers received is drawn to a PNG file in FOLDER. Exits with the command's\n"
    "status (125: usage or scenario error, 127: the command could not be started).\n"
    "'render' draws the labels of a ZPL file without a printer. The scenario format and the\n"
    "pictures' names: man tagpush-sim.\n";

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
  std::vector<std::vector<sim::NetConnection>> connections;
  std::vector<std::string> addresses;
  for (const auto& printer : network) {
    connections.push_back(printer->connections());
    addresses.push_back(printer->address());
  }
  std::string text = "\n--- tagpush-sim: the command exited with status " +
                     std::to_string(result.exit_status) + "\n";
  if (scenario.usb_printers.empty()) text += "no USB printer was attached\n";
  for (size_t i = 0; i < scenario.usb_printers.size(); ++i) {
    text += sim::report::usb_printer(static_cast<int>(i) + 1, scenario.usb_printers[i],
                                     result.printers[i]);
  }
  for (size_t i = 0; i < network.size(); ++i) {
    text += sim::report::network_printer(static_cast<int>(i) + 1, scenario.network_printers[i],
                                         addresses[i], connections[i]);
  }
  // Written out before the pictures are drawn, which may take a while for many labels.
  std::fputs(text.c_str(), stderr);
  if (!scenario.pictures.folder.empty()) {
    std::fputs(sim::pictures::draw_and_report(scenario.pictures, result.printers, addresses,
                                              connections)
                   .c_str(),
               stderr);
  }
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
  if (!args.empty() && args[0] == "render" && !(args.size() > 1 && args[1] == "--")) {
    return sim::pictures::render_command({args.begin() + 1, args.end()});
  }
  std::string pictures_folder;
  if (args.size() >= 2 && args[0] == "--pictures" && !args[1].empty()) {
    pictures_folder = args[1];
    args.erase(args.begin(), args.begin() + 2);
  }
  if (args.size() < 3 || args[1] != "--") {
    std::fputs(kUsage, stderr);
    return kOwnError;
  }
  sim::scenario::Scenario scenario;
  try {
    scenario = sim::scenario::load(args[0]);
    // The command line's folder goes before the scenario's.
    if (!pictures_folder.empty()) scenario.pictures.folder = pictures_folder;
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
