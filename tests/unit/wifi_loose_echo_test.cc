#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wifi/loose_echo.h"

namespace tagpush::wifi {
namespace {

using namespace std::string_literals;

// Each byte of `text` followed by `gap` NUL bytes (UTF-16LE or UTF-32LE of ASCII for 1 and 3), or
// preceded by them (big-endian).
std::string spaced(std::string_view text, size_t gap, bool big_endian = false) {
  std::string out;
  for (char c : text) {
    if (big_endian) out.append(gap, '\0');
    out += c;
    if (!big_endian) out.append(gap, '\0');
  }
  return out;
}

TEST(WifiLooseEcho, KeysAreTheFormsWithoutNulsInLowerCase) {
  struct Case {
    const char* what;
    std::string password;
    bool decoded;
    std::vector<std::string> keys;
  };
  // Keys are compared as an ordered list, so a repeated or reordered key fails too. "PassW0rd"
  // yields one key because all its encodings become the same bytes once NULs go. U+1F600 is D83D
  // DE00 in UTF-16: little-endian 3D D8 00 DE loses its NUL and becomes 3D D8 DE.
  const Case cases[] = {
      {"none for no password", "", false, {}},
      {"ASCII: one key, lower case", "PassW0rd", false, {"passw0rd"}},
      {"ISO-8859-1 and the UTF-16 code units (the same as UTF-32 here)",
       "p\xc3\xa4",
       false,
       {"p\xc3\xa4", "p\xe4"}},
      {"past U+00FF: UTF-16 code units in both orders",
       "\xe2\x82\xac",
       false,
       {"\xe2\x82\xac", "\xac\x20", "\x20\xac"}},
      {"past U+FFFF: surrogates and UTF-32 in both orders",
       "\xf0\x9f\x98\x80",
       false,
       {"\xf0\x9f\x98\x80", "\x3d\xd8\xde", "\xd8\x3d\xde", "\xf6\x01", "\x01\xf6"}},
      {"as the decoder shows them", "p\xc3\xa4", true, {"p\xc3\xa4", "p\xef\xbf\xbd"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(loose_keys(c.password, c.decoded), c.keys);
  }
}

TEST(WifiLooseEcho, AnEchoWithNulsOrInAnyCaseGivesWayToTheStandIn) {
  // Eight stars whatever the password's length, so the length does not show.
  const std::string stars = "********";
  struct Case {
    const char* what;
    std::string password;
    std::string bytes;
    std::string hidden;
  };
  const Case cases[] = {
      {"upper case", "S3cretPass", "ok=S3CRETPASS\r\n", "ok=" + stars + "\r\n"},
      {"mixed case", "secret", "x SeCrEt y", "x " + stars + " y"},
      {"NUL between the characters of UTF-8", "p\xc3\xa4ss", "=p\0\xc3\0\xa4\0s\0s;"s,
       "=" + spaced(stars, 1).substr(0, 15) + ";"},
      {"UTF-32LE keeps its alignment", "pw", spaced("\"pw\"", 3),
       spaced("\"", 3) + spaced(stars, 3) + spaced("\"", 3)},
      {"UTF-32BE keeps its alignment", "pw", spaced("\"pw\"", 3, true),
       spaced("\"", 3, true) + spaced(stars, 3, true) + spaced("\"", 3, true)},
      // The code unit's own bytes are not spaced like the gaps after it: plain stars.
      {"UTF-32LE past U+00FF",
       "\xe2\x82\xac"
       "1",
       "\xac\x20\0\0"
       "1\0\0\0"s,
       stars + "\0\0\0"s},
      {"UTF-32LE past U+FFFF", "\xf0\x9f\x98\x80", "a\0\0\0\x00\xf6\x01\x00"s,
       "a\0\0\0\0"s + stars + "\0"s},
      {"UTF-16LE in upper case", "pw", spaced("PW", 1), spaced(stars, 1)},
      {"uneven NULs: the plain stand-in", "abc", "a\0b\0\0c"s, stars},
      {"two echoes", "ab", "AB ab", stars + " " + stars},
      // What is no echo stays as it is: another letter, a byte past ASCII in another case.
      {"another character between", "pw", "p-w P\0x"s, "p-w P\0x"s},
      {"only A-Z fold", "\xc3\xa4", "\xc3\x84", "\xc3\x84"},
      {"a NUL before the echo is kept", "pw", "\0\0pw"s, "\0\0"s + stars},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(hide_loose_echoes(c.bytes, loose_keys(c.password, false)), c.hidden);
  }
}

}  // namespace
}  // namespace tagpush::wifi
