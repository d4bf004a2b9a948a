// Many network addresses in one run: the printers are identified many at once, while the report
// lines and the prints keep the order given.
#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "net_e2e_support.h"
#include "net_printer.h"
#include "usb_e2e_support.h"

namespace e2e {
namespace {

using net_steps::data;
using net_steps::gap;
using sim::NetAnswer;
using sim::NetPort;
using sim::NetPrinter;

const std::string kLabel = "^XA^XZ\n";

// The report line of kLabel going to a printer.
std::string sent_label(const std::string& model, const std::string& serial) {
  return sent(kLabel.size(), model, serial);
}

// The same IPv4 address written as one decimal number ("2130706433" for 127.0.0.1), which the
// resolver takes without a lookup: another name for the same printer.
std::string as_one_number(const std::string& dotted) {
  in_addr address{};
  if (::inet_pton(AF_INET, dotted.c_str(), &address) != 1) ADD_FAILURE() << dotted;
  return std::to_string(ntohl(address.s_addr));
}

TEST(NetworkFleet, LinesKeepTheOrderGivenWhenLaterPrintersAnswerFirst) {
  // The first printer waits before it answers, and stays connected after, so its query lasts
  // the quiet period more; every other one has answered or failed long before.
  const NetAnswer slow_answer{{gap(60), data("SERIAL = 4817R0001W\r\n")}, false};
  // A machine busy enough to hold the simulated printer back for longer than the quiet period
  // makes a pause that tagpush rightly takes for the answer's end; such a run proves nothing
  // and is made again. The printers' own records tell which runs kept their pace.
  // (The slow printer's own pause of 60 ms counts in its silence: 90 ms is still well within
  // the quiet period.)
  constexpr auto kSteady = std::chrono::milliseconds(90);
  until_steady(
      [&] {
        NetPrinter slow({.serial = slow_answer});
        NetPrinter refused({.port = NetPort::kClosed});
        NetPrinter quick({.serial = sim::answer_and_close("SERIAL = 4817G2P\r\n")});
        NetPrinter other_maker({.serial = sim::answer_and_close("SERIAL = 1X\r\n"),
                                .config = sim::answer_and_close("ACME\r\n")});
        NetPrinter by_dump({.serial = sim::answer_and_wait("SERIAL = 4817R9X\r\n"),
                            .config = sim::answer_and_wait("KESTOVA 6392M\r\n")});
        NetPrinter open({.serial = sim::answer_and_wait("SERIAL = 6392M4E\r\n")});
        TempFile file(kLabel);
        sim::RunResult run = run_ip({slow.address(), refused.address(), quick.address(),
                                     other_maker.address(), by_dump.address(), open.address()},
                                    file.path());
        if (!answered_steadily({&slow, &quick, &other_maker, &by_dump, &open}, kSteady)) {
          return false;
        }
        std::vector<sim::NetConnection> slow_connections = slow.connections();
        EXPECT_FALSE(slow_connections.empty());
        if (slow_connections.empty()) return true;
        EXPECT_EQ(run.out, sent_label("4817R", "4817R0001W") + failed(ECONNREFUSED) + kNotReached +
                               sent_label("4817G", "4817G2P") + kTurnedAway +
                               sent_label("6392M", "00000000000011") +
                               sent_label("6392M", "6392M4E"));
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.exit_status, 1);
        EXPECT_EQ(received(slow), (std::vector<std::string>{kSerialLine, kLabel}));
        EXPECT_EQ(received(quick), (std::vector<std::string>{kSerialLine, kLabel}));
        EXPECT_EQ(received(other_maker), (std::vector<std::string>{kSerialLine, kConfigLine}));
        EXPECT_EQ(received(by_dump), (std::vector<std::string>{kSerialLine, kConfigLine, kLabel}));
        EXPECT_EQ(received(open), (std::vector<std::string>{kSerialLine, kLabel}));
        // Asked while the first printer was still answering, not after it.
        for (NetPrinter* later : {&quick, &other_maker, &by_dump, &open}) {
          EXPECT_LT(later->connections()[0].accepted, slow_connections[0].ended)
              << later->address();
        }
        return true;
      },
      5);
}

TEST(NetworkFleet, APrinterIsNeverAskedTwiceAtOnce) {
  // Printers that stay open after answering: each query lasts the quiet period, long enough
  // for a second connection to meet it. The same printer comes three times, once more under
  // another name for its address, between two other printers.
  until_steady([&] {
    NetPrinter twice({.serial = sim::answer_and_wait("SERIAL = 4817R1W\r\n")});
    NetPrinter other({.serial = sim::answer_and_wait("SERIAL = 4817G2W\r\n")});
    NetPrinter also({.serial = sim::answer_and_wait("SERIAL = 4817T3W\r\n")});
    TempFile file(kLabel);
    sim::RunResult run = run_ip({twice.address(), other.address(), twice.address(), also.address(),
                                 as_one_number(twice.address()), twice.address()},
                                file.path());
    if (!answered_steadily({&twice, &other, &also})) return false;
    const std::string once = sent_label("4817R", "4817R1W");
    EXPECT_EQ(run.out, once + sent_label("4817G", "4817G2W") + once +
                           sent_label("4817T", "4817T3W") + once + once);
    EXPECT_EQ(run.exit_status, 0);
    std::vector<sim::NetConnection> connections = twice.connections();
    std::vector<std::string> got;
    for (const sim::NetConnection& connection : connections) {
      got.push_back(connection.received);
      EXPECT_EQ(connection.open_before, 0u) << "connection " << got.size() << " met another";
    }
    // Each occurrence's query, then its print, then the next occurrence's.
    std::vector<std::string> expected;
    for (int i = 0; i < 4; ++i) expected.insert(expected.end(), {kSerialLine, kLabel});
    EXPECT_EQ(got, expected);
    return true;
  });
}

TEST(NetworkFleet, AFailedPrintInTheMiddleLeavesLaterAddressesUnprinted) {
  until_steady([&] {
    NetPrinter first({.serial = sim::answer_and_wait("SERIAL = 1W\r\n")});
    // Its port closes after the query: the print connection is refused.
    NetPrinter failing({.serial = sim::answer_and_wait("SERIAL = 2W\r\n"), .accept_limit = 1});
    NetPrinter third({.serial = sim::answer_and_wait("SERIAL = 3W\r\n")});
    NetPrinter fourth({.serial = sim::answer_and_close("SERIAL = 4W\r\n")});
    TempFile file(kLabel);
    sim::RunResult run = run_ip(
        {first.address(), failing.address(), third.address(), fourth.address()}, file.path());
    if (!answered_steadily({&first, &failing, &third, &fourth})) return false;
    EXPECT_EQ(run.out, sent_label("Unknown", "1W") + sent_label("Unknown", "2W"));
    EXPECT_EQ(run.err, "tagpush: Could not print to " + failing.address() +
                           " port 9100: " + std::strerror(ECONNREFUSED) + "\n");
    EXPECT_EQ(run.exit_status, 3);
    EXPECT_EQ(received(first), (std::vector<std::string>{kSerialLine, kLabel}));
    EXPECT_EQ(received(failing), std::vector<std::string>{kSerialLine});
    EXPECT_TRUE(only_queried(third));
    EXPECT_TRUE(only_queried(fourth));
    return true;
  });
}

TEST(NetworkFleet, UnresolvedRefusedAndUnansweredAddressesKeepTheirPlace) {
  // A name with an empty label: the resolver turns it down without sending a query anywhere.
  const std::string unresolved = "printer..invalid";
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int lookup = ::getaddrinfo(unresolved.c_str(), nullptr, &hints, &found);
  if (lookup == 0) {
    ::freeaddrinfo(found);
    GTEST_SKIP() << "this resolver finds " << unresolved;
  }
  until_steady([&] {
    NetPrinter good_1({.serial = sim::answer_and_wait("SERIAL = 1W\r\n")});
    NetPrinter refused_1({.port = NetPort::kClosed});
    NetPrinter unanswered_1({.port = NetPort::kFullQueue});
    NetPrinter good_2({.serial = sim::answer_and_close("SERIAL = 2W\r\n")});
    NetPrinter unanswered_2({.port = NetPort::kFullQueue});
    NetPrinter refused_2({.port = NetPort::kClosed});
    NetPrinter good_3({.serial = sim::answer_and_wait("SERIAL = 3W\r\n")});
    TempFile file(kLabel);
    sim::RunResult run = run_ip({unanswered_1.address(), good_1.address(), unresolved,
                                 refused_1.address(), good_2.address(), unanswered_2.address(),
                                 refused_2.address(), unresolved, good_3.address()},
                                file.path());
    if (!answered_steadily({&good_1, &good_2, &good_3})) return false;
    const std::string not_resolved =
        "Failed to connect: " + std::string(::gai_strerror(lookup)) + "\n" + kNotReached;
    const std::string refused = failed(ECONNREFUSED) + kNotReached;
    const std::string timed_out = failed(ETIMEDOUT) + kNotReached;
    EXPECT_EQ(run.out, timed_out + sent_label("Unknown", "1W") + not_resolved + refused +
                           sent_label("Unknown", "2W") + timed_out + refused + not_resolved +
                           sent_label("Unknown", "3W"));
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exit_status, 1);
    for (NetPrinter* good : {&good_1, &good_2, &good_3}) {
      EXPECT_EQ(received(*good), (std::vector<std::string>{kSerialLine, kLabel}));
    }
    return true;
  });
}

}  // namespace
}  // namespace e2e
