#include "common/label_source.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <thread>

#include "common/error.h"
#include "label_test_support.h"

namespace tagpush {
namespace {

using namespace std::string_literals;
using testing::FilledPipe;
using testing::read_whole;
using testing::TempLabel;

struct PayloadCase {
  std::string input;
  std::string payload;
};

const PayloadCase kPayloadCases[] = {
    {"", "\n"},
    {"^XA^XZ", "^XA^XZ\n"},
    {"^XA^XZ\n", "^XA^XZ\n"},
    {"^XA^XZ\r\n", "^XA^XZ\r\n"},
    {"^XA\r", "^XA\r\n"},
    {"a\0b\xFF"s, "a\0b\xFF\n"s},
};

TEST(LabelSource, LineFeedGoesAfterAnyLastByteButALineFeed) {
  EXPECT_TRUE(needs_line_feed(std::nullopt));
  EXPECT_FALSE(needs_line_feed('\n'));
  for (char last : {'\r', '\0', 'Z', '\xFF'}) EXPECT_TRUE(needs_line_feed(last)) << int(last);
}

TEST(LabelSource, RegularFileIsStreamedWithItsLineFeed) {
  for (const PayloadCase& c : kPayloadCases) {
    SCOPED_TRACE(::testing::PrintToString(c.input));
    TempLabel file(c.input);
    LabelSource source(file.path());
    for (int printer = 0; printer < 2; ++printer) {
      Label label = source.open();
      EXPECT_GE(label.file(), 0) << "a regular file is not held";
      EXPECT_TRUE(label.held().empty());
      EXPECT_EQ(label.count(), c.payload.size());
      EXPECT_EQ(read_whole(label, 3), c.payload);
      EXPECT_EQ(label.read(nullptr, 0), 0u);
    }
  }
}

TEST(LabelSource, LargeRegularFileComesOutWholeInAnyPieceSize) {
  std::string content;
  for (std::size_t i = 0; content.size() < (std::size_t{3} << 20) + 7; ++i) {
    content += static_cast<char>(i * 131 % 251);
  }
  TempLabel file(content);
  LabelSource source(file.path());
  for (std::size_t piece : {std::size_t{1} << 16, std::size_t{1000}, std::size_t{1} << 22}) {
    Label label = source.open();
    EXPECT_TRUE(read_whole(label, piece) == content + "\n") << piece;
  }
}

TEST(LabelSource, InputThatCannotBeReadTwiceIsHeldAndGivenToEveryPrinter) {
  for (const PayloadCase& c : kPayloadCases) {
    SCOPED_TRACE(::testing::PrintToString(c.input));
    FilledPipe pipe(c.input);
    LabelSource source(pipe.path());
    for (int printer = 0; printer < 3; ++printer) {
      Label label = source.open();
      EXPECT_EQ(label.file(), -1);
      EXPECT_EQ(label.count(), c.payload.size());
      EXPECT_EQ(read_whole(label, 2), c.payload) << "printer " << printer;
    }
  }
}

TEST(LabelSource, HeldInputPastTheLimitFailsNamingThePathAndTheLimit) {
  EXPECT_EQ(too_large_text("/dev/zero"), "the input is larger than 256 MiB: '/dev/zero'");
  FilledPipe at_limit(std::string(10, 'x'));
  HeldInput held = read_held_input(at_limit.fd(), "in", 10);
  ASSERT_EQ(held.size(), 1u);
  EXPECT_EQ(held[0].view(), std::string(10, 'x'));
  FilledPipe past_limit(std::string(11, 'x'));
  try {
    read_held_input(past_limit.fd(), "/dev/stdin", 10);
    ADD_FAILURE() << "eleven bytes were held under a limit of ten";
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(), too_large_text("/dev/stdin").c_str());
  }
}

TEST(LabelSource, HeldInputIsKeptInPiecesThatAddUpToIt) {
  // Larger than one piece, so the input spans several and none is copied into another.
  std::string content;
  for (std::size_t i = 0; content.size() < (std::size_t{5} << 20) / 2; ++i) {
    content += static_cast<char>(i % 253);
  }
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  UniqueFd read_end(ends[0]);
  std::thread writer([&content, write_end = UniqueFd(ends[1])] {
    std::size_t at = 0;
    while (at < content.size()) {
      ssize_t n = ::write(write_end.get(), content.data() + at, content.size() - at);
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
  });
  HeldInput held = read_held_input(read_end.get(), "pipe");
  writer.join();
  std::string joined;
  for (const HeldPiece& piece : held) joined += piece.view();
  EXPECT_EQ(held.size(), 3u);
  EXPECT_TRUE(joined == content);
}

TEST(LabelSource, FailureToReadHeldInputIsRememberedForEveryPrinter) {
  // A directory opens but cannot be read, and is not a regular file.
  char pattern[] = "/tmp/tagpush-dir-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  LabelSource source(dir);
  std::string first;
  try {
    source.open();
    ADD_FAILURE() << "a directory was read";
  } catch (const Error& error) {
    first = error.what();
  }
  EXPECT_EQ(first, "Is a directory: '" + dir + "'");
  ::rmdir(dir.c_str());
  // Gone now, yet the next printer gets the same failure: the input is not opened again.
  for (int printer = 0; printer < 2; ++printer) {
    try {
      source.open();
      ADD_FAILURE() << "the failure was forgotten";
    } catch (const Error& error) {
      EXPECT_EQ(error.what(), first);
    }
  }
}

TEST(LabelSource, MissingFileFailsAtEveryOpen) {
  LabelSource source("/nonexistent/label.zpl");
  for (int printer = 0; printer < 2; ++printer) {
    try {
      source.open();
      ADD_FAILURE() << "a missing file opened";
    } catch (const Error& error) {
      EXPECT_STREQ(error.what(), "No such file or directory: '/nonexistent/label.zpl'");
    }
  }
}

TEST(LabelSource, FileThatChangesSizeWhileItIsReadFails) {
  const std::string content(200000, 'L');
  const std::string changed = "the file changed size while it was sent: '";
  for (bool grows : {false, true}) {
    SCOPED_TRACE(grows ? "grows" : "shrinks");
    TempLabel file(content);
    LabelSource source(file.path());
    Label label = source.open();
    char buffer[1000];
    ASSERT_EQ(label.read(buffer, sizeof buffer), sizeof buffer);
    if (grows) {
      file.append("more");
    } else {
      file.truncate(5000);
    }
    try {
      read_whole(label);
      ADD_FAILURE() << "the changed file was read as if whole";
    } catch (const Error& error) {
      EXPECT_EQ(error.what(), changed + file.path() + "'");
    }
  }
}

}  // namespace
}  // namespace tagpush
