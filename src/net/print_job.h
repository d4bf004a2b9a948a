#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/label_source.h"
#include "net/identify.h"
#include "net/tcp_socket.h"

// One label file printed on the printer at one network address.
namespace tagpush::net {

/// The port of the printers' raw print service, which also answers the queries.
inline constexpr int kPrinterPort = 9100;
/// Time limit of the print connection's connect and of each stall of its send: time in which the
/// printer takes not one byte.
inline constexpr Seconds kPrintTimeout{5.0};

/// The line reported before a label goes out.
std::string sent_report(size_t count, std::string_view model, std::string_view serial);

/// Sends the label's bytes over `socket`: a regular file copied by the kernel, held input piece
/// by piece, then the appended line feed; each stall is bounded by `stall_limit`. Throws
/// SocketError when the connection fails, Error when the file changed size or cannot be read.
void send_label(TcpSocket& socket, Label& label, Seconds stall_limit);

/// Opens the label of `source`, reports it and sends it to the identified `printer` at `ip` over
/// a new connection to (`ip`, `port`), its connect and each stall bounded by `timeout`; the label
/// has gone out once the printer's side has acknowledged every byte. An unreadable file or a
/// failing print connection throws Error.
void send_and_receive(const std::string& ip, int port, const Identity& printer, LabelSource& source,
                      Seconds timeout);

}  // namespace tagpush::net
