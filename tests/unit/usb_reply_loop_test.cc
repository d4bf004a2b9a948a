// The reply loop over a scripted series of reads.
#include <gtest/gtest.h>
#include <libusb.h>

#include <vector>

#include "common/error.h"
#include "usb/reply_loop.h"

namespace tagpush::usb {
namespace {

// Plays the outcomes in order and counts the reads; reading past the script is a test failure.
class Script {
 public:
  explicit Script(std::vector<ReadOutcome> outcomes) : outcomes_(std::move(outcomes)) {}
  // The reader holds a pointer to this Script, so the Script must outlive it and stay in place.
  // The position is kept in the Script, which lets a test ask for the number of reads afterwards.
  std::function<ReadOutcome()> reader() {
    return [this] {
      if (reads_ >= outcomes_.size()) {
        ADD_FAILURE() << "read after the reply ended";
        // After the failure is recorded, a time-out is returned so that the loop under test ends
        // instead of asking for more reads.
        return ReadOutcome{LIBUSB_ERROR_TIMEOUT, ""};
      }
      return outcomes_[reads_++];
    };
  }
  std::size_t reads() const { return reads_; }

 private:
  std::vector<ReadOutcome> outcomes_;
  std::size_t reads_ = 0;
};

constexpr int kOk = LIBUSB_SUCCESS;
constexpr int kTimeout = LIBUSB_ERROR_TIMEOUT;

struct LoopCase {
  const char* what;
  std::vector<ReadOutcome> reads;
  std::string reply;
};

// A successful read without bytes ends the reply, and so does a time-out, whose own bytes still
// count: "a" and then a time-out with "b" give "ab". A short packet alone ends nothing.
TEST(UsbReplyLoop, EndsAtAZeroLengthPacketOrATimeOut) {
  const LoopCase cases[] = {
      {"zero-length packet", {{kOk, "ab"}, {kOk, "cd"}, {kOk, ""}}, "abcd"},
      {"time-out keeps the pieces", {{kOk, "ab"}, {kOk, "c"}, {kTimeout, ""}}, "abc"},
      {"short packets go on", {{kOk, "a"}, {kOk, "b"}, {kOk, "c"}, {kTimeout, ""}}, "abc"},
      {"nothing at all", {{kTimeout, ""}}, ""},
      {"bytes that came with the time-out", {{kOk, "a"}, {kTimeout, "b"}}, "ab"},
      {"immediate zero-length packet", {{kOk, ""}}, ""},
  };
  for (const LoopCase& c : cases) {
    SCOPED_TRACE(c.what);
    Script script(c.reads);
    EXPECT_EQ(collect_reply(script.reader()), c.reply);
    // The count shows that the loop did not stop early; a read too many is reported by the reader.
    EXPECT_EQ(script.reads(), c.reads.size());
  }
}

TEST(UsbReplyLoop, OtherErrorsFailWithLibusbsDescription) {
  // The piece read before the error is not handed back: the failure replaces the whole reply.
  Script script({{kOk, "dropped"}, {LIBUSB_ERROR_IO, ""}});
  try {
    collect_reply(script.reader());
    ADD_FAILURE() << "no failure";
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(), "cannot read from the printer: Input/Output Error");
  }
  Script overflow({{LIBUSB_ERROR_OVERFLOW, ""}});
  EXPECT_THROW(collect_reply(overflow.reader()), Error);
}

TEST(UsbReplyLoop, StopsOnceTheReplyPassesItsBound) {
  // Two pieces of 4 bytes reach the bound of 8 exactly, which is allowed, and the loop goes on to
  // the zero-length packet. Below, the ninth byte passes the bound at the third read, so the
  // fourth outcome stays unread.
  Script at_bound({{kOk, "1234"}, {kOk, "5678"}, {kOk, ""}});
  EXPECT_EQ(collect_reply(at_bound.reader(), 8), "12345678");

  Script past_bound({{kOk, "1234"}, {kOk, "5678"}, {kOk, "9"}, {kOk, "never read"}});
  EXPECT_THROW(collect_reply(past_bound.reader(), 8), Error);
  EXPECT_EQ(past_bound.reads(), 3u);
}

TEST(UsbReplyLoop, BoundIs16MiB) {
  // No bound is passed to collect_reply here, so its default applies. The first piece is
  // kReplyLimit bytes long and the "!" takes the total one byte past it.
  Script script({{kOk, std::string(kReplyLimit, 'x')}, {kOk, "!"}});
  try {
    collect_reply(script.reader());
    ADD_FAILURE() << "no failure";
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(), "the printer's reply is longer than 16 MiB");
  }
}

}  // namespace
}  // namespace tagpush::usb
