#pragma once

// The program's own standard streams, made safe to use before anything else runs.
namespace tagpush {

/// Holds descriptors 0, 1 and 2: one that is closed is opened on /dev/null, so that no later
/// descriptor (a socket, libusb's eventfd) takes its place and receives the report lines. A
/// closed standard output is recorded, so that writing to it still fails. Also ignores SIGPIPE,
/// so that a closed pipe on standard output is a failed write, reported like any other,
/// whatever disposition the program inherited.
void prepare_standard_streams();

}  // namespace tagpush
