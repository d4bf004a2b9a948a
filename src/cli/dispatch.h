#pragma once

#include "cli/args.h"

namespace tagpush::cli {

/// Looks for the USB printers, then runs the first mode whose test holds: no printer and no
/// address, the network mode, the USB file mode, the Wi-Fi mode, the raw-command mode, or the
/// hint line. Returns the exit status.
int dispatch(const Args& args);

}  // namespace tagpush::cli
