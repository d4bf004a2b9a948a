#pragma once

#include <netinet/in.h>

#include <string>

namespace tagpush::net {

/// Resolves a dotted address or a host name to its first IPv4 address, with `port` filled in.
/// Throws SocketError with the resolver's description when the name has no IPv4 address.
sockaddr_in resolve_ipv4(const std::string& host, int port);

}  // namespace tagpush::net
