/*
 * Opens a pipe and checks close-on-exec on both ends, then passes one byte through it.
 */
#include "common/cloexec_pipe.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

TEST(CloexecPipe, BothEndsCloseOnExecAndCarryData) {
  int ends[2];
  ASSERT_EQ(tagpush::open_cloexec_pipe(ends), 0);
  EXPECT_NE(::fcntl(ends[0], F_GETFD) & FD_CLOEXEC, 0);
  EXPECT_NE(::fcntl(ends[1], F_GETFD) & FD_CLOEXEC, 0);
  // One byte fits the empty pipe, so this returns before anything reads.
  ASSERT_EQ(::write(ends[1], "x", 1), 1);
  char byte = 0;
  ASSERT_EQ(::read(ends[0], &byte, 1), 1);
  EXPECT_EQ(byte, 'x');
  ::close(ends[0]);
  ::close(ends[1]);
}

}  // namespace
