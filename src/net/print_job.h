#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/label_source.h"
#include "net/tcp_socket.h"

// One label file printed on the printer at one network address.
namespace tagpush::net {

/// The port of the printers' raw print service, which also answers the queries.
inline constexpr int kPrinterPort = 9100;
/// Time limit of the print connection's connect and of each stall of its send: time in which the
/// printer takes not one byte.
inline constexpr Seconds kPrintTimeout{5.0};

/// The line reported before a label goes out.
std::string sent_report(std::uint64_t count, std::string_view model, std::string_view serial);

/// Sends the label's bytes over `socket`: a regular file copied by the kernel, held input piece
/// by piece, then the appended line feed; each stall is bounded by `stall_limit`. Throws
/// SocketError when the connection fails, Error when the file changed size or cannot be read.
void send_label(TcpSocket& socket, Label& label, Seconds stall_limit);

/// Identifies the printer at `ip` by its serial number or its configuration dump and, when it is
/// one of the maker's network printers, opens the label of `source`, reports and sends it over a
/// new connection to (`ip`, `port`), its connect and each stall bounded by `timeout`; the label has
/// gone out once the printer's side has acknowledged every byte. Returns whether the label went
/// out; a printer not reached or turned away has its line printed and gives false. An unreadable
/// file or a failing print connection throws Error.
bool send_and_receive(const std::string& ip, int port, LabelSource& source, Seconds timeout);

}  // namespace tagpush::net
