// A slow USB printer (a busy printer whose buffer is full) is waited for as long as it keeps
// taking the label; one that takes nothing for 5 s fails, and the printers after it are served.
#include <chrono>
#include <string>
#include <vector>

#include "usb_e2e_support.h"

namespace e2e {
namespace {

using Seconds = std::chrono::duration<double>;

// 100 KiB of varied bytes ending in a line feed, so that a lost or repeated piece shows.
std::string hundred_kib_label() {
  std::string content;
  for (std::size_t i = 0; content.size() < 100 * 1024; ++i) {
    content += static_cast<char>('A' + (i * 31 + i / 977) % 26);
  }
  content.back() = '\n';
  return content;
}

TEST(UsbSlowPrinter, A100KiBLabelReachesAPrinterThatTakes10KiBPerSecond) {
  const std::string content = hundred_kib_label();
  TempFile label(content);
  sim::UsbPrinterSpec slow = printer("K1");
  slow.out_rate = 10 * 1024;
  slow.max_packet_size = 512;
  sim::RunResult run = tagpush({slow}, {"-f", label.path()});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.out, "Sent 102400 bytes to printer: Label Printer, Serial=K1\n");
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(run.printers[0].received == content)
      << "received " << run.printers[0].received.size() << " bytes, not the label";
  // The premise: the printer was slow enough that transfers ran out of time with part of their
  // bytes taken, and the rest was written again.
  EXPECT_GT(count_requests(run.printers[0], "OUT 0x01 65536 discarded after"), 0u);
}

// 100 bytes a second is 50 in each of tagpush's 500 ms transfers, less than one 64-byte packet:
// the printer's rate accrues over the transfers, so it takes a packet about every 0.64 s and the
// label arrives whole, where a rate counted per transfer would take nothing and fail the write.
TEST(UsbSlowPrinter, APrinterSlowerThanAPacketPerTransferTakesTheLabel) {
  std::string content = hundred_kib_label().substr(0, 299) + "\n";
  TempFile label(content);
  sim::UsbPrinterSpec slow = printer("K1");
  slow.out_rate = 100;
  slow.max_packet_size = 64;
  sim::RunResult run = tagpush({slow}, {"-f", label.path()});
  EXPECT_EQ(run.exit_status, 0) << run.out;
  EXPECT_EQ(run.out, "Sent 300 bytes to printer: Label Printer, Serial=K1\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.printers[0].received, content);
}

TEST(UsbSlowPrinter, APrinterThatStopsTakingBytesFailsAbout5sAfterItsLastByte) {
  const std::string content = hundred_kib_label();
  TempFile label(content);
  // Takes 20 KiB at 10 KiB/s, so its last byte comes about 2 s after the label starts.
  sim::UsbPrinterSpec stops = printer("K1", "Stops");
  stops.out_rate = 10 * 1024;
  stops.out_limit = 20 * 1024;
  const auto start = std::chrono::steady_clock::now();
  sim::RunResult run = tagpush({stops, printer("K2", "Next")}, {"-f", label.path()});
  const auto end = std::chrono::steady_clock::now();
  const Seconds took = end - start;
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.out,
            "Failed to send to Stops: cannot write to the printer: it took no byte for 5 s\n"
            "Sent 102400 bytes to printer: Next, Serial=K2\n");
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(run.printers[0].received == content.substr(0, 20 * 1024))
      << "received " << run.printers[0].received.size() << " bytes";
  EXPECT_TRUE(run.printers[1].received == content);
  // Not before its last byte and then 5 s without one; and it does end, counted from that last
  // byte, which on a loaded machine or under an emulator itself comes seconds late. The upper
  // bound is loose on purpose (the next printer's label, the program's end): a timing test must
  // not fail by chance.
  EXPECT_GE(took.count(), 2.0 + 5.0);
  ASSERT_TRUE(run.printers[0].last_taken.has_value());
  const Seconds after_last_byte = end - *run.printers[0].last_taken;
  EXPECT_GE(after_last_byte.count(), 5.0);
  EXPECT_LT(after_last_byte.count(), 5.0 + 8.0);
}

}  // namespace
}  // namespace e2e
