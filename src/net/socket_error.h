#pragma once

#include <string>

#include "common/error.h"

namespace tagpush::net {

/// A failure of the socket layer (create, resolve, connect, send, receive, time-out). The query
/// exchange catches exactly these; any other failure passes through it.
class SocketError : public Error {
 public:
  using Error::Error;

  /// The system's error number behind it, 0 when it has none (a resolver's or our own text).
  int number() const { return number_; }

 private:
  friend SocketError socket_error(int error_number);
  int number_ = 0;
};

/// A SocketError carrying the system's description of `error_number`.
SocketError socket_error(int error_number);

}  // namespace tagpush::net
