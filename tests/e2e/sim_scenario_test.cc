// The simulator's scenario files: what a scenario sets, and how mistakes are reported.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "scenario.h"

namespace {

// The most bytes a simulator setting takes: 1 TiB, or the largest long where that is smaller (a
// 32-bit machine).
const std::string kMostBytes =
    std::to_string(std::min<long long>(1LL << 40, std::numeric_limits<long>::max()));

using sim::EndpointLayout;
using sim::ReplyStep;
using sim::scenario::parse;
using sim::scenario::ScenarioError;

// The raw string hands backslashes to the parser untouched, so decoding `\"`, `\t` and `\x00` is
// the parser's work here and not the compiler's. The text starts with an empty line and a comment
// line, which must not count as blocks. Four blocks let one parse show set values, defaults left
// alone and the alternative spellings of a setting.
TEST(SimScenario, EverySettingOfAUsbPrinter) {
  sim::scenario::Scenario scenario = parse(R"(
# two printers
usb-printer
  vendor-id 0x1234
  product-id 24850          # 0x6112
  product "KV \"quoted\" Printer"
  manufacturer Maker
  serial "K1\tW"
  endpoints interrupt
  max-packet 8
  refuse set-configuration
  refuse claim
  refuse write
  out-rate 10240
  out-limit 0x5000
  unplug-after 0
  reply "WIFI SCAN"
    packet "+IND=SCAN\r\n\x00\xff"
    gap 25
    zero-length
    read-error
  reply any
usb-printer
  serial none
  endpoints in-out
  languages none
  product-unreadable
usb-printer
  serial unreadable
  serial-bytes 41 00 0x00 d8
usb-printer
  serial-bytes "A\x00B"
  languages 0x0407 1033
)");
  // An ASSERT, because the references and indexes below would reach past the vector if a block
  // were lost.
  ASSERT_EQ(scenario.usb_printers.size(), 4u);
  const sim::UsbPrinterSpec& first = scenario.usb_printers[0];
  EXPECT_EQ(first.vendor_id, 0x1234);
  // Written in decimal in the scenario: 24850 is 0x6112, so ids are accepted in either base.
  EXPECT_EQ(first.product_id, 0x6112);
  EXPECT_EQ(first.product, "KV \"quoted\" Printer");
  EXPECT_EQ(first.manufacturer, "Maker");
  EXPECT_EQ(first.serial, "K1\tW");
  EXPECT_EQ(first.layout, EndpointLayout::kInterrupt);
  EXPECT_EQ(first.max_packet_size, 8);
  EXPECT_TRUE(first.refuse_set_configuration);
  EXPECT_TRUE(first.refuse_claim);
  EXPECT_TRUE(first.refuse_write);
  EXPECT_EQ(first.out_rate, 10240u);
  EXPECT_EQ(first.out_limit, 0x5000u);
  // Zero is a real setting here, distinct from the unset value that the second printer shows.
  EXPECT_EQ(first.unplug_after, 0u);
  ASSERT_EQ(first.replies.size(), 2u);
  EXPECT_EQ(first.replies[0].trigger, "WIFI SCAN");
  ASSERT_EQ(first.replies[0].steps.size(), 4u);
  EXPECT_EQ(first.replies[0].steps[0].kind, ReplyStep::Kind::kPacket);
  // The length is spelled out because the data holds a NUL, at which a plain literal would end: 9
  // characters of text, CR, LF, NUL and 0xff make 13.
  EXPECT_EQ(first.replies[0].steps[0].data, std::string("+IND=SCAN\r\n\0\xff", 13));
  EXPECT_EQ(first.replies[0].steps[1].kind, ReplyStep::Kind::kGap);
  EXPECT_EQ(first.replies[0].steps[1].ms, 25);
  EXPECT_EQ(first.replies[0].steps[2].kind, ReplyStep::Kind::kZeroLength);
  EXPECT_EQ(first.replies[0].steps[3].kind, ReplyStep::Kind::kReadError);
  // The unquoted word `any` is stored as the empty trigger, and a reply without steps is still a
  // reply.
  EXPECT_EQ(first.replies[1].trigger, "");
  EXPECT_TRUE(first.replies[1].steps.empty());

  const sim::UsbPrinterSpec& second = scenario.usb_printers[1];
  // `serial none` empties the optional instead of storing the text "none"; QuotedKeywordsAreTexts
  // holds the other side of this.
  EXPECT_FALSE(second.serial.has_value());
  EXPECT_EQ(second.layout, EndpointLayout::kInThenOut);
  EXPECT_EQ(second.product, sim::UsbPrinterSpec{}.product);  // untouched settings keep defaults
  EXPECT_FALSE(second.refuse_write);
  EXPECT_FALSE(second.refuse_claim);
  // A rate of 0 stands for no rate, which is why a scenario cannot write `out-rate 0`. The limit
  // may be 0, so being unset needs an empty optional instead.
  EXPECT_EQ(second.out_rate, 0u);
  EXPECT_FALSE(second.out_limit.has_value());
  EXPECT_FALSE(second.unplug_after.has_value());
  // `languages none` clears the list. Leaving the setting out is different: the first printer has
  // no such line and keeps the default language, as checked below.
  EXPECT_TRUE(second.languages.empty());
  EXPECT_TRUE(second.product_unreadable);
  EXPECT_EQ(first.languages, std::vector<uint16_t>{0x0409});

  // The flag and the raw bytes are kept side by side; setting one does not clear the other. Bare
  // bytes are read as hexadecimal with or without the 0x prefix, so `41 00 0x00 d8` gives four
  // bytes.
  EXPECT_TRUE(scenario.usb_printers[2].serial_unreadable);
  EXPECT_EQ(scenario.usb_printers[2].serial_descriptor, std::string("A\0\0\xd8", 4));
  // The quoted form of serial-bytes keeps an embedded NUL as well, hence the explicit length of 3.
  EXPECT_EQ(scenario.usb_printers[3].serial_descriptor, std::string("A\0B", 3));
  // Mixed bases again: 1033 is 0x0409. The order of the file is preserved.
  EXPECT_EQ(scenario.usb_printers[3].languages, (std::vector<uint16_t>{0x0407, 0x0409}));
}

TEST(SimScenario, MistakesNameTheirLine) {
  const struct {
    std::string text;
    // The beginning of the error text only; the parser's message may go on, for example with the
    // rest of a range.
    std::string message;
  } cases[] = {
      {"  product x", "line 1: a setting outside any block"},
      {"usb-printer\n  packet \"x\"", "line 2: 'packet' belongs to a reply"},
      {"\nprinter", "line 2: 'printer' opens no block"},
      {"usb-printer\n  colour red", "line 2: unknown usb-printer setting 'colour'"},
      {"usb-printer\n  max-packet 0", "line 2: max-packet must be a number from 1 to 1024"},
      {"usb-printer\n  vendor-id 0x10000", "line 2: an id must be a number"},
      {"usb-printer\n  product \"open", "line 2: unterminated quoted text"},
      {"usb-printer\n  product \"\\q\"", "line 2: unknown escape \\q"},
      {"usb-printer\n  product \"\\x4\"", "line 2: \\x needs two hexadecimal digits"},
      {"usb-printer\n  endpoints sideways", "line 2: endpoints are out-in"},
      {"usb-printer\n  reply WIFI GETIP", "line 2: 'reply' takes a command text, or any"},
      {"usb-printer\n  refuse reads",
       "line 2: 'refuse' takes set-configuration, claim, write or open"},
      {"usb-printer\n  out-rate 0", "line 2: out-rate must be a number from 1 to " + kMostBytes},
      {"usb-printer\n  out-limit -1", "line 2: out-limit must be a number from 0"},
      {"usb-printer\n  unplug-after", "line 2: 'unplug-after' takes a number of bytes"},
      {"usb-printer\n  unplug-after \"5\"", "line 2: unplug-after must be a number"},
      {"usb-printer\n  serial-bytes 4g", "line 2: a byte must be a number"},
      {"usb-printer\n  zero-length 3", "line 2: 'zero-length' takes nothing"},
      {"usb-printer extra", "line 1: 'usb-printer' takes nothing"},
      {"usb-printer\n  reply any\n  packet \"x\" 3", "line 3: 'packet' takes one text, and may"},
      {"usb-printer\n  reply any\n  packet \"x\" *0",
       "line 3: a repeat count must be a number from 1"},
      {"usb-printer\n  reply any\n  packet \"x\" *", "line 3: a repeat count must be a number"},
      {"usb-printer\n  reply any\n  packet \"x\" \"*3\"", "line 3: 'packet' takes one text"},
      {"usb-printer\n  reply any\n  packet \"\" *3",
       "line 3: a repeated packet must be of 1 byte to 32 MiB"},
      {"usb-printer\n  reply any\n  packet \"xy\" *16777217",
       "line 3: a repeated packet must be of 1 byte to 32 MiB in all"},
  };
  for (const auto& c : cases) {
    try {
      // Reaching the next statement means the mistake was accepted. ADD_FAILURE records that
      // without leaving the loop, so the other cases still run.
      parse(c.text);
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const ScenarioError& error) {
      // Searching backwards from position 0 can match only at the start, so this is a prefix test:
      // it gives 0 for a match and npos otherwise.
      EXPECT_EQ(std::string(error.what()).rfind(c.message, 0), 0u)
          << "for: " << c.text << "\ngot: " << error.what();
    }
  }
}

// A long reply is written as a repeat, not at its length: a scenario file holds at most 1 MiB.
TEST(SimScenario, ARepeatedPacketIsItsTextThatManyTimes) {
  const struct {
    std::string line;
    // The expected packet. It stays empty for the 32 MiB case, which takes the other branch of the
    // loop and does not read it.
    std::string data;
  } cases[] = {
      {"packet \"ab\" *3", "ababab"},
      {"packet \"ab\" *1", "ab"},
      {"packet \"\\x00\" *0x4", std::string(4, '\0')},
      {"packet \"xy\" *16777216", ""},  // 32 MiB, the most: checked by its pattern below
      {"packet \"*2\"", "*2"},          // a quoted text is a text
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // A packet line is legal only inside a reply, so each case is wrapped in the smallest printer
    // that has one.
    sim::scenario::Scenario scenario = parse("usb-printer\n  reply any\n    " + c.line + "\n");
    // at() throws when the printer or the reply is missing, which fails the test instead of
    // reading past a vector. The repeat must end up as one step, not as one step per copy.
    ASSERT_EQ(scenario.usb_printers.at(0).replies.at(0).steps.size(), 1u);
    const ReplyStep& step = scenario.usb_printers[0].replies[0].steps[0];
    EXPECT_EQ(step.kind, ReplyStep::Kind::kPacket);
    // Only the 32 MiB case has "xy" in its line, so this picks it out.
    if (c.line.find("xy") != std::string::npos) {
      // Compared by its pattern: a 32 MiB text in a failure message would say nothing.
      EXPECT_EQ(step.data.size(), size_t{32} << 20);
      // Together with the size, these checks rule out foreign bytes, two x in a row and a wrong
      // beginning.
      EXPECT_EQ(step.data.find_first_not_of("xy"), std::string::npos);
      EXPECT_EQ(step.data.find("xx"), std::string::npos);
      EXPECT_EQ(step.data.substr(0, 4), "xyxy");
    } else {
      EXPECT_EQ(step.data, c.data);
    }
  }
}

// Quotes turn a keyword into plain text. Unquoted, these words would mean no serial, a reply to
// anything and a serial that cannot be read.
TEST(SimScenario, QuotedKeywordsAreTexts) {
  sim::scenario::Scenario scenario = parse(
      "usb-printer\n  serial \"none\"\n  reply \"any\"\nusb-printer\n  serial \"unreadable\"\n");
  EXPECT_EQ(scenario.usb_printers[0].serial, "none");
  EXPECT_EQ(scenario.usb_printers[0].replies[0].trigger, "any");
  EXPECT_EQ(scenario.usb_printers[1].serial, "unreadable");
  EXPECT_FALSE(scenario.usb_printers[1].serial_unreadable);
}

TEST(SimScenario, AFileThatCannotBeReadIsNamed) {
  // A failed read surfaces as the same exception type as a mistake in the text, so a caller needs
  // one handler for both.
  EXPECT_THROW(sim::scenario::load("/nonexistent/x.scenario"), ScenarioError);
}

// Reads the example from the source tree, so editing that file's product, serial or reply means
// changing this test too.
TEST(SimScenario, TheDemoScenarioIsOnePrinterThatAnswersTheStatusQuery) {
  sim::scenario::Scenario scenario =
      sim::scenario::load(std::string(TAGPUSH_SOURCE_DIR) + "/examples/demo-usb.scenario");
  ASSERT_EQ(scenario.usb_printers.size(), 1u);
  EXPECT_EQ(scenario.usb_printers[0].product, "KV-4817R Label Printer");
  EXPECT_EQ(scenario.usb_printers[0].serial, "K4817R000123W");
  ASSERT_EQ(scenario.usb_printers[0].replies.size(), 1u);
  EXPECT_EQ(scenario.usb_printers[0].replies[0].trigger, "~HS");
}

TEST(SimScenario, TheReadmeExamplesParse) {
  std::ifstream in(std::string(TAGPUSH_SOURCE_DIR) + "/sim/README.md");
  std::string line;
  std::vector<std::string> examples;
  // True between an opening scenario fence and its closing fence; fences of other kinds are
  // skipped because they do not set it.
  bool inside = false;
  while (std::getline(in, line)) {
    if (line == "```scenario") {
      inside = true;
      examples.emplace_back();
    } else if (inside && line == "```") {
      inside = false;
    } else if (inside) {
      // getline drops the line feed, which is put back because the format is read line by line.
      examples.back() += line + "\n";
    }
  }
  // The exact count also catches a README that could not be opened, since the loop would then
  // collect nothing.
  ASSERT_EQ(examples.size(), 3u);
  std::vector<sim::scenario::Scenario> scenarios;
  for (const std::string& example : examples) {
    SCOPED_TRACE(example);
    // Stops at the first example that fails, so that the indexes below keep matching the order of
    // the README.
    ASSERT_NO_THROW(scenarios.push_back(parse(example)));
  }
  ASSERT_EQ(scenarios[0].usb_printers.size(), 2u);
  EXPECT_EQ(scenarios[0].usb_printers[0].replies.at(0).steps.size(), 4u);
  EXPECT_EQ(scenarios[0].usb_printers[1].layout, EndpointLayout::kNoIn);
  ASSERT_EQ(scenarios[1].usb_printers.size(), 3u);
  EXPECT_EQ(scenarios[1].usb_printers[0].out_rate, 10240u);
  EXPECT_EQ(scenarios[1].usb_printers[1].out_limit, 20480u);
  EXPECT_EQ(scenarios[1].usb_printers[2].unplug_after, 40000u);
  EXPECT_EQ(scenarios[2].network_printers.size(), 1u);
}

}  // namespace
