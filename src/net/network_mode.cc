// Placeholder until the network mode lands.
#include "net/network_mode.h"

#include "common/error.h"

namespace tagpush::net {

int run_network_mode(const std::vector<std::string>&, const std::optional<std::string>&) {
  throw Error("network printing is not built yet");
}

}  // namespace tagpush::net
