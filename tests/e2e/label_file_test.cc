// The label file through the built program: what is sent and counted is what reading the file
// to its end gives (files of /proc and /sys included); a label up to the whole-read limit reaches
// each printer as one whole version whatever happens to the file while it goes out; a larger one
// whose bytes change while it is sent is never reported as sent, while one replaced by a rename,
// or given a new mode or name, goes out as it was opened; and a closed standard input is not read
// as an empty label.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "net_e2e_support.h"
#include "net_printer.h"
#include "steady_net_run.h"
#include "usb_e2e_support.h"

namespace e2e {
namespace {

std::string sent(std::size_t count, const std::string& name, const std::string& serial) {
  return "Sent " + std::to_string(count) + " bytes to printer: " + name + ", Serial=" + serial +
         "\n";
}

std::string changed_text(const std::string& path) {
  return "the file changed while it was sent: '" + path + "'";
}

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Sends `path` to one USB printer or one network address; gives the report lines, the status
// and the bytes the printer got.
struct Delivery {
  sim::RunResult run;
  std::string received;
};

Delivery deliver(bool network, const std::string& path) {
  if (!network) {
    sim::RunResult run = tagpush({printer("K1", "One")}, {"-f", path});
    std::string received = run.printers.empty() ? "" : run.printers[0].received;
    return {run, received};
  }
  NetRun net = run_with_steady_printer({.serial = sim::answer_and_close("SERIAL = 4817R1W\r\n")},
                                       {TAGPUSH_BINARY, "-f", path, "--ip", "{ip}"});
  std::string received = net.connections.size() == 2 ? net.connections[1].received : "";
  return {net.run, received};
}

TEST(LabelFile, FileThatReportsAWrongSizeGoesAsItReads) {
  struct Case {
    std::string path;
    bool stable;  // whether two reads give the same bytes, so that they can be compared
  };
  // Size 0 (generated as read), and a page for a few bytes (/sys).
  const Case cases[] = {
      {"/proc/version", true},
      {"/proc/cpuinfo", false},
      {"/sys/devices/system/cpu/online", true},
  };
  // Under the USB simulator a path in /sys names the simulated bus's files; a link does not.
  TempFile links("");
  for (const Case& c : cases) {
    struct stat status {};
    if (::stat(c.path.c_str(), &status) != 0) continue;  // no /sys in this container
    const std::string content = read_all(c.path);
    ASSERT_NE(static_cast<std::size_t>(status.st_size), content.size()) << c.path;
    const std::string link = links.path() + "." + std::to_string(&c - cases);
    ASSERT_EQ(::symlink(c.path.c_str(), link.c_str()), 0);
    for (bool network : {false, true}) {
      SCOPED_TRACE(c.path + (network ? " to the network" : " to USB"));
      Delivery delivery = deliver(network, link);
      EXPECT_EQ(delivery.run.err, "");
      EXPECT_EQ(delivery.run.exit_status, 0);
      // The count is that of the bytes the printer got, which are the file's.
      EXPECT_EQ(delivery.run.out, network ? sent(delivery.received.size(), "4817R", "4817R1W")
                                          : sent(delivery.received.size(), "One", "K1"));
      ASSERT_GT(delivery.received.size(), 1u) << "a lone line feed went out";
      EXPECT_EQ(delivery.received.back(), '\n');
      if (c.stable) {
        EXPECT_EQ(delivery.received, content.back() == '\n' ? content : content + "\n");
      } else {
        EXPECT_EQ(delivery.received.substr(0, 9), content.substr(0, 9));
      }
    }
    ::unlink(link.c_str());
  }
}

// A label of `size` bytes: "^XA", a line, varied bytes, and "^XZ" without a line feed, so that
// one is appended; `fill` tells one version of the file from another.
std::string versioned_label(std::size_t size, char fill) {
  // Built a cycle at a time: a byte at a time takes seconds in an unoptimised test program under
  // an emulator.
  std::string cycle;
  for (int i = 0; i < 7; ++i) cycle += static_cast<char>(fill + i);
  std::string label = "^XA\n";
  label.reserve(size);
  while (label.size() + cycle.size() <= size - 3) label += cycle;
  label.append(cycle, 0, size - 3 - label.size());
  return label + "^XZ";
}

void write_file(const std::string& path, const std::string& bytes, int flags) {
  tagpush::UniqueFd out(::open(path.c_str(), O_WRONLY | O_CLOEXEC | flags, 0600));
  if (!out ||
      ::write(out.get(), bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    ADD_FAILURE() << "cannot write " << path;
  }
}

// Lays the label file out as it was before a run changed it, its modification time an hour back
// so that any rewrite shows in it whatever the clock's granularity.
void lay_out(const TempFile& file, const std::string& label) {
  std::remove(file.missing().c_str());
  ::chmod(file.path().c_str(), 0600);
  write_file(file.path(), label, O_CREAT | O_TRUNC);
  const timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3600, 0}};
  if (::utimensat(AT_FDCWD, file.path().c_str(), times, 0) != 0) ADD_FAILURE() << "utimensat";
}

// What happens to the label file while a printer takes it.
struct Change {
  std::string name;
  std::function<void(const TempFile&, const std::string& renewed)> apply;
  bool renews;   // whether the path then holds `renewed`
  bool fails;    // whether the print must fail
};

const std::vector<Change>& changes() {
  static const std::vector<Change> all = {
      // How editors and label generators save: write a new file, rename it over the old.
      {"a new file renamed over it",
       [](const TempFile& file, const std::string& renewed) {
         write_file(file.missing(), renewed, O_CREAT | O_TRUNC);
         if (::rename(file.missing().c_str(), file.path().c_str()) != 0) ADD_FAILURE() << "rename";
       },
       true, false},
      {"its mode changed",
       [](const TempFile& file, const std::string&) { ::chmod(file.path().c_str(), 0400); }, false,
       false},
      {"a second name given to it",
       [](const TempFile& file, const std::string&) {
         if (::link(file.path().c_str(), file.missing().c_str()) != 0) ADD_FAILURE() << "link";
       },
       false, false},
      {"written over in place at the same size, as dd conv=notrunc does",
       [](const TempFile& file, const std::string& renewed) {
         write_file(file.path(), renewed, 0);
       },
       true, true},
      {"cut and written again, as cp and > redirection do",
       [](const TempFile& file, const std::string& renewed) {
         write_file(file.path(), renewed, O_TRUNC);
       },
       true, true},
  };
  return all;
}

// The changes, and one that a check of the size and modification time cannot see: a rewrite in
// place whose modification time is put back, as touch -r does.
std::vector<Change> changes_and_restored_time() {
  std::vector<Change> all = changes();
  all.push_back({"written over in place, its modification time put back (touch -r)",
                 [](const TempFile& file, const std::string& renewed) {
                   struct stat before {};
                   ::stat(file.path().c_str(), &before);
                   write_file(file.path(), renewed, 0);
                   const timespec times[2] = {before.st_atim, before.st_mtim};
                   if (::utimensat(AT_FDCWD, file.path().c_str(), times, 0) != 0) {
                     ADD_FAILURE() << "utimensat";
                   }
                 },
                 true, false});
  return all;
}

// The size up to which a label is read whole for each printer.
constexpr std::size_t kWholeReadLimit = std::size_t{8} << 20;

TEST(LabelFile, LabelReadWholeReachesEachNetworkPrinterAsOneWholeVersion) {
  // 4 MiB into a printer with a small window: it takes 64 KiB, then the file changes (cut,
  // rewritten, its time put back, renamed over), then it takes the rest. The label was read whole
  // before it went out: the printer gets that version, whole, and the print succeeds; the next
  // address reads the file anew.
  const std::string label = versioned_label(std::size_t{4} << 20, 'A');
  const std::string renewed = versioned_label(label.size(), 'N');
  TempFile file(label);
  for (const Change& change : changes_and_restored_time()) {
    SCOPED_TRACE(change.name);
    const sim::NetStep take_some{sim::NetStep::Kind::kTake, "", 0, 64 << 10};
    const sim::NetStep apply{sim::NetStep::Kind::kCall, "", 0, 0,
                             [&] { change.apply(file, renewed); }};
    NetFleetRun net =
        run_with_steady_printers({{.serial = sim::answer_and_close("SERIAL = 4817R1W\r\n"),
                                   .print = sim::NetAnswer{{take_some, apply}, false},
                                   .receive_buffer = 64 << 10},
                                  {.serial = sim::answer_and_close("SERIAL = 4817R2W\r\n")}},
                                 {TAGPUSH_BINARY, "-f", file.path(), "--ip", "{ip1}", "{ip2}"},
                                 [&] { lay_out(file, label); });
    ASSERT_EQ(net.connections[0].size(), 2u);
    const std::string next = change.renews ? renewed : label;
    EXPECT_EQ(net.run.out, sent(label.size() + 1, "4817R", "4817R1W") +
                               sent(next.size() + 1, "4817R", "4817R2W"));
    EXPECT_EQ(net.run.err, "");
    EXPECT_EQ(net.run.exit_status, 0);
    EXPECT_TRUE(net.connections[0][1].received == label + "\n")
        << "the first printer did not get the version read, whole";
    EXPECT_TRUE(net.connections[1].size() == 2 && net.connections[1][1].received == next + "\n")
        << "the next address";
  }
}

TEST(LabelFile, StreamedFileChangedWhileItGoesToTheNetworkFailsOnlyWhenItsBytesChanged) {
  // Past the whole-read limit, into a printer with a small window: it takes 64 KiB, then the file
  // changes, then it takes the rest. Only a change of the bytes read through the open file fails
  // the print, once every byte has gone out but before the printer is told the label is
  // complete, so the print is reset; the next address is served otherwise.
  const std::string label = versioned_label(kWholeReadLimit + 1000, 'A');
  const std::string renewed = versioned_label(label.size(), 'N');
  TempFile file(label);
  for (const Change& change : changes()) {
    SCOPED_TRACE(change.name);
    const sim::NetStep take_some{sim::NetStep::Kind::kTake, "", 0, 64 << 10};
    const sim::NetStep apply{sim::NetStep::Kind::kCall, "", 0, 0,
                             [&] { change.apply(file, renewed); }};
    // Then it reads to the end of the stream and waits until the run is over: a reset after that
    // end shows there.
    const sim::NetStep take_rest{sim::NetStep::Kind::kTakeToEnd, ""};
    const sim::NetStep await_end{sim::NetStep::Kind::kAwaitCollection, ""};
    NetFleetRun net =
        run_with_steady_printers({{.serial = sim::answer_and_close("SERIAL = 4817R1W\r\n"),
                                   .print = sim::NetAnswer{{take_some, apply, take_rest, await_end},
                                                           true},
                                   .receive_buffer = 64 << 10},
                                  {.serial = sim::answer_and_close("SERIAL = 4817R2W\r\n")}},
                                 {TAGPUSH_BINARY, "-f", file.path(), "--ip", "{ip1}", "{ip2}"},
                                 [&] { lay_out(file, label); });
    ASSERT_EQ(net.connections[0].size(), 2u);
    const std::string& first = net.connections[0][1].received;
    if (change.fails) {
      EXPECT_EQ(net.run.out, sent(label.size() + 1, "4817R", "4817R1W"));
      EXPECT_EQ(net.run.err, "tagpush: " + changed_text(file.path()) + "\n");
      EXPECT_EQ(net.run.exit_status, 3);
      // The failed print is aborted before its end: the printer sees a reset, never a clean end
      // of the stream, and no more than the label's bytes.
      EXPECT_STREQ(sim::ending_word(net.connections[0][1].ending),
                   sim::ending_word(sim::NetEnding::kReset));
      EXPECT_LE(first.size(), label.size() + 1);
      for (const sim::NetConnection& later : net.connections[1]) {
        EXPECT_TRUE(later.received.empty() || later.received == kSerialLine)
            << "an address after it was printed to";
      }
    } else {
      const std::string next = change.renews ? renewed : label;
      EXPECT_EQ(net.run.out, sent(label.size() + 1, "4817R", "4817R1W") +
                                 sent(next.size() + 1, "4817R", "4817R2W"));
      EXPECT_EQ(net.run.err, "");
      EXPECT_EQ(net.run.exit_status, 0);
      EXPECT_TRUE(first == label + "\n") << "the label that was opened did not arrive whole";
      EXPECT_STREQ(sim::ending_word(net.connections[0][1].ending),
                sim::ending_word(sim::NetEnding::kEndOfStream))
          << "a print that succeeded ends with an ordinary close";
      EXPECT_TRUE(net.connections[1].size() == 2 && net.connections[1][1].received == next + "\n")
          << "the next address";
    }
  }
}

TEST(LabelFile, LabelReadWholeReachesEachUsbPrinterAsOneWholeVersion) {
  // The first printer takes 64 KiB, then the file changes; the second printer opens it anew.
  const std::string label = versioned_label(200000, 'A');
  const std::string renewed = versioned_label(label.size(), 'N');
  TempFile file(label);
  for (const Change& change : changes_and_restored_time()) {
    SCOPED_TRACE(change.name);
    lay_out(file, label);
    sim::UsbPrinterSpec first = printer("K1", "One");
    first.max_packet_size = 512;
    first.call_after = 64 << 10;
    first.call = [&] { change.apply(file, renewed); };
    sim::RunResult run = tagpush({first, printer("K2", "Two")}, {"-f", file.path()});
    const std::string next = change.renews ? renewed : label;
    const std::string second_line = sent(next.size() + 1, "Two", "K2");
    EXPECT_EQ(run.err, "");
    ASSERT_EQ(run.printers.size(), 2u);
    const std::string& got = run.printers[0].received;
    // Read whole before it went out: the version that was read, whole, and no failure.
    EXPECT_EQ(run.out, sent(label.size() + 1, "One", "K1") + second_line);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_TRUE(got == label + "\n") << "the first printer did not get the version read, whole";
    EXPECT_TRUE(run.printers[1].received == next + "\n") << "the second printer";
  }
}

TEST(LabelFile, ClosedStandardInputIsNotReadAsAnEmptyLabel) {
  // As `cat` does: descriptor 0 stands in on /dev/null, which must not pass for the input.
  for (const std::string path : {"/dev/stdin", "/dev/fd/0"}) {
    SCOPED_TRACE(path);
    const std::string failure = "Bad file descriptor: '" + path + "'";
    std::vector<std::string> closed_stdin{"/bin/sh", "-c", "exec \"$@\" <&-", "sh"};
    for (const std::string& word : e2e::tagpush_command()) closed_stdin.push_back(word);
    closed_stdin.insert(closed_stdin.end(), {"-f", path});
    sim::RunResult usb = sim::run({printer("K1", "One")}, closed_stdin);
    EXPECT_EQ(usb.out, "Failed to send to One: " + failure + "\n");
    EXPECT_EQ(usb.exit_status, 1);
    ASSERT_EQ(usb.printers.size(), 1u);
    EXPECT_EQ(usb.printers[0].received, "");

    std::vector<std::string> network = closed_stdin;
    network.insert(network.end(), {"--ip", "{ip}"});
    NetRun net =
        run_with_steady_printer({.serial = sim::answer_and_close("SERIAL = 4817R1W\r\n")}, network);
    EXPECT_EQ(net.run.out, "");
    EXPECT_EQ(net.run.err, "tagpush: " + failure + "\n");
    EXPECT_EQ(net.run.exit_status, 3);
    EXPECT_EQ(net.connections.size(), 1u) << "only the serial query";
  }
  // /dev/null itself is an empty label, open or closed standard input.
  std::vector<std::string> dev_null{"/bin/sh", "-c", "exec \"$@\" <&-", "sh"};
  for (const std::string& word : e2e::tagpush_command()) dev_null.push_back(word);
  dev_null.insert(dev_null.end(), {"-f", "/dev/null"});
  sim::RunResult empty = sim::run({printer("K1", "One")}, dev_null);
  EXPECT_EQ(empty.out, sent(1, "One", "K1"));
  EXPECT_EQ(empty.exit_status, 0);
}

}  // namespace
}  // namespace e2e
