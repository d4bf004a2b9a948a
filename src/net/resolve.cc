/*
 * Turns a host name or dotted address into one socket address through the system resolver,
 * reporting failures as SocketError.
 */
#include "net/resolve.h"

#include <netdb.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "net/socket_error.h"

namespace tagpush::net {

sockaddr_in resolve_ipv4(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_family = AF_INET;  // the printers are reached over IPv4 only
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  int rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
  // With EAI_SYSTEM the reason is in errno, not in the resolver's own code.
  if (rc == EAI_SYSTEM) throw socket_error(errno);
  if (rc != 0) throw SocketError(::gai_strerror(rc));
  std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> owned(found, &::freeaddrinfo);
  if (found == nullptr || found->ai_addr == nullptr || found->ai_addrlen < sizeof(sockaddr_in)) {
    throw SocketError(::gai_strerror(EAI_NONAME));
  }
  sockaddr_in address;
  std::memcpy(&address, found->ai_addr, sizeof address);
  // getaddrinfo was given no service, so the port is set here in network byte order: 9100 is
  // stored as bytes 23 8C hex.
  address.sin_port = htons(static_cast<uint16_t>(port));
  return address;
}

}  // namespace tagpush::net
