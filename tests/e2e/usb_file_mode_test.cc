// The USB file mode: the label goes to every printer byte for byte, a line feed added when it
// lacks one; a failing printer gets its failure line and the others are still served.
#include <string>
#include <vector>

#include "usb_e2e_support.h"

namespace e2e {
namespace {

using namespace std::string_literals;

struct LineFeedCase {
  std::string content;
  std::string sent;
};

TEST(UsbFileMode, SendsTheBytesWithAFinalLineFeed) {
  const LineFeedCase cases[] = {
      {"", "\n"},
      {"0123456789", "0123456789\n"},
      {"^XA^XZ\n", "^XA^XZ\n"},
      {"^XA^XZ\r\n", "^XA^XZ\r\n"},
      {"^XA^XZ\r", "^XA^XZ\r\n"},
      {"\n", "\n"},
      {"a\0b\xFF\xFE\n\r"s, "a\0b\xFF\xFE\n\r\n"s},  // binary bytes pass unread
  };
  for (const LineFeedCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.content));
    TempFile label(c.content);
    sim::RunResult run = tagpush({printer("K1")}, {"-f", label.path()});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.out, "Sent " + std::to_string(c.sent.size()) +
                           " bytes to printer: Label Printer, Serial=K1\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.printers[0].received, c.sent);
  }
}

TEST(UsbFileMode, SetsTheConfigurationAndClaimsBeforeWriting) {
  TempFile label("^XA^XZ\n");
  sim::RunResult run = tagpush({printer("K1")}, {"-file", label.path()});
  const std::vector<std::string>& requests = run.printers[0].requests;
  auto at = [&](const std::string& request) {
    return std::find(requests.begin(), requests.end(), request) - requests.begin();
  };
  auto end = static_cast<std::ptrdiff_t>(requests.size());
  ASSERT_LT(at("SET_CONFIGURATION 1"), end);
  ASSERT_LT(at("CLAIM 0"), end);
  ASSERT_LT(at("OUT 0x01 7"), end);
  EXPECT_LT(at("SET_CONFIGURATION 1"), at("CLAIM 0"));
  EXPECT_LT(at("CLAIM 0"), at("OUT 0x01 7"));
  // The product name and serial string are read after the write.
  auto product = at("GET_STRING " + std::to_string(sim::kProductIndex));
  EXPECT_GT(product, at("OUT 0x01 7"));
}

struct LayoutCase {
  sim::EndpointLayout layout;
  bool sent;
};

TEST(UsbFileMode, UsesTheFirstOutEndpointOfInterfaceZero) {
  const LayoutCase cases[] = {
      {sim::EndpointLayout::kOutThenIn, true},
      {sim::EndpointLayout::kInThenOut, true},  // IN listed first: the data still goes out
      {sim::EndpointLayout::kNoIn, true},       // a file needs no IN endpoint
      {sim::EndpointLayout::kInterrupt, true},  // interrupt transfers on an interrupt endpoint
      {sim::EndpointLayout::kNoOut, false},
  };
  TempFile label("^XA^XZ");
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.layout));
    sim::UsbPrinterSpec printer_spec = printer("K1");
    printer_spec.layout = c.layout;
    sim::RunResult run = tagpush({printer_spec}, {"-f", label.path()});
    if (c.sent) {
      EXPECT_EQ(run.exit_status, 0);
      EXPECT_EQ(run.out, "Sent 7 bytes to printer: Label Printer, Serial=K1\n");
      EXPECT_EQ(run.printers[0].received, "^XA^XZ\n");
      EXPECT_EQ(count_requests(run.printers[0], "OUT 0x01 7"), 1u);
      // The transfer type follows the endpoint's own.
      EXPECT_EQ(run.printers[0].interrupt_transfers,
                c.layout == sim::EndpointLayout::kInterrupt ? 1u : 0u);
    } else {
      EXPECT_EQ(run.exit_status, 1);
      EXPECT_EQ(run.out, "Failed to send to Label Printer: No OUT endpoint found\n");
      EXPECT_EQ(count_requests(run.printers[0], "SET_CONFIGURATION"), 1u);
      EXPECT_EQ(count_requests(run.printers[0], "OUT"), 0u);
    }
  }
}

TEST(UsbFileMode, LargeFileArrivesWholeInWholePacketPieces) {
  // Varied bytes, whose pattern repeats every 2048: built a cycle at a time, since a byte at a
  // time takes seconds in an unoptimised test program under an emulator.
  std::string cycle;
  for (std::size_t i = 0; i < 2048; ++i) cycle += static_cast<char>((i * 7919) >> 3);
  std::string content;
  while (content.size() < 3 * 1024 * 1024 + 123) content += cycle;
  content.resize(3 * 1024 * 1024 + 123);
  content.back() = '\n';
  TempFile label(content);
  for (uint16_t packet : {64, 512}) {
    SCOPED_TRACE(packet);
    sim::UsbPrinterSpec printer_spec = printer("K1");
    printer_spec.max_packet_size = packet;
    sim::RunResult run = tagpush({printer_spec}, {"-f", label.path()});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.out, "Sent " + std::to_string(content.size()) +
                           " bytes to printer: Label Printer, Serial=K1\n");
    EXPECT_TRUE(run.printers[0].received == content) << "the bytes arrived changed";
    const std::vector<size_t>& pieces = run.printers[0].out_transfers;
    ASSERT_GT(pieces.size(), 1u);
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
      EXPECT_EQ(pieces[i] % packet, 0u) << "piece " << i;
      EXPECT_LE(pieces[i], 64u * 1024) << "piece " << i;
    }
  }
}

TEST(UsbFileMode, MissingFileFailsAtEveryPrinterAfterItsConfiguration) {
  TempFile label("");
  const std::string path = label.missing();
  sim::RunResult run = tagpush({printer("K1", "One"), printer("K2", "Two")}, {"-f", path});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.err, "");
  const std::string first = "Failed to send to One: ", second = "Failed to send to Two: ";
  ASSERT_TRUE(run.out.starts_with(first)) << run.out;
  std::size_t split = run.out.find('\n') + 1;
  EXPECT_TRUE(run.out.substr(split).starts_with(second)) << run.out;
  EXPECT_NE(run.out.find(path), std::string::npos) << "the failure names the file";
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 2);
  for (const sim::UsbPrinterRecord& record : run.printers) {
    EXPECT_EQ(count_requests(record, "SET_CONFIGURATION 1"), 1u);
    EXPECT_EQ(count_requests(record, "OUT"), 0u);
  }
}

TEST(UsbFileMode, FailingPrintersDoNotStopTheOthers) {
  sim::UsbPrinterSpec no_out = printer("K1", "NoOut");
  no_out.layout = sim::EndpointLayout::kNoOut;
  sim::UsbPrinterSpec refuses_write = printer("K3", "Stalls");
  refuses_write.refuse_write = true;
  sim::UsbPrinterSpec refuses_configuration = printer("K4", "NoConfig");
  refuses_configuration.refuse_set_configuration = true;
  sim::UsbPrinterSpec hidden_serial = printer("K5", "Hidden");
  hidden_serial.serial_unreadable = true;
  TempFile label("^XA^XZ");
  sim::RunResult run = tagpush({no_out, printer("K2", "Good"), refuses_write, refuses_configuration,
                                hidden_serial, printer("K6", "Last")},
                               {"-f", label.path()});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.err, "");
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = run.out.find('\n', at)) != std::string::npos; at = end + 1) {
    lines.push_back(run.out.substr(at, end - at));
  }
  ASSERT_EQ(lines.size(), 6u) << run.out;
  EXPECT_EQ(lines[0], "Failed to send to NoOut: No OUT endpoint found");
  EXPECT_EQ(lines[1], "Sent 7 bytes to printer: Good, Serial=K2");
  // libusb's description of each failure follows the step that failed, never a bare number.
  EXPECT_EQ(lines[2], "Failed to send to Stalls: cannot write to the printer: Pipe error");
  EXPECT_TRUE(lines[3].starts_with("Failed to send to NoConfig: cannot set the configuration: "))
      << lines[3];
  // The serial string is read after the write: the label went out, the report line did not.
  EXPECT_EQ(lines[4], "Failed to send to Hidden: cannot read string descriptor " +
                          std::to_string(sim::kSerialIndex) + ": Pipe error");
  EXPECT_EQ(lines[5], "Sent 7 bytes to printer: Last, Serial=K6");
  EXPECT_EQ(run.printers[0].received, "");
  EXPECT_EQ(run.printers[1].received, "^XA^XZ\n");
  EXPECT_EQ(run.printers[2].received, "");
  EXPECT_EQ(count_requests(run.printers[3], "OUT"), 0u);
  EXPECT_EQ(run.printers[4].received, "^XA^XZ\n");
  EXPECT_EQ(run.printers[5].received, "^XA^XZ\n");
}

TEST(UsbFileMode, UnreadableProductNameEndsTheRunWithStatus3) {
  // The report line and then the failure line both need the product name; the second read is not
  // caught, so the run ends there and the printers after it are not served.
  sim::UsbPrinterSpec nameless = printer("K1", "Nameless");
  nameless.product_unreadable = true;
  TempFile label("^XA^XZ\n");
  sim::RunResult run = tagpush({nameless, printer("K2", "Next")}, {"-f", label.path()});
  EXPECT_EQ(run.exit_status, 3);
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(run.err.starts_with("tagpush: cannot read string descriptor ")) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_EQ(run.printers[0].received, "^XA^XZ\n");
  EXPECT_EQ(run.printers[1].received, "");
}

TEST(UsbFileMode, AllServedIsStatus0) {
  TempFile label("^XA^XZ\n");
  sim::RunResult run = tagpush({printer("K1", "One"), printer("K2", "Two")}, {"-f", label.path()});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.out,
            "Sent 7 bytes to printer: One, Serial=K1\nSent 7 bytes to printer: Two, Serial=K2\n");
  EXPECT_EQ(run.printers[0].received, "^XA^XZ\n");
  EXPECT_EQ(run.printers[1].received, "^XA^XZ\n");
}

}  // namespace
}  // namespace e2e
