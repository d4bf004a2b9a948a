// The label file through the built program: what is sent and counted is what reading the file
// to its end gives (files of /proc and /sys included), a file that changes while it is sent is
// never reported as sent, and a closed standard input is not read as an empty label.
#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <vector>

#include "net_printer.h"
#include "steady_net_run.h"
#include "usb_e2e_support.h"

namespace e2e {
namespace {

const std::string kSerialLine = std::string(sim::kNetSerialQuery) + "\r\n";

std::string sent(std::size_t count, const std::string& name, const std::string& serial) {
  return "Sent " + std::to_string(count) + " bytes to printer: " + name + ", Serial=" + serial +
         "\n";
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

TEST(LabelFile, FileRewrittenInPlaceWhileItIsSentFailsThePrint) {
  // The printer takes 64 KiB, then the file is written over at the same size, then the printer
  // takes the rest: a label part old, part new, which must not be reported as printed.
  const std::string label = "^XA\n" + std::string(std::size_t{1} << 20, 'O') + "^XZ\n";
  TempFile file(label);
  // An hour back, so that the rewrite shows in the modification time whatever the clock's
  // granularity.
  const timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3600, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.path().c_str(), times, 0), 0);
  auto rewrite = [&file, &label] {
    tagpush::UniqueFd out(::open(file.path().c_str(), O_WRONLY | O_CLOEXEC));
    const std::string renewed = "^XA\n" + std::string(label.size() - 8, 'N') + "^XZ\n";
    if (::write(out.get(), renewed.data(), renewed.size()) != static_cast<ssize_t>(label.size())) {
      ADD_FAILURE() << "the rewrite failed";
    }
  };
  sim::NetStep take_some{sim::NetStep::Kind::kTake, "", 0, 64 << 10};
  sim::NetStep change{sim::NetStep::Kind::kCall, "", 0, 0, rewrite};
  NetRun net = run_with_steady_printer({.serial = sim::answer_and_close("SERIAL = 4817R1W\r\n"),
                                        .print = sim::NetAnswer{{take_some, change}, false}},
                                       {TAGPUSH_BINARY, "-f", file.path(), "--ip", "{ip}"});
  EXPECT_EQ(net.run.out, sent(label.size(), "4817R", "4817R1W"));
  EXPECT_EQ(net.run.err, "tagpush: the file changed while it was sent: '" + file.path() + "'\n");
  EXPECT_EQ(net.run.exit_status, 3);
  EXPECT_EQ(net.connections.size(), 2u);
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
