// The text helpers: UTF-8 and UTF-16LE decoding, trimming, upper-casing and removal.
#include "common/text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <utility>

namespace tagpush::text {
namespace {

using namespace std::string_literals;

const std::string kReplacement = "\xEF\xBF\xBD";  // U+FFFD

struct Utf8Case {
  std::string bytes;
  std::string replaced;  // with "#" standing for U+FFFD
  std::string dropped;
};

std::string with_replacements(const std::string& pattern) {
  std::string out;
  for (char c : pattern) out += c == '#' ? kReplacement : std::string(1, c);
  return out;
}

TEST(TextUtf8, ReplacesOrDropsEachMaximalInvalidSequence) {
  const Utf8Case cases[] = {
      {"", "", ""},
      {"plain ASCII", "plain ASCII", "plain ASCII"},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
       "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},  // two-, three- and four-byte characters
      {"a\xFF"
       "b",
       "a#b", "ab"},
      {"a\x80\x80"
       "b",
       "a##b", "ab"},            // stray continuation bytes, one each
      {"a\xE2\x82", "a#", "a"},  // truncated at the end: one replacement
      {"\xF0\x9F\x98", "#", ""},
      {"\xE2\x82x\xAC", "#x#", "x"},  // a character split by another byte
      {"\xC0\xAF", "##", ""},         // overlong encodings are invalid
      {"\xE0\x80\x80", "###", ""},
      {"\xED\xA0\x80", "###", ""},       // an encoded surrogate
      {"\xF4\x90\x80\x80", "####", ""},  // beyond U+10FFFF
      {"\xF5\x80", "##", ""},
      {"ok\xE2\x82\xACok\xE2\x28", "ok\xE2\x82\xACok#(", "ok\xE2\x82\xACok("},
  };
  for (const Utf8Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(decode_utf8_replacing(c.bytes), with_replacements(c.replaced));
    EXPECT_EQ(decode_utf8_dropping(c.bytes), c.dropped);
    EXPECT_EQ(is_valid_utf8(c.bytes), c.replaced.find('#') == std::string::npos);
  }
}

TEST(TextUtf8, CharacterSplitAcrossPiecesDecodesWholeOnceJoined) {
  std::string first = "caf\xC3", second = "\xA9!";
  EXPECT_EQ(decode_utf8_replacing(first + second), "caf\xC3\xA9!");
  EXPECT_EQ(decode_utf8_replacing(first), "caf" + kReplacement);
}

TEST(TextUtf8, CodePointsOfValidTextOnly) {
  const std::pair<std::string, std::optional<std::u32string>> cases[] = {
      {"", U""},
      {std::string("a\0b", 3), std::u32string(U"a\0b", 3)},
      {"p\xC3\xA4 \xE2\x82\xAC \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF",
       U"p\u00E4 \u20AC \U0001F600 \U0010FFFF"},
      {"p\xE4ss", std::nullopt},       // ISO-8859-1
      {"\xC0\x80", std::nullopt},      // an overlong NUL
      {"\xED\xA0\x80", std::nullopt},  // a surrogate
      {"caf\xC3", std::nullopt},       // cut off
  };
  for (const auto& [bytes, code_points_of] : cases) {
    EXPECT_EQ(code_points(bytes), code_points_of) << bytes;
  }
}

struct Utf16Case {
  std::string bytes;
  std::optional<std::string> text;
};

TEST(TextUtf16, DecodesLittleEndianAndRefusesMalformedInput) {
  const Utf16Case cases[] = {
      {"", ""},
      {"K\0"
       "1\0"s,
       "K1"},
      {"\xE9\0"s, "\xC3\xA9"},
      {"\xAC\x20"s, "\xE2\x82\xAC"},
      {"\x3D\xD8\x00\xDE"s, "\xF0\x9F\x98\x80"},  // surrogate pair: U+1F600
      {"\xFF\xDB\xFF\xDF"s, "\xF4\x8F\xBF\xBF"},  // U+10FFFF
      {"\0\0"s, "\0"s},
      {"A"s, std::nullopt},  // odd length
      {"A\0B"s, std::nullopt},
      {"\x3D\xD8"s, std::nullopt},  // high surrogate at the end
      {"\x3D\xD8"
       "A\0"s,
       std::nullopt},  // high surrogate before a plain unit
      {"\x3D\xD8\x3D\xD8\x00\xDE"s, std::nullopt},
      {"\x00\xDE"s, std::nullopt},  // low surrogate alone
      {"A\0\x00\xDE"s, std::nullopt},
  };
  for (const Utf16Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(decode_utf16le(c.bytes), c.text);
  }
}

TEST(TextTrim, RemovesUnicodeWhiteSpaceAtBothEndsOnly) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {" \t\r\n\v\f", ""},
      {"\r\n+OK\r\n", "+OK"},
      {"  a b\r\nc  ", "a b\r\nc"},
      {"\x1C\x1D\x1E\x1Fx\x1F", "x"},
      {"\xC2\x85x\xC2\xA0", "x"},                      // NEL, NO-BREAK SPACE
      {"\xE3\x80\x80x\xE2\x80\xA8\xE2\x80\xA9", "x"},  // IDEOGRAPHIC SPACE, LINE/PARAGRAPH SEP
      {"\xE2\x80\x80x\xE2\x80\x8A\xE2\x80\xAF", "x"},  // EN QUAD, HAIR SPACE, NARROW NBSP
      {"\xE1\x9A\x80x\xE2\x81\x9F", "x"},              // OGHAM SPACE MARK, MEDIUM MATH SPACE
      {"\xE2\x80\x8Bx\xE2\x80\x8B", "\xE2\x80\x8Bx\xE2\x80\x8B"},  // ZERO WIDTH SPACE stays
      {"\xEF\xBB\xBFx", "\xEF\xBB\xBFx"},                          // BOM stays
      {"x\xC2\xA0y", "x\xC2\xA0y"},
      {" \xFF ", "\xFF"},  // invalid bytes are not white space
      {" \xC2", "\xC2"},
      {"\xEF\xBF\xBD ", "\xEF\xBF\xBD"},
  };
  for (const auto& [input, trimmed] : cases) {
    SCOPED_TRACE(testing::PrintToString(input));
    EXPECT_EQ(trim(input), trimmed);
  }
}

TEST(TextMisc, UpperRemoveContains) {
  EXPECT_EQ(to_upper("k12w-\xC3\xA9z"), "K12W-\xC3\xA9Z");
  EXPECT_EQ(remove_all("+OK=1+OK+OK", "+OK"), "=1");
  EXPECT_EQ(remove_all("aaa", "aa"), "a");
  EXPECT_EQ(remove_all("abc", ""), "abc");
  EXPECT_TRUE(contains("abc", "bc"));
  EXPECT_FALSE(contains("abc", "C"));
}

TEST(TextReplace, ReplacesEveryOccurrenceLeftToRight) {
  const std::tuple<std::string, std::string, std::string, std::string> cases[] = {
      {"a pw b pw", "pw", "**", "a ** b **"},
      {"aaa", "aa", "X", "Xa"},         // left to right, no overlap
      {"text", "", "X", "text"},        // an empty search text replaces nothing
      {"pwpw", "pw", "pw!", "pw!pw!"},  // the replacement is not searched again
      {"", "pw", "X", ""},
  };
  for (const auto& [text, what, with, expected] : cases) {
    EXPECT_EQ(replace_all(text, what, with), expected) << text << " / " << what;
  }
}

TEST(TextEscape, ShowsControlCharactersAsEscapes) {
  const std::pair<std::string, std::string> cases[] = {
      {"Label Printer", "Label Printer"},
      {"a\nb\rc\td", "a\\nb\\rc\\td"},
      {"\x1b[31mred", "\\x1b[31mred"},
      {"nul\0end"s, "nul\\x00end"},
      {"\x01\x1f\x7f", "\\x01\\x1f\\x7f"},
      {" ~", " ~"},  // 0x20 and 0x7E stay
      {"caf\xC3\xA9 \xE2\x82\xAC \xC2\xA0 \xF0\x9F\x96\xA8",
       "caf\xC3\xA9 \xE2\x82\xAC \xC2\xA0 \xF0\x9F\x96\xA8"},  // other multi-byte text stays
      {"back\\slash", "back\\slash"},                          // a backslash is not escaped
      {"", ""},
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(escape_controls(text), shown) << shown;
}

// The C1 controls and the characters that break a line or reorder it, at the edges of their
// ranges and next to them; and bytes that are not UTF-8, which an 8-bit terminal reads as C1.
TEST(TextEscape, ShowsC1AndLayoutControlsAsEscapes) {
  const std::pair<std::string, std::string> cases[] = {
      {"\xC2\x80 \xC2\x85 \xC2\x9B[2J \xC2\x9F", "\\u0080 \\u0085 \\u009b[2J \\u009f"},
      {"\xC2\xA0\xC2\xBF", "\xC2\xA0\xC2\xBF"},  // U+00A0 and U+00BF are text
      {"a\xE2\x80\xA8"
       "b\xE2\x80\xA9"
       "c",
       "a\\u2028b\\u2029c"},
      {"\xE2\x80\x8E\xE2\x80\x8F\xD8\x9C", "\\u200e\\u200f\\u061c"},
      {"\xE2\x80\xAA\xE2\x80\xAE"
       "dcba",
       "\\u202a\\u202edcba"},
      {"\xE2\x81\xA6\xE2\x81\xA9", "\\u2066\\u2069"},
      // Just outside the ranges: U+200D, U+2027, U+202F, U+2065, U+206A stay.
      {"\xE2\x80\x8D\xE2\x80\xA7\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA",
       "\xE2\x80\x8D\xE2\x80\xA7\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA"},
      {"\x9B"
       "2J \xFF \xC2",
       "\\x9b2J \\xff \\xc2"},
      {"\xE2\x80 end", "\\xe2\\x80 end"},  // a cut sequence: each byte on its own
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(escape_controls(text), shown) << shown;
}

}  // namespace
}  // namespace tagpush::text
