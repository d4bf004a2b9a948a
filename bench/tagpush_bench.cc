// tagpush-bench: runs tagpush side by side with the tool a user would pick instead, alternating
// and repeated, and prints medians and ratios. See README.md.

#include <cstdio>
#include <ctime>
#include <exception>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "figures.h"
#include "labels.h"
#include "loopback_printer.h"
#include "measure.h"
#include "net_printer.h"
#include "usb_run.h"

namespace {

using bench::Series;

constexpr size_t kKiB = 1024;
constexpr size_t kMiB = 1024 * kKiB;

constexpr const char* kUsage =
    "usage: tagpush-bench [--quick] [--tagpush PATH] [--baseline PATH] [--also PATH]...\n"
    "                     [SECTION...]\n"
    "\n"
    "Sections (all by default): startup query net fleet usb.\n"
    "  --quick         fewer rounds, for a first look (figures are rougher)\n"
    "  --tagpush PATH  the tagpush binary to measure (default: the one built with the bench)\n"
    "  --baseline PATH an earlier tagpush binary, the peer of the fleet section's one-printer "
    "rows\n"
    "  --also PATH     another binary whose '-h' start-up is compared with true's (repeatable)\n";

struct Settings {
  std::string tagpush = TAGPUSH_BINARY;
  std::string writer = TAGPUSH_BENCH_USB_WRITER;
  std::string launcher = TAGPUSH_BENCH_LAUNCH;
  std::string baseline;
  std::vector<std::string> also;
  std::set<std::string> sections;
  bool quick = false;

  bool wants(const std::string& section) const {
    return sections.empty() || sections.count(section) != 0;
  }
  int rounds(int full) const { return quick ? (full + 3) / 4 : full; }
};

std::string size_name(size_t size) {
  return size >= kMiB ? std::to_string(size / kMiB) + " MiB" : std::to_string(size / kKiB) + " KiB";
}

// How long the printer may take to see a run's connections end: a run that failed may never
// have made them all.
double settle_limit(const bench::Cost& cost) {
  return cost.exit_status == 0 ? 60 : 1;
}

std::string load_average() {
  std::ifstream file("/proc/loadavg");
  std::string one, five;
  file >> one >> five;
  return one + " " + five;
}

// Start-up: each subject run once per round, in an order that turns round by round.
void startup(const Settings& settings) {
  struct Subject {
    std::string name;
    std::vector<std::string> argv;
    int expected_status;
    Series series;
  };
  std::vector<Subject> subjects = {
      {"true", {"true"}, 0, {}},
      {"tagpush -h", {settings.tagpush, "-h"}, 0, {}},
      {"tagpush, no printer", {settings.tagpush}, 1, {}},
  };
  for (const std::string& other : settings.also)
    subjects.push_back({other + " -h", {other, "-h"}, 0, {}});
  const int rounds = settings.rounds(400);
  for (int round = 0; round < rounds; ++round) {
    for (size_t i = 0; i < subjects.size(); ++i) {
      Subject& subject = subjects[(i + static_cast<size_t>(round)) % subjects.size()];
      bench::Cost cost = bench::run_measured(settings.launcher, subject.argv);
      subject.series.add(cost, cost.exit_status == subject.expected_status);
    }
  }
  for (size_t i = 1; i < subjects.size(); ++i) {
    bench::print_row("start-up: " + subjects[i].name, subjects[i].series, "true",
                     subjects[0].series, true);
  }

  // The same under the USB simulator with no printer: libusb then enumerates an emulated bus.
  Series tagpush, peer;
  const int sim_rounds = settings.rounds(20);
  for (int round = 0; round < sim_rounds; ++round) {
    for (int turn = 0; turn < 2; ++turn) {
      if ((turn + round) % 2 == 0) {
        bench::UsbCost run = bench::run_under_simulator(settings.launcher, {settings.tagpush}, 0);
        tagpush.add(run.cost, run.cost.exit_status == 1);
      } else {
        bench::UsbCost run = bench::run_under_simulator(settings.launcher, {"true"}, 0);
        peer.add(run.cost, run.cost.exit_status == 0);
      }
    }
  }
  bench::print_row("start-up: tagpush, no printer, sim", tagpush, "true under the simulator", peer,
                   true);
}

// The end of the serial query: from the printer's close, and from its answer's last byte when it
// stays open, to the print connection's accept.
void query_end(const Settings& settings, bench::Scratch& scratch) {
  bench::PrinterSetup closing;
  bench::PrinterSetup staying;
  staying.close_after_answer = false;
  bench::LoopbackPrinter closes(closing);
  bench::LoopbackPrinter stays(staying);
  const std::string label = scratch.label(64);
  std::vector<double> after_close, after_last_byte;
  int failures = 0;
  const int rounds = settings.rounds(12);
  for (int round = 0; round < rounds; ++round) {
    for (int turn = 0; turn < 2; ++turn) {
      const bool closing_turn = (turn + round) % 2 == 0;
      bench::LoopbackPrinter& printer = closing_turn ? closes : stays;
      bench::Cost cost = bench::run_measured(
          settings.launcher, {settings.tagpush, "-f", label, "--ip", printer.address()});
      std::vector<bench::ConnectionRecord> records = printer.take(2, settle_limit(cost));
      if (cost.exit_status != 0 || records.size() != 2 || !records[0].query) {
        ++failures;
        continue;
      }
      if (closing_turn) {
        after_close.push_back(records[1].accepted_at - records[0].closed_at);
      } else {
        after_last_byte.push_back(records[1].accepted_at - records[0].answered_at);
      }
    }
  }
  std::string note = failures > 0 ? "  [" + std::to_string(failures) + " runs failed]" : "";
  bench::print_target_row("query end: printer's close", after_close, "target 5 ms" + note);
  bench::print_target_row("query end: answer's last byte", after_last_byte, "target 110 ms" + note);
}

// Network print: tagpush against nc -N into the same printer, which closes after its answer and
// reads print data to the client's end of stream. The last row's printer closes as soon as it
// has the label, before the client's end of stream: tagpush then waits for that close alone.
void network(const Settings& settings, bench::Scratch& scratch) {
  struct Row {
    size_t size;
    int full_rounds;
    bool closes_at_once;
  };
  for (const Row& row : {Row{64 * kKiB, 15, false}, Row{16 * kMiB, 7, false},
                         Row{256 * kMiB, 3, false}, Row{64 * kKiB, 15, true}}) {
    const size_t size = row.size;
    const int full_rounds = row.full_rounds;
    bench::PrinterSetup setup;
    if (row.closes_at_once) setup.close_after_print_bytes = size;
    bench::LoopbackPrinter printer(setup);
    const std::string& ip = printer.address();
    const std::string label = scratch.label(size);
    Series tagpush, nc;
    const int rounds = settings.rounds(full_rounds);
    for (int round = 0; round < rounds; ++round) {
      for (int turn = 0; turn < 2; ++turn) {
        if ((turn + round) % 2 == 0) {
          bench::Cost cost =
              bench::run_measured(settings.launcher, {settings.tagpush, "-f", label, "--ip", ip});
          std::vector<bench::ConnectionRecord> records = printer.take(2, settle_limit(cost));
          bool ok = cost.exit_status == 0 && records.size() == 2 && records[1].bytes == size;
          tagpush.add(cost, ok);
        } else {
          bench::Cost cost =
              bench::run_measured(settings.launcher, {"nc", "-N", ip, "9100"}, label);
          std::vector<bench::ConnectionRecord> records = printer.take(1, settle_limit(cost));
          nc.add(cost, cost.exit_status == 0 && records.size() == 1 && records[0].bytes == size);
        }
      }
    }
    bench::print_row(
        "network print " + size_name(size) + (row.closes_at_once ? ", printer closes at once" : ""),
        tagpush, "nc -N", nc, true);
  }
}

// The addresses of a fleet, in the order given: printers, with refused and unanswered
// addresses among them.
struct Fleet {
  std::vector<std::unique_ptr<bench::LoopbackPrinter>> printers;
  std::vector<std::unique_ptr<sim::NetPrinter>> dead;
  std::vector<std::string> addresses;

  // `size` addresses, the ones at the places `refused` and `unanswered` (counted from 0) dead.
  Fleet(size_t size, bool close_after_answer, const std::set<size_t>& refused,
        const std::set<size_t>& unanswered) {
    for (size_t i = 0; i < size; ++i) {
      if (refused.count(i) + unanswered.count(i) > 0) {
        // Unanswered: a listener whose full accept queue drops every SYN. Refused: a port
        // where nothing listens.
        const sim::NetPort port =
            unanswered.count(i) > 0 ? sim::NetPort::kFullQueue : sim::NetPort::kClosed;
        dead.push_back(std::make_unique<sim::NetPrinter>(sim::NetPrinterSpec{.port = port}));
        addresses.push_back(dead.back()->address());
        continue;
      }
      bench::PrinterSetup setup;
      setup.close_after_answer = close_after_answer;
      printers.push_back(std::make_unique<bench::LoopbackPrinter>(setup));
      addresses.push_back(printers.back()->address());
    }
  }

  // Whether every printer got the label once (after a query each, for tagpush).
  bool delivered(size_t connections, size_t size, double limit) {
    bool all = true;
    for (auto& printer : printers) {
      std::vector<bench::ConnectionRecord> records = printer->take(connections, limit);
      all = all && records.size() == connections && records.back().bytes == size;
    }
    return all;
  }
};

// Many printers in one run: tagpush with every address against a shell loop of nc -N over the
// same addresses (which sends the label and does not identify), and one printer against an
// earlier tagpush.
void fleet(const Settings& settings, bench::Scratch& scratch) {
  constexpr size_t kLabelSize = 4 * kKiB;
  const std::string label = scratch.label(kLabelSize);
  struct Case {
    std::string job;
    size_t size;
    bool close_after_answer;
    std::set<size_t> refused;
    std::set<size_t> unanswered;
    std::vector<std::string> nc;
    int full_rounds;
  };
  const Case cases[] = {
      {"50 printers that close", 50, true, {}, {}, {"nc", "-N"}, 9},
      {"50 printers that stay open", 50, false, {}, {}, {"nc", "-N"}, 9},
      // Spread over the list: one unanswered address in the first window of identification,
      // one past it.
      {"50: 5 refused, 2 unanswered",
       50,
       true,
       {4, 17, 25, 33, 48},
       {11, 40},
       {"nc", "-N", "-w", "1"},
       5},
  };
  for (const Case& c : cases) {
    Fleet fleet(c.size, c.close_after_answer, c.refused, c.unanswered);
    const int expected_status = c.refused.empty() && c.unanswered.empty() ? 0 : 1;
    std::vector<std::string> tagpush_argv{settings.tagpush, "-f", label, "--ip"};
    tagpush_argv.insert(tagpush_argv.end(), fleet.addresses.begin(), fleet.addresses.end());
    // The label and the addresses are the loop's arguments, never part of its text.
    std::string loop = "label=$1; shift; for address; do";
    for (const std::string& word : c.nc) loop += " " + word;
    loop += " \"$address\" 9100 < \"$label\"; done";
    std::vector<std::string> nc_argv{"sh", "-c", loop, "sh", label};
    nc_argv.insert(nc_argv.end(), fleet.addresses.begin(), fleet.addresses.end());
    Series tagpush, nc;
    const int rounds = settings.rounds(c.full_rounds);
    for (int round = 0; round < rounds; ++round) {
      for (int turn = 0; turn < 2; ++turn) {
        if ((turn + round) % 2 == 0) {
          bench::Cost cost = bench::run_measured(settings.launcher, tagpush_argv);
          const bool delivered = fleet.delivered(2, kLabelSize, settle_limit(cost));
          tagpush.add(cost, cost.exit_status == expected_status && delivered);
        } else {
          bench::Cost cost = bench::run_measured(settings.launcher, nc_argv);
          nc.add(cost, fleet.delivered(1, kLabelSize, 5));
        }
      }
    }
    std::string peer = "loop of";
    for (const std::string& word : c.nc) peer += " " + word;
    bench::print_row(c.job, tagpush, peer, nc, true);
  }
  if (settings.baseline.empty()) return;
  for (bool close_after_answer : {true, false}) {
    bench::PrinterSetup setup;
    setup.close_after_answer = close_after_answer;
    bench::LoopbackPrinter printer(setup);
    Series tagpush, baseline;
    const int rounds = settings.rounds(21);
    for (int round = 0; round < rounds; ++round) {
      for (int turn = 0; turn < 2; ++turn) {
        const bool mine = (turn + round) % 2 == 0;
        bench::Cost cost = bench::run_measured(
            settings.launcher,
            {mine ? settings.tagpush : settings.baseline, "-f", label, "--ip", printer.address()});
        std::vector<bench::ConnectionRecord> records = printer.take(2, settle_limit(cost));
        const bool ok =
            cost.exit_status == 0 && records.size() == 2 && records[1].bytes == kLabelSize;
        (mine ? tagpush : baseline).add(cost, ok);
      }
    }
    bench::print_row(close_after_answer ? "1 printer that closes" : "1 printer that stays open",
                     tagpush, "the baseline tagpush", baseline, true);
  }
}

// USB print: tagpush against the minimal libusb writer, under the same simulated printer.
void usb(const Settings& settings, bench::Scratch& scratch) {
  for (auto [size, full_rounds] : {std::pair{4 * kMiB, 5}, {64 * kMiB, 3}}) {
    const std::string label = scratch.label(size);
    Series tagpush, writer;
    const int rounds = settings.rounds(full_rounds);
    for (int round = 0; round < rounds; ++round) {
      for (int turn = 0; turn < 2; ++turn) {
        if ((turn + round) % 2 == 0) {
          bench::UsbCost run =
              bench::run_under_simulator(settings.launcher, {settings.tagpush, "-f", label}, 1);
          tagpush.add(run.cost, run.cost.exit_status == 0 && run.received == size);
        } else {
          bench::UsbCost run =
              bench::run_under_simulator(settings.launcher, {settings.writer, label}, 1);
          writer.add(run.cost, run.cost.exit_status == 0 && run.received == size);
        }
      }
    }
    bench::print_row("USB print " + size_name(size), tagpush, "libusb writer", writer, true);
  }
}

}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  for (int i = 1; i < argc; ++i) {
    std::string word = argv[i];
    if (word == "--quick") {
      settings.quick = true;
    } else if ((word == "--tagpush" || word == "--also") && i + 1 < argc) {
      (word == "--tagpush" ? settings.tagpush : settings.also.emplace_back()) = argv[++i];
    } else if (word == "--baseline" && i + 1 < argc) {
      settings.baseline = argv[++i];
    } else if (word == "startup" || word == "query" || word == "net" || word == "fleet" ||
               word == "usb") {
      settings.sections.insert(word);
    } else {
      std::fputs(kUsage, word == "-h" || word == "--help" ? stdout : stderr);
      return word == "-h" || word == "--help" ? 0 : 2;
    }
  }
  try {
    char date[64];
    std::time_t now = std::time(nullptr);
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M UTC", std::gmtime(&now));
    std::printf("tagpush-bench %s%s, tagpush: %s, load average: %s\n", date,
                settings.quick ? " (quick)" : "", settings.tagpush.c_str(), load_average().c_str());
    std::printf("Medians over the runs; ratio = tagpush / peer (wall time); peak = ru_maxrss.\n\n");
    bench::print_heading();
    bench::Scratch scratch;
    // Each section's printers stop at its end, so no printer thread runs when a USB run forks.
    if (settings.wants("startup")) startup(settings);
    if (settings.wants("query")) query_end(settings, scratch);
    if (settings.wants("net")) network(settings, scratch);
    if (settings.wants("fleet")) fleet(settings, scratch);
    if (settings.wants("usb")) usb(settings, scratch);
    std::printf("\nload average at the end: %s\n", load_average().c_str());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "tagpush-bench: %s\n", error.what());
    return 1;
  }
  return 0;
}
