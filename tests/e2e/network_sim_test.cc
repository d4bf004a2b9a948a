// The simulated network printers themselves: the port behaviours the network tests rely on,
// checked with plain sockets.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "net_printer.h"
#include "net_report.h"

namespace {

// A client socket, closed when it goes.
struct Client {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  Client() = default;
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;
  ~Client() { ::close(fd); }
};

// Starts a non-blocking connect to the printer's port and waits up to `ms` for its outcome:
// 0 once connected, the error number of a failure, or -1 when it is still pending.
int connect_outcome(const std::string& address, int ms, const Client& client) {
  int fd = client.fd;
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(sim::kNetPort);
  ::inet_pton(AF_INET, address.c_str(), &target.sin_addr);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0) return 0;
  if (errno != EINPROGRESS) return errno;
  pollfd entry{fd, POLLOUT, 0};
  if (::poll(&entry, 1, ms) == 0) return -1;
  int error = 0;
  socklen_t length = sizeof error;
  ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
  return error;
}

int connect_outcome(const std::string& address, int ms) {
  Client client;
  return connect_outcome(address, ms, client);
}

TEST(NetworkSim, PortBehaviours) {
  sim::NetPrinter listening({});
  sim::NetPrinter closed({.port = sim::NetPort::kClosed});
  sim::NetPrinter full({.port = sim::NetPort::kFullQueue});
  EXPECT_EQ(connect_outcome(listening.address(), 2000), 0);
  EXPECT_EQ(connect_outcome(closed.address(), 2000), ECONNREFUSED);
  // Still pending after a whole second, four times the query's limit.
  EXPECT_EQ(connect_outcome(full.address(), 1000), -1);
}

TEST(NetworkSim, EachPrinterHasItsOwnLoopbackAddress) {
  std::set<std::string> addresses;
  for (int i = 0; i < 5; ++i) {
    sim::NetPrinter printer({});
    EXPECT_TRUE(printer.address().starts_with("127.")) << printer.address();
    EXPECT_NE(printer.address(), "127.0.0.1");
    addresses.insert(printer.address());
  }
  EXPECT_EQ(addresses.size(), 5u);
}

TEST(NetworkSim, AGivenAddressMustBeLoopbackAndFree) {
  std::string address;
  {
    sim::NetPrinter first({});
    address = first.address();
    EXPECT_THROW(sim::NetPrinter({.address = address}), std::runtime_error) << "taken";
  }
  sim::NetPrinter again({.address = address});
  EXPECT_EQ(again.address(), address);
  EXPECT_EQ(connect_outcome(address, 2000), 0);
  for (const char* refused : {"10.0.0.1", "192.168.1.40", "128.0.0.1", "127.0.0", "localhost"}) {
    EXPECT_THROW(sim::NetPrinter({.address = refused}), std::runtime_error) << refused;
  }
}

TEST(NetworkSim, AcceptLimitClosesThePortAfterTheLastConnection) {
  sim::NetPrinter printer({.accept_limit = 1});
  auto first = std::make_unique<Client>();
  ASSERT_EQ(connect_outcome(printer.address(), 2000, *first), 0);
  ::send(first->fd, "data\n", 5, MSG_NOSIGNAL);
  // Wait until the printer has taken the connection and closed its port. A connect that meets
  // the port as it closes is reset rather than refused.
  int outcome = 0;
  for (int i = 0; i < 200 && (outcome == 0 || outcome == ECONNRESET); ++i) {
    outcome = connect_outcome(printer.address(), 2000);
    if (outcome == 0 || outcome == ECONNRESET) ::usleep(10000);
  }
  EXPECT_EQ(outcome, ECONNREFUSED);
  first.reset();
  ASSERT_EQ(printer.connections().size(), 1u);
  EXPECT_EQ(printer.connections()[0].received, "data\n");
}

TEST(NetworkSim, RecordsWaitForConnectionsStillInTheAcceptQueue) {
  // The client is done with both connections before the printer's thread may have accepted
  // them: the record takes each from the accept queue and reads it to its end first.
  for (int round = 0; round < 20; ++round) {
    sim::NetPrinter printer({});
    {
      Client first;
      Client second;
      ASSERT_EQ(connect_outcome(printer.address(), 2000, first), 0);
      ASSERT_EQ(connect_outcome(printer.address(), 2000, second), 0);
      ASSERT_EQ(::send(first.fd, "^XA\n", 4, MSG_NOSIGNAL), 4);
      ASSERT_EQ(::send(second.fd, "^XZ\n", 4, MSG_NOSIGNAL), 4);
    }
    std::vector<sim::NetConnection> connections = printer.connections();
    ASSERT_EQ(connections.size(), 2u) << "round " << round;
    EXPECT_EQ(connections[0].received + connections[1].received, "^XA\n^XZ\n");
  }
}

TEST(NetworkSim, ReportShowsEachConnectionEscaped) {
  sim::NetPrinterSpec printer_spec;
  EXPECT_EQ(sim::report::network_printer(2, printer_spec, "127.0.0.9", {}),
            "network printer 2: 127.0.0.9 port 9100 (listening)\n"
            "  no connection was made to it\n");
  printer_spec.port = sim::NetPort::kFullQueue;
  EXPECT_EQ(sim::report::network_printer(
                1, printer_spec, "127.3.2.1",
                {{"ALLCONFIG\r\n"}, {.received = "", .open_before = 2}, {"^XA\n\x01^XZ"}}),
            "network printer 1: 127.3.2.1 port 9100 (listening, but its queue of connections "
            "waiting to be taken is full)\n"
            "  3 connections made to it:\n"
            "  connection 1: received 11 bytes:\n"
            "    ALLCONFIG\\r\\n\n"
            "  connection 2: received nothing, accepted while 2 others were open\n"
            "  connection 3: received 8 bytes:\n"
            "    ^XA\\n\n"
            "    \\x01^XZ\n");
  // A pause long enough to end tagpush's read is noted on a query's answer, never on print data;
  // a reset, wherever it came.
  using std::chrono::milliseconds;
  const std::string serial = std::string(sim::kNetSerialQuery) + "\r\n";
  EXPECT_EQ(sim::report::network_printer(
                1, {}, "127.3.2.1",
                {{.received = serial, .longest_silence = milliseconds(99)},
                 {.received = serial, .longest_silence = milliseconds(100)},
                 {.received = "ALLCONFIG\r\n", .longest_silence = std::chrono::seconds(2)},
                 {.received = "^XA\n", .longest_silence = std::chrono::seconds(2)},
                 {.received = "^XA", .ending = sim::NetEnding::kReset},
                 {.received = "", .ending = sim::NetEnding::kEndOfStreamThenReset},
                 {.received = "^XA\n", .ending = sim::NetEnding::kEndOfStream}}),
            "network printer 1: 127.3.2.1 port 9100 (listening)\n"
            "  7 connections made to it:\n"
            "  connection 1: received 62 bytes:\n"
            "    OUT \"SERIAL = \";GETSETTING$(\"SYSTEM\",\"INFORMATION\",\"SERIAL\")\\r\\n\n"
            "  connection 2: received 62 bytes, its answer paused up to 100 ms:\n"
            "    OUT \"SERIAL = \";GETSETTING$(\"SYSTEM\",\"INFORMATION\",\"SERIAL\")\\r\\n\n"
            "  connection 3: received 11 bytes, its answer paused up to 2000 ms:\n"
            "    ALLCONFIG\\r\\n\n"
            "  connection 4: received 4 bytes:\n"
            "    ^XA\\n\n"
            "  connection 5: received 3 bytes, ended by a reset:\n"
            "    ^XA\n"
            "  connection 6: received nothing, ended by a reset after the end of stream\n"
            "  connection 7: received 4 bytes:\n"
            "    ^XA\\n\n");
}

}  // namespace
