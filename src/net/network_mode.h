#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tagpush::net {

/// Prints the label file to each address in `ips`, in order (the printers are identified ahead,
/// many at once), and returns the exit status:
/// 0 when every address was printed to, 1 otherwise or when no file is named. A file that cannot
/// be read and a failing print connection throw Error and end the run.
int run_network_mode(const std::vector<std::string>& ips, const std::optional<std::string>& file);

}  // namespace tagpush::net
