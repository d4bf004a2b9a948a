#pragma once

// What the system offers beyond POSIX, decided once here so that the code asks for a capability
// (`#if TAGPUSH_HAS_SENDFILE`) rather than for an operating system. Linux has every extension
// below; macOS has none of them. A test build with TAGPUSH_MACOS_PATHS (the CMake option of that
// name) claims none of them on Linux either, so that the paths macOS takes run in the Linux suite.

#include <sys/stat.h>

#include <ctime>

#if defined(__linux__) && !defined(TAGPUSH_MACOS_PATHS)
/// sendfile(2) copies a file into a socket inside the kernel.
#define TAGPUSH_HAS_SENDFILE 1
/// ioctl SIOCOUTQ counts a connection's bytes not yet acknowledged by the peer.
#define TAGPUSH_HAS_UNACKNOWLEDGED_COUNT 1
/// socket(2) takes SOCK_NONBLOCK and SOCK_CLOEXEC in its type.
#define TAGPUSH_HAS_SOCKET_FLAGS 1
/// pipe2(2) opens a pipe with O_CLOEXEC in one step.
#define TAGPUSH_HAS_PIPE2 1
#else
#define TAGPUSH_HAS_SENDFILE 0
#define TAGPUSH_HAS_UNACKNOWLEDGED_COUNT 0
#define TAGPUSH_HAS_SOCKET_FLAGS 0
#define TAGPUSH_HAS_PIPE2 0
#endif

namespace tagpush::platform {

/// A file's last modification time as `stat` gives it: POSIX's st_mtim, macOS's st_mtimespec.
/// Not switched by TAGPUSH_MACOS_PATHS: the field's name is all that differs.
inline timespec modified_time(const struct stat& status) {
#ifdef __APPLE__
  return status.st_mtimespec;
#else
  return status.st_mtim;
#endif
}

/// A file's last status change time as `stat` gives it: POSIX's st_ctim, macOS's st_ctimespec.
inline timespec changed_time(const struct stat& status) {
#ifdef __APPLE__
  return status.st_ctimespec;
#else
  return status.st_ctim;
#endif
}

/// Opens a non-blocking stream socket of `domain` that programs started by this one do not
/// inherit. Returns the descriptor, or -1 with errno set and nothing left open.
int open_stream_socket(int domain);

}  // namespace tagpush::platform
