#include "net/descriptor_room.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstring>

namespace tagpush::net {
namespace {

// Where the system lists the descriptors open in this process (Linux, macOS, the BSDs).
constexpr const char* kOpenDescriptors = "/dev/fd";
// Without that list, descriptors up to this one are tried one by one.
constexpr rlim_t kLargestTried = 65536;

// How many descriptors are open in this process.
size_t descriptors_open(rlim_t limit) {
  if (DIR* listing = ::opendir(kOpenDescriptors)) {
    size_t count = 0;
    while (const dirent* entry = ::readdir(listing)) {
      if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) ++count;
    }
    ::closedir(listing);
    // The listing's own descriptor was among them.
    return count > 0 ? count - 1 : 0;
  }
  size_t count = 0;
  const int last = static_cast<int>(std::min(limit, kLargestTried));
  for (int fd = 0; fd < last; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0) ++count;
  }
  return count;
}

}  // namespace

size_t descriptors_free() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
    return static_cast<size_t>(-1);
  }
  const size_t open = descriptors_open(limit.rlim_cur);
  const auto most = static_cast<size_t>(limit.rlim_cur);
  return most > open ? most - open : 0;
}

size_t query_window(size_t most) {
  const size_t free = descriptors_free();
  const size_t room = free > kKeptForPrint ? free - kKeptForPrint : 0;
  return std::clamp<size_t>(room, 1, std::max<size_t>(most, 1));
}

}  // namespace tagpush::net
