#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

#include "common/unique_fd.h"
#include "net/socket_error.h"
#include "net/tcp_socket.h"

namespace tagpush::net {
namespace {

// A TCP connection on 127.0.0.1 whose sending end has a send buffer large enough for the whole
// test payload, so that every send finishes at once and only finish_sending waits for the peer;
// the receiving end's small buffer keeps the payload from being acknowledged before it is read.
struct Connection {
  TcpSocket sender;
  UniqueFd receiver;
};

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

Connection connect_on_loopback() {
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
  return Connection{TcpSocket(std::move(sender)), std::move(receiver)};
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

TEST(NetTcpSocket, FinishSendingFailsWhenThePeerTakesNothingWithinTheLimit) {
  Connection connection = connect_on_loopback();
  connection.sender.send_all(kPayload, Seconds{5.0});
  auto start = std::chrono::steady_clock::now();
  try {
    connection.sender.finish_sending(Seconds{0.3});
    ADD_FAILURE() << "2 MiB counted as taken by a peer that read nothing";
  } catch (const SocketError& failure) {
    EXPECT_EQ(std::string(failure.what()), std::strerror(ETIMEDOUT));
  }
  EXPECT_GE(std::chrono::steady_clock::now() - start, Seconds{0.3});
}

TEST(NetTcpSocket, FinishSendingFailsWhenThePeerLeavesEarly) {
  Connection connection = connect_on_loopback();
  connection.sender.send_all(kPayload, Seconds{5.0});
  std::thread peer([fd = std::move(connection.receiver)]() mutable {
    std::string some(4096, '\0');
    (void)!::recv(fd.get(), some.data(), some.size(), MSG_WAITALL);
    fd.reset();  // with data unread: the kernel resets the connection
  });
  try {
    connection.sender.finish_sending(Seconds{30.0});
    ADD_FAILURE() << "2 MiB counted as taken by a peer that left after 4 KiB";
  } catch (const SocketError& failure) {
    EXPECT_EQ(std::string(failure.what()), std::strerror(ECONNRESET));
  }
  peer.join();
}

TEST(NetTcpSocket, FinishSendingWaitsForASlowPeerAsLongAsItMakesProgress) {
  Connection connection = connect_on_loopback();
  connection.sender.send_all(kPayload, Seconds{5.0});
  size_t taken = 0;
  // 2 MiB at 128 KiB every 100 ms: about 1.6 s in all, longer than the 1 s limit, which
  // bounds each stall and not the whole wait.
  std::thread peer([&taken, fd = std::move(connection.receiver)] {
    taken = read_to_end(fd.get(), 128 << 10, std::chrono::milliseconds(100));
  });
  auto start = std::chrono::steady_clock::now();
  connection.sender.finish_sending(Seconds{1.0});
  EXPECT_GE(std::chrono::steady_clock::now() - start, Seconds{1.0});
  peer.join();
  EXPECT_EQ(taken, kPayload.size());
}

TEST(NetTcpSocket, FinishSendingFailsWhenThePeerDropsBytesItAcknowledged) {
  // 16 KiB fit in the peer's receive buffer: every byte is acknowledged before the peer reads
  // 4 KiB and closes with the rest unread, which its kernel answers with a reset.
  const std::string label(16 << 10, 'L');
  for (int pause_ms : {0, 100}) {
    SCOPED_TRACE(pause_ms);
    Connection connection = connect_on_loopback();
    connection.sender.send_all(label, Seconds{5.0});
    std::thread peer([pause_ms, fd = std::move(connection.receiver)]() mutable {
      std::string some(4096, '\0');
      (void)!::recv(fd.get(), some.data(), some.size(), MSG_WAITALL);
      std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
      fd.reset();
    });
    try {
      connection.sender.finish_sending(Seconds{30.0});
      ADD_FAILURE() << "a label the peer dropped counted as taken";
    } catch (const SocketError& failure) {
      EXPECT_EQ(std::string(failure.what()), std::strerror(ECONNRESET));
    }
    peer.join();
  }
}

TEST(NetTcpSocket, FinishSendingEndsAtThePeersCloseOrAfterTheGrace) {
  const std::string label(16 << 10, 'L');
  for (bool peer_closes : {true, false}) {
    SCOPED_TRACE(peer_closes ? "the peer closes at the end of the stream" : "the peer stays open");
    Connection connection = connect_on_loopback();
    connection.sender.send_all(label, Seconds{5.0});
    size_t taken = 0;
    UniqueFd stop_read, stop_write;
    {
      int ends[2];
      ASSERT_EQ(::pipe(ends), 0);
      stop_read.reset(ends[0]);
      stop_write.reset(ends[1]);
    }
    std::thread peer([&, fd = std::move(connection.receiver)]() mutable {
      taken = read_to_end(fd.get(), 1024, std::chrono::milliseconds(0));
      if (peer_closes) return;
      char byte;
      (void)!::read(stop_read.get(), &byte, 1);  // open until the test is done
    });
    auto start = std::chrono::steady_clock::now();
    connection.sender.finish_sending(Seconds{30.0});
    Seconds took = std::chrono::steady_clock::now() - start;
    stop_write.reset();
    peer.join();
    EXPECT_EQ(taken, label.size());
    if (peer_closes) {
      EXPECT_LT(took, Seconds{kCloseGrace}) << "the close was not taken at once";
    } else {
      EXPECT_GE(took, Seconds{kCloseGrace});
    }
  }
}

}  // namespace
}  // namespace tagpush::net
