/*
 * Pairs each printer query text with an address and a time limit, and returns the Exchange built
 * from them.
 */
#include "net/query.h"

#include "printer/commands.h"

namespace tagpush::net {

Exchange IPGetSerial(const sockaddr_in& address, Seconds timeout) {
  return Exchange(address, printer::kSerialQuery, timeout);
}

Exchange IPGetAllconfig(const sockaddr_in& address, Seconds timeout) {
  return Exchange(address, printer::kConfigDump, timeout);
}

}  // namespace tagpush::net
