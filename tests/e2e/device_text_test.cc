// Text from a device (a USB product or serial string, a network printer's serial answer, an
// error text) cannot start a new report line or reach the terminal as a control: its control
// characters are shown as escapes. A printer's reply that is printed stays as it came.
#include <string>
#include <vector>

#include "net_e2e_support.h"
#include "net_printer.h"
#include "usb_e2e_support.h"

namespace e2e {
namespace {

using namespace std::string_literals;

const std::string kProduct = "Label\x1b[31m Printer\0!"s;
const std::string kShownProduct = "Label\\x1b[31m Printer\\x00!";

TEST(DeviceText, UsbStringsAreShownEscaped) {
  TempFile label("^XA^XZ\n");
  sim::UsbPrinterSpec printer_spec = printer("K1\nSent 1 bytes to printer: X, Serial=Y", kProduct);
  sim::RunResult run = tagpush({printer_spec}, {"-f", label.path()});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.out, "Sent 7 bytes to printer: " + kShownProduct +
                         ", Serial=K1\\nSent 1 bytes to printer: X, Serial=Y\n");
}

TEST(DeviceText, FailureLinesShowTheProductEscaped) {
  TempFile label("^XA^XZ\n");
  sim::UsbPrinterSpec refusing = printer("K1", kProduct);
  refusing.refuse_write = true;
  sim::RunResult failed = tagpush({refusing}, {"-f", label.path()});
  EXPECT_EQ(failed.exit_status, 1);
  EXPECT_EQ(failed.out.rfind("Failed to send to " + kShownProduct + ": ", 0), 0u) << failed.out;

  sim::RunResult no_wifi = tagpush({printer("K1", kProduct)}, {"-wifi", "getip"});
  EXPECT_EQ(no_wifi.exit_status, 1);
  EXPECT_EQ(no_wifi.out, "Printer " + kShownProduct + " has no Wi-Fi\n");

  sim::UsbPrinterSpec no_address = printer("K1W", kProduct);
  no_address.replies = {answer({packet("+OK=0.0.0.0"), zero_length()})};
  sim::RunResult not_joined = tagpush({no_address}, {"-wifi", "connect", "Net", "pw"});
  EXPECT_EQ(not_joined.exit_status, 1);
  EXPECT_EQ(not_joined.out, "Sent to printer: " + kShownProduct +
                                ", Serial=K1W\nFailed to connect to " + kShownProduct + "\n");
}

// A C1 control (U+009B, a CSI to some terminals) and a right-to-left override (U+202E, which
// would show the rest of the line reversed) in the product name; the reply printed after it
// keeps the same characters as the printer sent them.
TEST(DeviceText, C1AndBidiControlsInAUsbStringAreShownEscaped) {
  const std::string product =
      "Label\xC2\x9B"
      "31m \xE2\x80\xAEretnirP";
  const std::string shown = "Label\\u009b31m \\u202eretnirP";
  TempFile label("^XA^XZ\n");
  sim::RunResult sent = tagpush({printer("K1\xE2\x80\xA8"
                                         "2",
                                         product)},
                                {"-f", label.path()});
  EXPECT_EQ(sent.exit_status, 0) << sent.err;
  EXPECT_EQ(sent.out, "Sent 7 bytes to printer: " + shown + ", Serial=K1\\u20282\n");

  sim::UsbPrinterSpec replying = printer("K1", product);
  replying.replies = {answer({packet("a\xC2\x9B"
                                     "1mb\xE2\x80\xAE"
                                     "c"),
                              zero_length()})};
  sim::RunResult run = tagpush({replying}, {"-command", "~HS", "500"});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.out, "Sent to printer: " + shown +
                         ", Serial=K1\na\xC2\x9B"
                         "1mb\xE2\x80\xAE"
                         "c\n");
}

// The reply is the user's data: its controls reach standard output as the printer sent them,
// while the report line before it shows the product escaped.
TEST(DeviceText, ARawCommandReplyStaysAsSent) {
  sim::UsbPrinterSpec printer_spec = printer("K1", kProduct);
  printer_spec.replies = {answer({packet("a\x1b[1mb\r\nc"), zero_length()})};
  sim::RunResult run = tagpush({printer_spec}, {"-command", "~HS", "500"});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.out, "Sent to printer: " + kShownProduct + ", Serial=K1\na\x1b[1mb\r\nc\n");
}

// A serial answer that carries a second, forged report line and a colour change.
TEST(DeviceText, ANetworkSerialAnswerCannotForgeAReportLine) {
  TempFile label("^XA^XZ\n");
  until_steady([&] {
    sim::NetPrinter printer(
        {.serial = sim::answer_and_close(
             "SERIAL = 4817R1W\nSent 999 bytes to printer: 4817R\x1b[31m 2W\r\n")});
    sim::RunResult run = tagpush({}, {"-f", label.path(), "--ip", printer.address()});
    if (!answered_steadily({&printer})) return false;
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.out,
              "Sent 7 bytes to printer: 4817R, Serial=4817R1W\\nSent 999 bytes to printer: "
              "4817R\\x1b[31m 2W\n");
    return true;
  });
}

}  // namespace
}  // namespace e2e
