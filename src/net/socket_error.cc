/*
 * Builds a SocketError whose text and number come from the same system error.
 */
#include "net/socket_error.h"

#include "common/system_text.h"

namespace tagpush::net {

SocketError socket_error(int error_number) {
  SocketError failure(system_text(error_number));
  failure.number_ = error_number;
  return failure;
}

}  // namespace tagpush::net
