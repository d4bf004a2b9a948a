// Conversion of the raw command's time limit text.
#include "cli/time_limit.h"

#include <gtest/gtest.h>

#include "common/error.h"

namespace tagpush::cli {
namespace {

// The values reach from 1 to 2147483647, the largest 32-bit int, and the texts show what is
// tolerated around them: a plus sign, leading zeros and white space on either side. The NBSP text
// is written as two literals because a hex escape takes every hex digit after it, so "\xA030"
// would be read as one escape.
TEST(TimeLimit, AcceptsWholeNumbers) {
  const std::pair<const char*, int> cases[] = {
      {"1", 1},
      {"200", 200},
      {"+75", 75},
      {" 50 ", 50},
      {"\t\n100\r", 100},
      {"007", 7},
      {"2147483647", 2147483647},
      {"\xC2\xA0"
       "30",
       30},  // Unicode white space (NBSP) around the digits
  };
  for (const auto& [text, value] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(parse_time_limit(text), value);
  }
}

TEST(TimeLimit, RefusesOtherTexts) {
  // Texts that are no number get the first reason, and numbers out of range get the other two.
  // "-0" reads as a number, so it fails on the range.
  const std::pair<const char*, const char*> cases[] = {
      {"1.5", "not a whole number"},
      {"abc", "not a whole number"},
      {"", "not a whole number"},
      {" ", "not a whole number"},
      {"+", "not a whole number"},
      {"1 000", "not a whole number"},
      {"1e3", "not a whole number"},
      {"0x10", "not a whole number"},
      {"0", "at least 1 millisecond"},
      {"-0", "at least 1 millisecond"},
      {"-5", "at least 1 millisecond"},
      {"2147483648", "at most 2147483647"},
      {"99999999999999999999999999", "at most 2147483647"},
  };
  for (const auto& [text, reason] : cases) {
    SCOPED_TRACE(text);
    try {
      parse_time_limit(text);
      ADD_FAILURE() << "accepted";
    } catch (const Error& error) {
      std::string message = error.what();
      EXPECT_NE(message.find(reason), std::string::npos) << message;
      // The message must quote the text as it was given, so the empty text has to show up as ''.
      EXPECT_NE(message.find("'" + std::string(text) + "'"), std::string::npos) << message;
    }
  }
}

}  // namespace
}  // namespace tagpush::cli
