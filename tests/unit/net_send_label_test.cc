#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <thread>

#include "common/error.h"
#include "common/label_source.h"
#include "label_test_support.h"
#include "net/print_connection.h"
#include "net/socket_error.h"
#include "net/tcp_socket.h"

namespace tagpush::net {
namespace {

using testing::FilledPipe;
using testing::TempLabel;

// A connected pair: the label goes into one end, a thread collects what comes out of the other
// and closes its end once the stream has ended.
class Receiver {
 public:
  Receiver() {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) throw Error("socketpair");
    sending_ = UniqueFd(ends[0]);
    receiving_ = UniqueFd(ends[1]);
    thread_ = std::thread([this] {
      char buffer[1 << 16];
      ssize_t n;
      while ((n = ::read(receiving_.get(), buffer, sizeof buffer)) > 0) {
        received_.append(buffer, static_cast<size_t>(n));
      }
      receiving_.reset();  // closes at the end of the stream, as a printer does
    });
  }
  ~Receiver() {
    if (thread_.joinable()) {
      sending_.reset();
      thread_.join();
    }
  }
  /// The sending end as a socket; once, before received().
  TcpSocket socket() { return TcpSocket(std::move(sending_)); }
  /// Everything received, once the sending socket has gone.
  std::string received() {
    thread_.join();
    return received_;
  }

 private:
  UniqueFd sending_;
  UniqueFd receiving_;
  std::thread thread_;
  std::string received_;
};

// The label sent as a print job sends it: into a print connection, finished.
void send_label(TcpSocket socket, Label& label, Seconds stall_limit) {
  PrintConnection connection(std::move(socket), stall_limit);
  label.send(connection);
  connection.close();
}

std::string patterned(std::size_t size, char last) {
  std::string bytes = testing::cycled_bytes(size, testing::stepped_cycle(256, 7));
  if (!bytes.empty()) bytes.back() = last;
  return bytes;
}

TEST(NetSendLabel, RegularFileAndHeldInputArriveByteForByte) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "\n"},
      {"^XA^XZ\n", "^XA^XZ\n"},
      {patterned(3 << 20, 'x'), patterned(3 << 20, 'x') + "\n"},
      {patterned(3 << 20, '\n'), patterned(3 << 20, '\n')},
  };
  for (const auto& [input, payload] : cases) {
    SCOPED_TRACE(input.size());
    TempLabel file(input);
    LabelSource source(file.path());
    Label label = source.open();
    Receiver receiver;
    send_label(receiver.socket(), label, Seconds(5));
    EXPECT_TRUE(receiver.received() == payload) << "the regular file arrived changed";
  }
  // Held input goes out piece by piece; a pipe holds at most 64 KiB here.
  FilledPipe pipe(patterned(60000, 'y'));
  LabelSource source(pipe.path());
  for (int address = 0; address < 2; ++address) {
    Label label = source.open();
    Receiver receiver;
    send_label(receiver.socket(), label, Seconds(5));
    EXPECT_TRUE(receiver.received() == patterned(60000, 'y') + "\n") << "address " << address;
  }
}

TEST(NetSendLabel, StreamedFileThatChangesSizeBeforeItIsSentFails) {
  const std::string input = patterned(1 << 20, 'z');
  for (bool grows : {false, true}) {
    SCOPED_TRACE(grows ? "grows" : "shrinks");
    TempLabel file(input);
    LabelSource source(file.path(), 0);  // streamed: one read whole is sent as it was read
    Label label = source.open();         // sized here, as before the report line
    if (grows) {
      file.append("tail");
    } else {
      file.truncate(1000);
    }
    Receiver receiver;
    try {
      send_label(receiver.socket(), label, Seconds(5));
      ADD_FAILURE() << "the changed file was sent as if whole";
    } catch (const SocketError& error) {
      ADD_FAILURE() << "a file's fault is not the connection's: " << error.what();
    } catch (const Error& error) {
      EXPECT_EQ(std::string(error.what()), changed_text(file.path()));
    }
    // The label as opened, with its line feed, went out whole before the print failed; of a
    // file cut short, what it held, with nothing added behind it.
    EXPECT_TRUE(receiver.received() == (grows ? input + "\n" : input.substr(0, 1000)));
  }
}

TEST(NetSendLabel, FileThatCannotBeReadIsTheFilesFailureNotTheConnections) {
  // A descriptor open for writing only: the kernel's copy cannot read it, nor can the label.
  TempLabel file(patterned(100000, 'x'));
  struct stat status {};
  ASSERT_EQ(::stat(file.path().c_str(), &status), 0);
  Label label(file.path(), UniqueFd(::open(file.path().c_str(), O_WRONLY | O_CLOEXEC)),
              FileStamp{static_cast<std::uint64_t>(status.st_size), status.st_mtim}, true);
  Receiver receiver;
  try {
    send_label(receiver.socket(), label, Seconds(5));
    ADD_FAILURE() << "an unreadable file was sent";
  } catch (const SocketError& error) {
    ADD_FAILURE() << "a file's fault is not the connection's: " << error.what();
  } catch (const Error& error) {
    EXPECT_EQ(std::string(error.what()), std::strerror(EBADF) + (": '" + file.path() + "'"));
  }
  EXPECT_EQ(receiver.received(), "");
}

TEST(NetSendLabel, PeerThatStopsTakingBytesTimesOutPerStall) {
  TempLabel file(patterned(16 << 20, 'x'));
  LabelSource source(file.path());
  Label label = source.open();
  int ends[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  UniqueFd silent(ends[1]);  // never read: the buffers fill and the send stalls
  try {
    send_label(TcpSocket(UniqueFd(ends[0])), label, Seconds(0.2));
    ADD_FAILURE() << "16 MiB went into a peer that reads nothing";
  } catch (const SocketError& error) {
    EXPECT_STREQ(error.what(), socket_error(ETIMEDOUT).what());
  }
}

TEST(NetSendLabel, PeerThatClosesFailsTheSendWithoutSigpipe) {
  TempLabel file(patterned(8 << 20, 'x'));
  LabelSource source(file.path());
  Label label = source.open();
  int ends[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  ::close(ends[1]);
  // SIGPIPE is left at its default: raised, it would end this test program.
  EXPECT_THROW(send_label(TcpSocket(UniqueFd(ends[0])), label, Seconds(5)), SocketError);
}

}  // namespace
}  // namespace tagpush::net
