// Labels larger than 4 GiB: counts, offsets and sizes stay right on 32-bit machines too (the
// cross build for armhf runs this under qemu-arm). The file is sparse and the printer counts what
// it takes instead of keeping it, so neither disk nor memory holds 5 GiB.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "common/unique_fd.h"
#include "net_printer.h"
#include "usb_e2e_support.h"

namespace e2e {
namespace {

TEST(LargeFile, FiveGibibyteLabelReachesTheNetworkPrinterWhole) {
  constexpr std::uint64_t kSize = std::uint64_t{5} << 30;
  const std::string head = "^XA\n";
  const std::string tail = "^XZ";  // no line feed at the end: one is appended
  TempFile file(head);
  {
    tagpush::UniqueFd fd(::open(file.path().c_str(), O_WRONLY | O_CLOEXEC));
    ASSERT_TRUE(fd);
    ASSERT_EQ(::pwrite(fd.get(), tail.data(), tail.size(), static_cast<off_t>(kSize - tail.size())),
              static_cast<ssize_t>(tail.size()));
  }
  sim::NetPrinter printer(
      {.serial = sim::answer_and_close("SERIAL = 4817R0012W\r\n"), .keep_at_most = 4096});
  sim::RunOptions options;
  options.time_limit = std::chrono::minutes(10);
  sim::RunResult run =
      sim::run({}, {TAGPUSH_BINARY, "-f", file.path(), "--ip", printer.address()}, {}, options);
  EXPECT_EQ(run.out, "Sent 5368709121 bytes to printer: 4817R, Serial=4817R0012W\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.exit_status, 0);
  std::vector<sim::NetConnection> connections = printer.connections();
  ASSERT_EQ(connections.size(), 2u);
  EXPECT_EQ(connections[1].received_count, kSize + 1);
  EXPECT_EQ(connections[1].received.substr(0, head.size()), head);
  EXPECT_EQ(connections[1].received.size(), 4096u);
}

}  // namespace
}  // namespace e2e
