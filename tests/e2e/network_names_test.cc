// Host names in the network mode: a name is looked up once for its address, as it comes within
// reach, and everything for that address (its queries and its print) goes where that lookup
// said. A stand-in for the resolver (tests/name_lookup) answers names under ".test" as each
// test lays out.
#include <netdb.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "net_e2e_support.h"
#include "net_printer.h"
#include "usb_e2e_support.h"

namespace e2e {
namespace {

using sim::NetPrinter;

const std::string kLabel = "^XA^XZ\n";

// A fresh folder for one test's files (the label, the resolver's answers and its log), removed
// with everything in it when it goes.
class Scratch {
 public:
  Scratch() {
    char pattern[] = "/tmp/tagpush-names-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
    write("label.zpl", kLabel);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  ~Scratch() { std::filesystem::remove_all(dir_); }

  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  void write(const std::string& name, const std::string& content) const {
    std::ofstream(path(name), std::ios::binary) << content;
  }
  std::string read(const std::string& name) const {
    std::ifstream file(path(name), std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
  }

  /// Runs the built program with `-f label --ip` and `addresses`, with the resolver's answers
  /// `names` (one "NAME ANSWER [await=PATH|hold=N]" line each, in the order of the lookups), and
  /// its limit of open descriptors set to `descriptors` when that is not 0.
  sim::RunResult run(const std::vector<std::string>& addresses, const std::string& names,
                     int descriptors = 0) const {
    write("names", names);
    // What an earlier attempt left.
    std::filesystem::remove(path("names.log"));
    std::filesystem::remove(path("released"));
    std::vector<std::string> argv;
    if (descriptors > 0) {
      argv = {"/bin/sh", "-c", "ulimit -n " + std::to_string(descriptors) + " && exec \"$@\"",
              "sh"};
    }
    argv.insert(argv.end(), {TAGPUSH_BINARY, "-f", path("label.zpl"), "--ip"});
    argv.insert(argv.end(), addresses.begin(), addresses.end());
    return sim::run(
        {}, argv,
        {{"LD_PRELOAD", TAGPUSH_NAME_LOOKUP_SHIM}, {"TAGPUSH_TEST_NAMES", path("names")}});
  }
  /// The lookups the resolver's stand-in served, one "NAME ANSWER [how it waited]" line each.
  std::string lookups() const { return read("names.log"); }

 private:
  std::string dir_;
};

std::string sent_label(const std::string& serial) {
  return sent(kLabel.size(), "Unknown", serial);
}

TEST(NetworkNames, TheLabelGoesWhereThePrinterWasIdentified) {
  // "{a}", "{b}" and "{c}" stand for the addresses of three printers, fresh for each case, that
  // stay open after answering, so that a second connection while a first is open would show. A
  // name may answer a later lookup with another address: were it looked up again for the print,
  // the label would go to a device that nobody asked.
  struct Case {
    std::string name;
    std::vector<std::string> addresses;
    std::string names;
    std::string out;
    // What each printer received, connection by connection.
    std::vector<std::string> a, b, c;
  };
  const std::vector<std::string> asked_and_printed{kSerialLine, kLabel};
  const Case cases[] = {
      {"a name that moves after its lookup",
       {"{c}", "moved.test"},
       "moved.test {a}\nmoved.test {b}\n",
       sent_label("3W") + sent_label("1W"),
       asked_and_printed,
       {},
       asked_and_printed},
      // Each occurrence has a lookup of its own, and goes where that one said.
      {"a name given twice that moves between its occurrences",
       {"moved.test", "moved.test"},
       "moved.test {a}\nmoved.test {b}\nmoved.test {c}\n",
       sent_label("1W") + sent_label("2W"),
       asked_and_printed,
       asked_and_printed,
       {}},
      // Two names for one address: asked and printed one after the other, never at once, though
      // one name would point elsewhere if it were looked up again.
      {"two names for one printer",
       {"one.test", "two.test", "{c}"},
       "one.test {a}\none.test {b}\ntwo.test {a}\n",
       sent_label("1W") + sent_label("1W") + sent_label("3W"),
       {kSerialLine, kLabel, kSerialLine, kLabel},
       {},
       asked_and_printed},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    until_steady([&] {
      NetPrinter a({.serial = sim::answer_and_wait("SERIAL = 1W\r\n")});
      NetPrinter b({.serial = sim::answer_and_wait("SERIAL = 2W\r\n")});
      NetPrinter c({.serial = sim::answer_and_wait("SERIAL = 3W\r\n")});
      auto put_in = [&](std::string text) {
        for (auto [mark, printer] : {std::pair{"{a}", &a}, {"{b}", &b}, {"{c}", &c}}) {
          for (size_t at; (at = text.find(mark)) != std::string::npos;) {
            text.replace(at, 3, printer->address());
          }
        }
        return text;
      };
      std::vector<std::string> addresses;
      for (const std::string& address : test.addresses) addresses.push_back(put_in(address));
      Scratch scratch;
      sim::RunResult run = scratch.run(addresses, put_in(test.names));
      if (!answered_steadily({&a, &b, &c})) return false;
      EXPECT_EQ(run.out, test.out);
      EXPECT_EQ(run.err, "");
      EXPECT_EQ(run.exit_status, 0);
      for (auto [printer, expected] : {std::pair{&a, &test.a}, {&b, &test.b}, {&c, &test.c}}) {
        EXPECT_EQ(received(*printer), *expected) << printer->address();
        for (const sim::NetConnection& connection : printer->connections()) {
          EXPECT_EQ(connection.open_before, 0u) << printer->address() << " met two connections";
        }
      }
      return true;
    });
  }
}

TEST(NetworkNames, TheFirstPrintDoesNotWaitForALaterName) {
  // The lookup of "slow.test" does not end until the first printer has taken its label: a run
  // that looked every name up before its first connection would wait out the stand-in's limit,
  // and its log would say so. The address after the slow name still comes after it.
  Scratch scratch;
  const std::string released = scratch.path("released");
  const sim::NetStep release{sim::NetStep::Kind::kCall, "", 0, 0,
                             [&] { scratch.write("released", ""); }};
  until_steady([&] {
    NetPrinter first({.serial = sim::answer_and_close("SERIAL = 1W\r\n"), .print = {{release}}});
    NetPrinter slow({.serial = sim::answer_and_close("SERIAL = 2W\r\n")});
    NetPrinter last({.serial = sim::answer_and_close("SERIAL = 3W\r\n")});
    sim::RunResult run = scratch.run({first.address(), "slow.test", last.address()},
                                     "slow.test " + slow.address() + " await=" + released + "\n");
    if (!answered_steadily({&first, &slow, &last})) return false;
    EXPECT_EQ(run.out, sent_label("1W") + sent_label("2W") + sent_label("3W"));
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(scratch.lookups(), "slow.test " + slow.address() + " released\n");
    for (NetPrinter* printer : {&first, &slow, &last}) {
      EXPECT_EQ(received(*printer), (std::vector<std::string>{kSerialLine, kLabel}));
    }
    return true;
  });
}

TEST(NetworkNames, ANameThatDoesNotResolveKeepsItsPlace) {
  // Looked up as it comes within reach, a name that does not resolve still gets its lines in
  // its place, and the addresses around it are served.
  Scratch scratch;
  until_steady([&] {
    NetPrinter first({.serial = sim::answer_and_close("SERIAL = 1W\r\n")});
    NetPrinter last({.serial = sim::answer_and_close("SERIAL = 3W\r\n")});
    sim::RunResult run =
        scratch.run({first.address(), "gone.test", last.address()}, "gone.test none\n");
    if (!answered_steadily({&first, &last})) return false;
    EXPECT_EQ(run.out, sent_label("1W") + "Failed to connect: " + ::gai_strerror(EAI_NONAME) +
                           "\nCould not connect to IP\n" + sent_label("3W"));
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(scratch.lookups(), "gone.test none\n");
    return true;
  });
}

TEST(NetworkNames, AQueryWaitsForADescriptorThatAnotherQueryWillClose) {
  // The first name's lookup leaves two descriptors free for the rest of the run, so the six
  // addresses after it are asked (serial number, then configuration dump) two connections at a
  // time: each query that finds no descriptor free waits until another one has closed its
  // connection, and every printer is asked and answers.
  constexpr int kPrinters = 6;
  Scratch scratch;
  until_steady([&] {
    std::vector<std::unique_ptr<NetPrinter>> printers;
    std::vector<std::string> addresses{"holding.test"};
    for (int i = 0; i < kPrinters; ++i) {
      printers.push_back(std::make_unique<NetPrinter>(
          sim::NetPrinterSpec{.serial = sim::answer_and_close("SERIAL = X\r\n"),
                              .config = sim::answer_and_close("no maker named here\r\n")}));
      addresses.push_back(printers.back()->address());
    }
    sim::RunResult run = scratch.run(addresses, "holding.test none hold=2\n", 64);
    for (const auto& printer : printers) {
      if (!answered_steadily(printer->connections())) return false;
    }
    std::string expected = "Failed to connect: " + std::string(::gai_strerror(EAI_NONAME)) +
                           "\nCould not connect to IP\n";
    for (int i = 0; i < kPrinters; ++i) expected += kTurnedAway;
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exit_status, 1);
    for (int i = 0; i < kPrinters; ++i) {
      EXPECT_EQ(printers[i]->connections().size(), 2u) << "printer " << i;
    }
    return true;
  });
}

}  // namespace
}  // namespace e2e
