#include "net/socket_error.h"

#include "common/system_text.h"

namespace tagpush::net {

SocketError socket_error(int error_number) {
  return SocketError(system_text(error_number));
}

}  // namespace tagpush::net
