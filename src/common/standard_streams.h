#pragma once

#include <string>

// The program's own standard streams, made safe to use before anything else runs.
namespace tagpush {

/// Holds descriptors 0, 1 and 2: one that is closed is opened on /dev/null, so that no later
/// descriptor (a socket, libusb's eventfd) takes its place and receives the report lines. A
/// closed standard input or output is recorded, so that reading or writing it still fails.
/// Also ignores SIGPIPE, so that a closed pipe on standard output is a failed write, reported
/// like any other, whatever disposition the program inherited.
void prepare_standard_streams();

/// Whether `path` leads to descriptor 0 of this process: /dev/stdin, /dev/fd/0,
/// /proc/self/fd/0, or a link to one of them.
bool leads_to_standard_input(std::string path);

/// Whether `path` leads to descriptor 0 while standard input was closed at the start: what
/// opens there is the stand-in on /dev/null, not the input.
bool names_closed_standard_input(const std::string& path);

}  // namespace tagpush
