#include "common/platform.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>

#include "common/unique_fd.h"

namespace {

// Run in both builds: the one call on Linux, and the call with fcntl after it (TAGPUSH_MACOS_PATHS).
TEST(Platform, StreamSocketIsNonBlockingAndClosedInStartedPrograms) {
  for (int domain : {AF_INET, AF_UNIX}) {
    SCOPED_TRACE(domain == AF_INET ? "AF_INET" : "AF_UNIX");
    tagpush::UniqueFd fd(tagpush::platform::open_stream_socket(domain));
    ASSERT_GE(fd.get(), 0);
    EXPECT_NE(::fcntl(fd.get(), F_GETFL) & O_NONBLOCK, 0);
    EXPECT_NE(::fcntl(fd.get(), F_GETFD) & FD_CLOEXEC, 0);
    int type = 0;
    socklen_t length = sizeof type;
    ASSERT_EQ(::getsockopt(fd.get(), SOL_SOCKET, SO_TYPE, &type, &length), 0);
    EXPECT_EQ(type, SOCK_STREAM);
  }
}

}  // namespace
