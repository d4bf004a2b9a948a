// The reports on a printer's Wi-Fi replies. Each report is the reply with marker texts deleted:
// the bytes that remain keep their order, only whole markers' worth of bytes go, and valid UTF-8
// stays valid. A connection reply holding "0.0.0.0" gives no report, whatever the password (the
// outcome is decided on the reply as the printer sent it); a connection report never shows the
// password in any form a printer may echo it in (its bytes, ISO-8859-1, UTF-16LE, UTF-16BE,
// UTF-32LE, UTF-32BE, its bytes with NULs between them, upper case), as a terminal shows the
// report: with NUL bytes left out, in either letter case; and it changes nothing where no form of
// it stands.
//
// The input: a byte that gives the password's length, the password, a byte that may choose a form
// of the password to put into the reply (low four bits 1 to 8: the forms above in that order; the
// rest, modulo the reply's length plus one, where), then the reply. Any byte may stand in either,
// NUL included.
#include "wifi/wifi_replies.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"
#include "support/fuzz_support.h"

namespace {

using tagpush::fuzz::count_occurrences;
using tagpush::fuzz::require;

constexpr std::string_view kHead = "Connected to ";
constexpr std::string_view kStars = "********";

void check_deletion(std::string_view report, std::string_view reply) {
  require(tagpush::fuzz::is_subsequence(report, reply), "a report only deletes from the reply");
  if (tagpush::fuzz::is_utf8(reply)) {
    require(tagpush::fuzz::is_utf8(report), "a report of valid UTF-8 is valid UTF-8");
  }
}

std::string utf16(std::u32string_view characters, bool big_endian) {
  std::string out;
  auto unit = [&](char32_t value) {
    const auto high = static_cast<char>(value >> 8), low = static_cast<char>(value & 0xFF);
    out += big_endian ? high : low;
    out += big_endian ? low : high;
  };
  for (char32_t c : characters) {
    if (c < 0x10000) {
      unit(c);
    } else {
      unit(0xD800 + ((c - 0x10000) >> 10));
      unit(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
  }
  return out;
}

std::string utf32(std::u32string_view characters, bool big_endian) {
  std::string out;
  for (char32_t c : characters) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>(c >> (big_endian ? 8 * (3 - i) : 8 * i));
  }
  return out;
}

char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The text as a terminal shows it, for comparing: NUL bytes left out, letters A-Z in lower case.
std::string as_seen(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c != '\0') out += lower(c);
  }
  return out;
}

// The forms of the password a printer may echo, in the order of the input's choice byte; an empty
// text where there is none (ISO-8859-1 of a character past U+00FF).
std::vector<std::string> forms_of(std::string_view password) {
  const std::u32string characters = tagpush::fuzz::characters_of(password);
  std::string latin1;
  for (char32_t c : characters) {
    if (c > 0xFF) {
      latin1.clear();
      break;
    }
    latin1 += static_cast<char>(c);
  }
  std::string spaced, upper;
  for (char c : password) {
    spaced += std::string{c, '\0'};
    upper += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return {std::string(password),
          latin1,
          utf16(characters, false),
          utf16(characters, true),
          utf32(characters, false),
          utf32(characters, true),
          spaced,
          upper};
}

// The forms that each echo their own encoding's stand-in (the others get the plain one or a spaced
// one).
constexpr size_t kExactForms = 4;

// The forms a terminal can show as the password: the others are these with NUL bytes or in
// another case, which as_seen shows as one of these.
constexpr size_t kShownForms = 6;

// The stand-in in the encoding of form `index` (of forms_of, below kExactForms).
std::string stand_in(size_t index) {
  if (index < 2) return std::string(kStars);
  std::u32string stars(kStars.begin(), kStars.end());
  return utf16(stars, index == 3);
}

// Counts the places where a form begins in `text`, overlaps and all; a form that another one
// repeats counts once. As they are (`seen` false), or as a terminal shows both (as_seen).
size_t count_echoes(std::string_view text, const std::vector<std::string>& forms, bool seen) {
  const std::string shown = seen ? as_seen(text) : std::string(text);
  std::vector<std::string> keys;
  size_t count = 0;
  for (const std::string& form : forms) {
    std::string key = seen ? as_seen(form) : form;
    if (key.empty() || std::find(keys.begin(), keys.end(), key) != keys.end()) continue;
    keys.push_back(key);
    for (size_t at = shown.find(key); at != std::string::npos; at = shown.find(key, at + 1)) {
      ++count;
    }
  }
  return count;
}

// Whether `text` shows a form: its bytes, or the form as a terminal shows both (as_seen).
bool shows_any(std::string_view text, const std::vector<std::string>& shown_forms) {
  const std::string seen = as_seen(text);
  for (const std::string& form : shown_forms) {
    if (!form.empty() && tagpush::text::contains(text, form)) return true;
    const std::string key = as_seen(form);
    if (!key.empty() && tagpush::text::contains(seen, key)) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input = tagpush::fuzz::bytes_of(data, size);
  if (input.empty()) return 0;
  const size_t password_size = std::min<size_t>(static_cast<uint8_t>(input[0]), input.size() - 1);
  const std::string_view password = input.substr(1, password_size);
  input.remove_prefix(1 + password_size);
  const auto choice = input.empty() ? 0 : static_cast<uint8_t>(input[0]);
  if (!input.empty()) input.remove_prefix(1);

  const std::vector<std::string> forms = forms_of(password);
  std::string reply(input);
  std::optional<size_t> echoed;  // the form put into the reply
  size_t echo_at = 0;
  if (const size_t pick = choice % 16;
      pick >= 1 && pick <= forms.size() && !password.empty() && !forms[pick - 1].empty()) {
    echoed = pick - 1;
    echo_at = (choice / 16) % (reply.size() + 1);
    reply.insert(echo_at, forms[*echoed]);
  }

  const bool no_address = reply.find("0.0.0.0") != std::string::npos;

  // Without a password to hide, the report is the reply as text with its markers deleted.
  std::string text = tagpush::text::reply_text(reply);
  std::optional<std::string> connected = tagpush::wifi::connection_report(reply, "");
  require(connected.has_value() != no_address,
          "no connection report exactly when the printer got no address");
  if (connected) {
    require(connected->starts_with(kHead), "a connection report begins \"Connected to \"");
    std::string_view rest = std::string_view(*connected).substr(kHead.size());
    check_deletion(rest, text);
    size_t removed = text.size() - rest.size();
    size_t resets = count_occurrences(text, "WIRESET");
    require(removed >= 7 * resets && (removed - 7 * resets) % 4 == 0,
            "the connection report deletes the echoes and then whole \"+OK=\" markers");
  }

  // With a password, the outcome is the same: it is decided on the reply as sent, never on a
  // reply whose password is hidden.
  if (!password.empty()) {
    std::optional<std::string> hidden = tagpush::wifi::connection_report(reply, password);
    require(hidden.has_value() != no_address,
            "the password never changes whether the printer got an address");

    // The report is valid UTF-8, so what it can show of a form is the form as the decoder gives
    // it: its own bytes when they are valid UTF-8. The bytes of one that is not can occur in the
    // report only inside other characters (0xBF 0xBD inside the encoding of U+FFFD), which shows
    // nothing of it. A form that shares a character with its stand-in can be made up of stand-ins
    // and the text beside them, so the property holds for the others.
    std::vector<std::string> shown_forms;
    for (const std::string& form : std::span(forms).first(kShownForms)) {
      shown_forms.push_back(form.empty() ? form : tagpush::text::decode_utf8_replacing(form));
    }
    bool forms_hold_a_star = false;
    for (const std::string& form : shown_forms) {
      forms_hold_a_star |= form.find('*') != std::string::npos;
    }

    if (hidden && !forms_hold_a_star) {
      require(hidden->starts_with(kHead), "a connection report begins \"Connected to \"");
      std::string_view rest = std::string_view(*hidden).substr(kHead.size());
      require(tagpush::fuzz::is_utf8(rest), "a connection report is valid UTF-8");
      require(!shows_any(rest, shown_forms),
              "a connection report never shows the password, in any form it was echoed in");

      // Where no form stands, in the bytes or in the report's text, nothing changes.
      if (count_echoes(reply, forms, false) == 0 && count_echoes(reply, forms, true) == 0 &&
          !shows_any(*connected, shown_forms)) {
        require(*hidden == *connected, "a reply without the password is reported unchanged");
      }

      // One echo, alone: exactly its bytes give way to a stand-in, its own encoding's or the
      // plain one, and the text around it stays as it was.
      const std::vector<std::string> exact(forms.begin(), forms.begin() + kExactForms);
      if (echoed && *echoed < kExactForms && count_echoes(reply, exact, false) == 1 &&
          count_echoes(reply, forms, true) == 1) {
        const std::string before = reply.substr(0, echo_at);
        const std::string after = reply.substr(echo_at + forms[*echoed].size());
        bool as_expected = false;
        bool comparable = false;
        // The stand-ins of every encoding whose form this is (two can coincide: U+4141 is the
        // same in both byte orders), and the plain one.
        std::vector<std::string> stand_ins = {std::string(kStars)};
        for (size_t i = 0; i < kExactForms; ++i) {
          if (forms[i] == forms[*echoed]) stand_ins.push_back(stand_in(i));
        }
        for (const std::string& standing : stand_ins) {
          std::optional<std::string> expected =
              tagpush::wifi::connection_report(before + standing + after, "");
          if (!expected || shows_any(*expected, shown_forms)) continue;
          comparable = true;
          as_expected |= *hidden == *expected;
        }
        require(!comparable || as_expected,
                "a lone echo gives way to a stand-in and the text around it stays whole");
      }
    }
  }

  std::string scan = tagpush::wifi::scan_report(reply);
  check_deletion(scan, reply);
  size_t scan_removed = reply.size() - scan.size();
  size_t scan_markers = count_occurrences(reply, "+IND=SCAN");
  require(scan_removed >= 9 * scan_markers && (scan_removed - 9 * scan_markers) % 3 == 0,
          "the scan report deletes the scan markers and then whole \"+OK\" markers");

  std::string address = tagpush::wifi::address_report(reply);
  check_deletion(address, reply);
  require(reply.size() - address.size() == 4 * count_occurrences(reply, "+OK="),
          "the address report deletes every \"+OK=\" and nothing else");
  require(count_occurrences(reply, "+OK=") > 0 || address == reply,
          "a reply without \"+OK=\" is its own address report");
  return 0;
}
