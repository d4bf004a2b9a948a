// The `network-printer` block of the simulator's scenario files.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "net_printer.h"
#include "network_printer_block.h"
#include "scenario_words.h"

namespace {

using sim::NetPort;
using sim::NetStep;
using sim::scenario::ScenarioError;
namespace block = sim::scenario::network_printer_block;

// Feeds the lines of network-printer blocks to the block, as the scenario parser does: an
// unindented line opens a block, an indented one is a setting of it.
std::vector<sim::NetPrinterSpec> parse_blocks(std::string_view text) {
  // Grows by one spec per accepted header. The whole vector goes to both block calls, so nothing
  // here tracks which printer a setting belongs to.
  std::vector<sim::NetPrinterSpec> printers;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    // A last line without a newline runs to the end of the text; at then becomes size + 1, which
    // ends the loop.
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    std::vector<sim::scenario::Word> words = sim::scenario::split_words(line);
    // This has to come before line.front(), which is undefined on an empty line.
    if (words.empty()) continue;
    // One leading space is enough and the depth is not looked at: "  answer serial" and "    data
    // ..." take the same path, so it is the order of the lines that ties a step to its answer. A
    // tab would not count as indentation.
    if (line.front() == ' ') {
      block::line(words, printers);
    } else {
      EXPECT_EQ(words.front().text, "network-printer");
      // The keyword is dropped and the rest passed on, so a bare "network-printer" arrives as an
      // empty list, which the block has to refuse itself.
      block::open({words.begin() + 1, words.end()}, printers);
    }
  }
  return printers;
}

TEST(NetworkScenario, EverySettingOfANetworkPrinter) {
  // In a raw string the backslashes stay as typed: the parser receives the four characters \xff
  // and has to turn them into one byte. The text starts with a newline, so its first line is empty
  // and is skipped.
  std::vector<sim::NetPrinterSpec> printers = parse_blocks(R"(
network-printer 127.0.0.5
  answer serial
    data "SERIAL = 4817R0012W\r\n"
    gap 30
    data "\xff"
    close
  answer config  # comments may follow a setting
    reset
  answer print
    gap 5
    take 4096
    take 0x100000 2000
  accept-limit 3
  receive-buffer 65536
network-printer 127.200.1.2
  port closed
network-printer 127.0.0.6
  port full-queue
  answer serial
    data "old"
  answer serial
    data "new"
)");
  ASSERT_EQ(printers.size(), 3u);
  const sim::NetPrinterSpec& first = printers[0];
  EXPECT_EQ(first.address, "127.0.0.5");
  EXPECT_EQ(first.port, NetPort::kListening);
  EXPECT_EQ(first.accept_limit, 3);
  // Four lines follow "answer serial", but "close" sets close_after instead of adding a step,
  // which leaves data, gap, data.
  ASSERT_EQ(first.serial.steps.size(), 3u);
  EXPECT_EQ(first.serial.steps[0].kind, NetStep::Kind::kData);
  EXPECT_EQ(first.serial.steps[0].data, "SERIAL = 4817R0012W\r\n");
  EXPECT_EQ(first.serial.steps[1].kind, NetStep::Kind::kGap);
  EXPECT_EQ(first.serial.steps[1].ms, 30);
  EXPECT_EQ(first.serial.steps[2].data, "\xff");
  EXPECT_TRUE(first.serial.close_after);
  ASSERT_EQ(first.config.steps.size(), 1u);
  // Unlike "close", "reset" is a step of its own and leaves close_after false.
  EXPECT_EQ(first.config.steps[0].kind, NetStep::Kind::kReset);
  EXPECT_FALSE(first.config.close_after);
  ASSERT_EQ(first.print.steps.size(), 3u);
  EXPECT_EQ(first.print.steps[0].ms, 5);
  EXPECT_EQ(first.print.steps[1].kind, NetStep::Kind::kTake);
  EXPECT_EQ(first.print.steps[1].bytes, 4096u);
  // The second number of "take" is optional and reads as 0 when left out.
  EXPECT_EQ(first.print.steps[1].ms, 0);
  // Byte counts may be hexadecimal: 0x100000 is 1048576, or 1 << 20.
  EXPECT_EQ(first.print.steps[2].bytes, size_t{1} << 20);
  EXPECT_EQ(first.print.steps[2].ms, 2000);
  EXPECT_EQ(first.receive_buffer, 65536);

  EXPECT_EQ(printers[1].address, "127.200.1.2");
  EXPECT_EQ(printers[1].port, NetPort::kClosed);
  // Nothing carries over from the block before: the settings this printer leaves out keep their
  // defaults.
  EXPECT_TRUE(printers[1].serial.steps.empty());
  EXPECT_EQ(printers[1].accept_limit, 0);
  EXPECT_EQ(printers[1].receive_buffer, 0);

  EXPECT_EQ(printers[2].port, NetPort::kFullQueue);
  ASSERT_EQ(printers[2].serial.steps.size(), 1u) << "a second answer line starts afresh";
  EXPECT_EQ(printers[2].serial.steps[0].data, "new");
}

TEST(NetworkScenario, MistakesAreRefused) {
  // Each text is paired with the start of the message it must raise; an empty start accepts any
  // ScenarioError.
  const std::pair<std::string, std::string> cases[] = {
      {"network-printer\n", "'network-printer' takes its address"},
      {"network-printer 127.0.0.5 127.0.0.6\n", "'network-printer' takes its address"},
      {"network-printer 10.0.0.1\n", "'10.0.0.1' is not a dotted address in 127.0.0.0/8"},
      {"network-printer printer.local\n", "'printer.local' is not a dotted address"},
      {"network-printer 127.0.0.5\n  data \"x\"\n", "'data' belongs to an answer"},
      {"network-printer 127.0.0.5\n  answer status\n", "an answer is to serial, config or print"},
      {"network-printer 127.0.0.5\n  port open\n", "a port is listening, closed or full-queue"},
      {"network-printer 127.0.0.5\n  accept-limit 0\n", ""},
      {"network-printer 127.0.0.5\n  answer serial\n    gap soon\n", ""},
      {"network-printer 127.0.0.5\n  answer serial\n    reset now\n", "'reset' takes nothing"},
      {"network-printer 127.0.0.5\n  answer serial\n    data one two\n", "'data' takes one text"},
      {"network-printer 127.0.0.5\n  answer print\n    take\n", "'take' takes a byte count"},
      {"network-printer 127.0.0.5\n  answer print\n    take 0\n", ""},
      {"network-printer 127.0.0.5\n  answer print\n    take 10 20 30\n",
       "'take' takes a byte count"},
      {"network-printer 127.0.0.5\n  receive-buffer\n", "'receive-buffer' takes a byte count"},
      {"network-printer 127.0.0.5\n  answer serial\nnetwork-printer 127.0.0.6\n  close\n",
       "'close' belongs to an answer"},
      {"network-printer 127.0.0.5\n  serial \"1W\"\n", "'serial' is no setting"},
  };
  for (const auto& [text, start] : cases) {
    try {
      parse_blocks(text);
      ADD_FAILURE() << "accepted: " << text;
    } catch (const ScenarioError& error) {
      // rfind with position 0 can match only at the very beginning, so this is a prefix test, and
      // an empty start matches every message.
      EXPECT_EQ(std::string(error.what()).rfind(start, 0), 0u) << error.what();
    }
  }
}

}  // namespace
