#pragma once

#include <cstdint>
#include <string_view>

#include "common/label_source.h"
#include "net/stop_resets_print.h"
#include "net/tcp_socket.h"

// The connection a label goes out on, from its first byte to its end. A print is done when the
// printer's TCP has acknowledged every byte, not when the kernel here has taken them; a print
// that fails before that ends with a reset, so that the printer never takes it for a whole job.
namespace tagpush::net {

/// A label's way to a network printer: bytes sent as the printer takes them, a regular file
/// copied by the kernel, each stall bounded by the stall limit; finished once the printer has
/// acknowledged every byte. Every failure throws SocketError with the system's description; a
/// peer that has closed makes a send fail, never raises SIGPIPE. A connection that goes
/// without close() having been called (a failed send or finish, a failed check of the label, a
/// stop signal) is aborted: the bytes still queued are dropped and the printer gets a reset, not
/// an end of stream.
class PrintConnection : public LabelSink {
 public:
  /// After the acknowledgement, the longest silence of a printer that has sent something on the
  /// connection before its end of stream, and the longest read of what it sends.
  static constexpr Seconds kBackChannelQuiet{1.0};
  static constexpr Seconds kBackChannelLimit{10.0};

  /// Takes over the connected `socket`; `stall_limit` bounds each time in which the printer
  /// takes not one byte. From here until it goes, a stop signal resets it (StopResetsPrint).
  PrintConnection(TcpSocket socket, Seconds stall_limit);
  /// Aborts the connection (a reset) unless close() ended it.
  ~PrintConnection() override;
  PrintConnection(const PrintConnection&) = delete;
  PrintConnection& operator=(const PrintConnection&) = delete;

  /// Sends every byte; a stall past the limit fails with a time-out (the limit restarts at each
  /// byte taken, so a slow printer is not cut off).
  void write(std::string_view bytes) override;

  /// Sends up to the first `size` bytes of the regular file `fd`, read from its start whatever
  /// its offset, copied by the kernel straight into the socket where the platform can. Stops
  /// short, without failing, where the file ends or cannot be read (or nothing can be copied
  /// this way): the caller reads the rest itself and finds out which. Returns the number of
  /// bytes sent.
  std::uint64_t copy_file(int fd, std::uint64_t size) override;

  /// Called after the last send: half-closes the connection and returns as soon as the peer's
  /// TCP has acknowledged every byte sent. Acknowledged is all that the connection can tell: the
  /// peer's network stack has the bytes, whether its program read them is not visible. So a
  /// reset or close that comes after that is no failure; one that comes while bytes are still
  /// unacknowledged fails here, as does the stall limit passing without the count of
  /// unacknowledged bytes going down. Where the system tells no such count, it returns once the
  /// half-close is made: the system has taken every byte, and nothing later is seen.
  void finish() override;

  /// A connection given up before its finish is reset (see the destructor): the printer sees a
  /// failed job, never a clean end of stream.
  bool aborts_unfinished() const override { return true; }

  /// Ends a print that succeeded, after finish and the label's own checks, with the ordinary
  /// close. A printer that has sent something on the connection (the answer to a status request
  /// in the label) is read first, dropped, until its end of stream, a silence of
  /// kBackChannelQuiet or kBackChannelLimit in all, so that an answer still on its way is not
  /// met by a reset; a printer that has sent nothing is not waited for. Nothing read or failing
  /// here makes the print fail.
  void close() noexcept;

 private:
  /// What reading and dropping the peer's bytes found.
  struct Drained {
    bool closed = false;  ///< the peer has closed its side
    int error = 0;        ///< the failure the connection holds (a reset), 0 if none
    bool data = false;    ///< bytes came
  };
  /// Reads and drops what the peer sent, without waiting; notes that the peer spoke or closed.
  Drained drain();

  /// The wait of finish, where the system tells the unacknowledged count; `failure` is the
  /// error of a half-close that failed, 0 when it went out.
  void wait_acknowledged(int failure);

  TcpSocket socket_;
  Seconds stall_limit_;
  bool spoke_ = false;         // the printer has sent bytes on the connection
  bool peer_closed_ = false;   // its end of stream has been read
  bool ended_ = false;         // close() has ended it
  StopResetsPrint stop_reset_;  // after the socket: gone before the socket closes
};

}  // namespace tagpush::net
