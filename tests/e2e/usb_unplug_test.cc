// A printer unplugged in the middle of a transfer: tagpush prints that printer's failure line,
// naming it by its place on the bus since it can no longer give its name, and goes on with the
// next printer.
#include <string>
#include <vector>

#include "usb_e2e_support.h"

namespace e2e {
namespace {

struct UnplugCase {
  const char* what;
  uint64_t out_rate;      // 0: the printer takes each transfer at once
  uint64_t unplug_after;  // bytes taken before it goes
};

TEST(UsbUnplug, AnUnpluggedPrinterFailsAndTheNextIsServed) {
  std::string content(100 * 1024, 'x');
  for (std::size_t i = 0; i < content.size(); i += 97) content[i] = '\n';
  content.back() = '\n';
  TempFile label(content);
  const UnplugCase cases[] = {
      {"during a transfer taken at once", 0, 40000},
      {"during a slow transfer", 40 * 1024, 15000},
      {"before its first byte", 0, 0},
  };
  for (const UnplugCase& c : cases) {
    SCOPED_TRACE(c.what);
    sim::UsbPrinterSpec leaving = printer("K1", "Leaving");
    leaving.out_rate = c.out_rate;
    leaving.unplug_after = c.unplug_after;
    sim::RunResult run = tagpush({leaving, printer("K2", "Staying")}, {"-f", label.path()});
    EXPECT_EQ(run.exit_status, 1);
    // Printer 1 is device 2 on bus 1.
    EXPECT_EQ(run.out,
              "Failed to send to the unplugged printer on USB bus 001 device 002: cannot write to "
              "the printer: No such device (it may have been disconnected)\n"
              "Sent 102400 bytes to printer: Staying, Serial=K2\n");
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(run.printers[0].received == content.substr(0, c.unplug_after))
        << run.printers[0].received.size() << " bytes";
    // The last request that reached it is the transfer during which it went (which one depends
    // on how long the slow transfers before it waited).
    ASSERT_FALSE(run.printers[0].out_transfers.empty());
    const std::string last = run.printers[0].requests.back();
    EXPECT_TRUE(
        last.starts_with("OUT 0x01 ") &&
        last.ends_with(" unplugged after " + std::to_string(run.printers[0].out_transfers.back())))
        << last;
    EXPECT_TRUE(run.printers[1].received == content);
  }
}

}  // namespace
}  // namespace e2e
