#pragma once

#include <netinet/in.h>

#include "net/exchange.h"

// The two questions tagpush puts to a network printer, each as a query exchange of its own.
namespace tagpush::net {

/// Starts asking the printer at `address` for its serial number ("=" then the serial, as the
/// printer puts it).
Exchange IPGetSerial(const sockaddr_in& address, Seconds timeout = kQueryTimeout);

/// Starts asking the printer at `address` for its configuration dump.
Exchange IPGetAllconfig(const sockaddr_in& address, Seconds timeout = kQueryTimeout);

}  // namespace tagpush::net
