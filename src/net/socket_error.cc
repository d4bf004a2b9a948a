#include "net/socket_error.h"

#include <cstring>

namespace tagpush::net {

SocketError socket_error(int error_number) {
  return SocketError(std::strerror(error_number));
}

}  // namespace tagpush::net
