// The command line through the built program: help screen, refusals, the order of the modes and
// the status of a failure that nothing catches.
#include <string>
#include <vector>

#include "net_printer.h"
#include "usb_e2e_support.h"

namespace e2e {
namespace {

using Words = std::vector<std::string>;

// Help wins wherever -h stands among otherwise readable arguments, even beside a stray word that
// would be refused on its own.
TEST(CliHelp, ShowsTheGoldenScreenAndTouchesNoPrinter) {
  const std::string screen = golden("help.txt");
  // An empty golden text would let a program that prints nothing pass the comparison below.
  ASSERT_FALSE(screen.empty());
  for (const Words& args : {Words{"-h"}, Words{"--help"}, Words{"-f", "label.zpl", "-h"},
                            Words{"--help", "-command", "X", "100"}, Words{"stray", "-h"}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    sim::RunResult run = tagpush({printer("K1")}, args);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.out, screen);
    EXPECT_EQ(run.err, "");
    // Stricter than touched_beyond_discovery: not even the serial may have been read, so help has
    // to be handled before the printers are enumerated.
    EXPECT_TRUE(run.printers[0].requests.empty()) << "no USB access after -h";
  }
}

// `message` is only the part that differs from case to case; refusal_text builds the whole
// expected standard error from it.
struct RefusalCase {
  Words args;
  std::string message;
};

TEST(CliRefusal, UsageAndErrorOnStandardErrorStatus2) {
  // An option never takes a following option as its value here: "-f -h" is refused for the missing
  // file instead of showing help, and "--ip -f x" leaves --ip empty. Surplus words are reported
  // together, so in "-f a.zpl b.zpl c" the first goes to -f and "b.zpl c" is named in one message.
  const RefusalCase cases[] = {
      {{"label.zpl"}, "unrecognized arguments: label.zpl"},
      {{"-f", "a.zpl", "b.zpl", "c"}, "unrecognized arguments: b.zpl c"},
      {{"-x"}, "unrecognized arguments: -x"},
      {{"-f"}, "argument -file/-f: expected one argument"},
      {{"-f", "-h"}, "argument -file/-f: expected one argument"},
      {{"--serial"}, "argument --serial/-s: expected at least one argument"},
      {{"--ip", "-f", "x"}, "argument --ip/-i: expected at least one argument"},
      {{"-wifi"}, "argument -wifi: expected at least one argument"},
      {{"-command", "X"}, "argument -command: expected 2 arguments"},
      {{"-fi", "x"}, "ambiguous option: -fi could match -file, -f"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    sim::RunResult run = tagpush({printer("K1")}, c.args);
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, refusal_text(c.message));
    EXPECT_TRUE(run.printers[0].requests.empty()) << "nothing runs after a refusal";
  }
}

TEST(CliRefusal, ProgramNameIsFixedWhateverTheProgramIsStartedAs) {
  // Started through a link of another name, the program still calls itself "tagpush".
  TempFile place("");
  // Built from the temporary file's own path, so the link lies beside it and its last path
  // component is not "tagpush".
  const std::string link = place.path() + "-labels";
  ASSERT_EQ(::symlink(TAGPUSH_BINARY, link.c_str()), 0);
  // Both runs must come before the unlink, since each starts the program through the link.
  sim::RunResult refused = sim::run({}, {link, "nonsense"});
  sim::RunResult help = sim::run({}, {link, "-h"});
  ::unlink(link.c_str());
  EXPECT_EQ(refused.exit_status, 2);
  EXPECT_EQ(refused.err, refusal_text("unrecognized arguments: nonsense"));
  EXPECT_EQ(help.out, golden("help.txt"));
}

constexpr const char* kNoPrinter = "No matching printer found.\n";
constexpr const char* kHint = "Please use tagpush -h for instructions\n";

// Finding no printer is a failure with status 1, yet its message goes to standard output and
// standard error stays empty, unlike a refusal.
TEST(CliDispatch, NoPrinterOrNoMatch) {
  TempFile label("^XA^XZ");
  struct Case {
    std::vector<sim::UsbPrinterSpec> printers;
    Words args;
  };
  const Case cases[] = {
      {{}, {}},
      {{}, {"-f", label.path()}},
      {{}, {"-command", "X", "100"}},
      {{printer("K1")}, {"--serial", "K2", "-f", label.path()}},
      {{printer("A")}, {"--serial", "B", "C", label.path()}},  // the path is a serial here
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    sim::RunResult run = tagpush(c.printers, c.args);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.out, kNoPrinter);
    EXPECT_EQ(run.err, "");
    // Runs zero times for the cases without printers. For the others, the serial read shows that
    // the printer was seen and then passed over by the --serial filter.
    for (const sim::UsbPrinterRecord& record : run.printers) {
      EXPECT_FALSE(touched_beyond_discovery(record));
      EXPECT_GT(count_requests(record, "GET_STRING"), 0u) << "discovery read the serial";
    }
  }
}

// One matching serial in the list is enough: "A" and "label.zpl" match nothing, but "K1" does.
// Since --serial swallows the path, no file counts as given and the hint appears, with status 0.
TEST(CliDispatch, HintLineWhenAPrinterIsFoundAndNothingElseAsked) {
  for (const Words& args : {Words{}, Words{"--serial", "K1"}, Words{"-f", ""},
                            Words{"--serial", "A", "K1", "label.zpl"}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    sim::RunResult run = tagpush({printer("K1")}, args);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.out, kHint);
    EXPECT_EQ(run.err, "");
    EXPECT_FALSE(touched_beyond_discovery(run.printers[0]));
  }
}

// The arguments stand in the reverse of the order of precedence, so going by position would pick
// the command. The label is 6 characters and a line feed, hence 7 bytes, and the exact match on
// `received` shows that neither the scan nor the command was sent.
TEST(CliDispatch, FileComesBeforeWifiAndCommand) {
  TempFile label("^XA^XZ\n");
  sim::RunResult run =
      tagpush({printer("K1W")}, {"-command", "~HS", "50", "-wifi", "scan", "-f", label.path()});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.out, "Sent 7 bytes to printer: Label Printer, Serial=K1W\n");
  EXPECT_EQ(run.printers[0].received, "^XA^XZ\n");
}

TEST(CliDispatch, EmptyFileTextCountsAsNoFile) {
  sim::UsbPrinterSpec printer_spec = printer("K1");
  // The queued answer supplies the "OK" printed below the "Sent to printer" line.
  printer_spec.replies = {answer({packet("OK"), zero_length()})};
  sim::RunResult run = tagpush({printer_spec}, {"-f", "", "-command", "~HS", "50"});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.out, "Sent to printer: Label Printer, Serial=K1\nOK\n");
  // The command was given without a line feed; the program adds one when sending it.
  EXPECT_EQ(run.printers[0].received, "~HS\n");
}

TEST(CliDispatch, WifiComesBeforeCommand) {
  // The Wi-Fi mode refuses two printers; the raw command is never sent.
  sim::RunResult run =
      tagpush({printer("K1W"), printer("K2W")}, {"-command", "~HS", "50", "-wifi", "scan"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.out, "Please only have one printer connected via USB!\n");
  // run_wifi_mode checks the number of printers before it reads a serial or looks at the action,
  // so both printers stay untouched after discovery.
  for (const sim::UsbPrinterRecord& record : run.printers) {
    EXPECT_FALSE(touched_beyond_discovery(record));
  }
}

TEST(CliDispatch, AddressesGoToTheNetworkModeAfterDiscovery) {
  // Without a file the network mode stops at once, so no traffic leaves; the USB printer was
  // enumerated (its serial read) but is not used, whatever else is asked.
  TempFile label("^XA^XZ\n");
  for (const Words& args :
       {Words{"--ip", "127.0.0.1"}, Words{"--ip", "127.0.0.1", "-command", "~HS", "50"},
        Words{"-wifi", "scan", "-i", "127.0.0.1"}, Words{"-f", "", "--ip", "127.0.0.1"}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    sim::RunResult run = tagpush({printer("K1W")}, args);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.out, "Please add a file path with -f\n");
    // Exactly one read of the serial: discovery made it, and no later mode asked for it again.
    EXPECT_EQ(count_requests(run.printers[0], "GET_STRING " + std::to_string(sim::kSerialIndex)),
              1u)
        << "discovery ran first";
    EXPECT_FALSE(touched_beyond_discovery(run.printers[0]));
  }
  // With no USB printer attached the outcome is the same, not "No matching printer found.": an
  // address does not depend on what discovery finds.
  sim::RunResult none = tagpush({}, {"--ip", "127.0.0.1"});
  EXPECT_EQ(none.exit_status, 1);
  EXPECT_EQ(none.out, "Please add a file path with -f\n");
}

TEST(CliDispatch, AddressesWinOverAttachedPrintersAndAFile) {
  // Nothing listens at the address: the network mode reports that, and the USB printer, though
  // found, gets neither the label nor the command.
  sim::NetPrinterSpec closed;
  closed.port = sim::NetPort::kClosed;
  sim::NetPrinter nobody(closed);
  TempFile label("^XA^XZ\n");
  sim::RunResult run = tagpush(
      {printer("K1")}, {"-f", label.path(), "-command", "~HS", "50", "--ip", nobody.address()});
  EXPECT_EQ(run.exit_status, 1);
  // Only this line is looked for, so other output around it does not matter; the next check rules
  // out a report that names the USB printer.
  EXPECT_NE(run.out.find("Could not connect to IP\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("Label Printer"), std::string::npos) << run.out;
  EXPECT_FALSE(touched_beyond_discovery(run.printers[0]));
}

// A repeated --serial replaces the earlier list instead of adding to it, so K1 gets nothing
// although it is attached. The byte count tells the files apart too: "second\n" has 7 bytes,
// "first\n" has 6.
TEST(CliDispatch, LastOccurrenceOfAnOptionWins) {
  TempFile a("first\n", "a.zpl"), b("second\n", "b.zpl");
  sim::RunResult run =
      tagpush({printer("K1", "One"), printer("K2", "Two")},
              {"--serial", "K1", "-f", a.path(), "--serial", "K2", "-f", b.path()});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.out, "Sent 7 bytes to printer: Two, Serial=K2\n");
  EXPECT_EQ(run.printers[0].received, "");
  EXPECT_EQ(run.printers[1].received, "second\n");
}

// run_wifi_mode reads the serial before its try block, so this failure is not turned into a
// printed report with status 1 but leaves the mode as an exception.
TEST(CliUncaughtFailure, OneLineOnStandardErrorAndStatus3) {
  // The Wi-Fi mode reads the serial string unguarded; a stalled read ends the run.
  sim::UsbPrinterSpec printer_spec = printer("K1W");
  printer_spec.serial_unreadable = true;
  sim::RunResult run = tagpush({printer_spec}, {"-wifi", "scan"});
  EXPECT_EQ(run.exit_status, 3);
  EXPECT_EQ(run.out, "");
  // Has to be an ASSERT: on empty text, size() - 1 wraps round to npos, which is also what find
  // returns, and the check below would pass.
  ASSERT_TRUE(run.err.starts_with("tagpush: ")) << run.err;
  // The first line feed must also be the last character, which rules out a second line as well as
  // a missing line end.
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
  EXPECT_FALSE(touched_beyond_discovery(run.printers[0]));
}

}  // namespace
}  // namespace e2e
