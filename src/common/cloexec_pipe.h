#pragma once

namespace tagpush {

/// Opens a pipe whose two ends are closed in programs that this one starts, as pipe2 with
/// O_CLOEXEC does where it exists (Linux, the BSDs); macOS lacks pipe2. Returns 0, or -1 with
/// errno set and no descriptor left open.
int open_cloexec_pipe(int ends[2]);

}  // namespace tagpush
