/*
 * Turns the lines of a `usb-printer` block into a UsbPrinterSpec. `open` appends a default printer
 * to the scenario and every later `line` changes the last one in that list, so a block must be
 * opened before its settings arrive. `line` tries the setting keywords in turn and passes what it
 * does not know to `step`, which extends the latest reply. Small helpers check word counts and
 * convert values before they reach the spec; wrong counts and unknown keywords are thrown as
 * ScenarioError.
 */
#include "usb_printer_block.h"

#include <algorithm>
#include <limits>
#include <string>

namespace sim::scenario::usb_printer_block {
namespace {

/// The one argument of a setting; `what` describes it in errors.
const Word& single(const std::vector<Word>& words, const char* what) {
  // The keyword itself is words[0], so two words mean one argument. `words` must not be empty, as
  // the error text reads its front, and the returned reference lives only as long as `words`.
  if (words.size() != 2) {
    throw ScenarioError("'" + words.front().text + "' takes " + what +
                        " (quote a text that holds spaces)");
  }
  return words[1];
}

/// A count of bytes from `min` up to 1 TiB (or the largest long, where that is smaller), the one
/// argument of a setting.
uint64_t byte_count(const std::vector<Word>& words, long min) {
  // Where long has 32 bits, 1 TiB does not fit, so the smaller bound 2147483647 is chosen before
  // the cast.
  constexpr long kMost =
      static_cast<long>(std::min<long long>(1LL << 40, std::numeric_limits<long>::max()));
  return static_cast<uint64_t>(
      number(single(words, "a number of bytes"), min, kMost, words.front().text));
}

/// Raw bytes: one quoted text, or bare hexadecimal byte values ("41 00 d8").
std::string bytes_of(const std::vector<Word>& words) {
  // Quoting decides the meaning of a lone word: "41" in quotes is the two characters 4 and 1,
  // while a bare 41 is the single byte 0x41.
  if (words.size() == 2 && words[1].quoted) return words[1].text;
  std::string bytes;
  for (size_t i = 1; i < words.size(); ++i) {
    const std::string& text = words[i].text;
    // Bare digits get the 0x prefix so that `number` reads them as hexadecimal: 41 becomes 0x41,
    // which is 65 and not 41.
    Word hex{text.rfind("0x", 0) == 0 ? text : "0x" + text, words[i].quoted};
    bytes.push_back(static_cast<char>(number(hex, 0, 255, "a byte")));
  }
  return bytes;
}

/// The endpoint layout that `word` names.
EndpointLayout layout_of(const Word& word) {
  static const struct {
    const char* name;
    EndpointLayout layout;
  } kLayouts[] = {
      {"out-in", EndpointLayout::kOutThenIn},    {"in-out", EndpointLayout::kInThenOut},
      {"out-only", EndpointLayout::kNoIn},       {"in-only", EndpointLayout::kNoOut},
      {"interrupt", EndpointLayout::kInterrupt},
  };
  for (const auto& entry : kLayouts) {
    if (is_keyword(word, entry.name)) return entry.layout;
  }
  throw ScenarioError("endpoints are out-in, in-out, out-only, in-only or interrupt, not '" +
                      word.text + "'");
}

/// The most bytes a repeated packet step (`packet "TEXT" *COUNT`) may stand for: room for a
/// reply past tagpush's largest (16 MiB), while a slip of a digit cannot take all memory.
constexpr size_t kLargestRepeatedPacket = size_t{32} << 20;

/// The data of a packet step: one text, or one text and `*COUNT`, the text written COUNT times.
std::string packet_data(const std::vector<Word>& words) {
  // Only a bare `*3` is a repeat count. A quoted third word skips this branch and fails the check
  // for two words below.
  if (words.size() == 3 && !words[2].quoted && words[2].text.starts_with('*')) {
    const std::string& text = words[1].text;
    const long count = number({words[2].text.substr(1), false}, 1, 1L << 30, "a repeat count");
    // Dividing the limit avoids a product that could overflow, and the test for empty text has to
    // come first because it guards that division. For a text of 3 bytes, 33554432 / 3 gives
    // 11184810 as the largest count let through.
    if (text.empty() || static_cast<unsigned long>(count) > kLargestRepeatedPacket / text.size()) {
      throw ScenarioError("a repeated packet must be of 1 byte to " +
                          std::to_string(kLargestRepeatedPacket >> 20) + " MiB in all");
    }
    std::string data;
    data.reserve(text.size() * static_cast<size_t>(count));
    for (long i = 0; i < count; ++i) data += text;
    return data;
  }
  if (words.size() != 2) {
    throw ScenarioError("'packet' takes one text, and may repeat it: packet \"TEXT\" *COUNT");
  }
  return words[1].text;
}

/// A step line (packet, gap, zero-length, read-error) of the latest reply.
bool step(const std::vector<Word>& words, UsbPrinterSpec& printer) {
  const Word& keyword = words.front();
  ReplyStep step;
  if (is_keyword(keyword, "packet")) {
    step.kind = ReplyStep::Kind::kPacket;
    step.data = packet_data(words);
  } else if (is_keyword(keyword, "gap")) {
    step.kind = ReplyStep::Kind::kGap;
    step.ms = static_cast<int>(number(single(words, "milliseconds"), 0, 600000, "a gap"));
  } else if (is_keyword(keyword, "zero-length") || is_keyword(keyword, "read-error")) {
    if (words.size() != 1) throw ScenarioError("'" + keyword.text + "' takes nothing");
    step.kind =
        keyword.text == "zero-length" ? ReplyStep::Kind::kZeroLength : ReplyStep::Kind::kReadError;
  } else {
    return false;
  }
  // Checked only after the keyword is known to be a step, so an unknown word returns false above
  // and gets the caller's "unknown setting" error instead of this one.
  if (printer.replies.empty()) {
    throw ScenarioError("'" + keyword.text + "' belongs to a reply: write a 'reply' line first");
  }
  printer.replies.back().steps.push_back(step);
  return true;
}

}  // namespace

void open(const std::vector<Word>& args, Scenario& scenario) {
  if (!args.empty()) throw ScenarioError("'usb-printer' takes nothing on its line");
  scenario.usb_printers.emplace_back();
}

void line(const std::vector<Word>& words, Scenario& scenario) {
  // Relies on `open` having run, since back() of an empty list is undefined.
  UsbPrinterSpec& printer = scenario.usb_printers.back();
  const Word& keyword = words.front();
  if (is_keyword(keyword, "vendor-id")) {
    printer.vendor_id =
        static_cast<uint16_t>(number(single(words, "a number"), 0, 0xFFFF, "an id"));
  } else if (is_keyword(keyword, "product-id")) {
    printer.product_id =
        static_cast<uint16_t>(number(single(words, "a number"), 0, 0xFFFF, "an id"));
  } else if (is_keyword(keyword, "product")) {
    printer.product = single(words, "one text").text;
  } else if (is_keyword(keyword, "product-unreadable")) {
    if (words.size() != 1) throw ScenarioError("'product-unreadable' takes nothing");
    printer.product_unreadable = true;
  } else if (is_keyword(keyword, "languages")) {
    if (words.size() < 2) throw ScenarioError("'languages' takes LANGIDs (0x0409 ...) or none");
    // The default list already holds 0x0409, so it is emptied first and the line replaces it. A
    // sole `none` then leaves the list empty.
    printer.languages.clear();
    if (!(words.size() == 2 && is_keyword(words[1], "none"))) {
      for (size_t i = 1; i < words.size(); ++i) {
        printer.languages.push_back(static_cast<uint16_t>(number(words[i], 0, 0xFFFF, "a LANGID")));
      }
    }
  } else if (is_keyword(keyword, "manufacturer")) {
    printer.manufacturer = single(words, "one text").text;
  } else if (is_keyword(keyword, "serial")) {
    const Word& value = single(words, "one text, none or unreadable");
    if (is_keyword(value, "none")) {
      printer.serial.reset();
    } else if (is_keyword(value, "unreadable")) {
      // Only the flag changes; the serial text stays as it was, unlike `none`, which removes it.
      printer.serial_unreadable = true;
    } else {
      printer.serial = value.text;
    }
  } else if (is_keyword(keyword, "serial-bytes")) {
    if (words.size() < 2) throw ScenarioError("'serial-bytes' takes a quoted text or hex bytes");
    printer.serial_descriptor = bytes_of(words);
  } else if (is_keyword(keyword, "endpoints")) {
    printer.layout = layout_of(single(words, "a layout"));
  } else if (is_keyword(keyword, "max-packet")) {
    printer.max_packet_size =
        static_cast<uint16_t>(number(single(words, "a number"), 1, 1024, "max-packet"));
  } else if (is_keyword(keyword, "refuse")) {
    // Each word sets its own flag and clears no other, so several `refuse` lines add up.
    const Word& what = single(words, "set-configuration, claim, write or open");
    if (is_keyword(what, "set-configuration")) {
      printer.refuse_set_configuration = true;
    } else if (is_keyword(what, "claim")) {
      printer.refuse_claim = true;
    } else if (is_keyword(what, "write")) {
      printer.refuse_write = true;
    } else if (is_keyword(what, "open")) {
      printer.refuse_open = true;
    } else {
      throw ScenarioError("'refuse' takes set-configuration, claim, write or open, not '" +
                          what.text + "'");
    }
  } else if (is_keyword(keyword, "out-rate")) {
    // The minimum is 1 because an `out_rate` of 0 means no slowing at all. The two settings below
    // accept 0, where it is meaningful: take nothing, or go away at the first transfer.
    printer.out_rate = byte_count(words, 1);
  } else if (is_keyword(keyword, "out-limit")) {
    printer.out_limit = byte_count(words, 0);
  } else if (is_keyword(keyword, "unplug-after")) {
    printer.unplug_after = byte_count(words, 0);
  } else if (is_keyword(keyword, "reply")) {
    const Word& trigger = single(words, "a command text, or any");
    // `any` is stored as an empty trigger, which the model matches with every command. The step
    // list starts empty and is filled by the step lines that follow.
    printer.replies.push_back({is_keyword(trigger, "any") ? std::string() : trigger.text, {}});
  } else if (!step(words, printer)) {
    // `step` returns false only for a keyword it does not know; its other failures throw, so they
    // never end up here.
    throw ScenarioError("unknown usb-printer setting '" + keyword.text + "'");
  }
}

}  // namespace sim::scenario::usb_printer_block
