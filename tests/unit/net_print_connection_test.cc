#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#include "common/platform.h"
#include "common/unique_fd.h"
#include "net/socket_error.h"
#include "net/print_connection.h"
#include "net/tcp_socket.h"

namespace tagpush::net {
namespace {

// A TCP connection on 127.0.0.1 whose sending end has a send buffer large enough for the whole
// test payload, so that every send finishes at once and only finish waits for the peer;
// the receiving end's small buffer keeps the payload from being acknowledged before it is read.
struct Connection {
  PrintConnection sender;
  UniqueFd receiver;
  int sender_fd;  // the sender's descriptor, which it owns, for a look at its queue
};

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

Connection connect_on_loopback(Seconds stall_limit) {
  UniqueFd listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  check(listener.get() >= 0, "socket");
  int receive_buffer = 64 << 10;
  check(::setsockopt(listener.get(), SOL_SOCKET, SO_RCVBUF, &receive_buffer,
                     sizeof receive_buffer) == 0,
        "SO_RCVBUF");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  check(::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0, "bind");
  check(::listen(listener.get(), 1) == 0, "listen");
  check(::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &length) == 0,
        "getsockname");
  UniqueFd sender(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  check(sender.get() >= 0, "socket");
  int send_buffer = 4 << 20;
  check(::setsockopt(sender.get(), SOL_SOCKET, SO_SNDBUF, &send_buffer, sizeof send_buffer) == 0,
        "SO_SNDBUF");
  check(::connect(sender.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0,
        "connect");
  UniqueFd receiver(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
  check(receiver.get() >= 0, "accept");
  const int sender_fd = sender.get();
  return Connection{PrintConnection(TcpSocket(std::move(sender)), stall_limit),
                    std::move(receiver), sender_fd};
}

// Reads until the end of the stream, `piece` bytes at a time with `pause` after each; gives the
// count.
size_t read_to_end(int fd, size_t piece, std::chrono::milliseconds pause) {
  std::string buffer(piece, '\0');
  size_t total = 0;
  for (;;) {
    ssize_t got = ::recv(fd, buffer.data(), piece, MSG_WAITALL);
    if (got <= 0) return total;
    total += static_cast<size_t>(got);
    std::this_thread::sleep_for(pause);
  }
}

const std::string kPayload(size_t{2} << 20, 'L');

TEST(NetPrintConnection, FinishFailsWhenThePeerTakesNothingWithinTheLimit) {
  Connection connection = connect_on_loopback(Seconds{0.3});
  connection.sender.write(kPayload);
  auto start = std::chrono::steady_clock::now();
  try {
    connection.sender.finish();
    ADD_FAILURE() << "2 MiB counted as taken by a peer that read nothing";
  } catch (const SocketError& failure) {
    EXPECT_EQ(std::string(failure.what()), std::strerror(ETIMEDOUT));
  }
  EXPECT_GE(std::chrono::steady_clock::now() - start, Seconds{0.3});
}

TEST(NetPrintConnection, FinishFailsWhenThePeerLeavesEarly) {
  for (bool half_closes_first : {false, true}) {
    // A peer whose end of stream came first: the reset is no longer seen by a receive.
    SCOPED_TRACE(half_closes_first ? "after closing its own side" : "at once");
    Connection connection = connect_on_loopback(Seconds{30.0});
    if (half_closes_first) {
      ASSERT_EQ(::shutdown(connection.receiver.get(), SHUT_WR), 0);
    }
    connection.sender.write(kPayload);
    std::thread peer([fd = std::move(connection.receiver)]() mutable {
      std::string some(4096, '\0');
      (void)!::recv(fd.get(), some.data(), some.size(), MSG_WAITALL);
      fd.reset();  // with data unread: the kernel resets the connection
    });
    try {
      connection.sender.finish();
      ADD_FAILURE() << "2 MiB counted as taken by a peer that left after 4 KiB";
    } catch (const SocketError& failure) {
      // Told by the state the connection was in: open, or closed by the peer already.
      const std::string text = failure.what();
      EXPECT_TRUE(text == std::strerror(ECONNRESET) || text == std::strerror(EPIPE)) << text;
    }
    peer.join();
  }
}

TEST(NetPrintConnection, FinishWaitsForASlowPeerAsLongAsItMakesProgress) {
  Connection connection = connect_on_loopback(Seconds{1.0});
  connection.sender.write(kPayload);
  size_t taken = 0;
  // 2 MiB at 128 KiB every 100 ms: about 1.6 s in all, longer than the 1 s limit, which
  // bounds each stall and not the whole wait.
  std::thread peer([&taken, fd = std::move(connection.receiver)] {
    taken = read_to_end(fd.get(), 128 << 10, std::chrono::milliseconds(100));
  });
  auto start = std::chrono::steady_clock::now();
  connection.sender.finish();
  EXPECT_GE(std::chrono::steady_clock::now() - start, Seconds{1.0});
  peer.join();
  EXPECT_EQ(taken, kPayload.size());
}

// Waits until the peer's TCP has acknowledged every byte that `fd` sent: the premise of a test
// whose peer acts only after that.
void wait_until_acknowledged(int fd) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (int count = -1;; std::this_thread::sleep_for(std::chrono::milliseconds(1))) {
    check(::ioctl(fd, SIOCOUTQ, &count) == 0, "SIOCOUTQ");
    if (count == 0) return;
    if (std::chrono::steady_clock::now() > give_up) throw std::runtime_error("never acknowledged");
  }
}

TEST(NetPrintConnection, FinishIsDoneOnceEveryByteIsAcknowledgedWhateverThePeerDoesThen) {
  // 16 KiB fit in the peer's receive buffer: its TCP acknowledges them all as they arrive,
  // whether or not its program reads them. What the peer does after that is no failure.
  const std::string label(16 << 10, 'L');
  enum class Then { kLeavesUnread, kResetsAtTheEnd, kClosesAtTheEnd, kStaysOpen };
  const std::pair<Then, const char*> cases[] = {
      {Then::kLeavesUnread, "reads 4 KiB and closes, which its kernel answers with a reset"},
      {Then::kResetsAtTheEnd, "reads to the end of the stream and resets"},
      {Then::kClosesAtTheEnd, "reads to the end of the stream and closes"},
      {Then::kStaysOpen, "reads to the end of the stream and keeps its side open"},
  };
  for (const auto& [then, name] : cases) {
    SCOPED_TRACE(name);
    Connection connection = connect_on_loopback(Seconds{30.0});
    connection.sender.write(label);
    wait_until_acknowledged(connection.sender_fd);
    UniqueFd stop_read, stop_write;
    {
      int ends[2];
      ASSERT_EQ(::pipe(ends), 0);
      stop_read.reset(ends[0]);
      stop_write.reset(ends[1]);
    }
    size_t taken = 0;
    auto peer_acts = [&, then = then](UniqueFd fd) {
      if (then == Then::kLeavesUnread) {
        std::string some(4096, '\0');
        taken = static_cast<size_t>(
            std::max<ssize_t>(::recv(fd.get(), some.data(), some.size(), MSG_WAITALL), 0));
        return;  // closed with the rest unread
      }
      taken = read_to_end(fd.get(), 1024, std::chrono::milliseconds(0));
      if (then == Then::kResetsAtTheEnd) {
        linger abort{1, 0};
        ::setsockopt(fd.get(), SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
      } else if (then == Then::kStaysOpen) {
        char byte;
        (void)!::read(stop_read.get(), &byte, 1);  // open until finish has returned
      }
    };
    std::thread peer;
    if (then == Then::kLeavesUnread) {
      // The reset comes before the half-close, which then fails: still no failure of the print.
      peer_acts(std::move(connection.receiver));
    } else {
      peer = std::thread(peer_acts, std::move(connection.receiver));
    }
#if TAGPUSH_HAS_UNACKNOWLEDGED_COUNT
    EXPECT_NO_THROW(connection.sender.finish());
#else
    // Without the count, a reset before the half-close cannot be told from a printer that left
    // with the label unread: there the print fails.
    if (then == Then::kLeavesUnread) {
      EXPECT_THROW(connection.sender.finish(), SocketError);
    } else {
      EXPECT_NO_THROW(connection.sender.finish());
    }
#endif
    stop_write.reset();
    if (peer.joinable()) peer.join();
    EXPECT_EQ(taken, then == Then::kLeavesUnread ? 4096u : label.size());
  }
}

}  // namespace
}  // namespace tagpush::net
