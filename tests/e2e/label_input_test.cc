// The label input through the built program: input that can be read only once (a pipe, a FIFO,
// a character device) gives the same bytes to every printer and address, endless input fails at
// its limit, and a regular file of any size goes out without being held in memory.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "net_e2e_support.h"
#include "net_printer.h"
#include "usb_e2e_support.h"

namespace e2e {
namespace {

const std::string kTooLarge = "the input is larger than 256 MiB: '/dev/zero'";
// A guard against a hang, not a measure: ctest's own limit for each test, less the time to
// report, so that a command that hangs is killed and its test tells what it got.
constexpr std::chrono::seconds kHangGuard{TAGPUSH_E2E_TIMEOUT_S - 15};

// Larger than a pipe's buffer, so the input arrives in several reads; no final line feed.
std::string label_bytes(std::size_t size) {
  std::string bytes;
  for (std::size_t i = 0; bytes.size() < size; ++i) bytes += static_cast<char>(i * 7919 >> 3);
  bytes.back() = 'Z';
  return bytes;
}

// Feeds a file's bytes into a FIFO as soon as a reader opens it, once.
class FifoFeeder {
 public:
  explicit FifoFeeder(const TempFile& content) : path_(content.missing()) {
    if (::mkfifo(path_.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
    thread_ = std::thread([this, source = content.path()] { feed(source); });
  }
  FifoFeeder(const FifoFeeder&) = delete;
  FifoFeeder& operator=(const FifoFeeder&) = delete;
  ~FifoFeeder() {
    stop_ = true;
    thread_.join();
    ::unlink(path_.c_str());
  }
  const std::string& path() const { return path_; }

 private:
  void feed(const std::string& source) {
    // A non-blocking open fails until a reader is there; waiting this way can be stopped.
    tagpush::UniqueFd fifo;
    while (!stop_ && !(fifo = tagpush::UniqueFd(::open(path_.c_str(), O_WRONLY | O_NONBLOCK)))) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!fifo) return;
    ::fcntl(fifo.get(), F_SETFL, 0);
    tagpush::UniqueFd in(::open(source.c_str(), O_RDONLY));
    char buffer[1 << 16];
    ssize_t n;
    while ((n = ::read(in.get(), buffer, sizeof buffer)) > 0) {
      if (::write(fifo.get(), buffer, static_cast<std::size_t>(n)) != n) return;
    }
  }

  std::string path_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

enum class Feed { kStdinPipe, kFifo };

// Runs tagpush with "-f INPUT" and `args`, INPUT being /dev/stdin on a pipe from `content`, or a
// FIFO that `content` is written into.
sim::RunResult tagpush_fed(Feed feed, const TempFile& content,
                           const std::vector<sim::UsbPrinterSpec>& printers,
                           const std::vector<std::string>& args) {
  std::vector<std::string> argv;
  std::optional<FifoFeeder> fifo;
  if (feed == Feed::kStdinPipe) {
    argv = {"/bin/sh", "-c", "label=$1; shift; cat \"$label\" | \"$@\"", "sh", content.path()};
    std::vector<std::string> command = tagpush_command();
    argv.insert(argv.end(), command.begin(), command.end());
    argv.insert(argv.end(), {"-f", "/dev/stdin"});
  } else {
    fifo.emplace(content);
    argv = {TAGPUSH_BINARY, "-f", fifo->path()};
  }
  argv.insert(argv.end(), args.begin(), args.end());
  sim::RunOptions options;
  options.time_limit = kHangGuard;
  return sim::run(printers, argv, {}, options);
}

std::string sent(std::size_t count, const std::string& name, const std::string& serial) {
  return "Sent " + std::to_string(count) + " bytes to printer: " + name + ", Serial=" + serial +
         "\n";
}

TEST(LabelInput, InputReadableOnceGoesWholeToEveryUsbPrinter) {
  const std::string label = label_bytes(300000);
  TempFile content(label);
  for (Feed feed : {Feed::kStdinPipe, Feed::kFifo}) {
    SCOPED_TRACE(feed == Feed::kFifo ? "FIFO" : "pipe on /dev/stdin");
    sim::RunResult run =
        tagpush_fed(feed, content, {printer("K1", "One"), printer("K2", "Two")}, {});
    EXPECT_EQ(run.out, sent(label.size() + 1, "One", "K1") + sent(label.size() + 1, "Two", "K2"));
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exit_status, 0);
    ASSERT_EQ(run.printers.size(), 2u);
    EXPECT_TRUE(run.printers[0].received == label + "\n") << "the first printer's bytes differ";
    EXPECT_TRUE(run.printers[1].received == label + "\n") << "the second printer's bytes differ";
  }
}

TEST(LabelInput, InputReadableOnceGoesWholeToEveryAddress) {
  const std::string label = label_bytes(300000);
  TempFile content(label);
  for (Feed feed : {Feed::kStdinPipe, Feed::kFifo}) {
    SCOPED_TRACE(feed == Feed::kFifo ? "FIFO" : "pipe on /dev/stdin");
    until_steady([&] {
      sim::NetPrinter first({.serial = sim::answer_and_close("SERIAL = 4817R1W\r\n")});
      sim::NetPrinter second({.serial = sim::answer_and_close("SERIAL = 4817G2P\r\n")});
      sim::RunResult run =
          tagpush_fed(feed, content, {}, {"--ip", first.address(), second.address()});
      if (!answered_steadily({&first, &second})) return false;
      EXPECT_EQ(run.out, sent(label.size() + 1, "4817R", "4817R1W") +
                             sent(label.size() + 1, "4817G", "4817G2P"));
      EXPECT_EQ(run.err, "");
      EXPECT_EQ(run.exit_status, 0);
      for (sim::NetPrinter* printer : {&first, &second}) {
        std::vector<sim::NetConnection> connections = printer->connections();
        EXPECT_EQ(connections.size(), 2u);
        if (connections.size() != 2) continue;
        EXPECT_EQ(connections[0].received, kSerialLine);
        EXPECT_TRUE(connections[1].received == label + "\n") << printer->address() << " differs";
      }
      return true;
    });
  }
}

// Held input stops at its limit instead of taking all memory; the failure is each printer's.
// 256 MiB of input takes a second or two of the command's own work: it runs at the simulator's
// priority, not below it as commands usually do (on a loaded machine a lowered command gets a few
// percent of a processor, and two such runs side by side took minutes). Nothing here waits on
// the simulated printers' timing but the network test's query, which until_steady judges.
sim::RunResult tagpush_slow(const std::vector<sim::UsbPrinterSpec>& printers,
                            const std::vector<std::string>& args) {
  std::vector<std::string> argv{TAGPUSH_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  sim::RunOptions options;
  options.time_limit = kHangGuard;
  options.lowered_priority = false;
  return sim::run(printers, argv, {}, options);
}

TEST(LabelInput, EndlessInputFailsAtTheLimitAtEveryUsbPrinter) {
  sim::RunResult run =
      tagpush_slow({printer("K1", "One"), printer("K2", "Two")}, {"-f", "/dev/zero"});
  EXPECT_EQ(run.out,
            "Failed to send to One: " + kTooLarge + "\nFailed to send to Two: " + kTooLarge + "\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.exit_status, 1);
  for (const sim::UsbPrinterRecord& record : run.printers) {
    EXPECT_EQ(count_requests(record, "SET_CONFIGURATION 1"), 1u);
    EXPECT_EQ(count_requests(record, "OUT"), 0u);
  }
  EXPECT_LT(run.max_rss_kib, 320 * 1024) << "held more than the limit";
}

TEST(LabelInput, EndlessInputEndsTheNetworkRunAtTheFirstIdentifiedAddress) {
  until_steady([&] {
    sim::NetPrinter first({.serial = sim::answer_and_close("SERIAL = 1W\r\n")});
    sim::NetPrinter second({.serial = sim::answer_and_close("SERIAL = 2W\r\n")});
    sim::RunResult run =
        tagpush_slow({}, {"-f", "/dev/zero", "--ip", first.address(), second.address()});
    if (!answered_steadily({&first})) return false;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "tagpush: " + kTooLarge + "\n");
    EXPECT_EQ(run.exit_status, 3);
    EXPECT_EQ(first.connections().size(), 1u) << "only the serial query";
    EXPECT_TRUE(only_queried(second)) << "asked at most, never printed to";
    EXPECT_LT(run.max_rss_kib, 320 * 1024) << "held more than the limit";
    return true;
  });
}

// The large label: one block again and again (the byte at an offset depends on the offset
// modulo 2048), then a 'Z'. Written and checked a block at a time, never byte by byte: an
// unoptimised test program under an emulator takes minutes for a byte loop over 32 MiB. This
// process never holds the label: its own peak memory would show in the child's (see below).
const std::string& large_label_block() {
  static const std::string block = [] {
    std::string bytes(std::size_t{1} << 16, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7919 >> 3);
    return bytes;
  }();
  return block;
}

// A regular file of the large label's `size` bytes, without a final line feed.
void write_large_label(const std::string& path, std::size_t size) {
  tagpush::UniqueFd out(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
  const std::string& block = large_label_block();
  for (std::size_t at = 0; at + 1 < size; at += block.size()) {
    const std::size_t count = std::min(block.size(), size - 1 - at);
    if (::write(out.get(), block.data(), count) != static_cast<ssize_t>(count)) {
      throw std::runtime_error("writing the large label failed");
    }
  }
  if (::write(out.get(), "Z", 1) != 1) throw std::runtime_error("writing the large label failed");
}

// Whether `received` is the large label of `size` bytes and its line feed.
bool is_large_label(const std::string& received, std::size_t size) {
  if (received.size() != size + 1 || received.substr(size - 1) != "Z\n") return false;
  const std::string& block = large_label_block();
  for (std::size_t at = 0; at + 1 < size; at += block.size()) {
    const std::size_t count = std::min(block.size(), size - 1 - at);
    if (received.compare(at, count, block, 0, count) != 0) return false;
  }
  return true;
}

long own_peak_memory_kib() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Prints a regular file of `size` bytes to one USB printer or one network address and checks
// that it arrived whole while the program's memory stayed far below the label's size.
void expect_streamed(bool network, std::size_t size) {
  // Far below the label's size, and far above the few MiB that the pieces take.
  constexpr long kMarginKib = 24 * 1024;
  TempFile file("");
  write_large_label(file.path(), size);
  // The program is started as a vfork child of this process, so its peak memory counts as at
  // least this process's own: the bound is above that. (It shows nothing when this process has
  // been large already, as when earlier tests of a whole-binary run held large labels.)
  const long own = own_peak_memory_kib();
  until_steady([&] {
    sim::NetPrinter printer_at_address({.serial = sim::answer_and_close("SERIAL = 1W\r\n")});
    sim::RunResult run =
        network ? tagpush({}, {"-f", file.path(), "--ip", printer_at_address.address()})
                : tagpush({printer("K1", "One")}, {"-f", file.path()});
    if (!answered_steadily({&printer_at_address})) return false;
    EXPECT_EQ(run.out, network ? sent(size + 1, "Unknown", "1W") : sent(size + 1, "One", "K1"));
    EXPECT_EQ(run.exit_status, 0);
    if (network) {
      std::vector<sim::NetConnection> connections = printer_at_address.connections();
      EXPECT_EQ(connections.size(), 2u);
      EXPECT_TRUE(connections.size() == 2 && is_large_label(connections[1].received, size))
          << "the label arrived changed";
    } else {
      EXPECT_EQ(run.printers.size(), 1u);
      EXPECT_TRUE(run.printers.size() == 1 && is_large_label(run.printers[0].received, size))
          << "the label arrived changed";
    }
    std::printf("peak memory of a %zu MiB %s print: %ld KiB (this process before: %ld KiB)\n",
                size >> 20, network ? "network" : "USB", run.max_rss_kib, own);
    EXPECT_LT(run.max_rss_kib, own + kMarginKib) << "the label was held";
    return true;
  });
}

TEST(LabelInput, LargeRegularFileGoesToTheNetworkWithoutBeingHeld) {
  expect_streamed(true, std::size_t{64} << 20);
}

TEST(LabelInput, LargeRegularFileGoesToUsbWithoutBeingHeld) {
  expect_streamed(false, std::size_t{32} << 20);
}

}  // namespace
}  // namespace e2e
