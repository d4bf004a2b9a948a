#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wifi/hidden_password.h"

namespace tagpush::wifi {
namespace {

using namespace std::string_literals;

// UTF-16 of ASCII or ISO-8859-1 text (each byte one character), in either byte order.
std::string le(std::string_view latin1) {
  std::string out;
  for (char c : latin1) out += std::string{c, '\0'};
  return out;
}
std::string be(std::string_view latin1) {
  std::string out;
  for (char c : latin1) out += std::string{'\0', c};
  return out;
}

std::vector<std::string> bytes_of(const std::vector<EchoForm>& forms) {
  std::vector<std::string> bytes;
  for (const EchoForm& form : forms) bytes.push_back(form.bytes);
  return bytes;
}

TEST(WifiHiddenPassword, TheFormsAreUtf8Latin1AndUtf16InBothOrders) {
  struct Case {
    const char* what;
    std::string password;
    std::vector<std::string> forms;
  };
  const Case cases[] = {
      {"none for no password", "", {}},
      {"ASCII: its ISO-8859-1 form is its UTF-8 one", "pw1", {"pw1", le("pw1"), be("pw1")}},
      {"ISO-8859-1 where every character fits",
       "p\xc3\xa4",
       {"p\xc3\xa4", "p\xe4", le("p\xe4"), be("p\xe4")}},
      {"no ISO-8859-1 form for a character past U+00FF",
       "\xe2\x82\xac"
       "1",
       {"\xe2\x82\xac"
        "1",
        "\xac\x20"
        "1\0"s,
        "\x20\xac\0"
        "1"s}},
      {"a surrogate pair past U+FFFF",
       "\xf0\x9f\x98\x80",
       {"\xf0\x9f\x98\x80", "\x3d\xd8\x00\xde"s, "\xd8\x3d\xde\x00"s}},
      {"bytes that are not UTF-8 read as ISO-8859-1",
       "p\xe9ss",
       {"p\xe9ss", le("p\xe9ss"), be("p\xe9ss")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<EchoForm> forms = echo_forms(c.password);
    EXPECT_EQ(bytes_of(forms), c.forms);
    // The UTF-16 forms come last, little-endian first, with the stand-in in their encoding.
    for (size_t i = 0; i < forms.size(); ++i) {
      const bool utf16 = i + 2 >= forms.size();
      EXPECT_EQ(forms[i].two_byte_units, utf16) << i;
      EXPECT_EQ(forms[i].stand_in, !utf16                  ? std::string(kHiddenPassword)
                                   : i + 2 == forms.size() ? le("********")
                                                           : be("********"))
          << i;
    }
  }
}

// Each echo gives way to the stand-in in its own encoding, covering exactly the echoed bytes,
// so that the text around it reads as before in that encoding.
TEST(WifiHiddenPassword, EachEchoGivesWayToTheStandInOfItsEncoding) {
  const std::string stars = "********";
  // "пароль" and "ю", "ы" beside it: characters that share the high byte 0x04.
  const std::string cyrillic = "\xd0\xbf\xd0\xb0\xd1\x80\xd0\xbe\xd0\xbb\xd1\x8c";
  const std::string parol_le("\x3f\x04\x30\x04\x40\x04\x3e\x04\x3b\x04\x4c\x04", 12);
  const std::string parol_be("\x04\x3f\x04\x30\x04\x40\x04\x3e\x04\x3b\x04\x4c", 12);
  struct Case {
    const char* what;
    std::string password;
    std::string bytes;
    std::string hidden;
  };
  const Case cases[] = {
      {"UTF-8", "p\xc3\xa4ss", "+OK=p\xc3\xa4ss\r\n", "+OK=" + stars + "\r\n"},
      {"ISO-8859-1", "p\xc3\xa4sswort-geheim1", "+OK=p\xe4sswort-geheim1\r\n",
       "+OK=" + stars + "\r\n"},
      {"UTF-16LE in one-byte text", "p\xc3\xa4ss", "x=" + le("p\xe4ss") + ";",
       "x=" + le(stars) + ";"},
      {"UTF-16BE in one-byte text", "p\xc3\xa4ss", "x=" + be("p\xe4ss") + ";",
       "x=" + be(stars) + ";"},
      {"a reply in UTF-16LE", "pw", le("\"pw\"\r\n"), le("\"") + le(stars) + le("\"\r\n")},
      {"a reply in UTF-16BE", "pw", be("\"pw\"\r\n"), be("\"") + be(stars) + be("\"\r\n")},
      // Both byte orders match a byte apart: the even offset keeps "ю" and "ы" whole.
      {"UTF-16LE, the character before shares the high byte", cyrillic,
       "\x4e\x04"s + parol_le + "\x4b\x04"s, "\x4e\x04"s + le(stars) + "\x4b\x04"s},
      {"UTF-16BE, the character after shares the high byte", cyrillic,
       "\x04\x4e"s + parol_be + "\x04\x4b"s, "\x04\x4e"s + be(stars) + "\x04\x4b"s},
      // At an odd offset the other order is taken a byte early; for characters of ISO-8859-1 the
      // bytes come out the same, so the text still reads whole.
      {"UTF-16LE at an odd offset", "pw", "+OK\r\n" + le("\"pw\""),
       "+OK\r\n" + le("\"") + le(stars) + le("\"")},
      {"not UTF-8, read as ISO-8859-1, in UTF-16LE", "p\xe9ss", le("p\xe9ss"), le(stars)},
      {"two echoes, left to right", "ab", "ab" + le("ab") + be("ab"),
       stars + le(stars) + be(stars)},
      // The second echo shares the first one's last byte; a UTF-16 stand-in would give its NUL
      // back to it, so the plain stand-in is used.
      {"two echoes sharing a byte", "ab", "a\0b\0a\0b"s, stars + "a\0b"s},
      // What is no form of the password stays as it is.
      {"another character in its place", "p\xc3\xa4ss", "p\xe5ss p" + le("\xe5ss"),
       "p\xe5ss p" + le("\xe5ss")},
      {"the characters without their NULs", "pw", "p\0w"s, "p\0w"s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(hide_echoes(c.bytes, echo_forms(c.password)), c.hidden);
  }
}

TEST(WifiHiddenPassword, DecodedFormsAreTheFormsAsTheDecoderShowsThem) {
  std::vector<EchoForm> forms = decoded_forms(echo_forms("p\xc3\xa4"));
  EXPECT_EQ(bytes_of(forms),
            (std::vector<std::string>{"p\xc3\xa4", "p\xef\xbf\xbd", "p\0\xef\xbf\xbd\0"s,
                                      "\0p\0\xef\xbf\xbd"s}));
  EXPECT_EQ(forms[2].stand_in, le("********"));
}

}  // namespace
}  // namespace tagpush::wifi
