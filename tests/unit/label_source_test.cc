#include "common/label_source.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <thread>

#include "common/error.h"
#include "common/standard_streams.h"
#include "file_support.h"
#include "label_test_support.h"

namespace tagpush {
namespace {

using namespace std::string_literals;
using testing::FilledPipe;
using testing::sent_bytes;
using testing::StringSink;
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

TEST(LabelSource, RegularFileIsReadWholeOrStreamedWithItsLineFeed) {
  for (std::uint64_t whole_read_limit : {std::uint64_t{0}, kWholeReadLimit}) {
    for (const PayloadCase& c : kPayloadCases) {
      SCOPED_TRACE(::testing::PrintToString(c.input) + " read whole up to " +
                   std::to_string(whole_read_limit));
      TempLabel file(c.input);
      LabelSource source(file.path(), whole_read_limit);
      for (int printer = 0; printer < 2; ++printer) {
        Label label = source.open();
        // An empty file reports size 0, as generated files do: it is read once, and holds nothing.
        EXPECT_EQ(label.held(), c.input.empty());
        EXPECT_EQ(label.streamed(), !c.input.empty() && whole_read_limit == 0);
        EXPECT_EQ(label.count(), c.payload.size());
        StringSink sink;
        label.send(sink);
        EXPECT_EQ(sink.received, c.payload);
        EXPECT_EQ(sink.finishes, 1) << "finished once, after the last byte";
      }
    }
  }
}

TEST(LabelSource, FilesUpToTheLimitAreReadWholeLargerOnesStreamed) {
  const std::string content = testing::cycled_bytes(1000, testing::stepped_cycle(251, 131));
  for (std::uint64_t limit : {std::uint64_t{999}, std::uint64_t{1000}}) {
    TempLabel file(content);
    Label label = LabelSource(file.path(), limit).open();
    EXPECT_EQ(label.streamed(), limit < content.size()) << limit;
    EXPECT_TRUE(sent_bytes(label) == content + "\n") << limit;
  }
}

TEST(LabelSource, FileCopyThatStopsAnywhereIsCompletedByTheLabel) {
  const std::string content =
      testing::cycled_bytes((std::size_t{3} << 20) + 7, testing::stepped_cycle(251, 131));
  TempLabel file(content);
  LabelSource source(file.path(), 0);
  const std::uint64_t size = content.size();
  for (std::uint64_t copied : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{65535}, size / 2,
                               size - 1, size, size + 100}) {
    Label label = source.open();
    EXPECT_TRUE(sent_bytes(label, copied) == content + "\n") << copied;
  }
}

TEST(LabelSource, FileWhoseSizeIsNotItsLengthIsReadToItsEndOnce) {
  // /proc/version is generated as it is read and reports size 0, like /proc/cpuinfo; files of
  // /sys report a page whatever they hold.
  for (const std::string path : {"/proc/version", "/sys/devices/system/cpu/online"}) {
    SCOPED_TRACE(path);
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) continue;  // no /sys in this container
    ASSERT_TRUE(S_ISREG(status.st_mode));
    const std::string content = read_file(path);
    ASSERT_FALSE(content.empty());
    ASSERT_NE(content.size(), static_cast<std::size_t>(status.st_size));
    const std::string payload = content.back() == '\n' ? content : content + "\n";
    LabelSource source(path);
    for (int printer = 0; printer < 2; ++printer) {
      Label label = source.open();
      EXPECT_TRUE(label.held());
      EXPECT_EQ(label.count(), payload.size());
      EXPECT_EQ(sent_bytes(label), payload);
    }
  }
}

TEST(LabelSource, InputThatCannotBeReadTwiceIsHeldAndGivenToEveryPrinter) {
  for (const PayloadCase& c : kPayloadCases) {
    SCOPED_TRACE(::testing::PrintToString(c.input));
    FilledPipe pipe(c.input);
    LabelSource source(pipe.path());
    for (int printer = 0; printer < 3; ++printer) {
      Label label = source.open();
      EXPECT_TRUE(label.held());
      EXPECT_EQ(label.count(), c.payload.size());
      EXPECT_EQ(sent_bytes(label), c.payload) << "printer " << printer;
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
  const std::string content =
      testing::cycled_bytes((std::size_t{5} << 20) / 2, testing::stepped_cycle(253, 1));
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

TEST(LabelSource, StreamedFileThatChangesWhileItIsSentFailsOnceTheSendIsComplete) {
  const std::string content(200000, 'L');
  struct Case {
    const char* name;
    std::function<void(TempLabel&)> change;
    bool whole;  // whether the label still has all its bytes to give
  };
  const Case cases[] = {
      {"rewritten in place at the same size",
       [&](TempLabel& file) { file.overwrite(std::string(content.size(), 'N')); }, true},
      {"grows", [](TempLabel& file) { file.append("more"); }, true},
      {"shrinks", [](TempLabel& file) { file.truncate(5000); }, false},
  };
  for (const Case& c : cases) {
    for (std::uint64_t copied : {std::uint64_t{0}, std::uint64_t{1000}}) {
      SCOPED_TRACE(std::string(c.name) + (copied > 0 ? ", copied in part" : ", read"));
      TempLabel file(content);
      file.age();
      LabelSource source(file.path(), 0);
      Label label = source.open();
      StringSink sink(copied);
      bool changed = false;
      // After the first piece has gone, as a writer would while a long label goes out.
      sink.on_write = [&] {
        if (!changed) c.change(file);
        changed = true;
      };
      try {
        label.send(sink);
        ADD_FAILURE() << "the changed file was sent as if whole";
      } catch (const Error& error) {
        EXPECT_EQ(error.what(), changed_text(file.path()));
      }
      EXPECT_TRUE(changed);
      // The change is found after the send, never in its middle: the receiver has the whole
      // label, line feed included, and was told that it ended.
      EXPECT_EQ(sink.finishes, 1);
      if (c.whole) {
        EXPECT_EQ(sink.received.size(), content.size() + 1);
        EXPECT_EQ(sink.received.back(), '\n');
      } else {
        EXPECT_LT(sink.received.size(), content.size()) << "more than the file held";
        EXPECT_EQ(sink.received.find('\n'), std::string::npos) << "a line feed after a cut file";
      }
    }
  }
}

// A file read whole gives each printer the version that was read, whole, whatever happens to the
// file while it goes out, and needs no check afterwards.
TEST(LabelSource, FileReadWholeIsSentAsReadWhateverHappensMeanwhile) {
  const std::string content(200000, 'L');
  const std::string renewed(content.size(), 'N');
  const std::function<void(TempLabel&)> changes[] = {
      [&](TempLabel& file) { file.overwrite(renewed); },
      [&](TempLabel& file) { file.overwrite_keeping_time(renewed); },
      [](TempLabel& file) { file.append("more"); },
      [](TempLabel& file) { file.truncate(5000); },
      [](TempLabel& file) { file.truncate(0); },
  };
  for (size_t i = 0; i < std::size(changes); ++i) {
    SCOPED_TRACE(i);
    TempLabel file(content);
    file.age();
    Label label = LabelSource(file.path()).open();
    StringSink sink;
    bool changed = false;
    sink.on_write = [&] {
      if (!changed) changes[i](file);
      changed = true;
    };
    EXPECT_NO_THROW(label.send(sink));
    EXPECT_TRUE(changed);
    EXPECT_TRUE(sink.received == content + "\n") << "not the version that was read, whole";
    EXPECT_EQ(sink.finishes, 1);
  }
}

TEST(LabelSource, FileRenamedOverOrRelinkedWhileItIsSentIsSentAsOpened) {
  // Each of these moves the change time only: the bytes read through the open descriptor are
  // the ones that were there when the label was opened.
  const std::string content(200000, 'L');
  struct Case {
    const char* name;
    std::function<void(TempLabel&)> change;
  };
  const Case cases[] = {
      {"a new file renamed over it", [](TempLabel& file) { file.replace("^XA^FDnew^FS^XZ\n"); }},
      {"its mode changed", [](TempLabel& file) { ::chmod(file.path().c_str(), 0400); }},
      {"a second name", [](TempLabel& file) { file.link_again(); }},
  };
  for (const Case& c : cases) {
    for (std::uint64_t copied : {std::uint64_t{0}, std::uint64_t{1000}}) {
      SCOPED_TRACE(std::string(c.name) + (copied > 0 ? ", copied in part" : ", read"));
      TempLabel file(content);
      file.age();
      LabelSource source(file.path(), 0);
      Label label = source.open();
      StringSink sink(copied);
      bool changed = false;
      sink.on_write = [&] {
        if (!changed) c.change(file);
        changed = true;
      };
      EXPECT_NO_THROW(label.send(sink));
      EXPECT_TRUE(changed);
      EXPECT_TRUE(sink.received == content + "\n") << "the label arrived changed";
    }
  }
}

TEST(LabelSource, UnchangedFileSentAfterItsTimesWereSetIsNotChanged) {
  // The stamp is taken when the file is opened: what happened to it before does not count.
  TempLabel file("^XA^XZ");
  file.age();
  LabelSource source(file.path());
  Label label = source.open();
  EXPECT_EQ(sent_bytes(label), "^XA^XZ\n");
}

TEST(StandardStreams, PathsThatLeadToDescriptorZero) {
  TempLabel file("x");
  const std::string link = file.path() + ".stdin";
  ASSERT_EQ(::symlink("/dev/stdin", link.c_str()), 0);
  const std::pair<std::string, bool> cases[] = {
      {"/dev/stdin", true}, {"/dev/fd/0", true},       {"/proc/self/fd/0", true},
      {link, true},         {"/dev/fd/1", false},      {"/dev/null", false},
      {file.path(), false}, {"/nonexistent/0", false},
  };
  for (const auto& [path, leads] : cases) {
    EXPECT_EQ(leads_to_standard_input(path), leads) << path;
  }
  ::unlink(link.c_str());
  // Standard input is open in this test: nothing is refused.
  EXPECT_FALSE(names_closed_standard_input("/dev/stdin"));
}

}  // namespace
}  // namespace tagpush
