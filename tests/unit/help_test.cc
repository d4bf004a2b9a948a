// The help screen and usage line against the hand-written golden screen.
#include "cli/help.h"

#include <gtest/gtest.h>

#include "file_support.h"

namespace tagpush::cli {
namespace {

TEST(Help, ScreenMatchesTheGoldenFileByteForByte) {
  EXPECT_EQ(help_screen(), read_file(TAGPUSH_GOLDEN_DIR "/help.txt"));
}

TEST(Help, UsageLine) {
  EXPECT_EQ(usage_line(), "usage: tagpush [file path] [options]");
}

}  // namespace
}  // namespace tagpush::cli
