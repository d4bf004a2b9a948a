#pragma once

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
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
std::string sent_report(std::uint64_t count, std::string_view model, std::string_view serial);

/// Opens the label of `source`, reports it and sends it to the identified `printer` over a new
/// connection to `address`, where it was identified (`ip` as typed names it in a failure), its
/// connect and each stall bounded by `timeout`; the label has gone out once the printer's side
/// has acknowledged every byte. A file that cannot be read or changed, or a failing print
/// connection, throws Error.
void send_and_receive(const std::string& ip, const sockaddr_in& address, const Identity& printer,
                      LabelSource& source, Seconds timeout);

}  // namespace tagpush::net
