/*
 * Runs tagpush in its -wifi mode against simulated USB printers and checks what is sent, what is
 * printed and how the run ends. A test describes its printers, mostly through wifi_printer() with
 * a trigger and a reply, passes them to run_tagpush and compares the result with exact text or a
 * prefix. The tool directory stays empty throughout, so no test here can look up a host network.
 * Success ends with status 0, a refusal or failure at a printer with 1, and an unknown action with
 * 2.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "wifi_test_support.h"

namespace {

using namespace wifi_e2e;

// A plain char pointer: adding a std::string to it works, but before a string literal it has to be
// wrapped in std::string first.
constexpr const char* kSent = "Sent to printer: Label Printer, Serial=K1234W\n";

// Each action sends its command and prints the printer's reply with the action's markers removed.
TEST(WifiMode, ActionsSendTheirCommandAndPrintTheReply) {
  // The printer answers trigger with reply; sent is all it should have received, and printed is
  // what follows the kSent line.
  struct Case {
    std::vector<std::string> arguments;
    std::string trigger;
    std::string reply;
    std::string sent;
    std::string printed;
  };
  const Case cases[] = {
      {{"-wifi", "scan"},
       "WIFI SCAN",
       "\r\n+IND=SCAN:\"Home\",-40\r\n+IND=SCAN:\"Cafe\",-71\r\n+OK\r\n",
       "WIFI SCAN\n",
       ":\"Home\",-40\r\n:\"Cafe\",-71\r\n\n"},
      {{"-wifi", "scan", "ignored", "values"}, "WIFI SCAN", "+OK=Home", "WIFI SCAN\n", "=Home\n"},
      {{"-wifi", "getip"}, "WIFI GETIP", "+OK=192.168.1.50\r\n", "WIFI GETIP\n", "192.168.1.50\n"},
      {{"-wifi", "getip", "x"},
       "WIFI GETIP",
       "+OK=+OK=10.0.0.9 +OK",
       "WIFI GETIP\n",
       "10.0.0.9 +OK\n"},
      {{"-wifi", "connect", "Home Net", "pa ss:word"},
       "WIFI CONNECTION",
       "+OK=192.168.1.50\r\nWIRESET\r\n",
       script_for("Home Net", "pa ss:word"),
       "Connected to 192.168.1.50\r\n\n"},
      {{"-wifi", "connect", "", ""},
       "WIFI CONNECTION",
       "WIRESET+OK=10.1.2.3",
       script_for("", ""),
       "Connected to 10.1.2.3\n"},
  };
  tools::ToolDir no_tools;
  for (const Case& c : cases) {
    sim::RunResult result = run_tagpush({wifi_printer(c.trigger, c.reply)}, c.arguments, no_tools);
    EXPECT_EQ(result.exit_status, 0) << c.arguments[1] << result.err;
    EXPECT_EQ(result.out, kSent + c.printed) << c.arguments[1];
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.printers[0].received, c.sent);
  }
}

TEST(WifiMode, NoAddressInTheConnectionReplyIsAFailedConnection) {
  tools::ToolDir no_tools;
  for (std::string reply : {"+OK\r\n+OK=0.0.0.0\r\nWIRESET", "0.0.0.0", "+OK=10.0.0.0.0.1"}) {
    sim::RunResult result = run_tagpush({wifi_printer("WIFI CONNECTION", reply)},
                                        {"-wifi", "connect", "Home", "secret-pw"}, no_tools);
    EXPECT_EQ(result.exit_status, 1) << reply;
    // The script was written before the reply could be judged, so the send is reported even though
    // the connection failed.
    EXPECT_EQ(result.out, std::string(kSent) + "Failed to connect to Label Printer\n") << reply;
    EXPECT_EQ(result.printers[0].received, script_for("Home", "secret-pw"));
    EXPECT_FALSE(printed(result, "secret-pw"));
  }
}

// With no reply at all the read waits out the mode's own time limit (5 s, or 2 s for getip);
// that is no failure. One test per action, so that the waits can run side by side.
struct SilentCase {
  std::vector<std::string> arguments;
  std::string printed;
};

// GoogleTest finds this overload through the namespace of SilentCase and uses it to show the
// parameter, here as the action's name. It needs at least two arguments in the case.
void PrintTo(const SilentCase& c, std::ostream* os) {
  *os << c.arguments[1];
}

// Holds no state; TEST_P needs a fixture type through which GetParam() hands over the case.
class WifiModeSilentPrinter : public ::testing::TestWithParam<SilentCase> {};

TEST_P(WifiModeSilentPrinter, NoReplyAtAllIsAnEmptyReply) {
  tools::ToolDir no_tools;
  // Built by hand because wifi_printer() adds a zero-length packet, which would end the read at
  // once. The W in the serial is still needed, or the printer would be turned away as having no
  // Wi-Fi.
  sim::UsbPrinterSpec silent;
  silent.serial = "K1234W";
  sim::RunResult result = run_tagpush({silent}, GetParam().arguments, no_tools);
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.out, kSent + GetParam().printed);
}

INSTANTIATE_TEST_SUITE_P(
    Actions, WifiModeSilentPrinter,
    ::testing::Values(SilentCase{{"-wifi", "scan"}, "\n"}, SilentCase{{"-wifi", "getip"}, "\n"},
                      SilentCase{{"-wifi", "connect", "Home", "pw123456"}, "Connected to \n"}));

TEST(WifiMode, APrinterWithoutWifiIsLeftAlone) {
  tools::ToolDir no_tools;
  // With autoconnect the host tools are missing as well, yet the message is about the printer: the
  // Wi-Fi check comes before the lookup.
  for (std::string action : {"scan", "getip", "connect", "autoconnect"}) {
    sim::UsbPrinterSpec printer_spec = wifi_printer("", "+OK", "K1234P");
    sim::RunResult result = run_tagpush({printer_spec}, {"-wifi", action, "Home", "pw"}, no_tools);
    EXPECT_EQ(result.exit_status, 1) << action;
    EXPECT_EQ(result.out, "Printer Label Printer has no Wi-Fi\n") << action;
    EXPECT_EQ(result.printers[0].received, "") << action;
  }
}

TEST(WifiMode, ALowerCaseWInTheSerialMeansWifi) {
  tools::ToolDir no_tools;
  sim::RunResult result = run_tagpush({wifi_printer("WIFI GETIP", "+OK=10.0.0.2", "k1234w")},
                                      {"-wifi", "getip"}, no_tools);
  EXPECT_EQ(result.exit_status, 0);
  // The letter case matters neither for the check nor for the report, which shows the serial as
  // the printer gave it.
  EXPECT_EQ(result.out, "Sent to printer: Label Printer, Serial=k1234w\n10.0.0.2\n");
}

// Both printers have Wi-Fi, so their number alone is the reason for the refusal.
TEST(WifiMode, TwoPrintersAreRefusedBeforeAnythingIsReadOrSent) {
  tools::ToolDir no_tools;
  sim::UsbPrinterSpec first = wifi_printer("WIFI SCAN", "+OK", "A1W");
  sim::UsbPrinterSpec second = wifi_printer("WIFI SCAN", "+OK", "B2W");
  sim::RunResult result = run_tagpush({first, second}, {"-wifi", "scan"}, no_tools);
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.out, "Please only have one printer connected via USB!\n");
  // A second read of the serial would mean that the run had gone on to a printer after discovery
  // instead of stopping at the count.
  for (const sim::UsbPrinterRecord& record : result.printers) {
    EXPECT_EQ(record.received, "");
    EXPECT_EQ(serial_reads(record), 1) << "only discovery reads the serial";
  }
}

TEST(WifiMode, SerialOptionChoosesOneOfTwoPrinters) {
  tools::ToolDir no_tools;
  // The two addresses differ so that the printed one tells which printer answered.
  sim::UsbPrinterSpec first = wifi_printer("WIFI GETIP", "+OK=10.0.0.1", "A1W");
  sim::UsbPrinterSpec second = wifi_printer("WIFI GETIP", "+OK=10.0.0.2", "B2W");
  sim::RunResult result =
      run_tagpush({first, second}, {"--serial", "B2W", "-wifi", "getip"}, no_tools);
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.out, "Sent to printer: Label Printer, Serial=B2W\n10.0.0.2\n");
  EXPECT_EQ(result.printers[0].received, "");
  EXPECT_EQ(result.printers[1].received, "WIFI GETIP\n");
}

TEST(WifiMode, ConnectRefusesBadValuesBeforeSending) {
  // secret is the text that must not be printed. For the password with a line feed it is the part
  // before the break, which is found even if the output breaks or alters the rest.
  struct Case {
    std::vector<std::string> values;
    std::string secret;
  };
  // First too few and too many values, then characters that the script cannot carry: it puts both
  // values in double quotes on one line, so a quote or a line break inside a value would end the
  // string early and turn the rest into script text.
  const Case cases[] = {
      {{"connect", "Home"}, ""},
      {{"connect", "Home", "pw-four-1", "extra"}, "pw-four-1"},
      {{"connect", "Home\"Net", "pw-quote-1"}, "pw-quote-1"},
      {{"connect", "Home", "pw\"quote-2"}, "pw\"quote-2"},
      {{"connect", "Home", "pw-line\nfeed"}, "pw-line"},
      {{"connect", "Home\r", "pw-cr-1"}, "pw-cr-1"},
  };
  tools::ToolDir no_tools;
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {"-wifi"};
    arguments.insert(arguments.end(), c.values.begin(), c.values.end());
    sim::RunResult result =
        run_tagpush({wifi_printer("WIFI CONNECTION", "+OK=10.0.0.1")}, arguments, no_tools);
    EXPECT_EQ(result.exit_status, 1) << c.values.size();
    EXPECT_EQ(result.out.rfind("Failed to send to Label Printer: ", 0), 0u) << result.out;
    // Exactly one newline: the failure line stands alone, with no report of a send, and no line
    // break from a refused value gets into it.
    EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 1) << result.out;
    EXPECT_EQ(result.printers[0].received, "");
    // An empty string is found in any text, so printed() would return true for the case without a
    // password.
    if (!c.secret.empty()) {
      EXPECT_FALSE(printed(result, c.secret)) << result.out;
    }
  }
}

TEST(WifiMode, AnUnknownActionIsRefusedOnStandardError) {
  tools::ToolDir no_tools;
  // Actions are matched whole and with their letter case; "auto" is not taken as short for
  // autoconnect.
  for (std::string action : {"Scan", "GETIP", "Connect", "auto", ""}) {
    sim::RunResult result =
        run_tagpush({wifi_printer("", "+OK")}, {"-wifi", action, "Home", "pw"}, no_tools);
    EXPECT_EQ(result.exit_status, 2) << action;
    EXPECT_EQ(result.out, "") << action;
    EXPECT_EQ(result.err.rfind("Unknown Wi-Fi action: " + action + "\n", 0), 0u) << result.err;
    // The message has to go on to name the actions that exist.
    for (std::string known : {"connect", "scan", "getip", "autoconnect"}) {
      EXPECT_NE(result.err.find(known), std::string::npos) << result.err;
    }
    EXPECT_EQ(result.printers[0].received, "") << action;
  }
}

// This ends the whole run with a message on standard error, not with a printer's failure line on
// standard output. The test leaves the status open, except that it must differ from success and
// from the 1 of an ordinary printer failure.
TEST(WifiMode, AnUnreadableSerialEndsTheRun) {
  tools::ToolDir no_tools;
  sim::UsbPrinterSpec printer_spec = wifi_printer("", "+OK");
  printer_spec.serial_unreadable = true;
  sim::RunResult result = run_tagpush({printer_spec}, {"-wifi", "scan"}, no_tools);
  EXPECT_NE(result.exit_status, 0);
  EXPECT_NE(result.exit_status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err.rfind("tagpush: ", 0), 0u) << result.err;
  EXPECT_EQ(result.printers[0].received, "");
}

// A USB failure inside the action prints the failure line; the password stays out of it.
TEST(WifiMode, UsbFailuresPrintTheFailureLine) {
  struct Case {
    std::vector<std::string> arguments;
    sim::UsbPrinterSpec printer_spec;
    std::string out_start;
  };
  // The IN endpoint is needed for the reply alone, so the command still goes out and the send is
  // reported first. Without an OUT endpoint the failure comes before any send.
  sim::UsbPrinterSpec no_in = wifi_printer("", "+OK");
  no_in.layout = sim::EndpointLayout::kNoIn;
  sim::UsbPrinterSpec no_out = wifi_printer("", "+OK");
  no_out.layout = sim::EndpointLayout::kNoOut;
  sim::UsbPrinterSpec read_error = wifi_printer("", "+OK");
  // Replaces the steps set by wifi_printer(): one packet arrives, then the read fails. The
  // expected output goes straight from the send report to the failure line, so the part already
  // read is not printed.
  read_error.replies[0].steps = {packet("+IND=SCAN:x"), {sim::ReplyStep::Kind::kReadError, "", 0}};
  sim::UsbPrinterSpec write_refused = wifi_printer("", "+OK");
  write_refused.refuse_write = true;
  const Case cases[] = {
      {{"-wifi", "getip"},
       no_in,
       std::string(kSent) + "Failed to send to Label Printer: No IN endpoint found\n"},
      {{"-wifi", "connect", "Home", "pw-secret-9"},
       no_in,
       std::string(kSent) + "Failed to send to Label Printer: No IN endpoint found\n"},
      {{"-wifi", "connect", "Home", "pw-secret-9"},
       no_out,
       "Failed to send to Label Printer: No OUT endpoint found\n"},
      {{"-wifi", "scan"}, read_error, std::string(kSent) + "Failed to send to Label Printer: "},
      {{"-wifi", "connect", "Home", "pw-secret-9"},
       write_refused,
       "Failed to send to Label Printer: "},
  };
  tools::ToolDir no_tools;
  for (const Case& c : cases) {
    sim::RunResult result = run_tagpush({c.printer_spec}, c.arguments, no_tools);
    EXPECT_EQ(result.exit_status, 1) << c.out_start;
    // Compared as a prefix because some cases leave the reason after the colon open.
    EXPECT_EQ(result.out.rfind(c.out_start, 0), 0u) << result.out;
    EXPECT_FALSE(printed(result, "pw-secret-9")) << result.out << result.err;
  }
}

}  // namespace
